// The transform frame's geometry on its own: scaling, distortion and rotation of a frame, worked
// out by hand on the frame (0, 0)-(200, 100) at view scale 1.

#include "canvas/TransformFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Gives each test a fresh frame at a known rectangle, so no operation state carries over from
// another case. From there a test calls beginOperation before scaleTo or distortTo, or prepare
// before a bare rotateBy, and reads the corners back.
TransformFrame frameOn(const QRectF &rect)
{
    TransformFrame frame;
    frame.setRect(rect);
    return frame;
}

void expectNear(const QPointF &actual, const QPointF &expected, const char *what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
}

// The rectangle's corners are compared by name and not normalised, so a mirrored frame needs a
// negative width: (300, 0, -100, 100) expects the top left at x 300 and the top right at x 200.
void expectCorners(const TransformFrame &f, const QRectF &r)
{
    expectNear(f.topLeft, r.topLeft(), "topLeft");
    expectNear(f.topRight, r.topRight(), "topRight");
    expectNear(f.bottomLeft, r.bottomLeft(), "bottomLeft");
    expectNear(f.bottomRight, r.bottomRight(), "bottomRight");
}

const QRectF Start(0, 0, 200, 100);

} // namespace

TEST(TransformFrame, HandlePositionsFollowTheCornersAndTheEdgeParameter)
{
    TransformFrame f = frameOn(Start);
    // The parameter slides the four edge handles but not the middle ones: 0.25 puts the top handle
    // at 0.25 * 200 = 50 and the left one at 0.25 * 100 = 25.
    f.edgeParameter = 0.25;
    expectNear(f.handlePosition(FrameTopMiddle), QPointF(100, 0), "33");
    expectNear(f.handlePosition(FrameRightMiddle), QPointF(200, 50), "66");
    expectNear(f.handlePosition(FrameCentre), QPointF(100, 50), "34");
    expectNear(f.handlePosition(FrameTop), QPointF(50, 0), "1");
    expectNear(f.handlePosition(FrameLeft), QPointF(0, 25), "16");
    expectNear(f.handlePosition(FrameBottom), QPointF(50, 100), "4");
    expectNear(f.handlePosition(FrameRight), QPointF(200, 25), "64");
    // Corner order matters here: top left, top right, bottom right, bottom left, running round the
    // outline.
    EXPECT_EQ(f.polygon(),
              QPolygonF({QPointF(0, 0), QPointF(200, 0), QPointF(200, 100), QPointF(0, 100)}));
}

TEST(TransformFrame, ScalesWithHandlesAndModifiers)
{
    struct Case
    {
        const char *name;
        int zone;
        // An absolute pointer position, not an offset from the handle.
        QPointF to;
        bool alt, shift, meta;
        QRectF expected;
        QPointF centre;
    };
    // With alt the opposite side moves by the same amount: 50 out on the right puts the left at
    // -50, width 300. With shift on a side, 250 / 200 = 1.25 also scales the height to 125, split
    // evenly about y 50, hence -12.5. With shift on the corner, growth of 30% across and 0% down
    // averages to 15% on both, giving 230 by 115; a perpendicular projection onto the diagonal
    // would give 24%. With meta, 237 is 11.85 tenths of 200 and rounds to 12, so 240.
    const Case cases[] = {
        {"right middle",
         FrameRightMiddle,
         {250, 50},
         false,
         false,
         false,
         {0, 0, 250, 100},
         {125, 50}},
        {"right middle, alt: left side mirrored about the centre",
         FrameRightMiddle,
         {250, 50},
         true,
         false,
         false,
         {-50, 0, 300, 100},
         {100, 50}},
        {"right middle, shift: height grows by the width's growth",
         FrameRightMiddle,
         {250, 50},
         false,
         true,
         false,
         {0, -12.5, 250, 125},
         {125, 50}},
        {"bottom-right, shift: along the diagonal",
         FrameBottomRight,
         {260, 100},
         false,
         true,
         false,
         {0, 0, 230, 115},
         {115, 57.5}},
        {"bottom-right, meta: tenths of the start frame",
         FrameBottomRight,
         {237, 100},
         false,
         false,
         true,
         {0, 0, 240, 100},
         {120, 50}},
        {"top middle, only the top moves",
         FrameTopMiddle,
         {77, -20},
         false,
         false,
         false,
         {0, -20, 200, 120},
         {100, 40}},
        {"top-left, alt",
         FrameTopLeft,
         {-20, -10},
         true,
         false,
         false,
         {-20, -10, 240, 120},
         {100, 50}},
        {"left edge past the right side mirrors",
         FrameLeftMiddle,
         {300, 50},
         false,
         false,
         false,
         {300, 0, -100, 100},
         {250, 50}},
    };
    for (const Case &c : cases) {
        // The checks sit in shared helpers, so without the trace a failure would not tell which
        // case it came from.
        SCOPED_TRACE(c.name);
        TransformFrame f = frameOn(Start);
        f.beginOperation(c.zone, f.handlePosition(c.zone), 1.0);
        f.scaleTo(c.to, c.alt, c.shift, c.meta);
        expectCorners(f, c.expected);
        expectNear(f.centre, c.centre, "centre");
    }
}

TEST(TransformFrame, ScalingBelowATwoThousandthOfTheFrameIsRefused)
{
    TransformFrame f = frameOn(Start);
    f.beginOperation(FrameLeftMiddle, QPointF(0, 50), 1.0);
    // 0.05 is a two-thousandth of the width: within it of the right side nothing changes.
    f.scaleTo(QPointF(199.96, 50), false, false, false);
    expectCorners(f, Start);
    // A refused step does not end the operation: this call needs no new beginOperation and leaves
    // a frame about 0.1 wide.
    f.scaleTo(QPointF(199.9, 50), false, false, false);
    EXPECT_NEAR(f.topLeft.x(), 199.9, 1e-9);
}

TEST(TransformFrame, ScalingARotatedFrameKeepsTheHandlesMeaning)
{
    TransformFrame f = frameOn(Start);
    f.prepare(1.0);
    f.rotateBy(M_PI / 2);
    // The "right" side now lies at the bottom; dragging it further down widens the frame.
    f.beginOperation(FrameRightMiddle, f.handlePosition(FrameRightMiddle), 1.0);
    // Read after the turn: the handle, once at (200, 50), is now at (100, 150), so adding 50 to y
    // pulls it straight outwards.
    const QPointF handle = f.handlePosition(FrameRightMiddle);
    f.scaleTo(handle + QPointF(0, 50), false, false, false);
    // The sides are no longer parallel to their original axes, so sizes are taken as corner
    // distances: 200 + 50 along the dragged direction, and 100 unchanged across it.
    EXPECT_NEAR(QLineF(f.topLeft, f.topRight).length(), 250, 1e-9);
    EXPECT_NEAR(QLineF(f.topLeft, f.bottomLeft).length(), 100, 1e-9);
    expectNear(f.topLeft, QPointF(150, -50), "the anchored side stays");
}

TEST(TransformFrame, RotationTurnsTheStartCornersAboutTheStartCentre)
{
    TransformFrame f = frameOn(Start);
    f.prepare(1.0);
    f.rotateBy(M_PI / 2);
    // The top left lies at (-100, -50) from the centre (100, 50). A quarter turn takes (x, y) to
    // (-y, x), so (50, -100), which is (150, -50) in the scene.
    expectNear(f.topLeft, QPointF(150, -50), "topLeft");
    expectNear(f.bottomRight, QPointF(50, 150), "bottomRight");
    expectNear(f.centre, QPointF(100, 50), "centre");
    // Rotations are absolute from the start, not cumulative.
    f.rotateBy(0.0);
    expectCorners(f, Start);
}

TEST(TransformFrame, DistortionMovesACornerIntoPerspectiveOrIsRefused)
{
    TransformFrame f = frameOn(Start);
    f.beginOperation(FrameTopLeft, f.topLeft, 1.0);
    ASSERT_TRUE(f.distortTo(QPointF(20, 10), false, false, false));
    expectNear(f.topLeft, QPointF(20, 10), "grabbed corner");
    expectNear(f.bottomRight, QPointF(200, 100), "opposite corner");
    QTransform map;
    ASSERT_TRUE(f.mapFrom(frameOn(Start).polygon(), map));
    // With three corners fixed, an affine map would force the fourth back to (0, 0), so a top left
    // at (20, 10) needs a projective one.
    EXPECT_EQ(map.type(), QTransform::TxProject);

    // Past the other diagonal the quad would be concave: the last accepted shape stays.
    EXPECT_FALSE(f.distortTo(QPointF(150, 80), false, false, false));
    // On the diagonal from top right to bottom left x / 200 + y / 100 is 1; (150, 80) gives 1.55
    // and so lies beyond it.
    expectNear(f.topLeft, QPointF(20, 10), "kept");
    // Near the opposite corner the diagonals would cross within a tenth of a corner.
    EXPECT_FALSE(f.distortTo(QPointF(140, 28), false, false, false));
    // Here the sum is 0.98, so the quad is still convex, but its diagonals cross only about 2% of
    // the way from the grabbed corner to the opposite one.
    expectNear(f.topLeft, QPointF(20, 10), "kept");
}

TEST(TransformFrame, DistortionOfAnEdgeWithShiftIsAPureShear)
{
    TransformFrame f = frameOn(Start);
    f.beginOperation(FrameTopMiddle, QPointF(100, 0), 1.0);
    ASSERT_TRUE(f.distortTo(QPointF(130, -25), false, true, false));
    // The pointer moved by (30, -25); shift drops the -25 across the edge and keeps the 30 along
    // it.
    expectNear(f.topLeft, QPointF(30, 0), "top slides along itself");
    expectNear(f.topRight, QPointF(230, 0), "top slides along itself");
    expectNear(f.bottomLeft, QPointF(0, 100), "bottom stays");
    // With alt the opposite edge moves the other way.
    TransformFrame g = frameOn(Start);
    g.beginOperation(FrameTopMiddle, QPointF(100, 0), 1.0);
    ASSERT_TRUE(g.distortTo(QPointF(130, -25), true, false, false));
    expectNear(g.topLeft, QPointF(30, -25), "top follows the pointer");
    // The top moved by (30, -25), so the bottom moves by (-30, 25): (200, 100) becomes (170, 125).
    expectNear(g.bottomRight, QPointF(170, 125), "bottom mirrored");
}

TEST(TransformFrame, ThinFramesAreNotApplied)
{
    const QPolygonF initial = frameOn(Start).polygon();
    QTransform map;
    // The limit itself is refused: a height of 0.1 fails while 0.11 passes.
    EXPECT_FALSE(frameOn(QRectF(0, 0, 200, 0.1)).mapFrom(initial, map));
    EXPECT_TRUE(frameOn(QRectF(0, 0, 200, 0.11)).mapFrom(initial, map));
    // Reads the map filled by the accepted call just above, so it must stay ahead of the next
    // mapFrom.
    EXPECT_NEAR(map.map(QPointF(200, 100)).y(), 0.11, 1e-12);
    EXPECT_FALSE(frameOn(QRectF(0, 0, 200, 0)).mapFrom(initial, map));
}

TEST(TransformFrame, NearSegmentMeasuresAtTheSameAbscissa)
{
    const QPointF a(0, 0), b(100, 50);
    EXPECT_TRUE(nearSegment(a, b, QPointF(50, 27.9), 3));
    // At x 50 the segment is at y 25, so the gap is 3.1 and fails. The perpendicular distance
    // would be about 2.8 and pass, which is what tells the two measures apart.
    EXPECT_FALSE(nearSegment(a, b, QPointF(50, 28.1), 3));
    // Only 1 from the end point, yet refused: the tolerance does not lengthen a sloping segment.
    EXPECT_FALSE(nearSegment(a, b, QPointF(-1, 0), 3)) << "before the segment";
    // A vertical segment has no single y at its x, so the sideways distance of 2 has to count
    // instead.
    EXPECT_TRUE(nearSegment(QPointF(0, 0), QPointF(0, 100), QPointF(2, 50), 3)) << "vertical";
    EXPECT_TRUE(nearSegment(a, a, QPointF(1, 1), 3)) << "a point segment";
}

TEST(TransformFrame, HostileInputLeavesTheFrameFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TransformFrame f = frameOn(Start);
    // A zero view scale makes the tolerance infinite; the frame must not take NaN from it.
    f.beginOperation(FrameRight, QPointF(200, 50), 0.0);
    f.scaleTo(QPointF(nan, 50), false, false, false);
    f.scaleTo(QPointF(1e6, 50), false, true, false);
    EXPECT_FALSE(f.distortTo(QPointF(nan, nan), false, false, false));
    f.rotateBy(nan);
    for (const QPointF &p : f.polygon())
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    // The valid drag between the NaN calls must take effect and survive the refused distortion and
    // rotation after it; finite corners alone would also pass if the frame had never moved.
    EXPECT_NEAR(f.topRight.x(), 1e6, 1e-3);

    // A degenerate start frame has no reference map: the previous maps stay in use.
    TransformFrame line = frameOn(QRectF(0, 0, 200, 0));
    line.beginOperation(FrameRightMiddle, QPointF(200, 0), 1.0);
    line.scaleTo(QPointF(300, 0), false, false, false);
    // Only finiteness is required here, not where the flat frame ends up.
    for (const QPointF &p : line.polygon())
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}
