#pragma once

#include "canvas/AbstractToolData.h"
#include "canvas/TransformFrame.h"

#include <QColor>
#include <QCursor>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

class vGLWidget;

// The transform frame: a quadrilateral with nine handles around a set of objects (usually the
// top-level selection). Dragging inside moves it, the handles and edges scale it (Ctrl distorts
// it freely), the band outside it rotates it, the centre handle moves the pivot. Every step only
// changes the frame; the objects follow as one projective map from the frame they started with
// (their transforms saved as "ini_transform") to the current one, so any sequence of drags
// previews as a single transform. The change stays pending until it is committed as one undo
// step (applyChanges, applyTransform, a selection change) or cancelled (cancelChanges, Escape).
//
// While a transform is pending it is a previewed edit (model/PreviewedEdits.h): a render pass would
// bake the previewed transform into a free mesh's geometry, and restoring "ini_transform" on the
// next step would then apply it twice.
//
// It lives in the project layer because its commit is the project's transform command.
//
// THREAD-SAFETY: GUI thread only, like the canvas it works on.
class TransformControlData : public AbstractToolData
{
    Q_OBJECT

public:
    explicit TransformControlData(vGLWidget *canvas);
    ~TransformControlData() override;

    static vxGraphics create(vGLWidget *canvas);
    static TransformControlData *of(const vxGraphics &object);

    // Starts a cycle on the objects: their transforms are saved and the frame put around them.
    // False for an empty list.
    static constexpr double MinFramePixels = 24.0;
    bool setObjects(const QList<TGraphicsBase> &list);
    // setObjects with the canvas's top-level selection.
    bool updateFromSelection();
    // A frame put round objects for one command rather than round the selection: once its
    // change is taken back it leaves the canvas, whose transformDeactivated tells the command's
    // owner to wind up. Kept, it would stand round the selection instead.
    void setLeavesOnCancel(bool leaves) { leavesOnCancel = leaves; }
    bool hasPendingTransform() const { return pending.type() != QTransform::TxNone; }
    const QTransform &pendingTransform() const { return pending; }
    QList<TGraphicsBase> objects() const;

    // Sets the zone code for a scene point: handles, edges, centre, inside, rotation band.
    bool hitZone(const QPointF &scenePoint);
    int zone() const { return zoneCode; }
    // Moves the frame for a drag step of the current zone, then applies it to the objects.
    void dragFrame(const QPointF &scenePoint, bool alt, bool shift, bool distort, bool meta);
    // Maps the objects from the initial quad onto the frame; false when the frame is refused.
    bool applyFrame();
    const TransformFrame &frame() const { return geometry; }
    bool mayRotate() const { return rotationAllowed; }
    bool mayDistort() const { return distortionAllowed; }
    const QPolygonF &initialQuad() const { return startQuad; }
    double currentAngle() const { return angleNow; }
    // The cursor the frame last put on the canvas; null when none.
    const QCursor *rememberedCursor() const { return remembered; }
    // How many times the frame put a cursor on the canvas (a hover that keeps it sets none).
    int cursorChanges() const { return cursorsSet; }

    // The frame cursors, loaded once for the process.
    enum CursorKind {
        MoveCursor = 0,
        ShearCursor = 1,
        RotationCursor = 2,
        ResizeCursor0 = 3, // 3..6: vertical, 45°, horizontal, 135°
        ArrowCursor = 7,
        RotateCursor0 = 8, // 8..15: right, top-right, top, ... bottom-right
    };
    static const QCursor &frameCursor(int kind);

    quint32 classId() const override { return TransformFrameControl; }
    GraphicsData *newInstance() const override { return new TransformControlData(canvas()); }
    void dispose() override;
    void aboutToBeRemoved() override;
    bool update() override;
    void postUpdate() override {}
    void endUpdate() override;
    QRectF boundingRect() const override { return QRectF(); }
    void draw(DrawContext &context) override;
    void toolActivated() override;
    void toolDeactivated() override;
    bool acceptsHover(const vCanvasEvent &event) override;
    void hoverEntered(const vCanvasEvent &event) override;
    void hoverLeft(const vCanvasEvent &event) override;
    bool acceptsDrag(const vCanvasEvent &event) override;
    void dragStarted(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    void holdSelf() override { self = vxGraphics(this); }
    void dropSelf() override { self.reset(); }

public slots:
    void cancelTransform();
    void _apply_changes();
    void _selection_changed(vxGraphics, bool);
    bool _update_transform_frame_data() { return applyFrame(); }
    void _transform_data_changed(TransformFrame frame);

private:
    // Sets the pending transform and tells the process whether a change is previewed.
    void setPending(const QTransform &transform);
    void storeInitialTransforms();
    void restoreInitialTransforms();
    double scale() const;
    void showCursor(const QCursor *cursor);
    const QCursor *cursorForZone(const vCanvasEvent &event) const;

    vxGraphics group;
    vxGraphics self;
    QPolygonF startQuad;
    QTransform pending;
    TransformFrame geometry;
    int zoneCode = FrameInside;
    bool hover = false;
    double edgeAt = 0.5;
    QPointF lastPosition;
    QPointF pressPosition;
    double angleAtStart = 0.0;
    double angleNow = 0.0;
    QPointF pivot;
    const QCursor *remembered = nullptr;
    int cursorsSet = 0;
    QCursor savedCursor;
    QColor colour = Qt::darkRed;
    bool rotationAllowed = true;
    bool distortionAllowed = true;
    bool leavesOnCancel = false;
    QRectF initialBounds;
};
