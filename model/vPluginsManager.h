#pragma once

#include "model/vxGraphics.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class ICustomTemplatePlugin;
class IFormGeneratorPlugin;

// True for a code of the object factory's own table or registered by a kind, plug-ins excluded
// (defined beside the factory).
bool isKnownTypeCode(quint32 code);

// A plug-in file the registry looked at and did not take, with the reason shown to the user.
struct RefusedPlugin
{
    QString fileName;
    QString reason;
};

// The process-wide registry of plug-in types. The object factory asks it for every type code it
// does not know itself.
//
// Plug-ins are loaded only from folders the program names (the installation's plug-in folder,
// or a folder a test passes), never from the current directory or a path that comes with a
// document. Every check that can be made from a file's metadata is made before any of its code
// runs; a refused file is unloaded, logged and listed with its reason.
//
// THREAD-SAFETY: the tables are written only by loadPlugins, on the GUI thread at start-up
// before any reader or render thread runs; after that every thread reads them without a lock.
class vPluginsManager : public QObject
{
    Q_OBJECT
public:
    static vPluginsManager *instance();

    // applicationDirPath()/../lib/tessarin/plugins: the one folder the program loads from.
    static QString installedPluginsPath();

    // Loads every plug-in file of the folder that passes the checks, in file-name order, and
    // registers it; answers how many were registered. A folder that others may write to is
    // refused whole.
    int loadPlugins(const QString &folderPath);

    ICustomTemplatePlugin *pluginForType(quint32 typeId) const;
    IFormGeneratorPlugin *generatorForType(quint32 typeId) const;
    // The plug-in's root object (the loader's instance) of a registered generator.
    QObject *generatorObject(quint32 typeId) const { return generatorRoots.value(typeId); }
    // A new plug-in template for a registered plug-in type; null otherwise.
    vxGraphics createTemplate(quint32 typeId) const;
    // What the factory makes of a code no kind knows: a plug-in template, an inert stand-in
    // for a plug-in template whose plug-in is missing (it writes its element back unchanged),
    // or null.
    vxGraphics createObjectForCode(quint32 typeId) const;
    // The registered plug-in's name for the type, else "undefined".
    QString templateName(quint32 typeId) const;
    // The XML element name of the type's objects: the plug-in's name when it is a valid XML
    // name, else "PluginTemplate" (reading goes by the type attribute, not the element name).
    QString elementName(quint32 typeId) const;
    // Template plug-ins and form generators in load order.
    QList<ICustomTemplatePlugin *> templatePlugins() const;
    QList<IFormGeneratorPlugin *> formGenerators() const;
    QDir pluginsDir() const { return folder; }
    QStringList pluginFileNames() const { return fileNames; }
    QList<RefusedPlugin> refusedPlugins() const { return refused; }

    // Adds one checkable action per plug-in (form generators first, then templates, each in
    // load order) with the type id as data; toggling one shows or hides the plug-in's dock.
    void fillMenu(QMenu *menu);
    QList<QAction *> menuActionList() const { return menuActions.keys(); }

    // Emits vEnvironment::appendDockWidgetRequest for the generator registered for the id, else
    // the template plug-in's general widget; nothing for other ids.
    void showPluginDock(quint32 typeId, bool visible);

    // Set by the template kinds at start-up: the model cannot make their objects itself.
    using TemplateMaker = vxGraphics (*)(ICustomTemplatePlugin *plugin);
    using PlaceholderMaker = vxGraphics (*)(quint32 typeId);
    void setTemplateMakers(TemplateMaker maker, PlaceholderMaker placeholder);

    // The rule for template plug-in ids; the built-in kinds never pass it.
    static bool isPluginTemplateCode(quint32 typeId)
    {
        return (typeId & 0x01001110u) == 0x01001110u;
    }

public slots:
    void _plugin_menu_handler(QAction *action);

private:
    vPluginsManager() = default;
    bool loadFile(const QString &canonicalFolder, const QString &fileName, QString &reason);
    void refuse(const QString &fileName, const QString &reason);

    QDir folder;
    QStringList fileNames;
    QHash<quint32, ICustomTemplatePlugin *> templates;
    QHash<quint32, IFormGeneratorPlugin *> generators;
    QHash<quint32, QObject *> generatorRoots;
    QHash<QAction *, quint32> menuActions;
    QList<quint32> templateOrder;
    QList<quint32> generatorOrder;
    QList<RefusedPlugin> refused;
    QStringList loadedFolders;
    TemplateMaker makeTemplate = nullptr;
    PlaceholderMaker makePlaceholder = nullptr;
};
