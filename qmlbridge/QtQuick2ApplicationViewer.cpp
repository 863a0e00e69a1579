#include "qmlbridge/QtQuick2ApplicationViewer.h"

#include "qmlbridge/vDataServer.h"
#include "qmlbridge/vImageProvider.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <mutex>

void initQmlResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(qml); });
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
    context->setContextProperty(QStringLiteral("dataServer"), server);
    context->setContextProperty(QStringLiteral("devicePixelRatio"), devicePixelRatio);
    view.engine()->addImageProvider(QStringLiteral("previews"), new vImageProvider(server));
    view.setSource(source);
}
