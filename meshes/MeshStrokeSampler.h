#pragma once

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/WidthReader.h"

#include <QPointF>
#include <QVector>

#include <cmath>

// The geometry that the free mesh's PostScript writer and its painter share: a generated stroke's
// samples (centre pushed along the normal by the width function's offset, half width), the
// rounded caps and the walk of a visible interval that builds a filled outline.
//
// A sampler reads the stroke and its width function without writing either: the strokes belong to
// the render thread, and the preview paints them on a thread of its own.
namespace MeshStroke {

// Hard caps for geometry from damaged files: a huge length or width must not turn into millions
// of samples.
constexpr int MaxSamplesPerSegment = 1 << 14;
constexpr int MaxSamplesPerStroke = 1 << 18;
constexpr int MaxZigzagSamples = 1 << 17;
// Points; a page is a few thousand at most.
constexpr double FarCoordinate = 1e7;
bool saneSegment(const CubicSegment &s);
// Outline fitting steps per fitted input point (far above what real outlines need).
constexpr int MaxFitStepsPerPoint = 64;
// Outline fitting steps of one stroke in all (a long stroke at 2400 dpi takes some tens of
// thousands).
constexpr int MaxFitStepsPerStroke = 1 << 20;

// The cap profile: nine values sqrt(1 - S²) with S = 1 - (1 - j/8)², j = 0 … 8.
const double *profile9();
// The round-cap profile of the zigzag: sqrt(1 - (i/100)²), i = 0 … 100.
const double *circleProfile();

// The resolution the mesh samples at: the document installed on the canvas, or `fallback` when
// there is none (or it has no usable resolution).
double canvasPixelsPerPoint(double fallback);

struct Sample
{
    QPointF point;  // on the stroke
    QPointF centre; // point + offset × normal
    QPointF normal; // unit normal (dy, −dx) of the stroke's direction
    double half = 0.0;
    double offset = 0.0;

    QPointF left() const { return centre + half * normal; }
    QPointF right() const { return centre - half * normal; }
    QPointF forward() const { return QPointF(-normal.y(), normal.x()); }
    QPointF backward() const { return QPointF(normal.y(), -normal.x()); }
};

class Sampler
{
public:
    // False when the stroke has no segment, or a segment that is not a number or lies farther
    // than FarCoordinate from the origin (damaged files): such strokes are not drawn at all.
    // The width function is read when the stroke has one in effect.
    bool load(const CurveData &stroke);

    int segmentCount() const { return curve.count; }
    bool hasWidth() const { return width.valid(); }
    // Reads the width function so that its end meets its start (whole closed strokes).
    void setJoinedWidthEnds(bool on) { joinedEnds = on; }
    bool joinsWidthEnds() const { return joinedEnds; }

    // The sample at local parameter u of segment s, the width function read at
    // (s + u) × Nw / divisor.
    Sample at(int segment, double u, double divisor);
    // The sample at curve parameter t: segment floor(t), or the last one at 1 for t = N.
    Sample atParameter(double t, double divisor);
    // Walking the curve through the evaluator (normal from the curve at t, as the line writers
    // read it).
    Sample onCurve(double t, double divisor);
    // (offset, full width) at a parameter of the width function.
    QPointF widthAt(double t);
    // The same from the nearest node, where nodes lie far closer than the reads.
    QPointF widthNear(double t);
    // The largest full width of the width function's nodes (0 without one).
    double maxWidth() const;

    const CubicSegment &segment(int s) const { return curve.segments.at(s); }
    double length(int chords) const;

    CurveSegments curve;
    WidthReader width;
    const CurveData *widthCurve = nullptr;
    bool closed = false;

private:
    bool joinedEnds = false;
};

// The seventeen points of a rounded cap at a sample: from the left point through the tip (half
// width out along `direction`) to the right point.
void capPoints(const Sample &sample, const QPointF &direction, QPointF out[17]);

// The walk of one visible interval [a, b] of a filled outline: samples along every segment at
// `perPoint` samples per unit of length (4-chord segment lengths), at least one per segment; a
// zero-length segment adds none. `piece(left, right)` receives each segment's side points;
// `cap(points, atEnd)` each cap (only when `caps` and the half width there exceeds 0.001).
template <class Piece, class Cap>
void walkOutlineInterval(Sampler &sampler, double a, double b, bool caps, double perPoint,
                         QVector<QPointF> &left, QVector<QPointF> &right, Piece piece, Cap cap)
{
    const int N = sampler.segmentCount();
    const double divisor = N;
    // Bounds from a damaged file may lie outside the curve or be no numbers.
    if (!(a <= b) || N <= 0)
        return;
    a = std::max(0.0, std::min(a, double(N)));
    b = std::max(0.0, std::min(b, double(N)));
    const auto roundEnd = [&](double t, bool atEnd) {
        const Sample s = sampler.atParameter(t, divisor);
        if (s.half > 0.001) {
            QPointF points[17];
            capPoints(s, atEnd ? s.forward() : s.backward(), points);
            cap(points, atEnd);
        }
    };
    if (caps)
        roundEnd(a, false);
    int budget = MaxSamplesPerStroke;
    double t = a;
    while (t <= b && budget > 0) {
        int s = int(std::floor(t));
        double u0 = t - s;
        if (s >= N) {
            s = N - 1;
            u0 = 1.0;
        }
        const double u1 = b >= s + 1 ? 1.0 : b - s;
        const double len = sampler.segment(s).length(4);
        if (len > 0.0) {
            double m = len * perPoint;
            if (!(m <= MaxSamplesPerSegment))
                m = MaxSamplesPerSegment;
            const double step = 1.0 / std::max(1.0, m);
            left.clear();
            right.clear();
            double last = u0;
            for (double u = u0; u <= u1 && budget > 0; u += step, --budget) {
                const Sample sample = sampler.at(s, u, divisor);
                left.append(sample.left());
                right.append(sample.right());
                last = u;
            }
            // Stepping by a sum of fractions misses the end of the stretch by up to a step; the
            // outline reaches it, so a stroke is not shortened at every cut.
            if (u1 - last > 1e-9 && budget > 0) {
                const Sample sample = sampler.at(s, u1, divisor);
                left.append(sample.left());
                right.append(sample.right());
            }
            piece(left, right);
        }
        t = s + u1;
        if (t >= b)
            break;
    }
    if (caps)
        roundEnd(b, true);
}

// The stroke behind a handle when it is a curve.
inline const CurveData *strokeCurve(const vxGraphics &object)
{
    return isCurve(object) ? object.as<CurveData>() : nullptr;
}

// The drawn stretches of a stroke (interval set 6), read without growing the stroke's list of
// sets; none when the stroke has no such set.
const IntervalSet &visibleIntervals(const CurveData &stroke);

} // namespace MeshStroke

// The stroke at an index of a template; a kind that places one shared stroke in many places
// gives a copy mapped to its place, so that the shared shape never moves.
vxGraphics templateChildAt(const vxGraphics &templ, int index);
