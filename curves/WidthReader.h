#pragma once

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"

#include <algorithm>
#include <cmath>

// Reads a stroke's width function (nodes of (offset, full width)) at a parameter of the function.
// The thickness pass writes one anchor per sample, thousands per stroke, so the function is a
// polyline read straight from its nodes; building its cubic segments for a few reads would cost
// more than the reads. Other node kinds are read through the segments. Like the curve's other
// caches, the kinds a refresh found hold until its nodes change without one.
class WidthReader
{
public:
    WidthReader() = default;
    // The stroke's width function when it has one of at least two nodes.
    explicit WidthReader(const vxGraphics &stroke)
    {
        if (!isCurve(stroke))
            return;
        const vxGraphics &function = stroke.as<CurveData>()->widthFunction();
        if (isCurve(function))
            read(*function.as<CurveData>());
    }
    // A width function itself; nothing to read under two nodes. It must outlive the reader.
    explicit WidthReader(const CurveData &function) { read(function); }

    // Whether there is anything to read.
    bool valid() const { return count > 0; }
    // The number of segments: parameters run from 0 to it.
    int segmentCount() const { return count; }

    // The (offset, width) point at parameter t of the function.
    QPointF at(double t)
    {
        if (!nodes)
            return segments.pointAt(t);
        if (!(t > 0.0))
            return nodes[0].point();
        if (t >= count)
            return closed ? nodes[0].point() : nodes[nodeCount - 1].point();
        const int k = int(t);
        const double u = t - k;
        const CurveNode &a = nodes[k];
        const CurveNode &b = nodes[k + 1 < nodeCount ? k + 1 : 0];
        return QPointF(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u);
    }
    double widthAt(double t) { return at(t).y(); }
    // The node nearest to parameter t where the function is a polyline (one memory read where
    // a thumbnail's pixel spans a dozen nodes), the point at t otherwise.
    QPointF nearAt(double t)
    {
        if (!nodes)
            return segments.pointAt(t);
        if (!(t > 0.0))
            return nodes[0].point();
        if (!(t < count))
            return closed ? nodes[0].point() : nodes[nodeCount - 1].point();
        const int k = int(t + 0.5);
        return nodes[k < nodeCount ? k : 0].point();
    }
    // Asks for the nodes at parameter t ahead of a read there: a thumbnail reads one node in
    // every dozen or so, each from memory the render left long before, and waiting for each in
    // turn cost more than all its other work.
    void prefetch(double t) const
    {
        if (nodes && t > 0.0 && t < count) {
            const CurveNode *node = nodes + int(t);
            // GCC 12 drops a prefetch under a test of a double as if it did nothing; an empty
            // statement that takes the address keeps it.
            asm volatile("" : : "r"(node));
            __builtin_prefetch(node);
        }
    }
    // The node that starts the segment holding parameter t.
    int startNodeAt(double t) const
    {
        if (!nodes)
            return curveSegmentIndexAt(segments.segmentList(), t);
        if (!(t > 0.0))
            return 0;
        return t >= count ? count - 1 : int(t);
    }
    double offsetAt(double t) { return at(t).x(); }

    // Whether the thickness pass left running sums of the nodes (see WidthMeans).
    bool hasMeans() const { return widthSums != nullptr; }
    // The largest |width| of the nodes; with the sums only.
    double widest() const { return widestNode; }
    // The (offset, width) sums of the nodes up to parameter t, each node counted over half a
    // parameter either side of its own, a run's nodes as if all were its mean. With the sums
    // only. The mean over [t0, t1] is (sumsTo(t1) − sumsTo(t0)) / (t1 − t0).
    QPointF sumsTo(double t) const
    {
        constexpr double Run = WidthMeans::NodesPerRun;
        double x = (t + 0.5) * (1.0 / Run);
        x = x > 0.0 ? std::min(x, runEnd) : 0.0;
        const int r = std::min(int(x), lastRun);
        const double f = x - r;
        const double width = widthSums[r] + (widthSums[r + 1] - widthSums[r]) * f;
        const double offset =
            offsetSums ? offsetSums[r] + (offsetSums[r + 1] - offsetSums[r]) * f : 0.0;
        return QPointF(offset, width);
    }
    // Asks for the sums at parameter t ahead of a read there, and with `lines` > 1 for the
    // cache lines after them too: a thumbnail walks a stroke's sums once, long after the render
    // made them, and the processor's own prefetching starts again at every page. With the sums
    // only.
    void prefetchSums(double t, int lines = 1) const
    {
        double x = (t + 0.5) * (1.0 / WidthMeans::NodesPerRun);
        x = x > 0.0 ? std::min(x, runEnd) : 0.0;
        for (int k = 0; k < lines; ++k) {
            // Kept from GCC's dead-code removal as in prefetch().
            const double *sum = widthSums + int(x) + 8 * k;
            asm volatile("" : : "r"(sum));
            __builtin_prefetch(sum);
            if (offsetSums) {
                const double *offset = offsetSums + int(x) + 8 * k;
                asm volatile("" : : "r"(offset));
                __builtin_prefetch(offset);
            }
        }
    }
    // The (offset, width) mean of the run of nodes at parameter t; with the sums only.
    QPointF runMeanAt(double t) const
    {
        constexpr double Run = WidthMeans::NodesPerRun;
        double x = (t + 0.5) * (1.0 / Run);
        x = x > 0.0 ? std::min(x, runEnd) : 0.0;
        const int r = std::min(int(x), lastRun);
        return QPointF(offsetSums ? (offsetSums[r + 1] - offsetSums[r]) / Run : 0.0,
                       (widthSums[r + 1] - widthSums[r]) / Run);
    }

private:
    void read(const CurveData &curve)
    {
        const int n = curve.nodeCount();
        if (n < 2)
            return;
        // A refresh that found anchors alone, for the nodes there are now, is taken at its word:
        // checking thousands of nodes again cost more than the few reads of a thumbnail.
        const bool refreshedPolyline =
            curve.anchorsOnly && curve.segmentCount == (curve.closed ? n : n - 1);
        const bool polyline =
            refreshedPolyline ||
            std::all_of(curve.nodes.cbegin(), curve.nodes.cend(),
                        [](const CurveNode &node) { return (node.state & 7) == NodeKind::Anchor; });
        if (polyline) {
            nodes = curve.nodes.constData();
            nodeCount = curve.nodeCount();
            closed = curve.closed;
            count = closed ? nodeCount : nodeCount - 1;
            const WidthMeans &means = curve.widthMeans;
            if (means.madeFor(nodeCount) && means.widths.size() >= 2) {
                widthSums = means.widths.data();
                offsetSums = means.offsets.empty() ? nullptr : means.offsets.data();
                lastRun = int(means.widths.size()) - 2;
                runEnd = double(nodeCount) / WidthMeans::NodesPerRun;
                widestNode = means.widest;
            }
        } else {
            segments = CurveSegments(curve.segments());
            count = segments.count;
        }
    }

    const CurveNode *nodes = nullptr;
    int nodeCount = 0;
    bool closed = false;
    CurveSegments segments;
    int count = 0;
    // The width function's running sums; no offsets where all are 0. The last run starts at
    // lastRun, the nodes end at runEnd (in runs).
    const double *widthSums = nullptr;
    const double *offsetSums = nullptr;
    int lastRun = 0;
    double runEnd = 0.0;
    double widestNode = 0.0;
};
