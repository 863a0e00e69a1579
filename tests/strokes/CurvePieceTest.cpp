#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "model/GeometryFunctions.h"
#include "model/GraphicsGroupData.h"
#include "strokes/CurvePiece.h"
#include "strokes/StrokesRenderContext.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace CurvePieceTestFile {

namespace {

vxGraphics polyline(const QVector<QPointF> &points)
{
    vxGraphics curve = CurveData::fromPoints(points, false, Qt::black, QColor(0, 0, 0, 0));
    curve.as<CurveData>()->refresh();
    return curve;
}

CurvePiece piece(QPointF earlier, QPointF later, int role = 1, int index = 0, int count = 1,
                 const vxGraphics &curve = vxGraphics())
{
    CurvePiece p;
    p.setEnds(earlier, later);
    p.role = role;
    p.index = index;
    p.count = count;
    p.curve = curve;
    return p;
}

// ---- Sampling ----

TEST(CurvePieces, NullAndSingleNodeCurvesGiveNothing)
{
    EXPECT_TRUE(curveToPieces(vxGraphics(), 1, 0.5, 0).isEmpty());
    EXPECT_TRUE(curveToPieces(polyline({QPointF(3, 3)}), 1, 0.5, 0).isEmpty());
    // A handle that holds no curve is no curve.
    EXPECT_TRUE(curveToPieces(GraphicsGroupData::create(), 1, 0.5, 0).isEmpty());
    EXPECT_TRUE(curveToPiecesInRect(vxGraphics(), QRectF(0, 0, 10, 10), 1, 0.5, 0).isEmpty());
}

TEST(CurvePieces, CountFollowsLengthWithAFloor)
{
    struct Case
    {
        double length;
        double density;
        int pieces;
        int inRect;
    } cases[] = {
        {10.0, 0.5, 15, 5},   // 5 wanted: the floors
        {20.0, 0.5, 15, 10},  // 10: the rectangle variant's floor no longer bites
        {100.0, 0.5, 50, 50}, // 50
        {100.0, -1.0, 15, 5}, // a negative density is treated as none
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        const vxGraphics curve = polyline({QPointF(0, 0), QPointF(c.length, 0)});
        const CurvePieceList pieces = curveToPieces(curve, 2, c.density, 7);
        ASSERT_EQ(pieces.size(), c.pieces);
        EXPECT_EQ(
            curveToPiecesInRect(curve, QRectF(-1, -1, c.length + 2, 2), 2, c.density, 7).size(),
            c.inRect);
        for (int i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].index, i);
            EXPECT_EQ(pieces[i].count, c.pieces);
            EXPECT_EQ(pieces[i].role, 2);
            EXPECT_EQ(pieces[i].listIndex, 7);
            EXPECT_EQ(pieces[i].curve, curve);
        }
        // The polyline is continuous and covers the curve.
        EXPECT_NEAR(pieces.first().x0, 0.0, 1e-9);
        EXPECT_NEAR(pieces.last().x1, c.length, 1e-4);
        for (int i = 1; i < pieces.size(); ++i)
            EXPECT_DOUBLE_EQ(pieces[i].x0, pieces[i - 1].x1);
    }
}

TEST(CurvePieces, HugeOrInvalidDensitiesAreBounded)
{
    const vxGraphics curve = polyline({QPointF(0, 0), QPointF(100, 30)});
    EXPECT_EQ(curveToPieces(curve, 1, 1e300, 0).size(), MaxPiecesPerCurve);
    EXPECT_EQ(curveToPieces(curve, 1, std::numeric_limits<double>::infinity(), 0).size(),
              MaxPiecesPerCurve);
    EXPECT_EQ(curveToPieces(curve, 1, std::nan(""), 0).size(), 15);
    const vxGraphics far = polyline({QPointF(0, 0), QPointF(1e305, 1e305)});
    EXPECT_EQ(curveToPieces(far, 1, 0.5, 0).size(), MaxPiecesPerCurve);
}

TEST(CurvePieces, EndsAreOrderedByXAndAxisChordsNudged)
{
    // Right to left: the ends are swapped and the piece is marked reversed.
    const CurvePieceList back =
        curveToPieces(polyline({QPointF(30, 5), QPointF(0, 20)}), 1, 0.5, 0);
    ASSERT_EQ(back.size(), 16); // length 33.5 at density 0.5
    for (const CurvePiece &p : back) {
        EXPECT_TRUE(p.reversed);
        EXPECT_LT(p.x0, p.x1);
        EXPECT_GT(p.y0, p.y1);
        EXPECT_EQ(p.minY, p.y1);
        EXPECT_EQ(p.maxY, p.y0);
    }

    // A vertical chord keeps x0 < x1; its y range is that of the ends.
    const CurvePieceList vertical =
        curveToPieces(polyline({QPointF(4, 0), QPointF(4, 30)}), 1, 0.5, 0);
    ASSERT_FALSE(vertical.isEmpty());
    for (const CurvePiece &p : vertical) {
        EXPECT_DOUBLE_EQ(p.x0, 4 - 1e-5);
        EXPECT_DOUBLE_EQ(p.x1, 4 + 1e-5);
        EXPECT_TRUE(p.reversed); // equal x: the later point comes first
        EXPECT_EQ(p.minY, p.y1);
        EXPECT_LT(p.minY, p.maxY);
    }

    // A horizontal chord is tilted by the nudge; its y range stays the line's y.
    const CurvePieceList horizontal =
        curveToPieces(polyline({QPointF(0, 7), QPointF(30, 7)}), 1, 0.5, 0);
    for (const CurvePiece &p : horizontal) {
        EXPECT_FALSE(p.reversed);
        EXPECT_DOUBLE_EQ(p.y0, 7 + 1e-5);
        EXPECT_DOUBLE_EQ(p.y1, 7 - 1e-5);
        EXPECT_EQ(p.minY, 7.0);
        EXPECT_EQ(p.maxY, 7.0);
    }
}

TEST(CurvePieces, WidthFunctionOffsetMovesPiecesAlongTheNormal)
{
    const vxGraphics curve = polyline({QPointF(0, 10), QPointF(40, 10)});
    const CurvePieceList plain = curveToPieces(curve, 1, 0.5, 0);

    // Offset 3 everywhere (x of the width function), width 1 (its y).
    curve.as<CurveData>()->setWidthFunction(polyline({QPointF(3, 1), QPointF(3, 1.5)}));
    const CurvePieceList moved = curveToPieces(curve, 1, 0.5, 0);
    ASSERT_EQ(moved.size(), plain.size());
    for (int i = 0; i < moved.size(); ++i) {
        EXPECT_NEAR(moved[i].x0, plain[i].x0, 1e-9);
        EXPECT_NEAR(moved[i].minY, 10.0 - 3.0, 1e-9); // the normal of a rightward line points up
    }

    // A width function without segments gives no offset.
    curve.as<CurveData>()->setWidthFunction(polyline({QPointF(3, 1)}));
    const CurvePieceList unmoved = curveToPieces(curve, 1, 0.5, 0);
    ASSERT_EQ(unmoved.size(), plain.size());
    EXPECT_EQ(unmoved.first().minY, 10.0);
}

TEST(CurvePieces, InRectKeepsPiecesWhoseBoxMeetsTheRectangle)
{
    const vxGraphics curve = polyline({QPointF(0, 5), QPointF(100, 5)});
    // A horizontal stroke inside the rectangle keeps all its pieces.
    EXPECT_EQ(curveToPiecesInRect(curve, QRectF(-10, 0, 200, 10), 1, 0.5, 0).size(), 50);
    // Only the left half.
    const CurvePieceList half = curveToPiecesInRect(curve, QRectF(-10, 0, 60, 10), 1, 0.5, 0);
    EXPECT_GE(half.size(), 25);
    EXPECT_LE(half.size(), 26);
    for (const CurvePiece &p : half)
        EXPECT_LE(p.x0, 50.0 + 1e-5);
    // Beside the stroke.
    EXPECT_TRUE(curveToPiecesInRect(curve, QRectF(0, 20, 100, 10), 1, 0.5, 0).isEmpty());
    // With an offset the stroke moves away from the rectangle it was in.
    curve.as<CurveData>()->setWidthFunction(polyline({QPointF(-12, 1), QPointF(-12, 2)}));
    EXPECT_TRUE(curveToPiecesInRect(curve, QRectF(-10, 0, 200, 10), 1, 0.5, 0).isEmpty());
    EXPECT_EQ(curveToPiecesInRect(curve, QRectF(-10, 15, 200, 5), 1, 0.5, 0).size(), 50);
}

TEST(CurvePieces, CurvesToPiecesConcatenatesWithListIndexes)
{
    const QVector<vxGraphics> curves = {polyline({QPointF(0, 0), QPointF(10, 0)}), vxGraphics(),
                                        polyline({QPointF(0, 0), QPointF(0, 100)})};
    const CurvePieceList pieces = curvesToPieces(curves, 0, 0.5);
    ASSERT_EQ(pieces.size(), 15 + 50);
    EXPECT_EQ(pieces.first().listIndex, 0);
    EXPECT_EQ(pieces.last().listIndex, 2);
    EXPECT_EQ(pieces.last().curve, curves[2]);
}

// ---- Crossings ----

// What a crossing says about its two pieces, comparable exactly.
using CrossingKey = std::tuple<const void *, double, double, int, int, const void *, double, double,
                               int, int, double, double>;

CrossingKey keyOf(const CurveCrossing &c)
{
    return {c.curveA.data(), c.tA,       c.countA, c.roleA, c.listIndexA,
            c.curveB.data(), c.tB,       c.countB, c.roleB, c.listIndexB,
            c.point.x(),     c.point.y()};
}

// Every pair of pieces, with no sweep: the pieces are intersected in x order (x0, then list
// position) as the sweep does, so that both see the same arithmetic.
QVector<CrossingKey> bruteForce(const CurvePieceList &pieces, bool differentRoles)
{
    QVector<CrossingKey> found;
    for (int i = 0; i < pieces.size(); ++i) {
        for (int j = i + 1; j < pieces.size(); ++j) {
            const bool swap = pieces[j].x0 < pieces[i].x0;
            const CurvePiece &a = swap ? pieces[j] : pieces[i];
            const CurvePiece &b = swap ? pieces[i] : pieces[j];
            if (differentRoles && a.role == b.role)
                continue;
            if (a.minY >= b.maxY || b.minY >= a.maxY)
                continue;
            double u = 0, v = 0;
            if (!intersectLines(QPointF(a.x0, a.y0), QPointF(a.x1, a.y1), QPointF(b.x0, b.y0),
                                QPointF(b.x1, b.y1), u, v))
                continue;
            if (u < 0 || u > 1 || v < 0 || v > 1)
                continue;
            CurveCrossing c;
            c.point = QPointF(a.x0 + u * (a.x1 - a.x0), a.y0 + u * (a.y1 - a.y0));
            const bool bIsA = b.role < a.role;
            const CurvePiece &pa = bIsA ? b : a;
            const CurvePiece &pb = bIsA ? a : b;
            const double fa = bIsA ? v : u;
            const double fb = bIsA ? u : v;
            c.tA = pa.index + (pa.reversed ? 1 - fa : fa);
            c.tB = pb.index + (pb.reversed ? 1 - fb : fb);
            c.countA = pa.count;
            c.countB = pb.count;
            c.curveA = pa.curve;
            c.curveB = pb.curve;
            c.roleA = pa.role;
            c.roleB = pb.role;
            c.listIndexA = pa.listIndex;
            c.listIndexB = pb.listIndex;
            found.append(keyOf(c));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

QVector<CrossingKey> sweep(const CurvePieceList &pieces, bool differentRoles)
{
    CurveCrossingList crossings;
    findCurveCrossings(pieces, crossings, differentRoles);
    QVector<CrossingKey> found;
    for (const CurveCrossing &c : qAsConst(crossings))
        found.append(keyOf(c));
    std::sort(found.begin(), found.end());
    return found;
}

// Random polylines over a square; about a third of their steps are vertical or horizontal, with
// end points on a coarse grid so that many pieces share x values exactly.
CurvePieceList randomPolylines(quint32 seed, int curves, double side, int roles)
{
    QRandomGenerator random(seed);
    CurvePieceList pieces;
    for (int k = 0; k < curves; ++k) {
        QVector<QPointF> points;
        QPointF p(std::round(random.bounded(side)), std::round(random.bounded(side)));
        points.append(p);
        for (int s = 0; s < 4; ++s) {
            const double dx = std::round(random.bounded(20.0) - 10.0);
            const double dy = std::round(random.bounded(20.0) - 10.0);
            switch (random.bounded(3)) {
            case 0:
                p += QPointF(dx, 0);
                break;
            case 1:
                p += QPointF(0, dy);
                break;
            default:
                p += QPointF(dx, dy);
            }
            points.append(p);
        }
        pieces += curveToPieces(polyline(points), int(random.bounded(roles)), 0.5, k);
    }
    return pieces;
}

TEST(CurveCrossings, AgreeWithAllPairsOnRandomPolylines)
{
    struct Case
    {
        quint32 seed;
        int curves;
        double side;
        int roles;
        bool differentRoles;
    } cases[] = {
        {1, 3, 20, 1, false},                             // few pieces: one band
        {2, 40, 60, 2, false},                            // crowded
        {3, 40, 60, 2, true},                             // same roles left out
        {4, 200, 300, 3, false},                          // spread: many bands
        {5, 200, 300, 3, true},  {6, 400, 100, 1, false}, // dense
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        const CurvePieceList pieces = randomPolylines(c.seed, c.curves, c.side, c.roles);
        const QVector<CrossingKey> expected = bruteForce(pieces, c.differentRoles);
        EXPECT_GT(expected.size(), 0);
        EXPECT_EQ(sweep(pieces, c.differentRoles), expected);
    }
}

TEST(CurveCrossings, AgreeWithAllPairsOnAxisGrids)
{
    // Only vertical and horizontal lines, each sampled into pieces: every crossing is between a
    // nudged vertical and a nudged horizontal piece, and vertical pieces share x values exactly.
    for (int roles = 1; roles <= 2; ++roles) {
        CurvePieceList pieces;
        for (int k = 0; k < 30; ++k) {
            const double at = 3.0 * k + 1.5;
            pieces += curveToPieces(polyline({QPointF(at, 0), QPointF(at, 100)}), 0, 0.5, k);
            pieces +=
                curveToPieces(polyline({QPointF(100, at), QPointF(0, at)}), roles - 1, 0.5, k);
        }
        const QVector<CrossingKey> expected = bruteForce(pieces, roles == 2);
        EXPECT_EQ(expected.size(), 900);
        EXPECT_EQ(sweep(pieces, roles == 2), expected);
    }
}

TEST(CurveCrossings, LineEndingOnAVerticalPieceIsFound)
{
    // A horizontal piece whose right end just passes the vertical piece: the vertical's box must
    // start left of the horizontal's end or the sweep never compares the two.
    const CurvePieceList pieces = {piece(QPointF(0, 5), QPointF(5 + 1e-6, 5), 1),
                                   piece(QPointF(5, 0), QPointF(5, 10), 2)};
    CurveCrossingList out;
    ASSERT_TRUE(findCurveCrossings(pieces, out, true));
    ASSERT_EQ(out.size(), 1);
    EXPECT_NEAR(out[0].point.x(), 5.0, 1e-4);
    EXPECT_NEAR(out[0].point.y(), 5.0, 1e-4);
    EXPECT_EQ(out[0].roleA, 1);
}

TEST(CurveCrossings, RecordsBothSidesAndTheLowerRoleAsA)
{
    const vxGraphics stroke = polyline({QPointF(0, 0), QPointF(10, 10)});
    const vxGraphics edge = polyline({QPointF(0, 10), QPointF(10, 0)});
    CurvePiece s = piece(QPointF(0, 0), QPointF(10, 10), 1, 4, 9, stroke);
    s.listIndex = 3;
    // Stored right to left: index 4, fraction 0.25 from the earlier point is 4.75 from the later.
    CurvePiece e = piece(QPointF(10, 0), QPointF(0, 10), 0, 4, 8, edge);
    e.listIndex = 1;
    ASSERT_TRUE(e.reversed);
    CurveCrossingList out;
    ASSERT_TRUE(findCurveCrossings({s, e}, out, false));
    ASSERT_EQ(out.size(), 1);
    const CurveCrossing &c = out[0];
    EXPECT_EQ(c.curveA, edge);
    EXPECT_EQ(c.roleA, 0);
    EXPECT_EQ(c.listIndexA, 1);
    EXPECT_DOUBLE_EQ(c.tA, 4.5);
    EXPECT_EQ(c.countA, 8.0);
    EXPECT_EQ(c.curveB, stroke);
    EXPECT_EQ(c.listIndexB, 3);
    EXPECT_DOUBLE_EQ(c.tB, 4.5);
    EXPECT_EQ(c.countB, 9.0);
    EXPECT_EQ(c.point, QPointF(5, 5));
    EXPECT_EQ(c.keyA, -1);
    EXPECT_EQ(c.nextA, -1);

    // A quarter along the reversed piece from its stored first end.
    CurvePiece r = piece(QPointF(8, 0), QPointF(0, 8), 1, 4, 8);
    CurvePiece v = piece(QPointF(2, -1), QPointF(2, 9), 1, 0, 1);
    out.clear();
    ASSERT_TRUE(findCurveCrossings({r, v}, out, false));
    ASSERT_EQ(out.size(), 1);
    const double onR = out[0].countA == 8.0 ? out[0].tA : out[0].tB;
    EXPECT_NEAR(onR, 4.75, 1e-5);
}

TEST(CurveCrossings, TouchingAndSeparatedPairs)
{
    struct Case
    {
        const char *name;
        CurvePiece a;
        CurvePiece b;
        bool differentRoles;
        int crossings;
    } cases[] = {
        {"crossing, different roles", piece({0, 0}, {10, 10}, 0), piece({0, 10}, {10, 0}, 1), true,
         1},
        {"crossing, same roles left out", piece({0, 0}, {10, 10}, 1), piece({0, 10}, {10, 0}, 1),
         true, 0},
        {"crossing, same roles asked for", piece({0, 0}, {10, 10}, 1), piece({0, 10}, {10, 0}, 1),
         false, 1},
        {"end touches the other's middle", piece({0, 0}, {10, 10}, 1), piece({5, 5}, {10, 0}, 1),
         false, 1},
        {"y ranges only touch", piece({0, 0}, {10, 5}, 1), piece({0, 5}, {10, 10}, 1), false, 0},
        {"parallel", piece({0, 0}, {10, 5}, 1), piece({0, 1}, {10, 6}, 1), false, 0},
        {"apart in x", piece({0, 0}, {4, 10}, 1), piece({5, 10}, {9, 0}, 1), false, 0},
        {"lines meet beyond the pieces", piece({0, 0}, {10, 10}, 1), piece({6, 0}, {10, 1}, 1),
         false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CurveCrossingList out;
        EXPECT_EQ(findCurveCrossings({c.a, c.b}, out, c.differentRoles), c.crossings > 0);
        EXPECT_EQ(out.size(), c.crossings);
    }
}

TEST(CurveCrossings, AppendsToWhatTheVectorHolds)
{
    CurveCrossingList out(2);
    EXPECT_TRUE(findCurveCrossings({}, out, false));
    EXPECT_EQ(out.size(), 2);
    EXPECT_TRUE(findCurveCrossings({piece({0, 0}, {10, 10}), piece({0, 10}, {10, 0})}, out, false));
    EXPECT_EQ(out.size(), 3);
    CurveCrossingList empty;
    EXPECT_FALSE(findCurveCrossings({piece({0, 0}, {10, 10})}, empty, false));
}

TEST(CurveCrossings, PiecesWithBadCoordinatesAreLeftOut)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    CurvePieceList pieces = randomPolylines(9, 100, 100, 1);
    const QVector<CrossingKey> expected = bruteForce(pieces, false);
    const CurvePieceList clean = pieces;
    // Bad pieces spread through the list, as a curve with a broken node would give them.
    for (int i = 0; i < 200; ++i) {
        CurvePiece bad = piece({0, 0}, {50, 50});
        (i % 3 == 0 ? bad.x0 : i % 3 == 1 ? bad.maxY : bad.y1) = (i % 2) ? nan : inf;
        if (i % 5 == 0)
            bad.x1 = -inf;
        pieces.insert(i * pieces.size() / 200, bad);
    }
    EXPECT_EQ(sweep(pieces, false), expected);
}

// ---- Links ----

TEST(CurveCrossings, LinksRunAlongEachCurveByParameter)
{
    CurveCrossingList empty;
    linkCrossings(empty);
    EXPECT_TRUE(empty.isEmpty());

    const vxGraphics stroke = polyline({QPointF(0, 5), QPointF(30, 5)});
    // Crosses the stroke between two edges and no edge.
    const vxGraphics other = polyline({QPointF(17, 0), QPointF(21, 10)});
    QVector<vxGraphics> edges;
    CurvePieceList pieces = curveToPieces(stroke, 1, 0.5, 0);
    for (int k = 0; k < 3; ++k) {
        // Three vertical edges crossing the stroke, listed right to left.
        const double x = 25.0 - 10.0 * k;
        edges.append(polyline({QPointF(x, 0), QPointF(x, 10)}));
        pieces += curveToPieces(edges.last(), 0, 0.5, k + 1);
    }
    pieces += curveToPieces(other, 2, 0.5, 9);
    CurveCrossingList crossings;
    ASSERT_TRUE(findCurveCrossings(pieces, crossings, true));
    linkCrossings(crossings);

    QVector<int> alongStroke;
    for (const CurveCrossing &c : qAsConst(crossings)) {
        EXPECT_EQ(c.index, &c - crossings.data());
        EXPECT_EQ(quint32(c.keyA), c.curveA->objectId());
        EXPECT_EQ(quint32(c.keyB), c.curveB->objectId());
        EXPECT_NE(c.keyA, 0);
        if (c.curveB == stroke || c.curveA == stroke)
            alongStroke.append(c.index);
    }
    // The stroke meets the three edges (as B, role 1 > 0) and the other curve (as A, 1 < 2).
    ASSERT_EQ(alongStroke.size(), 4);
    for (const CurveCrossing &c : qAsConst(crossings)) {
        if (c.curveB == stroke) {
            // Along the stroke the edges come left to right; the crossings as A are a separate
            // chain on the stroke's key only when the stroke is A.
            if (c.prevB >= 0) {
                EXPECT_EQ(crossings[c.prevB].nextB, c.index);
                EXPECT_LT(crossings[c.prevB].tB, c.tB);
            }
        }
        if (c.curveA == edges[0] || c.curveA == edges[1] || c.curveA == edges[2]) {
            // Every edge crosses once along itself: no links along A.
            EXPECT_EQ(c.prevA, -1);
            EXPECT_EQ(c.nextA, -1);
        }
    }
    // The chain along the stroke as B holds the three edges, left to right.
    int first = -1;
    for (const CurveCrossing &c : qAsConst(crossings)) {
        if (c.curveB == stroke && c.prevB < 0)
            first = c.index;
    }
    ASSERT_GE(first, 0);
    QVector<double> xs;
    for (int i = first; i >= 0 && xs.size() < 10; i = crossings[i].nextB)
        xs.append(crossings[i].point.x());
    ASSERT_EQ(xs.size(), 3);
    EXPECT_NEAR(xs[0], 5, 1e-4);
    EXPECT_NEAR(xs[1], 15, 1e-4);
    EXPECT_NEAR(xs[2], 25, 1e-4);
}

TEST(CurveCrossings, LinksSurviveParametersThatAreNotNumbers)
{
    const vxGraphics curve = polyline({QPointF(0, 0), QPointF(1, 1)});
    CurveCrossingList crossings(50);
    for (int i = 0; i < crossings.size(); ++i) {
        crossings[i].curveB = curve;
        crossings[i].tB = (i % 3 == 0) ? std::nan("") : double(50 - i);
    }
    linkCrossings(crossings);
    // One chain through all of them along B, with no crossing visited twice.
    int first = -1;
    for (const CurveCrossing &c : qAsConst(crossings)) {
        if (c.prevB < 0) {
            EXPECT_EQ(first, -1);
            first = c.index;
        }
    }
    QVector<bool> seen(crossings.size(), false);
    int visited = 0;
    for (int i = first; i >= 0; i = crossings[i].nextB) {
        ASSERT_FALSE(seen[i]);
        seen[i] = true;
        ++visited;
    }
    EXPECT_EQ(visited, crossings.size());
    // Null curves A share key 0 and are linked among themselves.
    EXPECT_EQ(crossings[0].keyA, 0);
}

// ---- Rectangle sides ----

TEST(RectSideCrossings, CrossingsWithTheFourSides)
{
    const vxGraphics rect =
        polyline({QPointF(10, 10), QPointF(30, 10), QPointF(30, 20), QPointF(10, 20)});
    // Enters through the left side and leaves through the right one.
    const vxGraphics through = polyline({QPointF(0, 15), QPointF(40, 15)});
    CurveCrossingList out;
    ASSERT_TRUE(rectSideCrossings(rect, through, 2, 1, 5, 6, out));
    ASSERT_EQ(out.size(), 2);
    EXPECT_NEAR(out[0].tA, 0.25, 1e-3); // left side comes before the right one
    EXPECT_NEAR(out[1].tA, 0.75, 1e-3);
    for (const CurveCrossing &c : qAsConst(out)) {
        EXPECT_EQ(c.curveA, through);
        EXPECT_EQ(c.countA, 1.0);
        EXPECT_EQ(c.roleA, 1);
        EXPECT_EQ(quint32(c.keyA), through->objectId());
        EXPECT_EQ(c.curveB, rect);
        EXPECT_EQ(c.roleB, 2);
        EXPECT_EQ(quint32(c.keyB), rect->objectId());
        EXPECT_EQ(c.tB, -1.0);
        EXPECT_EQ(c.countB, 0.0);
        EXPECT_EQ(c.listIndexB, 5);
        EXPECT_EQ(c.listIndexA, 6);
        EXPECT_EQ(c.point, QPointF());
    }

    // A curve away from the rectangle adds nothing; the answer tells what the vector held.
    const vxGraphics away = polyline({QPointF(100, 100), QPointF(140, 105)});
    EXPECT_TRUE(rectSideCrossings(rect, away, 2, 1, 0, 0, out));
    EXPECT_EQ(out.size(), 2);
    CurveCrossingList none;
    EXPECT_FALSE(rectSideCrossings(rect, away, 2, 1, 0, 0, none));
    EXPECT_FALSE(rectSideCrossings(vxGraphics(), through, 2, 1, 0, 0, none));
    EXPECT_FALSE(rectSideCrossings(rect, vxGraphics(), 2, 1, 0, 0, none));
}

// ---- Template pieces ----

TEST(StrokePieces, WholeCurvesOrTheirIntervals)
{
    const vxGraphics handle = TestTemplate::create();
    const TestTemplate &t = *TestTemplate::of(handle);
    auto *group = t.sourceCurves().as<GraphicsGroupData>();
    const vxGraphics first = polyline({QPointF(0, 0), QPointF(100, 0)});
    const vxGraphics second = polyline({QPointF(0, 10), QPointF(100, 10)});
    second.as<CurveData>()->strokeIndex = 4;
    group->append(first);
    group->append(second);

    CurvePieceList whole;
    whole.append(CurvePiece()); // appended to, not replaced
    t.strokePieces(whole, 1, -1);
    ASSERT_EQ(whole.size(), 1 + 50 + 50);
    EXPECT_EQ(whole[1].curve, first);
    EXPECT_EQ(whole[1].listIndex, 0);
    EXPECT_EQ(whole.last().curve, second);
    EXPECT_EQ(whole.last().listIndex, 1);

    // Set 0 of the second curve holds two stretches; the first curve has no set 0 at all.
    CurveData::setIntervalSet(second, 0, {0.0, 0.25, 0.5, 1.0});
    CurvePieceList parts;
    t.strokePieces(parts, 0, 0);
    // 15 for the short part, 25 for the long one less what rounding takes off its length.
    ASSERT_GE(parts.size(), 15 + 24);
    ASSERT_LE(parts.size(), 15 + 25);
    EXPECT_NE(parts.first().curve, second);
    EXPECT_NE(parts.first().curve, parts.last().curve);
    for (const CurvePiece &p : qAsConst(parts)) {
        EXPECT_EQ(p.role, 0);
        EXPECT_EQ(p.listIndex, 1);
        EXPECT_EQ(p.curve.as<CurveData>()->strokeIndex, 4);
    }
    EXPECT_NEAR(parts.first().x0, 0.0, 1e-6);
    EXPECT_NEAR(parts.last().x1, 100.0, 1e-3);
    EXPECT_NEAR(parts[14].x1, 25.0, 1e-3);
    EXPECT_NEAR(parts[15].x0, 50.0, 1e-3);
    // Reading a set grows no curve's list of sets.
    EXPECT_TRUE(first.as<CurveData>()->intervalSets.isEmpty());
    CurvePieceList far;
    t.strokePieces(far, 0, 1000000);
    EXPECT_TRUE(far.isEmpty());
    EXPECT_EQ(second.as<CurveData>()->intervalSets.size(), 1);
}

// A limit takes all the pieces or none, and none are made past it; the count that refuses early
// never refuses what fits, also for a part over the short one of two uneven segments, which a
// share of the curve's length by parameter would overrate.
TEST(StrokePieces, ALimitTakesAllOrNothing)
{
    const vxGraphics handle = TestTemplate::create();
    const TestTemplate &t = *TestTemplate::of(handle);
    auto *group = t.sourceCurves().as<GraphicsGroupData>();
    const vxGraphics straight = polyline({QPointF(0, 0), QPointF(100, 0)});
    const vxGraphics uneven = polyline({QPointF(0, 10), QPointF(10, 10), QPointF(200, 10)});
    group->append(straight);
    group->append(uneven);
    CurveData::setIntervalSet(straight, 0, {0.2, 0.8});
    CurveData::setIntervalSet(uneven, 0, {0.0, 1.0, 1.0, 2.0});
    CurveData::setIntervalSet(uneven, 1, {0.0, 1.0});

    for (const int set : {-1, 0, 1}) {
        SCOPED_TRACE(set);
        CurvePieceList all;
        ASSERT_TRUE(t.strokePieces(all, 0, set));
        ASSERT_GE(all.size(), 15);
        const int n = all.size();
        const struct
        {
            int limit;
            bool taken;
        } cases[] = {{1 + n, true}, {1 + n - 1, false}, {1 + n / 2, false},
                     {0, false},    {-5, false},        {1 + 10 * n, true}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.limit);
            CurvePieceList out;
            out.append(CurvePiece()); // counted against the limit, and kept
            EXPECT_EQ(t.strokePieces(out, 0, set, c.limit), c.taken);
            ASSERT_EQ(out.size(), c.taken ? 1 + n : 1);
            for (int i = 1; i < out.size(); ++i) {
                EXPECT_EQ(out[i].curve.as<CurveData>()->nodes.size(),
                          all[i - 1].curve.as<CurveData>()->nodes.size());
                EXPECT_EQ(out[i].x0, all[i - 1].x0);
                EXPECT_EQ(out[i].x1, all[i - 1].x1);
            }
        }
    }
}

TEST(StrokePieces, RenderContextCopiesShareThePieceLists)
{
    StrokesRenderContext context;
    EXPECT_TRUE(context.edges.isEmpty());
    EXPECT_TRUE(context.gridLines.isEmpty());
    context.edges = curveToPieces(polyline({QPointF(0, 0), QPointF(10, 0)}), 0, 0.5, 0);
    StrokesRenderContext copy(context);
    EXPECT_EQ(copy.edges.size(), 15);
    copy.edges += copy.edges;
    EXPECT_EQ(context.edges.size(), 15);
}

} // namespace

} // namespace CurvePieceTestFile
