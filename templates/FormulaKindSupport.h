#pragma once

#include "curves/CurveData.h"
#include "model/FiniteValues.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjStreamReader.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesRenderContext.h"

#include <QDomElement>
#include <QRandomGenerator>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>

// Helpers the kinds drawn from a formula share: reading their numbers from files, their
// signatures and the rect they draw in.
namespace FormulaKinds {

// A missing attribute takes the default; text that is not a number reads as 0. An infinite or
// NaN value reads as the default: no later step could repair it.
inline double readDouble(const QDomElement &e, const QString &name, double defaultValue)
{
    if (!e.hasAttribute(name))
        return defaultValue;
    bool ok = false;
    const double value = e.attribute(name).toDouble(&ok);
    if (!ok)
        return 0.0;
    return std::isfinite(value) ? value : defaultValue;
}

// The type part of a signature: the code times a power of ten, wrapping in 32 bits as the
// signatures written by earlier versions did.
inline quint32 signatureTypePart(quint32 code, quint32 scale)
{
    return quint32(code * scale);
}

// Sums outside the 64-bit range (and NaN) have no defined conversion: such parameters share
// the type part alone.
inline quint64 signatureOf(quint32 typePart, double sum)
{
    constexpr double limit = 9.2e18;
    if (!(sum > -limit && sum < limit))
        return typePart;
    return quint64(qint64(sum));
}

// The rect the formula kinds draw in: the extent of the form's corners at the origin. Without a
// form, or with a form that has no edges, the template keeps the rect it has.
inline QRectF templateRectOf(const StrokesRenderContext &context, const QRectF &current)
{
    if (!context.form)
        return current;
    const QRectF rect = context.form->templateRect();
    return rect.isNull() ? current : rect;
}

// One scatter offset of at most `amount` either way, drawn as the linear kind's scatter draws.
inline double scatterOffset(double amount)
{
    if (amount == 0.0)
        return 0.0;
    const int r = int(QRandomGenerator::global()->generate() & 0x7fffffff);
    return (1000 - r % 2000) * amount / 1000.0;
}

// The distance from a point to the farthest corner of a rect.
inline double farthestCorner(const QPointF &centre, const QRectF &rect)
{
    double best = 0.0;
    for (const QPointF &corner :
         {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
        best = std::max(best, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
    return best;
}

// Nodes of one stroke of the kinds that draw long curves (spiral, Peano). The engraving passes
// and the painters sample each stroke within a budget of their own, and a longer stroke lost its
// far part: the spiral showed a blank ring, the Peano curve a blank corner. Such a curve is
// handed on as consecutive strokes that share their end nodes.
constexpr int MaxStrokeNodes = 4096;

// Appends the curve to the group, cut into strokes of at most MaxStrokeNodes nodes. Cuts fall on
// spline nodes whose neighbours are spline nodes too, so each stroke keeps the course of the
// curve.
inline void appendInStrokes(GraphicsGroupData *group, const vxGraphics &curve)
{
    const CurveData *c = curve.as<CurveData>();
    const int count = c->nodes.size();
    if (count <= MaxStrokeNodes) {
        group->append(curve);
        return;
    }
    auto splineAt = [c, count](int i) {
        return i > 0 && i + 1 < count && c->nodes.at(i).kind() == NodeKind::Spline &&
               c->nodes.at(i - 1).kind() == NodeKind::Spline &&
               c->nodes.at(i + 1).kind() == NodeKind::Spline;
    };
    int start = 0;
    while (start < count - 1) {
        int end = std::min(count - 1, start + MaxStrokeNodes - 1);
        if (end < count - 1) {
            int cut = end;
            while (cut > start + 1 && !splineAt(cut))
                --cut;
            if (cut > start + 1)
                end = cut;
        }
        vxGraphics stroke = CurveData::fromNodes(c->nodes.mid(start, end - start + 1), false,
                                                 c->penColor(), c->brushColor());
        group->append(stroke);
        start = end;
    }
}

// Brings the source curves from template-rect coordinates into the unit square by the one
// transform that lays the rect onto it. The base's finishing step fits the extent of the curves
// and the rect together, which is the same while every curve lies inside the rect; a clipped
// spline piece may swing a hair past its cut, and would then squeeze every curve of the
// template. Answers false (nothing done) when the rect cannot be laid onto the square.
inline bool mapRectToUnitSquare(const vxGraphics &sourceCurves, const QRectF &rect,
                                const QRectF &unit)
{
    QTransform toUnit;
    if (!sourceCurves || !(rect.width() > 0.0) || !(rect.height() > 0.0) ||
        !QTransform::quadToQuad(rectCorners(rect), rectCorners(unit), toUnit))
        return false;
    auto *group = sourceCurves.as<GraphicsGroupData>();
    for (const vxGraphics &child : group->childList()) {
        if (child)
            child.as<GraphicsBaseData>()->setTransform(child.as<GraphicsBaseData>()->transform() *
                                                       toUnit);
    }
    group->markChanged();
    return true;
}

} // namespace FormulaKinds
