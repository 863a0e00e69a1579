#include "templates/SpiralStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "strokes/MappedNodeBudget.h"
#include "templates/FormulaKindSupport.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace FormulaKinds;

SpiralStrokesTemplateData::SpiralStrokesTemplateData()
{
    caption = QStringLiteral("Spiral");
}

vxGraphics SpiralStrokesTemplateData::create()
{
    return handle(new SpiralStrokesTemplateData);
}

SpiralStrokesTemplateData *SpiralStrokesTemplateData::of(const vxGraphics &object)
{
    return object && object->classId() == Code ? object.as<SpiralStrokesTemplateData>()
                                               : nullptr;
}

QList<int> SpiralStrokesTemplateData::propertyIds() const
{
    QList<int> ids = StrokesTemplateData::propertyIds();
    if (!is_clone_strokes) {
        ids.prepend(int(CenterXId));
        ids << int(IntervalId) << int(DispersionId) << int(MiddleId) << int(CenterYId);
    }
    return ids;
}

void SpiralStrokesTemplateData::generate(StrokesRenderContext &context)
{
    generateSpiral(templateRectOf(context, template_rect), interval * context.intervalMul);
}

CurveNodeList SpiralStrokesTemplateData::spiralNodes(const QRectF &rect, double spacing) const
{
    CurveNodeList nodes;
    const QPointF centre = centreIn(rect);
    const double farthest = farthestCorner(centre, rect);
    if (!std::isfinite(farthest) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return nodes;
    double a = spacing;
    if (!(a > 0.0))
        a = FallbackSpacing;
    // The nodes lie about pi^2 / 20 apart along the spiral: out to radius R that is about
    // 10 R^2 / (pi b) of them. Past the bound the turns are drawn farther apart.
    double estimate = 10.0 * farthest * farthest / (M_PI * a / 2.0);
    if (estimate > double(MaxNodes)) {
        a = 2.0 * 10.0 * farthest * farthest / (M_PI * double(MaxNodes));
        estimate = double(MaxNodes);
    }
    // Inside the rect the spiral is about area / a long, and each of its nodes becomes three on
    // the form. Where that would pass the template's mapped nodes the nodes are set farther apart
    // along the turns (the turns stay one spacing apart): at a millimetre on an A4 page a node
    // every half point becomes one every 0.55 points, which the spline through them does not show.
    const double mapped = 3.0 * std::abs(rect.width() * rect.height()) / (a * NodeStep);
    const double sparser =
        std::max(1.0, mapped / (0.95 * double(MappedNodeBudget::MaxPerTemplate)));
    estimate /= sparser;

    const double half = a / 2.0;
    double radius = half;
    const double wobble = scatterOffset(dispersion);
    double turn = vert_disp * M_PI / 50.0;
    nodes.reserve(int(std::min(estimate, double(MaxNodes))) + 16);
    do {
        const double k = radius * 0.6366197723675814 / 0.1 / sparser;
        turn += M_PI / k;
        double x = centre.x() + radius * std::sin(turn);
        double y = centre.y() + radius * std::cos(turn);
        if (wobble != 0.0) {
            x += wobble * std::cos(2.0 * M_PI * turn / 13.0);
            y += wobble * std::sin(2.0 * M_PI * turn / 18.0);
        }
        nodes.append(CurveNode(x, y, NodeKind::Spline));
        radius += half / k;
    } while (radius <= farthest && nodes.size() < MaxNodes + 16);
    return nodes;
}

void SpiralStrokesTemplateData::generateSpiral(const QRectF &rect, double spacing)
{
    startGeneration(rect);
    if (!source_curves)
        return;
    auto *target = source_curves.as<GraphicsGroupData>();
    target->clear();
    CurveNodeList nodes = spiralNodes(rect, spacing);
    if (nodes.size() >= 2) {
        const QColor pen = QColor::fromRgb(QRgb(color & 0x00ffffffu));
        // The whole spiral lives only until it is clipped: its nodes are moved in, not copied.
        vxGraphics spiral =
            CurveData::fromNodes(CurveNodeList(), false, Qt::black, QColor(0, 0, 0, 0));
        spiral.as<CurveData>()->nodes = std::move(nodes);
        QVector<vxGraphics> pieces;
        spiral.as<CurveData>()->clipToRect(rect, pieces);
        for (const vxGraphics &piece : qAsConst(pieces)) {
            CurveData::setPenColor(piece, pen);
            appendInStrokes(target, piece);
        }
    }
    if (!mapRectToUnitSquare(source_curves, rect, unitRect))
        resetSourceCurves();
}
