#include "model/vEnvironment.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataServer.h"
#include "tests/support/MesaDriverKept.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QtQuickTest>

#include <cmath>

// What the widgets' tests read of the hub: whether a panel edit keeps the canvas keys quiet.
class HubProbe : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE bool panelEditing() const { return vEnvironment::instance()->panelEditing(); }
    Q_INVOKABLE void setPanelEditing(bool on) { vEnvironment::instance()->setPanelEditing(on); }
};

// Grabs at device resolution: the grabs of Qt Quick Test come back at the window's logical size.
class WindowGrab : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Grabs the window of the item; the image is kept for the reads below.
    Q_INVOKABLE void grab(QQuickItem *item)
    {
        image = item && item->window() ? item->window()->grabWindow() : QImage();
    }
    Q_INVOKABLE int width() const { return image.width(); }
    // The colour at a point given in the item's logical coordinates.
    Q_INVOKABLE QColor pixel(QQuickItem *item, qreal x, qreal y) const
    {
        const QPointF p = item->mapToScene(QPointF(x, y)) * image.devicePixelRatio();
        if (!image.valid(int(p.x()), int(p.y())))
            return QColor();
        return image.pixelColor(int(p.x()), int(p.y()));
    }
    Q_INVOKABLE qreal ratio() const { return image.devicePixelRatio(); }
    Q_INVOKABLE bool save(const QString &path) const { return image.save(path); }

private:
    QImage image;
};

// Lets a test run under another default locale; validators take the default when they are made.
class LocaleSwitch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE void setDefault(const QString &name) { QLocale::setDefault(QLocale(name)); }
    Q_INVOKABLE QString decimalPoint() const { return QLocale().decimalPoint(); }
};

// Gives every test file what the dock's view gives its panels: the registered bridge types, the
// data server and the screen's pixel ratio. The default locale is German, so that a widget
// formatting with the system's separators would show a comma.
class WidgetsSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        keepMesaDriverLoaded();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        initQmlResources();
        auto *server = new vDataServer(engine);
        const qreal ratio = qGuiApp->devicePixelRatio();
        const QString artifacts = QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/qml");
        QDir().mkpath(artifacts);
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("dataServer"), server);
        context->setContextProperty(QStringLiteral("devicePixelRatio"),
                                    uint(std::lround(std::max<qreal>(1, ratio))));
        context->setContextProperty(QStringLiteral("hubProbe"), new HubProbe(engine));
        context->setContextProperty(QStringLiteral("artifactsDir"), artifacts);
        context->setContextProperty(QStringLiteral("windowGrab"), new WindowGrab(engine));
        context->setContextProperty(QStringLiteral("localeSwitch"), new LocaleSwitch(engine));
        context->setContextProperty(QStringLiteral("pressAndHoldInterval"),
                                    qGuiApp->styleHints()->mousePressAndHoldInterval());
    }
};

QUICK_TEST_MAIN_WITH_SETUP(widgets, WidgetsSetup)

#include "WidgetsQuickTest.moc"
