// The window's gallery commands (New Gallery, Open Gallery, the canvas's "Add to Gallery") and
// "Create preset".

#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/PictureMeasure.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "presets/EditPresetsForm.h"
#include "presets/NewStrokesGallery.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"
#include "presets/StrokesGalleryData.h"
#include "presets/vGalleriesManager.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/ObjectRegistry.h"
#include "strokes/SourcePictureVisitors.h"

#include <QClipboard>
#include <QDomDocument>
#include <QGuiApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

// One static set of hooks shared by all windows. A hook that is set answers in place of its
// dialog, and an empty one lets the dialog open, so the commands can run without user input.
MainWindow::GalleryAskers MainWindow::galleryAskers;

// Collects a name and a path, confirms the replacement of an existing file, then leaves the
// creation to projectHandler. Cancelling at either question returns before anything is created.
void MainWindow::on_actionNew_Gallery_triggered()
{
    QString name;
    QString path;
    // The hook fills name and path by reference and returns false to cancel, mirroring a dialog
    // that is not accepted.
    if (galleryAskers.newGallery) {
        if (!galleryAskers.newGallery(this, name, path))
            return;
    } else {
        NewStrokesGallery dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        name = dialog.acceptedName;
        path = dialog.galleryFilePath();
    }
    // This runs for a path from the hook as well as from the dialog, so neither source bypasses
    // the question.
    if (QFileInfo::exists(path)) {
        const bool overwrite =
            galleryAskers.overwrite
                ? galleryAskers.overwrite(path)
                : QMessageBox::question(nullptr, tr("Gallery %1 already exsists").arg(path),
                                        tr("Do you want overwrite it ?"),
                                        QMessageBox::Yes | QMessageBox::No)
                      == QMessageBox::Yes;
        // Any answer other than Yes counts as a refusal, including closing the message box.
        if (!overwrite)
            return;
    }
    QString error;
    if (!projectHandler->newGallery(name, path, this, &error))
        showWarning(this, tr("New Gallery"), error);
}

void MainWindow::on_actionOpen_Gallery_triggered()
{
    QString path;
    if (galleryAskers.galleryFile) {
        path = galleryAskers.galleryFile(this);
    } else {
        QFileDialog dialog(this, tr("Open gallery"), QString(), tr("Gallery (*.glrx)"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    // An empty path is the shared cancel signal: a hook may return one, and a dismissed dialog
    // leaves path untouched.
    if (path.isEmpty())
        return;
    QString error;
    if (!projectHandler->openGallery(path, this, &error))
        showWarning(this, tr("Open Gallery"), error);
}

// Appends the submenu only when there are galleries and the canvas reports a selection; otherwise
// the menu stays as it was, without a stray separator. With no galleries the canvas is not asked
// at all.
void MainWindow::fillAddToGalleryMenu(QMenu *menu)
{
    vGalleriesManager *manager = vGalleriesManager::instance();
    if (!manager->hasGalleries() || !canvas->accumulateSelection())
        return;
    menu->addSeparator();
    QMenu *sub = menu->addMenu(tr("Add to Gallery"));
    // One connection on the submenu serves all its entries, so the handler tells galleries apart
    // by the id stored in the action's data.
    connect(sub, &QMenu::triggered, this, &MainWindow::_add_to_gallery_action_triggered);
    manager->fillAddToGalleryMenu(sub);
}

// Copies an object by writing it to XML in memory and reading that back, so the copy is built from
// the written form. Null input gives null, and the read may also yield null, which the caller
// skips.
vxGraphics MainWindow::cloneForGallery(const vxGraphics &object) const
{
    if (!object)
        return vxGraphics();
    QDomDocument document;
    XmlIoContext writeContext;
    writeContext.compressCurves = 1;
    writeContext.writePictures = 1;
    writeContext.writePreviewIcons = 1;
    // Entered as written already, the page's composite picture becomes a bare reference that
    // the read cannot resolve: a gallery item never carries the page's picture.
    const vxGraphics doc = canvas->document();
    // Sections are exempt, so for them the page picture is not entered as already written.
    if (doc && !isSection(object)) {
        if (const vxGraphics picture = DocumentData::docPict(doc))
            writeContext.objects.insert(picture->ensureObjectId(), picture);
    }
    QDomElement element = document.createElement(typeNameOf(object));
    element.setAttribute(QStringLiteral("type"), object->classId());
    {
        // The read hold covers only the writing, which walks the live object; the read afterwards
        // needs just the finished element.
        DocumentGuard::Hold hold(DocumentGuard::Read);
        object->writeXml(element, document, &writeContext);
    }
    document.appendChild(element);
    // A fresh context knows none of the objects entered in writeContext, which is what keeps the
    // bare picture reference unresolved.
    XmlIoContext readContext;
    return readGraphicsObject(element, &readContext);
}

void MainWindow::_add_to_gallery_action_triggered(QAction *action)
{
    if (!action)
        return;
    const vxGraphics target = objectById(action->data().toUInt());
    StrokesGalleryData *gallery = StrokesGalleryData::of(target);
    // An id that names no gallery (any more) adds nothing.
    if (!gallery)
        return;
    const vxGraphics selection = canvas->selectionGroup(false);
    GraphicsGroupData *selected = groupOf(selection);
    if (!selected)
        return;
    const vxGraphics doc = canvas->document();
    // Without a document the factor falls back to 1.0. The one blank picture made with it serves
    // the pins of all copies in this run.
    const double factor = doc ? DocumentData::pixelsPerPoint(doc) : 1.0;
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::white);
    const vxGraphics blank = PictData::create(pixel, factor, factor);
    for (const vxGraphics &object : selected->childList()) {
        if (!object)
            continue;
        const vxGraphics copy = cloneForGallery(object);
        if (!copy)
            continue;
        const QRectF bounds = object.as<GraphicsBaseData>()->boundingRect();
        // The offset negates the top left corner of the original's bounds: a box starting at (120,
        // 80) gives (-120, -80).
        PinMaskSetter pin(blank, QPointF(-bounds.x(), -bounds.y()));
        copy->accept(&pin);
        gallery->addItem(copy);
    }
    // Sent once after the loop, so listeners hear of the whole batch together, even if no copy
    // could be made.
    emit vEnvironment::instance()->galleryChanged(gallery->root());
}

void MainWindow::on_actionCreate_preset_triggered()
{
    // Comes first because the code below creates a new package when presetsPackage is still null.
    readPresetsIfDue();
    const QString file = choosePresetsFile();
    if (file.isEmpty())
        return;
    // A file that failed to read may be the user's only copy of their presets: it is not
    // written over (the package's own save refuses it as well).
    if (PresetsPackageData::isMarkedUnreadable(file)) {
        showWarning(this, tr("Create preset"),
                    tr("The presets file %1 could not be read and is kept as it is.").arg(file));
        return;
    }
    if (!presetsPackage)
        PresetsPackageData::create(presetsPackage);
    // A plain pointer into presetsPackage, usable only while that member keeps the object alive.
    GraphicsGroupData *package = groupOf(presetsPackage);
    if (!package)
        return;
    // Stays null unless a preset is appended below; the end of the method uses it to decide
    // between saving and taking back.
    vxGraphics added;
    const vxGraphics selected = canvas->hasSingleSelection() ? canvas->firstSelected() : vxGraphics();
    // All three bits of the mask must be set: 0x01004123 passes, while 0x01004000 fails for lack
    // of 0x100.
    if (selected && (selected->classId() & 0x01004100u) == 0x01004100u) {
        vxGraphics preset;
        {
            DocumentGuard::Hold hold(DocumentGuard::Read);
            preset = PresetTemplateData::createFromTemplates(selected);
        }
        QImage picture;
        // Measured before it is decoded, and held to the size a package file reads back.
        if (pictureFromMimeData(QGuiApplication::clipboard()->mimeData(), picture)) {
            const int side = PresetTemplateData::MaxStoredPreviewSide;
            // Scaling keeps the proportions, so a picture of twice side by side becomes side by
            // half of side. Smaller pictures are not enlarged.
            if (picture.width() > side || picture.height() > side)
                picture = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            PresetTemplateData::setPreviewImage(preset, picture);
        }
        preset->caption = QStringLiteral("NEW");
        preset->markChanged();
        package->append(preset);
        added = preset;
    }
    bool accepted = false;
    if (galleryAskers.editPresets) {
        accepted = galleryAskers.editPresets(this, presetsPackage);
    } else {
        auto *editor = new EditPresetsForm(this);
        // The editor deletes itself when exec ends, so it must live on the heap and must not be
        // touched after that call.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->setWindowFlags(Qt::Dialog);
        editor->setWindowModality(Qt::WindowModal);
        editor->setPresetsPackage(presetsPackage);
        accepted = editor->exec() != 0;
    }
    // Rejecting the editor still saves when no preset was added, since edits to existing presets
    // remain in the package anyway. Only a rejection with a new preset skips the save.
    if (accepted || !added) {
        if (!PresetsPackageData::save(presetsPackage, file, true))
            showWarning(this, tr("Create preset"), tr("Can't write file %1.").arg(file));
        return;
    }
    // Rejected: the preset goes again, the edits to the others stay, as the editor has no undo.
    // The editor may have removed it already, and what is last by then is one of the user's.
    if (package->indexOf(added) >= 0)
        package->remove(added);
}
