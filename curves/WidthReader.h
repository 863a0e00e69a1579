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
};
