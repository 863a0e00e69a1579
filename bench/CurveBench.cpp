#include "curves/CurveData.h"
#include "curves/CurveJoining.h"
#include "curves/CurveSegments.h"
#include "curves/CurveStepper.h"
#include "model/ExportContext.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace {

// A wavy open curve of `segments` Bezier segments, each about 10 pt long.
vxGraphics wavyCurve(int segments)
{
    CurveNodeList nodes;
    nodes.reserve(3 * segments + 1);
    nodes.append(CurveNode(0, 0, NodeKind::Anchor));
    for (int i = 0; i < segments; ++i) {
        const double x = i * 8.0;
        const double sign = (i % 2) ? -1.0 : 1.0;
        nodes.append(CurveNode(x + 2, sign * 4, NodeKind::BezierControl));
        nodes.append(CurveNode(x + 6, sign * 4, NodeKind::BezierControl));
        nodes.append(CurveNode(x + 8, 0, NodeKind::Anchor));
    }
    vxGraphics curve = CurveData::fromNodes(nodes, false, Qt::black, Qt::black);
    curve.as<CurveData>()->refresh();
    return curve;
}

// Points every 0.1 pt by forward differences, with the normal of each chord.
void BM_StepperPointsAndNormals(benchmark::State &state)
{
    const vxGraphics curve = wavyCurve(1000);
    const CurveData &data = *curve.as<CurveData>();
    const int perSegment = int(std::ceil(data.measureLength() / 1000 / 0.1));
    double sink = 0.0;
    qint64 points = 0;
    for (auto _ : state) {
        CurveStepper stepper(data, perSegment, 0);
        while (stepper.next()) {
            const QPointF d = stepper.point - stepper.previous;
            const double m = std::hypot(d.x(), d.y());
            if (m > 0.0)
                sink += (d.y() - d.x()) / m;
            sink += stepper.point.x();
            ++points;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_point"] = benchmark::Counter(
        double(points), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepperPointsAndNormals)->Unit(benchmark::kMillisecond);

// Points and normals from the evaluator, stepping the arc length by 0.1 pt.
void BM_EvaluatorStepByLength(benchmark::State &state)
{
    const vxGraphics curve = wavyCurve(1000);
    CurveSegments evaluator(curve);
    double sink = 0.0;
    qint64 points = 0;
    for (auto _ : state) {
        double t = 0.0;
        while (t < evaluator.count) {
            const QPointF p = evaluator.pointAt(t);
            const QPointF n = evaluator.normalAt(t, 1.0);
            sink += p.x() + n.y();
            ++points;
            double next = t;
            evaluator.advanceByLength(t, 0.1, next, 0.01);
            if (next <= t)
                break;
            t = next;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_point"] = benchmark::Counter(
        double(points), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluatorStepByLength)->Unit(benchmark::kMillisecond);

// 100,000 path segments written as PostScript text.
void BM_WritePostScript(benchmark::State &state)
{
    const vxGraphics curve = wavyCurve(100000);
    ExportContext context(ExportContext::EPS, false, 72, QRectF(0, 0, 600, 800));
    QByteArray bytes;
    qint64 written = 0;
    for (auto _ : state) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextStream stream(&buffer);
        curve.as<CurveData>()->writeEps(stream, context);
        stream.flush();
        written += bytes.size();
    }
    state.SetBytesProcessed(written);
    state.counters["MB_per_s"] =
        benchmark::Counter(double(written) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WritePostScript)->Unit(benchmark::kMillisecond);

// `count` two-node pieces of a zigzag, every third one drawn backwards, in shuffled order: what a
// free mesh hands to chaining after cutting its edges.
QVector<vxGraphics> touchingPieces(int count)
{
    QVector<vxGraphics> pieces;
    pieces.reserve(count);
    for (int i = 0; i < count; ++i) {
        QPointF a(i * 3.0, (i % 2) * 2.0);
        QPointF b((i + 1) * 3.0, ((i + 1) % 2) * 2.0);
        if (i % 3 == 0)
            std::swap(a, b);
        pieces.append(CurveData::fromTwoPoints(a, b, Qt::black));
    }
    std::mt19937 random(11);
    std::shuffle(pieces.begin(), pieces.end(), random);
    return pieces;
}

// Chaining of touching pieces into one curve; each round chains fresh copies, as chaining edits
// the pieces. The time is the chaining alone; "ratio_to_copy" sets it against the floor of
// copying the same pieces, which every caller that keeps its inputs pays anyway.
void BM_ChainTouchingPieces(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const int count = int(state.range(0));
    const QVector<vxGraphics> pieces = touchingPieces(count);
    double chainSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QVector<vxGraphics> copies;
        copies.reserve(count);
        for (const vxGraphics &piece : pieces)
            copies.append(copyCurve(piece));
        const auto copied = Clock::now();
        const QVector<vxGraphics> chained = chainCurves(copies);
        const auto done = Clock::now();
        if (chained.size() != 1)
            state.SkipWithError("the pieces did not chain into one curve");
        const double seconds = std::chrono::duration<double>(done - copied).count();
        chainSeconds += seconds;
        copySeconds += std::chrono::duration<double>(copied - start).count();
        state.SetIterationTime(seconds);
    }
    state.SetComplexityN(count);
    state.counters["ratio_to_copy"] = copySeconds > 0.0 ? chainSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_ChainTouchingPieces)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
