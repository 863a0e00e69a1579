#include "curves/CurveData.h"
#include "strokes/CurvePiece.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <cmath>

namespace {

// `count` random wavy strokes about 40 pt long, at the same density whatever their number: the
// page side grows with the square root of the count, as strokes spread over a larger form.
CurvePieceList randomStrokes(int count)
{
    QRandomGenerator random(17);
    const double side = 20.0 * std::sqrt(double(count));
    QVector<vxGraphics> curves;
    curves.reserve(count);
    for (int k = 0; k < count; ++k) {
        const QPointF start(random.bounded(side), random.bounded(side));
        const double angle = random.bounded(2.0 * M_PI);
        QVector<QPointF> points;
        for (int s = 0; s <= 8; ++s) {
            const double along = 5.0 * s;
            const double across = (s % 2 ? 1.5 : -1.5);
            points.append(start + QPointF(along * std::cos(angle) - across * std::sin(angle),
                                          along * std::sin(angle) + across * std::cos(angle)));
        }
        vxGraphics curve = CurveData::fromPoints(points, false, Qt::black, Qt::black);
        curve.as<CurveData>()->refresh();
        curves.append(curve);
    }
    CurvePieceList pieces = curvesToPieces(curves, 1, 0.5);
    // Every tenth stroke is an edge, so that the different-roles search has work as well.
    for (int i = 0; i < pieces.size(); ++i) {
        if (pieces[i].listIndex % 10 == 0)
            pieces[i].role = 0;
    }
    return pieces;
}

// Horizontal strokes 1 pt apart across a page 400 pt wide, crossed by vertical edges 20 pt apart:
// the shape of a linear template cut by an edge template. The page grows in height with the
// count.
CurvePieceList parallelStrokes(int count)
{
    QVector<vxGraphics> strokes;
    for (int k = 0; k < count; ++k)
        strokes.append(CurveData::fromPoints({QPointF(0, k), QPointF(400, k + 0.5)}, false,
                                             Qt::black, Qt::black));
    QVector<vxGraphics> edges;
    for (int k = 0; k < 20; ++k)
        edges.append(CurveData::fromPoints({QPointF(10 + 20 * k, -1), QPointF(10 + 20 * k, count)},
                                           false, Qt::black, Qt::black));
    CurvePieceList pieces = curvesToPieces(strokes, 1, 0.5);
    pieces += curvesToPieces(edges, 0, 0.5);
    return pieces;
}

template <CurvePieceList (*Make)(int)> void BM_Crossings(benchmark::State &state)
{
    const CurvePieceList pieces = Make(int(state.range(0)));
    CurveCrossingList crossings;
    for (auto _ : state) {
        crossings.clear();
        findCurveCrossings(pieces, crossings, true);
        benchmark::DoNotOptimize(crossings.data());
    }
    state.SetComplexityN(pieces.size());
    state.counters["pieces"] = pieces.size();
    state.counters["crossings"] = crossings.size();
}

void BM_RandomStrokes(benchmark::State &state)
{
    BM_Crossings<randomStrokes>(state);
}
BENCHMARK(BM_RandomStrokes)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_ParallelStrokes(benchmark::State &state)
{
    BM_Crossings<parallelStrokes>(state);
}
BENCHMARK(BM_ParallelStrokes)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
