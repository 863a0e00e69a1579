#pragma once

#include <vector>

// Running sums of a width function's nodes taken every few nodes, for thumbnails. A width
// function holds a node per sample of its stroke, a dozen or more to a pixel of an icon; reading
// them for an icon, long after the render wrote them, cost a cache miss a pixel. The thickness
// pass keeps these sums right after writing the nodes, while they are still in the cache: a
// double for eight nodes of 24 bytes. The mean width over any stretch of the stroke is the
// difference of the sums at its ends over its length, and a walk along the stroke reads them in
// order.
//
// Node k stands for the parameters [k − ½, k + ½) of the function; widths[r] is the sum of the
// widths of nodes 0 … r·NodesPerRun − 1, and the last sum goes on past the last node as if
// its run were whole and every node in it its mean, so that a sum between two of them is
// interpolated in the same way everywhere. The sums describe the nodes they were made from only
// while the curve's node count is `nodeCount` and no refresh ran since (a refresh clears them,
// as it does the curve's other caches).
struct WidthMeans
{
    static constexpr int NodesPerRun = 8;

    std::vector<double> widths;
    // The same for the offsets; empty when every offset is 0, as without bas-relief.
    std::vector<double> offsets;
    // The largest |width| among the nodes.
    double widest = 0.0;
    // The node count the sums were made for; 0 when there are none.
    int nodeCount = 0;

    bool madeFor(int nodes) const { return nodeCount > 1 && nodeCount == nodes; }
    // Dropped without giving back the room: the next render fills them again in place.
    void clear() { nodeCount = 0; }
};
