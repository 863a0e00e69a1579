/*
 * Draws straight rays about a shiftable centre, clips them to the template rect and keeps them as
 * two-node curves mapped into the unit square. Properties, XML or the stream fill the centre, the
 * inner radius and the two flags, and a changed property invalidates the base level. A generation
 * runs from generate to generateRays, which lets fixedRays or automaticRays collect the lines
 * before it clips, converts and maps them. Irregularities come from sines of a ray's index, so
 * equal settings give equal rays. The linear base handles the remaining ids, and its saved data is
 * read before this kind's.
 */
#include "templates/RadialStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "strokes/InvalidationLevels.h"
#include "templates/FormulaKindSupport.h"

#include <QColor>
#include <QDomElement>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace FormulaKinds;

namespace {

// Angles of the automatic mode are told apart by their value in ten-thousandths of a radian.
constexpr int AngleKeys = 62833;

} // namespace

RadialStrokesTemplateData::RadialStrokesTemplateData()
{
    caption = QStringLiteral("Radial");
}

vxGraphics RadialStrokesTemplateData::create()
{
    return handle(new RadialStrokesTemplateData);
}

// Null for an empty handle and for an object whose class id is not exactly Code, so the result
// doubles as a type test.
RadialStrokesTemplateData *RadialStrokesTemplateData::of(const vxGraphics &object)
{
    return object && object->classId() == Code ? object.as<RadialStrokesTemplateData>()
                                               : nullptr;
}

int RadialStrokesTemplateData::intProperty(quint32 id, int defaultValue) const
{
    switch (id) {
    case AutoId:
        return autoMode ? 1 : 0;
    case AutoRndId:
        return auto_rnd ? 1 : 0;
    default:
        return LinearStrokesTemplateData::intProperty(id, defaultValue);
    }
}

void RadialStrokesTemplateData::setIntProperty(quint32 id, int value)
{
    bool *field = nullptr;
    switch (id) {
    case AutoId:
        field = &autoMode;
        break;
    case AutoRndId:
        field = &auto_rnd;
        break;
    default:
        LinearStrokesTemplateData::setIntProperty(id, value);
        return;
    }
    // Every nonzero value means true: 5 written over a set flag changes nothing and invalidates
    // nothing.
    if (*field == (value != 0))
        return;
    *field = value != 0;
    invalidate(Invalidation::BaseLevel);
}

double RadialStrokesTemplateData::doubleProperty(quint32 id, double defaultValue) const
{
    switch (id) {
    case CenterXId:
        return cx;
    case CenterYId:
        return cy;
    case RadiusId:
        return r0;
    default:
        return LinearStrokesTemplateData::doubleProperty(id, defaultValue);
    }
}

void RadialStrokesTemplateData::setDoubleProperty(quint32 id, double value)
{
    double *field = nullptr;
    switch (id) {
    case CenterXId:
        field = &cx;
        break;
    case CenterYId:
        field = &cy;
        break;
    case RadiusId:
        field = &r0;
        break;
    default:
        LinearStrokesTemplateData::setDoubleProperty(id, value);
        return;
    }
    // The comparison is exact, and a NaN equals nothing, so storing one always invalidates. No
    // range is checked here.
    if (*field == value)
        return;
    *field = value;
    invalidate(Invalidation::BaseLevel);
}

QList<int> RadialStrokesTemplateData::propertyIds() const
{
    // A strokes clone takes its rays from its source: it lists the engraving groups alone.
    QList<int> ids = StrokesTemplateData::propertyIds();
    if (!is_clone_strokes) {
        // Prepending Y before X leaves X first. The list starts from the general strokes class and
        // bypasses the linear one, so the linear ids that apply here are named one by one.
        ids.prepend(int(CenterYId));
        ids.prepend(int(CenterXId));
        ids << int(IntervalId) << int(DispersionId) << int(MiddleId) << int(RadiusId)
            << int(AutoId) << int(AutoRndId);
    }
    return ids;
}

quint64 RadialStrokesTemplateData::parameterSignature() const
{
    // The inner radius does not enter: templates that differ in it alone share one control.
    const quint32 typePart = signatureTypePart(classId(), 1000000000u);
    // The angle counts here although generate does not pass it to the rays.
    const double sum = double(typePart) + angle * 1e8 + interval * 1e7 + vert_disp * 1e6 +
                       dispersion * 1e5 + cx * 1e4 + cy * 100.0 + (autoMode ? 10.0 : 0.0) +
                       (auto_rnd ? 1.0 : 0.0);
    return signatureOf(typePart, sum);
}

void RadialStrokesTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                         XmlIoContext *context)
{
    LinearStrokesTemplateData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("cx"), cx);
    element.setAttribute(QStringLiteral("cy"), cy);
    element.setAttribute(QStringLiteral("r0"), r0);
    element.setAttribute(QStringLiteral("auto"), autoMode ? 1 : 0);
    element.setAttribute(QStringLiteral("auto_rnd"), auto_rnd ? 1 : 0);
}

bool RadialStrokesTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!LinearStrokesTemplateData::readXml(element, context))
        return false;
    // Absent attributes read as 0 or false: the fixed mode, centred on the rect.
    cx = readDouble(element, QStringLiteral("cx"), 0.0);
    cy = readDouble(element, QStringLiteral("cy"), 0.0);
    r0 = readDouble(element, QStringLiteral("r0"), 0.0);
    autoMode = element.attribute(QStringLiteral("auto"), QStringLiteral("0")).toInt() != 0;
    auto_rnd = element.attribute(QStringLiteral("auto_rnd"), QStringLiteral("0")).toInt() != 0;
    return true;
}

bool RadialStrokesTemplateData::readStream(ObjStreamReader &reader)
{
    if (!LinearStrokesTemplateData::readStream(reader))
        return false;
    double x = 0.0;
    double y = 0.0;
    double inner = 0.0;
    quint8 automatic = 0;
    quint8 jittered = 0;
    // Everything goes into locals first, so a stream that ends early leaves the fields of this
    // class unchanged, though the base may already have taken its own. Without the skipped byte
    // the next read would begin one byte too soon.
    if (!reader.readDouble(x) || !reader.readDouble(y) || !reader.readDouble(inner) ||
        !reader.readByte(automatic) || !reader.readByte(jittered) || !reader.skipBytes(1))
        return false;
    cx = finiteOr(x, 0.0);
    cy = finiteOr(y, 0.0);
    r0 = finiteOr(inner, 0.0);
    autoMode = automatic != 0;
    auto_rnd = jittered != 0;
    return true;
}

void RadialStrokesTemplateData::generate(StrokesRenderContext &context)
{
    generateRays(templateRectOf(context, template_rect), interval * context.intervalMul);
}

void RadialStrokesTemplateData::fixedRays(const QPointF &centre, double farthest, double a,
                                          QVector<QLineF> &rays) const
{
    const double inner = r0 * PointsPerMmOfCentre;
    // The number of rays that lie one spacing apart on the circle through the farthest corner: a
    // radius of 100 and a spacing of 1 give 628.
    const double wanted = std::round(farthest * 2.0 * M_PI / a);
    // No ray fits (the step would be infinite), or the count has no value.
    if (!(wanted >= 1.0))
        return;
    // The cap is applied while the number is still a double, because converting a huge or infinite
    // one to int is undefined.
    const int count = int(std::min(wanted, double(MaxRays)));
    const double step = 2.0 * M_PI / count;
    for (int k = 0; k <= count; ++k) {
        const double base = k * step;
        if (!(std::abs(base) < 6.282185307179586))
            break;
        // With auto_rnd the start varies between 0.1 and 1.9 times the inner radius; a zero radius
        // leaves nothing to vary.
        double start = inner;
        if (auto_rnd)
            start = inner + std::sin((k + base) * 29384.0) * 0.9 * inner;
        // vert_disp is a percentage of one step, so 50 turns all rays by half a step; dispersion
        // is the largest deviation of a single ray, in radians.
        const double t = base + step * vert_disp / 100.0 + dispersion * std::sin((k + base) * 1974.0);
        // Angle 0 points towards smaller y here, whereas automaticRays measures from the x axis.
        const double s = std::sin(t);
        const double c = std::cos(t);
        rays.append(QLineF(centre.x() + start * s, centre.y() - start * c,
                           centre.x() + farthest * s, centre.y() - farthest * c));
    }
}

// Each level starts at the radius where its n rays are one spacing apart, plus the inner radius.
// With a spacing of 1, no inner radius and a farthest corner at 7, levels of 4, 8, 16 and 32 start
// at 0.64, 1.27, 2.55 and 5.09; then 7 is no longer above 1.5 x 5.09. Dispersion has no effect in
// this mode.
void RadialStrokesTemplateData::automaticRays(const QPointF &centre, double farthest, double a,
                                              QVector<QLineF> &rays) const
{
    // The inner radius is in millimetres in this mode too.
    const double inner = r0 * PointsPerMmOfCentre;
    std::vector<char> used(AngleKeys, 0);
    int n = 4;
    double radius = 0.0;
    do {
        radius = a * n / (2.0 * M_PI) + inner;
        for (int j = 0; j < n; ++j) {
            const double t = (j + 1) * 2.0 * M_PI / n;
            const int key = int(t * 1e4);
            // Every second angle of a level was drawn by the level before and is skipped by its
            // key. At n = 8 the first angle has the free key 7853, the second has 15707, taken at
            // n = 4.
            if (key < 0 || key >= AngleKeys || used[size_t(key)])
                continue;
            used[size_t(key)] = 1;
            double start = radius;
            if (auto_rnd)
                start = radius + std::sin(j + radius) * radius * 0.25;
            const double s = std::sin(t);
            const double c = std::cos(t);
            rays.append(QLineF(centre.x() + start * c, centre.y() + start * s,
                               centre.x() + farthest * c, centre.y() + farthest * s));
        }
        n *= 2;
        // A level of more rays than the bound is not made: the levels double, and a radius
        // that never grows (no spacing, a huge negative inner radius) would double them for
        // ever.
    } while (farthest > 1.5 * radius && n <= MaxRays);

    if (!rays.isEmpty() && vert_disp > 0.0) {
        // n was doubled once more after the last level, so 100 percent is two steps of that level:
        // after 32 rays n is 64, and a vert_disp of 50 turns everything by 2 pi / 32, one step.
        const double turn = vert_disp * 8.0 * M_PI / (100.0 * n);
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        auto rotated = [&](const QPointF &p) {
            const double dx = p.x() - centre.x();
            const double dy = p.y() - centre.y();
            return QPointF(dx * c - dy * s + centre.x(), dx * s + dy * c + centre.y());
        };
        for (QLineF &ray : rays)
            ray = QLineF(rotated(ray.p1()), rotated(ray.p2()));
    }
}

void RadialStrokesTemplateData::generateRays(const QRectF &rect, double spacing)
{
    // The flags are set before the early return, so a call without source curves still leaves
    // baseDirty false. The later stages become dirty because they build on the rays replaced here.
    baseDirty = false;
    basreliefDirty = continuityDirty = thicknessDirty = colorDirty = true;
    template_rect = rect;
    if (!source_curves)
        return;
    auto *target = source_curves.as<GraphicsGroupData>();
    target->clear();

    // A positive cy moves the centre towards smaller y, hence the minus.
    const QPointF centre(rect.x() + rect.width() / 2.0 + cx * PointsPerMmOfCentre,
                         rect.y() + rect.height() / 2.0 - cy * PointsPerMmOfCentre);
    const double farthest = farthestCorner(centre, rect);
    double a = spacing;
    // The negated test also replaces a NaN spacing, which a plain a <= 0 would let through.
    if (!(a > 0.0))
        a = FallbackSpacing;

    QVector<QLineF> rays;
    if (autoMode)
        automaticRays(centre, farthest, a, rays);
    else
        fixedRays(centre, farthest, a, rays);

    CurveNodeList nodes(2);
    const QColor none(0, 0, 0, 0);
    for (const QLineF &ray : qAsConst(rays)) {
        QLineF inside;
        // A ray can miss the rect altogether, for instance when the centre is shifted outside it.
        if (!clipLine(ray, rect, inside))
            continue;
        nodes[0] = CurveNode(inside.p1(), NodeKind::Anchor);
        nodes[1] = CurveNode(inside.p2(), NodeKind::Anchor);
        vxGraphics piece = CurveData::fromNodes(nodes, false, Qt::black, none);
        piece.as<CurveData>()->refresh();
        target->append(piece);
    }
    // Curves that could not be mapped are still in the rect's coordinates, so they are not kept.
    if (!mapRectToUnitSquare(source_curves, rect, unitRect))
        resetSourceCurves();
}
