#pragma once

#include "model/PluginInterfaces.h"
#include "model/vPluginsManager.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QString>
#include <QTemporaryDir>

// The registry is process-wide: every test of this program sees the one folder of test
// plug-ins, copied from the build and registered once, in file-name order.
namespace PluginTestFolder {

constexpr quint32 SquaresId = 0x01001110u;
constexpr quint32 SpacedId = 0x01001130u;
constexpr quint32 RosetteId = 10531009u;

inline QString built(const QString &name)
{
    return QStringLiteral(TEST_PLUGIN_DIR "/") + name;
}

// The folder the registry loaded; its files are the three plug-ins of the test folder.
inline QString path()
{
    // Removed at exit; the loaded libraries stay mapped without their files.
    static QTemporaryDir folder;
    static const bool loaded = [] {
        for (const char *name : {"libsquares_template_plugin.so", "libspaced_template_plugin.so",
                                 "librosette_generator_plugin.so"})
            QFile::copy(built(QString::fromLatin1(name)), folder.filePath(QString::fromLatin1(name)));
        vPluginsManager::instance()->loadPlugins(folder.path());
        return true;
    }();
    (void)loaded;
    return QDir(folder.path()).canonicalPath();
}

inline QObject *root(const QString &fileName)
{
    QPluginLoader loader(QDir(path()).filePath(fileName));
    return loader.instance();
}

inline QObject *squaresRoot()
{
    return root(QStringLiteral("libsquares_template_plugin.so"));
}

inline ICustomTemplatePlugin *squares()
{
    path();
    return vPluginsManager::instance()->pluginForType(SquaresId);
}

inline IFormGeneratorPlugin *rosette()
{
    path();
    return vPluginsManager::instance()->generatorForType(RosetteId);
}

} // namespace PluginTestFolder
