// The project handler's gallery commands live here, above the handler's own folder, because the
// galleries manager they drive belongs to this one.

#include "project/vProjectHandler.h"

#include "model/AppLog.h"
#include "presets/StrokesGalleryData.h"
#include "presets/vGalleriesManager.h"

#include <QSettings>

namespace {

// Writes the manager's list of galleries to the settings. Both commands call it last, so one that
// fails leaves the stored list alone.
void saveList()
{
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    vGalleriesManager::instance()->saveGalleriesList(&store);
}

} // namespace

bool vProjectHandler::newGallery(const QString &name, const QString &path,
                                 QMainWindow *mainWindow, QString *error)
{
    vGalleriesManager *manager = vGalleriesManager::instance();
    // A null handle means failure; the caller's error pointer goes straight to the manager, and
    // nothing is shown or saved.
    const vxGraphics gallery = manager->createGallery(name, path, error);
    if (!gallery)
        return false;
    manager->showGallery(gallery, true, true, mainWindow);
    saveList();
    return true;
}

bool vProjectHandler::openGallery(const QString &path, QMainWindow *mainWindow, QString *error)
{
    vGalleriesManager *manager = vGalleriesManager::instance();
    // openGallery fills a gallery that exists already, so an empty one is made first; on failure
    // it is not shown.
    vxGraphics gallery = StrokesGalleryData::create();
    if (!manager->openGallery(path, gallery, error)) {
        appendLog(QStringLiteral("Error when open gallery"));
        return false;
    }
    manager->showGallery(gallery, true, true, mainWindow);
    saveList();
    return true;
}
