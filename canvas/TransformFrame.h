#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

// Zones of the transform frame as bit flags: a row (1 top, 2 vertical middle, 4 bottom) combined
// with a column (16 left, 32 horizontal middle, 64 right). The nine handles are the combinations;
// 1, 4, 16 and 64 alone are the edges. 128 (inside: move) and 256 (rotation band) are the
// control's own zones.
using TransformFrameControls = int;
enum TransformFrameZone : int {
    FrameTop = 1,
    FrameVMiddle = 2,
    FrameBottom = 4,
    FrameLeft = 16,
    FrameHMiddle = 32,
    FrameRight = 64,
    FrameTopLeft = 17,
    FrameTopMiddle = 33,
    FrameTopRight = 65,
    FrameLeftMiddle = 18,
    FrameCentre = 34,
    FrameRightMiddle = 66,
    FrameBottomLeft = 20,
    FrameBottomMiddle = 36,
    FrameBottomRight = 68,
    FrameInside = 128,
    FrameRotate = 256,
};

// The geometry of the transform frame: four corners and a centre handle in scene coordinates,
// and the state of the drag in progress. Scaling and distortion work in a reference square onto
// which the frame, as it was when the drag began, is mapped projectively: there every side is
// axis-parallel, so "the top side" or "the bottom-right corner" keep their meaning on a frame
// that is already rotated, sheared or in perspective.
//
// A plain value type (copied whole); GUI thread, like the control that owns it.
struct TransformFrame
{
    QPointF topLeft, topRight, bottomLeft, bottomRight;
    QPointF centre;
    QPointF startTopLeft, startTopRight, startBottomLeft, startBottomRight;
    QPointF startCentre;
    QRectF referenceRect;
    QPointF referenceCentre;
    QTransform toReference;
    QTransform fromReference;
    QPointF anchor;
    QPointF handlePoint;
    double edgeParameter = 0.0;
    double viewScale = 0.0;
    int code = 0;
    QPolygonF startPolygon;

    // topLeft, topRight, bottomRight, bottomLeft.
    QPolygonF polygon() const;
    QPointF handlePosition(int zone) const;
    // Puts the corners on a rectangle, the centre on its middle.
    void setRect(const QRectF &rect);

    void prepare(double scale);
    void beginOperation(int zone, const QPointF &scenePoint, double scale);
    void scaleTo(const QPointF &scenePoint, bool alt, bool shift, bool meta);
    // False when the distorted quad is refused (the frame keeps its last accepted shape).
    bool distortTo(const QPointF &scenePoint, bool alt, bool shift, bool meta);
    void rotateBy(double angle);
    void applyReferenceRect(const QRectF &rect);

    // The map from an initial quad onto the current frame, as the control applies it to its
    // objects. False when there is none, when it is not finite, or when the frame is too thin to
    // be applied: (R.width + R.height) / (P.width * P.height) of 10 or more, R the initial quad
    // mapped and P the frame's bounds.
    bool mapFrom(const QPolygonF &initialQuad, QTransform &map) const;
};

// Whether p lies within the tolerance of the segment a-b, measured at the segment's point of the
// same x (or y, for a steep segment), not perpendicularly.
bool nearSegment(const QPointF &a, const QPointF &b, const QPointF &p, double tolerance);
