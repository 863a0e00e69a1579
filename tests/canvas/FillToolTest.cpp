// The fill tool on a shown canvas with real mouse input: regions of a made picture painted into
// a form's mask or made new forms, read back from the document and the undo stack.

#include "InputFixture.h"

#include "canvas/FillerToolData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/MaskCommands.h"
#include "strokes/StrokesGroupData.h"

#include <QPainter>
#include <QUndoStack>

#include <cmath>
#include <functional>

namespace {

QImage pictureOf(const QSize &size, const std::function<bool(int, int)> &dark)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, dark(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

double distance(int x, int y, const QPointF &c)
{
    return std::hypot(x + 0.5 - c.x(), y + 0.5 - c.y());
}

// 200 x 100 px at 72 dpi (one pixel a point), white with black discs of radius 20.
QImage discs(const QList<QPointF> &centres, double inner = -1.0)
{
    return pictureOf(QSize(200, 100), [&](int x, int y) {
        for (const QPointF &c : centres) {
            const double d = distance(x, y, c);
            if (d <= 20.0 && d > inner)
                return true;
        }
        return false;
    });
}

// A shown canvas at view scale 2 with a document laid out on the picture: the picture is the
// root section's source and is drawn into the page's composite picture.
struct FillCanvas
{
    // With `onPage` false the picture is only the root section's own, as a project written
    // with a section picture has it: the page's composite stays white.
    explicit FillCanvas(const QImage &image, const QTransform &pictureTransform = QTransform(),
                        bool onPage = true)
        : canvas(QSize(480, 300)), toleranceBefore(bucketTolerance)
    {
        installCanvasServices();
        picture = PictData::create(image, 1.0, 1.0);
        document = onPage ? DocumentData::create(picture, vxGraphics())
                          : DocumentData::create(QSizeF(image.size()) / 72.0 * 25.4, 72.0);
        model = DocumentData::model(document);
        if (!pictureTransform.isIdentity())
            picture.as<GraphicsBaseData>()->setTransform(pictureTransform);
        LrSectionData::setSourcePict(model, picture);
        if (onPage) {
            QImage &composite = PictData::image(DocumentData::docPict(document));
            QPainter(&composite).drawImage(0, 0, image);
        }
        canvas->setDocument(document);
        canvas->setViewTransform(QTransform(2, 0, 0, 2, 20, 20));
        canvas->setToolByType(AbstractToolData::FillTool);
        bucketTolerance = 50;
    }
    ~FillCanvas() { bucketTolerance = toleranceBefore; }

    QPoint at(const QPointF &p) const { return canvas->viewTransform().map(p).toPoint(); }
    void click(const QPointF &p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(canvas->windowHandle(), Qt::LeftButton, mods, at(p));
    }
    QUndoStack *stack() const { return canvas->undoStack(); }
    vxGraphics selectedOne() const
    {
        return canvas->hasSingleSelection() ? canvas->firstSelected() : vxGraphics();
    }
    // A form over the whole picture, its mask off and unpainted, selected.
    vxGraphics addSelectedForm()
    {
        const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 200, 100));
        StrokesGroupData *strokes = StrokesGroupData::fromHandle(form);
        strokes->setMaskEnabled(false);
        // An unpainted mask: white wherever nothing was painted.
        strokes->maskFillColor = 0xffffffffu;
        {
            DocumentGuard::Hold hold;
            model.as<GraphicsBaseData>()->appendChild(form);
        }
        canvas->validateObjects();
        canvas->selectObjects({form}, false);
        return form;
    }

    ShownCanvas canvas;
    double toleranceBefore;
    vxGraphics picture;
    vxGraphics document;
    vxGraphics model;
};

// Pixels of the form's mask, in picture pixels: black where the region was painted.
QImage maskOf(const vxGraphics &form)
{
    return renderMaskImage(form);
}

bool masked(const QImage &mask, const QPoint &p)
{
    return (mask.pixel(p) & 0x00ffffffu) == 0;
}

} // namespace

class FillToolOnPage : public ::testing::TestWithParam<bool>
{
};

// Whether the picture is drawn on the page or is only the root section's own, the region
// flooded is the disc under the click.
TEST_P(FillToolOnPage, AClickWithNothingSelectedMakesASelectedFormOfTheDisc)
{
    const QPointF centre(100, 50);
    FillCanvas page(discs({centre}), QTransform(), GetParam());
    ASSERT_TRUE(page.canvas.exposed);
    page.click(centre);

    ASSERT_EQ(page.stack()->count(), 1);
    EXPECT_EQ(page.stack()->text(0), QStringLiteral("create form"));
    const vxGraphics form = page.selectedOne();
    ASSERT_TRUE(StrokesGroupData::fromHandle(form));
    EXPECT_EQ(form.as<GraphicsBaseData>()->parent(), page.model);
    EXPECT_TRUE(StrokesGroupData::fromHandle(form)->mask_enabled);
    const QImage mask = maskOf(form);
    ASSERT_EQ(mask.size(), QSize(200, 100));
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const double d = distance(x, y, centre);
            if (d <= 15.0)
                inside += masked(mask, QPoint(x, y)) ? 0 : 1;
            else if (d >= 22.0)
                outside += masked(mask, QPoint(x, y)) ? 1 : 0;
        }
    EXPECT_EQ(inside, 0) << "pixels of the shrunk disc left out";
    EXPECT_EQ(outside, 0) << "pixels beyond the grown disc painted";

    page.stack()->undo();
    EXPECT_EQ(page.model.as<GraphicsBaseData>()->indexOf(form), -1);
}

INSTANTIATE_TEST_SUITE_P(PictureOnPageOrSection, FillToolOnPage, ::testing::Bool());

TEST(FillTool, ModifiersOnASelectedFormPaintSolidHoleOrClear)
{
    const QPointF a(60, 50), b(140, 50);
    FillCanvas page(discs({a, b}));
    const vxGraphics form = page.addSelectedForm();
    StrokesGroupData *strokes = StrokesGroupData::fromHandle(form);

    // A click that fills nothing (on the picture's frame) leaves the form and its mask alone.
    page.click(QPointF(0.2, 0.2), Qt::ShiftModifier);
    EXPECT_EQ(page.stack()->count(), 0);
    EXPECT_FALSE(strokes->mask_enabled);

    page.click(b, Qt::ShiftModifier);
    ASSERT_EQ(page.stack()->count(), 1);
    EXPECT_EQ(page.stack()->text(0), QStringLiteral("edit mask"));
    EXPECT_TRUE(strokes->mask_enabled);
    QImage mask = maskOf(form);
    EXPECT_TRUE(masked(mask, b.toPoint()));
    EXPECT_EQ(page.selectedOne(), form);

    page.click(b, Qt::AltModifier);
    mask = maskOf(form);
    EXPECT_FALSE(masked(mask, b.toPoint()));

    page.click(a, Qt::ShiftModifier);
    EXPECT_TRUE(masked(maskOf(form), a.toPoint()));
    page.click(b, Qt::AltModifier | Qt::ShiftModifier);
    mask = maskOf(form);
    EXPECT_FALSE(masked(mask, a.toPoint()));
    EXPECT_FALSE(masked(mask, b.toPoint()));
    EXPECT_EQ(page.stack()->count(), 4);

    // The mask was switched on inside the first step: undoing all of them switches it off.
    while (page.stack()->canUndo())
        page.stack()->undo();
    EXPECT_FALSE(strokes->mask_enabled);
}

TEST(FillTool, ShiftWithoutAFormDoesNothing)
{
    FillCanvas page(discs({QPointF(100, 50)}));
    page.click(QPointF(100, 50), Qt::ShiftModifier);
    EXPECT_EQ(page.stack()->count(), 0);
    EXPECT_FALSE(page.canvas->hasSingleSelection());
}

TEST(FillTool, ARingsHoleStaysAHole)
{
    const QPointF centre(100, 50);
    FillCanvas page(discs({centre}, 10.0));
    auto *tool = FillerToolData::of(page.canvas->activeTool());
    ASSERT_TRUE(tool);
    page.click(QPointF(100 + 15, 50));
    const vxGraphics form = page.selectedOne();
    ASSERT_TRUE(StrokesGroupData::fromHandle(form));
    const QImage mask = maskOf(form);
    EXPECT_TRUE(masked(mask, QPoint(115, 50)));
    EXPECT_TRUE(masked(mask, QPoint(85, 50)));
    EXPECT_FALSE(masked(mask, QPoint(100, 50)));
}

TEST(FillTool, APictureWithItsOwnTransformIsFloodedWhereItIsShown)
{
    // The picture is shown 40 points right of and 20 below its own place.
    FillCanvas page(discs({QPointF(100, 50)}), QTransform::fromTranslate(40, 20));
    const vxGraphics form = page.addSelectedForm();
    page.click(QPointF(140, 70), Qt::ShiftModifier);
    ASSERT_EQ(page.stack()->count(), 1);
    const QImage mask = maskOf(form);
    EXPECT_TRUE(masked(mask, QPoint(100, 50)));
    EXPECT_FALSE(masked(mask, QPoint(60, 30)));
    EXPECT_FALSE(masked(mask, QPoint(140, 70)));
}

TEST(FillTool, FloodBandsAndTheFrame)
{
    // Left half brightness 100, right half 101: tolerance 0 keeps to the left half.
    QImage halves(12, 10, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            halves.setPixel(x, y, x < 6 ? qRgb(100, 100, 100) : qRgb(101, 101, 101));
    qint64 marked = 0;
    ASSERT_TRUE(FillerToolData::floodFill(halves, 100, 100, QPoint(3, 3), &marked));
    EXPECT_EQ(marked, 5 * 8); // columns 1..5, rows 1..8
    // The seed is marked when it is reached again from a neighbour.
    EXPECT_TRUE(FillerToolData::isMarked(halves.pixel(3, 3)));
    EXPECT_FALSE(FillerToolData::isMarked(halves.pixel(6, 3)));

    // A dark picture floods up to the white frame; with 255 in the band the frame joins.
    QImage dark(10, 10, QImage::Format_ARGB32_Premultiplied);
    dark.fill(qRgb(0, 0, 0));
    ASSERT_TRUE(FillerToolData::floodFill(dark, 0, 50, QPoint(5, 5), &marked));
    EXPECT_EQ(marked, 8 * 8);
    dark.fill(qRgb(250, 250, 250));
    ASSERT_TRUE(FillerToolData::floodFill(dark, 200, 255, QPoint(5, 5), &marked));
    EXPECT_EQ(marked, 10 * 10);

    // Seeds on the frame or outside read nothing.
    for (const QPoint &seed : {QPoint(0, 5), QPoint(9, 5), QPoint(-3, 4), QPoint(4, 400)})
        EXPECT_FALSE(FillerToolData::floodFill(dark, 0, 255, seed, &marked));
}

TEST(FillTool, HostilePicturesClicksAndTolerancesAreRefusedOrBounded)
{
    struct Case
    {
        const char *name;
        QImage image;
        QPointF at;
    };
    QImage transparent(64, 64, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    const Case cases[] = {
        {"1 x 1 picture", pictureOf(QSize(1, 1), [](int, int) { return true; }), QPointF(0, 0)},
        {"too wide a picture", QImage(30001, 3, QImage::Format_RGB32), QPointF(100, 1)},
        {"far outside the page", discs({QPointF(100, 50)}), QPointF(-1e6, 3e7)},
        {"outside the inner area", discs({QPointF(100, 50)}), QPointF(199.8, 50)},
    };
    for (const Case &c : cases) {
        FillCanvas page(c.image);
        page.canvas->setViewTransform(QTransform());
        const QPointF p = c.at;
        // Far points go through the tool directly: no widget pixel reaches them.
        vCanvasEvent event;
        event.advance(QPointF(), p, QPointF());
        auto *tool = FillerToolData::of(page.canvas->activeTool());
        ASSERT_TRUE(tool->acceptsClick(event)) << c.name;
        tool->clicked(event);
        EXPECT_EQ(page.stack()->count(), 0) << c.name;
    }

    // A transparent picture floods its whole inner area, and no further.
    FillCanvas clear(transparent);
    clear.click(QPointF(32, 32));
    EXPECT_EQ(clear.stack()->count(), 1);

    // Tolerances beyond the slider's range are clamped as the slider does.
    const double saved = bucketTolerance;
    const std::pair<double, int> tolerances[] = {{-5, 0}, {500, 99}, {NAN, 50}, {42.7, 42}};
    for (const auto &t : tolerances) {
        bucketTolerance = t.first;
        EXPECT_EQ(FillerToolData::tolerance(), t.second) << t.first;
    }
    bucketTolerance = saved;
}

TEST(FillTool, KeysShowTheCursorOfTheMode)
{
    FillCanvas page(discs({QPointF(100, 50)}));
    page.addSelectedForm();
    ASSERT_TRUE(InputCanvas::focusOn(page.canvas.get()));
    const QImage fill = page.canvas->canvasCursor().pixmap().toImage();
    // The press and release as the window system sends them: the state before the event, which
    // Qt's key event turns into the state after it. Both go through the canvas's key routing.
    QTest::keyPress(page.canvas->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    const QImage solid = page.canvas->canvasCursor().pixmap().toImage();
    EXPECT_NE(solid, fill);
    EXPECT_EQ(page.canvas->canvasCursor().hotSpot(), QPoint(14, 22));
    QTest::keyRelease(page.canvas->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(page.canvas->canvasCursor().pixmap().toImage() == fill);
}
