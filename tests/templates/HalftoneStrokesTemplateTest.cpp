/*
 * Checks the halftone template from its stored parameters to the placed cells a render leaves
 * behind. The first tests work on a bare template: setters, shape list, XML and disposal. Those
 * after them mostly build a Scene from a mesh rectangle, a picture and optional shapes, set fields
 * on its template, call render and read the resulting cells by index. A field changed after a
 * render is followed by invalidate at a matching level before the next render. The last two tests
 * read cells on a second thread while the first keeps rendering.
 */
#include "HalftoneFixtures.h"

#include "meshes/MeshStrokeSampler.h"
#include "model/XmlObjectIo.h"
#include "strokes/PropertyIds.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QPainterPath>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace HalftoneStrokesTemplateTestFile {

using namespace HalftoneFixtures;

namespace {

const QRectF Form100x60(0, 0, 100, 60);

// Shapes live in a unit square, so a corner is given in 0 … 1 and comes back in mesh points; {0.5,
// 0.5} gives the cell's centre. placed() fills the placement through its second argument, and the
// shape it returns is ignored here.
QPointF placedCorner(const HalftoneCells &cells, int index, const QPointF &corner)
{
    QTransform placement;
    cells.placed(index, placement);
    return placement.map(corner);
}

// Measures the mapped edge from (0, 0) to (1, 0) as a length, so the result is the cell's side in
// points even when the cell is turned.
double placedSide(const HalftoneCells &cells, int index)
{
    return QLineF(placedCorner(cells, index, {0, 0}), placedCorner(cells, index, {1, 0})).length();
}

// The caller supplies the document, which has to outlive the helper because the returned element
// is part of it. Tests edit that element in place before reading it back.
QDomElement written(const vxGraphics &object, QDomDocument &doc)
{
    QDomElement e;
    writeGraphicsObject(object, e, QStringLiteral("t"), doc, nullptr);
    doc.appendChild(e);
    return e;
}

// Gives a null handle when the element cannot be read as an object. Otherwise the result is a new
// object that the caller has to dispose.
vxGraphics readBack(const QDomElement &e)
{
    XmlIoContext context;
    return readGraphicsObject(e, &context);
}

} // namespace

// Properties and files ---------------------------------------------------------------------------

TEST(HalftoneTemplate, StartsWithTheKindsDefaultsAndSignature)
{
    // The handle has to stay in scope: of() only gives access to the template it holds.
    const vxGraphics h = Halftone::create();
    Halftone &t = *Halftone::of(h);
    EXPECT_EQ(t.classId(), 0x01001106u);
    EXPECT_EQ(t.passMask, 0x3b);
    EXPECT_EQ(t.drawMode, 2);
    EXPECT_EQ(t.morphing_mode, 1);
    EXPECT_EQ(t.parity, 0);
    EXPECT_EQ(t.cell_size, 1.0);
    EXPECT_EQ(t.parameterSignature(), 3120164570ull);
    EXPECT_EQ(t.strokesCount(), 0);
    // Before any render the template has no cells, and its bounds are the unit square rather than
    // an empty rectangle.
    EXPECT_EQ(t.boundingRect(), QRectF(0, 0, 1, 1));
    const QList<int> ids = t.propertyIds();
    for (quint32 id :
         {Halftone::RotationId, Halftone::CellSizeId, Halftone::ParityPosId,
          Halftone::TypeRotationId, Halftone::TypeMorphingId, Halftone::HalftoneItemsId})
        EXPECT_TRUE(ids.contains(int(id))) << std::hex << id;
}

TEST(HalftoneTemplate, CellSizeSetsBothSidesAndRotationIsTruncated)
{
    const vxGraphics h = Halftone::create();
    Halftone &t = *Halftone::of(h);
    // CellSizeId writes width and height together, while CellWidthId further down changes only the
    // width. The width is kept in cell_size, so after 2.0 and then 3.0 the cell is 3 wide and 2
    // high.
    t.setDoubleProperty(Halftone::CellSizeId, 2.0);
    EXPECT_EQ(t.cell_size, 2.0);
    EXPECT_EQ(t.cell_height, 2.0);
    t.setDoubleProperty(Halftone::CellWidthId, 3.0);
    EXPECT_EQ(t.cell_size, 3.0);
    EXPECT_EQ(t.cell_height, 2.0);

    // Cleared by hand so that the flag shows what the next setter does. 12.7 is cut to 12 and
    // marks the base dirty; 12.0 then equals the stored value and must leave the flag alone, or
    // needless rebuilds would follow.
    t.baseDirty = false;
    t.setDoubleProperty(Halftone::RotationId, 12.7);
    EXPECT_EQ(t.rotation_mul, 12);
    EXPECT_TRUE(t.baseDirty);
    t.baseDirty = false;
    t.setDoubleProperty(Halftone::RotationId, 12.0);
    EXPECT_FALSE(t.baseDirty);
    // Far outside the range of int, where a plain cast would be undefined behaviour; the setter
    // stores 0 instead.
    t.setDoubleProperty(Halftone::RotationId, 1e30);
    EXPECT_EQ(t.rotation_mul, 0);

    t.setIntProperty(Halftone::ParityPosId, 2);
    // The fallback of -1 differs from both values set here, so a property that did not answer
    // would show.
    EXPECT_EQ(t.intProperty(Halftone::ParityPosId, -1), 2);
    t.setIntProperty(Halftone::TypeMorphingId, 0);
    EXPECT_EQ(t.intProperty(Halftone::TypeMorphingId, -1), 0);
}

TEST(HalftoneTemplate, CanMorphOnlyShapesOfTheSameNodeKinds)
{
    const vxGraphics h = Halftone::create();
    // An empty list counts as able to morph, since there are no two shapes that disagree.
    EXPECT_TRUE(Halftone::of(h)->boolProperty(Halftone::CanMorphId, false));
    Halftone::insertCellShape(h, 0, unitSquare());
    // Index 5 is past the end of a list that holds one shape. Both shapes have four nodes, so
    // their different sizes do not stop the morph.
    Halftone::insertCellShape(h, 5, polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    EXPECT_TRUE(Halftone::of(h)->canMorph());
    // Three nodes against four: one shape that does not match is enough to turn canMorph off, and
    // removing it below turns it on again.
    Halftone::insertCellShape(h, -1, regular(3));
    EXPECT_FALSE(Halftone::of(h)->canMorph());
    // A negative index prepends.
    EXPECT_EQ(Halftone::groupChildAt(Halftone::cellShapes(h), 0).as<CurveData>()->nodeCount(), 3);
    Halftone::removeCellShape(h, 0);
    EXPECT_TRUE(Halftone::of(h)->canMorph());
    // An index past the end gives a null handle.
    EXPECT_FALSE(Halftone::groupChildAt(Halftone::cellShapes(h), 7));
}

TEST(HalftoneTemplate, XmlRoundTripKeepsParametersAndShapes)
{
    const vxGraphics h = Halftone::create();
    Halftone &t = *Halftone::of(h);
    Halftone::insertCellShape(h, 0, unitSquare());
    Halftone::insertCellShape(h, 1, regular(5));
    // The values differ from those a new template starts with, such as size 1.0, parity 0 and
    // morphing 1, so a parameter lost on the way through the file cannot pass as its default.
    t.cell_size = 1.5;
    t.cell_height = 2.5;
    t.rotation_mul = 30;
    t.parity = 2;
    t.morphing_mode = 0;
    t.rotation_mode = 1;
    t.base_x1 = 7;
    QDomDocument doc;
    const vxGraphics back = readBack(written(h, doc));
    const Halftone *r = Halftone::of(back);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cell_size, 1.5);
    EXPECT_EQ(r->cell_height, 2.5);
    EXPECT_EQ(r->rotation_mul, 30);
    EXPECT_EQ(r->parity, 2);
    EXPECT_EQ(r->morphing_mode, 0);
    EXPECT_EQ(r->rotation_mode, 1);
    EXPECT_EQ(r->base_x1, 7.0);
    const vxGraphics shapes = Halftone::cellShapes(back);
    ASSERT_EQ(shapes.as<GraphicsGroupData>()->childCount(), 2);
    EXPECT_EQ(Halftone::groupChildAt(shapes, 1).as<CurveData>()->nodeCount(), 5);
    // Letting the handles go out of scope is not relied on: each template is disposed explicitly,
    // the one read as well as the one made.
    back->dispose();
    h->dispose();
}

// A template that goes takes its cell shapes with it, whether they were made or read.
TEST(HalftoneTemplate, ADisposedTemplateFreesItsCellShapes)
{
    // Compared as a difference, because objects of other tests may still be alive. The inner scope
    // ends before the second count, so that handles held by locals are gone by then.
    const int before = GraphicsData::liveCount();
    {
        const vxGraphics h = Halftone::create();
        Halftone::insertCellShape(h, 0, unitSquare());
        Halftone::insertCellShape(h, 1, regular(5));
        QDomDocument doc;
        const vxGraphics back = readBack(written(h, doc));
        // Shows that the shapes really were read; with an empty list the final count would say
        // nothing about freeing them.
        ASSERT_EQ(Halftone::cellShapes(back).as<GraphicsGroupData>()->childCount(), 2);
        back->dispose();
        h->dispose();
    }
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

TEST(HalftoneTemplate, XmlReaderDefaultsAndDamagedObjects)
{
    QDomDocument doc;
    const vxGraphics h = Halftone::create();
    // Open and red on purpose: the reader has to change both for the closed, black shape expected
    // below.
    Halftone::insertCellShape(
        h, 0, CurveData::fromPoints({{0, 0}, {1, 0}, {1, 1}}, false, Qt::red, Qt::red));
    QDomElement e = written(h, doc);
    e.removeAttribute("morphing_mode");
    e.removeAttribute("cell_height");
    // With cell_height removed, the 3.0 expected for the height can only come from this width.
    e.setAttribute("cell_size", "3");
    {
        const vxGraphics back = readBack(e);
        ASSERT_TRUE(Halftone::of(back));
        // A new template blends; a file that does not say so does not.
        EXPECT_EQ(Halftone::of(back)->morphing_mode, 0);
        EXPECT_EQ(Halftone::of(back)->cell_height, 3.0);
        // Shapes read closed, black.
        const CurveData *shape =
            Halftone::groupChildAt(Halftone::cellShapes(back), 0).as<CurveData>();
        EXPECT_TRUE(shape->closed);
        EXPECT_EQ(shape->penColor(), QColor(Qt::black));
        back->dispose();
    }
    // "Objects" that reads as no group keeps an empty list.
    QDomElement objects = e.firstChildElement("Objects");
    // The type is written in decimal. Only the list element is altered, so the template around it
    // still has to read.
    objects.setAttribute("type", QString::number(0x01002400u));
    objects.removeChild(objects.firstChildElement("Objects"));
    {
        const vxGraphics back = readBack(e);
        ASSERT_TRUE(Halftone::of(back));
        EXPECT_EQ(Halftone::cellShapes(back).as<GraphicsGroupData>()->childCount(), 0);
        back->dispose();
    }
    // A list of the wrong type is replaced by an empty one, but a template with no list element at
    // all is refused and reads as null.
    e.removeChild(objects);
    EXPECT_FALSE(readBack(e));
    h->dispose();
}

// Grid -------------------------------------------------------------------------------------------

TEST(HalftoneGrid, CountsFollowTheLayout)
{
    struct Case
    {
        int parity;
        int count;
    };
    // Parity 2 has one stroke per cell, 35 × 21 = 735. Parity 1 gives 792 = 36 × 22, the number of
    // grid corners, and parity 0 gives both sets, 735 + 792 = 1527. Values outside the known
    // layouts give no strokes, yet columns and rows are still worked out.
    for (const Case &c : {Case{0, 1527}, Case{1, 792}, Case{2, 735}, Case{4, 0}, Case{-1, 0}}) {
        Scene scene(Form100x60, uniform(QSize(100, 60), 64));
        scene.t().parity = c.parity;
        scene.render();
        EXPECT_EQ(scene.t().columns, 35);
        EXPECT_EQ(scene.t().rows, 21);
        EXPECT_EQ(scene.t().strokesCount(), c.count) << "parity " << c.parity;
    }
}

TEST(HalftoneGrid, NoShapesNoStrokes)
{
    // The explicit empty list stands in place of the fixture's default shapes.
    Scene scene(Form100x60, uniform(QSize(100, 60), 64), {});
    scene.render();
    EXPECT_EQ(scene.t().strokesCount(), 0);
    EXPECT_FALSE(scene.t().strokeAt(0));
}

TEST(HalftoneGrid, RandomLayoutChoosesAboutHalfOfABlackPicturesFineCells)
{
    Scene scene(Form100x60, uniform(QSize(100, 60), 0));
    scene.t().parity = 3;
    scene.render();
    // The random layout divides each cell side by ten, so 35 × 21 becomes 350 × 210 = 73500 fine
    // cells, of which only the chosen ones count as strokes.
    EXPECT_EQ(scene.t().columns, 350);
    EXPECT_EQ(scene.t().rows, 210);
    const double half = 350 * 210 / 2.0;
    // Half of 73500 is 36750, and 3 % allows about 1100 either way. The white picture below
    // expects 73500 / 258, about 285; for independent draws the spread is near 17, so 60 leaves
    // ample room.
    EXPECT_NEAR(scene.t().strokesCount(), half, half * 0.03);
    // White fine cells are chosen once in 258.
    Scene white(Form100x60, uniform(QSize(100, 60), 255));
    white.t().parity = 3;
    white.render();
    EXPECT_NEAR(white.t().strokesCount(), 350 * 210 / 258.0, 60);
}

TEST(HalftoneGrid, CellsUnderABigMeshAreAtLeastItsAreaOver10000)
{
    const QRectF mm200x100(0, 0, 200 * 2.83465, 100 * 2.83465);
    Scene scene(mm200x100, uniform(QSize(50, 25), 64));
    // The setter itself raises the size. The mesh is 200 × 100 mm at 2.83465 points per mm, but
    // the expected limit fits an area taken with 2.83: 566.93 / 2.83 × 283.465 / 2.83 = 20066, and
    // over 10000 that is about 2.0066.
    scene.t().setDoubleProperty(Halftone::CellSizeId, 0.5);
    EXPECT_NEAR(scene.t().cell_size, 2.0065, 1e-4);
    EXPECT_NEAR(scene.t().cell_height, 2.0065, 1e-4);
    // Written straight to the field, past the setter, so the limit has to be applied again by
    // render. The column count is then checked against the raised size: 566.93 / (2.0066 ×
    // 2.83465) rounds to 100.
    scene.t().cell_size = 0.1;
    scene.render();
    EXPECT_GE(scene.t().cell_size, 2.0064);
    EXPECT_EQ(scene.t().columns,
              int(std::round(mm200x100.width() / (scene.t().cell_size * 2.83465))));
}

TEST(HalftoneGrid, DamagedCellSizesStayWithinTheCap)
{
    // A small mesh leaves the minimum cell size near 0. White with uplimit 1 hides every cell,
    // so that only the grid is measured.
    const QRectF small(0, 0, 10, 6);
    for (double size : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e-12, 1e9,
                        std::numeric_limits<double>::infinity()}) {
        for (int parity : {0, 3}) {
            Scene scene(small, uniform(QSize(10, 6), 255));
            scene.t().parity = parity;
            scene.t().uplimit = 1;
            scene.t().cell_size = scene.t().cell_height = size;
            scene.render();
            EXPECT_LE(scene.t().strokesCount(), Halftone::MaxCells) << size;
            EXPECT_EQ(scene.visible(), 0);
            // Written as a negation so that NaN, which fails every comparison, falls in with 0, -1
            // and 1e-12. These sizes must be raised to something that still fills more than half
            // of the cap, not collapse to an empty grid.
            if (parity == 0 && !(size > 1e-3)) {
                EXPECT_GT(scene.t().strokesCount(), Halftone::MaxCells / 2) << size;
            }
            // Cells far larger than the mesh, infinity included, leave at most one stroke.
            if (size >= 1e6) {
                EXPECT_LE(scene.t().strokesCount(), 1) << size;
            }
        }
    }
}

// Sampling ---------------------------------------------------------------------------------------

TEST(HalftoneSampling, UniformGreyGivesSquaresOfTheClosedFormSize)
{
    Scene scene(Form100x60, uniform(QSize(100, 60), 64));
    scene.t().parity = 2;
    scene.render();
    const auto cells = scene.cells();
    // An assertion, because the loop below indexes 735 cells.
    ASSERT_EQ(cells->count(), 735);
    // Grey 64 inverted to 191: 191 / 255 of the multiplier, above the base width; × 2.83 pt.
    const double side = 191.0 / 255.0 * 2.83;
    // Cells run row by row. The pitch is the mesh side over the count, 100 / 35 = 2.857, not the
    // nominal 2.83465, so the grid fills the mesh exactly. Cell 36 is column 1, row 1, centred at
    // (4.286, 4.286).
    for (int i = 0; i < 735; ++i) {
        const int x = i % 35;
        const int y = i / 35;
        const QPointF centre((x + 0.5) * 100.0 / 35, (y + 0.5) * 60.0 / 21);
        ASSERT_NEAR(placedSide(*cells, i), side, 1e-6) << i;
        const QPointF c = placedCorner(*cells, i, {0.5, 0.5});
        ASSERT_NEAR(c.x(), centre.x(), 1e-6) << i;
        ASSERT_NEAR(c.y(), centre.y(), 1e-6) << i;
    }
    // strokeAt and strokePlacement answer the same.
    QTransform placement;
    EXPECT_EQ(scene.t().strokeAt(17), cells->placed(17, placement));
    EXPECT_EQ(scene.t().strokePlacement(17), placement);
}

TEST(HalftoneSampling, SizeFollowsTheCutModeAndBaseWidth)
{
    struct Case
    {
        int grey;
        int nullInCut;
        bool invertCont;
        double side; // mm before the 2.83 factor
    };
    // Multiplier 2, base width 0.1, uplimit 100 with inverted continuity (visible when the
    // picture's own grey is at least 100).
    const Case cases[] = {
        {156, 1, true, 0.1},                     // 255 - 156 = 99 < 100: 0, raised to m0
        {0, 1, true, -1},                        // grey 0 is below the window: no cell
        {100, 1, true, (155 - 100) * 2.0 / 155}, // 155 above the limit
        {156, 0, true, 99 * 2.0 / 255},          // without the cut
        {156, 5, true, 0.1},                     // unknown mode: only the base width
    };
    for (const Case &c : cases) {
        Scene scene(Form100x60, uniform(QSize(100, 60), c.grey));
        scene.t().parity = 2;
        scene.t().multiplier = 2.0;
        scene.t().uplimit = 100;
        scene.t().invert_cont = c.invertCont;
        scene.t().null_in_cut = c.nullInCut;
        scene.render();
        // A negative side marks a case where the cells must be hidden, which is different from a
        // cell shrunk to the base width: that one still counts as visible.
        if (c.side < 0) {
            EXPECT_EQ(scene.visible(), 0) << c.grey;
            continue;
        }
        EXPECT_EQ(scene.visible(), 735) << c.grey;
        // The cut stretches what lies above the limit over the full size: grey 100 inverts to 155,
        // and (155 - 100) × 2 / 155 = 0.71 mm. Without the cut, grey 156 inverts to 99 and gives
        // 99 × 2 / 255 = 0.78 mm.
        EXPECT_NEAR(placedSide(*scene.cells(), 0), c.side * 2.83, 1e-9) << c.grey;
    }
}

TEST(HalftoneSampling, ThreeShapesSplitTheLevelsInThirds)
{
    // Each shape covers 85 levels: 84 takes shape 0, 85 shape 1, 170 shape 2. Level 255 would be
    // 255 / 85 = 3, one past the end, and has to be held at 2.
    for (int n = 0; n <= 255; ++n)
        EXPECT_EQ(Halftone::shapeIndexForLevel(n, 3), n < 85 ? 0 : n < 170 ? 1 : 2) << n;
    // A level below 0 takes the last shape, not the first.
    EXPECT_EQ(Halftone::shapeIndexForLevel(-3, 3), 2);
    // Longer lists than levels: every level has a shape, the ends are the first and last.
    for (int count : {255, 256, 257, 1000}) {
        int previous = 0;
        for (int n = 0; n <= 255; ++n) {
            const int index = Halftone::shapeIndexForLevel(n, count);
            // The index may skip shapes when there are more of them than levels, but it must not
            // step back or leave the list.
            ASSERT_GE(index, previous);
            ASSERT_LT(index, count);
            previous = index;
        }
        EXPECT_EQ(Halftone::shapeIndexForLevel(0, count), 0);
    }

    // A picture of three bands: black, mid grey, white (range 0 … 255).
    QImage bands(99, 60, QImage::Format_RGB32);
    // Each band is 33 pixels wide and the mesh is 99 points, so one pixel is one point and x / 33
    // names the band.
    for (int x = 0; x < 99; ++x) {
        const int grey = x < 33 ? 0 : x < 66 ? 128 : 255;
        for (int y = 0; y < 60; ++y)
            bands.setPixel(x, y, qRgb(grey, grey, grey));
    }
    Scene scene(QRectF(0, 0, 99, 60), bands, {regular(3), regular(4), regular(5)});
    scene.t().parity = 2;
    scene.t().null_in_cut = 0;
    scene.t().invert_cont = true;
    scene.render();
    // Node counts 3, 4 and 5 rule out a blend, so each cell shows one of the given shapes
    // unchanged and its node count tells which one was picked.
    EXPECT_FALSE(scene.t().canMorph());
    const auto cells = scene.cells();
    int checked = 0;
    for (int i = 0; i < cells->count(); ++i) {
        QTransform placement;
        const vxGraphics shape = cells->placed(i, placement);
        if (!shape)
            continue;
        const double x = placement.map(QPointF(0.5, 0.5)).x();
        // Cells within 2 points of a band's edge are left out, since the area they cover can take
        // in two greys.
        if (std::fmod(x, 33.0) < 2.0 || std::fmod(x, 33.0) > 31.0)
            continue;
        const int band = int(x / 33.0);
        ASSERT_EQ(shape.as<CurveData>()->nodeCount(), 3 + band) << x;
        ++checked;
    }
    // Keeps the test from passing with nearly all cells hidden or skipped.
    EXPECT_GT(checked, 400);
}

TEST(HalftoneSampling, BlendLevelsAndTheTopLevelShowsTheLastShape)
{
    int d = 0;
    double f = 0.0;
    for (int n = 0; n <= 255; ++n) {
        // d receives the lower of the two shapes to blend and f the share of the next one. Four
        // shapes leave three steps of 85 levels: level 100 gives d = 1 and f = 15 / 85 = 0.18.
        Halftone::blendForLevel(n, 4, d, f);
        if (n < 255) {
            EXPECT_EQ(d, n / 85) << n;
            EXPECT_NEAR(f, (n % 85) / 85.0, 1e-12) << n;
        }
    }
    Halftone::blendForLevel(255, 4, d, f);
    // By the rule for the other levels, 255 would give d = 3 and f = 0, with no shape after d to
    // blend with. It is expressed as all of the way from shape 2 to shape 3.
    EXPECT_EQ(d, 2);
    EXPECT_EQ(f, 1.0);
    // Beyond 257 shapes the level width is no longer a whole number, and never 0.
    for (int n : {0, 1, 128, 255}) {
        Halftone::blendForLevel(n, 1000, d, f);
        EXPECT_GE(d, 0);
        // 998 is the count less two, so that d + 1 is still one of the 1000 shapes.
        EXPECT_LE(d, 998);
        EXPECT_TRUE(f >= 0.0 && f <= 1.0) << n;
    }
    // The top level shows the last shape and the bottom one the first, whatever the count; the
    // levels between climb through the shapes in order.
    for (int count : {258, 300, 1000, 5000}) {
        Halftone::blendForLevel(255, count, d, f);
        EXPECT_EQ(d, count - 2) << count;
        EXPECT_DOUBLE_EQ(f, 1.0) << count;
        Halftone::blendForLevel(0, count, d, f);
        EXPECT_EQ(d, 0) << count;
        EXPECT_DOUBLE_EQ(f, 0.0) << count;
        double last = 0.0;
        for (int n = 0; n <= 255; ++n) {
            Halftone::blendForLevel(n, count, d, f);
            // Taken together, since f drops back whenever d moves on to the next shape; only the
            // sum must not fall.
            const double position = d + f;
            EXPECT_GE(position, last) << count << " " << n;
            last = position;
        }
    }
    Halftone::blendForLevel(128, 300, d, f);
    // 128 × 299 / 255 = 150.08, so the blend starts at shape 150.
    EXPECT_EQ(d, 128 * 299 / 255);
}

TEST(HalftoneSampling, TwoSquaresBlendAQuarterAtGrey64)
{
    // B is A twice as large, starting one corner on: the blend starts B at A's first corner.
    const vxGraphics a = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const vxGraphics b = polygon({{2, 0}, {2, 2}, {-0.2, 2}, {-0.2, 0}});
    Scene scene(Form100x60, uniform(QSize(100, 60), 64), {a, b});
    scene.t().parity = 2;
    scene.render();
    const auto cells = scene.cells();
    QTransform placement;
    const vxGraphics blend = cells->placed(0, placement);
    ASSERT_TRUE(blend);
    const CurveData *c = blend.as<CurveData>();
    // B is taken from its corner (-0.2, 0), which pairs with A's (0, 0): a quarter of the way
    // gives -0.05, and 1 towards 2 gives 1.25. The tolerance asks for 0.25 itself; 64 / 255 =
    // 0.251 would fail.
    const QPointF expected[] = {{-0.05, 0}, {1.25, 0}, {1.25, 1.25}, {-0.05, 1.25}};
    ASSERT_EQ(c->nodeCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c->nodes[i].x, expected[i].x(), 1e-12) << i;
        EXPECT_NEAR(c->nodes[i].y, expected[i].y(), 1e-12) << i;
    }
    EXPECT_TRUE(c->closed);
    // Every cell of the level shares the one blend.
    EXPECT_EQ(cells->placed(100, placement), blend);
}

TEST(HalftoneSampling, BlendOfShapesOfOtherKindsFollowsBothOutlines)
{
    // Shapes of artwork size: the refit works to a point.
    const QTransform scale = QTransform::fromScale(100, 100);
    const vxGraphics a = regular(4).as<CurveData>()->transformed(scale);
    const vxGraphics b = regular(8).as<CurveData>()->transformed(scale);
    // Four nodes against eight cannot be paired one to one, so the result is checked by the area
    // it covers and not by its nodes.
    const vxGraphics blend = Halftone::blendShapes(*a.as<CurveData>(), *b.as<CurveData>(), 0.5);
    ASSERT_TRUE(isCurve(blend));
    EXPECT_TRUE(blend.as<CurveData>()->closed);
    const QRectF r = blend.as<CurveData>()->path().boundingRect();
    EXPECT_NEAR(r.center().x(), 50, 2);
    EXPECT_NEAR(r.center().y(), 50, 2);
    // Halfway between the diamond's and the octagon's reach on the diagonal.
    const double diagonal = (25.0 + 50.0 / std::sqrt(2.0)) / 2.0 * std::sqrt(2.0);
    // On the diagonal the diamond reaches 25 per axis and the octagon 35.36. Their mean of 30.18
    // lies 42.7 from the centre, so a point at 38.4 must be inside the blend and one at 46.9
    // outside.
    const QPainterPath path = blend.as<CurveData>()->path();
    EXPECT_TRUE(
        path.contains(QPointF(50, 50) + QPointF(diagonal, diagonal) * 0.9 / std::sqrt(2.0)));
    EXPECT_FALSE(
        path.contains(QPointF(50, 50) + QPointF(diagonal, diagonal) * 1.1 / std::sqrt(2.0)));
}

TEST(HalftoneSampling, SharedShapesKeepTheirColourThePlacedOnesTakeTheTemplates)
{
    Scene scene(Form100x60, uniform(QSize(100, 60), 64));
    scene.t().color_mode = 2;
    scene.t().color = 0xffff0000u;
    scene.render();
    const vxGraphics user = Halftone::groupChildAt(Halftone::cellShapes(scene.templ), 0);
    EXPECT_EQ(user.as<CurveData>()->penColor(), QColor(Qt::black));
    const vxGraphics placed = scene.t().strokeAt(0);
    ASSERT_TRUE(placed);
    // The cell shows a coloured copy. Painting the shape in the list itself would change the
    // user's artwork and every later use of it.
    EXPECT_NE(placed, user);
    EXPECT_EQ(placed.as<CurveData>()->penColor(), QColor(Qt::red));
    // A colour edit alone recolours the cells.
    scene.t().color = 0xff0000ffu;
    // Only the colour level is invalidated, yet the copies made for the earlier red have to be
    // replaced.
    scene.t().invalidate(Invalidation::ColorLevel);
    scene.render();
    EXPECT_EQ(scene.t().strokeAt(0).as<CurveData>()->penColor(), QColor(Qt::blue));
}

TEST(HalftoneSampling, OpaqueMaskPixelsHideCells)
{
    Scene scene(Form100x60, uniform(QSize(100, 60), 64));
    scene.t().parity = 2;
    scene.render();
    // The mask covers the left half fully and the right half not at all.
    QImage maskImage(100, 60, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the right half has to be cleared explicitly.
    maskImage.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 50; ++x)
            maskImage.setPixel(x, y, qRgba(0, 0, 0, 255));
    MaskData mask;
    mask.mask_enabled = true;
    mask.maskPicture = PictData::create(maskImage, 1, 1);
    mask.mask_map_rect = QRectF(0, 0, 100, 60);
    // The context is prepared by hand so that a mask can be put into it. It keeps plain pointers
    // to mask and target, and both locals have to live through the two applyThickness calls.
    MeshRenderPreparation prepared;
    StrokesRenderContext outer;
    scene.mesh.m().prepareRender(outer, prepared);
    prepared.context.mask = &mask;
    QImage target(100, 60, QImage::Format_ARGB32);
    target.fill(Qt::white);
    prepared.context.image = &target;
    scene.t().applyThickness(prepared.context, {});
    // Fetched after applyThickness, so that it holds the masked result rather than the cells of
    // the first render.
    const auto cells = scene.cells();
    for (int i = 0; i < cells->count(); ++i) {
        const double x = (i % 35 + 0.5) * 100.0 / 35;
        // A negative shape index marks a hidden cell. Column 17 is centred at 17.5 × 100 / 35 =
        // 50, right on the mask's edge, and counts as covered; column 18 at 52.9 is the first one
        // shown.
        EXPECT_EQ(cells->cells[size_t(i)].shape >= 0, x > 50.5) << i;
    }
    // Ignoring the mask shows every cell again.
    prepared.context.ignoreMask = true;
    scene.t().applyThickness(prepared.context, {});
    EXPECT_EQ(scene.visible(), 735);
}

TEST(HalftoneSampling, RotationModes)
{
    Scene scene(Form100x60, uniform(QSize(100, 60), 64));
    scene.t().parity = 2;
    scene.t().rotation_mul = 10;
    scene.t().rotation_mode = 1;
    scene.render();
    const auto cells = scene.cells();
    // Reads the angle back from the matrix. atan2 loses whole turns, so the 360° of cell 36 comes
    // back as 0 and the 370° of cell 37 as 10. In mode 1 the angle is the cell's index times
    // rotation_mul.
    const auto turn = [&](int i) {
        QTransform p;
        cells->placed(i, p);
        return std::atan2(p.m12(), p.m11()) * 180.0 / M_PI;
    };
    EXPECT_NEAR(turn(36), 0.0, 1e-4);  // 360°
    EXPECT_NEAR(turn(37), 10.0, 1e-4); // 370°
    EXPECT_NEAR(turn(1), 10.0, 1e-4);

    // The placement is the quad-to-quad map of the turned shape square onto the cell square.
    QTransform placement;
    cells->placed(37, placement);
    const double side = placedSide(*cells, 37);
    const QPointF centre = placement.map(QPointF(0.5, 0.5));
    QPolygonF source;
    // QTransform applies the last call first: move the centre to the origin, turn, move back.
    // Turning the source by -370° and mapping it onto an upright square amounts to turning the
    // shape by +370°.
    const QTransform turnBack = QTransform().translate(0.5, 0.5).rotate(-370).translate(-0.5, -0.5);
    for (const QPointF &p : {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)})
        source << turnBack.map(p);
    const QRectF target(centre - QPointF(side / 2, side / 2), QSizeF(side, side));
    QTransform expected;
    // A QPolygonF made from a rectangle is closed and has five points, while quadToQuad accepts
    // exactly four; without mid() it would fail.
    ASSERT_TRUE(QTransform::quadToQuad(source, QPolygonF(target).mid(0, 4), expected));
    for (const QPointF &p : {QPointF(0, 0), QPointF(1, 0.3), QPointF(0.2, 1)}) {
        EXPECT_NEAR(placement.map(p).x(), expected.map(p).x(), 1e-5);
        EXPECT_NEAR(placement.map(p).y(), expected.map(p).y(), 1e-5);
    }

    // Mode 0 turns every cell alike; mode 2 by brightness (uniform: range 255, level 64).
    scene.t().rotation_mode = 0;
    scene.t().invalidate(Invalidation::BaseLevel);
    scene.render();
    EXPECT_NEAR(std::atan2(scene.t().strokePlacement(5).m12(), scene.t().strokePlacement(5).m11()),
                10.0 * M_PI / 180.0, 1e-6);
    scene.t().rotation_mode = 2;
    scene.t().invalidate(Invalidation::BaseLevel);
    scene.render();
    // 64 × 10 / 255 = 2.51°: the picture's own grey of 64 sets the angle, not the inverted 191
    // that sets the size.
    EXPECT_NEAR(std::atan2(scene.t().strokePlacement(5).m12(), scene.t().strokePlacement(5).m11()),
                64 * 10.0 / 255.0 * M_PI / 180.0, 1e-6);
}

TEST(HalftoneSampling, ReliefRaisesByBrightnessAndJitterFollowsTheCell)
{
    Scene flat(Form100x60, uniform(QSize(100, 60), 64));
    flat.t().parity = 2;
    flat.render();
    Scene raised(Form100x60, uniform(QSize(100, 60), 64));
    raised.t().parity = 2;
    raised.t().enbl_basrelief = true;
    raised.t().bsrf_rise = 2.0;
    raised.render();
    const QPointF a = placedCorner(*flat.cells(), 40, {0.5, 0.5});
    const QPointF b = placedCorner(*raised.cells(), 40, {0.5, 0.5});
    EXPECT_NEAR(b.x(), a.x(), 1e-9);
    // 64 × 2.0 / 100 × 2.83 = 3.62 points, again from the grey before inversion. The sign is
    // negative because y grows downwards and a raised cell moves up.
    EXPECT_NEAR(b.y() - a.y(), -64 * 2.0 / 100.0 * 2.83, 1e-9);

    // With jitter, every walk of the cells places them alike, in any order.
    raised.t().bsrf_random = 5.0;
    raised.t().invalidate(Invalidation::BaseLevel);
    raised.render();
    QVector<QTransform> forward;
    for (int i = 0; i < raised.t().strokesCount(); ++i)
        forward << raised.t().strokePlacement(i);
    // Walking backwards and comparing exactly rules out a running random sequence: the offset has
    // to depend on the cell alone, or drawing and exporting would disagree.
    for (int i = raised.t().strokesCount() - 1; i >= 0; --i)
        ASSERT_EQ(raised.t().strokePlacement(i), forward[i]) << i;
    double spread = 0.0;
    for (int i = 1; i < forward.size(); ++i)
        spread = std::max(spread, std::abs(forward[i].dy() - forward[i - 1].dy()));
    EXPECT_GT(spread, 0.01);
}

TEST(HalftoneSampling, DamagedShapesGiveEmptyCellsNotCrashes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const vxGraphics open =
        CurveData::fromPoints({{0, 0}, {1, 0}, {1, 1}}, false, Qt::black, Qt::black);
    const vxGraphics single = CurveData::fromPoints({{0, 0}}, true, Qt::black, Qt::black);
    const vxGraphics notANumber = polygon({{0, 0}, {nan, 0}, {1, 1}});
    // Picking a shape and blending two of them take different paths, and each has to cope with an
    // open outline, a single node and a NaN coordinate.
    for (int morphing : {0, 1}) {
        Scene scene(Form100x60, uniform(QSize(100, 60), 64), {open, single, notANumber});
        scene.t().parity = 2;
        scene.t().morphing_mode = morphing;
        scene.render();
        // The grid does not depend on the shapes: cells that cannot be drawn keep their index and
        // only come back without a shape.
        EXPECT_EQ(scene.t().strokesCount(), 735);
        for (int i = 0; i < 735; ++i) {
            QTransform placement;
            const vxGraphics shape = scene.cells()->placed(i, placement);
            if (shape) {
                ASSERT_TRUE(std::isfinite(placement.m11()) && std::isfinite(placement.dx()));
            }
        }
    }
}

TEST(HalftoneSampling, DamagedMeshesRenderNothingHarmful)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A mesh far too large, one of undefined width and an empty one. What is asked of each is that
    // render returns and the count stays within the cap.
    for (const QRectF &rect :
         {QRectF(0, 0, 1e13, 1e13), QRectF(0, 0, nan, 60), QRectF(0, 0, 0, 0)}) {
        Scene scene(rect, uniform(QSize(10, 10), 64));
        scene.render();
        EXPECT_LE(scene.t().strokesCount(), Halftone::MaxCells);
    }
}

TEST(HalftoneSampling, WalksOnOtherThreadsSeeWholeTables)
{
    Scene scene(Form100x60, uniform(QSize(100, 60), 64));
    scene.t().parity = 2;
    scene.render();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread walker([&] {
        while (!stop) {
            // One table is held for the whole walk, so the count and the cells belong together
            // even if a render puts a new table in place meanwhile.
            const auto cells = scene.t().cells();
            for (int i = 0; i < cells->count(); ++i) {
                QTransform p;
                const vxGraphics shape = cells->placed(i, p);
                const double side = QLineF(p.map(QPointF(0, 0)), p.map(QPointF(1, 0))).length();
                // Either size is right, 2.12 points for multiplier 1 or 4.24 for 2, depending on
                // which render the table came from. Any other side means a cell read half written.
                if (shape && std::abs(side - 191.0 / 255.0 * 2.83) > 1e-9 &&
                    std::abs(side - 2.0 * 191.0 / 255.0 * 2.83) > 1e-9)
                    ++bad;
            }
        }
    });
    for (int k = 0; k < 20; ++k) {
        scene.t().multiplier = k % 2 ? 2.0 : 1.0;
        // The multiplier changes only the cells' sizes, so the thickness level is enough and the
        // grid can stay.
        scene.t().invalidate(Invalidation::ThicknessLevel);
        scene.render();
    }
    stop = true;
    walker.join();
    EXPECT_EQ(bad, 0);
}

// What painter and PostScript do on the GUI thread: each cell's placed copy, shape and placement
// asked by index. Renders in between switch the cells between a small shape and a blend three
// times its size; a copy made of one render's shape and the next one's placement would come out
// the wrong size.
TEST(HalftoneSampling, PlacedCopiesTakeShapeAndPlacementFromOneRender)
{
    const vxGraphics big = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Scene scene(Form100x60, uniform(QSize(100, 60), 64), {unitSquare(), big});
    scene.t().parity = 2;
    scene.render();
    const double side = 191.0 / 255.0 * 2.83;
    std::atomic<bool> stop{false};
    std::atomic<int> walked{0};
    std::atomic<int> bad{0};
    std::thread walker([&] {
        while (!stop) {
            // Parity stays at 2 through all renders, so the count is 735 throughout and need not
            // be asked while the other thread renders.
            for (int i = 0; i < 735; ++i) {
                const vxGraphics copy = templateChildAt(scene.templ, i);
                if (!isCurve(copy))
                    continue;
                const QRectF box = copy.as<CurveData>()->boundingRect();
                // The placement scales each shape by its own extent, so both modes must end at a
                // side of 2.12. The quarter blend is 1 + 0.25 × 9 = 3.25 wide; with the small
                // shape's placement it would come out near 6.9.
                if (std::abs(std::max(box.width(), box.height()) - side) > 1e-6)
                    ++bad;
            }
            ++walked;
        }
    });
    // Runs at least 200 renders and goes on until the walker has finished three full passes, so
    // that the two threads really do overlap even if the walker starts late.
    for (int k = 0; k < 200 || walked < 3; ++k) {
        // Level 64: the first shape alone, or a quarter of the way to the big one.
        scene.t().morphing_mode = k % 2;
        scene.t().invalidate(Invalidation::BaseLevel);
        scene.render();
    }
    stop = true;
    walker.join();
    EXPECT_EQ(bad, 0);
}

} // namespace HalftoneStrokesTemplateTestFile
