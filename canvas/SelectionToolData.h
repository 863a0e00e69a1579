#pragma once

#include "canvas/AbstractToolData.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

// The canvas's default tool: a click selects (Shift adds), a drag from empty canvas opens a
// rubber band that replaces the selection by what it contains (Shift: what it touches), a drag
// on an object moves it with what goes along, as one undo step per drag.
class SelectionToolData : public AbstractToolData
{
    Q_OBJECT

public:
    explicit SelectionToolData(vGLWidget *canvas);
    ~SelectionToolData() override;

    static vxGraphics create(vGLWidget *canvas);
    static SelectionToolData *of(const vxGraphics &object);

    GraphicsData *newInstance() const override { return new SelectionToolData(nullptr); }
    void dispose() override;

    void toolActivated() override;
    void toolDeactivated() override;
    bool acceptsDrag(const vCanvasEvent &event) override;
    void dragStarted(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    bool acceptsClick(const vCanvasEvent &event) override;
    void clicked(const vCanvasEvent &event) override;
    bool keyPressed(QKeyEvent *key) override;
    void keyReleased(QKeyEvent *key) override;
    void holdSelf() override;
    void dropSelf() override;

    // The object under a document point: the selected free mesh where its picture has a pixel,
    // else what the model's hit test finds within 25 units.
    bool objectAt(const QPointF &scenePoint, vxGraphics &out) const;
    // The nearest free mesh among the object and its ancestors.
    static bool isInsideFreeMesh(const vxGraphics &object, vxGraphics &mesh);
    // Opens a curve control on the selected curve, or on the grid edge or template curve of the
    // selected form under the point; true when the click is used up by it.
    bool editCurveAt(const QPointF &scenePoint, bool shift);

    const vxGraphics &dragSet() const { return movedObjects; }
    const QTransform &dragTransform() const { return moved; }
    bool rubberBandOpen() const { return bool(band); }

private:
    void collectDragSet(const QList<TGraphicsBase> &candidates);
    void moveDragSet(const QPointF &scenePos);
    void commitMove();
    void showSelectorCursor(bool clone);

    bool cloneFlag = false;
    QPointF lastPosition;
    QPointF pressPosition;
    bool rubberBand = false;
    bool gestureEnded = false;
    vxGraphics band;
    QRectF bandRect;
    vxGraphics clickedObject;
    vxGraphics grabbedObject;
    vxGraphics movedObjects;
    QTransform moved;
    vxGraphics self;
};

// Collects the strokes groups and free meshes of a tree without descending into them.
class StrokesGroupAccumulator : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override;
    QList<TGraphicsBase> found;
};

void emitUnselectAll(bool notify);
void emitTransactionFinished();
