#pragma once

#include "model/vxGraphics.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QTimer>

#include <functional>

class AAdvancedPropertiesForm;
class CnetralGlWidget;
class HistoryWidget;
class QDockWidget;
class QLabel;
class QMenu;
class QSettings;
class QtQuick2ApplicationViewer;
class SolvenarOvershadowForm;
class ToolbarForm;
class vDataServer;
class vGLWidget;
class vProjectHandler;
// Used by the command, reading, menu and event handlers declared below the marked line.
class QAction;
class QCloseEvent;
class QContextMenuEvent;
class QKeyEvent;
class QMoveEvent;
class QResizeEvent;
class vProjectReader;

namespace Ui {
class MainWindow;
}

// The program's single top-level window. The constructor builds the form and runs init(), which
// assembles the canvas page beside the welcome page, the project handler, the tool column, the
// QML panels and the docks, connects the hub to the window's slots, reads the view options, opens
// the file named on the command line and restores the saved geometry; the presets package is
// read after the first frame.
//
// GUI thread only. Signals of the render thread and the project readers reach the slots queued.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Sizes the status-bar widgets for the busy case (progress strip shown) or the idle one.
    void layoutStatusBar(bool busy);
    // Whether exactly one object is selected and it has a parent; the object and its parent are
    // kept for the Arrange commands.
    bool captureReorderTarget(const vxGraphics &single);
    // The presets package the preset commands edit, read from the presets file first if the
    // window has not read it yet: it is read once the first frame is shown, as nothing on the
    // welcome page shows presets.
    const vxGraphics &presets();
    bool presetsReadYet() const { return presetsRead; }

    // The start-up file: the first argument after the program name, whatever it is.
    static QString startupFileArgument(const QStringList &arguments);
    // Whether the arguments ask for the organisation-wide settings to be cleared.
    static bool resetSettingsRequested(const QStringList &arguments);
    // An on/off setting written as "1"/"0" or true/false; absent: the fallback; text that is no
    // number: off, as every number setting reads it.
    static bool storedSwitch(QSettings &store, const QString &key, bool fallback);

    // Why a start-up file cannot be handed to a reader (missing, a folder, a FIFO, a link that
    // leads nowhere); empty for a regular file.
    static QString startupFileProblem(const QString &path);

    // Shows the warning box of a failed start-up step; tests replace it.
    static std::function<void(QWidget *parent, const QString &title, const QString &text)>
        showWarning;

private:
    void init();
    void buildDocks();
    // Builds the two QML panels once: after the first frame is shown, or at once when the
    // workspace is shown before that. Their engine and pages are not part of the welcome page.
    void buildQmlPanels();
    QDockWidget *makePanelDock(const QString &title, const QString &objectName, QWidget *widget,
                               Qt::DockWidgetAreas allowed, Qt::DockWidgetArea area);
    void connectHub();
    void buildStatusBar();
    void readViewOptions(QSettings &store);
    void loadPresetsPackage(QSettings &store);
    // Reads the presets file the settings name, once.
    void readPresetsIfDue();
    void showWelcomeWithoutDocument();
    // Says on the terminal at once, and in a box once the window is up, that the file named on
    // the command line could not be opened and why.
    void tellStartupFileProblem(const QString &path, const QString &reason);
    // Empties both QML panels and stops the render thread before the window's children go.
    void releaseForShutDown();

    Ui::MainWindow *ui = nullptr;
    vGLWidget *canvas = nullptr;
    QWidget *progressStrip = nullptr;
    QLabel *fillerLabel = nullptr;
    QLabel *pathLabel = nullptr;
    QLabel *spacerLabel = nullptr;
    QLabel *resolutionLabel = nullptr;
    ToolbarForm *toolColumn = nullptr;
    QWidget *propertiesContainer = nullptr;
    QWidget *layersContainer = nullptr;
    HistoryWidget *historyView = nullptr;
    SolvenarOvershadowForm *overlay = nullptr;
    QWidget *previewForm = nullptr;
    AAdvancedPropertiesForm *advancedForm = nullptr;
    QDockWidget *propertiesDock = nullptr;
    QDockWidget *layersDock = nullptr;
    QDockWidget *historyDock = nullptr;
    QDockWidget *toolColumnDock = nullptr;
    QDockWidget *previewDock = nullptr;
    QDockWidget *advancedDock = nullptr;
    QMenu *contextMenu = nullptr;
    vxGraphics reorderObject;
    vxGraphics reorderParent;
    vxGraphics presetsPackage;
    bool presetsRead = false;
    int toolToRestore = -1;
    bool readingProject = false;
    // The project path the recent-files list was last brought up to date for: the list and its
    // menu change only with the path (open and save update them themselves).
    QString recentFilesPath;
    bool recentFilesListed = false;
    vDataServer *dataServer = nullptr;
    vProjectHandler *projectHandler = nullptr;
    QTimer overlayGeometryTimer;
    vxGraphics transformedPicture;
    // The section whose picture is being transformed, and the model's children locked meanwhile.
    vxGraphics pictureTransformSection;
    QList<vxGraphics> lockedForPictureTransform;
    QtQuick2ApplicationViewer *propertiesView = nullptr;
    QtQuick2ApplicationViewer *layersView = nullptr;
    QMap<QWidget *, QDockWidget *> appendedDocks;
    CnetralGlWidget *centralGlHolder = nullptr;
    QList<vxGraphics> sourcePictures;

private slots:
    // Start-up and the page switch.
    void _show_welcome();
    void _show_workspace();
    void _update_menu(bool visible);
    void _update_status_bar();
    void _validate_actions();
    void _disable_actions();
    void _controls_builded(bool) {}
    void on_actionShow_Rulers_triggered(bool checked);
    void on_actionShow_Status_Bar_triggered(bool checked);

    // ---- Command, reading, menu and event handlers (kept in their own source files) ----
    // Appended below this line; the block above stays as it is.
    // --- Window reactions, commands and shut-down (MainWindowReading/Requests/Menus/Slots/
    // FileActions/ViewActions/Events.cpp) ---
public:
    // Which of the Open command's two roads a file takes, by its lower-cased suffix.
    enum OpenKind { OpenNothing, OpenProject, OpenPicture };
    static OpenKind openKindOf(const QString &path);
    // The sentence shown for a reader's error code.
    static QString readErrorReason(int code);
    // Answers whether Enter was used: the transform frame applied, or a curve edit that keeps it.
    bool applyTransformControl();
    void fillCanvasContextMenu(QMenu *menu);
    void fillOrderMenu(QMenu *menu);
    QString choosePresetsFile();
    void requestWizard(bool newProject);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void _project_reader_started(vProjectReader *reader);
    void _project_reader_progress(vProjectReader *reader, int percent);
    void _project_reader_finished(vProjectReader *reader);
    void _project_reader_error(vProjectReader *reader, int code);
    void _read_project_request(QString name);
    void _show_overshadow(bool showGear);
    void _hide_overshadow();
    void _work_progress(const QString &text, int percent);
    void _work_finished();
    void _exported(const QString &fileName);
    void _on_adjust_geometry_overshadow_timer();
    void _document_installed(TGraphicsBase document);

    void _change_color_request(TGraphicsBase object, int panel, QPoint position);
    void _change_colors_request(QList<TGraphicsBase> objects, int panel, QPoint position);
    void _append_dock_widget_request(QString title, QWidget *widget, Qt::DockWidgetArea area,
                                     bool visible);
    void _background_menu_triggered(QAction *action);
    void _change_section_src_pict_request(bool *answer);
    void _curve_control_deactivated();
    void _focus_changed(QWidget *old, QWidget *now);
    void _load_image(QString path);
    void _move_up();
    void _move_down();
    void _objects_arrived(QList<TGraphicsBase> objects);
    void _fit_to_zoom_update_workspace();
    bool _is_empty_project();

    void _context_menu_requested(QWidget *source, QContextMenuEvent *event);
    void _context_measurements_menu_requested(QWidget *source, QContextMenuEvent *event);

    void _rendering_begin(QString title);
    void _rendering_progress(QString text, int percent);
    void _rendering_finished(bool ok);
    void _selection_changed(vxGraphics object, bool group);
    void _tool_changed(vAbstractTool tool);
    void _transform_deactivated();
    void _standart_tool_request();
    void _show_bounds(bool on);
    void _show_selection(bool on);
    void _source_visible_changed(bool visible);
    void _update_ui();
    void _update_source_images_menu(QList<TPict> pictures);
    void _request_reorder(const TGraphicsBase &parent, const QList<TGraphicsBase> &objects,
                          int index, const QString &title);
    void _send_front();
    void _send_back();
    void _set_mm();
    void _set_inch();
    void _set_px();
    void _zoom_in();
    void _zoom_out();
    void _zoom_to_fit();
    void _zoom_to_selected();
    void _apply_changes();
    void _break_render_requaired();
    void _command_executed();
    void _update_masks();
    void _before_tool_change();
    void _object_changed(TGraphicsBase object, QString name);

    // --- Source images dialog of the passes' pictures (MainWindowSourceImages.cpp) ---
public:
    // Opens the source images dialog on the picture the single selected object keeps under the
    // link id (or, for a template without one, on its source picture) and links the result as
    // one step. Zero or several selected objects, or one without a source picture: nothing.
    void editPropertySourcePicture(int linkId);
private slots:
    void on_actionContinuity_triggered();
    void on_actionBasrelief_triggered();
    void on_actionThickness_triggered();
    void on_actionDashes_triggered();
    // --- end of the source images block ---

    void on_actionNew_triggered();
    void on_actionOpen_triggered();
    void on_actionSave_triggered();
    void on_actionSave_As_triggered();
    void on_actionExport_triggered();
    void on_actionSave_Image_triggered();
    void on_actionAbout_triggered();
    void on_actionUndo_triggered();
    void on_actionRedo_triggered();
    void on_actionCopy_AICB_triggered();
    void on_actionDelete_triggered();
    // Edit and Object actions of the handler's edit operations (MainWindowEditActions.cpp).
    void on_actionSelect_All_triggered();
    void on_actionNew_section_triggered();
    void on_actionFrame_Control_triggered(bool checked);
    void on_actionTransform_triggered(bool checked);
    void on_actionClone_Strokes_triggered();
    void on_actionReverse_Curve_triggered();
    void on_actionInsert_Bottom_triggered();
    void on_actionInsert_Under_triggered();
    void on_actionInsert_Left_triggered();
    void on_actionBring_to_Front_triggered();
    void on_actionBring_Forward_triggered();
    void on_actionSend_to_Back_triggered();
    void on_actionSend_Backward_triggered();
    void on_actionClear_All_triggered();
    void on_actionPlace_Image_triggered();

    void on_actionZoom_In_triggered();
    void on_actionZoom_Out_triggered();
    void on_actionZoom_to_Fit_triggered();
    void on_actionZoom_to_Selected_triggered();
    void on_actionBounds_triggered(bool checked);
    void on_actionSelection_triggered(bool checked);
    void on_actionSource_triggered(bool checked);
    void on_actionStrokes_triggered(bool checked);
    void on_actionStrong_triggered();
    void on_actionMiddle_triggered();
    void on_actionLight_triggered();
    void on_actionTop_of_all_triggered(bool checked);
    void on_actionProperties_triggered(bool checked);
    void on_actionLayers_triggered(bool checked);
    void on_actionHistory_triggered(bool checked);
    void on_actionPreview_triggered(bool checked);
    void on_actionTemplate_properties_triggered(bool checked);
    void on_actionZoomToolbar_triggered(bool checked);
    void on_actionTransformTopBar_triggered(bool checked);
    void on_actionSelectorTool_triggered();
    void on_actionRender_triggered();
    void on_actionForm_Preview_triggered();
    void on_actionAuto_triggered(bool checked);
    void on_actionGroup_triggered();
    void on_actionUngroup_triggered();
    void on_actionFusion_Of_Templates_triggered(bool checked);
    void on_actionLocal_triggered(bool checked);
    void on_actionPin_To_Form_triggered(bool checked);
    void on_actionIndexed_Color_triggered();
    void on_actionCancel_triggered();
    void on_actionAdvanced_controls_triggered(bool checked);
    void on_actionShow_bounds_triggered(bool checked);
    void on_actionWizard_triggered();
    void on_actionParameters_Selection_triggered(bool checked);

    // --- Mask menu, mask brush and Insert Edge (MainWindowMaskActions.cpp) ---
    void on_actionMask_Painter_triggered();
    void on_actionInvert_triggered();
    void on_actionContract_triggered();
    void on_actionExpand_triggered();
    void on_actionBorder_triggered();
    void on_actionAdd_Vector_2_triggered();
    void on_actionInsert_Edge_Above_triggered();
    void on_actionInsert_Edge_Under_triggered();
    void on_actionInsert_Edge_Left_triggered();
    void on_actionInsert_Edge_Right_triggered();

    // --- Tools menu, Transform Image, Clone to Form, Convert to Handmade
    // (MainWindowToolActions.cpp) ---
    void on_actionPencil_triggered(bool checked);
    void on_actionLasso_mask_tool_triggered();
    void on_actionVectorMask_triggered(bool checked);
    void on_actionFilling_mask_tool_triggered(bool checked);
    void on_actionForm_creator_triggered();
    void on_actionRuler_triggered(bool checked);
    void on_actionTransform_Image_triggered(bool checked);
    void on_actionClone_to_Form_triggered();
    void on_actionConvert_to_Handmade_triggered();

    // --- Galleries: New and Open Gallery, Add to Gallery (MainWindowGalleries.cpp) ---
    void on_actionNew_Gallery_triggered();
    void on_actionOpen_Gallery_triggered();
    void _add_to_gallery_action_triggered(QAction *action);
    // "Create preset": a preset "NEW" of the one selected strokes group, the package editor,
    // then the package saved with its previews (MainWindowGalleries.cpp).
    void on_actionCreate_preset_triggered();

    // --- Apply To Files: the batch dialog over the current document (MainWindowBatch.cpp) ---
    void on_actionApply_to_files_triggered();

public:
    // What the gallery commands ask the user; tests replace them. newGallery runs the
    // new-gallery dialog (false: cancelled); overwrite asks whether to replace an existing file;
    // galleryFile answers the file to open (empty: cancelled).
    struct GalleryAskers
    {
        std::function<bool(QWidget *parent, QString &name, QString &path)> newGallery;
        std::function<bool(const QString &path)> overwrite;
        std::function<QString(QWidget *parent)> galleryFile;
        // Runs the package editor on the package (true: accepted). Unset: the real dialog.
        std::function<bool(QWidget *parent, const vxGraphics &package)> editPresets;
    };
    static GalleryAskers galleryAskers;
    // The copy of an object that goes into a gallery: references to the document's composite
    // picture come back empty.
    vxGraphics cloneForGallery(const vxGraphics &object) const;

private:
    // Adds the "Add to Gallery" submenu when something is selected and a gallery is open.
    void fillAddToGalleryMenu(QMenu *menu);

private:
    // The mask lasso with the hub's lasso mode set: 1 paints the raster mask, 2 the vector mask.
    void chooseLasso(int mode);
    // Ends the source-picture transformation once its frame is gone: the picture leaves the
    // model, the children locked for it are unlocked and the tool before it comes back.
    void finishPictureTransform();
    // Contract (0), Expand (1) or Border (2) with the width asked by MaskModifyDialog.
    void runMaskWidthCommand(int kind);
    // Copy, paste, duplicate and SVG import (app/MainWindowClipboard.cpp).
    void connectClipboardActions();
    void connectCommandSlots();
    void placeOverlay();
    QPoint colorDialogPosition(int panel, const QPoint &position) const;
    bool askColor(int panel, const QPoint &position, QRgb &chosen);
    void pushColor(QRgb colour, const QList<TGraphicsBase> &objects);
    bool sectionForPicture(vxGraphics &section) const;
    void moveAmongSiblings(int indexFromFront, const QString &title);
    int reorderIndex() const;
    void openFile(const QString &path, QSettings &store);
    void deleteSelection();
    // Insert Above, Under and Left: a row (rowEdge) or column of cells more along the start or end
    // side of the single selected form.
    void growSelectedForm(bool rowEdge, bool atStart);
    void togglePanels();
    bool escapeCanvasEdit();

    // --- Preferences and picture drops (MainWindowPreferences.cpp) ---
private slots:
    void on_actionPreferences_triggered();

private:
    // The place-image dialog and the file reader the project handler uses for dropped pictures.
    void connectImageDrops();
    // --- end of the preferences block ---
};
