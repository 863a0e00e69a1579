#pragma once

#include "canvas/vCanvasEvent.h"
#include "canvas/vGLRuler.h"
#include "model/vEnvironment.h"
#include "model/vxGraphics.h"

#include <QCursor>
#include <QList>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTimer>
#include <QTransform>
#include <QUndoStack>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

class CanvasFrameCache;
class QPainter;
class QUndoCommand;
struct DrawContext;
struct DrawParts;

// The OpenGL canvas: it owns the installed document, the page background, the selection group,
// the controls group, the document's undo stack and the active tool; it validates the object
// trees before drawing, keeps the document's modified mark, relays rendering progress to the
// screen, paints everything with the fixed-function pipeline and keeps the view transform from
// document points to widget pixels.
//
// THREAD-SAFETY: a GUI-thread object. The render and preview threads reach it only through the
// hub's canvas link, and only document() and isPainting() from there: the document handle is
// replaced only under an edit hold of the document guard, which no worker is inside; the
// painter-active count is atomic. Every operation here that reads or writes the document tree
// holds the guard (a read hold pauses a running pass at its next checkpoint, an edit hold breaks
// it off); a replaced document or tool is disposed only under a hold, when no worker can be
// walking it.
class vGLWidget : public QOpenGLWidget, protected QOpenGLFunctions, public vCanvasLink
{
    Q_OBJECT

public:
    // View option bits.
    enum ViewOption {
        ConstructedOption = 1,
        OverlayOption = 2,
        ProgressBarOption = 4,
    };

    explicit vGLWidget(QWidget *parent = nullptr, int viewOptions = 0);
    ~vGLWidget() override;

    // What the canvas asks of OpenGL: the version left unset (a compatibility context on Mesa,
    // for the fixed-function calls), 8 stencil bits, and the given multisampling.
    static QSurfaceFormat surfaceFormat(int samples = 4);

    // The hub's canvas link.
    vxGraphics document() const override { return installedDocument; }
    vxGraphics model() const override;
    vxGraphics firstSelected() const override;
    bool hasSingleSelection() override;
    bool accumulateSelection() override;
    // accumulateSelection when no pass is inside the tree, without waiting for one to step out;
    // false when a pass keeps the tree, and the selection stays as it was last gathered (every
    // selection change made here keeps it current).
    bool accumulateSelectionIfFree();
    vxGraphics selectionGroup(bool topOnly) override;
    bool isPainting() const override { return painters.load(std::memory_order_acquire) > 0; }
    bool isInteracting() const override { return documentHeldForDrag; }

    vxGraphics background() const { return pageBackground; }
    // Replaces the page background; the previous one is released.
    void setBackground(const vxGraphics &background);
    // The rulers the holder paints around the canvas (their colours are the window's choice).
    vGLRuler &rulers() { return ruler; }
    vxGraphics activeTool() const { return tool; }
    vxGraphics controlsGroup() const { return controls; }
    QRectF selectionBounds() const { return selectedBounds; }
    QRectF workspaceRect() const { return workspace; }

    // Document, update and undo.
    void setDocument(const vxGraphics &document);
    void validateObjects();
    // Validates one subtree of the document that an edit in progress changes, with the selection
    // and the controls, and leaves the rest of the document as it is: a drag step costs the same
    // on a page of one form or of hundreds. The end of the edit validates everything.
    void validateWithin(const vxGraphics &changed);
    void scheduleWorkspaceUpdate();
    void updateRect(const QRectF &sceneRect) override;
    // Modified: the undo stack stands away from where the document was last saved or opened
    // (its clean index), or a change was made that the stack does not hold. The title's mark
    // follows through updateStatusBarRequest whenever the stack reaches or leaves that place.
    bool isModified() const { return changedPastHistory || !commands.isClean(); }
    // Off: the document as it stands now is the saved one, and the stack's place is marked so.
    // On: a change the stack does not hold; only the next setModified(false) takes it back.
    void setModified(bool on);
    // Raised while a project is read: paints then draw nothing. Lowered, the next frame draws
    // everything anew: the reader filled objects in ways the tree's state does not show.
    void setPaintInProgress(bool on)
    {
        if (!on && paintInProgress)
            ++contentGeneration;
        paintInProgress = on;
    }
    bool isPaintInProgress() const { return paintInProgress; }
    void pushUndoCommand(QUndoCommand *command, bool notify);
    void undo();
    void redo();
    bool canUndo() const { return commands.canUndo(); }
    bool canRedo() const { return commands.canRedo(); }
    QUndoStack *undoStack() { return &commands; }

    // Selection.
    void selectObjects(const QList<TGraphicsBase> &objects, bool notify);
    void selectInRect(const QRectF &sceneRect, bool intersect);
    bool selectedFreeMesh(vxGraphics &out);
    bool targetGroup(vxGraphics &out);
    bool activeLayer(vxGraphics &out);
    vxGraphics selectedNonDocumentObject() const { return nonDocumentSelection; }

    // Controls and tools.
    void addControl(const vxGraphics &control);
    void removeControl(const vxGraphics &control);
    void removeControls(int classId);
    void clearControls();
    bool findControl(int classId, vxGraphics &out) const;
    QList<TGraphicsBase> controlsOfType(int classId) const;
    bool hasControl(int classId) const;
    bool isControl(const vxGraphics &object) const;
    bool cancelEditControls();
    void setActiveTool(const vxGraphics &tool);
    // Installs a new tool of a type code: the selection tool for 1, 7 and every code whose tool
    // is not part of the canvas.
    void setToolByType(int type);
    void setCanvasCursor(const QCursor &cursor);
    QCursor canvasCursor() const { return cursorShown; }

    // Options.
    void setViewOption(int bits, bool on);
    void addViewOptions(int bits);
    int viewOptions() const { return options; }
    void setParametersSelection(bool on);
    bool parametersSelection() const { return selectParameters; }
    // Persisted switches: each writes "1" or "0" to the user-interface store ("002" bounds, "003"
    // selection) before it sets the flag.
    void setShowBounds(bool on);
    void setShowSelection(bool on);
    bool isShowingBounds() const { return showBounds; }
    bool isShowingSelection() const { return showSelection; }
    void setSourcePicture(const vxGraphics &picture) { shownSourcePicture = picture; }
    vxGraphics sourcePicture() const { return shownSourcePicture; }
    QPointF anchorPoint() const { return anchor; }
    double anchorScale() const { return anchorFactor; }

    // Rendering relay.
    bool isRendering() const { return rendering; }
    int progressPercent() const { return progress; }
    int retiredCount() const { return retired.size(); }

    // View transform and zoom.
    const QTransform &viewTransform() const { return view; }
    void setViewTransform(const QTransform &transform);
    double viewScale() const { return view.m11(); }
    void zoomAt(double delta, const QPointF &scenePoint);
    void fitRectToView(const QRectF &sceneRect);
    QPointF mapToScene(const QPoint &point) const;
    QRectF visibleSceneRect() const;
    QPointF sceneCursorPos() const;

    // The time source, in milliseconds, of the progress delay and of the wheel's zoom bursts:
    // a monotonic clock unless replaced.
    void setClock(std::function<qint64()> clock);

    // Input dispatch: mouse events of the canvas and key events of the canvas and its children
    // become the canvas event operations of the controls and the active tool.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void fillSceneEvent(QMouseEvent *event);
    bool handleMousePress(QMouseEvent *event);
    bool handleMouseMove(QMouseEvent *event);
    bool handleMouseRelease(QMouseEvent *event);
    bool handleMouseDoubleClick(QMouseEvent *event);
    bool handleKeyPress(QKeyEvent *event);
    bool handleKeyRelease(QKeyEvent *event);
    // Selects the next (or previous) sibling of the first selected object, wrapping around.
    void selectSibling(bool next);
    const vCanvasEvent &sceneEvent() const { return canvasEvent; }
    vxGraphics dragGrabber() const { return grabber; }
    vxGraphics hoveredControl() const { return hovered; }
    bool isDragging() const { return dragging; }
    bool temporaryToolActive() const { return temporaryHand || temporaryZoom; }

    // Whether a drop comes from one of the program's own item views (galleries, presets).
    static bool acceptsDropSource(const QObject *source);

    // Draws a frame into the canvas's framebuffer at once, without presenting it on the screen:
    // for measurements. False before the GL context exists.
    bool renderNow();

    // The frame cache: what lies below the overlays (page, source picture, strokes) is drawn
    // into a texture at the current zoom and copied while it stays as it was. On by default;
    // off, every frame draws everything (for comparisons, and where framebuffers fail).
    void setFrameCacheEnabled(bool on);
    bool isFrameCacheEnabled() const { return frameCacheOn; }
    // Tells the canvas that what it draws below the overlays changed in a way it cannot see
    // in the tree (an object's own data), so that the next frame draws it anew.
    void invalidateFrameCache() { ++contentGeneration; }
    // How many times the content was drawn into the cache, and how many frames copied it.
    int frameCacheBuilds() const { return cacheBuilds; }
    int frameCacheCopies() const { return cacheCopies; }
    // A page too heavy for one frame (millions of stroke vertices take a software rasteriser
    // seconds) is drawn into the cache in parts, one a frame, the event loop running between
    // them: the window answers, and a close is taken, while the page comes in. The frames show
    // the drawing finished before (under the view of the moment, the moved objects of a drag
    // just released where the drag left them), or the drawing as far as it got when there is
    // none; the last one shows what a drawing made at once would. A
    // part's allowance of vertices follows the drawing speed measured, for parts of about
    // PartMs; a fixed one may be set instead (0 goes back to the measured one).
    void setFramePartVertices(qint64 vertices) { fixedPartVertices = std::max<qint64>(0, vertices); }
    // The cache holds a drawing in the making: the coming frames add to it.
    bool isFrameInParts() const;
    // Parts drawn into the cache since the canvas was made, the first of each drawing included.
    int framePartsDrawn() const { return partsDrawn; }
    // The parts that measured the drawing speed the parts go by (the first of a drawing, and its
    // last, when large enough to tell it).
    int frameSpeedSamples() const { return speedSamples; }

    // The colour of selection marks: the setting "selected_color", #a4cdfd when it is missing
    // or not a colour. The canvas reads it when it is made and when the preferences change.
    static QColor selectionColor();

public slots:
    void setSelected(const vxGraphics &object, bool selected, bool notify) override;
    void unselectAll(bool notify) override;
    void unselectAll() { unselectAll(true); }
    void setActiveLayer(const vxGraphics &layer);
    void appendObjectToDebugLayer(const vxGraphics &object);
    void zoomIn();
    void zoomOut();
    void zoomIncreaseTo(double d, QPointF gl_pos);
    void zoomToFit();
    void zoomToRect(QRectF scene_rec);
    void zoomToSelected();
    void zoomTranslateRect(QRectF) {}
    // The holder of the canvas paints the rulers around it through this slot, with the canvas's
    // geometry inside the holder.
    void drawRuler(QPainter *painter, QRect canvasRect);

signals:
    void objectsArrived(QList<TGraphicsBase>);
    void viewPointChanged();

private slots:
    void _update_workspace();
    void _selection_changed(const vxGraphics &, bool) {}
    void _render_started(const QString &title);
    void _render_progress(const QString &title, int percent);
    void _render_finished(bool success);
    void _selection_changed_details_request();
    void _measurement_changed(int) { update(); }
    void _set_has_changes();
    // The history view moves the stack without the canvas's undo and redo.
    void _history_index_changed(int) { ++contentGeneration; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int w, int h) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Tab stays on the canvas: its release walks the selection.
    bool focusNextPrevChild(bool) override { return false; }
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool contextMenuShown() const;
    void dropDrag();
    void holdDocumentForDrag();
    void releaseDocumentForDrag();
    bool isCanvasOrChild(const QObject *object) const;
    int activeToolType() const;
    void resetInputState();
    void connectHub();
    void deselectGroupTemplates(const vxGraphics &object);
    void disposeRetired();
    // Draws the object with the painter's transform combined with `transform` first.
    void drawTransformed(const vxGraphics &object, const QTransform &transform,
                         DrawContext &context);
    // Opaque: drawn over whatever the framebuffer holds, so that drawing it again changes
    // nothing.
    void paintProgressBar(QPainter &painter, bool opaque);
    bool progressBarDue() const;
    // A frame drawn without the document tree, while a pass keeps it: the frame cache's last
    // drawing and the progress bar.
    void paintWithoutTree();
    // The raster mask of the one selected strokes group, over the section's source picture.
    void paintMaskOfSelectedGroup(QPainter &painter, const vxGraphics &sourcePicture);
    // What a frame draws below its overlays, decided before anything is drawn.
    struct ContentPlan
    {
        vxGraphics sourcePicture;    // drawn over the page, under everything else
        bool sectionLayer = false;   // the active layer is a section: the model is drawn
        vxGraphics sectionPicture;   // the section's own picture
        bool sectionPictureBelow = false;
        bool pictureOnTop = false;   // an opaque section picture laid over the strokes
        vxGraphics root;             // the model, when it is drawn
    };
    ContentPlan planContent(DrawContext &context);
    // The page, the source picture and the strokes: what the frame cache keeps.
    void paintBelowOverlays(QPainter &painter, DrawContext &context, const ContentPlan &plan);
    // Bounds, selection marks, masks, controls and the progress bar.
    void paintOverlays(QPainter &painter, DrawContext &context, const ContentPlan &plan);
    // A digest of everything the content drawing reads that may change between frames, and
    // whether a strokes group would record its display lists again in the next draw.
    quint64 contentKey(const ContentPlan &plan, const DrawContext &context,
                       bool &listsPending) const;
    // How a frame gets its content from the frame cache: not at all (it draws straight), by a
    // copy placed at a top left, or from the drawing that stands in while one comes in parts.
    enum class CacheUse { None, Copy, StandIn };
    // The drawing of the content into a cache (the frame cache, or the live move's picture of
    // the moving objects, as the split of the moment says), the units of `parts` alone when
    // given; the plan and the parts must outlive it.
    std::function<void(QPainter &, const QTransform &, const QSize &)>
    cacheDrawing(const ContentPlan &plan, const DrawContext &context, DrawParts *parts);
    // Draws the content into the frame cache when it cannot serve this frame.
    // `inParts`: a heavy content may be drawn over several frames.
    CacheUse prepareFrameCache(const ContentPlan &plan, DrawContext &context, QPoint &topLeft,
                               bool inParts);
    // The vertices the next part of a drawing in parts may draw.
    qint64 partAllowance() const;
    void releaseFrameCache();

    vxGraphics pageBackground;
    vxGraphics installedDocument;
    QCursor cursorShown;
    vxGraphics controls;
    vxGraphics debugGroup;
    vxGraphics selection;
    QRectF selectedBounds;
    vxGraphics nonDocumentSelection;
    QPointF anchor;
    double anchorFactor = 1.0;
    QRect lastPaintedRect;
    QUndoStack commands;
    QTimer workspaceTimer;
    bool rendering = false;
    // Whether the announced work may change the drawing: an export's end draws from the cache.
    bool renderingChangesDrawing = true;
    // Set by validateWithin while a mouse event is handled: the tool validated what it changed,
    // and the event's end leaves the rest of the document alone.
    bool stepValidated = false;
    bool showBounds = false;
    bool showSelection = false;
    bool selectParameters = false;
    QList<TGraphicsBase> retired;
    bool paintInProgress = false;
    int progress = -1;
    vxGraphics shownSourcePicture;
    float lineWidthMinimum = 1.0f;
    float lineWidthGranularity = 0.0f;
    QRectF workspace;
    int options = 0;
    qint64 now() const { return clock(); }
    std::function<qint64()> clock;
    qint64 wheelTime = -1; // -1: no zoom step yet
    double lastZoomDelta = 0.0;
    vxGraphics tool;
    bool altHeld = false;
    bool changedPastHistory = false; // a change made outside the undo stack
    qint64 renderStart = -1; // -1: no rendering announced
    // A pass this long shows its progress bar; a shorter one ends before a bar could tell more.
    static constexpr qint64 ProgressDelayMs = 500;
    // How long a frame waits for a running pass to let go of the tree before it is drawn
    // without it: long enough for a pass of short templates to reach its next checkpoint.
    static constexpr int BusyTreeWaitMs = 40;
    static constexpr int QuietTreeWaitMs = 1000;
    // The percent the bar on the screen shows, -1 without a bar: a report that would not change
    // it draws no frame.
    int barShownPercent = -1;
    QTimer focusTimer;
    QTransform view;
    vGLRuler ruler;
    QPoint cursorWidgetPos;
    bool hubConnected = false;
    QColor selectionColour;
    // A workspace update asked for while a pass runs, served when it ends.
    bool workspaceUpdatePending = false;
    // Painters active on the canvas; read by the worker threads.
    std::atomic<int> painters{0};
    // The frame cache and what tells its content stale (GUI thread).
    std::unique_ptr<CanvasFrameCache> frameCache;
    bool frameCacheOn = true;
    quint64 contentGeneration = 1;
    int cacheBuilds = 0;
    int cacheCopies = 0;
    // A drawing in parts: the units the parts so far drew (0: the drawing is whole), the
    // drawing speed measured on parts large enough to tell it, and a fixed allowance (0: none).
    static constexpr qint64 PartMs = 120;
    qint64 partsFrom = 0;
    bool partsShownAsTheyCome = false;
    double verticesPerMs = 0.0;
    qint64 fixedPartVertices = 0;
    int partsDrawn = 0;
    int speedSamples = 0;

    // Input dispatch state (GUI thread).
    vCanvasEvent canvasEvent;
    bool pressed = false;
    bool dragging = false;
    bool movedSincePress = false;
    // The document guard is held from the start of a taken drag to its end, so that no render
    // pass bakes a half-done move into the objects the drag's undo step then moves again.
    bool documentHeldForDrag = false;
    // While a tool's drag traces a path, the window system's folding of queued moves is off
    // (the application's setting as it was is put back when the drag ends).
    void keepEveryMove(bool kept);
    bool everyMoveKept = false;
    bool movesFoldedBefore = true;
    vxGraphics grabber;
    vxGraphics lastClicked;
    vxGraphics hovered;
    void forgetControl(const vxGraphics &control);
    bool temporaryHand = false;
    bool temporaryZoom = false;
    int savedToolType = 0;
    bool keyReleased = true;
    // The consumer of the last key press, for the whole process.
    static vxGraphics keyAcceptorTool;
    static bool keyAcceptorModel;
};

// The object's index among its parent's children, -1 without a parent.
int indexInParent(const vxGraphics &object);
