// From an edit to new strokes on the screen: the render thread renders a free mesh with a linear
// template over a picture, the canvas draws what it left, and the frame is checked against a
// QPainter painting of the same strokes and against the template's spacing.

#include "CanvasFixture.h"

#include "meshes/FreeMeshData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/UndoCommands.h"
#include "strokes/vStrokesProcessor.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/PassGate.h"
#include "tests/support/RenderAnnouncements.h"
#include "tests/support/WorkerThreadCount.h"

#include <QTimer>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace RenderToScreenTestFile {

namespace {

constexpr double PageWidthMm = 150.0;
constexpr double PageHeightMm = 100.0;
constexpr double Dpi = 300.0;
// Widget pixels per point: the page fills most of a 1200 x 800 canvas.
constexpr double ViewScale = 2.5;

// A grey ramp from left to right, away from black and white so that every stroke is kept whole.
QImage greyRamp(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grey = 64 + 128 * x / std::max(1, width - 1);
            line[x] = qRgb(grey, grey, grey);
        }
    }
    return image;
}

// A linear template whose thickness pass waits at a gate.
class GatedLinear : public LinearStrokesTemplateData
{
public:
    void applyThickness(StrokesRenderContext &context, const QVector<vxGraphics> &strokes) override
    {
        if (gate)
            gate->pass(context);
        LinearStrokesTemplateData::applyThickness(context, strokes);
    }
    Gate *gate = nullptr;
};

struct Page
{
    Page() : canvas(QSize(1200, 800))
    {
        document = DocumentData::create(QSizeF(PageWidthMm, PageHeightMm), Dpi);
        const QRectF page = document.as<GraphicsBaseData>()->boundingRect();
        const QImage ramp =
            greyRamp(int(page.width() * Dpi / 72.0), int(page.height() * Dpi / 72.0));
        picture = PictData::create(ramp, Dpi / 72.0, Dpi / 72.0);
        model = DocumentData::model(document);
        LrSectionData::setSourcePict(model, picture);

        mesh = FreeMeshData::create(page);
        templ = LinearStrokesTemplateData::create();
        auto *t = LinearStrokesTemplateData::of(templ);
        t->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 2.0);
        // Constant width: the base width and the multiplier agree and no end is cut back.
        t->base_width = 1.0;
        t->multiplier = 1.0;
        mesh.as<GraphicsBaseData>()->appendChild(templ);
        model.as<GraphicsBaseData>()->appendChild(mesh);

        canvas->setDocument(document);
        canvas->setViewTransform(QTransform(ViewScale, 0, 0, ViewScale, 40, 30));
        pageRect = QRectF(QPointF(40, 30), page.size() * ViewScale);
        processor.start();
    }
    ~Page() { processor.stop(); }

    // Runs the event loop until `passes` passes have ended and the canvas validated and
    // repainted after them.
    bool waitForPasses(int passes)
    {
        return heard.waitForPasses(passes) && waitFor([&] { return !canvas->isRendering(); });
    }
    // The frame with dark pixels set, inside the page (the outside is grey).
    QImage darkPixels(const QImage &frame) const
    {
        const int ratio = canvas->devicePixelRatio();
        const QRect page = QRectF(pageRect.topLeft() * ratio, pageRect.size() * ratio)
                               .toAlignedRect()
                               .adjusted(2, 2, -2, -2);
        QImage dark(frame.size(), QImage::Format_Grayscale8);
        dark.fill(0);
        for (int y = page.top(); y <= page.bottom(); ++y) {
            for (int x = page.left(); x <= page.right(); ++x) {
                if (qGray(frame.pixel(x, y)) < 128)
                    dark.setPixel(x, y, 255);
            }
        }
        return dark;
    }
    // The same strokes painted with a QPainter at the canvas's transform.
    QImage painted(const QSize &size) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const int ratio = canvas->devicePixelRatio();
        painter.setTransform(canvas->viewTransform() * QTransform::fromScale(ratio, ratio));
        PaintContext context;
        context.ignoreCancel = true;
        DocumentGuard::Hold read(DocumentGuard::Read);
        mesh.as<GraphicsBaseData>()->paint(painter, context);
        return image;
    }
    // Dark runs met going down a vertical line through the middle of the page.
    int stripesAcross(const QImage &dark) const
    {
        const int ratio = canvas->devicePixelRatio();
        const int x = int(pageRect.center().x() * ratio);
        int runs = 0;
        bool inside = false;
        for (int y = 0; y < dark.height(); ++y) {
            const bool on = qGray(dark.pixel(x, y)) > 0;
            if (on && !inside)
                ++runs;
            inside = on;
        }
        return runs;
    }

    // A second template of lines 3 mm apart whose pass waits at the gate.
    void addGatedTemplate(Gate &gate)
    {
        auto *gated = new GatedLinear;
        gated->gate = &gate;
        gated->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 3.0);
        DocumentGuard::Hold edit(DocumentGuard::Edit);
        mesh.as<GraphicsBaseData>()->appendChild(
            vxGraphics(static_cast<StrokesTemplateData *>(gated)));
    }

    // The picture under the strokes would darken the frame: it is hidden.
    const SourceImageState hidden{false, 0.9};
    ShownCanvas canvas;
    vxGraphics document;
    vxGraphics picture;
    vxGraphics model;
    vxGraphics mesh;
    vxGraphics templ;
    QRectF pageRect; // in widget pixels
    RenderAnnouncements heard;
    vStrokesProcessor processor;
};

double intersectionOverUnion(const QImage &a, const QImage &b)
{
    qint64 both = 0;
    qint64 either = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool p = qGray(a.pixel(x, y)) > 0;
            const bool q = qGray(b.pixel(x, y)) > 0;
            both += p && q;
            either += p || q;
        }
    }
    return either > 0 ? double(both) / double(either) : 0.0;
}

// The widest dark run met going down the vertical line, in device pixels.
int widestRun(const QImage &dark, int x)
{
    int widest = 0;
    int run = 0;
    for (int y = 0; y < dark.height(); ++y) {
        run = qGray(dark.pixel(x, y)) > 0 ? run + 1 : 0;
        widest = std::max(widest, run);
    }
    return widest;
}

} // namespace

TEST(RenderToScreen, PassDrawsWhatThePainterPaints)
{
    Page page;
    ASSERT_TRUE(page.canvas.exposed);
    page.processor.onStartRendering(false);
    ASSERT_TRUE(page.waitForPasses(1));

    // One pass, announced in full.
    EXPECT_EQ(page.heard.log.first(), QStringLiteral("begin Rendering"));
    EXPECT_EQ(page.heard.log.at(1), QStringLiteral("Rendering 1"));
    const QStringList tail = page.heard.log.mid(page.heard.log.size() - 3);
    EXPECT_EQ(tail, QStringList({"finished 100", "end 0", "update"}));
    ASSERT_FALSE(page.heard.progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(page.heard.progress.begin(), page.heard.progress.end()));
    EXPECT_GE(page.heard.progress.first(), 0);
    EXPECT_LE(page.heard.progress.last(), 98);
    EXPECT_EQ(page.processor.passesDone(), 1);

    const QImage frame = page.canvas.grab(QStringLiteral("render_to_screen"));
    const QImage screen = page.darkPixels(frame);
    const QImage reference = page.darkPixels(page.painted(frame.size()));
    reference.save(testArtifactPath("canvas", "render_to_screen_painted.png"));
    const int x = int(page.pageRect.center().x() * page.canvas->devicePixelRatio());
    EXPECT_GE(widestRun(screen, x), 6);
    EXPECT_GE(page.stripesAcross(screen), 20);
    EXPECT_GE(intersectionOverUnion(screen, reference), 0.97);
}

TEST(RenderToScreen, EditShowsUpAfterTheNextPass)
{
    Page page;
    ASSERT_TRUE(page.canvas.exposed);
    page.processor.onStartRendering(false);
    ASSERT_TRUE(page.waitForPasses(1));
    const int before = page.stripesAcross(page.darkPixels(page.canvas.grab()));
    ASSERT_GE(before, 20);

    // The interval 2 -> 4 mm, pushed as the panels' edit is, and the render requested by a
    // 100 ms single-shot timer as the project handler does.
    QElapsedTimer sinceEdit;
    sinceEdit.start();
    pushPropertyEdit(page.canvas.get(), LinearStrokesTemplateData::IntervalId, 4.0, {page.templ});
    QTimer::singleShot(100, &page.processor, [&] { page.processor.onStartRendering(false); });
    ASSERT_TRUE(page.waitForPasses(2));
    const QImage frame = page.canvas.grab(QStringLiteral("render_to_screen_edited"));
    const qint64 elapsed = sinceEdit.elapsed();
    RecordProperty("edit_to_frame_ms", int(elapsed));

    const int after = page.stripesAcross(page.darkPixels(frame));
    EXPECT_NEAR(after, before / 2.0, 1.0) << before << " stripes before, " << after << " after";
    // Only a bound that a stuck or polling thread would break; the benchmark measures it.
    EXPECT_LT(elapsed, 5000);
}

TEST(RenderToScreen, DrawDuringAPassWaitsForItsNextTemplate)
{
    // On one thread the pass steps out of the tree between templates; on several, a group's
    // templates render together and a paint waits for all of them.
    const WorkerThreadCount oneThread(1);
    Page page;
    ASSERT_TRUE(page.canvas.exposed);
    // A second template, rendered first (children render last first), holds the pass.
    Gate gate;
    page.addGatedTemplate(gate);
    page.processor.onStartRendering(false);
    gate.waitReached();

    // The paint waits until the pass stepped out of the tree; the mesh is being rendered, so it
    // shows none of its strokes yet.
    std::thread opener = openWhenHeld(gate);
    const QImage during = page.canvas.grab(QStringLiteral("render_to_screen_during_pass"));
    opener.join();
    EXPECT_EQ(page.stripesAcross(page.darkPixels(during)), 0);

    ASSERT_TRUE(page.waitForPasses(1));
    const QImage after = page.canvas.grab();
    EXPECT_GE(page.stripesAcross(page.darkPixels(after)), 20);
}

// One template can keep the tree for seconds, with no checkpoint before it is done: a frame asked
// for meanwhile does not wait for it. It shows the strokes as last drawn with the progress bar
// over the canvas's bottom, and the pass goes on.
TEST(RenderToScreen, AFrameDuringALongTemplateShowsTheLastDrawingAndTheProgressBar)
{
    const WorkerThreadCount oneThread(1);
    Page page;
    ASSERT_TRUE(page.canvas.exposed);
    page.canvas->addViewOptions(vGLWidget::ProgressBarOption);
    page.processor.onStartRendering(false);
    ASSERT_TRUE(page.waitForPasses(1));
    const int before = page.stripesAcross(page.darkPixels(page.canvas.grab()));
    ASSERT_GE(before, 20);

    Gate gate;
    page.addGatedTemplate(gate);
    page.processor.onStartRendering(false);
    gate.waitReached();
    ASSERT_TRUE(waitFor([&] { return page.canvas->isRendering(); }));
    page.canvas.clock += 2000;

    // Should the frame wait for the template after all, the gate opens late, and the test fails
    // rather than hangs.
    std::atomic<bool> framed{false};
    std::thread late([&] {
        for (int waited = 0; waited < 20000 && !framed.load(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gate.openGate();
    });
    QElapsedTimer timer;
    timer.start();
    const QImage during = page.canvas.grab(QStringLiteral("render_to_screen_long_template"));
    const qint64 elapsed = timer.elapsed();
    const bool stillInside = gate.isInside();
    framed.store(true);
    late.join();

    EXPECT_TRUE(stillInside) << "the frame waited " << elapsed << " ms for the template";
    EXPECT_EQ(page.stripesAcross(page.darkPixels(during)), before);
    const int ratio = page.canvas->devicePixelRatio();
    const QRgb bar = during.pixel(20 * ratio, (800 - 15) * ratio);
    const QRgb above = during.pixel(20 * ratio, (800 - 45) * ratio);
    EXPECT_GE(qBlue(bar) - qRed(bar), 30) << "no bar over the canvas's bottom";
    EXPECT_LT(qBlue(above) - qRed(above), 30);

    ASSERT_TRUE(page.waitForPasses(2));
    const QImage after = page.canvas.grab();
    const QRgb gone = after.pixel(20 * ratio, (800 - 15) * ratio);
    EXPECT_LT(qBlue(gone) - qRed(gone), 30) << "the bar stayed after the pass";
    EXPECT_GE(page.stripesAcross(page.darkPixels(after)), before);
}

} // namespace RenderToScreenTestFile
