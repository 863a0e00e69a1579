#pragma once

#include "curves/CurveData.h"

// Short names for node kinds, so node tables in tests read as {x, y, kind}.
namespace CurveTest {

constexpr int A = NodeKind::Anchor;
constexpr int S = NodeKind::Spline;
constexpr int C = NodeKind::BezierControl;
constexpr int I = NodeKind::Interior;

inline CurveData *curveOf(const vxGraphics &h)
{
    return h.as<CurveData>();
}

inline vxGraphics makeCurve(const CurveNodeList &nodes, bool closed)
{
    return CurveData::fromNodes(nodes, closed, Qt::black, QColor(0, 0, 0, 0));
}

} // namespace CurveTest
