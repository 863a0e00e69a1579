#pragma once

// What the tests of the dash, bas-relief, parameter, mask and page controls add to the widget
// controls' support: grabs under test-artifacts/widget-pages, counters of the hub's render
// requests, and the test plug-ins registered from a folder of their own.

#include "WidgetControlsSupport.h"

#include "model/vPluginsManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

inline QImage savePageGrab(QWidget *widget, const QString &name)
{
    const QImage image = widget->grab().toImage();
    image.save(testArtifactPath(QStringLiteral("widget-pages"), name));
    return image;
}

// Counts the hub's breakRender and startRender while it lives.
struct RenderRequests
{
    RenderRequests()
    {
        QObject::connect(vEnvironment::instance(), &vEnvironment::breakRender, &context,
                         [this] { ++breaks; });
        QObject::connect(vEnvironment::instance(), &vEnvironment::startRender, &context,
                         [this] { ++starts; });
    }
    int breaks = 0;
    int starts = 0;
    QObject context;
};

// The squares plug-in and its "Durevavoz" build, registered once for the whole program.
constexpr quint32 SquaresPluginId = 0x01001110u;
constexpr quint32 DurevavozPluginId = 0x01001130u;

inline void registerTestPlugins()
{
    // A static object, not a leaked pointer, so the folder goes at exit; the loaded
    // libraries stay mapped after their files are removed.
    static QTemporaryDir folder;
    static const bool loaded = [] {
        for (const QString &file : {QStringLiteral(PANELS_SQUARES_PLUGIN),
                                    QStringLiteral(PANELS_DUREVAVOZ_PLUGIN)})
            QFile::copy(file, folder.filePath(QFileInfo(file).fileName()));
        vPluginsManager::instance()->loadPlugins(folder.path());
        return true;
    }();
    (void)loaded;
}
