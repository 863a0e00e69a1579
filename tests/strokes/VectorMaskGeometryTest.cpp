/*
 * Checks that uniting curves with a vector mask, or subtracting them from it, leaves the right
 * filled area, and that unusable curves do no harm. Small helpers build closed curves. The main
 * test combines them through a mask and compares the result, pixel by pixel, with two independent
 * references: the clipping library and Qt's own path booleans. Areas are read under the non-zero
 * winding rule, so a hole exists only where a curve turns against the one around it; that is why
 * masks are sorted before their holes are read. Later tests cover sorting, the conversion to and
 * from the library's integer paths, flattening, and which objects count as mask curves.
 */
#include "strokes/VectorMaskGeometry.h"
#include "curves/CurveData.h"
#include "curves/MeshRndRoundedRectMaskData.h"
#include "curves/ShapeData.h"
#include "model/GraphicsGroupData.h"
#include "model/MaskCurveList.h"
#include "model/XmlIoContext.h"
#include "strokes/ClipperPaths.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Counts change notifications, so a test can demand exactly one for a combination that succeeds
// and none for one that is refused.
class CountingMask : public MaskCurveList
{
public:
    void maskChanged() override { ++changes; }
    int changes = 0;
};

// Returns only the first curve that the path yields, so callers pass a path with a single outline.
vxGraphics pathCurve(const QPainterPath &path)
{
    QVector<vxGraphics> out;
    CurveData::fromPainterPath(path, out, true, Qt::black, QColor(0, 0, 0, 0), 1.0);
    vxGraphics curve = out.value(0);
    curve.as<CurveData>()->refresh();
    return curve;
}

// Qt builds an ellipse from cubic Beziers, so this curve has control nodes; the test that looks
// for them after a splice depends on it.
vxGraphics circle(double cx, double cy, double r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return pathCurve(path);
}

// With positive sizes the corners run in the same order each time, so two nested squares turn the
// same way and the inner one is no hole until the mask is sorted.
vxGraphics square(double x, double y, double w, double h)
{
    vxGraphics curve = CurveData::fromPoints(
        {QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)}, true,
        Qt::black, QColor(0, 0, 0, 0));
    curve.as<CurveData>()->refresh();
    return curve;
}

// Passes the points on unchecked, which lets the tests build curves that cross themselves, have no
// area, or hold NaN and huge coordinates.
vxGraphics polygon(const QVector<QPointF> &points)
{
    vxGraphics curve = CurveData::fromPoints(points, true, Qt::black, QColor(0, 0, 0, 0));
    curve.as<CurveData>()->refresh();
    return curve;
}

// Puts the curves into one path without resolving overlaps. Inside a nested curve the windings add
// up: 1 + 1 = 2 is filled, 1 - 1 = 0 is a hole, so the curves must be sorted first.
QPainterPath windingPath(const QVector<vxGraphics> &curves)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const vxGraphics &c : curves)
        path.addPath(c.as<CurveData>()->path());
    return path;
}

// The referee: the library's union or difference of the curves flattened by Qt (not by the code
// under test), non-zero rule on both sides.
QPainterPath clipperReference(const QVector<vxGraphics> &mask, const vxGraphics &curve,
                              MaskCurveList::Operation operation)
{
    // The library works on integers, so coordinates are compared in thousandths of a point.
    constexpr double scale = 1000.0;
    auto pathsOf = [](const QPainterPath &path) {
        ClipperLib::Paths paths;
        // Flattened at a 16th of a point, then back to points.
        const QTransform up = QTransform::fromScale(16, 16);
        for (const QPolygonF &p : path.toSubpathPolygons(up)) {
            const ClipperLib::Paths one =
                polygonToClipperPath(QTransform::fromScale(1.0 / 16, 1.0 / 16).map(p), scale);
            // A conversion may return no path at all, as it does for points that are not finite,
            // so the whole range is appended instead of taking its first element.
            paths.insert(paths.end(), one.begin(), one.end());
        }
        return paths;
    };
    ClipperLib::Clipper clipper;
    // The order matters for a difference: the subject is the mask and the clip is the curve,
    // giving mask minus curve.
    clipper.AddPaths(pathsOf(windingPath(mask)), ClipperLib::ptSubject, true);
    clipper.AddPaths(pathsOf(curve.as<CurveData>()->path()), ClipperLib::ptClip, true);
    ClipperLib::Paths result;
    clipper.Execute(operation == MaskCurveList::Unite ? ClipperLib::ctUnion
                                                      : ClipperLib::ctDifference,
                    result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    QPainterPath path;
    // The library returns outlines and holes with opposite directions, so the winding rule keeps
    // the holes open when they share one path.
    path.setFillRule(Qt::WindingFill);
    for (const QPolygonF &p : clipperPathsToPolygons(result, scale))
        path.addPolygon(p);
    return path;
}

// Qt's own booleans as a second opinion.
QPainterPath qtReference(const QVector<vxGraphics> &mask, const vxGraphics &curve,
                         MaskCurveList::Operation operation)
{
    const QPainterPath m = windingPath(mask);
    QPainterPath q = curve.as<CurveData>()->path();
    // Sets on the curve the rule the mask path already has, so both operands are read alike even
    // where the curve crosses itself.
    q.setFillRule(Qt::WindingFill);
    return operation == MaskCurveList::Unite ? m.united(q) : m.subtracted(q);
}

// Draws without antialiasing, QPainter's default, so a pixel is plainly black or white. An area of
// 104 by 104 points becomes an image of 416 by 416 pixels.
QImage rasterise(const QPainterPath &path, const QRectF &area)
{
    constexpr double pixelsPerPoint = 4.0;
    QImage image((area.size() * pixelsPerPoint).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    // Set after the scale, this offset is in points: a point p lands on pixel 4 * (p - topLeft).
    // In the reverse order it would be taken as pixels.
    painter.translate(-area.topLeft());
    painter.fillPath(path, Qt::black);
    return image;
}

// Intersection over union of the filled areas at 4 pixels per point; 1 for two empty areas.
double iou(const QPainterPath &a, const QPainterPath &b)
{
    // Both paths are drawn over one shared area, so equal pixel indices mean equal places. The
    // margin also keeps the image from being empty: two empty paths still give 4 by 4 points.
    const QRectF area = a.boundingRect().united(b.boundingRect()).adjusted(-2, -2, 2, 2);
    const QImage ia = rasterise(a, area);
    const QImage ib = rasterise(b, area);
    qint64 both = 0;
    qint64 either = 0;
    for (int y = 0; y < ia.height(); ++y) {
        const QRgb *la = reinterpret_cast<const QRgb *>(ia.constScanLine(y));
        const QRgb *lb = reinterpret_cast<const QRgb *>(ib.constScanLine(y));
        for (int x = 0; x < ia.width(); ++x) {
            const bool inA = qRed(la[x]) < 128;
            const bool inB = qRed(lb[x]) < 128;
            both += inA && inB;
            either += inA || inB;
        }
    }
    return either == 0 ? 1.0 : double(both) / double(either);
}

// The mask under test gets clones, because combining and sorting may write to the curves, and the
// originals belong to the references.
QVector<vxGraphics> copies(const QVector<vxGraphics> &curves)
{
    QVector<vxGraphics> out;
    for (const vxGraphics &c : curves)
        out.append(c.as<CurveData>()->clone());
    return out;
}

} // namespace

// Runs each case through the mask and both references. The area must agree with each of them, and
// where a number is given, so must the count of curves left.
TEST(VectorMaskGeometry, CombinationsMatchTheClippingLibrary)
{
    const auto U = MaskCurveList::Unite;
    const auto D = MaskCurveList::Subtract;
    struct Case
    {
        const char *name;
        // Curves are built by functions, so each case gets fresh objects; sorting writes to the
        // curves, and shared ones would carry that over.
        std::function<QVector<vxGraphics>()> mask;
        std::function<vxGraphics()> curve;
        MaskCurveList::Operation operation;
        int curvesAfter; // -1: not checked
    };
    // The expected number counts outlines, holes included: a square with a round hole is 2, and so
    // are the two halves left when a bar cuts a square through.
    const Case cases[] = {
        {"a curve outside is added", [] { return QVector<vxGraphics>{square(0, 0, 100, 100)}; },
         [] { return circle(200, 50, 30); }, U, 2},
        {"a covered hole goes",
         [] {
             // The hole spans 50 to 100 and the curve 40 to 110, so the hole is filled completely
             // and the curve itself lies within the outer square: one outline is left.
             return QVector<vxGraphics>{square(0, 0, 200, 200), square(50, 50, 50, 50)};
         },
         [] { return square(40, 40, 70, 70); }, U, 1},
        {"an inner curve cuts a hole", [] { return QVector<vxGraphics>{square(0, 0, 200, 200)}; },
         [] { return circle(100, 100, 40); }, D, 2},
        {"a curve round the mask takes it all away",
         [] {
             return QVector<vxGraphics>{square(0, 0, 50, 50), square(100, 0, 50, 50)};
         },
         [] { return square(-10, -10, 200, 100); }, D, 0},
        {"a curve round the mask covers it",
         [] {
             // The farthest corners lie about 79 points from the circle's centre, well within its
             // radius of 120, so only the circle remains.
             return QVector<vxGraphics>{square(0, 0, 50, 50), square(100, 0, 50, 50)};
         },
         [] { return circle(75, 25, 120); }, U, 1},
        {"two crossings are spliced (union)",
         [] { return QVector<vxGraphics>{square(0, 0, 100, 100)}; },
         [] { return circle(100, 50, 30); }, U, 1},
        {"two crossings are spliced (difference)",
         [] { return QVector<vxGraphics>{square(0, 0, 100, 100)}; },
         [] { return circle(100, 50, 30); }, D, 1},
        {"a spliced union covers an island",
         [] {
             // The circle crosses the large square's right edge twice. The island's farthest
             // corner is about 40.3 points from the centre, inside the radius of 45, so it must
             // vanish although nothing crosses it.
             return QVector<vxGraphics>{square(0, 0, 100, 100), square(150, 45, 10, 10)};
         },
         [] { return circle(120, 50, 45); }, U, 1},
        {"a hole crossed twice shrinks",
         [] {
             // The circle sits on the hole's left edge and crosses it at y = 80 and y = 120.
             // Uniting fills half a disc of the hole, which stays one outline beside the outer
             // square.
             return QVector<vxGraphics>{square(0, 0, 200, 200), square(50, 50, 100, 100)};
         },
         [] { return circle(50, 100, 20); }, U, 2},
        {"two curves crossed are joined",
         [] {
             // The bar crosses each square twice, so the four crossings are spread over two curves
             // that must end up as one.
             return QVector<vxGraphics>{square(0, 0, 100, 100), square(150, 0, 100, 100)};
         },
         [] { return square(80, 40, 100, 20); }, U, 1},
        {"four crossings on one curve cut it in two",
         [] { return QVector<vxGraphics>{square(0, 0, 100, 100)}; },
         [] { return square(-20, 40, 140, 20); }, D, 2},
        {"a lasso crossing itself", [] { return QVector<vxGraphics>{square(0, 0, 200, 200)}; },
         [] {
             // The outline crosses itself at (70, 70), wholly inside the mask, and its two halves
             // turn in opposite directions. The non-zero rule fills both, so both are cut out.
             return polygon(
                 {QPointF(20, 20), QPointF(120, 120), QPointF(120, 20), QPointF(20, 120)});
         },
         D, -1},
        {"a lasso crossing itself and the mask",
         [] { return QVector<vxGraphics>{square(0, 0, 100, 100)}; },
         [] {
             // Here the self-crossing falls at (100, 100), exactly on the mask's corner, so three
             // kinds of contact meet in one point.
             return polygon(
                 {QPointF(50, 50), QPointF(150, 150), QPointF(150, 50), QPointF(50, 150)});
         },
         U, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Masks are kept sorted: the referees read holes only from curves turned the other way.
        const QVector<vxGraphics> before = c.mask();
        // The list is const and keeps its order; sorting changes the curves behind the handles.
        sortMaskCurves(before);
        const vxGraphics q = c.curve();
        // Both references are computed before the mask receives q, because it is given q itself
        // and not a clone.
        const QPainterPath clipped = clipperReference(before, q, c.operation);
        const QPainterPath booleans = qtReference(before, q, c.operation);

        CountingMask mask;
        mask.curveList() = copies(before);
        EXPECT_TRUE(mask.combineCurve(q, c.operation));
        EXPECT_EQ(mask.changes, 1);
        // The curves are sorted again before the path is read, so that nested outlines turn in
        // opposite directions and holes count as holes.
        mask.sortCurves();
        if (c.curvesAfter >= 0) {
            EXPECT_EQ(mask.curves().size(), c.curvesAfter);
        }
        const QPainterPath result = mask.maskPath();
        // With a union of 160,000 pixels, the area of a 100-point square, this allows about 1,600
        // to differ, which leaves room for different flattening along the edges but not for a lost
        // piece.
        EXPECT_GE(iou(result, clipped), 0.99);
        EXPECT_GE(iou(result, booleans), 0.99);
    }
}

TEST(VectorMaskGeometry, TwoCrossingsKeepTheCurvesAsDrawn)
{
    // The splice joins pieces of the two curves; clipping would have flattened them into many
    // short chords.
    CountingMask mask;
    mask.curveList() = {square(0, 0, 100, 100)};
    // The circle is centred on the right edge and crosses it at (100, 20) and (100, 80): exactly
    // two crossings, the case that is spliced.
    ASSERT_TRUE(mask.uniteCurve(circle(100, 50, 30)));
    ASSERT_EQ(mask.curves().size(), 1);
    const CurveData *joined = mask.curves().first().as<CurveData>();
    EXPECT_TRUE(joined->closed);
    const auto isControl = [](const CurveNode &n) { return n.kind() == NodeKind::BezierControl; };
    EXPECT_TRUE(std::any_of(joined->nodes.begin(), joined->nodes.end(), isControl));
}

// A refused combination must return false, send no notification and leave both the curve object
// and its geometry as they were.
TEST(VectorMaskGeometry, CurvesThatChangeNothingLeaveTheMaskAlone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        std::function<vxGraphics()> curve;
        MaskCurveList::Operation operation;
    };
    // Several of these curves would alter the mask if they were accepted, so an unchanged mask
    // shows a real refusal. The last case uses a circle that crosses the edge properly, leaving
    // the unknown operation as the only reason to refuse.
    const Case cases[] = {
        {"inside the mask, covering nothing", [] { return circle(50, 50, 20); },
         MaskCurveList::Unite},
        {"outside the mask, enclosing nothing", [] { return circle(300, 50, 20); },
         MaskCurveList::Subtract},
        {"fewer than three nodes",
         [] {
             // The line runs right across the square, so it is refused for its node count and not
             // for missing the mask.
             return CurveData::fromPoints({QPointF(-10, 50), QPointF(110, 50)}, true, Qt::black,
                                          Qt::black);
         },
         MaskCurveList::Unite},
        {"no area",
         [] {
             return polygon({QPointF(-10, 50), QPointF(50, 50), QPointF(110, 50)});
         },
         MaskCurveList::Unite},
        {"a node that is not a number",
         [nan] {
             return polygon({QPointF(-10, 50), QPointF(nan, 50), QPointF(110, 80)});
         },
         MaskCurveList::Unite},
        {"coordinates far out of range",
         [] {
             return polygon({QPointF(-1e300, 50), QPointF(1e300, 50), QPointF(0, 1e300)});
         },
         MaskCurveList::Unite},
        {"just beyond a million points",
         [] {
             // This triangle surrounds the whole square. Accepted, it would empty the mask; it has
             // to be refused because its corners lie two million points out.
             return polygon({QPointF(-2e6, -10), QPointF(2e6, -10), QPointF(0, 200)});
         },
         MaskCurveList::Subtract},
        {"not a curve", [] { return GraphicsGroupData::create(); }, MaskCurveList::Unite},
        {"no object", [] { return vxGraphics(); }, MaskCurveList::Subtract},
        {"no operation", [] { return circle(100, 50, 30); }, MaskCurveList::Operation(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CountingMask mask;
        const vxGraphics kept = square(0, 0, 100, 100);
        mask.curveList() = {kept};
        const QPainterPath before = mask.maskPath();
        EXPECT_FALSE(mask.combineCurve(c.curve(), c.operation));
        EXPECT_EQ(mask.changes, 0);
        ASSERT_EQ(mask.curves().size(), 1);
        // Compares the handle, so an equal replacement would not do; the path check after it
        // catches a change made in place.
        EXPECT_EQ(mask.curves().first(), kept);
        EXPECT_EQ(mask.maskPath(), before);
    }

    // A mask curve is not combined with its own mask.
    CountingMask mask;
    const vxGraphics own = square(0, 0, 100, 100);
    mask.curveList() = {own};
    // The same handle is in the list and in the argument. Treated as an ordinary curve it would
    // cover the square exactly and take the whole mask away.
    EXPECT_FALSE(mask.subtractCurve(own));
    EXPECT_EQ(mask.curves().size(), 1);
}

TEST(VectorMaskGeometry, DamagedMaskCurvesAreKeptAndNeverBreakACombination)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const vxGraphics notNumber = polygon({QPointF(nan, 0), QPointF(10, nan), QPointF(5, 5)});
    const vxGraphics twoNodes =
        CurveData::fromPoints({QPointF(0, 0), QPointF(10, 10)}, true, Qt::black, Qt::black);
    // These coordinates are finite, but their products are not: 1e200 * 1e200 exceeds the range of
    // a double, so an area computed from them overflows.
    const vxGraphics huge = polygon({QPointF(0, 0), QPointF(1e200, 0), QPointF(0, 1e200)});
    const vxGraphics group = GraphicsGroupData::create();
    for (const auto operation : {MaskCurveList::Unite, MaskCurveList::Subtract}) {
        // A bar through the square crosses it four times: the clipping path.
        for (const vxGraphics &q : {square(-20, 40, 140, 20), circle(100, 50, 30)}) {
            CountingMask mask;
            // Unusable entries stand both before and after the one good square, so skipping them
            // must not upset the positions of the others. The same four objects are used again in
            // each round.
            mask.curveList() = {notNumber, square(0, 0, 100, 100), twoNodes, group, huge};
            EXPECT_TRUE(mask.combineCurve(q, operation));
            for (const vxGraphics &damaged : {notNumber, twoNodes, group, huge})
                EXPECT_TRUE(mask.curves().contains(damaged));
            mask.sortCurves();
        }
    }
}

TEST(VectorMaskGeometry, SortingAlternatesNestedCurvesAndSetsTheMaskPen)
{
    // Three nested squares drawn the same way round, listed smallest first, one of them open.
    const vxGraphics inner = square(80, 80, 40, 40);
    const vxGraphics middle = square(40, 40, 120, 120);
    // Left open on purpose: sorting has to close it.
    middle.as<CurveData>()->closed = false;
    const vxGraphics outer = square(0, 0, 200, 200);
    CountingMask mask;
    mask.curveList() = {inner, middle, outer};
    mask.sortCurves();

    EXPECT_EQ(mask.curves(),
              QVector<vxGraphics>({inner, middle, outer})); // the list keeps its order
    for (const vxGraphics &c : mask.curves()) {
        EXPECT_TRUE(c.as<CurveData>()->closed);
        // The curves were created with a black pen, so this colour can only come from the sorting.
        EXPECT_EQ(c.as<CurveData>()->penColor(), QColor(0xffa4cdfdu));
    }
    EXPECT_NE(outer.as<CurveData>()->orientation(), middle.as<CurveData>()->orientation());
    EXPECT_EQ(outer.as<CurveData>()->orientation(), inner.as<CurveData>()->orientation());
    // Under the winding rule: filled, hole, filled.
    const QPainterPath path = mask.maskPath();
    // Windings at the three points: (20, 20) lies in the outer square only, 1; (60, 60) also in
    // the middle one, 1 - 1 = 0; (100, 100) in all three, 1 - 1 + 1 = 1.
    EXPECT_TRUE(path.contains(QPointF(20, 20)));
    EXPECT_FALSE(path.contains(QPointF(60, 60)));
    EXPECT_TRUE(path.contains(QPointF(100, 100)));

    // Sorting again changes nothing; curves that are not numbers are sorted without harm.
    mask.sortCurves();
    EXPECT_FALSE(mask.maskPath().contains(QPointF(60, 60)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    mask.curveList().append(polygon({QPointF(nan, 0), QPointF(1, 1), QPointF(0, 2)}));
    mask.curveList().append(GraphicsGroupData::create());
    mask.sortCurves();
    EXPECT_TRUE(mask.maskPath().contains(QPointF(100, 100)));
}

TEST(ClipperPaths, ConversionsScaleTruncateAndRefuseWhatTheLibraryWouldNot)
{
    const QPolygonF polygon({QPointF(1.25, -2.5), QPointF(3.999, 4.0), QPointF(-0.0019, 7.5)});
    const ClipperLib::Paths paths = polygonToClipperPath(polygon, 1000.0);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths.front().size(), 3u);
    EXPECT_EQ(paths.front()[0], ClipperLib::IntPoint(1250, -2500));
    EXPECT_EQ(paths.front()[1], ClipperLib::IntPoint(3999, 4000));
    // -0.0019 * 1000 is -1.9, which becomes -1; rounding or flooring would give -2. The way back
    // therefore yields -0.001, not the original value.
    EXPECT_EQ(paths.front()[2], ClipperLib::IntPoint(-1, 7500)); // truncated toward zero

    const QVector<QPolygonF> back = clipperPathsToPolygons(paths, 1000.0);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first(),
              QPolygonF({QPointF(1.25, -2.5), QPointF(3.999, 4.0), QPointF(-0.001, 7.5)}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One bad point makes the whole polygon come back empty; dropping just that point would
    // silently change the shape.
    EXPECT_TRUE(
        polygonToClipperPath(QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(nan, 1)}), 10.0)
            .empty());
    EXPECT_TRUE(
        polygonToClipperPath(QPolygonF(QVector<QPointF>{QPointF(inf, 0), QPointF(1, 1)}), 10.0)
            .empty());
    // 1e18 is finite, but scaled by 10 it is 1e19, more than a signed 64-bit integer can hold
    // (about 9.2e18).
    EXPECT_TRUE(
        polygonToClipperPath(QPolygonF(QVector<QPointF>{QPointF(1e18, 0), QPointF(1, 1)}), 10.0)
            .empty());
}

TEST(ClipperPaths, FlatteningStaysWithinTheTolerance)
{
    const vxGraphics curve = circle(0, 0, 150);
    QPolygonF polygon;
    ASSERT_TRUE(flattenCurve(*curve.as<CurveData>(), 0.05, 1e6, polygon));
    // Every chord's midpoint lies within the tolerance of the circle (the Bezier circle itself
    // is off the true one by about 0.03 % of the radius).
    double worst = 0.0;
    for (int i = 0; i < polygon.size(); ++i) {
        // The modulo brings in the closing chord from the last point to the first. The circle is
        // centred on the origin, so the midpoint's length is its distance from the centre.
        const QPointF mid = (polygon.at(i) + polygon.at((i + 1) % polygon.size())) / 2.0;
        worst = std::max(worst, std::abs(std::hypot(mid.x(), mid.y()) - 150.0));
    }
    EXPECT_LT(worst, 0.05 + 150.0 * 0.0003);
    // Guards against needless points: a chord that strays 0.05 from a circle of radius 150 spans
    // about 0.052 radians, so roughly 122 chords are enough.
    EXPECT_LT(polygon.size(), 400);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(flattenCurve(*square(nan, 0, 1, 1).as<CurveData>(), 0.05, 1e6, polygon));
    // The polygon still held the circle's points, so a failed call must also clear its output.
    EXPECT_TRUE(polygon.isEmpty());
    EXPECT_FALSE(flattenCurve(*square(0, 0, 2e6, 1).as<CurveData>(), 0.05, 1e6, polygon));
    // At a tolerance of 1e-9 this circle would need hundreds of thousands of chords. With the
    // limit of 1000 the call has to fail rather than hand back a coarser outline.
    EXPECT_FALSE(flattenCurve(*curve.as<CurveData>(), 1e-9, 1e6, polygon, 1000));
}
TEST(VectorMaskGeometry, SortingTakesTheDirectionFromTheArea)
{
    // A hole whose left side is bitten in by an arc of many nodes: it turns against its
    // direction at more nodes than with it. Drawn the same way round as the curve around it, it
    // must be reversed to cut a hole.
    QVector<QPointF> points{QPointF(150, 50), QPointF(150, 150), QPointF(50, 150)};
    // Runs from (50, 150) to (50, 50), bulging to (80, 100) at k = 20. The end values 0 and 40 are
    // left out because those two points are added separately.
    for (int k = 1; k < 40; ++k) {
        const double a = M_PI / 2 - M_PI * k / 40.0;
        points.append(QPointF(50 + 30 * std::cos(a), 100 + 50 * std::sin(a)));
    }
    points.append(QPointF(50, 50));
    const vxGraphics outer =
        polygon({QPointF(0, 0), QPointF(200, 0), QPointF(200, 200), QPointF(0, 200)});
    vxGraphics hole = polygon(points);
    // Makes both curves turn the same way whatever the order of the points, so the hole is cut
    // only if the sort really reverses one of them.
    if ((hole.as<CurveData>()->signedArea() > 0) != (outer.as<CurveData>()->signedArea() > 0))
        hole = polygon(QVector<QPointF>(points.rbegin(), points.rend()));

    CountingMask mask;
    mask.curveList() = {outer, hole};
    mask.sortCurves();
    const QPainterPath path = mask.maskPath();
    EXPECT_TRUE(path.contains(QPointF(20, 100)));
    EXPECT_FALSE(path.contains(QPointF(120, 100)));
    EXPECT_TRUE(path.contains(QPointF(60, 100))); // inside the bite
}

TEST(VectorMaskGeometry, OnlyCurvesAreMaskCurves)
{
    // Shapes take a code of the curves' family but are not curves; the rounded-rectangle mask
    // of older meshes is one.
    EXPECT_FALSE(isMaskCurve(vxGraphics(new ShapeData)));
    EXPECT_FALSE(isMaskCurve(GraphicsGroupData::create()));
    EXPECT_FALSE(isMaskCurve(vxGraphics()));
    EXPECT_TRUE(isMaskCurve(CurveData::create()));
    EXPECT_TRUE(isMaskCurve(MeshRndRoundedRectMaskData::create()));

    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<VectorMask>"
                                                   "<curve type=\"16786439\" href_id=\"9\"/>"
                                                   "<curve type=\"16786432\" caption=\"curve\"/>"
                                                   "</VectorMask>")));
    CountingMask mask;
    XmlIoContext context;
    // The first element refers to object 9, so the shape is registered before reading. It is found
    // but is no curve, so it is left out while reading still succeeds.
    context.objects.insert(9, vxGraphics(new ShapeData));
    EXPECT_TRUE(mask.readCurvesXml(document.documentElement(), &context, vxGraphics()));
    ASSERT_EQ(mask.curves().size(), 1);
    EXPECT_EQ(mask.curves().first()->caption, "curve");
}

TEST(VectorMaskGeometry, ARoundedRectangleMaskCurveCombinesAsACurve)
{
    const vxGraphics rounded = MeshRndRoundedRectMaskData::create();
    CurveData &r = *rounded.as<CurveData>();
    // Gives the other type the nodes of a plain square, so that only its type differs from an
    // ordinary curve; refresh() follows once the fields are written.
    r.nodes = square(0, 0, 100, 100).as<CurveData>()->nodes;
    r.closed = true;
    r.refresh();
    CountingMask mask;
    mask.curveList() = {rounded};
    const vxGraphics q = circle(100, 50, 30);
    // Computed first, because the mask holds this very object and uniting may change it.
    const QPainterPath expected = clipperReference({rounded}, q, MaskCurveList::Unite);
    ASSERT_TRUE(mask.uniteCurve(q));
    EXPECT_GE(iou(mask.maskPath(), expected), 0.99);
}

TEST(VectorMaskGeometry, FirstCurveUnitedIntoAnEmptyMaskIsAdded)
{
    // The clipping library answers false for a union of nothing: the first curve of a mask must
    // still go in, and subtracting from an empty mask changes nothing.
    CountingMask mask;
    EXPECT_FALSE(mask.subtractCurve(circle(100, 50, 30)));
    ASSERT_TRUE(mask.uniteCurve(circle(100, 50, 30)));
    EXPECT_EQ(mask.curves().size(), 1);
    // One notification for the two calls: the refused subtraction sent none.
    EXPECT_EQ(mask.changes, 1);
}
