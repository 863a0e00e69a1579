/*
 * Runs the life of a project around one canvas: opening, installing, saving, the recent list, file
 * drops and the requests that start a render pass. Opening starts a reader on its own thread; its
 * signals come back to slots that first hand the document to the canvas, then install the model in
 * the hub, ask for a pass and refresh the view. Most other work arrives as signals of the hub,
 * connected in the constructor. Changes to the object tree are made under a hold of the document
 * guard, because the strokes processor works on the same tree from its own thread. Questions to
 * the user go through replaceable callbacks.
 */
#include "project/vProjectHandler.h"
#include "model/LogCategories.h"
#include "project/UndoCommands.h"

#include "canvas/vGLWidget.h"
#include "model/AppLog.h"
#include "model/BackgroundData.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictureMeasure.h"
#include "model/ThreadHandOff.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "project/ProjectFileWriter.h"
#include "project/ProjectFormat.h"
#include "project/SvgImport.h"
#include "project/vProjectReader.h"
#include "strokes/StrokesGroupData.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

namespace {

// The one handler: set by createInstance, cleared by the destructor of that same object.
vProjectHandler *theHandler = nullptr;

bool inFamily(const vxGraphics &object, quint32 family)
{
    // All bits of the family must be set in the class id, not just some: with family 0x6 the id
    // 0x7 matches and 0x4 does not. A null object belongs to no family.
    return object && (object->classId() & family) == family;
}

// The user-interface settings store.
struct UiStore : QSettings
{
    // The same pair of names as in setAutoRender, so a value written there is read back through
    // this type.
    UiStore() : QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config")) {}
};

// Clears the preview selection of every strokes template below the visited object.
class phUnselectorPreview : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override
    {
        if (inFamily(object, ClassIds::TemplateFamily)) {
            // Marked as changed only when the flag really flips, so templates that were not
            // selected are not reported as changed. The property below is cleared in either case.
            if (object->selected) {
                object->selected = false;
                object->markChanged();
            }
            object->setBoolProperty(0x11000021u, false);
        }
        return false;
    }
};

// Collects the distinct source pictures of the layers below the visited object.
class ImagesFinder : public vxObjectAcceptor
{
public:
    // sourcePict hands the picture back through its second argument. Layers that share a picture
    // add it once, so the list keeps the order in which the pictures were first met.
    bool visit(const vxGraphics &object) override
    {
        if (!inFamily(object, ClassIds::LayerFamily))
            return false;
        vxGraphics picture;
        LrSectionData::sourcePict(object, picture, true);
        if (!pictures.contains(picture))
            pictures.append(picture);
        return false;
    }

    QList<TPict> pictures;
};

const QString ProjectFileKey = QStringLiteral("project_file_name");
const QString RecentArray = QStringLiteral("recent_files");
const QString RecentKey = QStringLiteral("project_name");

} // namespace

// Builds the callbacks with real message boxes and file dialogs. The handler tests askSaveChanges,
// askSavePath and warn before it calls them, so a set that leaves one of these empty works too.
vProjectAskers vProjectAskers::dialogs()
{
    vProjectAskers askers;
    askers.askSaveChanges = [] {
        QMessageBox box(QMessageBox::Question, QString(),
                        QStringLiteral("The document has been modified."),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setInformativeText(QStringLiteral("Do you want to save your changes?"));
        box.setDefaultButton(QMessageBox::Save);
        // Closing the box with Escape counts as Cancel, so maybeSave answers false and the unsaved
        // changes stay.
        box.setEscapeButton(QMessageBox::Cancel);
        return QMessageBox::StandardButton(box.exec());
    };
    askers.askSavePath = [](QWidget *parent) {
        return ExportDialogs::askSaveFile(parent, QStringLiteral("Save Project"),
                                          {QStringLiteral("Engraving project (*.kvrx)")},
                                          QString());
    };
    askers.warn = [](const QString &text) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
        box.exec();
    };
    addSvgImportDialogs(askers);
    return askers;
}

// The canvas counts only in the call that creates the handler; later calls return the existing one
// and ignore their argument.
vProjectHandler *vProjectHandler::createInstance(QObject *canvas)
{
    if (!theHandler)
        theHandler = new vProjectHandler(canvas);
    return theHandler;
}

// Null before the first createInstance and again once the handler is destroyed.
vProjectHandler *vProjectHandler::instance()
{
    return theHandler;
}

// Stores the choice under the key that compositionsRender reads, then applies it to the running
// handler. A change through _set_auto_render alone, as from the hub's signal, does not pass
// through this store call.
void vProjectHandler::setAutoRender(bool on)
{
    QSettings store("tessarin_config", "project_config");
    store.setValue("001", on ? "1" : "0");
    _set_auto_render(on);
}

// A canvas that is not a vGLWidget leaves glWidget null; the slots then skip what needs it.
vProjectHandler::vProjectHandler(QObject *canvas)
    : QObject(nullptr), glWidget(qobject_cast<vGLWidget *>(canvas))
{
    // The readers' signals carry this pointer type. A signal emitted on a reader's thread is
    // queued to this one, and Qt can queue an argument only when its type is registered under the
    // name used in the signal.
    qRegisterMetaType<vProjectReader *>("vProjectReader*");
    vEnvironment *env = hub();
    connect(env, SIGNAL(renderingBegin(QString)), this, SIGNAL(renderingBegin(QString)));
    connect(env, SIGNAL(renderingProgress(QString, int)), this,
            SLOT(_rendering_progress(QString, int)));
    connect(env, SIGNAL(renderingFinished(bool)), this, SIGNAL(renderingFinished(bool)));
    connect(env, SIGNAL(unselectAllPreview()), this, SLOT(_unselect_all_preview()));
    connect(env, SIGNAL(updateCompositions()), this, SLOT(_update_composition()));
    connect(env, SIGNAL(showWelcomeRequest()), this, SLOT(_show_welcome()));
    connect(env, SIGNAL(showWorkspaceRequest()), this, SLOT(_show_workspace()));
    connect(env, SIGNAL(recentMenuRequst(QMenu *)), this, SLOT(buildRecentFilesMenu(QMenu *)));
    connect(env, SIGNAL(lockSelectedRequest(bool)), this, SLOT(_lock_selected_request(bool)));
    connect(env, SIGNAL(pinSelectedRequest(bool)), this, SLOT(_pin_selected_request(bool)));
    connect(env, SIGNAL(maskTransparentRequest(bool)), this, SLOT(_mask_transparent_request(bool)));
    connect(env, SIGNAL(startRender()), this, SLOT(startRender()));
    connect(env, SIGNAL(hotStartRender(bool)), this, SLOT(doStartRendering(bool)));
    connect(env, SIGNAL(breakRender()), this, SLOT(breakRender()));
    connect(env, SIGNAL(setAutoRender(bool)), this, SLOT(_set_auto_render(bool)));
    // String-based connections need a real receiver, so this one is made only when there is a
    // canvas.
    if (glWidget)
        connect(env, SIGNAL(editPropertiesFinished()), glWidget, SLOT(setFocus()));
    connect(env, SIGNAL(parameterChanged(int)), this, SLOT(_parameter_changed(int)));
    connect(env, SIGNAL(sourcePictChanged()), this, SLOT(_update_background_images()));
    connect(env, &vEnvironment::changePropertyDoubleRequest, this,
            &vProjectHandler::_change_property_double_request);
    connect(env, &vEnvironment::changePropertyIntRequest, this,
            &vProjectHandler::_change_property_int_request);
    connect(env, &vEnvironment::actionWizardRequest, this,
            &vProjectHandler::_action_wizard_request);
    connect(env, &vEnvironment::actionWizardExec, this, &vProjectHandler::_action_wizard_exec);
    // Direct, so the slot has run by the time the emit returns to the sender.
    connect(env, &vEnvironment::createFormRequested, this,
            &vProjectHandler::_create_form_requested, Qt::DirectConnection);
    connectEditActions();
    connectImageDrops();

    fileDropsEnabled = true;
    workspaceShown = 0;
    // Level 3 is the strong overlay. setSourceOverlay changes the opacity only when the level
    // changes, so asking for the strong one first leaves the opacity alone.
    overlayLevel = 3;
    setSourceImageVisible(true);
    // On the application object the filter sees the events of every widget, so a file can be
    // dropped anywhere in the window and not just on the canvas.
    qApp->installEventFilter(this);
    if (glWidget)
        env->setGLWidget(glWidget, glWidget);

    // startRender restarts this timer, so a burst of requests ends in one pass: requests at 0, 40
    // and 90 ms start a single pass at 190 ms.
    renderTimer.setInterval(100);
    renderTimer.setSingleShot(true);
    connect(&renderTimer, SIGNAL(timeout()), this, SLOT(_start_rendering()));
    connect(this, SIGNAL(strokesProcessorStartRendering(bool)), &strokesProcessor,
            SLOT(onStartRendering(bool)));
    strokesProcessor.start(QThread::InheritPriority);
}

vProjectHandler::~vProjectHandler()
{
    if (theHandler == this)
        theHandler = nullptr;
    qApp->removeEventFilter(this);
    // Readers are children: their destructors wait for their threads before the objects they
    // would report to are gone.
    const auto readers = findChildren<vProjectReader *>();
    for (vProjectReader *reader : readers) {
        reader->wait();
        handOffAcquire(reader);
    }
}

// Reading ------------------------------------------------------------------------------------

bool vProjectHandler::openProject(const QString &path)
{
    // One project at a time: two readers finishing in turn would install two documents, and
    // the user would edit the first while the second replaces it.
    if (activeReader)
        return false;
    // True means that a reader has been started, not that the project was read: a file that turns
    // out to be unreadable is reported later through readingError.
    switch (projectFormatOf(path)) {
    case ProjectFormat::Stream:
        startStreamReader(path);
        return true;
    case ProjectFormat::Xml:
        startXmlReader(path);
        return true;
    case ProjectFormat::None:
        break;
    }
    return false;
}

// Goes by the name alone and does not open the file. Just the part after the last dot counts, in
// either case: "Song.KVRX" is Xml, "song.kvrx.bak" is None.
ProjectFormat projectFormatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    const auto is = [&suffix](const char *name) {
        return suffix.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("tzp") || is("kvr"))
        return ProjectFormat::Stream;
    if (is("tzpx") || is("kvrx"))
        return ProjectFormat::Xml;
    return ProjectFormat::None;
}

// Words the reason after openProject has returned false. It assumes that the refusal took place:
// for a path of a known format it names the busy reader without checking for one.
QString projectOpenRefusal(const QString &path)
{
    const QString name = QDir::toNativeSeparators(path);
    // The handler refuses a project only while another one is being read.
    if (projectFormatOf(path) == ProjectFormat::None)
        return QStringLiteral("%1 is not a project file (.kvrx, .tzpx, .kvr or .tzp).").arg(name);
    return QStringLiteral("%1 was not opened: another project is still being read.").arg(name);
}

// Qt calls the receivers of a signal in the order of connection, so the forwarding connections
// come first: outside listeners hear of the end or the failure before the handler's own slots
// clear activeReader and schedule the reader's deletion. documentReaded is not forwarded here,
// since _document_readed emits it once the canvas has the document.
void vProjectHandler::connectReader(vProjectReader *reader)
{
    connect(reader, SIGNAL(readingProgress(vProjectReader *, int)), this,
            SIGNAL(readingProgress(vProjectReader *, int)));
    connect(reader, SIGNAL(readingFinished(vProjectReader *)), this,
            SIGNAL(readingFinished(vProjectReader *)));
    connect(reader, SIGNAL(readingError(vProjectReader *, int)), this,
            SIGNAL(readingError(vProjectReader *, int)));
    connect(reader, SIGNAL(readingError(vProjectReader *, int)), this,
            SLOT(_reading_failed(vProjectReader *, int)));
    connect(reader, SIGNAL(readingFinished(vProjectReader *)), this,
            SLOT(_reading_finished(vProjectReader *)));
    connect(reader, SIGNAL(documentReaded(vProjectReader *)), this,
            SLOT(_document_readed(vProjectReader *)));
    connect(reader, SIGNAL(warningRequested(vProjectReader *, QString)), this,
            SLOT(_reader_warning(vProjectReader *, QString)));
}

void vProjectHandler::startXmlReader(const QString &path)
{
    qCDebug(lcProject).noquote() << "Read: " << path;
    // Both values are taken before the picture is hidden below; taken later they would hold the
    // hidden state, and _reading_failed could not bring the old view back.
    sourceVisibleBeforeRead = sourceImageVisible;
    shownPictureBeforeRead = glWidget ? glWidget->sourcePicture() : vxGraphics();
    setSourceImageVisible(false);
    // Closes an edit still open on the canvas before the document under it is replaced.
    breakRender();
    auto *reader = new vXProjectReader(path, this);
    activeReader = reader;
    connect(reader, SIGNAL(readingStarted(vProjectReader *)), this,
            SIGNAL(readingStarted(vProjectReader *)));
    connect(reader, SIGNAL(readingStarted(vProjectReader *)), this,
            SLOT(_reading_started(vProjectReader *)));
    connectReader(reader);
    // Started last, with all connections made, so no signal of the reader is missed.
    reader->start(QThread::InheritPriority);
}

// Unlike startXmlReader this leaves the source picture and the painting state alone, which is why
// _reading_failed restores them for the other reader class only.
void vProjectHandler::startStreamReader(const QString &path)
{
    auto *reader = new vTZPProjectReader(path, this);
    activeReader = reader;
    connect(reader, SIGNAL(readingStarted(vProjectReader *)), this,
            SIGNAL(readingStarted(vProjectReader *)));
    connectReader(reader);
    reader->start(QThread::InheritPriority);
}

void vProjectHandler::_reading_started(vProjectReader *)
{
    if (!glWidget)
        return;
    // Stays on until _reading_finished or _reading_failed switches it off; a new way for a read to
    // end must do so as well.
    glWidget->setPaintInProgress(true);
    glWidget->setSourcePicture(vxGraphics());
}

void vProjectHandler::_document_readed(vProjectReader *reader)
{
    // The reader's thread may still be running here, as the wait comes later in _reading_finished.
    // The hand-off therefore comes before anything the reader produced is touched.
    handOffAcquire(reader);
    // Kept only to be shown again after a failed read; it would keep the closed document's
    // section alive through the picture's parent link.
    shownPictureBeforeRead = vxGraphics();
    const vxGraphics document = reader->takeDocument();
    if (glWidget)
        glWidget->setDocument(document);
    // Sent after the canvas has taken the document, so listeners already find the new one there.
    emit documentReaded(reader);
}

void vProjectHandler::_reading_finished(vProjectReader *reader)
{
    // Waiting without an event loop: the user must not act on a half-installed document.
    reader->wait();
    handOffAcquire(reader);
    // The reader is still asked for its model and file name below. That works because deleteLater
    // leaves the object alive until control is back in the event loop.
    reader->deleteLater();
    // From here on openProject accepts the next project.
    if (activeReader == reader)
        activeReader = nullptr;

    const vxGraphics model = reader->model();
    if (!model)
        return;
    {
        // The hold covers just these changes and ends before the signals go out:
        // sourcePictChanged, for one, leads to _update_background_images, which takes a hold of
        // its own.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        // baseName stops at the first dot, so "Duke.v2.kvrx" gets the caption "Duke".
        model->caption = QFileInfo(reader->fileName()).baseName();
        model->markChanged();
        if (GraphicsGroupData *group = groupOf(model))
            group->setChildrenParent(model);
    }
    hub()->setModel(model);
    emit hub()->updateCompositions();
    hub()->setSelectionGroup(vxGraphics(), false);
    emit hub()->showWorkspaceRequest();
    // A pass still waiting on the timer was requested before this document came in; left running,
    // it would add a second pass to the one requested here.
    renderTimer.stop();
    // Where the composition update above has armed a pass already, a second request would clear
    // the vertex arrays that pass builds, perhaps after it has ended: the canvas would draw none
    // of the strokes until the next edit.
    if (!compositionsRender())
        emit strokesProcessorStartRendering(ignoreMaskPending);
    updateRecentFiles();
    setSourceOverlayStrong();
    if (glWidget) {
        glWidget->setPaintInProgress(false);
        glWidget->zoomToFit();
    }
    emit hub()->sourcePictChanged();
}

void vProjectHandler::_reading_failed(vProjectReader *reader, int)
{
    // As after a successful read, the thread must have ended before the reader is handed to
    // deleteLater: destroying a QThread that still runs is fatal.
    reader->wait();
    handOffAcquire(reader);
    // A failed reader is done as well; it would stay with what it read until the handler goes.
    reader->deleteLater();
    if (activeReader == reader)
        activeReader = nullptr;
    // Nothing was installed: the canvas shows what it showed before the read began.
    if (qobject_cast<vXProjectReader *>(reader)) {
        if (glWidget) {
            glWidget->setSourcePicture(shownPictureBeforeRead);
            glWidget->setPaintInProgress(false);
            glWidget->update();
        }
        shownPictureBeforeRead = vxGraphics();
        setSourceImageVisible(sourceVisibleBeforeRead);
    }
}

void vProjectHandler::_reader_warning(vProjectReader *, const QString &text)
{
    if (ask.warn)
        ask.warn(text);
}

// File drops ---------------------------------------------------------------------------------

bool vProjectHandler::eventFilter(QObject *, QEvent *event)
{
    // False lets the event travel on to its widget, true swallows it. With drops disabled every
    // event passes untouched.
    if (!fileDropsEnabled)
        return false;
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *over = static_cast<QDragMoveEvent *>(event);
        const QMimeData *data = over->mimeData();
        if (data && (data->hasFormat(QStringLiteral("text/uri-list")) || data->hasImage())) {
            // Taken here: the widget under the cursor (the canvas takes only its own item drags)
            // would refuse it, and Qt then delivers the drop nowhere.
            over->acceptProposedAction();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    const QMimeData *data = drop->mimeData();
    bool handled = false;
    // An image in the data wins over a file list. When that image cannot be decoded the list is
    // not tried instead, and the drop goes on to the widget.
    if (data && data->hasImage())
        handled = handleDroppedImage(data);
    else if (data && data->hasFormat(QStringLiteral("text/uri-list")))
        handled = handleDroppedUrls(data);
    // A drop nobody here could use is left to the widget under the cursor, so the canvas still
    // gets its own item drags.
    if (!handled)
        return false;
    drop->acceptProposedAction();
    if (glWidget)
        glWidget->validateObjects();
    emit hub()->updateWorkspace();
    return true;
}

bool vProjectHandler::handleDroppedImage(const QMimeData *data)
{
    QImage image;
    if (!pictureFromMimeData(data, image))
        return false;
    emit hub()->imageObjectDroppedToWorkspace(image);
    return true;
}

bool vProjectHandler::handleDroppedUrls(const QMimeData *data)
{
    const QList<QUrl> urls = data->urls();
    // Takes exactly one local file. Several files, or an address on the web, are left unhandled as
    // a whole instead of using the first one.
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return false;
    const QFileInfo file(urls.first().toLocalFile());
    const QString suffix = file.suffix().toLower();
    // The list of formats that Qt reports is in lower case, hence the lowered suffix. Images are
    // tested before projects, so a suffix known to both would be taken as an image.
    if (!suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix.toLatin1())) {
        emit hub()->imageDroppedToWorkspace(file.absoluteFilePath());
        return true;
    }
    if (projectFormatOf(file.filePath()) != ProjectFormat::None) {
        // Only passes the request to the hub and does not open the project itself. The drop counts
        // as handled even if the project is refused later.
        emit hub()->openProjectRequest(file.absoluteFilePath());
        return true;
    }
    return false;
}

// Saving and the recent list -------------------------------------------------------------------

bool vProjectHandler::maybeSave()
{
    // True tells the caller to go on: nothing was changed, the changes were discarded, or they
    // were saved. False means to stop, because the user cancelled or the save did not succeed.
    if (!glWidget || !glWidget->isModified())
        return true;
    // Without a callback to ask, the answer counts as Cancel, so changes are not dropped unasked.
    const QMessageBox::StandardButton answer =
        ask.askSaveChanges ? ask.askSaveChanges() : QMessageBox::Cancel;
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Discard) {
        // Clears the mark so that a second call does not ask again about changes already given up.
        glWidget->setModified(false);
        return true;
    }
    // Only a save that succeeds clears the mark (writeProjectFile does).
    return saveProject();
}

bool vProjectHandler::saveProject()
{
    const QString name = currentProjectFileName();
    if (name.isEmpty())
        return saveProjectAs();
    // Files are written in place only under the kvrx suffix. A project opened from "Duke.tzp" has
    // a name too, but goes through the save dialog to get a new path, and the old file stays as it
    // is.
    if (QFileInfo(name).suffix().toLower() == QLatin1String("kvrx"))
        return writeProjectFile(currentProjectFilePath());
    return saveProjectAs();
}

bool vProjectHandler::saveProjectAs()
{
    const QString path = ask.askSavePath ? ask.askSavePath(glWidget) : QString();
    // An empty path means that the dialog was dismissed. The false travels up through saveProject
    // to maybeSave, so whatever was to follow the save does not happen.
    if (path.isEmpty())
        return false;
    return writeProjectFile(path);
}

bool vProjectHandler::writeProjectFile(const QString &path)
{
    qCDebug(lcProject).noquote() << "Save file: " << path;
    // A transform still previewed on the objects is committed first: the file never holds a
    // half-applied change.
    emit hub()->applyChanges();
    // A large project takes seconds to write: the window shows what happens meanwhile, and every
    // way out of here ends the display.
    const QString doing = QStringLiteral("Saving %1").arg(QFileInfo(path).fileName());
    struct WorkShown
    {
        explicit WorkShown(vProjectHandler *handler) : handler(handler) {}
        ~WorkShown() { emit handler->workFinished(); }
        vProjectHandler *handler;
    } shown(this);
    emit workProgress(doing, 0);
    const vxGraphics document = glWidget ? glWidget->document() : vxGraphics();
    const vxGraphics model = DocumentData::model(document);
    if (!model) {
        if (ask.warn)
            ask.warn(QStringLiteral("Can't open file for writing: %1").arg(path));
        return false;
    }

    const QSettings editorStore(QStringLiteral("tessarin_config"), QString());
    if (editorStore.value(QStringLiteral("saveBackup")).toBool()) {
        const QString backup = projectBackupPath(path);
        qCDebug(lcProject).noquote() << "Save old to:" << backup;
        // Fails when there is no file yet or a backup exists: the backup keeps the oldest state.
        QFile::copy(path, backup);
    }

    QColor pageColor(Qt::white);
    if (const auto *background = glWidget->background().as<BackgroundData>())
        pageColor = background->color();
    QVector<QByteArray> bytes;
    {
        // Held only while the tree is turned into bytes. The slow writing to disk happens after
        // the release, so a render pass does not wait for it.
        DocumentGuard::Hold hold(DocumentGuard::Read);
        // Objects written and pictures encoded move the bar; writing the file takes the rest.
        int shown = 0;
        // The bar only moves forward, and equal values are not sent twice: reports of 10, 10, 8
        // and 12 show as 10 and 12.
        bytes = projectFilePieces(
            document, pageColor,
            [&](int percent) {
                if (percent > shown)
                    emit workProgress(doing, shown = percent);
            },
            95);
    }

    QString message;
    // Both failures leave the project's path and the modified mark untouched, so the document
    // still counts as unsaved and the user can try another place. The system's message goes to the
    // log in either case.
    switch (saveBytesAtomically(path, bytes, &message)) {
    case SaveFailure::Open:
        appendLog(QStringLiteral("Can't write file %1:\n%2.").arg(path, message));
        if (ask.warn)
            ask.warn(QStringLiteral("Can't open file for writing: %1").arg(path));
        return false;
    case SaveFailure::Write:
        appendLog(QStringLiteral("Can't write file %1:\n%2.").arg(path, message));
        if (ask.warn)
            ask.warn(QStringLiteral("Can't write file %1:\n%2.").arg(path, message));
        return false;
    case SaveFailure::None:
        break;
    }

    emit workProgress(doing, 100);
    // Only a file that is complete on disk becomes the project's file.
    model->setDynamicProperty("project_file_name", path);
    hub()->setModel(model);
    updateRecentFiles();
    // Reached only after a complete write; maybeSave relies on the mark staying set after each of
    // the early returns above.
    glWidget->setModified(false);
    emit hub()->updateStatusBarRequest();
    return true;
}

// The path lives on the model as a dynamic property, so it changes together with the document.
// Empty when there is no model or the property has not been set.
QString vProjectHandler::currentProjectFilePath()
{
    if (!currentModel)
        return QString();
    return currentModel->dynamicProperty("project_file_name").toString();
}

QString vProjectHandler::currentProjectFileName()
{
    const QString path = currentProjectFilePath();
    // For "/a/b.kvrx" the last slash is at 2, so the name starts at 3: "b.kvrx". Without a slash
    // the search gives -1 and the name starts at 0, which returns the whole text; an empty path
    // stays empty, and saveProject tests for that.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void vProjectHandler::updateRecentFiles()
{
    // The current project goes first and its older entry is skipped below, which moves it to the
    // top: with C open, a stored A, B, C becomes C, A, B.
    recentList = QStringList{currentProjectFilePath()};
    UiStore store;
    // A damaged size must not make us read (or keep) more than the list can hold.
    const int stored = qBound(0, store.beginReadArray(RecentArray), MaxRecentFiles);
    for (int i = 0; i < stored; ++i) {
        store.setArrayIndex(i);
        const QString path = store.value(RecentKey).toString();
        if (!recentList.contains(path))
            recentList.append(path);
    }
    store.endArray();

    // The old array is removed before the new one is written; if it is shorter, entries past its
    // end would otherwise stay in the store.
    store.remove(RecentArray);
    store.beginWriteArray(RecentArray);
    int written = 0;
    for (const QString &path : qAsConst(recentList)) {
        // Counts what was written, not what was looked at, so entries skipped for a missing file
        // do not use up a place.
        if (written == MaxRecentFiles)
            break;
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        // The index grows only with entries really written, so the stored array has no gaps. The
        // list in memory still holds the skipped paths.
        store.setArrayIndex(written++);
        store.setValue(RecentKey, path);
    }
    store.endArray();
    // An empty array leaves no size behind; readers must see 0, not an old value.
    if (written == 0)
        store.setValue(RecentArray + QStringLiteral("/size"), 0);
}

void vProjectHandler::buildRecentFilesMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->clear();
    UiStore store;
    // Bounded as in updateRecentFiles, so a damaged size cannot make the menu read on and on.
    const int size = qBound(0, store.beginReadArray(RecentArray), MaxRecentFiles);
    menu->setEnabled(size > 0);
    const QFontMetrics metrics(menu->font());
    QStringList seen;
    for (int i = 0; i < size; ++i) {
        store.setArrayIndex(i);
        const QString path = store.value(RecentKey).toString();
        if (seen.contains(path) || path.isEmpty() || !QFileInfo::exists(path))
            continue;
        seen.append(path);
        const QFileInfo info(path);
        // Shortens the folder in the middle to 200 pixels in the menu's own font, while the file
        // name is always shown in full.
        const QString folder = metrics.elidedText(info.path(), Qt::ElideMiddle, 200);
        QAction *action = menu->addAction(QStringLiteral("%1/%2").arg(folder, info.fileName()));
        // The text may be shortened, so the full path travels with the action;
        // _recent_menu_triggered reads it from here.
        action->setData(path);
    }
    store.endArray();
    // The menu object is reused for each rebuild. Without the disconnect every rebuild would add
    // one more connection, and a single click would try to open the project several times.
    disconnect(menu, SIGNAL(triggered(QAction *)), this, SLOT(_recent_menu_triggered(QAction *)));
    connect(menu, SIGNAL(triggered(QAction *)), this, SLOT(_recent_menu_triggered(QAction *)));
}

void vProjectHandler::_recent_menu_triggered(QAction *action)
{
    const QString path = action ? action->data().toString() : QString();
    // The order matters: unsaved changes are settled first, and a cancelled save ends here without
    // a message. Only a refusal by openProject leads to the warning.
    if (maybeSave() && !openProject(path) && ask.warn)
        ask.warn(projectOpenRefusal(path));
}

// Render requests --------------------------------------------------------------------------------

void vProjectHandler::startRender()
{
    // The switch holds back these automatic requests only; doStartRendering starts a pass whatever
    // its state.
    if (!automaticRender)
        return;
    renderTimer.stop();
    renderTimer.start();
}

void vProjectHandler::_start_rendering()
{
    renderTimer.stop();
    emit strokesProcessorStartRendering(ignoreMaskPending);
}

void vProjectHandler::doStartRendering(bool ignoreMask)
{
    // Changes still being previewed are committed before the pass is requested, so that it works
    // on what the user sees.
    emit hub()->applyChanges();
    if (glWidget)
        glWidget->validateObjects();
    // Remembered beyond this call: passes started by the timer, by a composition update or after a
    // read send the same value until the next call here.
    ignoreMaskPending = ignoreMask;
    // This pass also answers a request still waiting on the timer, which would otherwise start a
    // second one shortly after.
    renderTimer.stop();
    emit strokesProcessorStartRendering(ignoreMaskPending);
}

void vProjectHandler::breakRender()
{
    // Acts only while the canvas has the keyboard focus. Otherwise, and without a canvas, the call
    // does nothing.
    if (!glWidget || QApplication::focusWidget() != glWidget)
        return;
    glWidget->validateObjects();
    emit hub()->updateWorkspace();
    emit hub()->transactionFinished();
}

void vProjectHandler::_rendering_progress(QString text, int percent)
{
    emit renderingProgress(text, percent);
}

bool vProjectHandler::compositionsRender()
{
    UiStore store;
    // With nothing stored the answer is yes. A stored "0" reads as false and "1" as true. The
    // store is read on each call, so a change counts at once.
    return store.value(QStringLiteral("001"), QStringLiteral("1")).toBool();
}

void vProjectHandler::_update_composition()
{
    // Goes straight to the strokes processor without the timer. _reading_finished tests the same
    // condition to know whether its own request is still needed.
    if (compositionsRender())
        emit strokesProcessorStartRendering(ignoreMaskPending);
}

// View actions -----------------------------------------------------------------------------------

void vProjectHandler::setSourceOverlay(int level, double opacity)
{
    // The strokes are shown already whenever a project opens, while its first pass may keep the
    // tree for seconds: no wait for the tree when there is nothing to change.
    if (const vxGraphics root = glWidget ? glWidget->model() : vxGraphics(); root && !root->visible) {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        root->visible = true;
        root->markChanged();
    }
    // Asking for the level already in force leaves the opacity as it is. The picture is made
    // visible in either case.
    if (overlayLevel != level) {
        overlayLevel = level;
        setSourceImageOpacity(opacity);
    }
    setSourceImageVisible(true);
}

// The three overlay steps pair a level with an opacity: 1 with 0.25, 2 with 0.5 and 3 with 0.9.
// The level must differ for each, since setSourceOverlay compares levels and not opacities.
void vProjectHandler::setSourceOverlayLight()
{
    setSourceOverlay(1, 0.25);
}

void vProjectHandler::setSourceOverlayMiddle()
{
    setSourceOverlay(2, 0.5);
}

void vProjectHandler::setSourceOverlayStrong()
{
    setSourceOverlay(3, 0.9);
}

void vProjectHandler::toggleSourceImage()
{
    setSourceImageVisible(!sourceImageVisible);
}

void vProjectHandler::toggleStrokes()
{
    const vxGraphics root = glWidget ? glWidget->model() : vxGraphics();
    if (!root)
        return;
    // Kept from before the change, because the flag is already flipped when the picture is dealt
    // with below.
    const bool wasVisible = root->visible;
    {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        root->visible = !wasVisible;
        root->markChanged();
    }
    // With the strokes hidden the picture shows, so that the page is not left empty; the
    // strokes shown again bring the picture back as it was before, not hidden.
    if (wasVisible) {
        // Saved before the picture is forced on. A picture that was hidden appears when the
        // strokes go off and is hidden again when they come back.
        sourceVisibleBeforeStrokesOff = sourceImageVisible;
        setSourceImageVisible(true);
    } else {
        setSourceImageVisible(sourceVisibleBeforeStrokesOff);
    }
}

void vProjectHandler::setFusionOfTemplates(bool checked)
{
    // Works on a single selected section; with several objects or another kind selected the
    // request is ignored.
    if (!glWidget || !glWidget->hasSingleSelection())
        return;
    const vxGraphics layer = glWidget->firstSelected();
    if (!inFamily(layer, ClassIds::SectionFamily))
        return;
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        LrSectionData::setFusionOfTemplates(layer, checked);
    }
    // Sent after the hold has ended, so listeners that need the guard themselves do not run inside
    // it.
    emit hub()->previewChanged(layer);
    emit hub()->updateWorkspace();
    emit hub()->updateUIRequest();
}

// Other requests ---------------------------------------------------------------------------------

void vProjectHandler::applyTransform()
{
    // The changes are committed first, so whoever listens for the end of the transaction finds
    // them applied.
    emit hub()->applyChanges();
    emit hub()->transactionFinished();
}

void vProjectHandler::_unselect_all_preview()
{
    const vxGraphics root = glWidget ? glWidget->model() : vxGraphics();
    if (!root)
        return;
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    phUnselectorPreview visitor;
    root->accept(&visitor);
}

void vProjectHandler::_update_background_images()
{
    ImagesFinder finder;
    if (const vxGraphics root = glWidget ? glWidget->model() : vxGraphics()) {
        // The walk passes the templates' stroke lists, which a running pass replaces: it waits
        // until the pass has paused between templates.
        DocumentGuard::Hold hold(DocumentGuard::Read);
        root->accept(&finder);
    }
    // Replaced and announced even when there is no tree: listeners then get an empty list and can
    // drop the pictures of the former document.
    sourcePicts = finder.pictures;
    emit hub()->sourcesPictListChanged(sourcePicts);
}

// Reads the page colour afresh from the settings, whichever parameter changed. White is used when
// nothing is stored or the stored text is no valid colour.
void vProjectHandler::_parameter_changed(int)
{
    QColor color(Qt::white);
    UiStore store;
    if (store.contains(QStringLiteral("project_back_color"))) {
        const QColor stored(
            store.value(QStringLiteral("project_back_color"), QStringLiteral("#ffffff"))
                .toString());
        if (stored.isValid())
            color = stored;
    }
    if (glWidget) {
        if (auto *background = glWidget->background().as<BackgroundData>())
            background->setColor(color);
    }
}

// Returns a list of its own, so a caller's loop is not disturbed if the selection changes
// meanwhile. Empty without a canvas or when the selection is not a group.
QVector<vxGraphics> vProjectHandler::selectedObjects() const
{
    const vxGraphics selection = glWidget ? glWidget->selectionGroup(false) : vxGraphics();
    const GraphicsGroupData *group = groupOf(selection);
    return group ? group->childList() : QVector<vxGraphics>();
}

void vProjectHandler::_pin_selected_request(bool on)
{
    // One hold for the whole loop, so a render pass cannot run between two objects and see only
    // part of them changed.
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    for (const vxGraphics &object : selectedObjects()) {
        if (inFamily(object, ClassIds::StrokesGroupFamily))
            StrokesGroupData::fromHandle(object)->setJoinedMask(on);
    }
}

void vProjectHandler::_mask_transparent_request(bool on)
{
    const QVector<vxGraphics> selected = selectedObjects();
    // Spares the wait for the guard when there is nothing to do. It also covers the use of
    // glWidget at the end: without a canvas the selection is empty and the method returns here.
    if (selected.isEmpty())
        return;
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    QRectF united;
    for (const vxGraphics &object : selected) {
        if (inFamily(object, ClassIds::SectionFamily)) {
            LrSectionData::setTransparent(object, on);
        } else if (inFamily(object, ClassIds::StrokesGroupFamily)) {
            StrokesGroupData *strokes = StrokesGroupData::fromHandle(object);
            // A group that already has the wanted state keeps its mask, so repeating the request
            // does not mark it for rebuilding.
            if (strokes->is_transparent != on) {
                strokes->is_transparent = on;
                strokes->maskDirty = true;
                strokes->invalidate(8);
            }
        }
        // Collects the area of all selected objects, changed or not, for one repaint: boxes from 0
        // to 10 and from 20 to 30 in x give one from 0 to 30.
        if (const auto *base = object.as<GraphicsBaseData>())
            united = united.united(base->boundingRect());
    }
    glWidget->updateRect(united);
}

void vProjectHandler::initActions(QList<QAction *> actions)
{
    QList<QAction *> flat;
    fetchActions(actions, &flat);
    QSettings defaults(QStringLiteral("actions"), QStringLiteral("default_actions"));
    // The defaults are written while the actions still carry their built-in shortcuts. After the
    // next step they may carry the user's own, which would then be stored as defaults.
    vEnvironment::writeDefaultActionShortcuts(flat, defaults);
    QSettings user(QStringLiteral("tessarin_config"), QStringLiteral("actions"));
    vEnvironment::applyActionShortcuts(flat, user);
}

// Appends in two rounds: first the plain actions of this level, then each visible menu followed by
// its contents. Open, Edit with Undo inside, and Quit become Open, Quit, Edit, Undo. A hidden menu
// is left out with everything below it.
void vProjectHandler::fetchActions(QList<QAction *> in, QList<QAction *> *out)
{
    if (!out)
        return;
    // Compared in lower case. The recent files menu is skipped, because its entries are rebuilt
    // from the stored list and name files, not commands.
    const QString recent = QStringLiteral("recent files");
    for (QAction *action : qAsConst(in)) {
        if (action && !action->text().isEmpty() && !action->isSeparator() && action->isVisible() &&
            !action->menu() && action->text().toLower() != recent)
            out->append(action);
    }
    for (QAction *action : qAsConst(in)) {
        if (action && action->isVisible() && action->menu() && action->text().toLower() != recent) {
            out->append(action);
            fetchActions(action->menu()->actions(), out);
        }
    }
}

// The panels' control code is not needed: the objects are named by the request itself.
void vProjectHandler::_change_property_double_request(qlonglong, uint prop_id, double value,
                                                      QList<TGraphicsBase> objects)
{
    // The value's type picks the kind of edit, double here and int in the next method. Without a
    // canvas the request is dropped.
    if (glWidget)
        pushPropertyEdit(glWidget, prop_id, value, objects);
}

void vProjectHandler::_change_property_int_request(qlonglong, uint prop_id, int value,
                                                   QList<TGraphicsBase> objects)
{
    if (glWidget)
        pushPropertyEdit(glWidget, prop_id, value, objects);
}
