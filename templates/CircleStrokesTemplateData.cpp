/*
 * Builds concentric circles as base curves and keeps the shift of their centre. generate takes the
 * template rect and the interval scaled by the render context, and generateCircles turns them into
 * arcs clipped to the rect, coloured and mapped to the unit square. A changed centre only marks
 * the base level stale, so new circles appear with the next generation. Both readers take the
 * linear kind's fields first and the centre after them.
 */
#include "templates/CircleStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "strokes/InvalidationLevels.h"
#include "templates/FormulaKindSupport.h"
#include "templates/SpiralStrokesTemplateData.h"

#include <QColor>
#include <QDomElement>

#include <algorithm>
#include <cmath>

using namespace FormulaKinds;

CircleStrokesTemplateData::CircleStrokesTemplateData()
{
    caption = QStringLiteral("Circle");
}

vxGraphics CircleStrokesTemplateData::create()
{
    return handle(new CircleStrokesTemplateData);
}

CircleStrokesTemplateData *CircleStrokesTemplateData::of(const vxGraphics &object)
{
    if (!object)
        return nullptr;
    // The cast is reached only for these two exact class codes, so a further kind derived from
    // this one gets null until its code is added here.
    const quint32 code = object->classId();
    return code == Code || code == SpiralStrokesTemplateData::Code
               ? object.as<CircleStrokesTemplateData>()
               : nullptr;
}

double CircleStrokesTemplateData::doubleProperty(quint32 id, double defaultValue) const
{
    switch (id) {
    case CenterXId:
        return cx;
    case CenterYId:
        return cy;
    default:
        return LinearStrokesTemplateData::doubleProperty(id, defaultValue);
    }
}

void CircleStrokesTemplateData::setDoubleProperty(quint32 id, double value)
{
    double *field = nullptr;
    switch (id) {
    case CenterXId:
        field = &cx;
        break;
    case CenterYId:
        field = &cy;
        break;
    default:
        LinearStrokesTemplateData::setDoubleProperty(id, value);
        return;
    }
    // Setting the value already held raises no flag, so it causes no new generation.
    if (*field == value)
        return;
    *field = value;
    invalidate(Invalidation::BaseLevel);
}

QList<int> CircleStrokesTemplateData::propertyIds() const
{
    // A strokes clone takes its circles from its source: it lists the engraving groups alone.
    QList<int> ids = StrokesTemplateData::propertyIds();
    if (!is_clone_strokes) {
        // Prepending Y before X leaves X first: the list runs centre X, centre Y, the inherited
        // ids, then interval, dispersion and middle.
        ids.prepend(int(CenterYId));
        ids.prepend(int(CenterXId));
        ids << int(IntervalId) << int(DispersionId) << int(MiddleId);
    }
    return ids;
}

quint64 CircleStrokesTemplateData::parameterSignature() const
{
    const quint32 typePart = signatureTypePart(classId(), 1000000000u);
    const double sum = double(typePart) + angle * 1e8 + interval * 1e7 + vert_disp * 1e6 +
                       dispersion * 1e5 + cx * 1e4 + cy * 100.0;
    return signatureOf(typePart, sum);
}

void CircleStrokesTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                         XmlIoContext *context)
{
    LinearStrokesTemplateData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("cx"), cx);
    element.setAttribute(QStringLiteral("cy"), cy);
}

bool CircleStrokesTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!LinearStrokesTemplateData::readXml(element, context))
        return false;
    cx = readDouble(element, QStringLiteral("cx"), 0.0);
    cy = readDouble(element, QStringLiteral("cy"), 0.0);
    return true;
}

bool CircleStrokesTemplateData::readStream(ObjStreamReader &reader)
{
    if (!LinearStrokesTemplateData::readStream(reader))
        return false;
    // Both values are read into locals first, so a stream that ends between them leaves cx and cy
    // as they were.
    double x = 0.0;
    double y = 0.0;
    if (!reader.readDouble(x) || !reader.readDouble(y))
        return false;
    cx = finiteOr(x, 0.0);
    cy = finiteOr(y, 0.0);
    return true;
}

QPointF CircleStrokesTemplateData::centreIn(const QRectF &rect) const
{
    // Y grows downwards, hence the minus: in a 200 by 100 rect at the origin, cx = 10 and cy = 10
    // give (128.3465, 21.6535).
    return QPointF(rect.x() + rect.width() / 2.0 + cx * CentrePointsPerMm,
                   rect.y() + rect.height() / 2.0 - cy * CentrePointsPerMm);
}

void CircleStrokesTemplateData::startGeneration(const QRectF &rect)
{
    // New base curves make the results of the later passes stale, so their flags go up as the base
    // flag goes down.
    baseDirty = false;
    basreliefDirty = continuityDirty = thicknessDirty = colorDirty = true;
    template_rect = rect;
}

void CircleStrokesTemplateData::generate(StrokesRenderContext &context)
{
    generateCircles(templateRectOf(context, template_rect), interval * context.intervalMul);
}

void CircleStrokesTemplateData::generateCircles(const QRectF &rect, double spacing)
{
    startGeneration(rect);
    if (!source_curves)
        return;
    const QPointF centre = centreIn(rect);
    const double farthest = farthestCorner(centre, rect);
    const QRectF clip = rect.adjusted(0.5, 0.5, -0.5, -0.5);

    double a = spacing;
    // Written as a negation so that NaN falls back too, along with zero and negative spacings.
    if (!(a > 0.0))
        a = FallbackSpacing;
    // The first radius is half a spacing, moved by vert_disp: with a = 10, a vert_disp of 0 gives
    // 5, 25 gives 7.5 and -50 gives 0.
    double radius = a / 2.0 * (1.0 + vert_disp / 50.0);
    // Circles from the first radius out to the farthest corner; more than the bound widens the
    // spacing (the first radius follows it, as it would for that spacing).
    if ((farthest - radius) / a > MaxCircles) {
        a = (farthest - radius) / MaxCircles;
        radius = a / 2.0 * (1.0 + vert_disp / 50.0);
        // Below a vert_disp of -50 the first radius is negative and sinks further as the spacing
        // widens, so the count can pass the bound again; this second widening keeps the radius.
        if ((farthest - radius) / a > MaxCircles)
            a = (farthest - radius) / MaxCircles;
    }

    const QColor pen = QColor::fromRgb(QRgb(color & 0x00ffffffu));
    const QColor none(0, 0, 0, 0);
    double sines[CircleNodes];
    double cosines[CircleNodes];
    for (int k = 0; k < CircleNodes; ++k) {
        // The step is a 179th of a turn for 181 nodes, so nodes 179 and 180 fall on nodes 0 and 1
        // and the spline overlaps its own start.
        const double t = (k + 90) * 2.0 * M_PI / 179.0;
        sines[k] = std::sin(t);
        cosines[k] = std::cos(t);
    }
    auto *target = source_curves.as<GraphicsGroupData>();
    CurveNodeList nodes(CircleNodes);
    QVector<vxGraphics> pieces;
    // The count bound ends the loop even if rounding in the repeated additions keeps the radius
    // short of the farthest corner.
    for (int made = 0; farthest > radius && made <= MaxCircles; ++made, radius += a) {
        // One offset pair serves the whole circle, so dispersion moves it without bending it.
        const double jx = scatterOffset(dispersion);
        const double jy = scatterOffset(dispersion);
        for (int k = 0; k < CircleNodes; ++k) {
            nodes[k] = CurveNode(centre.x() + radius * sines[k] + jx,
                                 centre.y() + radius * cosines[k] + jy, NodeKind::Spline);
        }
        // Black is provisional: the arcs left by clipping get the template's colour below.
        vxGraphics circle = CurveData::fromNodes(nodes, false, Qt::black, none);
        circle.as<CurveData>()->clipToRect(clip, pieces);
    }
    for (const vxGraphics &piece : qAsConst(pieces)) {
        CurveData::setPenColor(piece, pen);
        target->append(piece);
    }
    if (!mapRectToUnitSquare(source_curves, rect, unitRect))
        resetSourceCurves();
}
