#pragma once

#include "curves/CurveNode.h"
#include "templates/CircleStrokesTemplateData.h"

// The spiral template: one Archimedean spiral about the circle kind's centre whose turns lie
// one interval apart, out to the farthest corner of the template rect.
//
// Threads: as the linear kind.
class SpiralStrokesTemplateData : public CircleStrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x01001105u;

    // Nodes of the spiral; a spacing that would ask for more is widened so that the spiral
    // still reaches the farthest corner. An A4 page at 0.5 mm takes 1.2 million.
    static constexpr qint64 MaxNodes = 1250000;
    // The distance along the spiral from one node to the next, as the turns are drawn:
    // pi x 0.1 / (2 / pi) points.
    static constexpr double NodeStep = 0.49348022005446793;

    SpiralStrokesTemplateData();

    static vxGraphics create();
    static SpiralStrokesTemplateData *of(const vxGraphics &object);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new SpiralStrokesTemplateData; }
    QList<int> propertyIds() const override;
    void generate(StrokesRenderContext &context) override;

    // Fills the source curves with the spiral over `rect`, turns `spacing` apart, then maps it
    // from the rect into the unit square.
    void generateSpiral(const QRectF &rect, double spacing);

    // The spiral's nodes before clipping (what generateSpiral clips to the rect).
    CurveNodeList spiralNodes(const QRectF &rect, double spacing) const;
};
