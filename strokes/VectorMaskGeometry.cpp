#include "strokes/VectorMaskGeometry.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "strokes/ClipperPaths.h"
#include "strokes/CurvePiece.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Mask curves are flattened within this distance (points) for clipping.
constexpr double FlatteningTolerance = 0.05;
// Coordinates (points) beyond this are refused: scaled, they stay in the range where the
// clipping library uses plain 64-bit arithmetic.
constexpr double CoordinateLimit = 1.0e6;
constexpr double ClipperScale = 1000.0;
// Changes of the area below this (square points) are no change.
constexpr double AreaTolerance = 0.01 * ClipperScale * ClipperScale;
constexpr double PieceDensity = 0.5;
const QColor MaskPen = QColor(0xffa4cdfdu);

CurveData *maskCurveOf(const vxGraphics &object)
{
    return object ? dynamic_cast<CurveData *>(object.data()) : nullptr;
}

bool finiteNodes(const CurveData &curve)
{
    for (const CurveNode &node : curve.nodes) {
        if (!std::isfinite(node.x) || !std::isfinite(node.y))
            return false;
    }
    return true;
}

// A curve as the combination sees it: a closed plain copy (the piece and extraction code works
// on plain curves, and every mask curve counts as closed) and its flattened polygon.
struct Outline
{
    vxGraphics closedCopy;
    ClipperLib::Path path;
    bool usable = false;
};

Outline outlineOf(const vxGraphics &object)
{
    Outline outline;
    const CurveData *curve = maskCurveOf(object);
    if (!curve || curve->nodes.size() < 2)
        return outline;
    const vxGraphics copy =
        CurveData::fromNodes(curve->nodes, true, curve->penColor(), curve->brushColor());
    CurveData *closed = copy.as<CurveData>();
    closed->refresh();
    QPolygonF polygon;
    if (!flattenCurve(*closed, FlatteningTolerance, CoordinateLimit, polygon) || polygon.size() < 3)
        return outline;
    const ClipperLib::Paths paths = polygonToClipperPath(polygon, ClipperScale);
    if (paths.empty())
        return outline;
    outline.closedCopy = copy;
    outline.path = paths.front();
    outline.usable = true;
    return outline;
}

// The area the curve covers under the winding rule, and whether the curve is simple: it
// neither crosses itself nor winds twice round any point. False when the library fails.
bool analyse(const ClipperLib::Path &path, double &area, bool &simple)
{
    ClipperLib::Paths parts;
    try {
        ClipperLib::SimplifyPolygon(path, parts, ClipperLib::pftNonZero);
    } catch (...) {
        return false;
    }
    area = 0.0;
    for (const ClipperLib::Path &part : parts)
        area += std::abs(ClipperLib::Area(part));
    simple =
        parts.size() == 1 && std::abs(area - std::abs(ClipperLib::Area(path))) <= AreaTolerance;
    return true;
}

// Twice the area enclosed by the polygon, positive when it turns the way of the y axis from the
// x axis.
double signedArea(const QPolygonF &polygon)
{
    double sum = 0.0;
    const int n = polygon.size();
    for (int i = 0; i < n; ++i) {
        const QPointF &p = polygon.at(i);
        const QPointF &q = polygon.at(i + 1 < n ? i + 1 : 0);
        sum += p.x() * q.y() - q.x() * p.y();
    }
    return sum;
}

double netArea(const ClipperLib::Paths &paths)
{
    double area = 0.0;
    for (const ClipperLib::Path &path : paths)
        area += ClipperLib::Area(path);
    return area;
}

// The usable mask curves that lie inside q (every node inside its path), except the one at
// `except`, are left out of the list.
QVector<vxGraphics> withoutCurvesInside(const QVector<vxGraphics> &curves,
                                        const QVector<Outline> &outlines, const CurveData &q,
                                        int except)
{
    QVector<vxGraphics> kept;
    kept.reserve(curves.size() + 1);
    for (int i = 0; i < curves.size(); ++i) {
        if (i != except && outlines.at(i).usable && q.containsCurve(curves.at(i)))
            continue;
        kept.append(curves.at(i));
    }
    return kept;
}

void takeLook(CurveData &to, const vxGraphics &from)
{
    if (const CurveData *source = maskCurveOf(from)) {
        to.setPenColor(source->penColor());
        to.setBrushColor(source->brushColor());
        to.setOpacity(source->opacity);
    }
}

// The combination through the crossings of q with the mask curves, which keeps the curves as
// drawn: when q crosses nothing it is added or removes what it encloses; when it crosses one
// mask curve twice the two are spliced into one curve. False when q crosses the mask otherwise.
// `appended` tells whether q itself went into the list.
bool combineByCrossings(const QVector<vxGraphics> &curves, const QVector<Outline> &outlines,
                        const vxGraphics &curve, const Outline &qOutline,
                        MaskCurveList::Operation operation, QVector<vxGraphics> &result,
                        bool &appended)
{
    const vxGraphics &qc = qOutline.closedCopy;
    const CurveData *q = qc.as<CurveData>();
    CurvePieceList pieces;
    for (int k = 0; k < outlines.size(); ++k) {
        if (outlines.at(k).usable)
            pieces += curveToPieces(outlines.at(k).closedCopy, 0, PieceDensity, k);
    }
    pieces += curveToPieces(qc, 1, PieceDensity, -1);
    CurveCrossingList crossings;
    findCurveCrossings(pieces, crossings, true);

    const bool inside = maskCurvesPath(curves).contains(q->nodes.first().point());
    // For a union the part of q outside the mask is kept, for a difference the part inside.
    const bool keepsStartSide = (operation == MaskCurveList::Unite) != inside;
    appended = false;

    if (crossings.isEmpty()) {
        // Whatever q encloses is covered by a union and cut away by a difference.
        result = withoutCurvesInside(curves, outlines, *q, -1);
        if (keepsStartSide) {
            result.append(curve);
            appended = true;
        }
        return true;
    }
    if (crossings.size() != 2 || crossings.at(0).listIndexA != crossings.at(1).listIndexA)
        return false;

    const int bIndex = crossings.at(0).listIndexA;
    const vxGraphics &bc = outlines.at(bIndex).closedCopy;
    const CurveData *b = bc.as<CurveData>();
    const int nq = q->segmentCount;
    const int nb = b->segmentCount;
    auto onQ = [nq](const CurveCrossing &c) { return c.tB * nq / c.countB; };
    auto onB = [nb](const CurveCrossing &c) { return c.tA * nb / c.countA; };
    double f = onQ(crossings.at(0));
    double g = onQ(crossings.at(1));
    if (f > g)
        std::swap(f, g);
    double i = onB(crossings.at(0));
    double j = onB(crossings.at(1));
    if (i > j)
        std::swap(i, j);

    const vxGraphics p =
        keepsStartSide ? CurveSegments(qc).extract(g, nq + f) : CurveSegments(qc).extract(f, g);
    // The part of b outside q.
    const vxGraphics k = q->path().contains(b->nodes.first().point())
                             ? CurveSegments(bc).extract(i, j)
                             : CurveSegments(bc).extract(j, nb + i);
    CurveData *piece = p.as<CurveData>();
    CurveData *kept = k.as<CurveData>();
    if (piece->nodes.isEmpty() || kept->nodes.isEmpty())
        return false;
    const QPointF joint = kept->nodes.last().point();
    const QPointF toFirst = piece->nodes.first().point() - joint;
    const QPointF toLast = piece->nodes.last().point() - joint;
    if (std::hypot(toFirst.x(), toFirst.y()) > std::hypot(toLast.x(), toLast.y()))
        reverseCurve(p);
    kept->nodes += piece->nodes;
    kept->setClosed(true);
    takeLook(*kept, curves.at(bIndex));
    kept->refresh();

    // Curves inside q besides b are covered by a union and cut away by a difference.
    result = withoutCurvesInside(curves, outlines, *q, bIndex);
    result.removeOne(curves.at(bIndex));
    result.append(k);
    return true;
}

// The flattened polygons of the usable curves, after the orientation pass that the mask will
// get, worked on copies so that the curves themselves stay as they are.
ClipperLib::Paths sortedOutlines(const QVector<vxGraphics> &curves)
{
    QVector<vxGraphics> copies;
    for (const vxGraphics &object : curves) {
        if (const CurveData *c = maskCurveOf(object))
            copies.append(c->clone());
    }
    sortMaskCurves(copies);
    ClipperLib::Paths paths;
    for (const vxGraphics &copy : qAsConst(copies)) {
        const Outline outline = outlineOf(copy);
        if (outline.usable) {
            // outlineOf closes a copy of the copy; its direction is the sorted one.
            paths.push_back(outline.path);
        }
    }
    return paths;
}

// Whether the curves cover exactly the area given, each piece of it once: the region agrees,
// and so does the sum of the curves' signed areas (overlapping curves would count twice, and a
// later orientation pass could turn one of them into a hole).
bool coversExactly(const QVector<vxGraphics> &curves, const ClipperLib::Paths &area,
                   double tolerance)
{
    const ClipperLib::Paths paths = sortedOutlines(curves);
    ClipperLib::Paths difference;
    try {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        clipper.AddPaths(area, ClipperLib::ptClip, true);
        if (!clipper.Execute(ClipperLib::ctXor, difference, ClipperLib::pftNonZero,
                             ClipperLib::pftNonZero))
            return false;
    } catch (...) {
        return false;
    }
    return std::abs(netArea(difference)) <= tolerance &&
           std::abs(netArea(paths) - netArea(area)) <= tolerance;
}

// Union or difference of the flattened polygons under the winding rule: the area before and
// after, false when the library fails.
bool clipOutlines(const QVector<Outline> &outlines, const Outline &qOutline,
                  MaskCurveList::Operation operation, ClipperLib::Paths &before,
                  ClipperLib::Paths &after)
{
    ClipperLib::Paths subject;
    for (const Outline &outline : outlines) {
        if (outline.usable)
            subject.push_back(outline.path);
    }
    try {
        // The library answers false for a clip of nothing: an empty mask covers no area.
        before.clear();
        ClipperLib::Clipper united;
        united.AddPaths(subject, ClipperLib::ptSubject, true);
        if (!subject.empty() && !united.Execute(ClipperLib::ctUnion, before,
                                                ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            return false;
        ClipperLib::Clipper combined;
        combined.AddPaths(subject, ClipperLib::ptSubject, true);
        combined.AddPath(qOutline.path, ClipperLib::ptClip, true);
        const ClipperLib::ClipType type =
            operation == MaskCurveList::Unite ? ClipperLib::ctUnion : ClipperLib::ctDifference;
        return combined.Execute(type, after, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    } catch (...) {
        return false;
    }
}

// The clipped area as polyline curves, after the curves that could not be flattened (kept as
// they are), with the look of the first mask curve (or of q).
QVector<vxGraphics> clippedCurves(const QVector<vxGraphics> &curves,
                                  const QVector<Outline> &outlines, const vxGraphics &curve,
                                  const ClipperLib::Paths &area)
{
    QVector<vxGraphics> result;
    vxGraphics look = curve;
    for (int k = 0; k < outlines.size(); ++k) {
        if (!outlines.at(k).usable && curves.at(k))
            result.append(curves.at(k));
        else if (outlines.at(k).usable && look == curve)
            look = curves.at(k);
    }
    QPainterPath path;
    for (const QPolygonF &polygon : clipperPathsToPolygons(area, ClipperScale)) {
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    const CurveData *source = maskCurveOf(look);
    QVector<vxGraphics> made;
    CurveData::fromPainterPath(path, made, true, source->penColor(), source->brushColor(),
                               source->opacity);
    for (const vxGraphics &c : qAsConst(made))
        c.as<CurveData>()->refresh();
    return result + made;
}

} // namespace

bool isMaskCurve(const vxGraphics &object)
{
    return maskCurveOf(object) != nullptr;
}

QPainterPath maskCurvesPath(const QVector<vxGraphics> &curves)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const vxGraphics &object : curves) {
        const CurveData *curve = maskCurveOf(object);
        if (curve && finiteNodes(*curve))
            path.addPath(curve->path());
    }
    return path;
}

bool combineMaskCurve(QVector<vxGraphics> &curves, const vxGraphics &curve,
                      MaskCurveList::Operation operation)
{
    if (operation != MaskCurveList::Unite && operation != MaskCurveList::Subtract)
        return false;
    // A mask curve combined with its own mask would be changed while it is read.
    CurveData *q = maskCurveOf(curve);
    if (!q || curves.contains(curve))
        return false;
    const Outline qOutline = outlineOf(curve);
    double qArea = 0.0;
    bool simple = false;
    if (!qOutline.usable || !analyse(qOutline.path, qArea, simple) || qArea <= AreaTolerance)
        return false;

    // The mask is read as it is meant: holes turned against the curves around them.
    sortMaskCurves(curves);
    QVector<Outline> outlines;
    outlines.reserve(curves.size());
    for (const vxGraphics &c : qAsConst(curves))
        outlines.append(outlineOf(c));

    // The library's result is the referee: it says whether the area changes, and it stands
    // wherever the crossings do not give the same area (several crossings, several curves
    // crossed, a curve crossing itself, crossings the piece search missed at a shared corner).
    ClipperLib::Paths before;
    ClipperLib::Paths after;
    if (!clipOutlines(outlines, qOutline, operation, before, after))
        return false;
    const double change = netArea(after) - netArea(before);
    if (operation == MaskCurveList::Unite ? change <= AreaTolerance : change >= -AreaTolerance)
        return false;

    QVector<vxGraphics> result;
    bool appended = false;
    const double tolerance = AreaTolerance * 100.0 + 0.002 * (std::abs(netArea(after)) + qArea);
    if (simple &&
        combineByCrossings(curves, outlines, curve, qOutline, operation, result, appended) &&
        coversExactly(result, after, tolerance)) {
        if (appended) {
            q->setClosed(true);
            q->refresh();
        }
    } else {
        result = clippedCurves(curves, outlines, curve, after);
    }
    curves = result;
    sortMaskCurves(curves);
    return true;
}

void sortMaskCurves(const QVector<vxGraphics> &curves)
{
    struct Entry
    {
        CurveData *curve;
        double area;
        int direction; // sign of the signed area, 0 for a curve without one
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(curves.size()));
    QPolygonF polygon;
    for (const vxGraphics &object : curves) {
        CurveData *curve = maskCurveOf(object);
        if (!curve)
            continue;
        if (!curve->closed) {
            curve->setClosed(true);
            curve->refresh();
        }
        // The direction comes from the area of the drawn outline: counting the turns between
        // nodes gets concave curves wrong (a hole bitten by a circle turns more often against
        // its direction than with it). A curve that cannot be flattened has no area.
        double area = 0.0;
        if (flattenCurve(*curve, FlatteningTolerance, CoordinateLimit, polygon))
            area = signedArea(polygon);
        entries.push_back({curve, std::abs(area), (area > 0.0) - (area < 0.0)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.area > b.area; });

    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        const QRectF outerBounds = entries[i].curve->boundingRect();
        for (size_t j = i + 1; j < entries.size(); ++j) {
            Entry &inner = entries[j];
            if (inner.direction == 0 || inner.direction != entries[i].direction ||
                !outerBounds.contains(inner.curve->boundingRect()))
                continue;
            inner.curve->reverse();
            // The cached path and area belong to the old direction.
            inner.curve->refresh();
            inner.curve->markChanged();
            inner.direction = -inner.direction;
        }
    }
    for (const Entry &entry : entries)
        entry.curve->setPenColor(MaskPen);
}

void registerVectorMaskGeometry()
{
    MaskCurveList::Geometry geometry;
    geometry.acceptsCurve = isMaskCurve;
    geometry.path = maskCurvesPath;
    geometry.combine = combineMaskCurve;
    geometry.sort = sortMaskCurves;
    MaskCurveList::setGeometry(geometry);
}
