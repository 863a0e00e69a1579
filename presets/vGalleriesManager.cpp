/*
 * Keeps the open top galleries and their file paths, docks and menu actions in parallel maps that
 * share the gallery id as key. createGallery and openGallery fill the first two; showGallery adds
 * a dock and an action later, so an id may have neither. Menu actions carry a number from the
 * object registry instead of a pointer, and the slots turn it back into a gallery. Replacing or
 * closing a gallery follows a strict order: pending saves are written first, and the old object is
 * disposed last.
 */
#include "presets/vGalleriesManager.h"

#include "model/XmlIoContext.h"
#include "presets/StrokesGalleryData.h"
#include "presets/vGalleryWidget.h"
#include "qmlbridge/ObjectRegistry.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>

namespace {

StrokesGalleryData *G(const vxGraphics &g)
{
    return StrokesGalleryData::of(g);
}

// Two spellings of a path, or a link and its target, give the same key while the file exists. The
// canonical path is empty for a missing file, so "/a/../b/x" is then only cleaned to "/b/x".
QString pathKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

// Made on first use and never deleted, so it outlives the docks and menus that refer to it.
vGalleriesManager *vGalleriesManager::instance()
{
    static vGalleriesManager *manager = new vGalleriesManager;
    return manager;
}

vxGraphics vGalleriesManager::createGallery(const QString &title, const QString &path,
                                            QString *error)
{
    // The user chose to overwrite the file of an open gallery: that gallery goes first, so that
    // no second object writes the file and its dock's pending save lands before the new file.
    if (const vxGraphics open = galleryAtPath(path))
        closeGallery(G(open)->galleryId());
    const vxGraphics gallery(new StrokesGalleryData(title));
    XmlIoContext context;
    StrokesGalleryData::setNewFileOptions(context);
    QString why;
    // Registration waits for the write, so a failure leaves no entry behind. The new gallery is
    // then simply released: it has no folders that could hold it.
    if (!G(gallery)->writeFile(path, &context, &why)) {
        if (error)
            *error = tr("Can't create gallery file %1: %2").arg(path, why);
        return vxGraphics();
    }
    // An id does not change once made, so the key is the same id that was written to the file.
    const QUuid id = G(gallery)->galleryId();
    fileNames.insert(id, path);
    galleries.insert(id, gallery);
    return gallery;
}

void vGalleriesManager::closeGallery(const QUuid &id)
{
    // Deleted now rather than later: the widget's last save must not follow the new file.
    delete docks.take(id).data();
    // take() removes the map entry, and deleting a null pointer does nothing, so a gallery that
    // was never shown passes through here as well.
    delete actions.take(id).data();
    fileNames.remove(id);
    // Only now, after the dock is gone: its widget saves a pending change while being destroyed,
    // and would write an emptied tree if the gallery were disposed earlier.
    const vxGraphics gallery = galleries.take(id);
    if (gallery)
        gallery->dispose();
}

bool vGalleriesManager::openGallery(const QString &path, vxGraphics &gallery, QString *error)
{
    // A change still waiting to be saved belongs in the file before it is read again.
    if (StrokesGalleryData *open = G(galleryAtPath(path))) {
        if (vGalleryWidget *shown = widget(open->galleryId()))
            shown->flushPendingSave();
    }
    // A copy of the handle, so that the caller's own stays unchanged when the read fails.
    vxGraphics read = gallery;
    if (!StrokesGalleryData::readFile(read, path, error))
        return false;
    const QUuid id = G(read)->galleryId();
    // Fetched before insert() overwrites the entry. The id decides, not the path: opening a copy
    // of a gallery file stored elsewhere replaces the registered gallery and its path. The old
    // object must stay whole until the dock has switched, since replaceRootGallery first saves a
    // pending change from it to its own file.
    const vxGraphics replaced = galleries.value(id);
    fileNames.insert(id, path);
    galleries.insert(id, read);
    // The dock already made for this id goes on with the object read, so what is added to the
    // registered gallery is what it shows and saves.
    if (vGalleryWidget *shown = widget(id))
        shown->replaceRootGallery(read);
    gallery = read;
    // The object registered before is nobody's now: its folders and items hold it and each
    // other by their links, so it is taken apart to be freed.
    if (replaced && replaced != read)
        replaced->dispose();
    return true;
}

// Null when the gallery was never shown, and also after the main window deleted the dock, because
// the map holds QPointers.
QDockWidget *vGalleriesManager::dock(const QUuid &id) const
{
    return docks.value(id);
}

QAction *vGalleriesManager::action(const QUuid &id) const
{
    return actions.value(id);
}

vGalleryWidget *vGalleriesManager::widget(const QUuid &id) const
{
    QDockWidget *d = docks.value(id);
    return d ? qobject_cast<vGalleryWidget *>(d->widget()) : nullptr;
}

vxGraphics vGalleriesManager::galleryAtPath(const QString &path) const
{
    // Keys are worked out again on each call, as files can appear, vanish or be linked differently
    // between calls.
    const QString key = pathKey(path);
    for (auto it = fileNames.constBegin(); it != fileNames.constEnd(); ++it) {
        if (pathKey(it.value()) == key)
            return galleries.value(it.key());
    }
    return vxGraphics();
}

void vGalleriesManager::showGallery(const vxGraphics &gallery, bool floating, bool visible,
                                    QMainWindow *mainWindow)
{
    StrokesGalleryData *g = G(gallery);
    if (!g || !mainWindow)
        return;
    const QUuid id = g->galleryId();
    // An existing dock is only shown or hidden; floating and mainWindow have no effect on it.
    if (QDockWidget *present = docks.value(id)) {
        present->setVisible(visible);
        return;
    }
    const QString title = elidedGalleryTitle(g->title());
    auto *dock = new QDockWidget(title, mainWindow);
    // QMainWindow finds docks by object name when it saves and restores its layout, so the name is
    // the full title, not the shortened one.
    dock->setObjectName(g->title());
    connect(dock, &QDockWidget::visibilityChanged, this,
            &vGalleriesManager::_dock_visibility_changed);
    docks.insert(id, dock);
    auto *content = new vGalleryWidget(gallery, dock);
    // Must follow the widget's construction, which sets the dock's title itself and would
    // overwrite the prefix. A gallery "Ink" ends up as "Gallery - Ink", and the action below takes
    // over the same text.
    dock->setWindowTitle(QStringLiteral("Gallery - ") + dock->windowTitle());
    dock->setWidget(content);
    mainWindow->addDockWidget(Qt::BottomDockWidgetArea, dock);
    if (floating)
        dock->setFloating(true);
    dock->setVisible(visible);

    auto *action = new QAction(dock->windowTitle(), mainWindow);
    action->setCheckable(true);
    // A dock in a main window that is not on screen yet reports false even when visible was true;
    // _dock_visibility_changed sets the tick once it appears.
    action->setChecked(dock->isVisible());
    action->setData(registerObject(gallery));
    // An action can outlive its dock. Deleting it also takes it out of the menu, so the id keeps a
    // single entry there.
    if (QAction *old = actions.value(id))
        delete old;
    actions.insert(id, action);
    galleriesMenu(mainWindow)->addAction(action);
}

// The first caller's parent owns the menu, and later callers get the same one. If that parent is
// destroyed, the QPointer turns null and the next call builds and connects a new menu.
QMenu *vGalleriesManager::galleriesMenu(QWidget *parent)
{
    if (!menu) {
        menu = new QMenu(tr("Galleries"), parent);
        connect(menu, &QMenu::triggered, this, &vGalleriesManager::_show_gallery);
    }
    return menu;
}

void vGalleriesManager::_show_gallery(QAction *action)
{
    StrokesGalleryData *g = G(objectById(action->data().toUInt()));
    if (!g)
        return;
    const QUuid id = g->galleryId();
    if (!galleries.contains(id))
        return;
    // Qt toggles a checkable action before it emits triggered, so isChecked() is already the state
    // the user wants.
    if (QDockWidget *d = docks.value(id))
        d->setVisible(action->isChecked());
}

// The signal does not say which dock changed, so every pair of dock and action is brought in line.
// setChecked does not emit triggered, so this cannot call _show_gallery in turn.
void vGalleriesManager::_dock_visibility_changed(bool)
{
    for (auto it = docks.constBegin(); it != docks.constEnd(); ++it) {
        QAction *a = actions.value(it.key());
        if (it.value() && a)
            a->setChecked(it.value()->isVisible());
    }
}

void vGalleriesManager::setDocksVisible(bool visible)
{
    for (const QPointer<QDockWidget> &d : qAsConst(docks)) {
        if (d)
            d->setVisible(visible);
    }
}

void vGalleriesManager::saveGalleriesList(QSettings *settings)
{
    if (!settings)
        return;
    settings->beginWriteArray(QStringLiteral("galleries"));
    // Advances only for files that exist, so the array has no gaps: with A missing and B and C
    // present, B is stored at 0 and C at 1. A gallery without a dock is stored as not visible.
    int index = 0;
    for (auto it = fileNames.constBegin(); it != fileNames.constEnd(); ++it) {
        if (!QFileInfo::exists(it.value()))
            continue;
        QDockWidget *d = docks.value(it.key());
        settings->setArrayIndex(index++);
        settings->setValue(QStringLiteral("gallery_file_name"), it.value());
        settings->setValue(QStringLiteral("visible"), d ? d->isVisible() : false);
    }
    settings->endArray();
}

void vGalleriesManager::fillAddToGalleryMenu(QMenu *target)
{
    if (!target)
        return;
    // The map is ordered by id, so the entries do not follow titles or the order of opening.
    for (const vxGraphics &gallery : qAsConst(galleries))
        addMenuEntries(target, gallery);
}

// Calls itself for each folder. A gallery "Ink" with one folder "Wet" becomes a submenu "Ink"
// holding "Add here" and "Wet"; without the folder it is a single action. Each action carries the
// registry number of the gallery it stands for, while the submenus carry none.
void vGalleriesManager::addMenuEntries(QMenu *target, const vxGraphics &gallery)
{
    StrokesGalleryData *g = G(gallery);
    if (!g)
        return;
    const QString title = elidedGalleryTitle(g->title());
    if (g->galleries().isEmpty()) {
        target->addAction(title)->setData(registerObject(gallery));
        return;
    }
    QMenu *sub = target->addMenu(title);
    sub->addAction(tr("Add here"))->setData(registerObject(gallery));
    for (const vxGraphics &folder : g->galleries())
        addMenuEntries(sub, folder);
}
