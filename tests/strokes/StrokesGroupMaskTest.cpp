/*
 * Checks the raster mask of a strokes group: how the map is cropped, scaled, edited and turned
 * into an alpha picture, and how rendering takes that picture up. A fixture holds a group with a
 * grey source picture. A typical test gives it a black and white map, runs a rebuild or a mask
 * operation, and reads the black pixels back in picture coordinates. Setting a map only flags the
 * mask as dirty; the rebuild fits and crops the map, makes a new picture and clears the flag. The
 * later tests cover rendering, a second thread, random maps and extreme values.
 */
#include "DocumentCanvas.h"
#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/ImageBlur.h"
#include "model/MaskGraphGroupData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>

#include <atomic>
#include <climits>
#include <thread>

namespace {

// In a map, black lets the strokes show and white masks them. Both are fully opaque, so they
// compare exactly with what QImage::pixel returns for an ARGB32 map.
constexpr QRgb White = 0xffffffffu;
constexpr QRgb Black = 0xff000000u;

// A strokes group whose set of templates to draw again can be emptied, as the drawing does.
class TestGroup : public StrokesGroupData
{
public:
    // Empties only the group's own set. The templates keep their recorded state, so a test has to
    // settle them separately before it looks for new invalidations.
    void clearDirtyChildren() { dirtyChildSet.clear(); }
};

// A strokes group with the raster mask on over a grey picture of the given size and dpi.
struct MaskFixture
{
    // The picture's scale is in pixels per point, so dpi is divided by 72: 144 dpi gives 2.0, and
    // a picture 100 pixels wide then covers 50 points.
    explicit MaskFixture(int width = 100, int height = 100, double dpi = 72.0)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(128, 128, 128));
        group()->setSourcePicture(PictData::create(image, dpi / 72.0, dpi / 72.0));
        group()->setMaskEnabled(true);
    }
    // Runs as well when a failed ASSERT leaves a test early, so the group is disposed of on that
    // path too.
    ~MaskFixture() { handle->dispose(); }
    StrokesGroupData *group() { return StrokesGroupData::fromHandle(handle); }

    // A white map over the whole picture with black where `black` says, placed at (0, 0) and
    // not yet made for any resolution.
    void setMap(const QSize &size, const QVector<QRect> &black)
    {
        // ARGB32 matters here: blackPixels compares whole pixel values, alpha included.
        QImage map(size, QImage::Format_ARGB32);
        map.fill(White);
        for (const QRect &r : black)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    map.setPixel(x, y, Black);
        group()->setMaskMap(map, QRectF(map.rect()));
    }

    // The black pixels of the map, in picture pixels.
    QVector<QPoint> blackPixels()
    {
        const StrokesGroupData &g = *group();
        QVector<QPoint> out;
        // A rebuild may crop the map and move its rectangle. Adding the rectangle's corner keeps
        // the coordinates comparable before and after: a pixel at (20, 20) of a map placed at (80,
        // 80) is still reported as (100, 100).
        const QPoint offset = g.mask_map_rect.topLeft().toPoint();
        for (int y = 0; y < g.maskMap.height(); ++y)
            for (int x = 0; x < g.maskMap.width(); ++x)
                if (g.maskMap.pixel(x, y) == Black)
                    out.append(QPoint(x, y) + offset);
        return out;
    }

    // The initializer runs before the constructor's body, which already calls group(). The object
    // is a TestGroup, which is what makes the downcast to TestGroup in the invalidation test
    // valid.
    vxGraphics handle = vxGraphics(new TestGroup);
};

// Unites one-pixel rectangles, starting from a null one. With no points the result stays QRect(),
// of width and height 0, which is what the tests expect when a contraction removes everything.
QRect boundsOf(const QVector<QPoint> &points)
{
    QRect r;
    for (const QPoint &p : points)
        r |= QRect(p, QSize(1, 1));
    return r;
}

// The pixels of the outline of a square, in picture pixels.
QVector<QPoint> squareOutline(const QRect &r)
{
    // The right and bottom of a QRect are inclusive, so a rectangle of side 11 at 39 runs from 39
    // to 49 and yields 4 * 11 - 4 = 40 pixels, each corner once.
    QVector<QPoint> out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (x == r.left() || x == r.right() || y == r.top() || y == r.bottom())
                out.append(QPoint(x, y));
    return out;
}

// Puts points in row order, then by column, so that two lists holding the same pixels compare
// equal however they were collected. The argument is taken by value, which leaves the caller's
// list as it was.
QVector<QPoint> sorted(QVector<QPoint> points)
{
    std::sort(points.begin(), points.end(), [](const QPoint &a, const QPoint &b) {
        return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
    });
    return points;
}

} // namespace

// The margin is twice the tolerance on each side and is cut off at the map's edge. For a black
// pixel at 100 and tolerance 10, the crop runs from 80 to 120, hence 41 pixels. With tolerance 0 a
// margin of 2 remains: columns 50 to 60 become 48 to 62, so 15 wide. An all-white map has nothing
// to crop to and keeps its size.
TEST(StrokesGroupMask, TheMapIsCroppedToWhatIsNotWhitePlusTwiceTheTolerance)
{
    const struct
    {
        const char *name;
        QPointF position;
        QVector<QRect> black;
        int tolerance;
        QRectF expected;
    } cases[] = {
        {"one black pixel", QPointF(0, 0), {QRect(100, 100, 1, 1)}, 10, QRectF(80, 80, 41, 41)},
        {"the crop moves with the map",
         QPointF(5, 7),
         {QRect(100, 100, 1, 1)},
         10,
         QRectF(85, 87, 41, 41)},
        {"all white keeps its size", QPointF(0, 0), {}, 10, QRectF(0, 0, 300, 300)},
        {"rows 0 and 30 stay",
         QPointF(0, 0),
         {QRect(50, 0, 1, 1), QRect(60, 30, 1, 1)},
         0,
         QRectF(48, 0, 15, 33)},
        {"the margin ends at the map's edge",
         QPointF(0, 0),
         {QRect(295, 2, 3, 3)},
         10,
         QRectF(275, 0, 25, 25)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The picture is larger than the map, so a map moved to (5, 7) still lies wholly inside it
        // and nothing but the crop can change its rectangle.
        MaskFixture f(400, 400);
        f.setMap(QSize(300, 300), c.black);
        StrokesGroupData &g = *f.group();
        // The map is moved after it was set, because setMap places it at (0, 0). The rebuild has
        // to carry this position over into the cropped rectangle.
        g.mask_map_rect.moveTopLeft(c.position);
        g.tolerance = c.tolerance;
        g.rebuildMaskPicture();
        EXPECT_EQ(g.mask_map_rect, c.expected);
        EXPECT_EQ(g.maskMap.size(), c.expected.size().toSize());
        QVector<QPoint> black;
        for (const QRect &r : c.black)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    black.append(QPoint(x, y) + c.position.toPoint());
        // Equal counts together with the containment check below mean that the crop neither lost a
        // black pixel nor added one.
        EXPECT_EQ(sorted(f.blackPixels()).size(), black.size());
        for (const QPoint &p : black)
            EXPECT_TRUE(f.blackPixels().contains(p)) << p.x() << "," << p.y();
    }
}

TEST(StrokesGroupMask, TheMaskPictureIsTheBlurredGreyAsAlphaPlacedOverTheMap)
{
    MaskFixture f(300, 300, 144.0);
    f.setMap(QSize(300, 300), {QRect(100, 100, 20, 20)});
    StrokesGroupData &g = *f.group();
    // The map is declared to be at the picture's own 144 dpi already, so the rebuild has no reason
    // to scale it and the pixel positions below hold.
    g.mask_resolution_dpi = 144;
    g.tolerance = 4;
    g.rebuildMaskPicture();
    EXPECT_FALSE(g.maskDirty);
    EXPECT_EQ(g.mask_resolution_dpi, 144);
    // Tolerance 4 gives a margin of 8: the square at 100 to 119 is cropped to 92 to 127, which is
    // 36 pixels a side.
    ASSERT_EQ(g.mask_map_rect, QRectF(92, 92, 36, 36));

    const vxGraphics mask = g.maskPicture;
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->classId(), 0x01000201u);
    const QImage &alpha = PictData::image(mask);
    EXPECT_EQ(alpha.size(), QSize(36, 36));
    EXPECT_EQ(PictData::hResolution(mask), 2.0);
    // Black where the map is white, with the map's grey as alpha: opaque far from the square,
    // clear in its middle, in between across its edge.
    EXPECT_EQ(alpha.pixel(0, 0) & 0xffffffu, 0u);
    EXPECT_GE(qAlpha(alpha.pixel(0, 0)), 250);
    EXPECT_LT(qAlpha(alpha.pixel(18, 18)), 16);
    // Column 8 of the cropped picture is column 92 + 8 = 100 of the source, the first column of
    // the square, where the blur mixes black and white.
    EXPECT_GT(qAlpha(alpha.pixel(8, 18)), 16);
    EXPECT_LT(qAlpha(alpha.pixel(8, 18)), 240);
    // Laid over the map's area of the document (picture pixels at 2 per point).
    const QTransform placed = mask.as<GraphicsBaseData>()->transform();
    // The crop starts at pixel 92; at 2 pixels per point that is 46 points.
    EXPECT_EQ(placed.map(QPointF(0, 0)), QPointF(46, 46));

    // A rebuilt mask is a new picture: the one handed out before stays as it was.
    const QImage pixelsBefore = PictData::image(mask).copy();
    // The copy is edited and handed back through setMaskMap, which raises the dirty flag that the
    // next rebuild answers.
    QImage edited = g.maskMap.copy();
    edited.fill(Black);
    g.setMaskMap(edited, g.mask_map_rect);
    EXPECT_TRUE(g.maskDirty);
    g.rebuildMaskPicture();
    EXPECT_NE(g.maskPicture, mask);
    EXPECT_EQ(PictData::image(mask), pixelsBefore);
    EXPECT_NE(PictData::image(g.maskPicture), pixelsBefore);
}

// Maps of one colour take a shorter way to their picture; every map, of one colour or not, gives
// the blur of its grey as the alpha of black, to the bit.
TEST(StrokesGroupMask, TheMaskPictureOfAnyMapIsItsBlurredGreyToTheBit)
{
    struct Case
    {
        const char *name;
        QRgb fill;
        QPoint odd; // (-1, -1): none
        QRgb oddColour;
    };
    const QPoint none(-1, -1);
    const Case cases[] = {
        {"black", Black, none, 0},
        {"white", White, none, 0},
        {"grey", 0xff808080u, none, 0},
        {"black, last pixel white", Black, QPoint(63, 47), White},
        {"grey, first pixel black", 0xff808080u, QPoint(0, 0), Black},
        {"white, one black pixel", White, QPoint(30, 20), Black},
    };
    for (const Case &c : cases) {
        MaskFixture f(64, 48);
        QImage map(64, 48, QImage::Format_ARGB32);
        map.fill(c.fill);
        if (c.odd != none)
            map.setPixel(c.odd, c.oddColour);
        StrokesGroupData &g = *f.group();
        g.tolerance = 4;
        g.setMaskMap(map, QRectF(map.rect()));
        g.rebuildMaskPicture();
        ASSERT_TRUE(g.maskPicture) << c.name;

        // The reference is made from the map as it stands after the rebuild, because the rebuild
        // may have cropped it. The white map with one black pixel at (30, 20) and tolerance 4
        // shrinks to 17 x 17.
        QImage grey(g.maskMap.size(), QImage::Format_Alpha8);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                grey.scanLine(y)[x] = uchar(qGray(g.maskMap.pixel(x, y)));
        const QImage expected = blurImage(grey, grey.rect(), g.tolerance, true);
        const QImage &built = PictData::image(g.maskPicture);
        ASSERT_EQ(built.size(), expected.size()) << c.name;
        // Differences are counted and reported once for each map, so a bad blur does not produce a
        // message for every pixel.
        int wrong = 0;
        for (int y = 0; y < built.height(); ++y) {
            const QRgb *a = reinterpret_cast<const QRgb *>(built.constScanLine(y));
            const QRgb *b = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
            for (int x = 0; x < built.width(); ++x)
                wrong += a[x] != b[x];
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(StrokesGroupMask, ANewPictureResolutionScalesTheMapInPlace)
{
    MaskFixture f(100, 100, 72.0);
    f.setMap(QSize(100, 100), {QRect(20, 30, 10, 5)});
    StrokesGroupData &g = *f.group();
    // This first rebuild records 72 dpi as the map's resolution. Without it the resolution would
    // still be 0, and the map would be taken to be in the new picture's pixels and left unscaled.
    g.rebuildMaskPicture();
    EXPECT_EQ(g.mask_resolution_dpi, 72);

    // Twice the pixels at twice the pixels per point: the picture still covers 100 x 100 points,
    // so the map has to grow by 2 to stay over the same area.
    QImage finer(200, 200, QImage::Format_RGB32);
    finer.fill(Qt::gray);
    g.setSourcePicture(PictData::create(finer, 2.0, 2.0));
    g.maskDirty = true;
    g.rebuildMaskPicture();
    EXPECT_EQ(g.mask_resolution_dpi, 144);
    const QVector<QPoint> black = f.blackPixels();
    // The 10 x 5 rectangle doubles both ways, 50 pixels becoming 200, and its corner moves from
    // (20, 30) to (40, 60). The exact count shows that scaling leaves no grey at the edges.
    EXPECT_EQ(black.size(), 4 * 50);
    EXPECT_EQ(boundsOf(black), QRect(40, 60, 20, 10));
}

// Each unit of the amount moves every side by one pixel, diagonals included, so a square stays a
// square. Contracting side 10 by 3 leaves 10 - 6 = 4 starting at 43; contracting it by 5 leaves
// nothing.
TEST(StrokesGroupMask, ContractAndExpandGrowOneColourIntoTheOther)
{
    const struct
    {
        const char *name;
        bool contract;
        int amount;
        QRect expected;
    } cases[] = {
        {"contract 3 makes side 10 side 4", true, 3, QRect(43, 43, 4, 4)},
        {"contract 5 removes side 10", true, 5, QRect()},
        {"expand 2 makes side 10 side 14", false, 2, QRect(38, 38, 14, 14)},
        {"expand 1 makes side 10 side 12", false, 1, QRect(39, 39, 12, 12)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MaskFixture f;
        f.setMap(QSize(100, 100), {QRect(40, 40, 10, 10)});
        StrokesGroupData &g = *f.group();
        EXPECT_TRUE(c.contract ? g.maskContract(c.amount) : g.maskExpand(c.amount));
        const QVector<QPoint> black = f.blackPixels();
        EXPECT_EQ(boundsOf(black), c.expected);
        // The bounds alone would miss a hole or a cut corner; the area shows that the shape is a
        // full rectangle.
        EXPECT_EQ(black.size(), c.expected.width() * c.expected.height());
    }
}

TEST(StrokesGroupMask, ExpansionFollowsPathsThroughTheTargetColourOnly)
{
    // A grey wall right of a black pixel: the growth goes through white only, so it stops at
    // the wall; afterwards everything that is not white (the wall too) is black.
    MaskFixture f;
    QImage map(100, 100, QImage::Format_ARGB32);
    map.fill(White);
    for (int y = 10; y < 90; ++y)
        map.setPixel(50, y, qRgb(128, 128, 128));
    map.setPixel(47, 50, Black);
    StrokesGroupData &g = *f.group();
    g.setMaskMap(map, QRectF(map.rect()));
    ASSERT_TRUE(g.maskExpand(5));
    const QVector<QPoint> black = f.blackPixels();
    // Five steps from (47, 50) reach rows 45 to 55 and columns 42 to 49, the wall standing at 50:
    // 8 * 11 pixels. The wall adds its 80 rows, 10 to 89. Its ends are too far away for the growth
    // to get round them in five steps.
    EXPECT_EQ(black.size(), 8 * 11 + 80);
    EXPECT_TRUE(black.contains(QPoint(42, 45)));
    EXPECT_TRUE(black.contains(QPoint(49, 55)));
    EXPECT_TRUE(black.contains(QPoint(50, 10)));
    EXPECT_FALSE(black.contains(QPoint(51, 50)));
    EXPECT_FALSE(black.contains(QPoint(41, 50)));
}

TEST(StrokesGroupMask, BorderLeavesTheBoundaryLineGrownByWidthLessTwo)
{
    const QRect square(40, 40, 10, 10);
    // The boundary line lies one pixel outside the square at the left and top but on its last
    // column and row at the right and bottom: 39 to 49 for a square of 40 to 49.
    const QVector<QPoint> line = squareOutline(QRect(39, 39, 11, 11));
    // Widths 2 and 3 are both expected to leave the bare line; the growth is seen with the larger
    // width below.
    for (const int width : {2, 3}) {
        SCOPED_TRACE(width);
        MaskFixture f;
        f.setMap(QSize(100, 100), {square});
        ASSERT_TRUE(f.group()->maskBorder(width));
        EXPECT_EQ(sorted(f.blackPixels()), sorted(line));
    }
    MaskFixture f;
    f.setMap(QSize(100, 100), {square});
    ASSERT_TRUE(f.group()->maskBorder(6));
    // Width 6 grows the line by 4. Outwards, 39 to 49 becomes 35 to 53; inwards, the hole from 40
    // to 48 shrinks to the single pixel (44, 44), which stays white.
    QVector<QPoint> grown;
    for (int y = 35; y <= 53; ++y)
        for (int x = 35; x <= 53; ++x)
            if (QPoint(x, y) != QPoint(44, 44))
                grown.append(QPoint(x, y));
    EXPECT_EQ(sorted(f.blackPixels()), sorted(grown));
}

TEST(StrokesGroupMask, InvertSwapsTheColoursEverywhere)
{
    MaskFixture f;
    f.setMap(QSize(100, 100), {QRect(40, 40, 10, 10)});
    StrokesGroupData &g = *f.group();
    // The flag is raised first to show that the operation clears it. The swap is then held by the
    // map's pixels alone: of 10000 pixels, the 100 that were black are now white.
    g.invert_mask = true;
    ASSERT_TRUE(g.invertMask());
    EXPECT_FALSE(g.invert_mask);
    // What lay outside the map was masked (white); inverted it shows.
    const QVector<QPoint> black = f.blackPixels();
    EXPECT_EQ(black.size(), 100 * 100 - 10 * 10);
    EXPECT_FALSE(black.contains(QPoint(45, 45)));
    EXPECT_TRUE(black.contains(QPoint(0, 0)));
    EXPECT_TRUE(black.contains(QPoint(99, 99)));
}

// A mask change affects every template of the group, so each one must be in the dirty set and must
// have recorded exactly one invalidation, at level 1 for the edits that grow or shrink and at
// level 8 for inverting.
TEST(StrokesGroupMask, OperationsFlagTheDrawingAndInvalidateEveryTemplate)
{
    const struct
    {
        const char *name;
        std::function<bool(StrokesGroupData &)> operation;
        int level;
    } cases[] = {
        {"contract", [](StrokesGroupData &g) { return g.maskContract(1); }, 1},
        {"expand", [](StrokesGroupData &g) { return g.maskExpand(1); }, 1},
        {"border", [](StrokesGroupData &g) { return g.maskBorder(2); }, 1},
        {"invert", [](StrokesGroupData &g) { return g.invertMask(); }, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MaskFixture f;
        StrokesGroupData &g = *f.group();
        const vxGraphics a = TestTemplate::create();
        const vxGraphics b = TestTemplate::create();
        g.appendChild(a);
        g.appendChild(b);
        f.setMap(QSize(100, 100), {QRect(40, 40, 10, 10)});
        // The mask is rebuilt, the templates are settled and the flags lowered before the
        // operation, so whatever is seen afterwards comes from the operation and not from
        // appending children or setting the map.
        g.rebuildMaskPicture();
        TestTemplate::of(a)->settle();
        TestTemplate::of(b)->settle();
        static_cast<TestGroup &>(g).clearDirtyChildren();
        g.rebuildDrawing = false;
        g.mask_changed = false;
        const vxGraphics before = g.maskPicture;

        ASSERT_TRUE(c.operation(g));
        EXPECT_TRUE(g.rebuildDrawing);
        EXPECT_TRUE(g.dirtyChildren().contains(a->objectId()));
        EXPECT_TRUE(g.dirtyChildren().contains(b->objectId()));
        EXPECT_EQ(TestTemplate::of(a)->levels, QVector<int>({c.level}));
        EXPECT_EQ(TestTemplate::of(b)->levels, QVector<int>({c.level}));
        EXPECT_TRUE(g.mask_changed);
        EXPECT_TRUE(g.maskOverlayStale);
        // The operation rebuilds the picture itself, so the flag is already down and the handle
        // differs from the one taken before.
        EXPECT_FALSE(g.maskDirty);
        EXPECT_NE(g.maskPicture, before);
    }
}

// An operation with an amount below 1, or without an enabled mask, a picture or a map, must return
// false and leave the map, its rectangle and the templates untouched.
TEST(StrokesGroupMask, OperationsThatCannotRunDoNothing)
{
    const struct
    {
        const char *name;
        std::function<void(MaskFixture &)> setUp;
        std::function<bool(StrokesGroupData &)> operation;
    } cases[] = {
        {"contract by 0", [](MaskFixture &) {},
         [](StrokesGroupData &g) { return g.maskContract(0); }},
        {"expand by -3", [](MaskFixture &) {},
         [](StrokesGroupData &g) { return g.maskExpand(-3); }},
        {"border of width 0", [](MaskFixture &) {},
         [](StrokesGroupData &g) { return g.maskBorder(0); }},
        {"mask off", [](MaskFixture &f) { f.group()->setMaskEnabled(false); },
         [](StrokesGroupData &g) { return g.maskContract(2); }},
        {"no picture", [](MaskFixture &f) { f.group()->setSourcePicture(vxGraphics()); },
         [](StrokesGroupData &g) { return g.invertMask(); }},
        {"no map", [](MaskFixture &f) { f.group()->maskMap = QImage(); },
         [](StrokesGroupData &g) { return g.maskExpand(2); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MaskFixture f;
        f.setMap(QSize(100, 100), {QRect(40, 40, 10, 10)});
        // Runs after setMap because some cases take away what the fixture has just supplied, such
        // as the map itself.
        c.setUp(f);
        StrokesGroupData &g = *f.group();
        const QImage map = g.maskMap;
        const QRectF rect = g.mask_map_rect;
        const vxGraphics t = TestTemplate::create();
        g.appendChild(t);
        TestTemplate::of(t)->settle();
        EXPECT_FALSE(c.operation(g));
        EXPECT_EQ(g.maskMap, map);
        EXPECT_EQ(g.mask_map_rect, rect);
        // The refusal has to come before any invalidation, or the templates would be drawn again
        // for a mask that did not change.
        EXPECT_TRUE(TestTemplate::of(t)->levels.isEmpty());
    }
}

// The amount must be limited before it is used: adding INT_MAX to a coordinate overflows an int,
// and that many growth steps would not end in reasonable time. Expanding fills all 120 * 80
// pixels, contracting empties the map, and the border closes the hole inside its line as well.
TEST(StrokesGroupMask, HugeAmountsAreBoundedByTheImage)
{
    const QRect square(40, 40, 10, 10);
    MaskFixture expanded(120, 80);
    expanded.setMap(QSize(120, 80), {square});
    ASSERT_TRUE(expanded.group()->maskExpand(INT_MAX));
    EXPECT_EQ(expanded.blackPixels().size(), 120 * 80);

    MaskFixture contracted(120, 80);
    contracted.setMap(QSize(120, 80), {square});
    ASSERT_TRUE(contracted.group()->maskContract(INT_MAX));
    EXPECT_TRUE(contracted.blackPixels().isEmpty());

    MaskFixture bordered(120, 80);
    bordered.setMap(QSize(120, 80), {square});
    ASSERT_TRUE(bordered.group()->maskBorder(INT_MAX));
    EXPECT_EQ(bordered.blackPixels().size(), 120 * 80);
}

// A resolution of 0 stands for not yet known. The operation stores the picture's 144 dpi in its
// place, and the rebuild afterwards finds equal resolutions and leaves the square of side 4 where
// it is.
TEST(StrokesGroupMask, AMaskNeverRebuiltTakesThePicturesResolution)
{
    // 144 dpi picture, map in its pixels, resolution still 0: the operation neither divides by
    // it nor scales the map at the rebuild that follows.
    MaskFixture f(100, 100, 144.0);
    f.setMap(QSize(100, 100), {QRect(40, 40, 10, 10)});
    StrokesGroupData &g = *f.group();
    ASSERT_EQ(g.mask_resolution_dpi, 0);
    ASSERT_TRUE(g.maskContract(3));
    EXPECT_EQ(g.mask_resolution_dpi, 144);
    EXPECT_EQ(boundsOf(f.blackPixels()), QRect(43, 43, 4, 4));
    g.maskDirty = true;
    g.rebuildMaskPicture();
    EXPECT_EQ(boundsOf(f.blackPixels()), QRect(43, 43, 4, 4));
}

// A map is cut to the picture's area, here 300 x 300. At (-60, -70) a side of 100 leaves 40 x 30
// pixels inside. With no overlap the result is a white map of the whole picture. If the rectangle
// and the map disagree in size, the rectangle's corner is kept and the map's own size is used.
TEST(StrokesGroupMask, MapsFromFilesAreFittedToThePicture)
{
    const struct
    {
        const char *name;
        QRectF rect;
        QSize mapSize;
        QRectF expected;
        int blackPixels;
    } cases[] = {
        // A black map partly outside the picture keeps the part inside.
        {"past the far corner", QRectF(250, 250, 100, 100), QSize(100, 100),
         QRectF(250, 250, 50, 50), 50 * 50},
        {"before the origin", QRectF(-60, -70, 100, 100), QSize(100, 100), QRectF(0, 0, 40, 30),
         40 * 30},
        {"far away", QRectF(1e9, 1e9, 100, 100), QSize(100, 100), QRectF(0, 0, 300, 300), 0},
        {"the rectangle disagrees with the map", QRectF(10, 10, 5, 5), QSize(30, 20),
         QRectF(10, 10, 30, 20), 30 * 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MaskFixture f(300, 300);
        // RGB32 differs on purpose from the format the group works in: the map must come out as
        // ARGB32. It is wholly black, so no crop hides how it was fitted.
        QImage map(c.mapSize, QImage::Format_RGB32);
        map.fill(Qt::black);
        StrokesGroupData &g = *f.group();
        g.setMaskMap(map, c.rect);
        g.rebuildMaskPicture();
        EXPECT_EQ(g.mask_map_rect, c.expected);
        EXPECT_EQ(g.maskMap.size(), c.expected.size().toSize());
        EXPECT_EQ(g.maskMap.format(), QImage::Format_ARGB32);
        EXPECT_EQ(f.blackPixels().size(), c.blackPixels);
        ASSERT_TRUE(g.maskPicture);
        EXPECT_EQ(PictData::image(g.maskPicture).size(), g.maskMap.size());
    }
}

// Alphas of 240 and above pass unchanged, and so does every alpha when the transparency is 0.
// Below 240 the transparency lifts the alpha towards opaque: with 100, an alpha of 0 becomes 255 -
// 255 * 155 / 255 = 100, and an alpha of 100 becomes 255 - 94 = 161.
TEST(StrokesGroupMask, OverlayTakesTheMaskAlphaLessTransparency)
{
    for (const int t : {0, 255, 100}) {
        SCOPED_TRACE(t);
        MaskFixture f;
        f.setMap(QSize(100, 100), {QRect(40, 40, 10, 10)});
        StrokesGroupData &g = *f.group();
        g.transsparency = t;
        // No rebuild was asked for, so this call also has to bring the dirty mask up to date;
        // maskPicture is read only after it.
        const vxGraphics overlay = g.maskAlphaPicture();
        ASSERT_TRUE(overlay);
        const QImage &mask = PictData::image(g.maskPicture);
        const QImage &image = PictData::image(overlay);
        ASSERT_EQ(image.size(), mask.size());
        EXPECT_EQ(overlay.as<GraphicsBaseData>()->transform(),
                  g.maskPicture.as<GraphicsBaseData>()->transform());
        int partial = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(mask.pixel(x, y));
                const QRgb o = image.pixel(x, y);
                // The colour is the same in every pixel; the alpha alone carries the mask.
                EXPECT_EQ(o & 0xffffffu, 0x444751u);
                int expected = a;
                if (t == 255 && a < 240)
                    expected = 255;
                else if (t != 0 && a < 240)
                    expected = 255 - (255 - a) * (255 - t) / 255;
                ASSERT_EQ(qAlpha(o), expected) << x << "," << y;
                partial += a < 240;
            }
        }
        // Makes sure that some pixels lay below 240. Otherwise the transparency would never have
        // been applied and the comparison would prove little.
        EXPECT_GT(partial, 0);
        EXPECT_FALSE(g.maskOverlayStale);
        // A second call returns the same handle, because nothing has made the overlay stale since
        // the first.
        EXPECT_EQ(g.maskAlphaPicture(), overlay);
    }
}

TEST(StrokesGroupMask, MaskCurvesArePaintedAtThePixelsPerPointOfTheDocument)
{
    // No map yet: it is painted from the mask-curves group, a square of 10 points at (10, 10).
    const auto paintedSquare = [](MaskFixture &f) {
        StrokesGroupData &g = *f.group();
        const vxGraphics curves = MaskGraphGroupData::create();
        curves.as<GraphicsGroupData>()->append(
            CurveData::fromRect(QRectF(10, 10, 10, 10), Qt::black, Qt::black));
        g.setMaskPicture(curves);
        g.tolerance = 0;
        g.rebuildMaskPicture();
        return boundsOf(f.blackPixels());
    };
    {
        // The picture's own 144 dpi: 2 pixels per point.
        MaskFixture f(100, 100, 144.0);
        // Points become pixels by the scale in force: at 144 dpi the square from 10 to 20 points
        // covers 20 pixels from pixel 20 on.
        EXPECT_EQ(paintedSquare(f), QRect(20, 20, 20, 20));
    }
    {
        // The canvas's document at 216 dpi wins over the picture.
        DocumentCanvas canvas;
        canvas.doc = DocumentData::create(QSizeF(100, 100), 216.0);
        // The environment is a single shared object, so its widget and canvas link are remembered
        // here and put back after the painting.
        vEnvironment *hub = vEnvironment::instance();
        vGLWidget *const widget = hub->glWidget();
        vCanvasLink *const link = hub->canvasLink();
        hub->setGLWidget(widget, &canvas);
        MaskFixture f(100, 100, 144.0);
        const QRect painted = paintedSquare(f);
        // The link is restored before the document is disposed of and the local canvas goes out of
        // scope; otherwise later tests would reach a canvas that no longer exists.
        hub->setGLWidget(widget, link);
        canvas.doc->dispose();
        // 216 dpi is 3 pixels per point, so the square is 30 pixels wide and starts at pixel 30.
        EXPECT_EQ(painted, QRect(30, 30, 30, 30));
    }
    {
        // Inverted: the square is masked, everything else shows.
        MaskFixture f(100, 100, 72.0);
        f.group()->invert_mask = true;
        const vxGraphics curves = MaskGraphGroupData::create();
        curves.as<GraphicsGroupData>()->append(
            CurveData::fromRect(QRectF(10, 10, 10, 10), Qt::black, Qt::black));
        f.group()->setMaskPicture(curves);
        f.group()->rebuildMaskPicture();
        const QVector<QPoint> black = f.blackPixels();
        EXPECT_FALSE(black.contains(QPoint(15, 15)));
        EXPECT_TRUE(black.contains(QPoint(5, 5)));
        // At 72 dpi the square is 10 x 10 pixels, and those 100 are the only ones left white.
        EXPECT_EQ(black.size(), 100 * 100 - 100);
    }
}

TEST(StrokesGroupMask, RenderRebuildsAFlaggedMaskUnlessTheContextForbidsIt)
{
    FormCalculator form;
    for (const bool forbidden : {false, true}) {
        SCOPED_TRACE(forbidden);
        MaskFixture f;
        f.setMap(QSize(100, 100), {QRect(40, 40, 10, 10)});
        StrokesGroupData &g = *f.group();
        ASSERT_TRUE(g.maskDirty);
        StrokesRenderContext context;
        context.form = &form;
        context.ignoreMask = forbidden;
        g.render(context);
        // A render that may not touch the mask has to leave the flag up, so that a later one still
        // knows the picture is out of date.
        EXPECT_EQ(g.maskDirty, forbidden);
        EXPECT_EQ(bool(g.maskPicture), !forbidden);
        if (forbidden) {
            EXPECT_EQ(context.mask, nullptr);
            continue;
        }
        // The passes read a copy of the record that holds the finished picture.
        ASSERT_NE(context.mask, nullptr);
        EXPECT_NE(context.mask, static_cast<MaskData *>(&g));
        // The copy shares the picture's handle with the group, so taking it does not duplicate any
        // pixels.
        EXPECT_EQ(context.mask->maskPicture, g.maskPicture);
        EXPECT_EQ(context.mask->mask_map_rect, g.mask_map_rect);
    }
    // Without a form there is no mask either.
    MaskFixture f;
    f.setMap(QSize(100, 100), {QRect(40, 40, 10, 10)});
    StrokesRenderContext context;
    f.group()->render(context);
    EXPECT_EQ(context.mask, nullptr);
    EXPECT_TRUE(f.group()->maskDirty);
}

// Follows the mask through to the strokes: a mesh with a linear template is rendered with a map
// that is black on the left half, and the positions stored in each stroke's interval set are
// checked against the edge at x = 100.
TEST(StrokesGroupMask, AFreeMeshDrawsOnlyWhereTheMaskShows)
{
    // A ramp picture of 200 x 100; the map shows the left half only.
    QImage image(200, 100, QImage::Format_RGB32);
    // The grey falls from 200 at the left to 101 at the right, so the picture is dark enough for
    // strokes on both sides and only the mask can keep the right half empty.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(200 - x / 2, 200 - x / 2, 200 - x / 2));
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 200, 100));
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    m->setSourcePicture(PictData::create(image, 1.0, 1.0));
    m->insertRowEdgeUnder(0);
    m->insertColumnEdgeRight(0);
    const vxGraphics linear = LinearStrokesTemplateData::create();
    LinearStrokesTemplateData::of(linear)->interval = 5.0;
    m->appendChild(linear);
    QImage map(200, 100, QImage::Format_ARGB32);
    map.fill(White);
    // The painter is a temporary that ends with this statement, so the map is no longer being
    // painted on when it is handed over below.
    QPainter(&map).fillRect(QRect(0, 0, 100, 100), QColor(Black));
    m->setMaskEnabled(true);
    m->setMaskMap(map, QRectF(map.rect()));
    m->tolerance = 2;

    // No form is set here. A plain group rendered like this takes no mask, but the mesh is still
    // expected to build one.
    StrokesRenderContext context;
    context.pixelsPerPoint = 1;
    m->render(context);
    ASSERT_TRUE(m->maskPicture);
    int drawnLeft = 0;
    for (const vxGraphics &stroke : StrokesTemplateData::fromHandle(linear)->childList()) {
        const IntervalSet &set = CurveData::intervalSet(stroke, 6);
        CurveSegments path(stroke);
        for (double t : set) {
            const double x = path.pointAt(t).x();
            // The blurred edge lies around x = 100, so 10 units are allowed either side: nothing
            // may lie at 110 or beyond, and only positions below 90 count as clearly drawn on the
            // left.
            EXPECT_LT(x, 110.0) << "a stroke drawn where the mask hides it";
            drawnLeft += x < 90.0;
        }
    }
    // Without this check, a render that drew no strokes at all would pass the loop above.
    EXPECT_GT(drawnLeft, 5);
    mesh->dispose();
}

TEST(StrokesGroupMask, TheRenderReadsAFinishedPictureWhileTheMaskIsRebuilt)
{
    // One thread renders (takes the mask for the passes and reads every alpha of it) while
    // this one edits the map and rebuilds; run under ThreadSanitizer this must stay quiet.
    MaskFixture f(200, 200);
    // The square moves right by up to 29 pixels during the edits and ends at 158 at most, so it
    // stays inside the 200 pixel picture.
    f.setMap(QSize(200, 200), {QRect(50, 50, 80, 80)});
    StrokesGroupData &g = *f.group();
    std::atomic<bool> done{false};
    std::atomic<long> sum{0};
    std::atomic<int> reads{0};
    // The form and the context belong to this thread alone; the group is the only thing of the
    // mask code that both threads use.
    std::thread render([&] {
        FormCalculator form;
        StrokesRenderContext context;
        context.form = &form;
        while (!done) {
            const MaskData *mask = g.maskForRender(context);
            if (!mask || !mask->maskPicture)
                continue;
            // The reference is used up before the next call of maskForRender, which can hand out
            // another picture. The pixels may be read without a lock because a rebuild makes a new
            // picture instead of changing this one.
            const QImage &alpha = PictData::image(mask->maskPicture);
            long s = 0;
            for (int y = 0; y < alpha.height(); ++y)
                for (int x = 0; x < alpha.width(); ++x)
                    s += qAlpha(alpha.pixel(x, y));
            sum += s;
            ++reads;
        }
    });
    // On a loaded machine the thread may not have started before thirty edits are over: the
    // edits begin once it reads, or they would race with nothing.
    QElapsedTimer started;
    started.start();
    // The wait ends after 30 seconds, so if no mask ever arrives the test fails on its sum instead
    // of hanging.
    while (reads == 0 && started.elapsed() < 30000)
        std::this_thread::yield();
    for (int i = 0; i < 30; ++i) {
        // Each new map raises the dirty flag again, and the three branches then rebuild by
        // different routes: on request of the mask, through an operation, and directly.
        f.setMap(QSize(200, 200), {QRect(50 + i, 50, 80, 80)});
        if (i % 3 == 0)
            g.effectiveMask();
        else if (i % 3 == 1)
            g.maskContract(1);
        else
            g.rebuildMaskPicture();
    }
    done = true;
    // The thread uses the locals by reference and must be joined before they go. A return before
    // this point would destroy a joinable std::thread and end the program, so the expectation
    // comes after it.
    render.join();
    EXPECT_GT(sum.load(), 0);
}

TEST(StrokesGroupMask, PostUpdateRebuildsAFlaggedMaskAndSortsTheVectorMask)
{
    MaskFixture f;
    f.setMap(QSize(100, 100), {QRect(40, 40, 10, 10)});
    StrokesGroupData &g = *f.group();
    // Two nested squares drawn the same way round: sorted, the inner one is a hole.
    const auto square = [](double x, double y, double side) {
        const vxGraphics c =
            CurveData::fromPoints({QPointF(x, y), QPointF(x + side, y), QPointF(x + side, y + side),
                                   QPointF(x, y + side)},
                                  true, Qt::black, Qt::black);
        c.as<CurveData>()->refresh();
        return c;
    };
    // Both squares run the same way round, so a winding fill would count 2 turns at the centre and
    // fill it. The hole appears only once the curves have been sorted.
    g.curveList() = {square(0, 0, 100), square(25, 25, 50)};
    g.postUpdate();
    EXPECT_FALSE(g.maskDirty);
    EXPECT_TRUE(g.maskPicture);
    EXPECT_FALSE(g.maskPath().contains(QPointF(50, 50)));
    EXPECT_TRUE(g.maskPath().contains(QPointF(10, 50)));
    for (const vxGraphics &c : g.curves())
        EXPECT_EQ(c.as<CurveData>()->penColor(), QColor(0xffa4cdfdu));
}

namespace {

// The growth step by step as the mask operations describe it: in each of n steps every interior
// pixel holding the current source value writes the step's label into its neighbours that are
// b; afterwards whatever is not b becomes a.
QImage growLiterally(QImage image, int n, QRgb a, QRgb b)
{
    const int w = image.width();
    const int h = image.height();
    QRgb source = a;
    for (int step = 0; step < n; ++step) {
        // With n = 3 the labels are 2, 1 and 0. A pixel written in this step holds the new label
        // and not the source value, so it cannot spread until the next step, even though the image
        // is changed while it is scanned.
        const QRgb label = QRgb(n - 1 - step);
        // Pixels on the image's edge can be written to but do not spread themselves, which also
        // keeps x + dx and y + dy inside the image.
        for (int y = 1; y < h - 1; ++y) {
            for (int x = 1; x < w - 1; ++x) {
                if (image.pixel(x, y) != source)
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (image.pixel(x + dx, y + dy) == b)
                            image.setPixel(x + dx, y + dy, label);
            }
        }
        source = label;
    }
    // Labels and any other colours, such as grey, become a here. Contracting therefore turns grey
    // white, and expanding turns it black.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (image.pixel(x, y) != b)
                image.setPixel(x, y, a);
    return image;
}

} // namespace

TEST(StrokesGroupMask, GrowthMatchesTheStepByStepRuleOnRandomMaps)
{
    quint32 seed = 7u;
    // A linear congruential generator with a fixed start, so a failing round can be repeated.
    // Unsigned arithmetic wraps without harm, and the lowest 8 bits are dropped because they
    // repeat after short periods. The range must be above 0.
    auto random = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(range));
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        QImage map(60, 45, QImage::Format_ARGB32);
        map.fill(White);
        for (int blob = 0; blob < 8; ++blob) {
            const QRect r(random(60), random(45), 1 + random(12), 1 + random(9));
            // Blobs 3 and 7 are grey, so the rule for colours that are neither a nor b is
            // exercised too. Later blobs may cover earlier ones.
            const QRgb colour = blob % 4 == 3 ? qRgb(128, 128, 128) : Black;
            // A blob starts inside the image but may run past its far sides, so the loops stop at
            // the last row, 44, and the last column, 59.
            for (int y = r.top(); y <= std::min(r.bottom(), 44); ++y)
                for (int x = r.left(); x <= std::min(r.right(), 59); ++x)
                    map.setPixel(x, y, colour);
        }
        // Even rounds contract, growing white into black; odd rounds expand with the two colours
        // exchanged. The amount lies between 1 and 6.
        const bool contract = round % 2 == 0;
        const int amount = 1 + random(6);
        const QImage expected = contract ? growLiterally(map, amount, White, Black)
                                         : growLiterally(map, amount, Black, White);
        MaskFixture f(60, 45);
        StrokesGroupData &g = *f.group();
        // Over the whole picture the work area is the image itself, as in the literal rule.
        g.setMaskMap(map, QRectF(map.rect()));
        ASSERT_TRUE(contract ? g.maskContract(amount) : g.maskExpand(amount));
        QVector<QPoint> black;
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 60; ++x)
                if (expected.pixel(x, y) == Black)
                    black.append(QPoint(x, y));
        EXPECT_EQ(sorted(f.blackPixels()), sorted(black));
    }
}

// Scaling from 1 dpi to 300 multiplies a corner of 2e9 to 6e11, far beyond an int, and twice a
// tolerance of INT_MAX does not fit either. Such values have to be limited before they are
// converted to whole pixels.
TEST(StrokesGroupMask, ValuesFromDamagedFilesNeverOverflow)
{
    // A rectangle far out scaled by a tiny resolution, and the largest tolerance.
    MaskFixture f(100, 100, 300.0);
    f.setMap(QSize(50, 50), {QRect(10, 10, 5, 5)});
    StrokesGroupData &g = *f.group();
    g.mask_map_rect = QRectF(2e9, -2e9, 50, 50);
    g.mask_resolution_dpi = 1;
    EXPECT_TRUE(g.maskContract(2));
    // The map lies wholly outside the picture, so the operation still succeeds but none of its
    // black remains.
    EXPECT_TRUE(f.blackPixels().isEmpty());

    g.tolerance = INT_MAX;
    // The rectangle and the resolution are set again, because the operation above has already
    // replaced them with values that fit the picture.
    g.mask_map_rect = QRectF(2e9, 0, 50, 50);
    g.mask_resolution_dpi = 1;
    g.maskDirty = true;
    g.rebuildMaskPicture();
    EXPECT_TRUE(g.maskPicture);
    EXPECT_TRUE(QRectF(0, 0, 100, 100).contains(g.mask_map_rect));
}
