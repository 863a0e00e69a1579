#include "qmlbridge/ModelItem.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataServer.h"
#include "tests/support/MesaDriverKept.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <cmath>

// Keeps the warnings of the run (the QML engine's among them) for the tests that must see none,
// and passes every message on to the test log as well.
class Warnings : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // QtTest puts its own handler in place when the run starts, after the set-up: every take
    // puts the watch back in front of whatever handler is current.
    static void install()
    {
        const QtMessageHandler old = qInstallMessageHandler(&Warnings::handle);
        if (old != &Warnings::handle)
            previous = old;
    }
    // The warnings since the last call.
    Q_INVOKABLE QStringList take()
    {
        install();
        QStringList out;
        out.swap(kept());
        return out;
    }

private:
    static QStringList &kept()
    {
        static QStringList list;
        return list;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            kept().append(text);
        if (previous)
            previous(type, context, text);
    }
    static QtMessageHandler previous;
};

QtMessageHandler Warnings::previous = nullptr;

// Gives the row what the layers dock gives it: the item and server types and the screen's pixel
// ratio. The data server itself is the test's fake, declared in the test file, which the row
// reaches by scope as it reaches the list's names in the dock.
class LayersSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        keepMesaDriverLoaded();
        Warnings::install();
        qmlRegisterType<ModelItem>("com.solvenar.ModelItem", 1, 0, "ModelItem");
        qmlRegisterUncreatableType<vDataServer>("com.solvenar.DataServer", 1, 0, "DataServer",
                                                QStringLiteral("given by the dock"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        initQmlResources();
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(
            QStringLiteral("devicePixelRatio"),
            uint(std::lround(std::max<qreal>(1, qGuiApp->devicePixelRatio()))));
        context->setContextProperty(QStringLiteral("warnings"), new Warnings(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(layers, LayersSetup)

#include "LayersQuickTest.moc"
