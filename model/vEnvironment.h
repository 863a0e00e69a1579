#pragma once

#include "model/VeilmarkProjectData.h"
#include "model/vxGraphics.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class QAction;
class QContextMenuEvent;
class QMainWindow;
class QMenu;
class QSettings;
class QWidget;
class vGLWidget;
struct VeilmarkProjectData;

// What the hub needs to ask the canvas about its selection and document. The canvas implements it
// and registers itself together with the widget pointer (vEnvironment::setGLWidget).
class vCanvasLink
{
public:
    virtual ~vCanvasLink() = default;
    // The document installed on the canvas (a DocumentData), null before one is installed.
    virtual vxGraphics document() const = 0;
    // The root of the installed document's model tree (its DocumentData::model), null when none.
    virtual vxGraphics model() const = 0;
    // The first object of the selection group, null when nothing is selected.
    virtual vxGraphics firstSelected() const = 0;
    // Accumulates the selection over the document first, then answers whether exactly one
    // object is selected.
    virtual bool hasSingleSelection() = 0;

    // Rebuilds the selection group from the selected flags in the tree; true when anything is
    // selected. GUI thread.
    virtual bool accumulateSelection() { return false; }
    // The selection group; with topOnly a new group of the selected objects that hold no other
    // selected object. GUI thread.
    virtual vxGraphics selectionGroup(bool /*topOnly*/) { return vxGraphics(); }
    // True while a painter is active on the canvas. Any thread.
    virtual bool isPainting() const { return false; }
    // Adds the object to the selection or takes it out; with notify the new selection is
    // announced through the hub. GUI thread.
    virtual void setSelected(const vxGraphics & /*object*/, bool /*selected*/, bool /*notify*/) {}
    // Clears the selection; with notify the empty selection is announced. GUI thread.
    virtual void unselectAll(bool /*notify*/) {}
    // Marks the objects in a scene rectangle for redrawing. GUI thread.
    virtual void updateRect(const QRectF & /*sceneRect*/) {}
    // True while a drag on the canvas moves objects live; their pending moves belong to the
    // drag's undo step and must not be baked meanwhile. GUI thread.
    virtual bool isInteracting() const { return false; }
};

// Process-wide values kept beside the hub. They are read by the canvas and the tools on the GUI
// thread only.
extern double bucketTolerance;    // fill-tool tolerance, read from the settings by the hub
extern bool sourceImageVisible;   // whether the canvas paints the source picture
extern double sourceImageOpacity; // opacity of the source picture on the canvas, 0..1
extern vxGraphics currentModel;   // the model last announced by vEnvironment::setModel

// Change the source-picture view values, then announce sourceVisibleChanged and updateWorkspace.
// The opacity setter reports whether the opacity is above zero and leaves the flag alone.
void setSourceImageVisible(bool visible);
void setSourceImageOpacity(double opacity);
// Asks the canvas for a zoom to fit (vEnvironment::zoomToFit).
void requestZoomToFit();

// The one process-wide object through which the parts of the program announce events and ask
// each other for work. It is created on first use and never destroyed, so its signals stay valid
// during shut-down. Its receivers live on the GUI thread; signals emitted from the render or
// preview thread reach them queued.
class vEnvironment : public QObject
{
    Q_OBJECT

public:
    static vEnvironment *instance();
    // Called once while the main window is built, before anything else uses the hub.
    static void createAtStart();

    // Registered once on the GUI thread; any thread may read them.
    vGLWidget *glWidget() const { return canvas.load(std::memory_order_acquire); }
    vCanvasLink *canvasLink() const { return link.load(std::memory_order_acquire); }
    void setGLWidget(vGLWidget *widget, vCanvasLink *canvasLink = nullptr);

    // The default strokes group (a free mesh with one linear template), made on first request by
    // the maker the mesh folder registers at start-up. Null when no maker is registered.
    vxGraphics defaultStrokes();
    void setDefaultStrokesMaker(std::function<vxGraphics()> maker);
    // A deep copy of the default strokes group, null when there is none.
    vxGraphics newDefaultStrokes();
    // The replaced group is freed when nothing else holds it.
    void setDefaultStrokes(const vxGraphics &strokes);

    // Rendering announcement and progress. reportProgress may be called from any thread.
    // Work that only reads the drawing (an export) says so with changesDrawing false: the
    // canvas then keeps what it drew, which on a dense page takes seconds to draw again.
    void beginRendering(const QString &title, bool changesDrawing = true);
    bool reportProgress(const QString &text, int percent);
    void finishRendering(bool success);
    bool renderingAnnounced() const { return announced.load(std::memory_order_acquire); }
    // Whether the work announced last may change what the canvas draws.
    bool announcedWorkChangesDrawing() const
    {
        return announcedChanges.load(std::memory_order_acquire);
    }
    QString progressText() const;
    int progressPercent() const;

    // Flags shared by the GUI, render and preview threads; their readers poll them.
    // renderAllPending: owner the GUI thread (raised by edits); the render thread takes it.
    bool renderAllPending() const { return renderAll.load(std::memory_order_acquire); }
    void setRenderAllPending(bool on) { renderAll.store(on, std::memory_order_release); }
    bool takeRenderAllPending() { return renderAll.exchange(false, std::memory_order_acq_rel); }
    // previewPainting: owner the preview thread; the render thread waits on it.
    bool previewPainting() const { return previewBusy.load(std::memory_order_acquire); }
    void setPreviewPainting(bool on) { previewBusy.store(on, std::memory_order_release); }
    // panelEditing: GUI thread only; the canvas skips its temporary-tool keys while it is set.
    bool panelEditing() const { return panelEdit.load(std::memory_order_relaxed); }
    void setPanelEditing(bool on) { panelEdit.store(on, std::memory_order_relaxed); }

    // What the mask lasso makes of a region: 1 raster mask paint, 2 a vector mask curve. The
    // tool menu sets it; the lasso reads it at each commit. GUI thread only.
    int lassoMode() const { return lasso; }
    void setLassoMode(int mode) { lasso = mode; }

    // Builds and announces the canvas's selection group. With group set, the handle itself is
    // the selection group; otherwise it becomes the only child of a new group.
    void setSelectionGroup(const vxGraphics &object, bool group);
    // The section layer that holds the single selected object, or else the document model's
    // section. Leaves out unchanged and answers false when there is none.
    bool currentSection(vxGraphics &out) const;
    void setModel(const vxGraphics &model);

    // Settings stores, units, shortcuts and window state. Each call opens its store anew.
    static int measurement();
    static void setMeasurement(int unit);
    static QString measurementUnitName();
    static QString measurementUnitName(int unit);
    static double toPoints(double value);
    static double fromPoints(double value);
    static double thicknessMin();
    static double storedDouble(quint32 id, double fallback);
    static double storeDouble(quint32 id, double value);
    static uint storeInt(quint32 id, uint value);
    static void writeDefaultActionShortcuts(const QList<QAction *> &actions, QSettings &store);
    static void applyActionShortcuts(const QList<QAction *> &actions, QSettings &store);
    static void loadActionShortcuts(const QList<QAction *> &actions);
    static void saveWindowState(QMainWindow *window, QSettings &store);
    static void restoreWindowState(QMainWindow *window, QSettings &store);

    // The wizard's scratch record of the page size and resolution (width and height -1.0 mm
    // until it first writes them). GUI thread only.
    VeilmarkProjectData projectData;

public slots:
    void onContextHide();

signals:
    void modelChanged();
    void basicComponentChanged(vCurve);
    void renderingBegin(QString);
    void renderingProgress(QString, int progress);
    void renderingFinished(bool success);
    void strokesRenderFinished();
    void renderingObjectDone(uint);
    void updateCompositions();
    void applyChanges();
    void cancelChanges();
    void transactionFinished();
    void selectedRemoved();
    void itemsAdded();
    void galleryChanged(TGraphicsBase);
    void contextMenuRequested(QWidget *, QContextMenuEvent *);
    void contextMeasurementsMenuRequested(QWidget *, QContextMenuEvent *);
    void glWidgetFocusIn(vGLWidget *);
    void glWidgetFocusOut(vGLWidget *);
    void activeLayerChanged(TLayer);
    void updateWorkspace();
    void zoomToSelected();
    void zoomToFit();
    void zoomOut();
    void zoomIn();
    void showBounds(bool);
    void showSelection(bool);
    void setAutoRender(bool);
    void startRender();
    void breakRender();
    void hotStartRender(bool);
    void selectionGroupChanged(TGraphicsGroup);
    void clearPreviewSelection();
    void commandExecuted();
    void storeUndoData(QString, int, QList<TGraphicsBase>);
    void changedTemplate(TGraphicsBase, TGraphicsBase);
    void colorChanged();
    void requestReorder(TGraphicsBase, QList<TGraphicsBase>, int, QString);
    void removeCurveControl();
    void removeSelected();
    void requestCreateSection();
    void presetChanged(TGraphicsBase);
    void changeSectionSourcePictRequest(bool *);
    void toolSelected(vAbstractTool);
    void beforeToolChange();
    void standartToolRequest();
    void imageDroppedToWorkspace(QString);
    void imageObjectDroppedToWorkspace(QImage);
    void sourceVisibleChanged(bool);
    void viewPointChanged();
    void inverseMaskRequest();
    void maskChanged();
    void transformActivated();
    void transformDeactivated();
    void curveControlDeactivated();
    void templateSelected(TGraphicsBase);
    void objectSelectionChanged(uint);
    void maskToolRadiusChanged(int);
    void iconSizeChanged(int);
    void needRenderRequest(QRectF);
    void openProjectRequest(QString);
    void unselectAll(bool);
    void selectionChanged();
    void setSelectedRequest(vxGraphics, bool, bool);
    void selectionChangedDetails(vxGraphics model_group, bool group);
    void selectionChangedDetailsRequest();
    void setActiveLayerRequest(TLayer);
    void updateUIRequest();
    void measurementChanged(int);
    void setBlockUpdatesRequest(bool);
    void viewModeChanged();
    void unselectAllPreview();
    void recentMenuRequst(QMenu *menu);
    void actionWizardRequest(bool);
    void actionWizardExec(bool, QImage);
    void newVeilmarkProjectRequest(VeilmarkProjectData *);
    void documentInstalled(TGraphicsBase);
    void updateStatusBarRequest();
    void showWorkspaceRequest();
    void showWelcomeRequest();
    void showOvershadow(bool);
    void hideOvershadow();
    void addLayer();
    void addForm();
    void addTemplate();
    void changePropertyDoubleRequest(qlonglong, uint prop_id, double value,
                                     QList<TGraphicsBase> objects);
    void changePropertyIntRequest(qlonglong, uint prop_id, int value, QList<TGraphicsBase> objects);
    void changeColorRequest(TGraphicsBase object, int panel, QPoint panel_pos);
    void changeColorsRequest(QList<TGraphicsBase> objects, int panel, QPoint panel_pos);
    void lockSelectedRequest(bool checked);
    void pinSelectedRequest(bool checked);
    void maskTransparentRequest(bool checked);
    void imageDroppedToWizard(int, QImage);
    void cloneStrokes();
    void validateActions();
    void defaultStrokesChanged(TGraphicsBase);
    void addHalftoneItemToRequest(int, TGraphicsBase);
    void editPropertiesFinished();
    void halftoneItemsChanged();
    void applicationClosed();
    void parameterChanged(int);
    void previewChanged(TGraphicsBase);
    void applyTransform();
    void bookmarkWorkspace();
    void visibleChanged();
    void controlsChanged();
    void sourcePictChanged();
    void sourcesPictListChanged(QList<TPict>);
    void appendDockWidgetRequest(QString, QWidget *, Qt::DockWidgetArea, bool visible);
    void objectGatherChanged(TGraphicsBase);
    void objectWillBeChanged(TGraphicsBase, QString);
    void objectChanged(TGraphicsBase, QString);
    void curveSelected(TGraphicsBase);
    void createFormRequested(TGraphicsBase, QRectF, bool, TGraphicsBase &);
    void preferencesChanged();
    void transformChanged();
    void nodeSelected(vCurve, int);
    void setHasChanges();
    void renderingBreak();

private slots:
    void _rendering_notification_start();

private:
    vEnvironment();
    ~vEnvironment() override;
    static void releaseHubObjects();

    std::atomic<vGLWidget *> canvas{nullptr};
    std::atomic<vCanvasLink *> link{nullptr};
    vxGraphics defaultStrokesGroup;
    std::function<vxGraphics()> defaultStrokesMaker;
    std::atomic<bool> renderAll{false};
    std::atomic<bool> previewBusy{false};
    std::atomic<bool> panelEdit{false};
    int lasso = 1;
    std::atomic<bool> announced{false};
    std::atomic<bool> announcedChanges{true};
    // progressText and progressPercent are written by the render thread and read by the GUI.
    mutable std::mutex progressMutex;
    QString progressTitle;
    int percent = 0;
};
