#pragma once

#include "model/vxGraphics.h"
#include "project/ExportProject.h"
#include "strokes/vStrokesProcessor.h"

#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QMimeData;
class QWidget;
class ICustomTemplatePlugin;
class vGLWidget;
class vProjectReader;
struct VeilmarkProjectData;
struct HandmadeProgress;

// What the handler asks the user. Every question goes through one of these so that a test (or a
// shell without a screen) can answer it; the defaults show non-native Qt dialogs.
struct vProjectAskers
{
    // Save, Discard or Cancel for a modified document.
    std::function<QMessageBox::StandardButton()> askSaveChanges;
    // A path to save the project to; empty when the dialog is rejected.
    std::function<QString(QWidget *parent)> askSavePath;
    // A warning box titled "Warning" with an OK button.
    std::function<void(const QString &text)> warn;
    // The export's questions; the defaults show the dialogs.
    std::function<QString(QWidget *parent, const QString &folder)> askExportPath =
        ExportDialogs::askExportPath;
    std::function<QString(QWidget *parent)> askImagePath = ExportDialogs::askImagePath;
    std::function<int()> askResolution = ExportDialogs::askResolution;

    // Clipboard and SVG import (project/ClipboardPaste.cpp, project/SvgImport.cpp).
    // How Illustrator artwork is pasted: 0 cancelled, 1 as a template, 2 as a mask. The
    // application sets its dialog; without one nothing is pasted.
    std::function<int(QWidget *parent)> askPasteAICB;
    // An SVG file to open; empty when cancelled.
    std::function<QString(QWidget *parent, const QString &folder)> askSvgPath;
    // A box titled title, no parent, one Close button.
    std::function<void(const QString &title, const QString &text)> warnTitled;
    // Yes or No to adding a cell shape whose node count differs from the first shape's.
    std::function<QMessageBox::StandardButton()> askShapesNotEquivalent;

    static vProjectAskers dialogs();
};

// The process-wide controller behind the file, view and render actions: it opens projects on
// reader threads and installs what they read on the canvas, saves projects (with a backup when
// asked), keeps the recent-projects list, coalesces render requests for the render thread it
// owns, and turns files dropped anywhere on the window into open requests.
//
// THREAD-SAFETY: a GUI-thread object. Readers and the render thread reach it only through queued
// signals; their objects live on the GUI thread.
class vProjectHandler : public QObject
{
    Q_OBJECT

public:
    // The program makes its one handler here; later calls leave it as it is.
    static vProjectHandler *createInstance(QObject *canvas);
    static vProjectHandler *instance();

    // A handler of its own for the canvas (tests make one per canvas); it starts the render thread
    // and listens to the hub like the process-wide one.
    explicit vProjectHandler(QObject *canvas);
    ~vProjectHandler() override;

    vGLWidget *canvas() const { return glWidget; }
    vStrokesProcessor &renderThread() { return strokesProcessor; }
    void setAskers(const vProjectAskers &askers) { ask = askers; }

    // Reading projects.
    bool openProject(const QString &path);
    bool isReading() const { return !activeReader.isNull(); }
    void enableFileDrops() { fileDropsEnabled = true; }
    void disableFileDrops() { fileDropsEnabled = false; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool handleDroppedImage(const QMimeData *data);
    bool handleDroppedUrls(const QMimeData *data);

    // Saving projects and the recent list.
    bool maybeSave();
    bool saveProject();
    bool saveProjectAs();
    bool writeProjectFile(const QString &path);
    static QString currentProjectFilePath();
    static QString currentProjectFileName();
    void updateRecentFiles();
    QStringList recentFiles() const { return recentList; }
    static constexpr int MaxRecentFiles = 26;

    // The source-picture overlay and the strokes and source toggles of the View menu.
    void setSourceOverlayLight();
    void setSourceOverlayMiddle();
    void setSourceOverlayStrong();
    void toggleSourceImage();
    void toggleStrokes();
    int sourceOverlayLevel() const { return overlayLevel; }

    // Rendering.
    // Persisted switch: writes "1" or "0" under "001" of the user-interface store, then sets the
    // flag the render timer tests.
    void setAutoRender(bool on);
    bool autoRender() const { return automaticRender; }
    bool pendingIgnoreMask() const { return ignoreMaskPending; }
    bool isRenderTimerActive() const { return renderTimer.isActive(); }
    QList<TPict> sourcePictures() const { return sourcePicts; }
    bool isWorkspaceShown() const { return workspaceShown != 0; }

    // Export (project/ExportProject.cpp): the file dialog, then the dispatch by suffix. The
    // dispatch answers whether a file was written; a refusal or failure names the file and the
    // reason through the warning asker.
    void exportProject();
    bool exportProject(const QString &fileName, int format, int imageDpi);
    bool saveImage();

    // Illustrator clipboard text (project/AicbCopy.cpp): the selected free mesh, or the listed
    // objects, in filled mode under "application/x-adobe-aicb".
    void copyAICB();
    void copyAICB(const QList<vxGraphics> &objects);
    bool prepareMimeDataAICB(QMimeData &mime);
    bool prepareMimeDataAICB(QMimeData &mime, const QList<vxGraphics> &objects);
    // The list form for a caller that has no handler at hand; the canvas gives the scale and
    // may be null.
    static bool aicbMimeData(QMimeData &mime, const QList<vxGraphics> &objects,
                             const vGLWidget *canvas);

    // New forms, layers and templates (project/FormActions.cpp), each one undo step.
    // A form on the rectangle in the parent, with a switched-off mask over its whole area and one
    // linear template; it becomes the selection. Null for a rectangle without area.
    vxGraphics createForm(const vxGraphics &parent, const QRectF &rectangle, bool notify,
                          bool movable);
    // A section layer appended to the parent; not selected.
    vxGraphics createLayer(const vxGraphics &parent);
    // A linear template first in a strokes group, or in front of a selected template's
    // predecessor; it becomes the selection and a render is requested.
    vxGraphics addTemplate(const vxGraphics &object);

    // Grid edges beside the edge under the curve control (project/MaskActions.cpp): one step
    // each; nothing without a curve control on an edge of the form's matching direction.
    void insertEdgeAbove();
    void insertEdgeUnder();
    void insertEdgeLeft();
    void insertEdgeRight();

    // Free-curve templates from other geometry (project/HandmadeActions.cpp), each one undo
    // step. The curves under edit copied into a new form of their size in the active layer,
    // with a copy of the template they came from and its strokes clones.
    void cloneToForm();
    // The template's rendered strokes, cut at their ends and outlined, as the curves of a new
    // free-curve template in its place; its strokes clones go the same way. Null when nothing
    // was converted.
    vxGraphics convertToHandmade(const vxGraphics &templ);

    // Clipboard (project/ClipboardPaste.cpp): the own format "solvenar/tessarin" and Illustrator
    // artwork. Each paste is one undo step, whatever it adds.
    static constexpr int PasteAppend = 0xFFFFFF;
    static bool canPaste();
    void pasteOwnData(const vxGraphics &layer, int position, const QMimeData &data);
    void pasteAICBAsTemplate(const vxGraphics &layer, const QMimeData &data);
    void pasteAICBAsMask(const vxGraphics &layer, const QMimeData &data);
    // The curves as the template curves of a new free-curve template "Import" in the form (or in
    // a new form of the curves' bounds), added to the parent as one step of that text.
    void addCurvesAsForm(const QVector<vxGraphics> &curves, const vxGraphics &parent,
                         const vxGraphics &form, const QString &text);
    void setPasteAICBAsker(const std::function<int(QWidget *)> &asker) { ask.askPasteAICB = asker; }
    // SVG import (project/SvgImport.cpp).
    bool importSVG(const QString &fileName);
    bool addHalftoneItemFrom(const QString &fileName, int index, const vxGraphics &tmpl);

    // Edit actions (project/EditActions.cpp): what the Edit and Object actions do to the
    // document, each as undo steps on the canvas's stack.
    void selectAll();
    void showCurveControl(bool on);
    // The transform frame on the top-level selection (never on the model), once per canvas;
    // off commits its pending change.
    void showTransformControl(bool on);

    // Galleries (defined in presets/GalleryCommands.cpp, beside the galleries manager they
    // drive). Each shows the gallery in a floating dock and writes the open-galleries list to
    // the user-interface store. False, with the reason in error, when the file cannot be
    // written or read, or (new) when the path is the file of a gallery that is open already.
    bool newGallery(const QString &name, const QString &path, QMainWindow *mainWindow,
                    QString *error = nullptr);
    bool openGallery(const QString &path, QMainWindow *mainWindow, QString *error = nullptr);

public slots:
    void deleteSelected();
    void removeCurveControl();
    void cloneStrokes();

private slots:
    // Selection reactions: allocation markers on free-curve templates that place strokes.
    void _selection_changed();
    void _create_allocation_controls(vxGraphics tmpl, QTransform transform);
    // The layers panel's requests: a layer or a form in the target layer, a template in the
    // selected strokes group or beside the selected template.
    void _add_layer();
    void _add_form();
    void _add_template();

private:
    void connectEditActions();

signals:
    void readingStarted(vProjectReader *);
    void readingProgress(vProjectReader *, int);
    void readingFinished(vProjectReader *);
    void readingError(vProjectReader *, int);
    void documentReaded(vProjectReader *);
    void renderingBegin(QString);
    void renderingProgress(QString, int progress);
    void renderingFinished(bool success);
    void strokesProcessorStartRendering(bool ignore_mask);
    // A long operation on the GUI thread (a save, an export): what it does and how far it is in
    // percent (-1: unknown). The window covers itself and shows both, painted before the work
    // goes on; workFinished() ends every operation that reported progress.
    void workProgress(const QString &text, int percent);
    void workFinished();
    // An export wrote the file.
    void exported(const QString &fileName);

public slots:
    // Clipboard and SVG import.
    void clipboardCopy();
    void clipboardPaste(int position);
    void clipboardPaste() { clipboardPaste(PasteAppend); }
    void clipboardDuplicate(int position);
    void importSVG();
    void addHalftoneItemTo(int index, TGraphicsBase tmpl);
    void requestShowOvershadow(bool on);
    void requestHideOvershadow();
    void requestOpenProject(const QString &fileName);

    void buildRecentFilesMenu(QMenu *menu);
    void breakRender();
    void startRender();
    void doStartRendering(bool ignoreMask);
    void doStartRendering() { doStartRendering(false); }
    void applyTransform();
    void setFusionOfTemplates(bool checked);
    void initActions(QList<QAction *> actions);
    void fetchActions(QList<QAction *> in, QList<QAction *> *out);
    // Converts the single selected template (see convertToHandmade(templ)).
    void convertToHandmade();
    // The Mask menu's raster operations on every selected form (project/MaskActions.cpp): one
    // step per form whose mask is on; a render is requested in any case.
    void maskInvert();
    void maskContract(int width);
    void maskExpand(int width);
    void maskBorder(int width);

private slots:
    void _document_readed(vProjectReader *reader);
    void _reading_started(vProjectReader *reader);
    void _reading_finished(vProjectReader *reader);
    void _reading_failed(vProjectReader *reader, int code);
    void _reader_warning(vProjectReader *reader, const QString &text);
    void _start_rendering();
    void _rendering_progress(QString text, int percent);
    void _unselect_all_preview();
    void _update_composition();
    void _show_workspace() { workspaceShown = 1; }
    void _show_welcome() { workspaceShown = 0; }
    void _recent_menu_triggered(QAction *action);
    void _lock_selected_request(bool) {}
    void _pin_selected_request(bool on);
    void _mask_transparent_request(bool on);
    void _set_auto_render(bool on) { automaticRender = on; }
    void _parameter_changed(int);
    void _update_background_images();
    void _change_property_double_request(qlonglong, uint prop_id, double value,
                                         QList<TGraphicsBase> objects);
    void _change_property_int_request(qlonglong, uint prop_id, int value,
                                      QList<TGraphicsBase> objects);
    // The new-project wizard (project/NewProjectFromWizard.cpp): a new project, or an addition
    // to the open one, from a picture, a page and a preset.
    void _action_wizard_request(bool new_project);
    void _action_wizard_exec(bool new_project, QImage image);
    // The hub's form request (a direct connection: `out` is the caller's).
    void _create_form_requested(TGraphicsBase parent, QRectF rect, bool notify, TGraphicsBase &out);

private:
    vxGraphics convertInPlace(const vxGraphics &templ, const vxGraphics &form, int depth,
                              HandmadeProgress &progress);
    void maskOperation(int mode, int width);
    void insertEdge(int side);
    void startXmlReader(const QString &path);
    void startStreamReader(const QString &path);
    void connectReader(vProjectReader *reader);
    void setSourceOverlay(int level, double opacity);
    // Whether a composition update renders by itself (the stored automatic-render switch).
    static bool compositionsRender();
    // The objects of the canvas's selection group.
    QVector<vxGraphics> selectedObjects() const;

    vStrokesProcessor strokesProcessor;
    vGLWidget *glWidget = nullptr;
    QStringList recentList;
    int overlayLevel = 3;
    QList<TPict> sourcePicts;
    QTimer renderTimer;
    bool automaticRender = true;
    int workspaceShown = 0;
    bool ignoreMaskPending = false;
    bool fileDropsEnabled = true;
    vProjectAskers ask = vProjectAskers::dialogs();

    // --- Pictures dropped on the workspace and the hidden-image project (project/ImageDrops.cpp)
public:
    // What to do with a picture dropped on the open workspace: 0 nothing, 1 a new project from
    // it, 2 in place of the current layer's picture, 3 in a new layer. The application sets its
    // dialog; without one nothing is placed. Kept apart from the askers, which tests replace.
    using PlaceImageAsker = std::function<int(bool replaceEnabled, bool newLayerEnabled)>;
    void setPlaceImageAsker(const PlaceImageAsker &asker) { placeImageAsker = asker; }
    // Reads a dropped picture file, measured before decoding, with the resolution the file
    // stores. Unset: the model's measured reader (Qt's resolution for a file without one).
    using PictureFileReader = std::function<bool(const QString &, QImage &, QString *)>;
    void setPictureFileReader(const PictureFileReader &reader) { pictureFileReader = reader; }
    // The hidden-image record's problem for the user; empty when a project can be made of it.
    static QString veilmarkRecordProblem(const VeilmarkProjectData *data);
    // Whole resolution factors of a hidden picture: its dots per inch over 72, at least 1.
    static int hiddenPictureFactor(const QImage &hidden);

private slots:
    void _image_dropped_to_workspace(QString path);
    void _image_object_dropped_to_workspace(QImage image);
    void _new_veilmark_project_request(VeilmarkProjectData *data);

private:
    void connectImageDrops();
    void placeDroppedPicture(const QImage &image, double hFactor, double vFactor);
    PlaceImageAsker placeImageAsker;
    PictureFileReader pictureFileReader;
    // --- end of the image drops block

    // --- The template plug-in behind the selection (project/EditActions.cpp)
public:
    // The plug-in that served the last selection with a plug-in template, kept across selections
    // without one; and the options widget it answered last (null: none, or the plug-in gave none).
    ICustomTemplatePlugin *selectionTemplatePlugin() const { return templatePlugin; }
    QWidget *selectionPluginWidget() const { return pluginWidget.data(); }

private:
    ICustomTemplatePlugin *templatePlugin = nullptr;
    // The plug-in owns its widgets: a widget it deletes must not leave a dangling pointer here.
    QPointer<QWidget> pluginWidget;
    // --- end of the template plug-in block

    // The reader whose project is on its way; a second open is refused until it is done.
    QPointer<vProjectReader> activeReader;
    // What an XML read changes before it knows whether the file reads, given back on failure.
    bool sourceVisibleBeforeRead = true;
    // The picture's visibility when View > Strokes hid the strokes.
    bool sourceVisibleBeforeStrokesOff = true;
    vxGraphics shownPictureBeforeRead;
};
