#include "strokes/PieceOverlap.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

void overlapPieces(CurvePieceList &pieces, int from, double reach)
{
    for (int i = std::max(0, from); i < pieces.size(); ++i) {
        CurvePiece &p = pieces[i];
        const double dx = p.x1 - p.x0;
        const double dy = p.y1 - p.y0;
        const double length = std::hypot(dx, dy);
        if (!(length > 0.0) || !std::isfinite(length))
            continue;
        // The stored ends are ordered by x, and moving them outwards along the chord keeps them
        // so.
        const double ux = dx / length * reach;
        const double uy = dy / length * reach;
        p.x0 -= ux;
        p.y0 -= uy;
        p.x1 += ux;
        p.y1 += uy;
        p.minY = std::min(p.y0, p.y1);
        p.maxY = std::max(p.y0, p.y1);
    }
}

void dropRepeatedCrossings(CurveCrossingList &crossings, double distance)
{
    const int n = crossings.size();
    if (n < 2)
        return;
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // Repeats of one crossing lie next to each other in the order along the two curves.
    const auto key = [&crossings](int i) {
        const CurveCrossing &c = crossings.at(i);
        return std::make_tuple(c.curveB.data(), c.curveA.data(), c.tA, i);
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    std::vector<char> repeated(n, 0);
    const CurveCrossing *kept = nullptr;
    for (const int i : order) {
        const CurveCrossing &c = crossings.at(i);
        // A crossing with a rectangle side has no point to compare.
        if (c.tB < 0.0 && c.countB == 0.0)
            continue;
        if (kept && kept->curveA == c.curveA && kept->curveB == c.curveB &&
            std::hypot(c.point.x() - kept->point.x(), c.point.y() - kept->point.y()) < distance) {
            repeated[i] = 1;
            continue;
        }
        kept = &c;
    }
    int out = 0;
    for (int i = 0; i < n; ++i) {
        if (!repeated[i]) {
            if (out != i)
                crossings[out] = crossings.at(i);
            ++out;
        }
    }
    crossings.resize(out);
}
