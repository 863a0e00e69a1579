#include "templates/LinearStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "model/ObjStreamReader.h"
#include "strokes/FormCalculator.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/FormulaKindSupport.h"

#include <QColor>
#include <QDomElement>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

LinearStrokesTemplateData::LinearStrokesTemplateData()
{
    caption = QStringLiteral("Linear");
    passMask = Invalidation::LinearFamilyPasses;
    color = 0;
}

LinearStrokesTemplateData::~LinearStrokesTemplateData() = default;

vxGraphics LinearStrokesTemplateData::create()
{
    return handle(new LinearStrokesTemplateData);
}

LinearStrokesTemplateData *LinearStrokesTemplateData::of(const vxGraphics &object)
{
    return object && object->classId() == Code ? object.as<LinearStrokesTemplateData>() : nullptr;
}

// Properties ------------------------------------------------------------------------------------

double LinearStrokesTemplateData::doubleProperty(quint32 id, double defaultValue) const
{
    switch (id) {
    case IntervalId:
        return interval / PointsPerMm;
    case AngleId:
        return angle;
    case MiddleId:
        return vert_disp;
    case DispersionId:
        return dispersion;
    default:
        return StrokesTemplateData::doubleProperty(id, defaultValue);
    }
}

void LinearStrokesTemplateData::setDoubleProperty(quint32 id, double value)
{
    double *field = nullptr;
    double stored = value;
    switch (id) {
    case IntervalId:
        // No spacing is not a spacing; NaN and infinity would leave the lines undefined.
        if (!(value > 0.0) || !std::isfinite(value))
            return;
        field = &interval;
        stored = value * PointsPerMm;
        break;
    case AngleId:
        field = &angle;
        break;
    case MiddleId:
        field = &vert_disp;
        break;
    case DispersionId:
        field = &dispersion;
        break;
    default:
        StrokesTemplateData::setDoubleProperty(id, value);
        return;
    }
    // Written as a plain comparison so that a NaN on either side counts as a change.
    if (*field == stored)
        return;
    *field = stored;
    invalidate(Invalidation::BaseLevel);
}

QList<int> LinearStrokesTemplateData::propertyIds() const
{
    QList<int> ids = StrokesTemplateData::propertyIds();
    // A strokes clone takes its lines from its source: its own parameters would change nothing.
    if (!is_clone_strokes)
        ids << int(AngleId) << int(IntervalId) << int(DispersionId) << int(MiddleId);
    return ids;
}

quint64 LinearStrokesTemplateData::parameterSignature() const
{
    // The product wraps in 32 bits on purpose: signatures written by earlier versions match.
    const quint32 typePart = quint32(classId() * 100000000u);
    const double sum =
        double(typePart) + angle * 1e6 + interval * 1e4 + vert_disp * 1e3 + dispersion * 100.0;
    // Converting a value outside the 64-bit range is undefined; such parameters share the type
    // part alone.
    constexpr double limit = 9.2e18;
    if (!(sum > -limit && sum < limit))
        return typePart;
    return quint64(qint64(sum));
}

// Files -----------------------------------------------------------------------------------------

void LinearStrokesTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                         XmlIoContext *context)
{
    StrokesTemplateData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("angle"), angle);
    element.setAttribute(QStringLiteral("interval"), interval);
    element.setAttribute(QStringLiteral("vert_disp"), vert_disp);
    element.setAttribute(QStringLiteral("dispersion"), dispersion);
}

bool LinearStrokesTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!StrokesTemplateData::readXml(element, context))
        return false;
    angle = FormulaKinds::readDouble(element, QStringLiteral("angle"), 0.0);
    interval = FormulaKinds::readDouble(element, QStringLiteral("interval"), DefaultInterval);
    vert_disp = FormulaKinds::readDouble(element, QStringLiteral("vert_disp"), 0.0);
    dispersion = FormulaKinds::readDouble(element, QStringLiteral("dispersion"), 0.0);
    return true;
}

bool LinearStrokesTemplateData::readStream(ObjStreamReader &reader)
{
    if (!StrokesTemplateData::readStream(reader))
        return false;
    double readAngle = 0.0;
    double readInterval = 0.0;
    double readMiddle = 0.0;
    double readDispersion = 0.0;
    double unused = 0.0;
    // Three flags and six ints that the kind no longer uses lie between the two pairs.
    if (!reader.readDouble(readAngle) || !reader.readDouble(readInterval) ||
        !reader.skipBytes(3 + 6 * 4) || !reader.readDouble(readMiddle) ||
        !reader.readDouble(readDispersion) || !reader.readDouble(unused))
        return false;
    // As in the XML files, a NaN or infinite parameter reads as the default: the lines would have
    // no place.
    auto finiteOr = [](double value, double fallback) {
        return std::isfinite(value) ? value : fallback;
    };
    angle = finiteOr(readAngle, 0.0);
    interval = finiteOr(readInterval, DefaultInterval);
    vert_disp = finiteOr(readMiddle, 0.0);
    dispersion = finiteOr(readDispersion, 0.0);
    return true;
}

// Generation ------------------------------------------------------------------------------------

void LinearStrokesTemplateData::prepare(StrokesRenderContext &)
{
    // Older files and streams may carry no spacing at all.
    if (!(interval > 0.0) || !std::isfinite(interval))
        interval = DefaultInterval;
}

double LinearStrokesTemplateData::sideLength(const CubicSegmentList &side)
{
    double length = 0.0;
    for (int i = 1; i < side.size() - 1; ++i)
        length += side.at(i).length(10);
    return length;
}

QRectF LinearStrokesTemplateData::rectFromSides(const CubicSegmentList &firstRow,
                                                const CubicSegmentList &lastRow,
                                                const CubicSegmentList &firstColumn,
                                                const CubicSegmentList &lastColumn)
{
    const double width = (sideLength(firstRow) + sideLength(lastRow)) / 2.0;
    const double height = (sideLength(firstColumn) + sideLength(lastColumn)) / 2.0;
    return QRectF(0.0, 0.0, width, height);
}

QRectF LinearStrokesTemplateData::formTemplateRect(const StrokesRenderContext &context) const
{
    const FormCalculator *form = context.form;
    if (!form || form->rowEdges.isEmpty() || form->columnEdges.isEmpty())
        return template_rect;
    // The outer edges of the form, extended as the form's side records are. The cell cache of
    // the form is not used: on the render thread's copy it belongs to no cell yet, and on a form
    // of several cells it would describe one cell only.
    auto side = [](const vxGraphics &edge) {
        return CurveSegments(FormCalculator::extendedEdge(edge)).segmentList();
    };
    return rectFromSides(side(form->rowEdges.first()), side(form->rowEdges.last()),
                         side(form->columnEdges.first()), side(form->columnEdges.last()));
}

void LinearStrokesTemplateData::generate(StrokesRenderContext &context)
{
    generateLines(formTemplateRect(context), interval * context.intervalMul,
                  angle + context.rotationMul);
}

bool LinearStrokesTemplateData::clipLine(const QLineF &line, const QRectF &rect, QLineF &inside)
{
    const double x0 = line.x1();
    const double y0 = line.y1();
    const double dx = line.dx();
    const double dy = line.dy();
    double t0 = 0.0;
    double t1 = 1.0;
    // Each edge cuts the parameter range [t0, t1] of the points on its inner side.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - rect.left(), rect.right() - x0, y0 - rect.top(), rect.bottom() - y0};
    for (int k = 0; k < 4; ++k) {
        if (!(q[k] == q[k]))
            return false;
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0) {
            if (t > t0)
                t0 = t;
        } else if (t < t1) {
            t1 = t;
        }
        if (!(t0 <= t1))
            return false;
    }
    inside = QLineF(line.pointAt(t0), line.pointAt(t1));
    return true;
}

void LinearStrokesTemplateData::generateLines(const QRectF &rect, double spacing, double degrees)
{
    baseDirty = false;
    basreliefDirty = continuityDirty = thicknessDirty = colorDirty = true;
    template_rect = rect;

    const double extent = std::max(rect.width(), rect.height());
    // Without a finite extent there is no count of lines to draw.
    if (!std::isfinite(extent) || extent < 0.0)
        return;
    double a = spacing;
    if (!(a > 0.0))
        a = FallbackSpacing;
    const double offset = a * vert_disp / 100.0;
    int half = 0;
    const double wanted = 2.0 * extent / a;
    if (wanted > MaxLinesPerSide) {
        half = MaxLinesPerSide;
        a = 2.0 * extent / MaxLinesPerSide;
    } else {
        half = int(wanted);
    }
    const int last = offset != 0.0 ? half - 1 : half;

    const QColor pen = QColor::fromRgb(QRgb(color & 0x00ffffffu));
    const QColor brush(Qt::transparent);
    vxGraphics lines = GraphicsGroupData::create();
    auto *group = lines.as<GraphicsGroupData>();
    CurveNodeList nodes(2);
    for (int i = -half; i <= last; ++i) {
        const double y = i * a + offset;
        nodes[0] = CurveNode(-2.0 * extent, y, NodeKind::Anchor);
        nodes[1] = CurveNode(2.0 * extent, y, NodeKind::Anchor);
        group->append(CurveData::fromNodes(nodes, false, pen, brush));
    }
    group->markChanged();
    updateObject(lines);
    postUpdateObject(lines);
    group->setTransform(QTransform().rotate(-degrees));

    if (!source_curves)
        return;
    auto *target = source_curves.as<GraphicsGroupData>();
    for (const vxGraphics &curveHandle : group->childList()) {
        auto *curve = curveHandle.as<CurveData>();
        curve->scatter(dispersion);
        if (curve->nodes.size() != 2)
            continue;
        const QLineF line(curve->nodes.at(0).point(), curve->nodes.at(1).point());
        QLineF inside;
        if (!clipLine(line, rect, inside))
            continue;
        if (inside == line) {
            curve->refresh();
            target->append(curveHandle);
        } else {
            nodes[0] = CurveNode(inside.p1(), NodeKind::Anchor);
            nodes[1] = CurveNode(inside.p2(), NodeKind::Anchor);
            vxGraphics piece = CurveData::fromNodes(nodes, false, pen, brush);
            piece.as<CurveData>()->refresh();
            target->append(piece);
        }
    }
    resetSourceCurves();
}
