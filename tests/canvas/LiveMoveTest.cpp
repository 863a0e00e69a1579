// Frames while objects move: what stays put is copied from a drawing made once at the start of
// the move and the moving objects are laid over it, as a picture carried along by the move or
// drawn anew. Every frame of the move shows the objects where they are, nothing where they were,
// and the frame after the move is the one a straight drawing gives.

#include "InputFixture.h"

#include "canvas/CanvasLiveMove.h"

#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "strokes/vStrokesProcessor.h"
#include "tests/support/RenderAnnouncements.h"

#include <functional>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace LiveMoveTestFile {

namespace {

constexpr double Dpi = 150.0;

// A page under a shaded picture (shown at 0.6) with two rendered forms side by side, apart, on
// a canvas of the given sample count with the selection tool.
struct TwoForms
{
    explicit TwoForms(int samples) : canvas(QSize(640, 420), samples)
    {
        installCanvasServices();
        document = DocumentData::create(QSizeF(150, 90), Dpi);
        model = DocumentData::model(document);
        const QRectF page = document.as<GraphicsBaseData>()->boundingRect();
        QImage shade(int(page.width() * Dpi / 72.0), int(page.height() * Dpi / 72.0),
                     QImage::Format_RGB32);
        for (int y = 0; y < shade.height(); ++y) {
            for (int x = 0; x < shade.width(); ++x) {
                const int grey = 60 + 150 * x / shade.width();
                shade.setPixel(x, y, qRgb(grey, grey, std::min(255, grey + 30)));
            }
        }
        LrSectionData::setSourcePict(model, PictData::create(shade, Dpi / 72.0, Dpi / 72.0));
        canvas->setDocument(document);
        canvas->setViewTransform(QTransform(2, 0, 0, 2, 40, 30));
        canvas->setToolByType(1);
        for (const QRectF &rect : {QRectF(15, 20, 110, 150), QRectF(250, 20, 110, 150)}) {
            const vxGraphics mesh = FreeMeshData::create(rect);
            const vxGraphics t = LinearStrokesTemplateData::create();
            t->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 2.5);
            mesh.as<GraphicsBaseData>()->appendChild(t);
            DocumentGuard::Hold hold;
            model.as<GraphicsBaseData>()->appendChild(mesh);
            meshes.append(mesh);
        }
        canvas->validateObjects();
        processor.start();
    }
    ~TwoForms() { processor.stop(); }

    bool render()
    {
        const int before = heard.endedPasses();
        processor.onStartRendering(false);
        return heard.waitForPasses(before + 1) && waitFor([&] { return !canvas->isRendering(); });
    }
    void setTransform(const vxGraphics &object, const QTransform &transform)
    {
        DocumentGuard::Hold edit(DocumentGuard::Edit);
        object.as<GraphicsBaseData>()->changeTransform(transform);
    }
    QTransform transformOf(const vxGraphics &object) const
    {
        return object.as<GraphicsBaseData>()->transform();
    }
    // A frame drawn straight, the cache off for it: every object in its place in the tree.
    QImage straight(const QString &name)
    {
        canvas->setFrameCacheEnabled(false);
        const QImage frame = canvas.grab(name + QStringLiteral("_straight"));
        canvas->setFrameCacheEnabled(true);
        return frame;
    }
    // The form's bounds, grown by `grow` points, in device pixels with its transform `t`.
    QPolygonF devicePolygon(const vxGraphics &object, const QTransform &t, double grow) const
    {
        const QRectF bounds =
            object.as<GraphicsBaseData>()->boundingRect().adjusted(-grow, -grow, grow, grow);
        const int ratio = canvas->devicePixelRatio();
        return (t * canvas->viewTransform() * QTransform::fromScale(ratio, ratio)).map(bounds);
    }
    QPoint at(const QPointF &scenePoint) const
    {
        return canvas->viewTransform().map(scenePoint).toPoint();
    }

    const SourceImageState shown{true, 0.6};
    ShownCanvas canvas;
    vxGraphics document;
    vxGraphics model;
    QList<TGraphicsBase> meshes;
    RenderAnnouncements heard;
    vStrokesProcessor processor;
};

// Ink: a stroke's pixel. A stroke carried by a resampled picture spreads over two pixels at half
// its darkness, so ink of one frame is matched by any darkened pixel near it in the other.
bool isInk(QRgb pixel)
{
    return qGray(pixel) < 128;
}

bool isDarkened(QRgb pixel)
{
    return qGray(pixel) < 200;
}

// The largest difference of a channel between two frames of one size (-1 for other sizes).
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// Ink of one frame with no ink within a pixel in the other, both ways round, as a part of all
// ink: a stale or missing form gives thousands of such pixels, a resampled one a few edges.
double unmatchedInk(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 1.0;
    qint64 ink = 0;
    qint64 unmatched = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const QImage &from = pass == 0 ? a : b;
        const QImage &to = pass == 0 ? b : a;
        for (int y = 1; y + 1 < from.height(); ++y) {
            for (int x = 1; x + 1 < from.width(); ++x) {
                if (!isInk(from.pixel(x, y)))
                    continue;
                ++ink;
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy) {
                    for (int dx = -1; dx <= 1 && !found; ++dx)
                        found = isDarkened(to.pixel(x + dx, y + dy));
                }
                unmatched += !found;
            }
        }
    }
    return ink > 0 ? double(unmatched) / ink : 1.0;
}

// Ink pixels of the frame inside `inside` and outside `outside`.
int inkBetween(const QImage &frame, const QPolygonF &inside, const QPolygonF &outside)
{
    int count = 0;
    const QRect box = inside.boundingRect().toAlignedRect() & frame.rect();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QPointF centre(x + 0.5, y + 0.5);
            if (isInk(frame.pixel(x, y)) && inside.containsPoint(centre, Qt::OddEvenFill) &&
                !outside.containsPoint(centre, Qt::OddEvenFill))
                ++count;
        }
    }
    return count;
}

struct Move
{
    const char *name;
    // The move of the first form at a step, about its own centre (70, 95).
    std::function<QTransform(int step)> at;
    bool wholePixels; // a move by whole device pixels: the picture is copied, not resampled
};

// About the form's centre, and away from where it was, so that every move leaves some of its
// first place bare.
QTransform aboutCentre(const QTransform &t, int step)
{
    return QTransform::fromTranslate(-70, -95) * t *
           QTransform::fromTranslate(70 + 6.0 * step, 95 + 9.0 * step);
}

class LiveMoves : public ::testing::TestWithParam<std::tuple<int, Move>>
{
};

} // namespace

TEST_P(LiveMoves, FramesShowTheFormWhereItIsAndTheReleaseDrawsAsStraight)
{
    const int samples = std::get<0>(GetParam());
    const Move &move = std::get<1>(GetParam());
    TwoForms page(samples);
    ASSERT_TRUE(page.canvas.exposed);
    ASSERT_TRUE(page.render());
    const QImage before = page.canvas.grab();
    ASSERT_EQ(largestDifference(before, page.straight(QStringLiteral("live_move_before"))), 0);

    const vxGraphics form = page.meshes.first();
    const QTransform start = page.transformOf(form);
    CanvasLiveMove::begin(page.canvas.get(), {form});
    const int builds = page.canvas->frameCacheBuilds();
    const int copies = page.canvas->frameCacheCopies();
    // Cached frames first: a straight frame turns the cache off and drops what it holds.
    constexpr int Steps = 4;
    QVector<QImage> frames;
    for (int step = 1; step <= Steps; ++step) {
        page.setTransform(form, start * move.at(step));
        frames.append(page.canvas.grab(
            QStringLiteral("live_move_%1_%2_step%3").arg(move.name).arg(samples).arg(step)));
    }
    // What stays put is drawn once, the moving form's picture once.
    EXPECT_EQ(page.canvas->frameCacheBuilds(), builds + 1);
    EXPECT_EQ(CanvasLiveMove::pictureBuilds(page.canvas.get()), 1);
    EXPECT_EQ(page.canvas->frameCacheCopies(), copies + Steps);

    for (int step = 1; step <= Steps; ++step) {
        page.setTransform(form, start * move.at(step));
        const QImage straight = page.straight(
            QStringLiteral("live_move_%1_%2_step%3").arg(move.name).arg(samples).arg(step));
        const QImage &frame = frames.at(step - 1);
        EXPECT_LT(unmatchedInk(frame, straight), 0.08) << move.name << " step " << step;
        // Where the form was and is no longer, nothing is left: the first frame had ink there.
        const QPolygonF was = page.devicePolygon(form, start, 0.0);
        const QPolygonF is = page.devicePolygon(form, start * move.at(step), 1.5);
        const int stale = inkBetween(frame, was, is);
        const int shown = inkBetween(before, was, is);
        EXPECT_EQ(stale, 0) << move.name << " step " << step;
        if (step == Steps) {
            EXPECT_GT(shown, 50) << move.name << ": the form leaves some place it covered";
        }
        if (move.wholePixels) {
            EXPECT_LE(largestDifference(frame, straight), 2) << move.name << " step " << step;
        }
    }

    CanvasLiveMove::end(page.canvas.get());
    EXPECT_FALSE(CanvasLiveMove::isActive(page.canvas.get()));
    const QImage after =
        page.canvas.grab(QStringLiteral("live_move_%1_%2_after").arg(move.name).arg(samples));
    EXPECT_EQ(page.canvas->frameCacheBuilds(), builds + 2) << "the release draws everything";
    // The frame after the move is the one the cache gives when nothing moved before it: the
    // straight frame's pixels up to the rasterising of thin slanted strokes in the cache's own
    // framebuffer, which a move by whole pixels does not meet.
    page.canvas->invalidateFrameCache();
    EXPECT_EQ(largestDifference(after, page.canvas.grab()), 0);
    const QImage straight =
        page.straight(QStringLiteral("live_move_%1_%2_after").arg(move.name).arg(samples));
    EXPECT_LT(unmatchedInk(after, straight), 0.01);
    if (move.wholePixels) {
        EXPECT_EQ(largestDifference(after, straight), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, LiveMoves,
    ::testing::Combine(
        ::testing::Values(0, 4),
        ::testing::Values(
            // The view scale is 2: 7.5 points are 15 device pixels.
            Move{"whole_pixels",
                 [](int step) { return QTransform::fromTranslate(7.5 * step, 2.0 * step); }, true},
            Move{"part_of_a_pixel",
                 [](int step) { return QTransform::fromTranslate(6.3 * step, 1.7 * step); }, false},
            Move{"scale",
                 [](int step) {
                     return aboutCentre(QTransform::fromScale(1 + 0.08 * step, 1 - 0.05 * step),
                                        step);
                 },
                 false},
            Move{"rotation",
                 [](int step) { return aboutCentre(QTransform().rotate(4.0 * step), step); },
                 false},
            Move{"projection",
                 [](int step) {
                     QTransform t;
                     QPolygonF square({{15, 20}, {125, 20}, {125, 170}, {15, 170}});
                     QPolygonF quad({{15, 20},
                                     {125 + 3.0 * step, 20 - 2.0 * step},
                                     {125 + 3.0 * step, 170 + 2.0 * step},
                                     {15, 170}});
                     QTransform::quadToQuad(square, quad, t);
                     return t * QTransform::fromTranslate(5.0 * step, 8.0 * step);
                 },
                 false})),
    [](const ::testing::TestParamInfo<std::tuple<int, Move>> &info) {
        return std::string(std::get<1>(info.param).name) + "_samples_" +
               std::to_string(std::get<0>(info.param));
    });

// Forms moved apart from each other cannot share one picture: they are drawn anew over what stays
// put, still without drawing that again.
TEST(LiveMove, FormsMovingApartAreDrawnAnewOverTheCopy)
{
    TwoForms page(4);
    ASSERT_TRUE(page.canvas.exposed);
    ASSERT_TRUE(page.render());
    const QImage before = page.canvas.grab();
    const vxGraphics left = page.meshes.at(0);
    const vxGraphics right = page.meshes.at(1);
    CanvasLiveMove::begin(page.canvas.get(), page.meshes);
    const int builds = page.canvas->frameCacheBuilds();
    QVector<QImage> frames;
    for (int step = 1; step <= 3; ++step) {
        page.setTransform(left, QTransform::fromTranslate(5.0 * step, 10.0 * step));
        page.setTransform(right, QTransform::fromTranslate(-4.0 * step, 12.0 * step));
        frames.append(page.canvas.grab(QStringLiteral("live_move_apart_%1").arg(step)));
    }
    EXPECT_EQ(page.canvas->frameCacheBuilds(), builds + 1);
    const QImage straight = page.straight(QStringLiteral("live_move_apart_3"));
    EXPECT_LE(largestDifference(frames.last(), straight), 2);
    EXPECT_GT(largestDifference(frames.last(), before), 100) << "the forms moved";
    CanvasLiveMove::end(page.canvas.get());
}

// A drag of a form with the selection tool, through real input, moves it live: the drag's steps
// copy what stays put, and once released the frame is drawn whole as before.
TEST(LiveMove, SelectionToolDragMovesTheFormLive)
{
    TwoForms page(4);
    ASSERT_TRUE(page.canvas.exposed);
    ASSERT_TRUE(InputCanvas::focusOn(page.canvas.get()));
    ASSERT_TRUE(page.render());
    page.canvas.grab();
    QWindow *window = page.canvas->windowHandle();
    const QPoint from = page.at({70, 95});
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, {}, from + QPoint(4, 0));
    ASSERT_TRUE(CanvasLiveMove::isActive(page.canvas.get()));
    page.canvas.grab();
    const int builds = page.canvas->frameCacheBuilds();
    QImage frame;
    for (int step = 1; step <= 5; ++step) {
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, {},
                          from + QPoint(4 + 10 * step, 6 * step));
        frame = page.canvas.grab(QStringLiteral("live_move_drag_%1").arg(step));
    }
    EXPECT_EQ(page.canvas->frameCacheBuilds(), builds);
    EXPECT_EQ(CanvasLiveMove::pictureBuilds(page.canvas.get()), 1);
    // The drag holds the passes: the strokes stay as they were drawn.
    EXPECT_LE(largestDifference(frame, page.straight(QStringLiteral("live_move_drag"))), 2);

    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(54, 30));
    EXPECT_FALSE(CanvasLiveMove::isActive(page.canvas.get()));
    const QRectF moved = InputCanvas::boundsOf(page.meshes.first());
    EXPECT_NEAR(moved.left(), 15 + 27.0, 0.01);
    EXPECT_NEAR(moved.top(), 20 + 15.0, 0.01);
    // The moved form's strokes are rendered again where it now lies.
    ASSERT_TRUE(page.render());
    const QImage after = page.canvas.grab(QStringLiteral("live_move_drag_after"));
    EXPECT_EQ(largestDifference(after, page.straight(QStringLiteral("live_move_drag_after"))), 0);
}

} // namespace LiveMoveTestFile
