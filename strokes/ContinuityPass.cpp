#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/ContinuityPixelSpace.h"
#include "strokes/PictureSampler.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this many samples a stroke is sampled no finer: only a damaged curve (huge or not a
// number) gets that long, and its length must not decide how long the pass runs.
constexpr double maxSamples = 1 << 20;

int segmentsOf(const CurveData *curve)
{
    int index = 0;
    int count = 0;
    CubicSegment s;
    while (curve->nextSegment(index, s))
        ++count;
    return count;
}

// Whether the raster mask lets a stroke through at a position in source-picture pixels.
struct MaskTest
{
    const QImage *maskImage = nullptr;
    const QImage *target = nullptr;
    QRectF rect;
    bool invert = false;

    bool on() const { return maskImage != nullptr; }

    bool visible(const QPointF &pixel) const
    {
        if (!maskImage)
            return true;
        if (!rect.contains(pixel))
            return invert;
        // The mask picture is as large as its rectangle; a position on the rectangle's far edge
        // reads the last pixel rather than one beyond it.
        const int qx = std::clamp(int(pixel.x() - rect.left()), 0, maskImage->width() - 1);
        const int qy = std::clamp(int(pixel.y() - rect.top()), 0, maskImage->height() - 1);
        const int maskAlpha = PictureSampler::alphaAt(*maskImage, qx, qy, 0);
        // Without a target image (or beyond it) the target hides nothing.
        const int targetAlpha =
            PictureSampler::alphaAt(target, int(pixel.x()), int(pixel.y()), 255);
        return std::max(maskAlpha, 255 - targetAlpha) < 240;
    }
};

// A run of consecutive samples, recorded once it spans two of them.
struct Run
{
    double start = 0.0;
    double end = 0.0;
    bool started = false;
    bool ended = false;

    void extend(double t)
    {
        if (!started) {
            start = t;
            started = true;
        } else {
            end = t;
            ended = true;
        }
    }
    void close(IntervalSet &set)
    {
        if (started && ended)
            intervalsUnite(set, start, end);
        started = ended = false;
    }
};

// Moves an interval bound onto the mask edge near it. `step` points outwards (negative for a
// start). Outwards to the first closed position; when the bound itself is closed (it was found
// with the displaced point and this test uses the pixel centre), inwards to the first open one,
// so an edge on either side lands within half a step. Counted steps keep the walk finite
// whatever the parameters; positions outside [lowest, highest] are not tried.
template <typename Open>
double edgeNear(const Open &open, double bound, double step, int steps, double lowest,
                double highest)
{
    const double direction = open(bound) ? 1.0 : -1.0;
    for (int j = 1; j <= steps; ++j) {
        const double x = bound + direction * j * step;
        if (x < lowest || x > highest)
            break;
        if (open(x) != (direction > 0))
            return x - direction * step / 2.0;
    }
    return bound;
}

} // namespace

void StrokesTemplateData::applyContinuity(StrokesRenderContext &context,
                                          const QVector<vxGraphics> &strokes,
                                          QVector<vxGraphics> &out)
{
    if (!(passMask & Invalidation::PassContinuity) || strokes.isEmpty())
        return;
    // With the gathers' cut on, only the stretches inside the visible gather parts stay.
    const auto limitToEdges = [&context](const vxGraphics &stroke, IntervalSet &set) {
        const CurveData *c = stroke.as<CurveData>();
        if (context.clipToEdges && c->intervalSets.size() > 3 && !c->intervalSets.at(3).isEmpty())
            intervalsIntersect(set, c->intervalSets.at(3));
    };

    MaskTest mask;
    if (context.mask && context.mask->mask_enabled && context.mask->maskPicture) {
        const QImage &maskImage = PictData::image(context.mask->maskPicture);
        if (!maskImage.isNull()) {
            mask.maskImage = &maskImage;
            mask.target = context.image;
            mask.rect = context.mask->mask_map_rect;
            mask.invert = context.mask->invert_mask;
        }
    }

    if (uplimit == 0 && downlimit == 255 && !mask.on()) {
        for (const vxGraphics &stroke : strokes) {
            CurveData *curve = isCurve(stroke) ? stroke.as<CurveData>() : nullptr;
            if (!curve || curve->nodeCount() < 2)
                continue;
            const int segments = segmentsOf(curve);
            if (segments == 0)
                continue;
            IntervalSet whole = makeInterval(0.0, segments);
            limitToEdges(stroke, whole);
            if (whole.isEmpty())
                continue;
            CurveData::setIntervalSet(stroke, 0, whole);
            out.append(stroke);
        }
        return;
    }

    ContinuityPixelSpace space;
    space.setUp(context.sourcePicture, continuity_pict);
    const vxGraphics &picture = continuity_pict && !PictData::image(continuity_pict).isNull()
                                    ? continuity_pict
                                    : context.sourcePicture;
    const QImage &image = PictData::image(picture);
    const bool readsPixels = channel_mode >= 0 && channel_mode <= 2;
    const double thicknessMin = vEnvironment::thicknessMin();
    const double density = std::max(context.pixelsPerPoint, 1);

    IntervalSet kept;
    IntervalSet visible;
    IntervalSet moved;
    CurveSegments evaluator;
    CurveSegments widths;

    for (const vxGraphics &stroke : strokes) {
        if (context.cancelled())
            return;
        CurveData *curve = isCurve(stroke) ? stroke.as<CurveData>() : nullptr;
        if (!curve || curve->nodeCount() < 2)
            continue;
        const vxGraphics widthFunction = curve->widthFunction();
        if (!isCurve(widthFunction) || widthFunction.as<CurveData>()->nodeCount() < 1)
            continue;
        evaluator = CurveSegments(stroke);
        const int S = evaluator.count;
        if (S == 0)
            continue;
        widths = CurveSegments(widthFunction);
        const int Sw = widths.count;
        // A width function of a single node has no segment to evaluate: its node holds for the
        // whole stroke.
        CurveNode onlyWidth;
        if (Sw == 0)
            widthFunction.as<CurveData>()->nodeAt(0, onlyWidth);

        const double length = curve->length(5);
        const double wanted = length * density;
        int n = std::isfinite(wanted) ? int(std::min(wanted, maxSamples)) : 2;
        n = std::max(n, 2);
        const CurveNode &first = curve->nodes.first();
        const CurveNode &last = curve->nodes.last();
        if (std::hypot(first.x - last.x, first.y - last.y) < 0.0001)
            ++n;

        kept.clear();
        visible.clear();
        Run keptRun;
        Run visibleRun;
        for (int i = 0; i <= n; ++i) {
            const double t = double(S) * i / n;
            QPointF point = evaluator.pointAt(t);
            QPointF pixel = space.pixelOf(point);
            if (!space.contains(pixel))
                continue;
            const QPointF w = Sw > 0 ? widths.pointAt(double(Sw) * i / n) : onlyWidth.point();
            if (enbl_basrelief) {
                const QPointF normal = evaluator.normalAt(t, 0.001);
                point += normal * (w.x() / 0.001);
                pixel = space.pixelOf(point);
            }
            bool keep = false;
            if (mask.visible(space.source.pixelOf(point))) {
                visibleRun.extend(t);
                if (space.contains(pixel)) {
                    const QRgb value = readsPixels ? space.pixelValue(image, pixel) : 0xffffffu;
                    const int grey = PictureSampler::grey(value, channel_invert);
                    const int tested = invert_cont ? grey : 255 - grey;
                    keep = uplimit <= tested && tested <= downlimit && w.y() >= thicknessMin;
                }
            } else {
                visibleRun.close(visible);
            }
            if (keep)
                keptRun.extend(t);
            else
                keptRun.close(kept);
        }
        visibleRun.close(visible);
        keptRun.close(kept);

        if (mask.on() && !kept.isEmpty()) {
            const double step0 = S * 0.1 / n;
            const auto open = [&](double x) {
                return mask.visible(space.source.pixelOf(evaluator.pointAt(x)) + QPointF(0.5, 0.5));
            };
            moved.clear();
            for (int k = 0; k + 1 < kept.size(); k += 2) {
                double start = kept.at(k);
                double end = kept.at(k + 1);
                // Two sweeps, the second ten times finer, each reaching 20 coarse steps out.
                for (int sweep = 0, steps = 20; sweep < 2; ++sweep, steps *= 10) {
                    const double step = sweep == 0 ? step0 : step0 / 10.0;
                    start = edgeNear(open, start, -step, steps, 0.0, end);
                    end = edgeNear(open, end, step, steps, start, double(S));
                }
                start = std::clamp(start, 0.0, double(S));
                end = std::clamp(end, start, double(S));
                intervalsUnite(moved, start, end);
            }
            std::swap(kept, moved);
        }

        limitToEdges(stroke, kept);
        if (!kept.isEmpty()) {
            CurveData::setIntervalSet(stroke, 0, kept);
            CurveData::setIntervalSet(stroke, 1, visible);
            out.append(stroke);
        }
    }
}
