#pragma once

#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "strokes/StrokesGroupData.h"

#include <QPointF>
#include <QVector>

// Strokes and groups made by the drawing and painting tests.
namespace DrawingFixtures {

// A black stroke through the points; with a width function of constant full width when `width`
// is positive.
inline vxGraphics stroke(const QVector<QPointF> &points, bool closed, double width)
{
    vxGraphics curve = CurveData::fromPoints(points, closed, Qt::black, Qt::black);
    if (width > 0.0) {
        GraphFuncData::setWidthFunction(
            curve, CurveData::fromPoints({QPointF(0, width), QPointF(0, width)}, false, Qt::black,
                                         Qt::black));
    }
    curve.as<CurveData>()->refresh();
    return curve;
}

// A template whose rendered strokes are the given curves.
inline vxGraphics templateOf(const QVector<vxGraphics> &strokes, int drawMode = 1)
{
    const vxGraphics t = TestTemplate::create();
    TestTemplate::of(t)->drawMode = drawMode;
    for (const vxGraphics &s : strokes)
        t.as<GraphicsGroupData>()->append(s);
    return t;
}

// A strokes group that takes its templates apart when the test ends.
struct Group
{
    ~Group() { handle->dispose(); }
    StrokesGroupData &g() { return *handle.as<StrokesGroupData>(); }
    vxGraphics handle = StrokesGroupData::create();
};

} // namespace DrawingFixtures
