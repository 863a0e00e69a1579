/*
 * Builds vertex arrays from small strokes with known geometry and compares counts and positions
 * with values worked out by hand. A Fixture owns a template of a chosen kind; a test adds strokes,
 * gives them visible intervals and widths, then calls build for the bare list or buildInto to go
 * through a store. Stroked kinds give strips, a left and a right vertex per sample with optional
 * caps, while traced areas and halftone cells give plain outlines. The last tests cover replaced,
 * overtaken and concurrent store entries and damaged input.
 */
#include "strokes/StrokeVertexArrays.h"
#include "curves/CurveData.h"
#include "strokes/StrokesTemplateData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace StrokeVertexArraysTestFile {

namespace {

using namespace StrokeVertexArrays;

// Codes that VertexTemplate returns from classId, so that one test class can drive the different
// ways of building.
constexpr quint32 PlainKind = 0x010011F1u;
constexpr quint32 HalftoneKind = 0x01001106u;
constexpr quint32 OutlinesKind = 0x01001107u;
constexpr quint32 TracedKind = 0x01001109u;
// 300 dpi.
constexpr double PxPerMm = 300.0 / 25.4;

// A template of any kind code whose strokes the test sets; halftone cells get a placement.
class VertexTemplate : public StrokesTemplateData
{
public:
    // The kind is fixed at construction, and newInstance passes it on so that a copy is built the
    // same way.
    explicit VertexTemplate(quint32 kind) : kind(kind) {}
    quint32 classId() const override { return kind; }
    GraphicsData *newInstance() const override { return new VertexTemplate(kind); }
    QTransform strokePlacement(int index) const override
    {
        // Cell 0 moves to (50, 20) and cell 1 to (100, 20), so outlines of one shared cell can be
        // told apart by position.
        return QTransform::fromTranslate(50.0 * index + 50.0, 20.0);
    }
    vxGraphics strokeAt(int index) const override
    {
        const vxGraphics stroke = StrokesTemplateData::strokeAt(index);
        // Stands for the GUI thread regenerating the strokes while the arrays are built.
        if (dropAfterFirst && index == 0)
            const_cast<VertexTemplate *>(this)->children.clear();
        return stroke;
    }

    quint32 kind;
    bool dropAfterFirst = false;
};

struct Fixture
{
    explicit Fixture(quint32 kind = PlainKind) : handle(new VertexTemplate(kind))
    {
        // Width and multiplier differ on purpose: making them equal is what constantWidth does to
        // ask for one width, so by default the strokes take theirs from a width function.
        t().base_width = 0.5;
        t().multiplier = 1.0;
    }
    VertexTemplate &t() { return *handle.as<VertexTemplate>(); }
    // Makes the template draw every stroke with one width.
    void constantWidth()
    {
        // Needs no width function on the stroke. It also turns caps off, so a test that wants them
        // must not set curve_cup before this call.
        t().multiplier = t().base_width;
        t().curve_cup = 0;
    }
    vxGraphics add(const vxGraphics &stroke)
    {
        t().append(stroke);
        return stroke;
    }
    StrokeVertexArrayList build(double pxPerMm = PxPerMm)
    {
        StrokeVertexArrayList out;
        // A build that reports failure fails the test here, so callers may take the returned list
        // as complete.
        EXPECT_TRUE(StrokeVertexArrays::build(t(), pxPerMm, out));
        return out;
    }

    vxGraphics handle;
};

vxGraphics stroke(const QVector<QPointF> &points, bool closed = false)
{
    return CurveData::fromPoints(points, closed, Qt::black, Qt::black);
}

void setVisible(const vxGraphics &curve, const IntervalSet &set)
{
    // Bounds come in pairs and count segments, not length: on two segments of 50, the pair 1.2 to
    // 2.0 covers x = 60 to x = 100.
    CurveData::setIntervalSet(curve, 6, set);
}

// A width function of offset 0 going linearly from full width w0 to w1.
void setWidth(const vxGraphics &curve, double w0, double w1, double offset = 0.0)
{
    // A node's y is the full width and its x the offset along the normal, so (3, 2) is a strip 2
    // wide whose centre is moved by 3.
    GraphFuncData::setWidthFunction(
        curve, CurveData::fromPoints({QPointF(offset, w0), QPointF(offset, w1)}, false, Qt::black,
                                     Qt::black));
}

QPointF vertex(const StrokeVertexArray &a, int i)
{
    // A vertex takes three floats, of which the first two are x and y. In a strip, even indices
    // are left sides and odd ones right sides.
    return QPointF(a.at(3 * i), a.at(3 * i + 1));
}

int vertexCount(const StrokeVertexArray &a)
{
    return a.size() / 3;
}

double dist(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

bool allFinite(const StrokeVertexArrayList &list)
{
    for (const StrokeVertexArray &a : list)
        for (float f : a)
            if (!std::isfinite(f))
                return false;
    return true;
}

// Constant width ---------------------------------------------------------------------------------

TEST(StrokeVertexArrays, ConstantWidthStripHasBaseWidthTimes2_83AllAlong)
{
    Fixture f;
    f.constantWidth();
    const vxGraphics s = f.add(stroke({QPointF(0, 0), QPointF(100, 0)}));
    setVisible(s, makeInterval(0, 1));
    const StrokeVertexArrayList out = f.build();
    ASSERT_EQ(out.size(), 1);
    const StrokeVertexArray &strip = out.first();
    // One sample is two vertices of three floats, so any other remainder would mean a torn pair.
    ASSERT_EQ(strip.size() % 6, 0);
    // Half the drawn width: 0.5 · 2.83 is 1.415 across, so each side lies 0.7075 from the centre
    // line.
    const double h = 0.5 * 2.83 * 0.5;
    // A straight segment is sampled every tenth of it, ends included.
    ASSERT_EQ(vertexCount(strip), 2 * 11);
    for (int i = 0; i < vertexCount(strip); i += 2) {
        const QPointF left = vertex(strip, i);
        const QPointF right = vertex(strip, i + 1);
        EXPECT_NEAR(left.y(), -h, 1e-5);
        EXPECT_NEAR(right.y(), h, 1e-5);
        EXPECT_NEAR(left.x(), right.x(), 1e-5);
        // i counts vertices and moves by two per sample: i = 2 is sample 1 at x = 10, and i = 20
        // is the end at x = 100.
        EXPECT_NEAR(left.x(), 10.0 * i / 2, 1e-4);
        EXPECT_EQ(strip.at(3 * i + 2), 0.0f);
    }
}

TEST(StrokeVertexArrays, ConstantWidthOnACurveKeepsTheWidthAndSamplesTighterBends)
{
    Fixture f;
    f.constantWidth();
    // A half circle from (0, 0) to (0, 20) through (10, 10): a quarter circle in each segment.
    CurveNodeList nodes;
    // Control points at 0.5523 of the radius make a cubic follow a quarter circle closely, which
    // is why the midpoints below may be held to a radius of 10 within 0.01.
    const double k = 0.5523;
    nodes << CurveNode(0, 0, 1) << CurveNode(10 * k, 0, 4) << CurveNode(10, 10 - 10 * k, 4)
          << CurveNode(10, 10, 1) << CurveNode(10, 10 + 10 * k, 4) << CurveNode(10 * k, 20, 4)
          << CurveNode(0, 20, 1);
    // Centre (0, 10), radius 10.
    const vxGraphics s = f.add(CurveData::fromNodes(nodes, false, Qt::black, Qt::black));
    setVisible(s, makeInterval(0, 2));
    const StrokeVertexArrayList out = f.build();
    ASSERT_EQ(out.size(), 1);
    const StrokeVertexArray &strip = out.first();
    const double h = 0.5 * 2.83 * 0.5;
    for (int i = 0; i < vertexCount(strip); i += 2) {
        const QPointF l = vertex(strip, i);
        const QPointF r = vertex(strip, i + 1);
        EXPECT_NEAR(dist(l, r), 2 * h, 1e-4);
        EXPECT_NEAR(dist((l + r) / 2, QPointF(0, 10)), 10.0, 0.01);
    }
    // Radius 10 against a control polygon of about 15.6: steps of 0.064 instead of 0.1.
    EXPECT_GT(vertexCount(strip) / 2, 2 * 11 + 4);
    // Tenths would give at most 22 pairs for the two segments, even with the shared node taken
    // twice. More than 26 therefore shows the finer steps, and the upper bound keeps the
    // refinement from running away.
    EXPECT_LT(vertexCount(strip) / 2, 2 * 101);
}

// Adaptive strips and caps ------------------------------------------------------------------------

TEST(StrokeVertexArrays, CapsAreHalfCirclesWithTheirTipHalfAWidthBeyondTheEnds)
{
    Fixture f;
    f.t().curve_cup = 1;
    const vxGraphics s = f.add(stroke({QPointF(0, 0), QPointF(100, 0)}));
    // Full width 2 makes the half width 1, which is the cap radius and the distance of the tips
    // beyond 0 and 100.
    setWidth(s, 2.0, 2.0);
    setVisible(s, makeInterval(0, 1));
    const StrokeVertexArrayList out = f.build();
    ASSERT_EQ(out.size(), 1);
    const StrokeVertexArray &strip = out.first();
    const int pairs = vertexCount(strip) / 2;
    // Control polygon 100 at 300 dpi: 100 · 2.83 / 11.81 = 23.96 samples per segment, 24 of them
    // plus the end; two caps of 17 pairs and the closing pair.
    EXPECT_EQ(pairs, 17 + 25 + 17 + 1);
    // Start cap: from P + n·h over the tip P − h·x to P − n·h, every pair's second vertex P.
    for (int k = 0; k < 17; ++k) {
        // The cap is a fan written as a strip: the second vertex of its 17 pairs stays on P while
        // the first goes round the half circle.
        EXPECT_NEAR(dist(vertex(strip, 2 * k + 1), QPointF(0, 0)), 0.0, 1e-5);
        EXPECT_NEAR(dist(vertex(strip, 2 * k), QPointF(0, 0)), 1.0, 1e-5);
    }
    EXPECT_NEAR(vertex(strip, 0).y(), -1.0, 1e-5);
    // The tip is the middle pair of the cap: pair 8 of 0 to 16, hence vertex 16. Pair 16 ends the
    // half circle at vertex 32.
    EXPECT_NEAR(vertex(strip, 16).x(), -1.0, 1e-5);
    EXPECT_NEAR(vertex(strip, 32).y(), 1.0, 1e-5);
    // End cap tip.
    const int endCap = 2 * (17 + 25);
    // The end cap starts after 17 cap pairs and 25 sample pairs, at vertex 84. Its tip is again
    // eight pairs on, at vertex 100.
    EXPECT_NEAR(vertex(strip, endCap + 16).x(), 101.0, 1e-4);
    EXPECT_NEAR(vertex(strip, endCap + 16).y(), 0.0, 1e-4);
    // The samples between run from 0 to 100 with the full width 2.
    for (int i = 2 * 17; i < endCap; i += 2) {
        EXPECT_NEAR(dist(vertex(strip, i), vertex(strip, i + 1)), 2.0, 1e-5);
        EXPECT_GE(vertex(strip, i).x(), -1e-5);
        EXPECT_LE(vertex(strip, i).x(), 100.0 + 1e-4);
    }
    EXPECT_NEAR(vertex(strip, 2 * 17).x(), 0.0, 1e-5);
    EXPECT_NEAR(vertex(strip, endCap - 2).x(), 100.0, 1e-4);
}

// With a half width of 1 the sides lie at −3 − 1 = −4 and −3 + 1 = −2. The offset must shift both
// sides alike and leave the width unchanged.
TEST(StrokeVertexArrays, WidthFunctionOffsetMovesTheStripCentre)
{
    Fixture f;
    const vxGraphics s = f.add(stroke({QPointF(0, 0), QPointF(100, 0)}));
    setWidth(s, 2.0, 2.0, 3.0);
    setVisible(s, makeInterval(0, 1));
    const StrokeVertexArrayList out = f.build();
    ASSERT_EQ(out.size(), 1);
    for (int i = 0; i < vertexCount(out.first()); i += 2) {
        // The normal of (1, 0) is (0, −1): the offset 3 moves the centre to y = −3.
        EXPECT_NEAR(vertex(out.first(), i).y(), -4.0, 1e-5);
        EXPECT_NEAR(vertex(out.first(), i + 1).y(), -2.0, 1e-5);
    }
}

TEST(StrokeVertexArrays, AWidthFunctionOfOneNodeGivesItsWidthEverywhere)
{
    Fixture f;
    const vxGraphics s = f.add(stroke({QPointF(0, 0), QPointF(100, 0)}));
    GraphFuncData::setWidthFunction(
        s, CurveData::fromPoints({QPointF(0, 4)}, false, Qt::black, Qt::black));
    setVisible(s, makeInterval(0, 1));
    const vxGraphics none = f.add(stroke({QPointF(0, 10), QPointF(100, 10)}));
    // A width function without nodes gives no width to draw with, so of the two strokes only the
    // first yields a strip.
    GraphFuncData::setWidthFunction(none, CurveData::create());
    setVisible(none, makeInterval(0, 1));
    const StrokeVertexArrayList out = f.build();
    ASSERT_EQ(out.size(), 1);
    for (int i = 0; i < vertexCount(out.first()); i += 2)
        EXPECT_NEAR(dist(vertex(out.first(), i), vertex(out.first(), i + 1)), 4.0, 1e-5);
}

TEST(StrokeVertexArrays, ACurvedWidthFunctionIsReadAlongTheStroke)
{
    Fixture f;
    // Two segments of 50; the width runs from 2 to 6 along one Bezier segment.
    const vxGraphics s = f.add(stroke({QPointF(0, 0), QPointF(50, 0), QPointF(100, 0)}));
    CurveNodeList nodes;
    nodes << CurveNode(0, 2, NodeKind::Anchor) << CurveNode(0, 2, NodeKind::BezierControl)
          << CurveNode(0, 6, NodeKind::BezierControl) << CurveNode(0, 6, NodeKind::Anchor);
    GraphFuncData::setWidthFunction(s, CurveData::fromNodes(nodes, false, Qt::black, Qt::black));
    // Leaves a gap from x = 20 to x = 30. The second strip must read its width where it lies on
    // the whole stroke: at u = 0.3 that is 2 + 4 · 0.216 = 2.864, not the 2 the function starts
    // with.
    setVisible(s, IntervalSet{0.0, 0.4, 0.6, 2.0});
    const StrokeVertexArrayList out = f.build();
    ASSERT_EQ(out.size(), 2);
    int samples = 0;
    for (const StrokeVertexArray &strip : out) {
        for (int i = 0; i < vertexCount(strip); i += 2) {
            const QPointF l = vertex(strip, i);
            const double u = l.x() / 100.0;
            // The Bezier with ordinates 2, 2, 6, 6 written out; halfway it gives 2 + 4 · 0.5 = 4.
            // Both segments are equally long, so x / 100 is the same fraction by length and by
            // segment.
            const double expected = 2.0 + 4.0 * (3 * u * u - 2 * u * u * u);
            EXPECT_NEAR(dist(l, vertex(strip, i + 1)), expected, 1e-4) << l.x();
            ++samples;
        }
    }
    // Guards against passing on strips that are empty or nearly so, for which the loop would check
    // little.
    EXPECT_GT(samples, 20);
}

TEST(StrokeVertexArrays, ACapIsLeftOutWhereTheHalfWidthIsAtMostAThousandth)
{
    // The limit applies to half the width and to each end separately. Width 0.002 is exactly a
    // thousandth and gets no cap, while 0.0022 gives 0.0011 and does.
    struct Case
    {
        double w0, w1;
        bool startCap, endCap;
    } cases[] = {
        {0.002, 4.0, false, true},
        {4.0, 0.002, true, false},
        {0.0022, 0.0022, true, true},
        {0.002, 0.002, false, false},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.t().curve_cup = 1;
        const vxGraphics s = f.add(stroke({QPointF(0, 0), QPointF(100, 0)}));
        setWidth(s, c.w0, c.w1);
        setVisible(s, makeInterval(0, 1));
        const StrokeVertexArrayList out = f.build();
        ASSERT_EQ(out.size(), 1);
        const int pairs = vertexCount(out.first()) / 2;
        // The end cap counts 18 because the closing pair comes with it. For widths 0.002 to 4 that
        // makes 25 + 18 = 43 pairs; with no caps only the 25 samples remain.
        const int expected = 25 + (c.startCap ? 17 : 0) + (c.endCap ? 18 : 0);
        EXPECT_EQ(pairs, expected) << c.w0 << " " << c.w1;
        // A start cap makes the first vertex P + n·h, not the first sample's left side at x = 0.
        EXPECT_EQ(vertex(out.first(), 1) == vertex(out.first(), 3), c.startCap) << c.w0;
    }
}

TEST(StrokeVertexArrays, TwoVisibleIntervalsGiveTwoStripsEachWithItsCaps)
{
    for (bool constant : {false, true}) {
        Fixture f;
        const vxGraphics s = f.add(stroke({QPointF(0, 0), QPointF(50, 0), QPointF(100, 0)}));
        if (constant)
            f.constantWidth();
        else
            f.t().curve_cup = 1;
        setWidth(s, 2.0, 2.0);
        setVisible(s, IntervalSet{0.0, 0.6, 1.2, 2.0});
        const StrokeVertexArrayList out = f.build();
        ASSERT_EQ(out.size(), 2) << constant;
        for (const StrokeVertexArray &strip : out) {
            ASSERT_GT(vertexCount(strip), 4);
            // With caps both strips start with P repeated 17 times; constant strips have none.
            EXPECT_EQ(vertex(strip, 1) == vertex(strip, 3), !constant);
        }
        // First strip ends at 0.6 of segment 0 (x = 30), the second starts at x = 60.
        const StrokeVertexArray &first = out.at(0);
        const StrokeVertexArray &second = out.at(1);
        // The last sample is the last pair of a constant strip. With caps, 17 cap pairs and the
        // closing pair follow it, which is 36 vertices to step back over.
        const int lastSample = constant ? vertexCount(first) - 2 : vertexCount(first) - 2 - 36;
        EXPECT_NEAR(vertex(first, lastSample).x(), 30.0, 1e-4);
        EXPECT_NEAR(vertex(second, constant ? 0 : 2 * 17).x(), 60.0, 1e-4);
    }
}

TEST(StrokeVertexArrays, AWhollyVisibleClosedStrokeRepeatsItsFirstPairAndHasNoCaps)
{
    for (int mode = 0; mode < 2; ++mode) {
        Fixture f;
        f.t().curve_cup = 1;
        if (mode == 1)
            f.constantWidth();
        const vxGraphics s =
            f.add(stroke({QPointF(0, 0), QPointF(40, 0), QPointF(40, 40), QPointF(0, 40)}, true));
        setWidth(s, 2.0, 3.0);
        // A closed stroke of four nodes has four segments, the last leading back to node 0, so 0
        // to 4 is the whole outline.
        setVisible(s, makeInterval(0, 4));
        const StrokeVertexArrayList out = f.build();
        ASSERT_EQ(out.size(), 1);
        const StrokeVertexArray &strip = out.first();
        const int n = vertexCount(strip);
        ASSERT_GE(n, 4);
        // Repeating both vertices of the first pair joins the strip to its own start, so no gap
        // shows at the corner where it closes.
        EXPECT_EQ(vertex(strip, n - 2), vertex(strip, 0)) << mode;
        EXPECT_EQ(vertex(strip, n - 1), vertex(strip, 1)) << mode;
        // No cap: the first vertices are the first sample's sides at the start node (0, 0).
        EXPECT_NEAR(dist((vertex(strip, 0) + vertex(strip, 1)) / 2, QPointF(0, 0)), 0.0, 1e-5);
        // Equal second vertices would betray a cap, which mode 0 asks for through curve_cup but a
        // stroke closed on itself must not get.
        EXPECT_NE(vertex(strip, 1), vertex(strip, 3));
    }
}

// The width function ends at 6 but the stroke closes where it began with 2. Using 6 for the last
// sample would make a step at the join.
TEST(StrokeVertexArrays, ClosedStrokeWholeGetsTheWidthItStartsWithAtItsEnd)
{
    Fixture f;
    const vxGraphics s =
        f.add(stroke({QPointF(0, 0), QPointF(40, 0), QPointF(40, 40), QPointF(0, 40)}, true));
    setWidth(s, 2.0, 6.0);
    setVisible(s, makeInterval(0, 4));
    const StrokeVertexArrayList out = f.build();
    ASSERT_EQ(out.size(), 1);
    const StrokeVertexArray &strip = out.first();
    const int n = vertexCount(strip);
    // The last sample (before the repeated pair) is at the start node again, as wide as the first.
    EXPECT_NEAR(dist(vertex(strip, n - 4), vertex(strip, n - 3)), 2.0, 1e-5);
    EXPECT_NEAR(dist(vertex(strip, 0), vertex(strip, 1)), 2.0, 1e-5);
}

TEST(StrokeVertexArrays, AStrokeWithoutWidthFunctionGivesNothingButTheEntryStays)
{
    for (quint32 kind : {PlainKind, OutlinesKind}) {
        Fixture f(kind);
        const vxGraphics s = f.add(stroke({QPointF(0, 0), QPointF(100, 0)}));
        setVisible(s, makeInterval(0, 1));
        StrokeVertexArrayStore store;
        buildInto(store, f.handle, PxPerMm);
        StrokeVertexArrayList found;
        // An entry with an empty list says that the template was built and has nothing to draw,
        // which a reader can tell from a template without an entry.
        EXPECT_TRUE(store.find(f.t().objectId(), found));
        EXPECT_TRUE(found.isEmpty());
    }
}

// Outlines kind ---------------------------------------------------------------------------------

TEST(StrokeVertexArrays, OutlineStripsTakeAboutOneSamplePerPointAndDropRepeatedPoints)
{
    Fixture f(OutlinesKind);
    f.t().curve_cup = 1;
    // The middle node repeats the first: segment 0 has no length.
    const vxGraphics s = f.add(stroke({QPointF(0, 0), QPointF(0, 0), QPointF(100, 0)}));
    setWidth(s, 2.0, 2.0);
    setVisible(s, makeInterval(0, 2));
    const StrokeVertexArrayList out = f.build();
    ASSERT_EQ(out.size(), 1);
    const StrokeVertexArray &strip = out.first();
    const int pairs = vertexCount(strip) / 2;
    // 100 points of length: 100 divisions over two segments; the 50 samples in the empty first
    // segment collapse into its first one.
    EXPECT_EQ(pairs - 2 * 17, 51);
    // Starts at the second sample pair to have one to compare with, and stops before the end cap.
    // Strict growth proves that no repeated point is left.
    for (int i = 2 * 17 + 2; i < vertexCount(strip) - 2 * 17; i += 2)
        EXPECT_GT(vertex(strip, i).x(), vertex(strip, i - 2).x());
    EXPECT_NEAR(vertex(strip, vertexCount(strip) - 2 * 17 + 16).x(), 101.0, 1e-4);
}

// Traced areas and halftone cells ---------------------------------------------------------------

TEST(StrokeVertexArrays, TracedAreaOutlinesShorterThanFourAndAHalfPointsAreLeftOut)
{
    Fixture f(TracedKind);
    // No width or visible interval is set in this test: these outlines come from the geometry
    // alone, with one vertex per point instead of pairs.
    f.add(stroke({QPointF(0, 0), QPointF(4.4, 0)}));
    f.add(stroke({QPointF(0, 10), QPointF(4.6, 10)}));
    f.add(stroke({QPointF(0, 20), QPointF(30, 20), QPointF(30, 40)}));
    const StrokeVertexArrayList out = f.build();
    ASSERT_EQ(out.size(), 2);
    // 4.6 long: four points, one per whole point of length, the end point left out.
    ASSERT_EQ(vertexCount(out.at(0)), 4);
    EXPECT_EQ(vertex(out.at(0), 0), QPointF(0, 10));
    // Four steps over 4.6 are 1.15 each, so the last point, index 3, lies at 3.45.
    EXPECT_NEAR(vertex(out.at(0), 3).x(), 3.45, 1e-5);
    // Two segments of 30 and 20: 30 and 20 points.
    ASSERT_EQ(vertexCount(out.at(1)), 50);
    // The first segment fills indices 0 to 29, so the shared node appears once, as index 30. The
    // last point stops one step short of the end, at y = 20 + 19 = 39.
    EXPECT_EQ(vertex(out.at(1), 30), QPointF(30, 20));
    EXPECT_NEAR(vertex(out.at(1), 49).y(), 39.0, 1e-5);
}

TEST(StrokeVertexArrays, HalftoneCellsAreOutlinesPlacedByTheirTransform)
{
    Fixture f(HalftoneKind);
    f.t().vertexStep = 2;
    const vxGraphics cell =
        stroke({QPointF(0, 0), QPointF(4, 0), QPointF(4, 4), QPointF(0, 4)}, true);
    f.add(cell);
    // The same cell is added twice on purpose, so the two outlines can differ only by the
    // placement for their index.
    f.add(cell);
    const StrokeVertexArrayList out = f.build();
    ASSERT_EQ(out.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const StrokeVertexArray &line = out.at(i);
        // 10 × factor 2 × 4 segments, end included.
        ASSERT_EQ(vertexCount(line), 81);
        const QPointF origin(50.0 * i + 50.0, 20.0);
        EXPECT_EQ(vertex(line, 0), origin);
        EXPECT_EQ(vertex(line, 80), origin);
        // With 20 points per segment, a corner falls on each multiple of 20, and index 80 is back
        // at the first one.
        EXPECT_EQ(vertex(line, 20), origin + QPointF(4, 0));
        EXPECT_EQ(vertex(line, 40), origin + QPointF(4, 4));
    }
}

// Store hand-over -------------------------------------------------------------------------------

TEST(StrokeVertexArrays, BuildIntoReplacesTheEntryAndDropsTheOverlayPicture)
{
    Fixture f;
    f.constantWidth();
    const vxGraphics s = f.add(stroke({QPointF(0, 0), QPointF(100, 0)}));
    setVisible(s, makeInterval(0, 1));
    f.t().imageCache = QImage(4, 4, QImage::Format_ARGB32);
    f.t().imageCacheValid = true;
    StrokeVertexArrayStore store;
    // An entry of another id, which building this template must leave alone.
    store.insert(12345, {StrokeVertexArray{1, 2, 0}});
    buildInto(store, f.handle, PxPerMm);
    const quint32 id = f.t().objectId();
    ASSERT_NE(id, 0u);
    StrokeVertexArrayList found;
    ASSERT_TRUE(store.find(id, found));
    EXPECT_EQ(found.size(), 1);
    EXPECT_TRUE(f.t().imageCache.isNull());
    EXPECT_FALSE(f.t().imageCacheValid);

    setVisible(s, IntervalSet{0.0, 0.2, 0.5, 0.7});
    buildInto(store, f.handle, PxPerMm);
    ASSERT_TRUE(store.find(id, found));
    EXPECT_EQ(found.size(), 2);
    // Two entries, the foreign one and this template's: the second build replaced the list under
    // the same id instead of adding another.
    EXPECT_EQ(store.size(), 2);
    store.clear();
    EXPECT_FALSE(store.contains(id));
    EXPECT_FALSE(store.find(id, found));
    // A failed find must also empty the list passed in, which still held the two strips of the
    // last successful one.
    EXPECT_TRUE(found.isEmpty());
}

TEST(StrokeVertexArrays, ABuildOvertakenByRegeneratedStrokesRemovesTheEntry)
{
    Fixture f;
    f.constantWidth();
    for (int i = 0; i < 3; ++i) {
        const vxGraphics s = f.add(stroke({QPointF(0, 10 * i), QPointF(100, 10 * i)}));
        setVisible(s, makeInterval(0, 1));
    }
    StrokeVertexArrayStore store;
    // A complete build first puts an entry in the store; otherwise its absence at the end would
    // prove nothing.
    buildInto(store, f.handle, PxPerMm);
    const quint32 id = f.t().objectId();
    ASSERT_TRUE(store.contains(id));

    // From here the strokes vanish once stroke 0 has been handed out, so the build cannot finish
    // the three it set out with. The old entry must go too, as it belongs to strokes that no
    // longer exist.
    f.t().dropAfterFirst = true;
    buildInto(store, f.handle, PxPerMm);
    EXPECT_FALSE(store.contains(id));
}

TEST(StrokeVertexArrays, ReadersOnlyEverSeeFinishedLists)
{
    StrokeVertexArrayStore store;
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::atomic<int> seen{0};
    // Every list the writer stores has n vectors of n floats each, all equal to n.
    std::thread writer([&store, &stop]() {
        for (int n = 1; n < 400; ++n) {
            StrokeVertexArrayList list;
            for (int i = 0; i < n; ++i)
                list.append(StrokeVertexArray(n, float(n)));
            // Overwrites the entry while the main thread reads it, with a list of another length
            // and value each time: n = 3 is three vectors of three floats equal to 3.
            store.insert(7, list);
            // Clearing now and then makes the reader meet a missing entry as well as a changing
            // one.
            if (n % 50 == 0)
                store.clear();
        }
        stop = true;
    });
    while (!stop) {
        StrokeVertexArrayList found;
        if (!store.find(7, found))
            continue;
        ++seen;
        const int n = found.size();
        for (const StrokeVertexArray &a : found) {
            // The expected size and value both follow from the outer length, so a list put
            // together from two writes would give itself away.
            if (a.size() != n || (n > 0 && a.first() != float(n)))
                ++mixed;
        }
    }
    // The thread must be joined before the store and the flags it refers to go out of scope;
    // destroying a joinable std::thread ends the program.
    writer.join();
    EXPECT_EQ(mixed.load(), 0);
}

// Hostile geometry ------------------------------------------------------------------------------

TEST(StrokeVertexArrays, DamagedStrokesCostBoundedWorkAndGiveOnlyNumbers)
{
    // NaN and infinity are tried along with finite extremes: 1e30 fits a float but its square does
    // not, and 1e300 does not fit at all, so it would turn infinite when stored unless it is
    // caught before.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *name;
        QVector<QPointF> points;
        IntervalSet visible;
        double w;
    } cases[] = {
        {"NaN node", {QPointF(0, 0), QPointF(nan, 5), QPointF(10, 0)}, makeInterval(0, 2), 2.0},
        {"infinite node", {QPointF(0, 0), QPointF(inf, 0)}, makeInterval(0, 1), 2.0},
        {"zero length", {QPointF(5, 5), QPointF(5, 5)}, makeInterval(0, 1), 2.0},
        {"one node", {QPointF(5, 5)}, makeInterval(0, 1), 2.0},
        {"1e30 segment", {QPointF(0, 0), QPointF(1e30, 0)}, makeInterval(0, 1), 2.0},
        {"1e30 both ways",
         {QPointF(-1e30, -1e30), QPointF(1e30, 1e30), QPointF(-1e30, 1e30)},
         makeInterval(0, 2),
         2.0},
        {"NaN interval", {QPointF(0, 0), QPointF(10, 0)}, IntervalSet{nan, 1.0}, 2.0},
        {"interval out of range", {QPointF(0, 0), QPointF(10, 0)}, IntervalSet{-1e30, 1e30}, 2.0},
        {"reversed interval", {QPointF(0, 0), QPointF(10, 0)}, IntervalSet{1.0, 0.0}, 2.0},
        {"odd interval set", {QPointF(0, 0), QPointF(10, 0)}, IntervalSet{0.0, 1.0, 0.5}, 2.0},
        {"NaN width", {QPointF(0, 0), QPointF(10, 0)}, makeInterval(0, 1), nan},
        {"1e30 width", {QPointF(0, 0), QPointF(10, 0)}, makeInterval(0, 1), 1e30},
        {"1e300 width", {QPointF(0, 0), QPointF(10, 0)}, makeInterval(0, 1), 1e300},
        {"1e300 nodes", {QPointF(-1e300, 0), QPointF(1e300, 1e300)}, makeInterval(0, 1), 2.0},
    };
    for (const Case &c : cases) {
        for (quint32 kind : {PlainKind, OutlinesKind, TracedKind, HalftoneKind}) {
            for (int mode = 0; mode < 3; ++mode) {
                Fixture f(kind);
                f.t().curve_cup = 1;
                // Ten samples times this factor is about 1.07e10 per segment, beyond a 32-bit int,
                // so the count has to be limited before it is used.
                f.t().vertexStep = 1 << 30;
                // Mode 0 takes the width from the function with caps on, mode 1 uses the constant
                // width, and mode 2 has a base width that is not a number.
                if (mode == 1)
                    f.constantWidth();
                if (mode == 2)
                    f.t().base_width = nan;
                const vxGraphics s = f.add(stroke(c.points));
                setWidth(s, c.w, c.w);
                setVisible(s, c.visible);
                // The sample count divides by this scale, so 0 and 1e-300 push it towards infinity
                // and NaN makes it meaningless. build also expects success, so damaged input must
                // yield a usable list and not an error.
                for (double pxPerMm : {PxPerMm, 0.0, nan, 1e-300}) {
                    const StrokeVertexArrayList out = f.build(pxPerMm);
                    qint64 floats = 0;
                    for (const StrokeVertexArray &a : out)
                        floats += a.size();
                    // Three floats, two vertices per sample and at most two segments in a case;
                    // the 40 leaves room for two caps of 17 pairs and the closing pair.
                    EXPECT_LT(floats, 3 * 2 * 2 * (maxSamplesPerSegment + 40)) << c.name;
                    // A width that is NaN is held to the size limit only, as the vertices derived
                    // from it need not be finite.
                    if (!std::isnan(c.w)) {
                        EXPECT_TRUE(allFinite(out)) << c.name << " kind " << kind;
                    }
                }
            }
        }
    }
}

} // namespace

} // namespace StrokeVertexArraysTestFile
