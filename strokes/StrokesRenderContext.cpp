/*
 * Joins mask curves into one outline. uniteMaskCurves turns the present and the given curves into
 * two odd-even paths, unites them and rebuilds maskCurves from the result.
 */
#include "strokes/StrokesRenderContext.h"

#include "curves/CurveData.h"

#include <QPainterPath>

namespace {

QPainterPath pathOf(const QList<vxGraphics> &curves)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Null handles and objects of another class id are skipped, so a list without matching curves
    // gives an empty path.
    for (const vxGraphics &curve : curves) {
        if (curve && curve->classId() == 0x01002400u)
            path.addPath(curve.as<CurveData>()->path());
    }
    return path;
}

} // namespace

StrokesRenderContext::StrokesRenderContext() = default;
StrokesRenderContext::StrokesRenderContext(const StrokesRenderContext &other) = default;
StrokesRenderContext &StrokesRenderContext::operator=(const StrokesRenderContext &other) = default;
StrokesRenderContext::~StrokesRenderContext() = default;

void StrokesRenderContext::uniteMaskCurves(const QList<vxGraphics> &curves)
{
    // The union is computed before maskCurves is cleared.
    const QPainterPath united = pathOf(maskCurves).united(pathOf(curves));
    QVector<vxGraphics> outlines;
    CurveData::fromPainterPath(united, outlines, true, Qt::red, QColor(0, 0, 0, 0), 1.0);
    maskCurves.clear();
    for (const vxGraphics &curve : qAsConst(outlines))
        maskCurves.append(curve);
}
