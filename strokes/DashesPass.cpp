#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/PiecewiseLinearFunction.h"
#include "model/PictData.h"
#include "strokes/ContinuityPixelSpace.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double dashPointsPerMm = 2.83465;
// Sampling a kept stretch once per point stops here: only a damaged curve is longer, and its
// length must not decide how long the pass runs or how much it allocates.
constexpr double maxDashSamples = 1 << 20;
// Periods are not made shorter than half a point: finer dashes cannot be drawn, and a tiny
// dash length typed in would otherwise ask for millions of gaps.
constexpr int periodsPerSample = 2;

// Reads the lightness of stroke points for the dashes: the dashes picture in the continuity
// picture's pixel space, with the stroke's width profile lightening it.
struct DashSampler
{
    const StrokesTemplateData *owner = nullptr;
    ContinuityPixelSpace space;
    const QImage *image = nullptr;
    CurveSegments stroke;
    CurveSegments profile;
    bool hasProfile = false;

    // Loads the stroke (and its profile); false when it has no segment to walk.
    bool load(const vxGraphics &curve)
    {
        stroke = CurveSegments(curve);
        const vxGraphics profileCurve = GraphFuncData::widthProfile(curve);
        hasProfile = false;
        if (isCurve(profileCurve)) {
            profile = CurveSegments(profileCurve);
            hasProfile = profile.count > 0;
        }
        return stroke.count > 0;
    }

    // J in [0, 1): 0 up to the white-down limit, growing towards 1 for light points.
    double lightness(double t)
    {
        const QPointF pixel = space.pixelOf(stroke.pointAt(t));
        // Outside the picture reads as a dark blue, so dashes there keep the dark period.
        QRgb value = space.contains(pixel) ? space.pixelValue(*image, pixel) : QRgb(128);
        int b = PictureSampler::grey(value, owner->channel_invert);
        if (owner->invert_dotted)
            b = 255 - b;
        if (hasProfile) {
            const double h = profile.pointAt(profile.count * t / stroke.count).y();
            if (h > 0.0)
                b = int((255 - b) * (1.0 - h) + b);
        }
        const int c = owner->white_down_limit;
        return b > c ? double(b - c) / (256.0 - c) : 0.0;
    }
};

// Arc length of the stroke between parameters u <= v, five chords per segment.
double arcLength(const CubicSegmentList &segments, double u, double v)
{
    const int n = segments.size();
    u = std::clamp(u, 0.0, double(n));
    v = std::clamp(v, 0.0, double(n));
    if (n == 0 || v <= u)
        return 0.0;
    int ku = std::min(int(u), n - 1);
    const double fu = u - ku;
    int kv = std::min(int(v), n - 1);
    double fv = v - kv;
    if (fv == 0.0 && kv > ku) {
        --kv;
        fv = 1.0;
    }
    if (ku == kv)
        return segments.at(ku).subSegment(fu, fv).length(5);
    double w = segments.at(ku).subSegment(fu, 1.0).length(5);
    for (int k = ku + 1; k < kv; ++k)
        w += segments.at(k).length(5);
    return w + segments.at(kv).subSegment(0.0, fv).length(5);
}

} // namespace

void StrokesTemplateData::applyDashes(StrokesRenderContext &context)
{
    if (childList().isEmpty())
        return;

    // A negative length is no length; a period of no length cannot be laid out, and the
    // stretches then stay solid.
    const double blackDark = std::max(black_max_len, 0.0) * dashPointsPerMm;
    const double whiteDark = std::max(white_min_const_len, 0.0) * dashPointsPerMm;
    const double whiteLight = std::max(white_max_len, 0.0) * dashPointsPerMm;
    const double blackLight = std::max(black_min_constlen, 0.0) * dashPointsPerMm;
    const double D = whiteDark + blackDark;
    const double E = whiteLight + blackLight;
    const bool periodsUsable = std::isfinite(D) && std::isfinite(E) && D > 0.0 && E > 0.0;
    const double fD = periodsUsable ? whiteDark / D : 0.0;
    const double fE = periodsUsable ? whiteLight / E : 0.0;
    const double Pmax = std::max(D, E);
    const double Pmin = std::min(D, E);

    DashSampler sampler;
    sampler.owner = this;
    sampler.space.setUp(context.sourcePicture, continuity_pict);
    const vxGraphics &dashesPicture = dashes_pict ? dashes_pict : context.sourcePicture;
    sampler.image = &PictData::image(dashesPicture);

    PiecewiseLinearFunction positions;
    QVector<double> lightnessAt;
    IntervalSet kept;
    IntervalSet gaps;

    for (const vxGraphics &curve : childList()) {
        if (!isCurve(curve) || curve.as<CurveData>()->nodeCount() < 2)
            continue;
        const IntervalSet &continuity = CurveData::intervalSet(curve, 0);
        if (continuity.isEmpty())
            continue;
        IntervalSet dashes = CurveData::intervalSet(curve, 2);
        if (!dashes.isEmpty())
            intervalsIntersect(dashes, continuity);
        if (periodsUsable && !dashes.isEmpty() && sampler.load(curve)) {
            kept = dashes;
            for (int k = 0; k + 1 < kept.size(); k += 2) {
                const double u = kept.at(k);
                const double v = kept.at(k + 1);
                const double w = arcLength(sampler.stroke.segmentList(), u, v);
                if (!(w >= Pmax) || !std::isfinite(w))
                    continue;
                // One sample per point; at least the two ends, so the step is defined.
                const int B = std::max(1, int(std::lround(std::min(w, maxDashSamples))));
                positions.clear();
                lightnessAt.resize(B + 1);
                double sum = 0.0;
                for (int F = 0; F <= B; ++F) {
                    const double G = u + F * (v - u) / B;
                    const double J = sampler.lightness(G);
                    lightnessAt[F] = J;
                    sum += (1.0 - J) * E + J * D;
                    positions.append(QPointF(sum, G));
                }
                if (!positions.isValid())
                    continue;

                const double lo = (B + 1) * Pmin;
                const double hi = (B + 1) * Pmax;
                const int nA = int(w / Pmax);
                const int nB = int(w / Pmin);
                int count = hi > lo ? int((1.0 - (sum - lo) / (hi - lo)) * (nA - nB) + nB) : nA;
                count = std::min(count, periodsPerSample * (B + 1));
                if (count <= 0)
                    continue;

                const double first = (1.0 - lightnessAt[0]) * E + lightnessAt[0] * D;
                const double K = (sum - first) / count;
                const double ymin = positions.minY();
                const double ymax = positions.maxY();
                gaps.clear();
                for (int j = 0; j < count; ++j) {
                    const double p0 = positions.value(first + j * K);
                    const double p1 = positions.value(first + (j + 1) * K);
                    const double m = (p0 + p1) / 2.0;
                    // The lightness in the middle of the period, between the samples around it.
                    const double at = std::clamp((m - ymin) * B / (ymax - ymin), 0.0, double(B));
                    const int f = std::min(int(at), B - 1);
                    const double Q =
                        lightnessAt[f] + (lightnessAt[f + 1] - lightnessAt[f]) * (at - f);
                    if (Q > 0.0 || white_down_limit == 0) {
                        const double g = ((1.0 - Q) * fD + Q * fE) * (p1 - p0) / 2.0;
                        intervalsUnite(gaps, m - g, m + g);
                    }
                }
                intervalsSubtractAll(dashes, gaps);
            }
        }
        CurveData::setIntervalSet(curve, 2, dashes);
    }
}
