/*
 * Prepares a Qt Quick view to host a QML panel. The constructor makes the compiled-in QML files
 * available and ties the engine's quit signal to closing the view. hostQmlPanel then fills the
 * root context and the engine, and loads the source last, so that the panel's bindings find their
 * names at the first evaluation.
 */
#include "qmlbridge/QtQuick2ApplicationViewer.h"

#include "qmlbridge/vDataServer.h"
#include "qmlbridge/vImageProvider.h"

#include <QFont>
#include <QQmlContext>
#include <QQmlEngine>

#include <mutex>

void initQmlResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(qml);
        // The panels' captions name a commercial face that is not shipped: a free one stands in.
        QFont::insertSubstitutions(
            QStringLiteral("ProximaNova-Semibold"),
            {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    });
}

QtQuick2ApplicationViewer::QtQuick2ApplicationViewer(QWindow *parent) : QQuickView(parent)
{
    initQmlResources();
    connect(engine(), &QQmlEngine::quit, this, &QWindow::close);
    setResizeMode(QQuickView::SizeRootObjectToView);
}

QtQuick2ApplicationViewer::~QtQuick2ApplicationViewer() = default;

void hostQmlPanel(QtQuick2ApplicationViewer &view, vDataServer *server, uint devicePixelRatio,
                  const QUrl &source)
{
    QQmlContext *context = view.rootContext();
    // The context does not take ownership of the server, which has to outlive its use by the
    // panel.
    context->setContextProperty(QStringLiteral("dataServer"), server);
    context->setContextProperty(QStringLiteral("devicePixelRatio"), devicePixelRatio);
    // The engine owns the provider from here on.
    view.engine()->addImageProvider(QStringLiteral("previews"), new vImageProvider(server));
    view.setSource(source);
}
