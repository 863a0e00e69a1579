#pragma once

#include "canvas/AbstractToolData.h"

#include <QLineF>

// The measuring line the ruler shows while its button is held: a red segment in widget pixels
// with a label of its length in the user's unit and its direction. It lives among the canvas's
// controls only, never in a document.
class RulerItemData : public GraphicsBaseData
{
public:
    explicit RulerItemData(const QPointF &at = QPointF());

    static vxGraphics create(const QPointF &at);
    static RulerItemData *of(const vxGraphics &object);

    GraphicsData *newInstance() const override { return new RulerItemData; }
    QRectF boundingRect() const override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    void draw(DrawContext &context) override;

    QLineF line() const;
    // Moves the end node, unless it is pinned (node state bit 0x20).
    void setEnd(const QPointF &end);

    // A length in points in a measurement unit (0 px at the dpi, 1 mm, 2 inch, others unchanged).
    static double lengthInMeasurementUnit(double points, int unit, double dpi);
    // "<length><unit>, <angle>°", the angle counter-clockwise from the x axis with y down.
    static QString labelText(const QLineF &line, int unit, double dpi);

private:
    vxGraphics curve;
};

// Measures a distance and a direction while the button is held; nothing goes into the document.
class RulerToolData : public AbstractToolData
{
    Q_OBJECT

public:
    explicit RulerToolData(vGLWidget *canvas);
    ~RulerToolData() override;

    static vxGraphics create(vGLWidget *canvas);
    static RulerToolData *of(const vxGraphics &object);

    GraphicsData *newInstance() const override { return new RulerToolData(nullptr); }
    void dispose() override;

    void toolActivated() override;
    void toolDeactivated() override;
    bool acceptsDrag(const vCanvasEvent &) override { return true; }
    void dragStarted(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    void holdSelf() override;
    void dropSelf() override;

    vxGraphics rulerLine() const { return line; }

private:
    vxGraphics self;
    vxGraphics line;
};
