#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/CurveStepper.h"
#include "model/ExportContext.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QTextStream>

#include <cmath>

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

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
