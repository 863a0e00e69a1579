#pragma once

#include "canvas/AbstractToolData.h"

#include <QPointF>

// Zooms the view: a click one step in about the clicked point (exactly Alt: one step out), a drag
// onto the rubber band's rectangle. All zooming is the canvas's own.
class ZoomToolData : public AbstractToolData
{
    Q_OBJECT

public:
    explicit ZoomToolData(vGLWidget *canvas);
    ~ZoomToolData() override;

    static vxGraphics create(vGLWidget *canvas);
    static ZoomToolData *of(const vxGraphics &object);

    GraphicsData *newInstance() const override { return new ZoomToolData(nullptr); }
    void dispose() override;

    void toolActivated() override;
    bool acceptsDrag(const vCanvasEvent &) override { return true; }
    bool acceptsClick(const vCanvasEvent &) override { return true; }
    void clicked(const vCanvasEvent &event) override;
    void dragStarted(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    void holdSelf() override;
    void dropSelf() override;

    vxGraphics rubberBand() const { return band; }

private:
    vxGraphics self;
    QPointF startPoint;
    vxGraphics band;
};
