#pragma once

#include "canvas/AbstractToolData.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveSegments.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

// The canvas control that shows and sets the allocation of one template curve: a red circle of
// 10 pixels at `allocation_t` along the curve, dragged along it with the selection tool. The
// value is written without an undo step (as the property panels' switches are), but the drag
// marks the document modified so that closing asks to save it.
//
// A template curve of a form is resampled through the form's own map, so the marker lies on the
// curve the strokes follow on any form, not only on parallelograms.
//
// THREAD-SAFETY: GUI thread only; the canvas holds the document guard through a drag.
class AllocationControlData : public AbstractToolData
{
    Q_OBJECT

public:
    explicit AllocationControlData(vGLWidget *canvas);
    ~AllocationControlData() override;

    static vxGraphics create(vGLWidget *canvas);
    static AllocationControlData *of(const vxGraphics &object);
    static void setTemplateCurve(const vxGraphics &control, const vxGraphics &curve,
                                 const QTransform &transform);

    quint32 classId() const override { return AllocationControl; }
    GraphicsData *newInstance() const override { return new AllocationControlData(canvas()); }
    void dispose() override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    QRectF boundingRect() const override { return markerBounds; }
    void draw(DrawContext &context) override;
    void toolDeactivated() override;
    bool acceptsDrag(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    bool acceptsClick(const vCanvasEvent &event) override;
    void clicked(const vCanvasEvent &event) override;
    void doubleClicked(const vCanvasEvent &event) override;
    bool acceptsHover(const vCanvasEvent &event) override;
    void hoverEntered(const vCanvasEvent &event) override;
    void hoverLeft(const vCanvasEvent &event) override;
    void holdSelf() override { self = vxGraphics(this); }
    void dropSelf() override { self.reset(); }

    const vxGraphics &curve() const { return bound; }
    QPointF markerPoint() const { return marker; }
    bool isHovered() const { return hover; }
    int segmentCount() const { return segments.segmentCount(); }

private:
    // Resamples the curve into document coordinates (10 anchors per segment, evenly by arc
    // length in the curve's own coordinates) into the reused polyline.
    void resample();
    double zoom() const;

    vxGraphics self;
    vxGraphics bound;
    QTransform transform;
    bool hover = false;
    QRectF markerBounds;
    double allocation = 0.5;
    vxGraphics resampled;
    CurveSegments segments;
    QPointF marker;
};
