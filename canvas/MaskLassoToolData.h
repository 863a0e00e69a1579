#pragma once

#include "canvas/AbstractToolData.h"

#include <QPainterPath>
#include <QPointF>
#include <QTransform>

class QKeyEvent;

// The mask lasso (tool type 5): a region encircled by a drag, or a polygon of Shift-clicks, is
// painted into the raster mask map of the selected form as solid or hole, replaces its mask, or
// becomes a new form. With Ctrl on a selected form the drag draws a wrinkle instead, fitted and
// added to the form's vector mask. Each commit is one undo step recorded by the layers above the
// canvas (CanvasServices::maskEdit); the lasso shows as preview curves in a canvas control.
// The hub's lasso mode chooses the mask: 1 the raster mask map, 2 the vector mask.
//
// Gestures (gestureMode): 1 solid, 2 hole, 3 a new form, 4 the form's mask replaced by the region
// (a click clears it), 5 a polygon vertex, 10 a wrinkle.
//
// THREAD-SAFETY: GUI thread only.
class MaskLassoToolData : public AbstractToolData
{
    Q_OBJECT

public:
    enum Gesture { Solid = 1, Hole = 2, NewForm = 3, Replace = 4, Vertex = 5, Wrinkle = 10 };

    explicit MaskLassoToolData(vGLWidget *canvas);
    ~MaskLassoToolData() override;

    static vxGraphics create(vGLWidget *canvas);
    static MaskLassoToolData *of(const vxGraphics &object);

    GraphicsData *newInstance() const override { return new MaskLassoToolData(nullptr); }
    void dispose() override;

    void toolActivated() override;
    void toolDeactivated() override;
    bool acceptsDrag(const vCanvasEvent &event) override;
    bool acceptsClick(const vCanvasEvent &event) override;
    void dragStarted(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    bool tracesPath() const override { return true; }
    void mouseMoved(const vCanvasEvent &event) override;
    void clicked(const vCanvasEvent &event) override;
    bool keyPressed(QKeyEvent *key) override;
    void keyReleased(QKeyEvent *key) override;
    void holdSelf() override;
    void dropSelf() override;

    int gestureMode(bool alt, bool shift, bool ctrl, bool vertex) const;
    // The single selected free mesh (a selected template stands for its form); null otherwise.
    vxGraphics selectedMesh() const;
    // Writes "mask_lasso_tool_mode"; nothing in the tool reads it back.
    void setMode(int mode);
    int modeSetting() const { return storedMode; }

    vxGraphics previewGroup() const { return preview; }
    vxGraphics idleGroup() const { return idle; }
    bool polygonOpen() const { return polygonMode; }
    int pathPointCount() const { return pathPoints; }
    // The cursor shown for a gesture (the lasso's own for 3 and 10).
    QCursor cursorFor(int mode) const;

    // Points a lasso keeps at most; a longer drag is thinned, so the region keeps its shape and
    // the commit stays bounded.
    static constexpr int MaxPathPoints = 16384;
    // Nodes of a fitted wrinkle beyond which its last node goes.
    static constexpr int WrinkleTrimNodes = 5;

private slots:
    void _selection_changed(vxGraphics object, bool selected);

private:
    bool chooseTarget(bool forClick);
    void beginPath();
    void extendPreview(const QPointF &point, int mode);
    void showOpenPolygon(const QPointF *through);
    bool pictureTransform(QTransform &out) const;
    void commitMask(int mode);
    // Under the hub's lasso modes other than 1 the region becomes a curve of the vector mask of
    // the form (a new form when null): fitted to the lasso, or for mode 3 the rectangle from its
    // first to its last point.
    void commitVectorMask(int mode, const vxGraphics &form);
    void commitWrinkle();
    void dropPreview();
    QPointF bounded(const QPointF &point) const;

    vxGraphics self;
    int storedMode = 2;
    vxGraphics target;
    vxGraphics maskPicture;
    vxGraphics preview;
    vxGraphics idle;
    bool restart = true;
    bool polygonClick = false;
    QPainterPath lassoPath;
    int pathPoints = 0;
    vxGraphics section;
    QCursor lassoCursor;
    QCursor solidCursor;
    QCursor holeCursor;
    QCursor removeCursor;
    QCursor lineCursor;
    bool selectNew = false;
    bool cancelled = false;
    bool dragging = false;
    bool polygonMode = false;
};
