#include "curves/CurveData.h"
#include "curves/CurveOutline.h"
#include "curves/CurveStepper.h"

#include "bench/AllocationCounter.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>


namespace {

// A wavy open stroke of `segments` Bezier segments, each about 26 pt long (25 steps per segment),
// with a width function of four samples per segment swelling and thinning along it.
struct Stroke
{
    vxGraphics curve;
    vxGraphics width;
    int steps = 0;
};

Stroke longStroke(int segments)
{
    CurveNodeList nodes;
    nodes.reserve(3 * segments + 1);
    nodes.append(CurveNode(0, 0, NodeKind::Anchor));
    for (int i = 0; i < segments; ++i) {
        const double x = i * 24.0;
        const double sign = (i % 2) ? -1.0 : 1.0;
        nodes.append(CurveNode(x + 6, sign * 8, NodeKind::BezierControl));
        nodes.append(CurveNode(x + 18, sign * 8, NodeKind::BezierControl));
        nodes.append(CurveNode(x + 24, 0, NodeKind::Anchor));
    }
    Stroke s;
    s.curve = CurveData::fromNodes(nodes, false, Qt::black, Qt::black);
    CurveNodeList widths;
    const int samples = 4 * segments;
    for (int i = 0; i <= samples; ++i)
        widths.append(CurveNode(i, 0.5 + 0.4 * std::sin(i * 0.05), NodeKind::Anchor));
    s.width = CurveData::fromNodes(widths, false, Qt::black, Qt::black);
    const CurveData &c = *s.curve.as<CurveData>();
    s.steps = CurveOutlineBuilder::stepsPerSegment(c.measureLength(), segments);
    return s;
}

// The floor: the bare forward-differencing walk of the same curve with the same steps, with the
// chord normal of every point, which any outline needs.
double floorWalk(const CurveData &curve, int steps)
{
    double sink = 0.0;
    CurveStepper stepper(curve, steps);
    while (stepper.next()) {
        const QPointF d = stepper.previous - stepper.point;
        const double m = std::sqrt(d.x() * d.x() + d.y() * d.y());
        if (m > 0.0)
            sink += (stepper.point.x() - d.y() / m) + (stepper.point.y() + d.x() / m);
    }
    return sink;
}

// Building the outline per outline point, beside the floor walk timed in the same iterations.
void BM_OutlinePerPoint(benchmark::State &state)
{
    const bool fit = state.range(0) != 0;
    const Stroke stroke = longStroke(2000);
    const CurveData &curve = *stroke.curve.as<CurveData>();
    const CurveData &width = *stroke.width.as<CurveData>();
    CurveOutlineBuilder builder;
    builder.build(curve, width, stroke.steps, fit); // sizes the buffers
    const double points = builder.leftPoints().size();

    // A fresh builder allocates its buffers once; a used one nothing at all.
    long long before = AllocationCounter::count();
    CurveOutlineBuilder fresh;
    fresh.build(curve, width, stroke.steps, fit);
    const double firstAllocations =
        AllocationCounter::counting ? double(AllocationCounter::count() - before) : -1.0;
    before = AllocationCounter::count();
    builder.build(curve, width, stroke.steps, fit);
    const double allocations =
        AllocationCounter::counting ? double(AllocationCounter::count() - before) : -1.0;

    using Clock = std::chrono::steady_clock;
    Clock::duration floorTime{};
    Clock::duration outlineTime{};
    double sink = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        sink += floorWalk(curve, stroke.steps);
        const auto t1 = Clock::now();
        builder.build(curve, width, stroke.steps, fit);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(builder.outline().elementCount());
        floorTime += t1 - t0;
        outlineTime += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    const double iterations = double(state.iterations());
    auto ns = [](Clock::duration d) {
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    };
    state.counters["outline_ns_per_point"] = ns(outlineTime) / iterations / points;
    state.counters["floor_ns_per_point"] = ns(floorTime) / iterations / points;
    state.counters["outline_to_floor"] = ns(outlineTime) / std::max(ns(floorTime), 1.0);
    state.counters["points"] = points;
    state.counters["allocs_first_build"] = firstAllocations;
    state.counters["allocs_per_build"] = allocations;
    state.counters["allocs_per_point"] = allocations / points;
}
BENCHMARK(BM_OutlinePerPoint)->ArgName("fit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
