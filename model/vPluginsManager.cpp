/*
 * Finds plug-in libraries in a folder, checks them, and registers template plug-ins and form
 * generators by type id. loadPlugins passes each candidate to loadFile, which goes from path
 * checks to metadata checks to running the plug-in, and a failure at any stage ends in the refused
 * list. The hashes serve lookups by id, while the order lists keep the load order for menus and
 * listings. Template objects are made through two function pointers that setTemplateMakers has to
 * supply first. A menu choice travels from the action through the handler to showPluginDock, which
 * asks the environment to show the widget.
 */
#include "model/vPluginsManager.h"

#include "model/AppLog.h"
#include "model/LogCategories.h"
#include "model/ObjectFactory.h"
#include "model/PluginInterfaces.h"
#include "model/vEnvironment.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// A plug-in runs in our process: whatever it throws stops at the call.
template <class F, class R> R guarded(F &&call, R fallback)
{
    // The fallback's type fixes the result type, and its value should be one the caller can
    // recognise as a failure. Only C++ exceptions are caught; a crash in the plug-in still ends
    // the process.
    try {
        return call();
    } catch (...) {
        qCWarning(lcProject, "A plug-in threw from a call; its answer is ignored.");
        return fallback;
    }
}

// Accepts a whole JSON number or a string from 0 to 4294967295, and leaves out untouched on
// failure.
bool parseTypeId(const QJsonValue &value, quint32 &out)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Written as a negated range test so that NaN fails too; the floor comparison turns away
        // fractions such as 1.5.
        if (!(d >= 0.0 && d <= 4294967295.0) || std::floor(d) != d)
            return false;
        out = quint32(d);
        return true;
    }
    if (value.isString()) {
        bool ok = false;
        // Base 0 lets the prefix choose the base: "0x10" is 16, "10" is 10 and "010" is octal 8.
        const qulonglong v = value.toString().toULongLong(&ok, 0);
        if (!ok || v > 0xffffffffull)
            return false;
        out = quint32(v);
        return true;
    }
    return false;
}

// Ids the program reads and writes properties by: template parameters 0x110000NN and group
// properties 0x13GG00NN, also as their lower- and upper-bound queries.
bool isPropertyId(quint32 id)
{
    // Clears the two bound bits before looking at the top byte: 0x71000005 becomes 0x11000005,
    // whose top byte 0x11 matches. The lower 24 bits are not looked at, so the whole range is
    // reserved.
    const quint32 top = (id & ~0x60000000u) >> 24;
    return top == 0x11u || top == 0x13u;
}

bool writableByOthers(const QFileInfo &info)
{
    return (info.permissions() & QFileDevice::WriteOther) != 0;
}

} // namespace

vPluginsManager *vPluginsManager::instance()
{
    // Never destroyed: objects and signals may still reach it during shut-down.
    static vPluginsManager *manager = new vPluginsManager;
    return manager;
}

QString vPluginsManager::installedPluginsPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../lib/tessarin/plugins"));
}

void vPluginsManager::setTemplateMakers(TemplateMaker maker, PlaceholderMaker placeholder)
{
    makeTemplate = maker;
    makePlaceholder = placeholder;
}

// Logs the refusal and also keeps it for refusedPlugins(), for whole folders as well as single
// files.
void vPluginsManager::refuse(const QString &fileName, const QString &reason)
{
    qCWarning(lcProject, "Plug-in %s refused: %s", qPrintable(fileName), qPrintable(reason));
    refused.append({fileName, reason});
}

int vPluginsManager::loadPlugins(const QString &folderPath)
{
    const QFileInfo folderInfo(folderPath);
    if (folderPath.isEmpty() || !folderInfo.isDir())
        return 0;
    // Resolving links first makes two spellings of one folder compare equal. loadFile also relies
    // on the resolved form when it compares directories.
    const QString canonicalFolder = folderInfo.canonicalFilePath();
    // A second window (or a second call) must not refuse the plug-ins as taken by themselves.
    if (loadedFolders.contains(canonicalFolder))
        return 0;
    // Recorded before the permission check, so a refused folder is not examined or listed a second
    // time.
    loadedFolders.append(canonicalFolder);
    folder = QDir(canonicalFolder);
    if (writableByOthers(QFileInfo(canonicalFolder))) {
        refuse(canonicalFolder, tr("the folder is writable by others"));
        return 0;
    }
    int registered = 0;
    // QDir::System keeps dangling links in the list, so they are refused with a reason instead of
    // vanishing. Sorting by name decides which of two plug-ins with the same id wins.
    const QStringList names =
        folder.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        // Judges by the file name's suffix alone; other files are passed over without a refusal.
        if (!QLibrary::isLibrary(name))
            continue;
        QString reason;
        if (loadFile(canonicalFolder, name, reason)) {
            fileNames.append(name);
            ++registered;
        } else {
            refuse(name, reason);
        }
    }
    return registered;
}

bool vPluginsManager::loadFile(const QString &canonicalFolder, const QString &fileName,
                               QString &reason)
{
    const QFileInfo info(canonicalFolder + QLatin1Char('/') + fileName);
    const QString path = info.canonicalFilePath();
    if (path.isEmpty()) {
        reason = tr("the file cannot be reached");
        return false;
    }
    // The path is already resolved, so a link in the folder that points to a library elsewhere
    // shows its real directory here and is refused.
    if (QFileInfo(path).path() != canonicalFolder) {
        reason = tr("the file lies outside the plug-in folder");
        return false;
    }
    if (writableByOthers(QFileInfo(path))) {
        reason = tr("the file is writable by others");
        return false;
    }

    // metaData() reads the file without mapping it: nothing of the plug-in has run yet.
    QPluginLoader loader(path);
    const QJsonObject meta = loader.metaData();
    if (meta.isEmpty()) {
        reason = tr("not a plug-in (%1)").arg(loader.errorString());
        return false;
    }
    const QString iid = meta.value(QStringLiteral("IID")).toString();
    const bool isTemplate = iid == QLatin1String(TESSARIN_TEMPLATE_PLUGIN_IID);
    const bool isGenerator = iid == QLatin1String(TESSARIN_FORM_GENERATOR_IID);
    if (!isTemplate && !isGenerator) {
        reason = tr("unknown interface \"%1\"").arg(iid);
        return false;
    }
    const QJsonObject own = meta.value(QStringLiteral("MetaData")).toObject();
    // A missing or non-integer "api" reads as -1.
    if (own.value(QStringLiteral("api")).toInt(-1) != PluginApi::Version) {
        reason = tr("made for another program version");
        return false;
    }
    quint32 typeId = 0;
    if (!parseTypeId(own.value(QStringLiteral("typeId")), typeId)) {
        reason = tr("no type id in its metadata");
        return false;
    }
    // The mask needs four bits set: 0x01001112 passes, 0x01001102 does not. Generators are not
    // held to this pattern.
    if (isTemplate && !isPluginTemplateCode(typeId)) {
        reason = tr("type id 0x%1 is not a plug-in template code").arg(typeId, 8, 16, QLatin1Char('0'));
        return false;
    }
    if (isKnownTypeCode(typeId) || (isGenerator && isPropertyId(typeId))) {
        reason = tr("type id 0x%1 belongs to the program").arg(typeId, 8, 16, QLatin1Char('0'));
        return false;
    }
    // Each kind has its own table, so a template and a generator may share an id; two of the same
    // kind may not, and the first one loaded keeps it.
    if ((isTemplate && templates.contains(typeId)) || (isGenerator && generators.contains(typeId))) {
        reason = tr("type id 0x%1 is taken by an earlier plug-in")
                     .arg(typeId, 8, 16, QLatin1Char('0'));
        return false;
    }

    // This maps the library and creates its root object, the first point where plug-in code runs.
    // The checks that need only metadata must stay above it.
    QObject *root = loader.instance();
    if (!root) {
        reason = loader.errorString();
        loader.unload();
        return false;
    }
    if (isTemplate) {
        auto *plugin = qobject_cast<ICustomTemplatePlugin *>(root);
        // ~typeId can never equal typeId, so a plug-in that throws here fails the comparison and
        // is refused.
        if (!plugin || guarded([&] { return plugin->typeId(); }, ~typeId) != typeId) {
            reason = tr("the plug-in does not answer its metadata");
            loader.unload();
            return false;
        }
        // The table keeps a bare pointer. It stays valid because the loader's destructor does not
        // unload the library; only an explicit unload() would delete the root object.
        templates.insert(typeId, plugin);
        templateOrder.append(typeId);
    } else {
        auto *generator = qobject_cast<IFormGeneratorPlugin *>(root);
        if (!generator || guarded([&] { return generator->typeId(); }, ~typeId) != typeId) {
            reason = tr("the plug-in does not answer its metadata");
            loader.unload();
            return false;
        }
        generators.insert(typeId, generator);
        generatorRoots.insert(typeId, root);
        generatorOrder.append(typeId);
    }
    qCInfo(lcProject, "Plug-in %s loaded (type id 0x%08x).", qPrintable(fileName), typeId);
    return true;
}

ICustomTemplatePlugin *vPluginsManager::pluginForType(quint32 typeId) const
{
    // value() never inserts, unlike the non-const operator[], which is what allows several threads
    // to look up at once without a lock.
    return templates.value(typeId, nullptr);
}

IFormGeneratorPlugin *vPluginsManager::generatorForType(quint32 typeId) const
{
    return generators.value(typeId, nullptr);
}

vxGraphics vPluginsManager::createTemplate(quint32 typeId) const
{
    ICustomTemplatePlugin *plugin = pluginForType(typeId);
    if (!plugin || !makeTemplate)
        return vxGraphics();
    return makeTemplate(plugin);
}

namespace {

// Names a plug-in that a project asks for and this program lacks, in the log.
void reportMissingPlugin(quint32 typeId)
{
    // Once per code: a project may hold thousands of the missing plug-in's templates, and
    // every line is a write of the log file. The readers make objects on their own threads.
    static QMutex mutex;
    static QSet<quint32> reported;
    {
        // The lock covers only the check and the insert, so a slow log write does not hold up
        // other threads. Inserting before logging lets just one thread report a code.
        QMutexLocker locker(&mutex);
        if (reported.contains(typeId))
            return;
        reported.insert(typeId);
    }
    appendLog(QStringLiteral("Plug-in 0x%1 is missing: the template is kept as it is")
                  .arg(typeId, 8, 16, QLatin1Char('0')));
}

} // namespace

vxGraphics vPluginsManager::createObjectForCode(quint32 typeId) const
{
    // A registered plug-in comes first. Otherwise 0x01001112, if the program does not know it, is
    // logged and gets a placeholder, while 0x02000000 lacks the pattern and gives null.
    if (const vxGraphics made = createTemplate(typeId))
        return made;
    if (isPluginTemplateCode(typeId) && !isKnownTypeCode(typeId) && makePlaceholder) {
        reportMissingPlugin(typeId);
        return makePlaceholder(typeId);
    }
    return vxGraphics();
}

QString vPluginsManager::templateName(quint32 typeId) const
{
    // A registered plug-in whose name() throws yields an empty string, not "undefined";
    // elementName then falls back to its generic name.
    if (ICustomTemplatePlugin *plugin = pluginForType(typeId))
        return guarded([&] { return plugin->name(); }, QString());
    return QStringLiteral("undefined");
}

QString vPluginsManager::elementName(quint32 typeId) const
{
    if (!pluginForType(typeId))
        return QStringLiteral("undefined");
    // Plain ASCII names only: anything else could make the project unreadable.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    const QString name = templateName(typeId);
    // "Bar-Code2" is kept; "2D Code" fails on its first digit and its space, and "XmlBox" fails
    // because XML reserves names starting with "xml" in any case.
    if (valid.match(name).hasMatch() && !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return name;
    return QStringLiteral("PluginTemplate");
}

QList<ICustomTemplatePlugin *> vPluginsManager::templatePlugins() const
{
    QList<ICustomTemplatePlugin *> out;
    for (quint32 id : templateOrder)
        out.append(templates.value(id));
    return out;
}

QList<IFormGeneratorPlugin *> vPluginsManager::formGenerators() const
{
    QList<IFormGeneratorPlugin *> out;
    for (quint32 id : generatorOrder)
        out.append(generators.value(id));
    return out;
}

void vPluginsManager::fillMenu(QMenu *menu)
{
    if (!menu)
        return;
    auto add = [&](const QString &name, quint32 typeId) {
        QAction *action = menu->addAction(name);
        action->setCheckable(true);
        action->setData(QVariant(uint(typeId)));
        menuActions.insert(action, typeId);
        // A menu torn down before the manager leaves no dangling key behind.
        connect(action, &QObject::destroyed, this,
                [this, action] { menuActions.remove(action); });
    };
    // No null check is needed: an id enters the order list only together with its table entry. A
    // name() that throws leaves an action with empty text.
    for (quint32 id : generatorOrder)
        add(guarded([&] { return generators.value(id)->name(); }, QString()), id);
    for (quint32 id : templateOrder)
        add(guarded([&] { return templates.value(id)->name(); }, QString()), id);
    // UniqueConnection keeps a second fillMenu on the same menu from running the handler twice per
    // click.
    connect(menu, &QMenu::triggered, this, &vPluginsManager::_plugin_menu_handler,
            Qt::UniqueConnection);
}

void vPluginsManager::_plugin_menu_handler(QAction *action)
{
    // The menu's signal also reports actions that others added to it or its submenus; those are
    // not in the table and are ignored. The check mark has already changed when the signal
    // arrives.
    if (!action || !menuActions.contains(action))
        return;
    showPluginDock(action->data().toUInt(), action->isChecked());
}

void vPluginsManager::showPluginDock(quint32 typeId, bool visible)
{
    vEnvironment *hub = vEnvironment::instance();
    if (IFormGeneratorPlugin *generator = generatorForType(typeId)) {
        const QString name = guarded([&] { return generator->name(); }, QString());
        QWidget *widget = guarded([&] { return generator->widget(); }, (QWidget *)nullptr);
        const Qt::DockWidgetArea area =
            guarded([&] { return generator->dockArea(); }, Qt::RightDockWidgetArea);
        if (widget)
            emit hub->appendDockWidgetRequest(name, widget, area, visible);
        // A generator ends the search even when it gave no widget, so a template plug-in with the
        // same id is not tried.
        return;
    }
    if (ICustomTemplatePlugin *plugin = pluginForType(typeId)) {
        const QString name = guarded([&] { return plugin->name(); }, QString());
        // The typed null makes the fallback a QWidget pointer; a plug-in that throws or has no
        // widget sends no request.
        QWidget *widget = guarded([&] { return plugin->widget(nullptr); }, (QWidget *)nullptr);
        const Qt::DockWidgetArea area =
            guarded([&] { return plugin->dockArea(); }, Qt::RightDockWidgetArea);
        if (widget)
            emit hub->appendDockWidgetRequest(name, widget, area, visible);
    }
}
