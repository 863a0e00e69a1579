#pragma once

#include "model/vxGraphics.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUuid>

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QSettings;
class vGalleryWidget;

// The process-wide registry of open top galleries, keyed by gallery id: it creates and opens
// gallery files, shows each gallery in a dock with a checkable action in the "Galleries" menu,
// fills the canvas's "Add to Gallery" menu and writes the list of open galleries. One object per
// id: opening a registered gallery again hands the object read to the dock that shows it.
// Entries are removed only when a new gallery overwrites the file; closing a dock only hides
// it.
//
// GUI thread only.
class vGalleriesManager : public QObject
{
    Q_OBJECT

public:
    static vGalleriesManager *instance();

    // Writes a new gallery file (rendered strokes, no pictures or previews) and registers the
    // gallery. A gallery open from that file is closed first (its dock and menu entry go). Null,
    // with "Can't create gallery file %1: %2" in error, when the file cannot be written; nothing
    // is registered then.
    vxGraphics createGallery(const QString &title, const QString &path, QString *error = nullptr);
    // Reads the file into the handle and registers it under its id; false (nothing registered,
    // the handle unchanged) when the file cannot be read. A gallery registered under that id
    // before is disposed: the registry owns the objects it holds.
    bool openGallery(const QString &path, vxGraphics &gallery, QString *error = nullptr);
    void showGallery(const vxGraphics &gallery, bool floating, bool visible, QMainWindow *mainWindow);
    void setDocksVisible(bool visible);
    void saveGalleriesList(QSettings *settings);
    void fillAddToGalleryMenu(QMenu *menu);
    QMenu *galleriesMenu(QWidget *parent);

    bool hasGalleries() const { return !galleries.isEmpty(); }
    // The registered gallery whose file is the path (however it is spelt), null when none.
    vxGraphics galleryAtPath(const QString &path) const;
    vxGraphics gallery(const QUuid &id) const { return galleries.value(id); }
    QDockWidget *dock(const QUuid &id) const;
    QAction *action(const QUuid &id) const;
    vGalleryWidget *widget(const QUuid &id) const;
    // The entries of one gallery in the Add to Gallery menu: an action for a gallery without
    // folders, else a submenu headed by "Add here" with its folders below.
    static void addMenuEntries(QMenu *menu, const vxGraphics &gallery);

private slots:
    void _show_gallery(QAction *action);
    void _dock_visibility_changed(bool visible);

private:
    vGalleriesManager() = default;
    void closeGallery(const QUuid &id);

    QPointer<QMenu> menu;
    QMap<QUuid, QString> fileNames;
    QMap<QUuid, vxGraphics> galleries;
    // Docks and actions belong to a main window; one that is gone is made again when shown.
    QMap<QUuid, QPointer<QDockWidget>> docks;
    QMap<QUuid, QPointer<QAction>> actions;
};
