/*
 * Times halftone stroke rendering against linear stroke rendering, and the recomputing of a folded
 * mesh's gathers against the same work at quality 0. Pages and meshes are built before the
 * measured loops, so their construction stays out of the figures. Inside a loop, subject and
 * reference run one after the other under their own QElapsedTimer, and the summed nanoseconds
 * become counters once the loop ends. The framework's own time covers the whole loop body,
 * reference included, so the comparison is to be read from the counters.
 */
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "meshes/FreeMeshGathers.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/HalftoneStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/AllocationCounter.h"
#include "bench/BenchMain.h"
#include "bench/BenchPage.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <cmath>

namespace {

using namespace BenchPage;

// Three cell shapes with the same node kinds, so that the cells blend.
QVector<vxGraphics> blendingShapes()
{
    QVector<vxGraphics> shapes;
    const QVector<QVector<QPointF>> corners = {
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
        {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}},
        {{0.2, 0}, {1, 0.2}, {0.8, 1}, {0, 0.8}},
    };
    for (const QVector<QPointF> &c : corners)
        shapes << CurveData::fromPoints(c, true, Qt::black, Qt::black);
    return shapes;
}

// The A4 page tiled by 4 × 4 meshes over the photo-like picture, each with one template: a
// halftone at 1 mm (parity 0, three blending shapes) or a linear one at 0.5 mm.
struct TiledPage
{
    explicit TiledPage(bool halftone)
    {
        // One picture serves all sixteen meshes; the two factors are its pixels per page unit
        // across and down.
        const vxGraphics picture = PictData::create(
            photoLikeImage(), PixelsWide / PageRect.width(), PixelsHigh / PageRect.height());
        const double w = PageRect.width() / 4;
        const double h = PageRect.height() / 4;
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                const vxGraphics mesh = FreeMeshData::create(QRectF(i * w, j * h, w, h));
                FreeMeshData *m = FreeMeshData::fromHandle(mesh);
                m->setSourcePicture(picture);
                vxGraphics t;
                if (halftone) {
                    t = HalftoneStrokesTemplateData::create();
                    // The shapes are made anew for each template, so no two templates hold the
                    // same curve handles.
                    for (const vxGraphics &shape : blendingShapes())
                        HalftoneStrokesTemplateData::insertCellShape(t, 99, shape);
                } else {
                    t = LinearStrokesTemplateData::create();
                    // The interval is kept in points, hence the conversion from 0.5 mm.
                    LinearStrokesTemplateData::of(t)->interval =
                        0.5 * LinearStrokesTemplateData::PointsPerMm;
                }
                m->appendChild(t);
                meshes << mesh;
                templates << t;
            }
        }
    }
    ~TiledPage()
    {
        for (const vxGraphics &mesh : qAsConst(meshes))
            mesh->dispose();
    }

    // Every template from its base curves.
    void render()
    {
        for (int k = 0; k < meshes.size(); ++k) {
            // Invalidating before each render makes later iterations repeat the full work of the
            // first; without it they could time a reuse of earlier results.
            StrokesTemplateData::fromHandle(templates[k])->invalidate(1);
            StrokesRenderContext context;
            context.requestFlags = 47;
            context.pixelsPerPoint = PixelsPerPoint;
            FreeMeshData::fromHandle(meshes[k])->render(context);
        }
    }

    // What canvas, painter and PostScript do with a template's strokes: every stroke and its
    // placement. Answers the strokes met.
    qint64 walk(qint64 &placed) const
    {
        // Counts stroke slots, empty ones included, while `placed` counts only strokes that exist:
        // 100 slots with 10 null add 100 here and 90 there. `placed` is added to, so the caller
        // must zero it first.
        qint64 strokes = 0;
        // Summing one component of each placement and handing the sum to DoNotOptimize keeps the
        // compiler from dropping the placement calls.
        double sink = 0.0;
        for (const vxGraphics &t : templates) {
            const StrokesTemplateData *s = StrokesTemplateData::fromHandle(t);
            const int n = s->strokesCount();
            for (int i = 0; i < n; ++i) {
                const vxGraphics stroke = s->strokeAt(i);
                if (!stroke)
                    continue;
                sink += s->strokePlacement(i).dx();
                ++placed;
            }
            strokes += n;
        }
        benchmark::DoNotOptimize(sink);
        return strokes;
    }

    // Parallel lists: templates[k] is the child of meshes[k], and render() pairs them by index.
    QVector<vxGraphics> meshes;
    QVector<vxGraphics> templates;
};

// (1) Render of the halftone page and one walk of its cells, beside the linear page's render,
// timed in the same iterations.
void BM_HalftoneRender(benchmark::State &state)
{
    TiledPage halftone(true);
    TiledPage linear(false);
    double halftoneNs = 0.0;
    double linearNs = 0.0;
    double walkNs = 0.0;
    qint64 cells = 0;
    qint64 placed = 0;
    long long walkAllocations = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        halftone.render();
        halftoneNs += timer.nsecsElapsed();
        timer.restart();
        linear.render();
        linearNs += timer.nsecsElapsed();
        // Reset in each iteration, so that the counter reports one walk and not the sum of three.
        placed = 0;
        // The allocation count is read outside the timed span on both sides, so reading it adds
        // nothing to walkNs.
        const long long before = AllocationCounter::count();
        timer.restart();
        cells = halftone.walk(placed);
        walkNs += timer.nsecsElapsed();
        walkAllocations = AllocationCounter::count() - before;
    }
    const double n = state.iterations();
    state.counters["cells"] = double(cells);
    state.counters["placed"] = double(placed);
    state.counters["halftone_ms"] = halftoneNs / 1e6 / n;
    state.counters["linear_ms"] = linearNs / 1e6 / n;
    state.counters["render_vs_linear"] = linearNs > 0 ? halftoneNs / linearNs : 0.0;
    // Cells per nanosecond times 1e3 gives millions per second: 20000 cells over 3 iterations in
    // 6e6 ns is 0.01 per ns, or 10.
    state.counters["walk_Mcells_per_s"] = walkNs > 0 ? cells * n / walkNs * 1e3 : 0.0;
    state.counters["walk_allocs_per_cell"] = cells > 0 ? double(walkAllocations) / cells : 0.0;
}
BENCHMARK(BM_HalftoneRender)->Unit(benchmark::kMillisecond)->Iterations(3);

// (2) Gathers of a page-wide mesh folded back over its right third, at the panel's qualities:
// cells per second, and the time per cell beside that at quality 0 in the same run.
void BM_UpdateGathers(benchmark::State &state)
{
    FormApplyData data;
    data.rows = 1;
    data.columns = 2;
    const double width = PageRect.width();
    const double height = PageRect.height();
    // Two columns need three nodes per row curve. With a width of 600 they lie at x = 0, 600 and
    // 400, so the second column runs backwards over the right third.
    for (double y : {0.0, height}) {
        FormCurveData row;
        for (double x : {0.0, width, width * 2 / 3})
            row.nodes.append(CurveNode(x, y, 1));
        row.gridNodes = {0, 1, 2};
        data.rowCurves.append(row);
    }
    // Column curves pass through the same points as the row curves' nodes, in the same order, so
    // both describe one grid.
    for (double x : {0.0, width, width * 2 / 3}) {
        FormCurveData column;
        column.nodes = {CurveNode(x, 0, 1), CurveNode(x, height, 1)};
        column.gridNodes = {0, 1};
        data.columnCurves.append(column);
    }
    const vxGraphics mesh = FreeMeshData::create(PageRect);
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    m->applyFormData(data);
    m->setGathersEnabled(true);

    const auto timed = [m](int quality, qint64 &cells) {
        QElapsedTimer timer;
        timer.start();
        m->updateGathers(0, quality);
        // Read after the update, so the count belongs to the quality just computed; widening first
        // keeps the product from overflowing int.
        cells = qint64(m->gatherColumns) * m->gatherRows;
        return double(timer.nsecsElapsed());
    };
    const int quality = int(state.range(0));
    double ns = 0.0;
    double referenceNs = 0.0;
    qint64 cells = 0;
    qint64 referenceCells = 0;
    for (auto _ : state) {
        ns += timed(quality, cells);
        // With argument 0 both calls do the same work, so a ratio far from 1 there shows the noise
        // of the run.
        referenceNs += timed(0, referenceCells);
    }
    const double n = state.iterations();
    state.counters["cells"] = double(cells);
    state.counters["cells_per_s"] = ns > 0 ? cells * n / ns * 1e9 : 0.0;
    // The floor of 1 avoids dividing by zero when there are no cells. Over 2 iterations, 8e6 ns
    // for 4000 cells is 1000 ns each; against 2000 ns at quality 0 the ratio is 0.5.
    const double perCell = ns / n / std::max<qint64>(cells, 1);
    const double referencePerCell = referenceNs / n / std::max<qint64>(referenceCells, 1);
    state.counters["per_cell_vs_quality0"] = referencePerCell > 0 ? perCell / referencePerCell : 0.0;
    mesh->dispose();
}
BENCHMARK(BM_UpdateGathers)->Arg(0)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
