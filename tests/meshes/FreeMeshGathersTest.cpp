/*
 * Tests how a mesh form is divided into gather cells, how cells on lower stacking levels are cut
 * by those above them, and how the visible rest reaches the renderer and the strokes. The tests
 * build a form, often a fold whose back layer lies over half of its front layer, then compute its
 * gathers through updateGathers or through makeGatherCells followed by cutGatherOverlaps. Gathers
 * have to be enabled before updateGathers, or the lists stay empty. Two separate computations, one
 * by sampling points and one by a plain sweep, serve as references for the cut.
 */
#include "MeshOutputFixtures.h"

#include "meshes/FreeMeshGathers.h"
#include "strokes/ClipperPaths.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>
#include <limits>

using namespace MeshOutput;

namespace {

// Shoelace sum, made absolute so that the winding does not matter. The index wraps round to close
// the polygon from its last point to its first. An empty polygon gives 0 because the loop does not
// run.
double area(const QPolygonF &p)
{
    double twice = 0.0;
    for (int i = 0; i < p.size(); ++i) {
        const QPointF &a = p.at(i);
        const QPointF &b = p.at((i + 1) % p.size());
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2.0;
}

// Areas are added without merging, so a region covered by two polygons of the list counts twice.
// The sums can stand for visible area because neighbouring cells of one layer touch without
// overlapping.
double totalArea(const QVector<QPolygonF> &list)
{
    double sum = 0.0;
    for (const QPolygonF &p : list)
        sum += area(p);
    return sum;
}

// A form folded back on itself: rows run from x 0 to 200 and back to 100, at y 0 and `height`;
// three column edges at x 0, 200 and 100.
FormApplyData fold(double height = 100)
{
    FormApplyData data;
    data.rows = 1;
    data.columns = 2;
    for (double y : {0.0, height}) {
        FormCurveData row;
        for (double x : {0.0, 200.0, 100.0})
            row.nodes.append(CurveNode(x, y, NodeKind::Anchor));
        // Grid nodes are indexes into the row's nodes: here all three nodes are crossings with
        // column edges.
        row.gridNodes = {0, 1, 2};
        data.rowCurves.append(row);
    }
    // The column edges repeat the points of the rows: nodes 0 and 1 of a column are the nodes with
    // that column's number in rows 0 and 1. A test that moves a crossing has to change it in both
    // places.
    for (double x : {0.0, 200.0, 100.0}) {
        FormCurveData column;
        column.nodes = {CurveNode(x, 0, NodeKind::Anchor), CurveNode(x, height, NodeKind::Anchor)};
        column.gridNodes = {0, 1};
        data.columnCurves.append(column);
    }
    return data;
}

// A mesh holding the fold with gathers switched on but not yet computed. The test then calls
// updateGathers itself or leaves the computation to prepareRender.
struct FoldedMesh : Mesh
{
    FoldedMesh() : Mesh(QRectF(0, 0, 200, 100))
    {
        EXPECT_TRUE(m().applyFormData(fold()));
        m().setGathersEnabled(true);
    }
};

} // namespace

TEST(FreeMeshGathers, TurnSignAndStackingLevels)
{
    // The sign is opposite to that of the shoelace sum: this square sums to +2 and gives -1, the
    // reversed one gives 1. Two points or three points on a line enclose nothing and give 0.
    EXPECT_EQ(MeshGathers::polygonTurnSign(QPolygonF({{0, 0}, {1, 0}, {1, 1}, {0, 1}})), -1);
    EXPECT_EQ(MeshGathers::polygonTurnSign(QPolygonF({{0, 0}, {0, 1}, {1, 1}, {1, 0}})), 1);
    EXPECT_EQ(MeshGathers::polygonTurnSign(QPolygonF(QVector<QPointF>{{0, 0}, {1, 0}})), 0);
    EXPECT_EQ(MeshGathers::polygonTurnSign(QPolygonF({{0, 0}, {1, 0}, {2, 0}})), 0);

    // For l 3, k 2 and 4 rows, mode 0 expects 3 * 4 + 2 = 14 and mode 1 expects 1000000 - 14 =
    // 999986, which reverses the stacking. Modes 6 and -1 expect level 0; cells on equal levels do
    // not cut one another.
    struct Case
    {
        int mode, l, k, level;
    };
    // 10 columns, 4 rows.
    const Case cases[] = {
        {0, 3, 2, 14},       {1, 3, 2, 999986},   {2, 2, 0, 3},        {2, 5, 0, 0},
        {2, 7, 0, 40},       {3, 7, 0, 2},        {3, 4, 0, 20},       {4, 7, 0, 999998},
        {5, 2, 0, 999997},   {6, 3, 2, 0},        {-1, 3, 2, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MeshGathers::stackingLevel(c.mode, c.l, c.k, 10, 4), c.level) << c.mode << c.l;
}

TEST(FreeMeshGathers, GridSizeFollowsQualityAndIsCapped)
{
    int columns = 0;
    int rows = 0;
    ASSERT_TRUE(MeshGathers::gatherGridSize(200, 200, 9, columns, rows));
    EXPECT_EQ(columns, 100);
    EXPECT_EQ(rows, 100);
    ASSERT_TRUE(MeshGathers::gatherGridSize(200, 20, 0, columns, rows));
    EXPECT_EQ(columns, 18);
    EXPECT_EQ(rows, 5);
    // Huge lengths must still give a usable grid: the cell count is held to the cap while neither
    // side drops below 5, even when one length is 1e13 and the other 10.
    for (const auto &lengths : {std::pair<double, double>(1e7, 1e7), {1e13, 10}, {1e13, 1e13}}) {
        ASSERT_TRUE(MeshGathers::gatherGridSize(lengths.first, lengths.second, 9, columns, rows));
        // Widened before multiplying, so that a grid that broke the cap could not overflow int and
        // pass the check.
        EXPECT_LE(qint64(columns) * rows, MeshGathers::MaxGatherCells);
        EXPECT_GE(columns, 5);
        EXPECT_GE(rows, 5);
    }
    // A length that is not a number is refused through the return value instead of being turned
    // into a cell count.
    EXPECT_FALSE(MeshGathers::gatherGridSize(std::numeric_limits<double>::quiet_NaN(), 10, 9,
                                             columns, rows));
}

TEST(FreeMeshGathers, SwitchedOffOnlyClears)
{
    Mesh mesh(QRectF(0, 0, 100, 100));
    mesh.m().z_mask_enbl = true;
    mesh.m().updateGathers(0, 9);
    EXPECT_FALSE(mesh.m().gathers().frontPolygons.isEmpty());
    mesh.m().setGathersEnabled(false);
    EXPECT_FALSE(mesh.m().gathers().frontPolygons.isEmpty()); // switching does not recompute
    // With gathers off the call still stores the mode and quality, then empties the lists left
    // from the earlier computation.
    mesh.m().updateGathers(2, 3);
    EXPECT_EQ(mesh.m().z_mask_mode, 2);
    EXPECT_EQ(mesh.m().z_mask_quality, 3);
    const GatherLists lists = mesh.m().gathers();
    EXPECT_TRUE(lists.frontPolygons.isEmpty());
    EXPECT_TRUE(lists.backPolygons.isEmpty());
    EXPECT_TRUE(lists.frontOutlines.isEmpty());
}

TEST(FreeMeshGathers, FlatFormKeepsEveryCellWhole)
{
    Mesh mesh(QRectF(0, 0, 100, 100));
    mesh.m().setGathersEnabled(true);
    mesh.m().updateGathers(0, 9);
    const GatherLists lists = mesh.m().gathers();
    // The form measures 100 by 100 and gets 100 cells a side, so a cell is 1 by 1 in form units
    // and 0.01 by 0.01 in grid parameters.
    EXPECT_EQ(lists.columns, 100);
    EXPECT_EQ(lists.rows, 100);
    ASSERT_EQ(lists.frontPolygons.size(), 10000);
    EXPECT_TRUE(lists.backPolygons.isEmpty());
    for (int i = 0; i < lists.frontOutlines.size(); ++i) {
        ASSERT_NEAR(area(lists.frontOutlines[i]), 1.0, 1e-9) << i;
        // Grid parameters: a hundredth square.
        ASSERT_NEAR(area(lists.frontPolygons[i]), 1e-4, 1e-12) << i;
    }
}

TEST(FreeMeshGathers, FoldShowsTheLayerTheModePutsOnTop)
{
    // The front layer covers 200 by 100 = 20000 and the back layer 100 by 100 = 10000, lying
    // wholly over the front. Mode 0 puts the back on top, leaving 20000 - 10000 of the front. Mode
    // 1 puts the front on top and hides the back. Mode 6 cuts nothing, so both keep their full
    // areas.
    struct Case
    {
        int mode;
        double front;
        double back;
    };
    for (const Case &c : {Case{0, 10000, 10000}, Case{1, 20000, 0}, Case{6, 20000, 10000}}) {
        FoldedMesh mesh;
        mesh.m().updateGathers(c.mode, 9);
        const GatherLists lists = mesh.m().gathers();
        // The tolerance is relative, with a small fixed part so that an expected area of 0 still
        // leaves room for rounding.
        EXPECT_NEAR(totalArea(lists.frontOutlines), c.front, c.front * 0.001 + 1e-6) << c.mode;
        EXPECT_NEAR(totalArea(lists.backOutlines), c.back, c.back * 0.001 + 1e-6) << c.mode;
        // The grid-parameter polygons cover the same share of the unit square: the front span
        // is u 0 … 0.5, the back one u 0.5 … 1.
        EXPECT_NEAR(totalArea(lists.frontPolygons), c.front / 20000 * 0.5, 0.001) << c.mode;
        EXPECT_NEAR(totalArea(lists.backPolygons), c.back / 10000 * 0.5, 0.001) << c.mode;
    }
}

TEST(FreeMeshGathers, CutsAgreeWithPointByPointVisibility)
{
    // A fold whose back layer is skewed, so that cells overlap in general position.
    FormApplyData data = fold();
    // The crossing of the last column with the lower row moves from x 100 to 130, in the row and
    // in the column alike, so that the two curves still meet.
    data.rowCurves[1].nodes[2] = CurveNode(130, 100, NodeKind::Anchor);
    data.columnCurves[2].nodes[1] = CurveNode(130, 100, NodeKind::Anchor);
    Mesh mesh(QRectF(0, 0, 200, 100));
    ASSERT_TRUE(mesh.m().applyFormData(data));
    FormCalculator form;
    form.copyFrom(mesh.m());
    QVector<GatherCell> cells;
    int columns = 0;
    int rows = 0;
    ASSERT_TRUE(MeshGathers::makeGatherCells(form, 0, 3, cells, columns, rows));
    // Taken before the cut, so that the reference works from the cells as they were built.
    const QVector<GatherCell> uncut = cells;
    std::vector<int> order;
    ASSERT_TRUE(MeshGathers::cutGatherOverlaps(cells, order));
    ASSERT_EQ(cells.size(), uncut.size());

    const auto quadOf = [](const GatherCell &c) {
        return QPolygonF({c.quad[0], c.quad[1], c.quad[2], c.quad[3]});
    };
    // The second opinion decides each sample point on its own: it is visible in a cell when the
    // cell's quad holds it and no quad of a higher level does (winding fill, as the cut's
    // non-zero rule). Qt's path arithmetic (subtracted/united) is not used: over the shared
    // edges of neighbouring cells it leaves or drops whole cells.
    double clipperTotal = 0.0;
    double expectedTotal = 0.0;
    int compared = 0;
    constexpr int Samples = 48;
    for (const GatherCell &cell : qAsConst(cells)) {
        const QPolygonF own = quadOf(cell);
        const QRectF box = own.boundingRect();
        QVector<QPolygonF> above;
        // Just the quads on higher levels whose boxes meet this cell's box can hide one of its
        // samples, so the others are dropped before the sampling.
        for (const GatherCell &other : uncut) {
            if (other.level > cell.level && quadOf(other).boundingRect().intersects(box))
                above << quadOf(other);
        }
        QPainterPath got;
        got.setFillRule(Qt::WindingFill);
        for (const QPolygonF &p :
             clipperPathsToPolygons(MeshGathers::visiblePaths(cell), MeshGathers::GatherScale)) {
            got.addPolygon(p);
            got.closeSubpath();
        }
        int inGot = 0;
        int inExpected = 0;
        int inBoth = 0;
        for (int j = 0; j < Samples; ++j) {
            for (int i = 0; i < Samples; ++i) {
                // Offsets off the halves: samples on a shared edge would measure rounding.
                const QPointF p(box.left() + box.width() * (i + 0.3713) / Samples,
                                box.top() + box.height() * (j + 0.6180) / Samples);
                // The first answer comes from the cut paths, the second from the uncut quads
                // alone, so an error in the cutting cannot appear in both.
                const bool g = got.contains(p);
                bool e = own.containsPoint(p, Qt::WindingFill);
                for (int k = 0; e && k < above.size(); ++k)
                    e = !above[k].containsPoint(p, Qt::WindingFill);
                inGot += g;
                inExpected += e;
                inBoth += g && e;
            }
        }
        // The area one sample stands for. Boxes differ from cell to cell, so sample counts have to
        // be weighted by it before they are added up.
        const double sampleArea = box.width() * box.height() / (Samples * Samples);
        clipperTotal += inGot * sampleArea;
        expectedTotal += inExpected * sampleArea;
        const int either = inGot + inExpected - inBoth;
        // A sliver seen by fewer than 20 samples is too small for a ratio: one differing sample
        // would sink it. It has already been added to the totals, which are checked at the end.
        if (either < 20)
            continue;
        const double iou = double(inBoth) / either;
        // With fewer than 1000 samples in the union a single disagreement fails; at 1000 one is
        // allowed, since 999 / 1000 is 0.999.
        ASSERT_GE(iou, 0.999) << "cell " << cell.index << " samples " << inGot << " "
                              << inExpected;
        ++compared;
    }
    // Keeps the test from passing with nearly all cells skipped as slivers.
    EXPECT_GT(compared, 100);
    EXPECT_NEAR(clipperTotal, expectedTotal, expectedTotal * 0.001);
}

namespace {

// The cut as a plain sweep by left edge: every later cell up to the first whose left passes the
// cell's right is compared, and every cell carries its paths from the start.
QVector<GatherCell> sweptCut(QVector<GatherCell> cells)
{
    // The paths are taken from the cell as it was built, and the whole mark is cleared after that.
    // From here on the paths alone describe what is visible.
    for (GatherCell &cell : cells) {
        cell.paths = MeshGathers::visiblePaths(cell);
        cell.whole = false;
    }
    // Stable, so that cells with equal left edges keep their building order. The order decides the
    // sequence of differences, and with it the exact points that the comparison checks.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const GatherCell &a, const GatherCell &b) { return a.left < b.left; });
    ClipperLib::Clipper clipper;
    for (int i = 0; i < cells.size(); ++i) {
        for (int j = i + 1; j < cells.size(); ++j) {
            GatherCell &a = cells[i];
            GatherCell &b = cells[j];
            // The cells are sorted by left edge, so once one starts beyond this cell's right, no
            // later one can reach it.
            if (b.left > a.right)
                break;
            // The comparisons are strict: cells whose ranges merely touch go on to
            // cellsMayOverlap. Equal levels are skipped because neither cell lies above the other.
            if (a.top > b.bottom || b.top > a.bottom || a.level == b.level ||
                !MeshGathers::cellsMayOverlap(a, b))
                continue;
            GatherCell &lower = a.level < b.level ? a : b;
            const GatherCell &upper = a.level < b.level ? b : a;
            // Already hidden completely, so there is nothing left to subtract from.
            if (lower.paths.empty())
                continue;
            ClipperLib::Paths result;
            clipper.Clear();
            clipper.AddPaths(lower.paths, ClipperLib::ptSubject, true);
            // The upper cell is subtracted as cut so far, not as its full quad, which is another
            // reason the order of pairs affects the resulting points.
            clipper.AddPaths(upper.paths, ClipperLib::ptClip, true);
            EXPECT_TRUE(clipper.Execute(ClipperLib::ctDifference, result, ClipperLib::pftNonZero,
                                        ClipperLib::pftNonZero));
            lower.paths.swap(result);
        }
    }
    return cells;
}

} // namespace

// The cut finds the cells to compare through bands of their vertical ranges; it must cut the
// same cells by the same others in the same order as the plain sweep, to the last point.
TEST(FreeMeshGathers, CutMatchesThePlainSweepPointForPoint)
{
    struct Case
    {
        const char *form;
        int mode;
        int quality;
    };
    const Case cases[] = {{"flat", 0, 6},  {"fold", 0, 3},   {"fold", 1, 3},   {"fold", 2, 3},
                          {"fold", 3, 3},  {"fold", 4, 3},   {"fold", 5, 3},   {"fold", 6, 3},
                          {"skewed", 0, 3}, {"skewed", 5, 3}, {"tall", 0, 2},  {"tall", 1, 2}};
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.form);
        FormApplyData data = fold();
        if (name == QLatin1String("skewed")) {
            data.rowCurves[1].nodes[2] = CurveNode(130, 100, NodeKind::Anchor);
            data.columnCurves[2].nodes[1] = CurveNode(130, 100, NodeKind::Anchor);
        } else if (name == QLatin1String("tall")) {
            // The back layer leans far down: its cells are tall and cross many bands.
            data.rowCurves[1].nodes[2] = CurveNode(60, 400, NodeKind::Anchor);
            data.columnCurves[2].nodes[1] = CurveNode(60, 400, NodeKind::Anchor);
        }
        Mesh mesh(QRectF(0, 0, 200, 100));
        if (name == QLatin1String("flat"))
            FreeMeshData::resetForm(mesh.handle, QRectF(0, 0, 100, 100));
        else
            ASSERT_TRUE(mesh.m().applyFormData(data));
        FormCalculator form;
        form.copyFrom(mesh.m());
        QVector<GatherCell> cells;
        int columns = 0;
        int rows = 0;
        ASSERT_TRUE(MeshGathers::makeGatherCells(form, c.mode, c.quality, cells, columns, rows));
        const QVector<GatherCell> expected = sweptCut(cells);
        std::vector<int> order;
        ASSERT_TRUE(MeshGathers::cutGatherOverlaps(cells, order));
        ASSERT_EQ(int(order.size()), expected.size());
        int cut = 0;
        for (int k = 0; k < expected.size(); ++k) {
            // The order list maps a place in the sweep to an index into cells, which is how the
            // cells are matched with the sorted reference.
            const GatherCell &got = cells.at(order[size_t(k)]);
            ASSERT_EQ(got.index, expected[k].index) << c.form << c.mode << " at " << k;
            // Clipper points are integers, so the paths can be compared exactly, including the
            // order of their points, without a tolerance.
            ASSERT_TRUE(MeshGathers::visiblePaths(got) == expected[k].paths)
                << c.form << c.mode << " cell " << got.index;
            // Counts the cells that were really cut. Without it, a form in which nothing
            // overlapped would match the reference trivially.
            cut += !got.whole;
        }
        // Each case cuts (the flat form excepted, whose cells only touch).
        if (name == QLatin1String("flat") || c.mode == 6)
            EXPECT_EQ(cut, 0) << c.form << c.mode;
        else
            EXPECT_GT(cut, 10) << c.form << c.mode;
    }
}

TEST(FreeMeshGathers, FormsBeyondTheCuttableRangeGiveNoGathersAndALogLine)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const QRectF &rect : {QRectF(0, 0, 1e13, 100), QRectF(nan, 0, 100, 100)}) {
        // Has to exist before the gathers are computed, since it is to catch the line logged
        // during that call.
        LogCapture log;
        Mesh mesh(QRectF(0, 0, 100, 100));
        FreeMeshData::resetForm(mesh.handle, rect);
        mesh.m().setGathersEnabled(true);
        mesh.m().updateGathers(0, 0);
        const GatherLists lists = mesh.m().gathers();
        EXPECT_TRUE(lists.frontPolygons.isEmpty());
        EXPECT_TRUE(lists.backPolygons.isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("Gathers:"))) << rect.x() << rect.width();
    }
}

TEST(FreeMeshGathers, RenderRecomputesDirtyGathersOnItsOwnCopy)
{
    FoldedMesh mesh;
    // The fields are set directly and the dirty flag raised by hand, so nothing is computed until
    // prepareRender finds the flag.
    mesh.m().z_mask_mode = 1;
    mesh.m().z_mask_quality = 3;
    mesh.m().gathersDirty = true;
    StrokesRenderContext context;
    MeshRenderPreparation prepared;
    mesh.m().prepareRender(context, prepared);
    EXPECT_FALSE(mesh.m().gathersDirty);
    EXPECT_TRUE(prepared.context.clipToEdges);
    const GatherLists lists = mesh.m().gathers();
    // 75 gather columns: one straddles the fold and is neither front nor back whole.
    EXPECT_NEAR(totalArea(lists.frontOutlines), 20000, 200);
    EXPECT_EQ(prepared.context.frontGatherPolygons, lists.frontPolygons);
    // A later recomputation leaves the render's lists as they were.
    mesh.m().updateGathers(0, 3);
    EXPECT_NEAR(totalArea(lists.frontOutlines), 20000, 200);
    // Mode 0 hides half of the front layer where mode 1 showed it whole, so the mesh's own lists
    // now differ and the render's copy is proved separate.
    EXPECT_NE(prepared.context.frontGatherPolygons, mesh.m().gathers().frontPolygons);
}

// Strokes ----------------------------------------------------------------------------------------

namespace {

// Crossings of the line y = 50 with 100 < x < 200 by the drawn stretches (set 6) of the
// template's strokes.
int crossingsInOverlap(const vxGraphics &templ)
{
    int count = 0;
    const auto *t = templ.as<GraphicsGroupData>();
    for (const vxGraphics &stroke : t->childList()) {
        const CurveData *c = stroke.as<CurveData>();
        // A stroke without a set 6 counts as having nothing drawn. The set holds pairs of start
        // and end parameters, hence the step of 2 below.
        const IntervalSet drawn = c->intervalSets.size() > 6 ? c->intervalSets.at(6) : IntervalSet();
        CurveSegments segments(stroke);
        for (int k = 0; k + 1 < drawn.size(); k += 2) {
            const int steps = 400;
            QPointF a = segments.pointAt(drawn[k]);
            for (int i = 1; i <= steps; ++i) {
                const QPointF b = segments.pointAt(drawn[k] + (drawn[k + 1] - drawn[k]) * i / steps);
                // A crossing is a change of side between neighbouring samples. A point exactly on
                // y = 50 belongs to the lower values, so a line sampled there is still counted
                // once. The x limits keep to the part where the two layers overlap.
                if ((a.y() > 50) != (b.y() > 50) && a.x() > 100 && a.x() < 200)
                    ++count;
                a = b;
            }
        }
    }
    return count;
}

// Renders lines at angle 90 over the fold and returns how many cross the middle of the overlap.
// The even grey picture gives both layers the same tone, so the count depends on visibility. With
// gathers off, updateGathers just stores the mode and both layers are drawn.
int renderVerticalLines(int mode, bool gathers)
{
    InstalledDocument document(QSizeF(100, 100), 72);
    FoldedMesh mesh;
    QImage grey(200, 100, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    mesh.m().setSourcePicture(PictData::create(grey, 1, 1));
    mesh.m().setGathersEnabled(gathers);
    mesh.m().updateGathers(mode, 3);
    const vxGraphics linear = mesh.add(LinearStrokesTemplateData::create());
    LinearStrokesTemplateData::of(linear)->angle = 90;
    LinearStrokesTemplateData::of(linear)->interval = 7.0;
    StrokesRenderContext context;
    mesh.m().render(context);
    return crossingsInOverlap(linear);
}

} // namespace

TEST(FreeMeshGathers, StrokesShowOnlyTheVisibleLayer)
{
    const int all = renderVerticalLines(0, false);
    const int backOnTop = renderVerticalLines(0, true);
    const int frontOnTop = renderVerticalLines(1, true);
    EXPECT_GT(backOnTop, 0);
    EXPECT_GT(frontOnTop, 0);
    EXPECT_LT(backOnTop, all);
    // A crossing lies on one layer or the other, and the two modes show opposite layers in the
    // overlap. Their counts must therefore add up to the count without gathers: a lost or doubled
    // stretch would break the sum.
    EXPECT_EQ(backOnTop + frontOnTop, all);
}
