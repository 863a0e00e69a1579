#include "curves/CurveData.h"
#include "curves/CurveOutline.h"

#include <QPainter>

#include <cmath>

namespace {

bool nodesFinite(const CurveNodeList &nodes)
{
    for (const CurveNode &node : nodes) {
        if (!std::isfinite(node.x) || !std::isfinite(node.y))
            return false;
    }
    return true;
}

// Pen widths come from files: a width that is not a number or is negative draws as a hairline.
double usableWidth(double width)
{
    return std::isfinite(width) && width > 0.0 ? width : 0.0;
}

} // namespace

void CurveData::paint(QPainter &painter, const PaintContext &)
{
    if (nodes.isEmpty() || !nodesFinite(nodes))
        return;
    // Every paint comes with a context, and painting with one fits the outline's sides.
    if (enbl_width_func && isCurve(widthFunc)) {
        paintVariableWidth(painter, true);
        return;
    }
    if (pen.alpha() != 0) {
        QPen line(QBrush(pen, Qt::SolidPattern), usableWidth(lineWidth), Qt::SolidLine,
                  Qt::SquareCap, Qt::BevelJoin);
        line.setCosmetic(true);
        painter.setPen(line);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(closed ? QBrush(brush, Qt::SolidPattern) : QBrush(Qt::NoBrush));
    painter.drawPath(path());
}

void CurveData::paintThumbnail(QPainter &painter, const QRectF &)
{
    if (nodesFinite(nodes))
        painter.drawPath(path());
}

void CurveData::paintVariableWidth(QPainter &painter, bool fit) const
{
    if (!isCurve(widthFunc))
        return;
    double length = 0.0;
    int segments = 0;
    int index = 0;
    CubicSegment s;
    while (nextSegment(index, s)) {
        length += s.length(3);
        ++segments;
    }
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    // Painting runs on the GUI, render and preview threads at once; each keeps its own buffers.
    thread_local CurveOutlineBuilder builder;
    if (!builder.build(*this, *widthFunc.as<CurveData>(),
                       CurveOutlineBuilder::stepsPerSegment(length, segments), fit))
        return;
    // One device pixel of outline, not one unit: a unit-wide pen made every painted stroke a
    // point wider than its width function at every scale.
    QPen outlinePen(QBrush(pen, Qt::SolidPattern), 1.0);
    outlinePen.setCosmetic(true);
    painter.setPen(outlinePen);
    painter.setBrush(QBrush(brush, Qt::SolidPattern));
    painter.drawPath(builder.outline());
}

void CurveData::draw(DrawContext &context)
{
    QPainter *painter = context.painter;
    if (!painter || nodes.isEmpty() || !nodesFinite(nodes))
        return;
    painter->setOpacity(opacity);
    painter->setPen(QPen(QBrush(pen, Qt::SolidPattern), usableWidth(lineWidth), Qt::SolidLine,
                         Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(closed ? QBrush(brush, Qt::SolidPattern) : QBrush(Qt::NoBrush));
    painter->drawPath(path());
}
