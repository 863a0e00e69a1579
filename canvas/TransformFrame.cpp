/*
 * Reshapes a four-cornered frame while one of its handles is dragged, and yields the transform
 * that carries objects along with it. beginOperation calls prepare, which stores the corners and
 * maps them onto a fixed reference square, and then picks the fixed point and the grabbed point
 * for the zone. scaleTo and distortTo take the pointer into that square, move sides or corners
 * there and map the result back through fromReference, while rotateBy turns the stored corners
 * directly in scene coordinates. The corners are computed from that stored state on each step, so
 * successive calls in one drag replace each other instead of adding up.
 */
#include "canvas/TransformFrame.h"
#include "model/FiniteValues.h"

#include "curves/CurveData.h"

#include <QLineF>

#include <cmath>

namespace {

// The reference square runs from -1000 to 1000 on both axes. The smallest side accepted by
// applyReferenceRect and the shift widths in scaleTo, which are measured about 0, depend on this
// size and position.
constexpr double ReferenceHalf = 1000.0;

bool finiteTransform(const QTransform &t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m13()) &&
           std::isfinite(t.m21()) && std::isfinite(t.m22()) && std::isfinite(t.m23()) &&
           std::isfinite(t.m31()) && std::isfinite(t.m32()) && std::isfinite(t.m33());
}

// Same order as polygon(): quadToQuad pairs corners by index, so another order here would twist
// the map.
QPolygonF cornersOf(const QRectF &r)
{
    return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
}

// The fraction of the way from `from` to `to` at which x lies, measured on the axis where the
// segment is longer.
double fractionOn(const QPointF &x, const QPointF &from, const QPointF &to)
{
    // Dividing by the longer axis keeps the divisor off zero: from (0,0) to (10,2), the point
    // (5,1) gives 5 / 10 = 0.5. Coinciding ends give -1, which lies outside the range distortTo
    // accepts.
    const QPointF d = to - from;
    if (std::abs(d.x()) > std::abs(d.y()))
        return (x.x() - from.x()) / d.x();
    return d.y() != 0.0 ? (x.y() - from.y()) / d.y() : -1.0;
}

// Snaps p to tenths of the grabbed handle's distance from the anchor, per axis with a step.
QPointF snapToTenths(QPointF p, const QPointF &anchor, const QPointF &d)
{
    // For the bottom-right corner d.x is 2000, so a step is 200: with the anchor at -1000, a
    // pointer at 330 is 6.65 steps away, rounds to 7 and lands on 400. A side handle has no
    // distance on one axis, and that coordinate is left alone.
    const double sx = d.x() * 10.0 / 100.0;
    const double sy = d.y() * 10.0 / 100.0;
    if (sx != 0.0)
        p.setX(anchor.x() + std::round((p.x() - anchor.x()) / sx) * sx);
    if (sy != 0.0)
        p.setY(anchor.y() + std::round((p.y() - anchor.y()) / sy) * sy);
    return p;
}

// The coordinate symmetric to `moved` about m, scaled as the grabbed coordinate moved from
// `grabbed` to `to`; unchanged when the grabbed side sits on m.
double mirrored(double m, double to, double grabbed, double opposite)
{
    if (grabbed - m == 0.0)
        return opposite;
    // With m at 0, a side grabbed at 1000 and pulled to 1500 moved by the factor 1.5, so an
    // opposite side at -1000 goes to -1500.
    return m + (to - m) / (grabbed - m) * (opposite - m);
}

} // namespace

QPolygonF TransformFrame::polygon() const
{
    return QPolygonF({topLeft, topRight, bottomRight, bottomLeft});
}

QPointF TransformFrame::handlePosition(int zone) const
{
    // Only the four edge zones use the parameter: at 0.25, a top edge from x = 0 to x = 100 gives
    // x = 25. Until prepare has run it is 0, which yields the edge's first corner.
    const double t = edgeParameter;
    switch (zone) {
    case FrameTopLeft:
        return topLeft;
    case FrameTopRight:
        return topRight;
    case FrameBottomLeft:
        return bottomLeft;
    case FrameBottomRight:
        return bottomRight;
    case FrameTopMiddle:
        return (topLeft + topRight) / 2.0;
    case FrameBottomMiddle:
        return (bottomLeft + bottomRight) / 2.0;
    case FrameLeftMiddle:
        return (topLeft + bottomLeft) / 2.0;
    case FrameRightMiddle:
        return (topRight + bottomRight) / 2.0;
    case FrameCentre:
        return centre;
    case FrameTop:
        return (1.0 - t) * topLeft + t * topRight;
    case FrameLeft:
        return (1.0 - t) * topLeft + t * bottomLeft;
    case FrameBottom:
        return (1.0 - t) * bottomLeft + t * bottomRight;
    case FrameRight:
        return (1.0 - t) * topRight + t * bottomRight;
    default:
        return (topLeft + bottomRight) / 2.0;
    }
}

// The stored start corners and the maps still describe the old shape until prepare runs again.
void TransformFrame::setRect(const QRectF &rect)
{
    topLeft = rect.topLeft();
    topRight = rect.topRight();
    bottomLeft = rect.bottomLeft();
    bottomRight = rect.bottomRight();
    centre = rect.center();
}

void TransformFrame::prepare(double scale)
{
    viewScale = scale;
    startTopLeft = topLeft;
    startTopRight = topRight;
    startBottomLeft = bottomLeft;
    startBottomRight = bottomRight;
    startCentre = centre;
    startPolygon = polygon();
    referenceRect = QRectF(-ReferenceHalf, -ReferenceHalf, 2 * ReferenceHalf, 2 * ReferenceHalf);
    QTransform map;
    // Without a map (a degenerate frame) the previous maps stay in use.
    if (QTransform::quadToQuad(startPolygon, cornersOf(referenceRect), map) &&
        finiteTransform(map) && map.isInvertible()) {
        toReference = map;
        // The centre can lie off the middle of the frame, so its image is kept separately; scaling
        // with alt mirrors about this point.
        referenceCentre = map.map(startCentre);
        fromReference = map.inverted();
        edgeParameter = 0.5;
    }
}

// Zones without a handle of their own, such as the centre or the inside, leave anchor and
// handlePoint as they were; scaleTo and distortTo turn those zones away by their code.
void TransformFrame::beginOperation(int zone, const QPointF &scenePoint, double scale)
{
    prepare(scale);
    code = zone;
    // The reach is 5 units at scale 1 and shrinks in scene units as the view is enlarged: at scale
    // 2 it is 2.5.
    const double tolerance = 5.0 / scale;
    auto edgeAt = [&](const QPointF &a, const QPointF &b) {
        // A press off the edge keeps the parameter prepare left, normally 0.5, so the edge then
        // behaves as if held at its middle.
        if (nearSegment(a, b, scenePoint, tolerance))
            edgeParameter = projectionParameter(a, b, scenePoint);
    };
    const double h = ReferenceHalf;
    switch (zone) {
    case FrameTop:
        edgeAt(topLeft, topRight);
        [[fallthrough]];
    case FrameTopMiddle:
        anchor = QPointF(0, h);
        handlePoint = QPointF(0, -h);
        break;
    case FrameBottom:
        edgeAt(bottomLeft, bottomRight);
        [[fallthrough]];
    case FrameBottomMiddle:
        anchor = QPointF(0, -h);
        handlePoint = QPointF(0, h);
        break;
    case FrameLeft:
        edgeAt(topLeft, bottomLeft);
        [[fallthrough]];
    case FrameLeftMiddle:
        anchor = QPointF(h, 0);
        handlePoint = QPointF(-h, 0);
        break;
    case FrameRight:
        edgeAt(topRight, bottomRight);
        [[fallthrough]];
    case FrameRightMiddle:
        anchor = QPointF(-h, 0);
        handlePoint = QPointF(h, 0);
        break;
    case FrameTopLeft:
        anchor = QPointF(h, h);
        handlePoint = QPointF(-h, -h);
        break;
    case FrameTopRight:
        anchor = QPointF(-h, h);
        handlePoint = QPointF(h, -h);
        break;
    case FrameBottomLeft:
        anchor = QPointF(h, -h);
        handlePoint = QPointF(-h, h);
        break;
    case FrameBottomRight:
        anchor = QPointF(-h, -h);
        handlePoint = QPointF(h, h);
        break;
    default:
        break;
    }
}

void TransformFrame::scaleTo(const QPointF &scenePoint, bool alt, bool shift, bool meta)
{
    const QPointF A = anchor;
    const QPointF d = handlePoint - A;
    // The two points coincide in a frame on which no handle has been grabbed yet; the divisions by
    // d below need them apart.
    if (d.isNull() || !isFinite(scenePoint))
        return;
    const QRectF R = referenceRect;
    const QPointF m = referenceCentre;
    QPointF p = toReference.map(scenePoint);
    // A perspective map can send a finite scene point to infinity, so the result is tested again
    // after mapping.
    if (!isFinite(p))
        return;
    if (meta)
        p = snapToTenths(p, A, d);
    // Projects the pointer onto the line from anchor to handle. For the bottom-right corner, a
    // pointer at (1000,0) has the fractions 1 and 0.5, so k is 0.75 and p becomes (500,500).
    // Because this follows the snapping, averaging two different tenths can end halfway between
    // them.
    if (shift) {
        double k;
        if (d.y() == 0.0)
            k = (p.x() - A.x()) / d.x();
        else if (d.x() == 0.0)
            k = (p.y() - A.y()) / d.y();
        else
            k = ((p.x() - A.x()) / d.x() + (p.y() - A.y()) / d.y()) / 2.0;
        p = A + k * d;
    }
    double left = R.x(), top = R.y(), right = R.x() + R.width(), bottom = R.y() + R.height();
    // With alt the opposite side moves too, so half the size grows by the whole drag instead of
    // half of it. Pulling the top from -1000 to -1400 with shift gives a half width of 1200
    // without alt, matching a height of 2400, and 1400 with alt when the centre is at 0.
    const double f = alt ? 1.0 : 0.5;
    switch (code) {
    case FrameTopLeft:
        if (alt) {
            right = mirrored(m.x(), p.x(), R.x(), right);
            bottom = mirrored(m.y(), p.y(), R.y(), bottom);
        }
        left = p.x();
        top = p.y();
        break;
    case FrameTopRight:
        if (alt) {
            // The old right side is the reference for the mirroring, so this has to come before
            // right is overwritten. The other cases that pass right or bottom as the grabbed side
            // depend on the same order.
            left = mirrored(m.x(), p.x(), right, left);
            bottom = mirrored(m.y(), p.y(), R.y(), bottom);
        }
        right = p.x();
        top = p.y();
        break;
    case FrameBottomLeft:
        if (alt) {
            right = mirrored(m.x(), p.x(), R.x(), right);
            top = mirrored(m.y(), p.y(), bottom, top);
        }
        left = p.x();
        bottom = p.y();
        break;
    case FrameBottomRight:
        if (alt) {
            left = mirrored(m.x(), p.x(), right, left);
            top = mirrored(m.y(), p.y(), bottom, top);
        }
        right = p.x();
        bottom = p.y();
        break;
    case FrameTop:
    case FrameTopMiddle:
        if (alt)
            bottom = mirrored(m.y(), p.y(), R.y(), bottom);
        top = p.y();
        if (shift) {
            // The width grows by what the height grew.
            const double e = std::abs(ReferenceHalf + (-ReferenceHalf - p.y()) * f);
            left = -e;
            right = e;
        }
        break;
    case FrameBottom:
    case FrameBottomMiddle:
        if (alt)
            top = mirrored(m.y(), p.y(), bottom, top);
        bottom = p.y();
        if (shift) {
            const double e = std::abs(ReferenceHalf - (ReferenceHalf - p.y()) * f);
            left = -e;
            right = e;
        }
        break;
    case FrameLeft:
    case FrameLeftMiddle:
        if (alt)
            right = mirrored(m.x(), p.x(), R.x(), right);
        left = p.x();
        if (shift) {
            const double e = std::abs(ReferenceHalf + (-ReferenceHalf - p.x()) * f);
            top = -e;
            bottom = e;
        }
        break;
    case FrameRight:
    case FrameRightMiddle:
        if (alt)
            left = mirrored(m.x(), p.x(), right, left);
        right = p.x();
        if (shift) {
            const double e = std::abs(ReferenceHalf - (ReferenceHalf - p.x()) * f);
            top = -e;
            bottom = e;
        }
        break;
    default:
        return;
    }
    // Not normalised: a side dragged across the opposite one mirrors the frame.
    applyReferenceRect(QRectF(left, top, right - left, bottom - top));
}

bool TransformFrame::distortTo(const QPointF &scenePoint, bool alt, bool shift, bool meta)
{
    const QPointF A = anchor;
    const QPointF d = handlePoint - A;
    if (d.isNull() || !isFinite(scenePoint))
        return false;
    const QRectF R = referenceRect;
    QPointF p = toReference.map(scenePoint);
    if (!isFinite(p))
        return false;
    if (meta)
        p = snapToTenths(p, A, d);
    const double right = R.x() + R.width(), bottom = R.y() + R.height();
    // Row by row, top-left, top-right, bottom-left, bottom-right: unlike polygon(), which goes
    // round the outline.
    QPointF q0(R.x(), R.y()), q1(right, R.y()), q2(R.x(), bottom), q3(right, bottom);

    // A bottom-right corner pulled to (1300,1100) moves by (300,100). Shift keeps only the larger
    // part, (300,0), and alt then sends the top-left corner the other way, to (-1300,-1000).
    auto moveCorner = [&](QPointF &grabbed, QPointF &opposite) {
        QPointF v = p - grabbed;
        if (shift) {
            if (std::abs(v.x()) > std::abs(v.y()))
                v.setY(0);
            else
                v.setX(0);
        }
        grabbed += v;
        if (alt)
            opposite -= v;
    };
    auto moveEdge = [&](QPointF &a, QPointF &b, QPointF &oa, QPointF &ob, const QPointF &startA,
                        const QPointF &startB, bool horizontal) {
        const double t = edgeParameter;
        // The grip point is interpolated in scene coordinates and mapped afterwards, because a
        // perspective map does not keep ratios along a line. Measuring the shift from there keeps
        // the edge from jumping to the pointer when the drag starts.
        const QPointF e = (1.0 - t) * startA + t * startB;
        QPointF v = p - toReference.map(e);
        if (shift) {
            // The edge slides along itself: a pure shear.
            if (horizontal)
                v.setY(0);
            else
                v.setX(0);
        }
        a += v;
        b += v;
        if (alt) {
            oa -= v;
            ob -= v;
        }
    };

    switch (code) {
    case FrameTopLeft:
        moveCorner(q0, q3);
        break;
    case FrameTopRight:
        moveCorner(q1, q2);
        break;
    case FrameBottomLeft:
        moveCorner(q2, q1);
        break;
    case FrameBottomRight:
        moveCorner(q3, q0);
        break;
    case FrameTop:
    case FrameTopMiddle:
        moveEdge(q0, q1, q2, q3, startTopLeft, startTopRight, true);
        break;
    case FrameBottom:
    case FrameBottomMiddle:
        moveEdge(q2, q3, q0, q1, startBottomLeft, startBottomRight, true);
        break;
    case FrameLeft:
    case FrameLeftMiddle:
        moveEdge(q0, q2, q1, q3, startTopLeft, startBottomLeft, false);
        break;
    case FrameRight:
    case FrameRightMiddle:
        moveEdge(q1, q3, q0, q2, startTopRight, startBottomRight, false);
        break;
    default:
        return false;
    }

    const QPointF tl = fromReference.map(q0), tr = fromReference.map(q1),
                  bl = fromReference.map(q2), br = fromReference.map(q3);
    if (!isFinite(tl) || !isFinite(tr) || !isFinite(bl) || !isFinite(br))
        return false;
    // A convex quad whose diagonals cross away from the corners: concave, self-crossing or
    // nearly collapsed quads are refused.
    QPointF x;
    if (QLineF(tl, br).intersects(QLineF(tr, bl), &x) != QLineF::BoundedIntersection)
        return false;
    // For corners (0,0), (10,0), (100,100) and (0,10) the diagonals cross at (5,5), which is 0.95
    // of the way from bottom-right to top-left, so that quad is refused although it is convex.
    const double u = fractionOn(x, br, tl);
    const double u2 = fractionOn(x, bl, tr);
    if (!(u >= 0.1 && u <= 0.9 && u2 >= 0.1 && u2 <= 0.9))
        return false;

    // Taken before the corners change: the centre is carried from the last accepted shape to the
    // new one, not from the start of the drag. If no finite map exists, it stays where it is.
    const QPolygonF before = polygon();
    topLeft = tl;
    topRight = tr;
    bottomLeft = bl;
    bottomRight = br;
    QTransform m;
    if (QTransform::quadToQuad(before, polygon(), m) && isFinite(m.map(centre)))
        centre = m.map(centre);
    return true;
}

// The angle is in radians and counts from the start of the drag, so prepare must have stored the
// corners first. The pivot is the stored centre, and centre itself is not written.
void TransformFrame::rotateBy(double angle)
{
    if (!std::isfinite(angle))
        return;
    QTransform t;
    // QTransform applies the last call first: the pivot goes to the origin, the turn follows, then
    // the pivot returns. About (10,0), a quarter turn takes (20,0) to (10,10).
    t.translate(startCentre.x(), startCentre.y());
    t.rotateRadians(angle);
    t.translate(-startCentre.x(), -startCentre.y());
    topLeft = t.map(startTopLeft);
    topRight = t.map(startTopRight);
    bottomLeft = t.map(startBottomLeft);
    bottomRight = t.map(startBottomRight);
}

void TransformFrame::applyReferenceRect(const QRectF &r)
{
    // A side under a two-thousandth of the frame is refused.
    if (!(std::abs(r.width()) >= 1.0) || !(std::abs(r.height()) >= 1.0))
        return;
    const QRectF &ref = referenceRect;
    const QPointF &rc = referenceCentre;
    // The centre keeps its relative place: at x = 500 it sits at 0.75 of the square, so a
    // rectangle from -1000 with width 3000 puts it at 1250. A negative width works the same way.
    const QPointF c((rc.x() - ref.x()) / ref.width() * r.width() + r.x(),
                    (rc.y() - ref.y()) / ref.height() * r.height() + r.y());
    const QPointF tl = fromReference.map(QPointF(r.x(), r.y()));
    const QPointF tr = fromReference.map(QPointF(r.x() + r.width(), r.y()));
    const QPointF bl = fromReference.map(QPointF(r.x(), r.y() + r.height()));
    const QPointF br = fromReference.map(QPointF(r.x() + r.width(), r.y() + r.height()));
    const QPointF cc = fromReference.map(c);
    // All five points are tested before the first assignment, so the frame changes completely or
    // not at all.
    if (!isFinite(tl) || !isFinite(tr) || !isFinite(bl) || !isFinite(br) || !isFinite(cc))
        return;
    topLeft = tl;
    topRight = tr;
    bottomLeft = bl;
    bottomRight = br;
    centre = cc;
}

// The initial quad must list its corners in the order of polygon(). On failure map is left
// untouched.
bool TransformFrame::mapFrom(const QPolygonF &initialQuad, QTransform &map) const
{
    QTransform m;
    if (initialQuad.size() != 4 || !QTransform::quadToQuad(initialQuad, polygon(), m) ||
        !finiteTransform(m))
        return false;
    const QRectF r = m.map(initialQuad).boundingRect();
    const QRectF p = polygon().boundingRect();
    // For an upright rectangle this is 1/width + 1/height: 100 by 0.1 gives 10.01 and is refused,
    // 100 by 0.2 gives 5.01 and passes.
    const double thinness = (r.width() + r.height()) / (p.width() * p.height());
    if (!(thinness < 10.0))
        return false;
    map = m;
    return true;
}

bool nearSegment(const QPointF &a, const QPointF &b, const QPointF &p, double tolerance)
{
    const QPointF d = b - a;
    // Stays 0 when a and b coincide, so the test becomes the distance to that one point.
    double h = 0.0;
    if (std::abs(d.x()) > std::abs(d.y()))
        h = (p.x() - a.x()) / d.x();
    else if (d.y() != 0.0)
        h = (p.y() - a.y()) / d.y();
    // The tolerance does not extend past the ends: on a segment from (0,0) to (100,0), the point
    // (-1,0) is not near.
    if (!(h >= 0.0 && h <= 1.0))
        return false;
    return QLineF(p, a + h * d).length() < tolerance;
}
