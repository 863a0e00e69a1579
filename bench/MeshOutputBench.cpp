/*
 * Times what happens to an A4 mesh of strokes after it is rendered: writing it as EPS, painting it
 * into an image and running the preview on it. The costly render happens once per page, in the
 * constructor of RenderedPage, and the benchmarks share the result through fullPage() and
 * halfPage(). Each page also serves as the canvas link of vEnvironment, which holds one at a time,
 * so whichever page was installed last is the current one. Code that needs a particular page must
 * therefore install it first.
 */
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/ExportContext.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/PreviewProcessor.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/BenchMain.h"
#include "bench/BenchPage.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QTextStream>

namespace {

using namespace BenchPage;

// The page of the render benchmark (two templates at 0.5 mm, 0° and 90°, and one at 0.2 mm over
// the photo-like picture), rendered once, on an A4 document at 300 dpi installed on a stand-in
// canvas. `heightShare` lays the mesh over that share of the page only.
struct RenderedPage : public vCanvasLink
{
    explicit RenderedPage(double heightShare)
    {
        const QRectF rect(0, 0, PageRect.width(), PageRect.height() * heightShare);
        mesh = FreeMeshData::create(rect);
        FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        // The resolution is taken from the whole page, not from rect, so a half-height mesh has
        // the picture at the same density as the full one.
        m->setSourcePicture(PictData::create(photoLikeImage(), PixelsWide / PageRect.width(),
                                             PixelsHigh / PageRect.height()));
        for (const auto &setting :
             {std::make_pair(0.5, 0.0), std::make_pair(0.5, 90.0), std::make_pair(0.2, 0.0)}) {
            const vxGraphics t = LinearStrokesTemplateData::create();
            LinearStrokesTemplateData::of(t)->interval =
                setting.first * LinearStrokesTemplateData::PointsPerMm;
            LinearStrokesTemplateData::of(t)->angle = setting.second;
            m->appendChild(t);
        }
        // The render comes before the mesh joins a document, so later benchmarks find finished
        // strokes and time only their own output.
        StrokesRenderContext context;
        context.requestFlags = 47;
        context.pixelsPerPoint = PixelsPerPoint;
        m->render(context);
        doc = DocumentData::create(QSizeF(210, 297), 300);
        DocumentData::model(doc).as<GraphicsGroupData>()->appendChild(mesh);
    }

    vxGraphics document() const override { return doc; }
    vxGraphics model() const override { return DocumentData::model(doc); }
    vxGraphics firstSelected() const override { return vxGraphics(); }
    bool hasSingleSelection() override { return false; }

    // Registers this object by plain pointer, with no widget beside it, so the page has to outlive
    // its use by the environment; the pages below are statics for that reason.
    void install() { vEnvironment::instance()->setGLWidget(nullptr, this); }

    // Writes the strokes once; the points written (control points included) and the bytes.
    qint64 write(int mode, QByteArray &bytes, qint64 *points = nullptr)
    {
        ExportContext context(ExportContext::EPS, false, 300, PageRect);
        context.scale = PixelsPerPoint;
        context.export_strokes_mode = mode;
        context.lines_on_mm = 4;
        context.zigzag_on_mm = 8;
        // Flips the vertical axis, as EPS measures y upwards from the bottom: y becomes
        // PageRect.height() - y, so the top edge at 0 lands at the full height and the bottom edge
        // at 0.
        context.transform = QTransform(1, 0, 0, -1, 0, PageRect.height());
        // Callers pass the same array again and again, so the previous output is dropped first.
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextStream stream(&buffer);
        FreeMeshData::fromHandle(mesh)->writeEps(stream, context);
        // The text stream keeps its own buffer; without the flush the end of the output would be
        // absent from both the point count and the returned size.
        stream.flush();
        if (points) {
            *points = 0;
            // Counts by the operator that ends each line: a move or a line carries one point, a
            // curve three (two controls and its end). One " m" line followed by two " C" lines
            // gives 1 + 3 + 3 = 7.
            for (const QByteArray &line : bytes.split('\n')) {
                if (line.endsWith(" m") || line.endsWith(" L"))
                    *points += 1;
                else if (line.endsWith(" C"))
                    *points += 3;
            }
        }
        return bytes.size();
    }

    vxGraphics mesh;
    vxGraphics doc;
};

RenderedPage &fullPage()
{
    // Built and rendered on the first call only. The install is repeated on each call, since the
    // other page may have taken its place in between.
    static RenderedPage page(1.0);
    page.install();
    return page;
}

RenderedPage &halfPage()
{
    static RenderedPage page(0.5);
    page.install();
    return page;
}

// One mode written into a buffer: points and bytes per second.
void BM_MeshWriteEps(benchmark::State &state)
{
    RenderedPage &page = fullPage();
    const int mode = int(state.range(0));
    QByteArray bytes;
    qint64 points = 0;
    // An untimed first write counts the points, so that splitting the output into lines stays out
    // of the timed loop.
    page.write(mode, bytes, &points);
    qint64 written = 0;
    for (auto _ : state)
        written += page.write(mode, bytes);
    state.counters["points"] = double(points);
    // The count belongs to a single write, hence the product with the iterations; kIsRate then
    // divides by the elapsed time. The bytes in `written` are already summed over the loop.
    state.counters["points_per_s"] =
        benchmark::Counter(double(points) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB_per_s"] = benchmark::Counter(written / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshWriteEps)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Time of mode 2 on half the page over the time on the whole page (linear: about 0.5), and of
// mode 0 over mode 2 on the whole page.
void BM_MeshWriteEpsRatios(benchmark::State &state)
{
    RenderedPage &half = halfPage();
    RenderedPage &full = fullPage();
    QByteArray bytes;
    double halfNs = 0.0;
    double fullNs = 0.0;
    double filledNs = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        // Installed before the timer starts, so that switching pages is not measured. Both pages
        // need it in every round, because each displaces the other.
        half.install();
        timer.start();
        half.write(2, bytes);
        halfNs += timer.nsecsElapsed();
        full.install();
        timer.restart();
        full.write(2, bytes);
        fullNs += timer.nsecsElapsed();
        timer.restart();
        // The full page is still installed from the write above, so only the timer is restarted.
        full.write(0, bytes);
        filledNs += timer.nsecsElapsed();
    }
    // Both sums cover the same number of rounds, so they divide directly: 30 ms for the half and
    // 60 ms for the whole would give 0.5.
    state.counters["half_over_full"] = halfNs / fullNs;
    state.counters["mode0_over_mode2"] = filledNs / fullNs;
}
BENCHMARK(BM_MeshWriteEpsRatios)->Unit(benchmark::kMillisecond)->Iterations(3);

// The page painted at 300 dpi, as the raster export does.
void BM_MeshPaint(benchmark::State &state)
{
    RenderedPage &page = fullPage();
    QImage image(PixelsWide, PixelsHigh, QImage::Format_ARGB32);
    for (auto _ : state) {
        // Part of the measured time. Without it each pass would blend its antialiased edges over
        // those of the pass before.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The mesh is laid out in points and the image in pixels; the scale brings one onto the
        // other.
        painter.scale(PixelsPerPoint, PixelsPerPoint);
        FreeMeshData::fromHandle(page.mesh)->paint(painter, PaintContext());
    }
}
BENCHMARK(BM_MeshPaint)->Unit(benchmark::kMillisecond);

// One preview run of the A4 page (2480 x 3508).
void BM_PreviewRun(benchmark::State &state)
{
    // Called for its side effect: it makes the full page the current canvas before the preview
    // starts.
    fullPage();
    PreviewProcessor preview;
    QSize size;
    // A direct connection runs the lambda in the thread that emits. A queued one would need an
    // event loop here, while this thread is blocked in wait().
    QObject::connect(
        &preview, &PreviewProcessor::updatePreview, &preview,
        [&size](const QImage &image) { size = image.size(); }, Qt::DirectConnection);
    for (auto _ : state) {
        preview.start();
        // Ends the measured run and also guarantees that `size` is written before it is read
        // below. If no image was ever reported, both counters show -1, the default of QSize.
        preview.wait();
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}
BENCHMARK(BM_PreviewRun)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
