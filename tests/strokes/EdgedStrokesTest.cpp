#include "LinesTemplate.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "strokes/CurvePiece.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"

#include <gtest/gtest.h>

#include <cmath>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace EdgedStrokesTestFile {

namespace {

const QColor None(0, 0, 0, 0);

vxGraphics line(double x0, double y0, double x1, double y1)
{
    const vxGraphics curve = CurveData::fromLine(QLineF(x0, y0, x1, y1), Qt::black, None);
    curve.as<CurveData>()->refresh();
    return curve;
}

// Widths growing along the stroke from 1 at its start to 3 at its end, one node per point.
vxGraphics growingWidths()
{
    QVector<QPointF> points;
    for (int i = 0; i <= 100; ++i)
        points << QPointF(0.0, 1.0 + 2.0 * i / 100.0);
    const vxGraphics widths = CurveData::fromPoints(points, false, Qt::black, None);
    widths.as<CurveData>()->refresh();
    return widths;
}

void expectSet(const IntervalSet &actual, const IntervalSet &expected, const char *what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (int k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-4) << what << " bound " << k;
}

// Strokes y = 10, 20, ... 90 from x = 0 to 100, whole after continuity, and edges x = 10, 20,
// ... 90 from y = 0 to 100 numbered as given, over a picture of one grey.
struct Grid
{
    explicit Grid(int grey = 255, QVector<int> edgeIndexes = {0, 1, 2, 3, 4, 5, 6, 7, 8},
                  double pictureWidth = 100)
        : handle(LinesTemplate::create(parallelLines(QLineF(0, 10, 100, 10), QPointF(0, 10), 9))),
          owner(*LinesTemplate::of(handle))
    {
        owner.generateBase(context);
        for (const vxGraphics &s : owner.sourceCurves().as<GraphicsGroupData>()->childList()) {
            CurveData::setIntervalSet(s, 0, makeInterval(0, 1));
            owner.append(s);
            strokes << s;
        }
        for (int i = 0; i < edgeIndexes.size(); ++i) {
            const vxGraphics e = line(10.0 + 10 * i, 0, 10.0 + 10 * i, 100);
            e.as<CurveData>()->strokeIndex = edgeIndexes[i];
            edges << e;
            context.edges += curveToPieces(e, 0, 0.5, i);
        }
        context.sourcePicture = greyPicture(grey, pictureWidth, 100);
        owner.edged_strokes = true;
    }
    ~Grid() { handle->dispose(); }

    QVector<vxGraphics> crossStrokes() const
    {
        QVector<vxGraphics> out;
        for (const vxGraphics &s : owner.childList()) {
            if (s.as<CurveData>()->strokeIndex == StrokesTemplateData::CrossStrokeIndex)
                out << s;
        }
        return out;
    }
    // The cross stroke whose middle lies nearest to the point.
    vxGraphics crossStrokeAt(const QPointF &middle) const
    {
        vxGraphics best;
        double nearest = 1e9;
        for (const vxGraphics &s : crossStrokes()) {
            const CurveData *c = s.as<CurveData>();
            const QPointF m = (c->nodes.first().point() + c->nodes.last().point()) / 2.0;
            const double d = std::hypot(m.x() - middle.x(), m.y() - middle.y());
            if (d < nearest) {
                nearest = d;
                best = s;
            }
        }
        return best;
    }

    vxGraphics handle;
    LinesTemplate &owner;
    StrokesRenderContext context;
    QVector<vxGraphics> strokes;
    QVector<vxGraphics> edges;
};

TEST(EdgedStrokes, BreaksLeaveCrossingsInGapsOnWhiteAndStrokesWholeOnBlack)
{
    for (const int grey : {255, 0}) {
        Grid g(grey);
        g.owner.crossed_dir = 1;
        g.owner.applyEdgedStrokes(g.context);
        g.owner.finishIntervals();
        EXPECT_EQ(g.owner.childList(), g.strokes);
        for (const vxGraphics &s : qAsConst(g.strokes)) {
            const IntervalSet &drawn = CurveData::intervalSet(s, 6);
            if (grey == 0) {
                expectSet(drawn, makeInterval(0, 1), "black");
                continue;
            }
            // Each crossing x = 10, 20, ... lies in a gap; between two crossings and before the
            // first one the stroke is drawn.
            for (int i = 1; i <= 9; ++i)
                EXPECT_FALSE(intervalsContain(drawn, i / 10.0)) << i;
            for (int i = 1; i <= 8; ++i)
                EXPECT_TRUE(intervalsContain(drawn, i / 10.0 + 0.05)) << i;
            EXPECT_TRUE(intervalsContain(drawn, 0.02));
            // The kept middle of a span: between the crossings v and H, the part from
            // v + (H - v) Pb to H - (H - v) Pb, Pb from the lightness of white.
            const double J = (255.0 - 128.0) / (256.0 - 128.0);
            const double Pb = (1.0 - J) * (0.5 - 40.0 / 200.0) + J * (0.5 - 20.0 / 200.0);
            const IntervalSet &edged = CurveData::intervalSet(s, 5);
            ASSERT_EQ(edged.size(), 16);
            EXPECT_NEAR(edged[0], 0.1 + 0.1 * Pb, 1e-4);
            EXPECT_NEAR(edged[1], 0.2 - 0.1 * Pb, 1e-4);
        }
    }
}

TEST(EdgedStrokes, CellsAsTheirShareOfTheLineSays)
{
    struct Case
    {
        double length; // length_black = length_white
        double O;      // share of the centred line left out at each end
        IntervalSet dashes;
    };
    const Case cases[] = {
        {100.0, 0.0, IntervalSet{0, 0.1, 0.9, 1}},
        {0.0, 0.5, IntervalSet{0, 0.075, 0.925, 1}},
        {50.0, 0.25, IntervalSet{0, 0.0875, 0.9125, 1}},
    };
    for (const Case &c : cases) {
        Grid g(128);
        g.owner.crossed_dir = 3;
        g.owner.length_black = g.owner.length_white = c.length;
        for (const vxGraphics &s : qAsConst(g.strokes))
            s.as<CurveData>()->setWidthFunction(growingWidths());
        g.owner.applyEdgedStrokes(g.context);

        // Eight cells on each of the nine strokes; the cross strokes come first.
        const QVector<vxGraphics> cross = g.crossStrokes();
        ASSERT_EQ(cross.size(), 72) << c.length;
        EXPECT_EQ(g.owner.childList().mid(72), g.strokes);
        for (const vxGraphics &s : qAsConst(g.strokes)) {
            expectSet(CurveData::intervalSet(s, 0), IntervalSet{0, 0.1, 0.9, 1}, "continuity");
            expectSet(CurveData::intervalSet(s, 2), c.dashes, "dashes");
        }

        // The cell of stroke y = 50 between x = 30 and 40: the line L runs through the middle
        // (35, 50) from (40, 45) to (30, 55), towards the middle of the near side on the edge
        // x = 30; the cross stroke is L without the share O at each end.
        const vxGraphics s = g.crossStrokeAt(QPointF(35, 50));
        const CurveData *curve = s.as<CurveData>();
        ASSERT_EQ(curve->nodeCount(), 2);
        const QPointF from(40, 45);
        const QPointF to(30, 55);
        const QPointF expectedStart = from + c.O * (to - from);
        const QPointF expectedEnd = from + (1.0 - c.O) * (to - from);
        EXPECT_NEAR(curve->nodes.first().x, expectedStart.x(), 1e-3) << c.length;
        EXPECT_NEAR(curve->nodes.first().y, expectedStart.y(), 1e-3) << c.length;
        EXPECT_NEAR(curve->nodes.last().x, expectedEnd.x(), 1e-3) << c.length;
        EXPECT_NEAR(curve->nodes.last().y, expectedEnd.y(), 1e-3) << c.length;
        for (const int set : {5, 0, 1})
            EXPECT_EQ(CurveData::intervalSet(s, set), makeInterval(0, 1)) << set;
        // Its width runs from the stroke's width at x = 30 to the one at x = 40.
        const CurveData *widths = curve->widthFunction().as<CurveData>();
        ASSERT_EQ(widths->nodeCount(), 2);
        EXPECT_NEAR(widths->nodes.first().y, 1.6, 1e-3);
        EXPECT_NEAR(widths->nodes.last().y, 1.8, 1e-3);

        g.owner.finishIntervals();
        EXPECT_EQ(CurveData::intervalSet(s, 6), makeInterval(0, 1));
    }
}

TEST(EdgedStrokes, CrossStrokesWithoutWidthsTakeTheBaseWidth)
{
    Grid g;
    g.owner.base_width = 0.25;
    g.owner.crossStrokesInCells(g.context, g.owner.childList());
    ASSERT_FALSE(g.crossStrokes().isEmpty());
    for (const vxGraphics &s : g.crossStrokes()) {
        const CurveData *widths = s.as<CurveData>()->widthFunction().as<CurveData>();
        EXPECT_DOUBLE_EQ(widths->nodes.first().y, 0.25 * 2.83);
        EXPECT_DOUBLE_EQ(widths->nodes.last().y, 0.25 * 2.83);
    }
}

TEST(EdgedStrokes, NoCellPastFiveIntervalsOrAcrossAMissingEdge)
{
    struct Case
    {
        double interval;
        QVector<int> edgeIndexes;
        int cellsPerStroke;
    };
    const Case cases[] = {
        // The edges are 10 apart: a cell needs 5 x 2.83 x interval >= 10.
        {0.71, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 8},
        {0.70, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
        // Edge line 4 skipped: no cell between x = 40 and x = 50.
        {2.83, {0, 1, 2, 3, 5, 6, 7, 8, 9}, 7},
        // The same edge line twice still makes cells.
        {2.83, {0, 1, 1, 2, 3, 4, 5, 6, 7}, 8},
    };
    for (const Case &c : cases) {
        Grid g(128, c.edgeIndexes);
        g.owner.interval = c.interval;
        g.owner.crossed_dir = 2;
        g.owner.applyEdgedStrokes(g.context);
        EXPECT_EQ(g.crossStrokes().size(), 9 * c.cellsPerStroke) << c.interval;
        if (c.cellsPerStroke == 7) {
            // The span over the missing edge stays in the strokes.
            for (const vxGraphics &s : qAsConst(g.strokes))
                EXPECT_TRUE(intervalsContain(CurveData::intervalSet(s, 0), 0.45));
        }
    }
}

TEST(EdgedStrokes, OtherDirectionsRunNoPass)
{
    for (const int direction : {4, -1, 17}) {
        Grid g;
        g.owner.crossed_dir = direction;
        g.owner.applyEdgedStrokes(g.context);
        EXPECT_EQ(g.owner.childList(), g.strokes) << direction;
        for (const vxGraphics &s : qAsConst(g.strokes)) {
            EXPECT_EQ(CurveData::intervalSet(s, 0), makeInterval(0, 1)) << direction;
            EXPECT_TRUE(CurveData::intervalSet(s, 2).isEmpty()) << direction;
            EXPECT_TRUE(CurveData::intervalSet(s, 5).isEmpty()) << direction;
        }
    }
}

TEST(EdgedStrokes, WithoutEdgesNothingChanges)
{
    for (const int direction : {0, 1}) {
        Grid g;
        g.context.edges.clear();
        g.owner.crossed_dir = direction;
        g.owner.applyEdgedStrokes(g.context);
        EXPECT_EQ(g.owner.childList(), g.strokes);
        for (const vxGraphics &s : qAsConst(g.strokes)) {
            EXPECT_EQ(CurveData::intervalSet(s, 0), makeInterval(0, 1));
            EXPECT_TRUE(CurveData::intervalSet(s, 5).isEmpty());
        }
    }
}

TEST(EdgedStrokes, CellsNeedBothCrossingsInsideContinuity)
{
    Grid g;
    g.owner.crossed_dir = 2;
    // Continuity keeps only the right part of every stroke: cells from x = 50 on.
    for (const vxGraphics &s : qAsConst(g.strokes))
        CurveData::setIntervalSet(s, 0, makeInterval(0.45, 1));
    g.owner.applyEdgedStrokes(g.context);
    EXPECT_EQ(g.crossStrokes().size(), 9 * 4);
    for (const vxGraphics &s : g.crossStrokes())
        EXPECT_GT(s.as<CurveData>()->nodes.first().x, 45.0);
}

TEST(EdgedStrokes, CellCentresOutsideThePictureReadBlue57)
{
    // The picture is white over x < 50 only. With length_black 100 and length_white 0, white
    // gives O = 0.5 (no cross stroke length) and blue 57 gives O = 0.5 x 57 / 255.
    Grid g(255, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 50);
    g.owner.crossed_dir = 3;
    g.owner.length_black = 100;
    g.owner.length_white = 0;
    g.owner.applyEdgedStrokes(g.context);
    const double fullLength = std::hypot(10.0, 10.0);
    const auto lengthAt = [&g](const QPointF &middle) {
        const CurveData *c = g.crossStrokeAt(middle).as<CurveData>();
        return QLineF(c->nodes.first().point(), c->nodes.last().point()).length();
    };
    EXPECT_NEAR(lengthAt(QPointF(25, 50)), 0.0, 1e-6);
    const double O = 0.5 * 57.0 / 255.0;
    EXPECT_NEAR(lengthAt(QPointF(75, 50)), (1.0 - 2.0 * O) * fullLength, 1e-3);
}

// Groups rendered in one pass: edge strokes lend their pieces to the edged strokes before them,
// within the group and, when global, to the groups after it.
struct EdgeGroups
{
    static vxGraphics horizontal()
    {
        return LinesTemplate::create(parallelLines(QLineF(0, 10, 100, 10), QPointF(0, 10), 9));
    }
    static vxGraphics vertical()
    {
        return LinesTemplate::create(parallelLines(QLineF(10, 0, 10, 100), QPointF(10, 0), 9));
    }
    static LinesTemplate &t(const vxGraphics &handle) { return *LinesTemplate::of(handle); }
    static StrokesGroupData &group(const vxGraphics &handle)
    {
        return *StrokesGroupData::fromHandle(handle);
    }
    vxGraphics makeGroup(const QVector<vxGraphics> &templates)
    {
        const vxGraphics handle = StrokesGroupData::create();
        group(handle).setSourcePicture(greyPicture(255, 100, 100));
        for (const vxGraphics &child : templates)
            group(handle).appendChild(child);
        groups << handle;
        return handle;
    }
    ~EdgeGroups()
    {
        for (const vxGraphics &g : qAsConst(groups))
            g->dispose();
    }
    // Set 5 of the first stroke: what the breaks keep.
    static IntervalSet broken(const vxGraphics &templ)
    {
        return CurveData::intervalSet(t(templ).childAt(0), 5);
    }
    QVector<vxGraphics> groups;
};

TEST(EdgeStrokes, EdgesLendOnlyWhatContinuityKeeps)
{
    EdgeGroups f;
    const vxGraphics edge = EdgeGroups::vertical();
    EdgeGroups::t(edge).is_edge = true;
    const vxGraphics g = f.makeGroup({edge});
    StrokesRenderContext context;
    EdgeGroups::group(g).render(context);

    // Continuity keeps y from 30 to 60 of every edge line.
    for (const vxGraphics &s :
         EdgeGroups::t(edge).sourceCurves().as<GraphicsGroupData>()->childList())
        CurveData::setIntervalSet(s, 0, makeInterval(0.3, 0.6));
    StrokesRenderContext lending;
    EdgeGroups::t(edge).lendEdges(lending);
    ASSERT_FALSE(lending.edges.isEmpty());
    for (const CurvePiece &p : qAsConst(lending.edges)) {
        EXPECT_GE(p.minY, 30.0 - 1e-6);
        EXPECT_LE(p.maxY, 60.0 + 1e-6);
        EXPECT_EQ(p.role, 0);
    }
    // Hidden everywhere, it lends nothing.
    for (const vxGraphics &s :
         EdgeGroups::t(edge).sourceCurves().as<GraphicsGroupData>()->childList())
        CurveData::setIntervalSet(s, 0, IntervalSet());
    StrokesRenderContext none;
    EdgeGroups::t(edge).lendEdges(none);
    EXPECT_TRUE(none.edges.isEmpty());
}

TEST(EdgeStrokes, EdgesServeTheTemplatesBeforeThemInTheirGroup)
{
    EdgeGroups f;
    // Child order: edged, edge, edged. Walked backwards, only the first child meets the edges.
    const vxGraphics first = EdgeGroups::horizontal();
    const vxGraphics edge = EdgeGroups::vertical();
    const vxGraphics last = EdgeGroups::horizontal();
    for (const vxGraphics &t : {first, last}) {
        EdgeGroups::t(t).edged_strokes = true;
        EdgeGroups::t(t).crossed_dir = 1;
    }
    EdgeGroups::t(edge).is_edge = true;
    const vxGraphics g = f.makeGroup({first, edge, last});
    StrokesRenderContext context;
    EdgeGroups::group(g).render(context);
    EXPECT_EQ(EdgeGroups::broken(first).size(), 16);
    EXPECT_TRUE(EdgeGroups::broken(last).isEmpty());
    // The group's edges served only its own templates.
    EXPECT_TRUE(context.edges.isEmpty());
}

TEST(EdgeStrokes, GlobalEdgesReachTheGroupsRenderedLater)
{
    struct Case
    {
        bool global;
        bool edgeEdged; // the edge template itself cut in cells
        bool lendsInGroup;
        bool lendsGlobally;
    };
    const Case cases[] = {
        {true, false, true, true},
        {false, false, true, false},
        {true, true, false, true},
    };
    for (const Case &c : cases) {
        EdgeGroups f;
        const vxGraphics inGroup = EdgeGroups::horizontal();
        EdgeGroups::t(inGroup).edged_strokes = true;
        EdgeGroups::t(inGroup).crossed_dir = 1;
        const vxGraphics edge = EdgeGroups::vertical();
        EdgeGroups::t(edge).is_edge = true;
        EdgeGroups::t(edge).edge_global = c.global;
        if (c.edgeEdged) {
            EdgeGroups::t(edge).edged_strokes = true;
            EdgeGroups::t(edge).crossed_dir = 2;
        }
        const vxGraphics first = f.makeGroup({inGroup, edge});
        const vxGraphics later = EdgeGroups::horizontal();
        EdgeGroups::t(later).edged_strokes = true;
        EdgeGroups::t(later).crossed_dir = 1;
        const vxGraphics second = f.makeGroup({later});

        StrokesRenderContext context;
        EdgeGroups::group(first).render(context);
        EXPECT_EQ(EdgeGroups::group(first).hasGlobalEdges(), c.global);
        EdgeGroups::group(first).addGlobalEdges(context);
        EXPECT_EQ(context.edges.isEmpty(), !c.lendsGlobally);
        EdgeGroups::group(second).render(context);

        EXPECT_EQ(EdgeGroups::broken(inGroup).isEmpty(), !c.lendsInGroup) << c.global;
        EXPECT_EQ(EdgeGroups::broken(later).isEmpty(), !c.lendsGlobally) << c.global;
    }
}

TEST(EdgeStrokes, EveryRenderMakesTheSameCells)
{
    // Renders after the first run the combining passes again on templates whose own passes do
    // not run: they start again from what the own passes kept, and make each cross stroke once.
    EdgeGroups f;
    const vxGraphics edged = EdgeGroups::horizontal();
    EdgeGroups::t(edged).edged_strokes = true;
    EdgeGroups::t(edged).crossed_dir = 0;
    const vxGraphics edge = EdgeGroups::vertical();
    EdgeGroups::t(edge).is_edge = true;
    const vxGraphics g = f.makeGroup({edged, edge});
    const auto render = [&g] {
        StrokesRenderContext context;
        EdgeGroups::group(g).render(context);
    };
    render();
    const QVector<vxGraphics> first = EdgeGroups::t(edged).childList();
    EXPECT_EQ(first.size(), 9 * 8 + 9);
    const IntervalSet kept = CurveData::intervalSet(first.last(), 0);
    EXPECT_EQ(kept.size(), 4);
    for (const int level : {0, 32}) {
        EdgeGroups::t(edge).invalidate(level);
        render();
        EXPECT_EQ(EdgeGroups::t(edged).childCount(), first.size()) << level;
        EXPECT_EQ(CurveData::intervalSet(EdgeGroups::t(edged).childList().last(), 0), kept)
            << level;
    }
    // Switched off, the template has only its own strokes again, whole.
    EdgeGroups::t(edged).edged_strokes = false;
    render();
    EXPECT_EQ(EdgeGroups::t(edged).childCount(), 9);
    EXPECT_EQ(CurveData::intervalSet(EdgeGroups::t(edged).childAt(0), 0), makeInterval(0, 1));
}

} // namespace

} // namespace EdgedStrokesTestFile
