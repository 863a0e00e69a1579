/*
 * Checks how a section hands levels, opacity and paint contexts to its children, how it shades the
 * area around its vector mask, and how preview icons are sized and composed. Most section tests
 * build a small tree with section(), give its root to a Disposer, draw or paint the root, and then
 * read what the recording children noted or which pixels came out. A recorded list of levels shows
 * both how many passes were made and in which order. The overlay tests share OverlayScene, which
 * sets up and disposes its own tree.
 */
#include "PaintRecorders.h"
#include "model/LrSectionData.h"
#include "model/MaxLevelsCounter.h"
#include "model/PictData.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace SectionDrawingTestFile {

namespace {

// Children and mask curves hold their section as parent; dispose breaks those cycles.
struct Disposer
{
    // These handles keep the roots alive until the destructor has disposed them, which also
    // happens when a failed ASSERT leaves the test early.
    QVector<vxGraphics> roots;
    ~Disposer()
    {
        for (const vxGraphics &root : roots)
            root->dispose();
    }
};

// Appends the children in the given order. Fusion is set in either case, so no test depends on
// what create() leaves there.
vxGraphics section(const QVector<vxGraphics> &children, bool fusion = false)
{
    const vxGraphics result = LrSectionData::create();
    for (const vxGraphics &child : children)
        result.as<GraphicsGroupData>()->appendChild(child);
    LrSectionData::setFusionOfTemplates(result, fusion);
    return result;
}

// Lets a braced list stand inside EXPECT_EQ: without the call's parentheses the macro would split
// its arguments at the commas of the list.
QVector<int> levels(std::initializer_list<int> list)
{
    return QVector<int>(list);
}

vxGraphics solidIcon(const QSize &size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return BigPictData::create(image, 1.0, 1.0);
}

// A picture-less object with a preview icon of one colour.
vxGraphics iconed(const QRectF &rect, QColor color)
{
    const vxGraphics object = PaintedRects::create({{rect, color}});
    // The icon is 16 x 16 whatever the shape of rect, so its size says nothing about the place the
    // object takes in a section.
    object.as<GraphicsBaseData>()->setPreviewIcon(solidIcon(QSize(16, 16), color));
    return object;
}

} // namespace

TEST(MaxLevelsCounter, CountsTheMostTemplatesOfAnyStrokesGroupBelow)
{
    const vxGraphics three = RecordingStrokesGroup::create(3);
    const vxGraphics five = RecordingStrokesGroup::create(5);
    const vxGraphics mesh = RecordingStrokesGroup::create(4, ClassIds::FreeMesh);
    const vxGraphics nested = section({five});
    // A plain object with the "no class" code first: the walk must still enter the next section.
    const vxGraphics root = section({vxGraphics(new GraphicsBaseData), three, nested, mesh});
    Disposer disposer{{root}};
    // The five wins although it sits one section deeper than the three and the four: the result is
    // the maximum over the tree, not a sum and not the first group met.
    EXPECT_EQ(MaxLevelsCounter::count(*root), 5);

    // The templates of a strokes group are not walked, whatever their codes.
    const vxGraphics outer = RecordingStrokesGroup::create(2);
    // The nine-template group becomes one more template of outer, so the count is 2 + 1 = 3 and
    // not 9.
    outer.as<GraphicsGroupData>()->appendChild(RecordingStrokesGroup::create(9));
    Disposer outerDisposer{{outer}};
    EXPECT_EQ(MaxLevelsCounter::count(*outer), 3);

    const vxGraphics empty = section({PaintedRects::create({})});
    Disposer emptyDisposer{{empty}};
    EXPECT_EQ(MaxLevelsCounter::count(*empty), 0);
}

TEST(SectionDrawing, DrawsOncePerTemplateLevelWithFusionAndOnceAtEveryLevelWithout)
{
    struct Case
    {
        bool fusion;
        int levelIn;
        QVector<int> drawn; // levels each strokes group saw
        int levelAfter;
    };
    // With fusion and no level coming in (-1), the larger template count, 3, decides: the content
    // is drawn at levels 0, 1 and 2. Without fusion the children see -1 even when 4 came in, and
    // the caller still finds its 4 afterwards.
    const Case cases[] = {
        {true, -1, levels({0, 1, 2}), -1},
        {true, 1, levels({1}), 1}, // an enclosing section passes over the levels
        {false, -1, levels({-1}), -1},
        {false, 4, levels({-1}), 4},
    };
    for (const Case &c : cases) {
        const vxGraphics three = RecordingStrokesGroup::create(3);
        const vxGraphics one = RecordingStrokesGroup::create(1);
        const vxGraphics root = section({three, one}, c.fusion);
        Disposer disposer{{root}};
        DrawContext context;
        context.level = c.levelIn;
        root.as<GraphicsBaseData>()->draw(context);
        EXPECT_EQ(RecordingStrokesGroup::of(three)->drawLevels, c.drawn)
            << c.fusion << " " << c.levelIn;
        // The group with one template gets the same list as the one with three: a section goes on
        // drawing a child at levels beyond that child's own templates.
        EXPECT_EQ(RecordingStrokesGroup::of(one)->drawLevels, c.drawn)
            << c.fusion << " " << c.levelIn;
        // The context belongs to the caller, so the level it came in with must be there again for
        // whatever is drawn next.
        EXPECT_EQ(context.level, c.levelAfter);
    }
}

TEST(SectionDrawing, NestedFusionFollowsTheOuterLevels)
{
    const vxGraphics inner = RecordingStrokesGroup::create(2);
    const vxGraphics outer = RecordingStrokesGroup::create(4);
    // The outer section finds four templates in one child and two in the other, and runs levels 0
    // to 3. The fused section inside is drawn with a level already set and must make one pass each
    // time; looping over its own two levels as well would give inner eight entries instead of
    // four.
    const vxGraphics root = section({outer, section({inner}, true)}, true);
    Disposer disposer{{root}};
    DrawContext context;
    root.as<GraphicsBaseData>()->draw(context);
    EXPECT_EQ(RecordingStrokesGroup::of(inner)->drawLevels, levels({0, 1, 2, 3}));
    EXPECT_EQ(RecordingStrokesGroup::of(outer)->drawLevels, levels({0, 1, 2, 3}));

    QImage image(8, 8, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Painting takes another kind of context than drawing, so the nesting rule is checked on that
    // path too. The image is left unfilled because no pixel of it is read.
    root.as<GraphicsBaseData>()->paint(painter, PaintContext());
    EXPECT_EQ(RecordingStrokesGroup::of(inner)->paintLevels(), levels({0, 1, 2, 3}));
}

// Content without any templates (a curve, a plain group) must not vanish from a section with
// fusion: it is drawn and painted in one pass.
TEST(SectionDrawing, FusionWithoutTemplatesStillShowsTheContentOnce)
{
    // Under the plain group class the two children do not count as templates, so the level count
    // is 0, and a bare loop over the levels would make no pass at all.
    const vxGraphics plain = RecordingStrokesGroup::create(2, ClassIds::Group);
    const vxGraphics root = section({plain}, true);
    Disposer disposer{{root}};
    DrawContext context;
    root.as<GraphicsBaseData>()->draw(context);
    // The one pass runs at level 0, not at the -1 that content gets in a section without fusion.
    EXPECT_EQ(RecordingStrokesGroup::of(plain)->drawLevels, levels({0}));
    EXPECT_EQ(context.level, -1);

    QImage image(8, 8, QImage::Format_ARGB32);
    QPainter painter(&image);
    root.as<GraphicsBaseData>()->paint(painter, PaintContext());
    EXPECT_EQ(RecordingStrokesGroup::of(plain)->paintLevels(), levels({0}));
}

TEST(SectionDrawing, ContentIsDrawnAtHalfOpacityOnlyWhenAMaskedSectionIsSelectedOrHighlighted)
{
    struct Case
    {
        bool mask;
        bool selected;
        bool highlight;
        double opacity;
    };
    // Halving needs the mask together with one of the two flags: 0.8 becomes 0.4 in the first two
    // rows, while a mask alone or a flag alone leaves 0.8.
    const Case cases[] = {
        {true, true, false, 0.4},  {true, false, true, 0.4},  {true, false, false, 0.8},
        {false, true, false, 0.8}, {false, false, true, 0.8},
    };
    for (const Case &c : cases) {
        const vxGraphics strokes = RecordingStrokesGroup::create(1);
        const vxGraphics root = section({strokes});
        Disposer disposer{{root}};
        if (c.mask) {
            QPainterPath path;
            path.addRect(0, 0, 5, 5);
            // Having a curve is what makes the section masked; the shape of the curve plays no
            // part in this test.
            LrSectionData::vectorMask(root)->addCurve(OutlineShape::create(path));
        }
        root->selected = c.selected;
        DrawContext context;
        context.opacity = 0.8;
        context.highlight = c.highlight;
        root.as<GraphicsBaseData>()->draw(context);
        // An ASSERT, because at(0) below would be out of range if the child had not been drawn.
        ASSERT_EQ(RecordingStrokesGroup::of(strokes)->drawOpacities.size(), 1);
        EXPECT_DOUBLE_EQ(RecordingStrokesGroup::of(strokes)->drawOpacities.at(0), c.opacity)
            << c.mask << c.selected << c.highlight;
        // The halved value is meant for the children alone. Were it left in the context, whatever
        // the caller draws next would be faded as well.
        EXPECT_DOUBLE_EQ(context.opacity, 0.8);
        EXPECT_EQ(context.highlight, c.highlight);
    }
}

TEST(SectionPainting, FusionPaintsEachLevelWithAFreshContextKeepingTheLeadingFlags)
{
    const vxGraphics three = RecordingStrokesGroup::create(3);
    const vxGraphics root = section({three}, true);
    Disposer disposer{{root}};
    // The first four fields must reach every pass. The title, the preview size and the two colours
    // get values that must not, so handing on a plain copy of this context would fail the test.
    PaintContext given;
    given.fitStrokeOutlines = true;
    given.makeMissingIcon = true;
    given.scale = 0.5;
    given.ignoreCancel = true;
    given.progressTitle = QStringLiteral("Export");
    given.previewSize = 64;
    given.fillColor = Qt::red;
    given.paperColor = Qt::blue;

    QImage image(8, 8, QImage::Format_ARGB32);
    QPainter painter(&image);
    root.as<GraphicsBaseData>()->paint(painter, given);

    const QVector<PaintContext> &seen = RecordingStrokesGroup::of(three)->paintContexts;
    ASSERT_EQ(seen.size(), 3);
    for (int level = 0; level < 3; ++level) {
        const PaintContext &c = seen.at(level);
        EXPECT_EQ(c.level, level);
        EXPECT_TRUE(c.fitStrokeOutlines);
        EXPECT_TRUE(c.makeMissingIcon);
        EXPECT_EQ(c.scale, 0.5);
        EXPECT_TRUE(c.ignoreCancel); // an export through a fused section is still an export
        EXPECT_TRUE(c.progressTitle.isEmpty());
        // 256, transparent and white are what a fresh context holds; the 64, red and blue given
        // above have been dropped.
        EXPECT_EQ(c.previewSize, 256);
        EXPECT_EQ(c.fillColor, QColor(Qt::transparent));
        EXPECT_EQ(c.paperColor, QColor(Qt::white));
        EXPECT_FALSE(c.previewMode);
    }
}

TEST(SectionPainting, PaintsOnceWithTheGivenContextInPreviewsAtALevelOrWithoutFusion)
{
    struct Case
    {
        bool fusion;
        bool preview;
        int level;
    };
    // Each row has its own reason for a single pass: a preview, a level already chosen by an
    // enclosing section, and no fusion.
    const Case cases[] = {{true, true, -1}, {true, false, 2}, {false, false, -1}};
    for (const Case &c : cases) {
        const vxGraphics three = RecordingStrokesGroup::create(3);
        const vxGraphics root = section({three}, c.fusion);
        Disposer disposer{{root}};
        PaintContext given;
        given.previewMode = c.preview;
        given.level = c.level;
        given.progressTitle = QStringLiteral("kept");
        QImage image(8, 8, QImage::Format_ARGB32);
        QPainter painter(&image);
        root.as<GraphicsBaseData>()->paint(painter, given);
        const QVector<PaintContext> &seen = RecordingStrokesGroup::of(three)->paintContexts;
        ASSERT_EQ(seen.size(), 1) << c.fusion << c.preview << c.level;
        EXPECT_EQ(seen.at(0).level, c.level);
        // A fresh context has an empty title, so this text shows that the given values were handed
        // on.
        EXPECT_EQ(seen.at(0).progressTitle, QStringLiteral("kept"));
    }
}

namespace {

// A section over (10, 10, 80, 80) with one mask curve, the square (40, 40, 20, 20), drawn on a
// white 100 x 100 image with the identity transform.
struct OverlayScene
{
    OverlayScene()
    {
        root = section({PaintedRects::create({{QRectF(10, 10, 80, 80), Qt::black}})});
        QPainterPath square;
        square.addRect(40, 40, 20, 20);
        curve = OutlineShape::create(square);
        LrSectionData::vectorMask(root)->addCurve(curve);
        // Edited since the last update pass: the overlay must bring it up to date first.
        curve->markChanged();
        image.fill(Qt::white);
    }
    // Does for this scene what Disposer does for the other trees, so a test must not dispose root
    // itself.
    ~OverlayScene() { root->dispose(); }

    // The painter ends with this function, so the image can be read as soon as it returns. The
    // pointer is taken out of the context first, as the context outlives the painter.
    void draw(DrawContext &context)
    {
        QPainter painter(&image);
        context.painter = &painter;
        root.as<GraphicsBaseData>()->draw(context);
        context.painter = nullptr;
    }

    vxGraphics root;
    vxGraphics curve;
    QImage image{100, 100, QImage::Format_ARGB32};
};

} // namespace

TEST(SectionMaskOverlay, ShadesAroundTheMaskCurvesAtAlpha32AndOutlinesThem)
{
    struct Case
    {
        double opacity;
        int shadedGreen; // white under red at alpha 32 times the opacity
    };
    // Red at alpha 32 over white leaves green and blue at 255 * (1 - 32 / 255) = 223; at half
    // opacity the alpha is 16 and they stay at 239. Red remains 255 because both colours have it
    // in full.
    for (const Case c : {Case{1.0, 255 - 32}, Case{0.5, 255 - 16}}) {
        OverlayScene scene;
        scene.root->selected = true;
        DrawContext context;
        context.maskOverlay = true;
        context.overlayColor = Qt::red;
        context.opacity = c.opacity;
        scene.draw(context);

        const QImage &image = scene.image;
        // Saved ahead of the checks, so the picture can be looked at when one of them fails. The
        // opacity in the name keeps the second case from overwriting the first.
        image.save(testArtifactPath(QStringLiteral("model"),
                                    QStringLiteral("section-mask-overlay-%1.png").arg(c.opacity)));
        // This point and (75, 80) lie inside the area, which runs from 10 to 90, but outside the
        // square from 40 to 60, on opposite sides of it.
        const QRgb shaded = image.pixel(25, 25);
        EXPECT_EQ(qRed(shaded), 255);
        // The tolerance of 2 leaves room for rounding in the blend.
        EXPECT_NEAR(qGreen(shaded), c.shadedGreen, 2) << c.opacity;
        EXPECT_NEAR(qBlue(shaded), c.shadedGreen, 2) << c.opacity;
        EXPECT_NEAR(qGreen(image.pixel(75, 80)), c.shadedGreen, 2);
        // Inside the curve (odd-even) and outside the area nothing is shaded.
        EXPECT_EQ(image.pixel(50, 50), qRgb(255, 255, 255));
        // Both points are five pixels outside the area, far enough from its edge not to touch the
        // outline.
        EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(95, 50), qRgb(255, 255, 255));
        // The outlines are redder than the shade: the curve's left edge and the area's left edge.
        EXPECT_LT(std::min(qGreen(image.pixel(39, 50)), qGreen(image.pixel(40, 50))),
                  c.shadedGreen - 40);
        EXPECT_LT(std::min(qGreen(image.pixel(9, 25)), qGreen(image.pixel(10, 25))),
                  c.shadedGreen - 40);
        // The curve was brought up to date before its outline was taken.
        EXPECT_GE(OutlineShape::of(scene.curve)->updates, 1);
        EXPECT_GE(OutlineShape::of(scene.curve)->postUpdates, 1);
    }
}

TEST(SectionMaskOverlay, ShowsNothingUnlessAskedSelectedAndMasked)
{
    struct Case
    {
        bool overlay;
        bool selected;
        bool highlight;
        bool mask;
    };
    // Each row takes away one condition: the request for the overlay, being selected or
    // highlighted, and the mask.
    const Case cases[] = {
        {false, true, true, true},
        {true, false, false, true},
        {true, true, true, false},
    };
    for (const Case &c : cases) {
        OverlayScene scene;
        // The scene starts with one curve, so the case without a mask has to remove it.
        if (!c.mask)
            LrSectionData::vectorMask(scene.root)->clearCurves();
        scene.root->selected = c.selected;
        DrawContext context;
        context.maskOverlay = c.overlay;
        context.highlight = c.highlight;
        context.overlayColor = Qt::red;
        scene.draw(context);
        QImage white(scene.image.size(), QImage::Format_ARGB32);
        white.fill(Qt::white);
        // The whole image is compared instead of a few points, since a stray outline could run
        // anywhere.
        EXPECT_EQ(scene.image, white) << c.overlay << c.selected << c.highlight << c.mask;
    }
}

TEST(SectionMaskOverlay, TheShadedAreaReachesOverTheSourcePicture)
{
    OverlayScene scene;
    QImage pixels(100, 100, QImage::Format_ARGB32);
    pixels.fill(Qt::gray);
    LrSectionData::setSourcePict(scene.root, PictData::create(pixels, 1.0, 1.0));
    scene.root->selected = true;
    DrawContext context;
    context.maskOverlay = true;
    context.overlayColor = Qt::blue;
    scene.draw(context);
    // The child's area begins at 10, so (4, 4) is shaded only because the area has grown to take
    // in the 100 x 100 picture. Blue at alpha 32 takes 32 off the red of the white background,
    // which also shows that the grey picture itself is not drawn there.
    const QRgb corner = scene.image.pixel(4, 4);
    EXPECT_NEAR(qRed(corner), 255 - 32, 2);
    EXPECT_EQ(qBlue(corner), 255);
}

TEST(PreviewIconSize, KeepsTheAspectWithinTheCap)
{
    // Bounds of no use for an aspect, such as empty ones, NaN, or infinity in both directions,
    // give a square of the asked height. An infinite width alone is treated as a very thin shape
    // and gets the widest icon, one pixel high.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        QRectF bounds;
        // The height asked for. 1 << 30 is held to 4096, which keeps the image allocation bounded,
        // and zero or less gives a default QSize, which is invalid.
        int height;
        QSize size;
    };
    // 200 x 100 at height 256 gives 256 * 2 = 512 across. Where the width would pass
    // maxPreviewAspect times the height, it stops there and the height shrinks to keep the shape,
    // but not below 1. The 204 fits a cap of 8: 2048 / 10 = 204.8, cut down.
    const Case cases[] = {
        {QRectF(0, 0, 200, 100), 256, QSize(512, 256)},
        {QRectF(5, 5, 100, 100), 64, QSize(64, 64)},
        {QRectF(0, 0, 10000, 1), 256, QSize(maxPreviewAspect * 256, 1)},
        {QRectF(0, 0, 1000, 100), 256, QSize(maxPreviewAspect * 256, 204)},
        {QRectF(0, 0, 1, 10000), 256, QSize(1, 256)},
        {QRectF(), 256, QSize(256, 256)},
        {QRectF(0, 0, nan, 10), 256, QSize(256, 256)},
        {QRectF(0, 0, inf, 10), 256, QSize(maxPreviewAspect * 256, 1)},
        {QRectF(0, 0, inf, inf), 256, QSize(256, 256)},
        {QRectF(0, 0, 10, 10), 1 << 30, QSize(4096, 4096)},
        {QRectF(0, 0, 10, 10), 0, QSize()},
        {QRectF(0, 0, 10, 10), -5, QSize()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(previewIconSize(c.bounds, c.height), c.size)
            << c.bounds.width() << " " << c.height;
}

TEST(PreviewIcon, AThinObjectGetsABoundedIconThatStillShowsAllOfIt)
{
    const vxGraphics line = PaintedRects::create({{QRectF(0, 0, 10000, 1), Qt::black}});
    auto *base = line.as<GraphicsBaseData>();
    base->makePreviewIcon();
    const QImage &icon = PictData::image(base->cachedPreviewIcon());
    EXPECT_EQ(icon.size(), QSize(maxPreviewAspect * 256, 1));
    // Fitted to the width: the far end of the line is in the icon too.
    EXPECT_GT(qAlpha(icon.pixel(icon.width() - 2, 0)), 0);
    // The icon must be painted in preview mode: that flag is what makes a fused section paint once
    // instead of level by level.
    EXPECT_TRUE(PaintedRects::of(line)->contexts.at(0).previewMode);

    // An aspect of 2 stays below the cap, so this icon keeps the full height of 256.
    const vxGraphics wide = PaintedRects::create({{QRectF(0, 0, 200, 100), Qt::black}});
    wide.as<GraphicsBaseData>()->makePreviewIcon();
    EXPECT_EQ(PictData::image(wide.as<GraphicsBaseData>()->cachedPreviewIcon()).size(),
              QSize(512, 256));
}

TEST(SectionPreviewIcon, ComposesTheChildrensIconsAtTheirPlaces)
{
    const vxGraphics left = iconed(QRectF(0, 0, 100, 50), Qt::red);
    const vxGraphics right = iconed(QRectF(0, 0, 100, 50), Qt::blue);
    // Both children have the same rect of their own; only this transform puts the blue one at x =
    // 100 to 200. The section is then 200 x 50, its icon at height 64 is 256 x 64, and the two
    // colours meet at x = 128.
    right.as<GraphicsBaseData>()->setTransform(QTransform::fromTranslate(100, 0));
    const vxGraphics root = section({left, right});
    Disposer disposer{{root}};

    PaintContext context;
    context.previewSize = 64;
    vxGraphics icon;
    ASSERT_TRUE(root.as<GraphicsBaseData>()->previewIcon(icon, context));
    ASSERT_EQ(icon->classId(), ClassIds::BigPict);
    const QImage &image = PictData::image(icon);
    ASSERT_EQ(image.size(), QSize(256, 64));
    EXPECT_EQ(image.pixel(60, 32), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(200, 32), qRgb(0, 0, 255));
}

TEST(SectionPreviewIcon, FillsWhatNoChildCoversWithTheContextsColour)
{
    // The second child has no preview icon but still counts for the bounds of 100 x 50. The icon
    // is therefore 64 x 32, and its right half, from x = 32 on, keeps the fill colour.
    const vxGraphics root = section({iconed(QRectF(0, 0, 50, 50), Qt::red),
                                     PaintedRects::create({{QRectF(50, 0, 50, 50), Qt::black}})});
    Disposer disposer{{root}};
    PaintContext context;
    context.previewSize = 32;
    context.fillColor = Qt::green;
    vxGraphics icon;
    ASSERT_TRUE(root.as<GraphicsBaseData>()->previewIcon(icon, context));
    const QImage &image = PictData::image(icon);
    ASSERT_EQ(image.size(), QSize(64, 32));
    EXPECT_EQ(image.pixel(10, 16), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(54, 16), qRgb(0, 255, 0));
}

TEST(SectionPreviewIcon, AThinSectionGetsABoundedIcon)
{
    // At the default height of 256 an uncapped icon of this section would be 2560000 pixels wide,
    // so composing must keep to the same limit as painting a single object.
    const vxGraphics root = section({iconed(QRectF(0, 0, 10000, 1), Qt::red)});
    Disposer disposer{{root}};
    vxGraphics icon;
    ASSERT_TRUE(root.as<GraphicsBaseData>()->previewIcon(icon, PaintContext()));
    EXPECT_EQ(PictData::image(icon).size(), QSize(maxPreviewAspect * 256, 1));
}

TEST(SectionPreviewIcon, AnswersFalseAndKeepsTheHandleWithoutChildIconsOrBounds)
{
    const vxGraphics kept = solidIcon(QSize(4, 4), Qt::yellow);
    const vxGraphics withoutIcons =
        section({PaintedRects::create({{QRectF(0, 0, 20, 10), Qt::black}})});
    const vxGraphics empty = section({});
    Disposer disposer{{withoutIcons, empty}};
    // Two ways to have nothing to compose: the first section has bounds but a child without an
    // icon, the second has no children and so no bounds.
    for (const vxGraphics &root : {withoutIcons, empty}) {
        vxGraphics icon = kept;
        EXPECT_FALSE(root.as<GraphicsBaseData>()->previewIcon(icon, PaintContext()));
        // On a refusal the caller can go on using the icon it already had.
        EXPECT_EQ(icon, kept);
    }
}

} // namespace SectionDrawingTestFile
