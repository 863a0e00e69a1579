#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/IntervalSet.h"
#include "curves/WidthReader.h"
#include "model/ClassIds.h"
#include "model/GeometryFunctions.h"
#include "model/PictData.h"
#include "strokes/CurvePiece.h"
#include "strokes/MaskCutScratch.h"
#include "strokes/PictureSampler.h"
#include "strokes/PieceOverlap.h"
#include "strokes/StrokeUnits.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLineF>
#include <QLoggingCategory>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

// The piece counts and time of every cut, for tuning the band filter; off unless enabled.
Q_LOGGING_CATEGORY(lcMaskCut, "tessarin.strokes.maskcut", QtInfoMsg)

namespace {

// Half the width of the band drawn along the cutting curves, in document units.
constexpr double BandHalfWidth = 2.5;
// The band is never drawn wider than this on each side, in pixels: on a picture with many
// pixels per point, stroke pieces longer than the band join the sweep without a look.
constexpr double MaxBandPixels = 32.0;
// Crossings at a smaller |sine| than this are shallow: the stroke is thinned onto the curve.
constexpr double ShallowSine = 0.7;
// Coordinates past this (in points) come only from damaged files; such curves cut nothing.
constexpr double MaxCutCoordinate = 1e9;
// A band image of more pixels than this is not made; every candidate piece then joins the sweep.
constexpr qint64 MaxScratchPixels = qint64(1) << 29;

bool sensibleNodes(const CurveData &curve)
{
    for (const CurveNode &node : curve.nodes) {
        if (!(std::abs(node.x) <= MaxCutCoordinate) || !(std::abs(node.y) <= MaxCutCoordinate))
            return false;
    }
    return true;
}

// A cutting curve as the piece functions read it, or null for what cannot cut: not a curve,
// fewer than two nodes, or coordinates that are not numbers or absurdly large. Curve kinds other
// than the plain curve (rounded-rectangle masks, for one) are read through a plain copy.
vxGraphics readableCurve(const vxGraphics &object)
{
    auto *curve = object ? dynamic_cast<CurveData *>(object.data()) : nullptr;
    if (!curve || curve->nodeCount() < 2 || !sensibleNodes(*curve))
        return {};
    if (isCurve(object))
        return object;
    const vxGraphics copy =
        CurveData::fromNodes(curve->nodes, curve->closed, curve->penColor(), curve->brushColor());
    copy->caption = curve->caption;
    return copy;
}

// Distance from p to the segment a-b: to the foot of the perpendicular when it falls strictly
// between the ends, else to the nearer end.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    if (length2 > 0.0) {
        const double u = ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / length2;
        if (u > 0.0 && u < 1.0) {
            const QPointF foot = a + u * d;
            return std::hypot(p.x() - foot.x(), p.y() - foot.y());
        }
    }
    return std::min(std::hypot(p.x() - a.x(), p.y() - a.y()),
                    std::hypot(p.x() - b.x(), p.y() - b.y()));
}

// The pixels near the cutting curves, in the source picture's pixel space: a stroke piece that
// meets no marked pixel cannot cross a cutting piece and stays out of the crossing sweep.
//
// The test is sound, not a guess: the band reaches `half` pixels from every cutting chord, and a
// stroke chord no longer than half - 1 that crosses a cutting chord has both ends within its own
// length of the crossing, so at least one end lies in the band even after rounding to a pixel.
// Longer chords, ends outside the picture and pictures without pixels join untested. Tested
// pixels are never changed, so any number of strokes may cross at the same pixels.
class BandImage
{
public:
    BandImage(MaskCutScratch *scratch, const vxGraphics &sourcePicture)
    {
        if (!scratch || !sampler.setSource(sourcePicture))
            return;
        const QImage &image = PictData::image(sourcePicture);
        if (qint64(image.width()) * image.height() > MaxScratchPixels ||
            !scratch->fit(image.width(), image.height()))
            return;
        const QTransform &m = sampler.toPixels();
        const double scale = std::max(std::hypot(m.m11(), m.m12()), std::hypot(m.m21(), m.m22()));
        if (!(scale > 0.0) || !std::isfinite(scale))
            return;
        half = std::min(BandHalfWidth * scale, MaxBandPixels) + 1.0;
        image_ = scratch;
    }
    ~BandImage()
    {
        if (image_)
            image_->clearMarked();
    }

    bool on() const { return image_ != nullptr; }

    void draw(const CurvePiece &piece)
    {
        const QPointF a = sampler.pixelOf(QPointF(piece.x0, piece.y0));
        const QPointF b = sampler.pixelOf(QPointF(piece.x1, piece.y1));
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
            !std::isfinite(b.y()))
            return;
        // Square caps reach half-width past the ends in both directions.
        const double reach = half * M_SQRT2;
        const double left = std::max(std::min(a.x(), b.x()) - reach, 0.0);
        const double right = std::min(std::max(a.x(), b.x()) + reach, image_->width - 1.0);
        const double top = std::max(std::min(a.y(), b.y()) - reach, 0.0);
        const double bottom = std::min(std::max(a.y(), b.y()) + reach, image_->height - 1.0);
        if (left > right || top > bottom)
            return;
        const int x0 = int(std::ceil(left));
        const int x1 = int(std::floor(right));
        const int y0 = int(std::ceil(top));
        const int y1 = int(std::floor(bottom));
        if (x0 > x1 || y0 > y1)
            return;
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double length = std::hypot(dx, dy);
        const double ux = length > 0.0 ? dx / length : 1.0;
        const double uy = length > 0.0 ? dy / length : 0.0;
        unsigned char *pixels = image_->pixels.data();
        for (int y = y0; y <= y1; ++y) {
            unsigned char *row = pixels + qsizetype(y) * image_->width;
            const double qy = y - a.y();
            for (int x = x0; x <= x1; ++x) {
                const double qx = x - a.x();
                const double along = qx * ux + qy * uy;
                const double across = std::abs(qx * uy - qy * ux);
                if (across <= half && along >= -half && along <= length + half)
                    row[x] = 1;
            }
        }
        image_->marked |= QRect(QPoint(x0, y0), QPoint(x1, y1));
    }

    // Whether the chord between two page points may cross a cutting chord.
    bool mayCross(const QPointF &from, const QPointF &to) const
    {
        const QPointF a = sampler.pixelOf(from);
        const QPointF b = sampler.pixelOf(to);
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double safe = half - 1.0;
        if (!(dx * dx + dy * dy <= safe * safe))
            return true;
        return marked(a) || marked(b) || marked((a + b) / 2.0);
    }

private:
    // Marked, or outside the picture where nothing is known.
    bool marked(const QPointF &p) const
    {
        // Nearest pixel: the coordinates are tested before they are turned into integers.
        const double x = p.x() + 0.5;
        const double y = p.y() + 0.5;
        if (!(x >= 0.0 && y >= 0.0 && x < image_->width && y < image_->height))
            return true;
        return image_->pixels[qsizetype(y) * image_->width + qsizetype(x)] != 0;
    }

    PictureSampler sampler;
    MaskCutScratch *image_ = nullptr;
    double half = 0.0;
};

struct StrokeCut
{
    vxGraphics handle;
    CurveData *curve = nullptr;
    CurveSegments segments;
    std::vector<double> cuts;
    bool thinned = false;
};

class MaskCut
{
public:
    MaskCut(StrokesTemplateData &owner, StrokesRenderContext &context)
        : owner(owner), context(context)
    {
        mask.setFillRule(Qt::OddEvenFill);
        joined.setFillRule(Qt::OddEvenFill);
    }

    void run(const QVector<vxGraphics> &strokes)
    {
        collectCutters(context.maskCurves, joined);
        collectCutters(context.templateMaskCurves, mask);
        if (rectCutters.isEmpty() && cutting.isEmpty())
            return;
        collectStrokes(strokes);
        for (const vxGraphics &rect : qAsConst(rectCutters)) {
            for (const StrokeCut &s : table)
                rectSideCrossings(rect, s.handle, 2, 1, 1, 1, crossings);
        }
        if (!cutting.isEmpty())
            crossPieceCutters();
        for (const CurveCrossing &crossing : qAsConst(crossings))
            recordCut(crossing);
        for (StrokeCut &s : table) {
            if (s.thinned)
                s.curve->widthFunction().as<CurveData>()->refresh();
            keepPieces(s);
        }
    }

private:
    void collectCutters(const QList<vxGraphics> &curves, QPainterPath &region)
    {
        for (const vxGraphics &object : curves) {
            const vxGraphics curve = readableCurve(object);
            if (!curve)
                continue;
            CurveData *c = curve.as<CurveData>();
            const QRectF bounds = c->boundingRect();
            if (!isFiniteRect(bounds))
                continue;
            if (c->caption == QLatin1String("rect")) {
                // Only the bounding rectangle counts, for the cut and for what is inside.
                rectCutters.append(curve);
                region.addRect(bounds);
                continue;
            }
            region.addPath(c->path());
            const int first = cutting.size();
            cutting += curveToPieces(curve, 2, 1.0, -1);
            overlapPieces(cutting, first);
            cutterBox |= bounds;
            cutterOf.insert(curve.data(), cutters.size());
            cutters.append(CurveSegments(curve));
        }
    }

    void collectStrokes(const QVector<vxGraphics> &strokes)
    {
        table.reserve(strokes.size());
        for (const vxGraphics &stroke : strokes) {
            if (!isCurve(stroke) || strokeOf.contains(stroke.data()))
                continue;
            CurveData *curve = stroke.as<CurveData>();
            if (curve->nodeCount() < 2)
                continue;
            StrokeCut s;
            s.handle = stroke;
            s.curve = curve;
            s.segments = CurveSegments(stroke);
            if (s.segments.count < 1)
                continue;
            strokeOf.insert(stroke.data(), int(table.size()));
            table.push_back(std::move(s));
        }
    }

    // Only stroke pieces near a cutting curve go into the sweep with the cutting pieces.
    void crossPieceCutters()
    {
        QElapsedTimer timer;
        timer.start();
        MaskCutScratch local;
        BandImage band(context.cutScratch ? context.cutScratch : &local, context.sourcePicture);
        if (band.on()) {
            for (const CurvePiece &piece : qAsConst(cutting))
                band.draw(piece);
        }
        CurvePieceList sweep = cutting;
        int in = 0;
        int out = 0;
        const auto near = [&band, &out](const QPointF &a, const QPointF &b) {
            if (!band.on() || band.mayCross(a, b))
                return true;
            ++out;
            return false;
        };
        for (const StrokeCut &s : table) {
            CurvePieceList candidates = curveToPiecesInRect(s.handle, cutterBox, 1, 1.0, -1, near);
            overlapPieces(candidates);
            in += candidates.size();
            sweep += candidates;
        }
        CurveCrossingList found;
        findCurveCrossings(sweep, found, true);
        dropRepeatedCrossings(found);
        crossings += found;
        qCDebug(lcMaskCut) << "  in_edges: " << in;
        qCDebug(lcMaskCut) << "out_edges: " << out;
        qCDebug(lcMaskCut) << "Elapsed time: " << timer.elapsed();
    }

    void recordCut(const CurveCrossing &crossing)
    {
        const auto found = strokeOf.constFind(crossing.curveA.data());
        if (found == strokeOf.constEnd() || !(crossing.countA > 0.0))
            return;
        StrokeCut &s = table[*found];
        const double t = crossing.tA * s.segments.count / crossing.countA;
        if (!std::isfinite(t))
            return;
        s.cuts.push_back(t);
        // Crossings with rectangle cutters carry no point and no place on the cutter to thin
        // towards.
        const auto cutter = cutterOf.constFind(crossing.curveB.data());
        if (owner.null_tails_count > 0.0 && cutter != cutterOf.constEnd() && crossing.countB > 0.0)
            thinAtShallowCrossing(s, cutters[*cutter], crossing, t);
    }

    // Narrows the stroke onto the cutting curve where it meets it at a shallow angle: from the
    // crossing outwards the width is at most the base width plus the distance to the curve.
    void thinAtShallowCrossing(StrokeCut &s, CurveSegments &cutter, const CurveCrossing &crossing,
                               double t)
    {
        const vxGraphics &function = s.curve->widthFunction();
        // Strokes without widths have nothing to thin.
        if (!isCurve(function) || function.as<CurveData>()->nodeCount() < 2)
            return;
        const QPointF dB = cutter.tangentAt(crossing.tB * cutter.count / crossing.countB);
        const QPointF dA = s.segments.tangentAt(t);
        if (dB.isNull() || dA.isNull())
            return;
        const double a = QLineF(QPointF(), dB).angleTo(QLineF(QPointF(), dA));
        if (!(std::abs(std::sin(a * M_PI / 180.0)) <= ShallowSine))
            return;

        CurveData *widths = function.as<CurveData>();
        const WidthReader reader(s.handle);
        if (!reader.valid())
            return;
        const int n = widths->nodeCount();
        const double S = s.segments.count;
        const QPointF P = crossing.point;
        const QPointF L0 = P - dB;
        const QPointF L1 = P + dB;
        const double base = owner.base_width * StrokeUnits::PointsPerMm;
        const int j0 = std::clamp(reader.startNodeAt(reader.segmentCount() * t / S), 0, n - 1);
        CurveNode *node = widths->nodes.data();
        const auto walk = [&](int step) {
            double previous = -1.0;
            for (int j = j0; j >= 0 && j < n; j += step) {
                const QPointF Q = s.segments.pointAt(j * S / (n - 1));
                const double g = previous < 0.0 ? base : base + distanceToSegment(Q, L0, L1);
                if (g < node[j].y && previous < g) {
                    node[j].y = g;
                    s.thinned = true;
                } else if (std::hypot(Q.x() - P.x(), Q.y() - P.y()) > 1.0) {
                    break;
                }
                previous = g;
            }
        };
        walk(1);
        walk(-1);
    }

    void keepPieces(StrokeCut &s)
    {
        const double n = s.segments.count;
        std::vector<double> &T = s.cuts;
        for (double &t : T)
            t = std::clamp(t, 0.0, n);
        std::sort(T.begin(), T.end());
        if (T.empty() || T.front() > 0.0)
            T.insert(T.begin(), 0.0);
        if (T.back() < n)
            T.push_back(n);

        WidthReader widths;
        if (s.curve->hasWidthFunction())
            widths = WidthReader(s.handle);
        const bool hasWidths = widths.valid();
        const double Sw = widths.segmentCount();
        const bool pullBack = hasWidths && owner.curve_cup == 1;

        IntervalSet kept;
        for (size_t k = 0; k + 1 < T.size(); ++k) {
            double a = T[k];
            double b = T[k + 1];
            const double m = (a + b) / 2.0;
            QPointF Pm = s.segments.pointAt(m);
            if (hasWidths) {
                const double d = widths.offsetAt(m * Sw / n);
                const QPointF normal = s.segments.normalAt(m, 0.001);
                const double length = std::hypot(normal.x(), normal.y());
                if (d != 0.0 && length > 0.0)
                    Pm += normal * (d / length);
            }
            if (!(mask.isEmpty() || mask.contains(Pm)) || joined.contains(Pm))
                continue;
            if (pullBack) {
                // Only cut ends move: the stroke's own ends stay where they are.
                if (a > 0.0) {
                    const double w = widths.widthAt(a * Sw / n);
                    if (w > 0.0)
                        s.segments.advanceByLength(a, w / 2.0, a, 0.01);
                }
                if (b < n) {
                    const double w = widths.widthAt(b * Sw / n);
                    if (w > 0.0)
                        s.segments.advanceByLength(b, -w / 2.0, b, 0.01);
                }
            }
            if (b - a > 0.0)
                intervalsUnite(kept, a, b);
        }
        IntervalSet continuity = CurveData::intervalSet(s.handle, 0);
        intervalsIntersect(continuity, kept);
        CurveData::setIntervalSet(s.handle, 0, continuity);
        CurveData::setIntervalSet(s.handle, 4, kept);
    }

    StrokesTemplateData &owner;
    StrokesRenderContext &context;
    QPainterPath mask;
    QPainterPath joined;
    QVector<vxGraphics> rectCutters;
    CurvePieceList cutting;
    QRectF cutterBox;
    QVector<CurveSegments> cutters;
    QHash<const GraphicsData *, int> cutterOf;
    std::vector<StrokeCut> table;
    QHash<const GraphicsData *, int> strokeOf;
    CurveCrossingList crossings;
};

} // namespace

bool MaskCutScratch::fit(int w, int h)
{
    if (w <= 0 || h <= 0)
        return false;
    if (w != width || h != height) {
        pixels.assign(size_t(w) * size_t(h), 0);
        width = w;
        height = h;
        marked = QRect();
    }
    return true;
}

void MaskCutScratch::clearMarked()
{
    if (marked.isEmpty())
        return;
    for (int y = marked.top(); y <= marked.bottom(); ++y)
        std::fill_n(pixels.begin() + qsizetype(y) * width + marked.left(), marked.width(), 0);
    marked = QRect();
}

void StrokesTemplateData::cutAtMaskCurves(StrokesRenderContext &context,
                                          const QVector<vxGraphics> &strokes)
{
    // Traced areas and halftone cells are drawn through the stencil; their strokes are never cut.
    const quint32 kind = classId();
    if (kind == ClassIds::TracedAreaTemplate || kind == ClassIds::HalftoneTemplate)
        return;
    if (context.maskCurves.isEmpty() && context.templateMaskCurves.isEmpty())
        return;
    MaskCut(*this, context).run(strokes);
}
