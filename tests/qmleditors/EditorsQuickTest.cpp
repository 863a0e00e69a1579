#include "FakeDataProvider.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataServer.h"
#include "tests/support/MesaDriverKept.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest>

#include <cmath>

// Reads the editors' pixels as the screen shows them: at device resolution, where the grabs of
// Qt Quick Test come back at the window's logical size.
class DevicePixels : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE void grab(QQuickItem *item)
    {
        shot = item && item->window() ? item->window()->grabWindow() : QImage();
    }
    // Grabs until two grabs a few frames apart are alike: a canvas repainted or a value still
    // animating shows in a later frame, and on a loaded machine that can be several frames on.
    Q_INVOKABLE bool grabSettled(QQuickItem *item, int timeoutMs = 10000)
    {
        if (!item || !item->window()) {
            shot = QImage();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        QImage last = item->window()->grabWindow();
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(50);
            shot = item->window()->grabWindow();
            if (shot == last)
                return true;
            last = shot;
        }
        return false;
    }
    // Asks the item's window for a frame: waitForRendering ends on the next frame, which a
    // scene that has not changed since the last one never gets.
    Q_INVOKABLE void requestFrame(QQuickItem *item)
    {
        if (item && item->window())
            item->window()->update();
    }
    Q_INVOKABLE int deviceWidth() const { return shot.width(); }
    // The colour at a point in the item's logical coordinates, as "#aarrggbb".
    Q_INVOKABLE QString at(QQuickItem *item, qreal x, qreal y) const
    {
        const QPointF p = item->mapToScene(QPointF(x, y)) * shot.devicePixelRatio();
        if (!shot.valid(int(p.x()), int(p.y())))
            return QString();
        return shot.pixelColor(int(p.x()), int(p.y())).name(QColor::HexArgb);
    }
    Q_INVOKABLE bool saveAs(const QString &name) const
    {
        return shot.save(QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/qmleditors/") + name);
    }

    // The size of a picture as stored, before any scaling for the screen.
    Q_INVOKABLE QSize storedSize(const QString &path) const { return QImageReader(path).size(); }

private:
    QImage shot;
};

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

// Gives the editors what the properties dock gives them: the provider type, a data server and
// the screen's pixel ratio; the provider and the server are fakes that tell what was called.
class EditorsSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        keepMesaDriverLoaded();
        Warnings::install();
        qmlRegisterType<FakeDataProvider>("com.solvenar.DataProvider", 1, 0, "DataProvider");
        // The fields name the server's actions by its enum.
        qmlRegisterUncreatableType<vDataServer>("com.solvenar.DataServer", 1, 0, "DataServer",
                                                QStringLiteral("given by the dock"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        initQmlResources();
        QDir().mkpath(QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/qmleditors"));
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("dataServer"), new FakeDataServer(engine));
        context->setContextProperty(
            QStringLiteral("devicePixelRatio"),
            uint(std::lround(std::max<qreal>(1, qGuiApp->devicePixelRatio()))));
        context->setContextProperty(QStringLiteral("devicePixels"), new DevicePixels(engine));
        context->setContextProperty(QStringLiteral("warnings"), new Warnings(engine));
        context->setContextProperty(QStringLiteral("scaleName"),
                                    qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(editors, EditorsSetup)

#include "EditorsQuickTest.moc"
