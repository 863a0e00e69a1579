/*
 * Times how fast a linear strokes template generates its base curves over a page-sized mesh, with
 * the mesh either plain or divided into a grid. The mesh is shaped and prepared once before
 * timing, and the resulting context is reused by each iteration. Curves and their segments are
 * tallied along the way and reported as counters.
 */
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

namespace {

// An A4 page in points.
const QRectF PageRect(0, 0, 595.0, 842.0);

// Straight row and column edges over the rect, every node a grid node.
FormApplyData gridForm(const QRectF &rect, int cells)
{
    // A grid of n cells has n + 1 row and n + 1 column curves, each with n + 1 nodes. With 4 cells
    // on the A4 page, at(1, 2) is (297.5, 210.5).
    FormApplyData data;
    data.rows = cells;
    data.columns = cells;
    const auto at = [&rect, cells](int i, int j) {
        return QPointF(rect.left() + rect.width() * j / cells,
                       rect.top() + rect.height() * i / cells);
    };
    for (int i = 0; i <= cells; ++i) {
        FormCurveData row;
        FormCurveData column;
        for (int j = 0; j <= cells; ++j) {
            row.nodes.append(CurveNode(at(i, j), NodeKind::Anchor));
            row.gridNodes.append(j);
            // Swapped indices make curve i run down column i, so row i and column j share the
            // point at(i, j).
            column.nodes.append(CurveNode(at(j, i), NodeKind::Anchor));
            column.gridNodes.append(j);
        }
        data.rowCurves.append(row);
        data.columnCurves.append(column);
    }
    return data;
}

// Base generation and mapping of one linear template on an A4 mesh of cells × cells; the
// arguments are the cell count and the interval in hundredths of a millimetre.
void BM_BaseGeneration(benchmark::State &state)
{
    const int cells = int(state.range(0));
    const double intervalMm = state.range(1) / 100.0;
    const vxGraphics mesh = FreeMeshData::create(PageRect);
    // A single cell keeps the mesh as create() made it.
    if (cells > 1)
        FreeMeshData::fromHandle(mesh)->applyFormData(gridForm(PageRect, cells));
    MeshRenderPreparation prepared;
    FreeMeshData::fromHandle(mesh)->prepareRender(StrokesRenderContext(), prepared);

    const vxGraphics handle = LinearStrokesTemplateData::create();
    LinearStrokesTemplateData *t = LinearStrokesTemplateData::of(handle);
    // An argument of 50 means 0.5 mm, converted here to points.
    t->interval = intervalMm * LinearStrokesTemplateData::PointsPerMm;
    t->angle = 30.0;

    qint64 strokes = 0;
    qint64 segments = 0;
    for (auto _ : state) {
        t->generateBase(prepared.context);
        // Walking the curves to count them falls inside the timed loop, so its cost is part of the
        // result.
        const auto &curves = t->sourceCurves().as<GraphicsGroupData>()->childList();
        strokes += curves.size();
        for (const vxGraphics &c : curves)
            segments += c.as<CurveData>()->segmentCount;
    }
    // The tallies cover all iterations: this one is averaged per iteration, while the rates below
    // are divided by the elapsed time.
    state.counters["strokes"] = double(strokes) / state.iterations();
    state.counters["strokes_per_s"] =
        benchmark::Counter(double(strokes), benchmark::Counter::kIsRate);
    state.counters["pieces_per_s"] =
        benchmark::Counter(double(segments), benchmark::Counter::kIsRate);
    mesh->dispose();
}
// Pairs differ in one argument at a time, separating the cost of the grid from that of denser
// strokes.
BENCHMARK(BM_BaseGeneration)
    ->ArgNames({"cells", "interval_cmm"})
    ->Args({1, 50})
    ->Args({4, 50})
    ->Args({1, 20})
    ->Args({4, 20})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
