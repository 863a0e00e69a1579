/*
 * Paints strokes groups and judges the result in two ways: by the pixels of an image, and by the
 * draw calls that a recording paint device receives. Both helpers, paintImage() and record(), go
 * through the group's own paint() with a PaintContext that carries the scale and the cancel and
 * progress settings. Pixels answer questions of width, evenness and position, while recorded calls
 * tell how many strokes were drawn and with how many steps. The cancel tests also share state
 * beyond their own objects: a static paint cancel request and the one vEnvironment instance, whose
 * progress signal lets them act in the middle of a painting.
 */
#include "DrawingFixtures.h"

#include "curves/CurveOutline.h"
#include "model/vEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace StrokesPaintTestFile {

namespace {

using namespace DrawingFixtures;

// A paint device that keeps what it is asked to draw: the element count of each path and the
// point count of each polygon and polyline, with the brush and pen in effect.
class Recorder : public QPaintDevice
{
public:
    enum Kind { Path, Polygon, Polyline };
    struct Call
    {
        Kind kind = Path;
        int elements = 0; // path elements, or points
        Qt::BrushStyle brush = Qt::NoBrush;
        // A cosmetic pen keeps its width in device pixels whatever the painter's transform, so
        // this flag tells a hairline from a pen that grows with the scale.
        bool cosmeticPen = false;
        double penWidth = 0.0;
    };

    // The engine merely stores the pointer here, so it can be handed the device while that is
    // still being constructed.
    Recorder() : recorder(this) {}
    // QPaintDevice declares this function const, yet the painter needs an engine it can change,
    // hence the cast.
    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&recorder); }

    QVector<Call> calls;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        return DrawingFixtures::recorderMetric(metric);
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // The engine claims every feature because QPainter emulates those an engine lacks, and the
        // calls recorded would then be the emulation's and not the group's.
        explicit Engine(Recorder *owner) : QPaintEngine(QPaintEngine::AllFeatures), owner(owner) {}
        // The painter becomes active only if this returns true; otherwise nothing would be
        // recorded.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            // Qt reports just what has changed since the last call, so the brush and the pen are
            // kept in members and hold for the draw calls that follow.
            if (state.state() & DirtyBrush)
                brush = state.brush().style();
            if (state.state() & DirtyPen)
                pen = state.pen();
        }
        void drawPath(const QPainterPath &path) override { record(Path, path.elementCount()); }
        void drawPolygon(const QPointF *, int count, PolygonDrawMode mode) override
        {
            // Closed and open runs of points both arrive through this function, and the mode is
            // all that tells them apart.
            record(mode == PolylineMode ? Polyline : Polygon, count);
        }
        // The base class requires this function. Pixmaps are dropped, so they do not appear among
        // the calls.
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        Type type() const override { return User; }

    private:
        void record(Kind kind, int elements)
        {
            // The values are matched to the fields of Call by position, so both have to keep the
            // same order.
            owner->calls.append({kind, elements, brush, pen.isCosmetic(), pen.widthF()});
        }
        Recorder *owner;
        Qt::BrushStyle brush = Qt::NoBrush;
        QPen pen;
    };
    Engine recorder;
};

QVector<Recorder::Call> record(StrokesGroupData &group, const PaintContext &context,
                               const QTransform &transform = QTransform())
{
    Recorder device;
    QPainter painter(&device);
    painter.setTransform(transform);
    group.paint(painter, context);
    // The painting is ended by hand so that the list is complete when it is copied, and while the
    // device still exists.
    painter.end();
    return device.calls;
}

// The calls of one kind.
QVector<Recorder::Call> only(const QVector<Recorder::Call> &calls, Recorder::Kind kind)
{
    QVector<Recorder::Call> result;
    for (const Recorder::Call &c : calls) {
        if (c.kind == kind)
            result.append(c);
    }
    return result;
}

QImage paintImage(StrokesGroupData &group, const QSize &size, const QTransform &transform,
                  const PaintContext &context = PaintContext())
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has undefined contents, and the tests measure darkness against white.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    group.paint(painter, context);
    return image;
}

// Rows of column x whose grey is below `grey`.
int rowsDarkerThan(const QImage &image, int x, int grey)
{
    // Dark rows are counted wherever they lie in the column. With one horizontal band in the
    // image, the count is the height of that band.
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += qGray(image.pixel(x, y)) < grey ? 1 : 0;
    return rows;
}

TEST(StrokesPaint, WidthFunctionFillsItsBandToADevicePixel)
{
    // Four device pixels per point: the band -2 <= y <= 2 is 16 pixels high. A pen one point
    // wide, as QPen(colour) is, would make it 20.
    for (bool fit : {false, true}) {
        Group group;
        group.g().appendChild(templateOf({stroke({QPointF(0, 0), QPointF(100, 0)}, false, 4)}));
        PaintContext context;
        context.fitStrokeOutlines = fit;
        const QImage image =
            paintImage(group.g(), QSize(440, 40), QTransform(4, 0, 0, 4, 20.37, 20), context);
        // The vertical shift of 20 is whole, so the band's edges at 20 - 8 = 12 and 20 + 8 = 28
        // fall between pixels and rows 12 to 27 are fully covered. The shift of 20.37 sideways
        // puts the steps along the band off the pixel grid.
        for (int x : {60, 220, 380}) {
            EXPECT_EQ(rowsDarkerThan(image, x, 40), 16) << "fit " << fit << " x " << x;
            // The limit of 250 also counts faintly tinted rows. The outline may spill into one on
            // each side, which makes 16 + 2.
            EXPECT_LE(rowsDarkerThan(image, x, 250), 18) << "fit " << fit << " x " << x;
            EXPECT_LT(qGray(image.pixel(x, 20 - 8)), 40);
            EXPECT_LT(qGray(image.pixel(x, 20 + 7)), 40);
        }
        // The band is 400 pixels long and its steps fall between pixels: its fill is laid down
        // in pieces, without seams.
        int lightInside = 0;
        // The band runs from 20.37 to 420.37, so these columns lie well inside it. Rows 13 to 26
        // leave out the first and the last row, where the outline runs.
        for (int x = 24; x < 416; ++x) {
            for (int y = 13; y <= 26; ++y)
                lightInside += qGray(image.pixel(x, y)) > 10 ? 1 : 0;
        }
        EXPECT_EQ(lightInside, 0) << "fit " << fit;
    }
}

TEST(StrokesPaint, TranslucentStrokeIsFilledEvenly)
{
    Group group;
    const vxGraphics band = stroke({QPointF(0, 0), QPointF(100, 0)}, false, 4);
    // Half-transparent paint shows any overlap: over white, alpha 128 gives about 127, and a
    // second layer on top would give about 63. The pen is fully transparent so that the outline
    // adds nothing to the fill.
    GraphFuncData::setBrushColor(band, QColor(0, 0, 0, 128));
    GraphFuncData::setPenColor(band, QColor(0, 0, 0, 0));
    group.g().appendChild(templateOf({band}));
    const QImage image = paintImage(group.g(), QSize(440, 40), QTransform(4, 0, 0, 4, 20, 20));
    const int grey = qGray(image.pixel(220, 20));
    EXPECT_NEAR(grey, 127, 3);
    // Each column is held against the middle one, so a gap or a doubled strip between two pieces
    // of the fill shows up as a jump of more than 1.
    for (int x = 24; x < 416; ++x)
        ASSERT_NEAR(qGray(image.pixel(x, 20)), grey, 1) << x;
}

TEST(StrokesPaint, ClosedStrokeIsFilledAndOutlinedByOneDevicePixel)
{
    Group group;
    // At ten pixels per point the square reaches from 10 to 90 pixels.
    group.g().appendChild(templateOf(
        {stroke({QPointF(1, 1), QPointF(9, 1), QPointF(9, 9), QPointF(1, 9)}, true, 0)}));
    const QImage image = paintImage(group.g(), QSize(100, 100), QTransform::fromScale(10, 10));
    EXPECT_LT(qGray(image.pixel(50, 50)), 40); // filled
    // The edge at x = 10 px is a one-pixel line, not ten pixels of pen.
    EXPECT_GT(qGray(image.pixel(7, 50)), 215);
    // The right edge lies at 90 pixels. A pen ten pixels wide would reach to 95 and darken this
    // one, just as on the left it would reach from 5 to 15.
    EXPECT_GT(qGray(image.pixel(92, 50)), 215);
}

TEST(StrokesPaint, OpenStrokeWithoutWidthFunctionIsNotFilled)
{
    Group group;
    group.g().appendChild(
        templateOf({stroke({QPointF(10, 10), QPointF(50, 90), QPointF(90, 10)}, false, 0)}));
    const QImage image = paintImage(group.g(), QSize(100, 100), QTransform());
    // The first leg goes from (10, 10) to (50, 90), so at x = 30 it is at y = 50. The point (50,
    // 40) lies inside the triangle that a fill would cover.
    EXPECT_LT(qGray(image.pixel(30, 50)), 200); // on the line
    EXPECT_GT(qGray(image.pixel(50, 40)), 250); // between its ends

    const QVector<Recorder::Call> calls = record(group.g(), PaintContext());
    // A single call means that there is no separate fill beneath the line.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].brush, Qt::NoBrush);
    EXPECT_TRUE(calls[0].cosmeticPen);
}

TEST(StrokesPaint, StepsPerSegmentFollowTheMeanSegmentLength)
{
    // Two straight segments of the given length: a plain stroke's polyline has 2 steps + 1
    // points.
    struct Case
    {
        double segment;
        int steps;
    };
    // A mean length of 4.7 gives 10 steps and not 4, 25.9 is cut down to 25, and 100 gives 100.
    for (const Case &c : {Case{4.7, 10}, Case{25.9, 25}, Case{100.0, 100}}) {
        Group group;
        group.g().appendChild(templateOf(
            {stroke({QPointF(0, 0), QPointF(c.segment, 0), QPointF(2 * c.segment, 0)}, false, 0)}));
        const QVector<Recorder::Call> calls = record(group.g(), PaintContext());
        ASSERT_EQ(calls.size(), 1) << c.segment;
        EXPECT_EQ(calls[0].kind, Recorder::Polyline);
        // The node in the middle is shared by both segments: 25 steps each make 2 * 25 + 1 = 51
        // points, not 52.
        EXPECT_EQ(calls[0].elements, 2 * c.steps + 1) << c.segment;
    }
}

TEST(StrokesPaint, ThumbnailScaleWalksOutlinesWithFewerSteps)
{
    // 25 steps per segment at scale 1; at scale 0.25 the outline is walked with 6.
    const vxGraphics line =
        stroke({QPointF(0, 0), QPointF(25.9, 0), QPointF(25.9, 25.9)}, false, 4);
    // Both references point into objects held through line, which has to stay alive for as long as
    // the lambda is used.
    const CurveData &curve = *line.as<CurveData>();
    const CurveData &width = *curve.widthFunction().as<CurveData>();
    // Thumbnails take the straight outline of the walk.
    auto elementsWalkedWith = [&](int steps, bool thumbnail) {
        CurveOutlineBuilder builder;
        EXPECT_TRUE(thumbnail ? builder.buildPolygon(curve, width, steps)
                              : builder.build(curve, width, steps, false));
        return builder.outline().elementCount();
    };
    // Element counts stand in for step counts below. That works only if the neighbouring step
    // counts give different numbers, so this is established first.
    ASSERT_NE(elementsWalkedWith(6, true), elementsWalkedWith(5, true));
    ASSERT_NE(elementsWalkedWith(6, true), elementsWalkedWith(7, true));
    ASSERT_NE(elementsWalkedWith(25, false), elementsWalkedWith(24, false));

    Group group;
    group.g().appendChild(templateOf({line}));
    struct Case
    {
        double scale;
        int steps;
    };
    for (const Case &c : {Case{1.0, 25}, Case{0.25, 6}}) {
        PaintContext context;
        context.scale = c.scale;
        // The outline is drawn with the pen, over a fill of the same walk.
        const QVector<Recorder::Call> calls = record(group.g(), context);
        const QVector<Recorder::Call> outlines = only(calls, Recorder::Path);
        ASSERT_EQ(outlines.size(), 1) << c.scale;
        // The expected outline is built in the same way as the painted one: straight pieces below
        // scale 1, curves at full size. The step count is 25 * 0.25 = 6.25, cut to 6, for the
        // thumbnail.
        EXPECT_EQ(outlines[0].elements, elementsWalkedWith(c.steps, c.scale < 1.0)) << c.scale;
        EXPECT_TRUE(outlines[0].cosmeticPen);
        EXPECT_EQ(outlines[0].penWidth, 1.0);
        ASSERT_FALSE(only(calls, Recorder::Polygon).isEmpty());
        for (const Recorder::Call &fill : only(calls, Recorder::Polygon))
            EXPECT_EQ(fill.brush, Qt::SolidPattern);
    }
}

TEST(StrokesPaint, ThumbnailsSkipStrokesUnderTwoDevicePixels)
{
    struct Case
    {
        const char *what;
        QVector<QPointF> points;
        double scale;
        bool painted;
    };
    // The painter maps a point onto half a device pixel.
    const Case cases[] = {
        {"speck, thumbnail", {QPointF(0, 0), QPointF(2, 1)}, 0.5, false},
        {"speck, full size", {QPointF(0, 0), QPointF(2, 1)}, 1.0, true},
        {"2 x 1 px, thumbnail", {QPointF(0, 0), QPointF(4, 2)}, 0.5, true},
        {"long horizontal line, thumbnail", {QPointF(0, 0), QPointF(40, 0)}, 0.5, true},
        {"long vertical line, thumbnail", {QPointF(0, 0), QPointF(0, 40)}, 0.25, true},
    };
    // The longer side decides. At half a pixel per point, (2, 1) becomes 1 x 0.5 pixels and is
    // skipped, (4, 2) becomes 2 x 1 and just stays, and a level line of 40 becomes 20 x 0 and
    // stays although it has no height. Sizes follow the painter's transform, while context.scale
    // below 1 is what makes it a thumbnail, so the speck is still painted at scale 1.
    for (const Case &c : cases) {
        Group group;
        group.g().appendChild(templateOf({stroke(c.points, false, 0.5)}));
        PaintContext context;
        context.scale = c.scale;
        const QVector<Recorder::Call> calls =
            record(group.g(), context, QTransform::fromScale(0.5, 0.5));
        EXPECT_EQ(only(calls, Recorder::Path).size(), c.painted ? 1 : 0) << c.what;
        // Not even a fill may be left over when the outline is skipped.
        EXPECT_EQ(calls.isEmpty(), !c.painted) << c.what;
    }
}

TEST(StrokesPaint, ZeroLengthStrokesAreNeverPainted)
{
    Group group;
    // Here are coinciding nodes with and without a width function, the same as a closed stroke,
    // then a single node and no node at all.
    group.g().appendChild(templateOf({
        stroke({QPointF(5, 5), QPointF(5, 5)}, false, 4),
        stroke({QPointF(5, 5), QPointF(5, 5)}, false, 0),
        stroke({QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)}, true, 0),
        stroke({QPointF(5, 5)}, false, 4),
        stroke({}, false, 4),
    }));
    // Full size has to be tried as well, because a thumbnail would drop strokes this small in any
    // case.
    for (double scale : {1.0, 0.25})
        EXPECT_TRUE(record(group.g(),
                           [&] {
                               PaintContext c;
                               c.scale = scale;
                               return c;
                           }())
                        .isEmpty())
            << scale;
}

TEST(StrokesPaint, DamagedStrokesNeitherHangNorDivideByZero)
{
    DamagedStrokes damaged;
    Group group;
    // All the strokes go into one template, so one that stopped the painting would also take those
    // after it out of the image.
    group.g().appendChild(templateOf(damaged.strokes));
    for (double scale : {1.0, 0.25}) {
        PaintContext context;
        context.scale = scale;
        const QImage image = paintImage(group.g(), QSize(100, 100), QTransform(), context);
        for (const DamagedStrokes::Row &row : damaged.rows) {
            EXPECT_TRUE(DamagedStrokes::shows(image, row))
                << row.what << " (y " << row.y << ") at scale " << scale;
        }
    }
}

// A group of two templates of three strokes each, and the number of strokes a painting drew
// while the paint cancel is requested from its progress report.
struct CancelScene
{
    CancelScene()
    {
        for (int t = 0; t < 2; ++t) {
            QVector<vxGraphics> strokes;
            // The width of 2 gives every stroke an outline path, so counting the paths in
            // strokesPainted() counts the strokes.
            for (int k = 0; k < 3; ++k)
                strokes.append(stroke({QPointF(0, 10 * k), QPointF(50, 10 * k)}, false, 2));
            group.g().appendChild(templateOf(strokes));
        }
    }

    int strokesPainted(bool cancellable, bool cancelDuringPaint)
    {
        vEnvironment *hub = vEnvironment::instance();
        hub->beginRendering(QStringLiteral("painting"));
        QMetaObject::Connection connection;
        if (cancelDuringPaint) {
            // The direct connection runs the request inside the progress report, in the middle of
            // the painting. A queued one would wait for the event loop and come too late.
            connection = QObject::connect(
                hub, &vEnvironment::renderingProgress, hub,
                [] { StrokesGroupData::requestPaintCancel(); }, Qt::DirectConnection);
        }
        PaintContext context;
        context.ignoreCancel = !cancellable;
        context.progressTitle = QStringLiteral("painting");
        const int painted = only(record(group.g(), context), Recorder::Path).size();
        // The hub outlives the scene, and a connection left on it would cancel the paintings of
        // later cases too.
        QObject::disconnect(connection);
        hub->finishRendering(true);
        return painted;
    }

    Group group;
};

TEST(StrokesPaint, PaintCancelBreaksOffPreviewsButNeverExports)
{
    struct Case
    {
        const char *what;
        bool cancellable;
        bool staleRequest;
        bool cancelDuringPaint;
        int painted;
    };
    const Case cases[] = {
        // Each template still paints its first stroke: only the stroke loop heeds the flag.
        {"preview, cancelled while painting", true, false, true, 2},
        {"preview, request from before it started", true, true, false, 6},
        {"export, cancelled while painting", false, false, true, 6},
        {"export, request left standing", false, true, false, 6},
    };
    // The expected 2 is one stroke from each of two templates, and 6 is all of them. In the second
    // case the preview drops a request made before it began, so a cancel counts only once the
    // painting is under way.
    for (const Case &c : cases) {
        CancelScene scene;
        if (c.staleRequest)
            StrokesGroupData::requestPaintCancel();
        EXPECT_EQ(scene.strokesPainted(c.cancellable, c.cancelDuringPaint), c.painted) << c.what;
    }
    // An export leaves a request for the preview it was meant for.
    StrokesGroupData::requestPaintCancel();
    CancelScene scene;
    scene.strokesPainted(false, false);
    // The request still stands when the test ends; a preview that starts later drops it, as the
    // second case shows.
    EXPECT_TRUE(StrokesGroupData::paintCancelRequested());
}

TEST(StrokesPaint, PaintCancelFromAnotherThreadBreaksOffAPreview)
{
    // The preview paints on its own thread while the wizard's buttons request the cancel on the
    // GUI thread. The painting waits in its first progress report until the request is made.
    CancelScene scene;
    // Two semaphores fix the order: started reports that the painting is under way, and requested
    // holds it until the cancel has been made. A request made before the start would be dropped,
    // and all six strokes painted.
    QSemaphore started;
    QSemaphore requested;
    std::atomic<int> reports{0};
    vEnvironment *hub = vEnvironment::instance();
    hub->beginRendering(QStringLiteral("preview"));
    const QMetaObject::Connection connection = QObject::connect(
        hub, &vEnvironment::renderingProgress, hub,
        [&] {
            // Only the first report waits. The second semaphore is released just once, so a later
            // report that waited too would block for good.
            if (reports.fetch_add(1) == 0) {
                started.release();
                requested.acquire();
            }
        },
        Qt::DirectConnection);
    // The value is written by the preview thread and read only after join(), so it needs no lock
    // of its own.
    int painted = -1;
    std::thread preview([&] {
        PaintContext context;
        context.progressTitle = QStringLiteral("preview");
        painted = only(record(scene.group.g(), context), Recorder::Path).size();
    });
    started.acquire();
    StrokesGroupData::requestPaintCancel();
    requested.release();
    // The thread has to be finished before the connection is cut and the locals go out of scope,
    // because the connected lambda uses them by reference.
    preview.join();
    QObject::disconnect(connection);
    hub->finishRendering(true);
    EXPECT_EQ(painted, 2);
}

TEST(StrokesPaint, MovedTemplateIsPaintedWhereItWasMoved)
{
    Group group;
    const vxGraphics t = templateOf({stroke({QPointF(10, 10), QPointF(90, 10)}, false, 4)});
    group.g().appendChild(t);
    // The move is applied to the template and not to its stroke: the line at y = 10 has to appear
    // at 10 + 50 = 60 and leave nothing behind.
    t.as<GraphicsBaseData>()->changeTransform(QTransform::fromTranslate(0, 50));
    const QImage image = paintImage(group.g(), QSize(100, 100), QTransform());
    EXPECT_GT(qGray(image.pixel(50, 10)), 250);
    EXPECT_LT(qGray(image.pixel(50, 60)), 60);
}

} // namespace

} // namespace StrokesPaintTestFile
