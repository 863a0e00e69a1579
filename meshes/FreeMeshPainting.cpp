#include "meshes/FreeMeshPainting.h"
#include "meshes/FreeMeshData.h"
#include "strokes/StrokeUnits.h"

#include "curves/CurveOutline.h"
#include "model/vEnvironment.h"

#include <QLineF>
#include <QPainter>
#include <QHash>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace MeshStroke;

namespace {

// Device length of the pieces a long outline is filled in.
constexpr double MeshFillPieceLength = 128.0;
// Outline samples per device pixel of a thumbnail (an icon, a preset preview).
constexpr double IconSamplesPerPixel = 1.0;
// Strokes of a thumbnail up to this width (device pixels) are laid down as the area they cover
// in each pixel: their exact edges change the picture by less than the coverage's rounding.
constexpr double ThinStrokePixels = 1.0;
// How many samples ahead a thumbnail's walk asks for the width nodes it will read.
constexpr double ThumbnailPrefetchSteps = 32.0;
// How many lanes ahead a thin stroke asks for the width sums it will read, and how many cache
// lines of them it asks for where it starts.
constexpr double SumsPrefetchLanes = 48.0;
constexpr int SumsPrefetchLines = 8;

// Painters misbehave on coordinates far outside any page; such segments come only from damaged
// files and are left out.
bool paintable(const CubicSegment &s)
{
    return saneSegment(s);
}

// Bounding rectangle of a stroke without writing the curve's bounds cache.
QRectF strokeBounds(const CubicSegmentList &segments)
{
    QRectF bounds;
    for (const CubicSegment &s : segments) {
        if (paintable(s))
            bounds = bounds.isNull() ? s.bounds() : bounds.united(s.bounds());
    }
    return bounds;
}

// How far a stroke's outline reaches beside its centre line: half its width plus the side offset
// of its width function, the widest anywhere, with half again for curved or fitted outlines;
// half the template's width without a function.
double outlineReach(const CurveData &stroke, double baseWidth)
{
    if (!stroke.hasWidthFunction() || !isCurve(stroke.widthFunction()))
        return std::abs(baseWidth) / 2.0;
    double reach = 0.0;
    for (const CurveNode &node : stroke.widthFunction().as<CurveData>()->nodes)
        reach = std::max(reach, std::abs(node.x) + std::abs(node.y) / 2.0);
    return 1.5 * reach;
}

// A segment that is a line run through at an even pace: its cubic terms nothing but rounding
// (the engine writes straight strokes as cubics whose terms are a millionth of a millionth of
// their length).
bool straightAlongItsParameter(const CubicSegment &s)
{
    const double higher =
        std::abs(s.a.x()) + std::abs(s.a.y()) + std::abs(s.b.x()) + std::abs(s.b.y());
    return higher <= 1e-9 * (std::abs(s.c.x()) + std::abs(s.c.y()));
}

// The part of the device a painter reaches, for passing over strokes outside it: a picture's
// rectangle; null (nothing passed over) on other devices.
QRectF meshPaintArea(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return QRectF();
    return QRectF(0, 0, device->width(), device->height());
}

bool cancelled(const PaintContext &context)
{
    return !context.ignoreCancel &&
           (StrokesGroupData::paintCancelRequested() || StrokesGroupData::runPaintCancelled());
}

} // namespace

namespace MeshStroke {

int paintStepsPerSegment(double length, int segments, double pixelsPerPoint, bool fast)
{
    if (segments <= 0)
        return 1;
    const double mean = length / segments;
    double base = mean >= 10.0 ? std::trunc(mean) : 10.0;
    if (!(base <= CurveOutlineBuilder::MaxStepsPerSegment))
        base = CurveOutlineBuilder::MaxStepsPerSegment;
    const double steps = std::trunc(base * (fast ? pixelsPerPoint : 10.0 * pixelsPerPoint));
    if (!(steps >= 1.0))
        return 1;
    return steps < CurveOutlineBuilder::MaxStepsPerSegment
               ? int(steps)
               : CurveOutlineBuilder::MaxStepsPerSegment;
}

} // namespace MeshStroke

MeshStrokePainter::MeshStrokePainter(QPainter &target, const PaintContext &paintContext)
    : painter(target), context(paintContext), area(meshPaintArea(target))
{
    ppp = canvasPixelsPerPoint(300.0 / 72.0);
    ppmm = ppp * 72.0 / 25.4;
    // Thumbnails fill their outlines by coverage of their own where the painter allows it.
    if (context.scale < 1.0)
        raster.begin(painter);
}

void MeshStrokePainter::flushRaster()
{
    if (raster.active())
        raster.flush(rasterColour.rgba());
}

void MeshStrokePainter::paintTemplate(const vxGraphics &templ)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    if (!t || !t->visible)
        return;
    const vxGraphics parent = t->parent();
    if (parent && !GraphicsBaseData::isVisibleInTree(parent))
        return;
    QColor colour = QColor::fromRgba(t->strokeColor());
    colour.setAlpha(255);
    if (t->drawMode == 1) {
        rasterColour = colour;
        paintSeparateStrokes(templ, colour);
        flushRaster();
    } else if (t->drawMode == 2) {
        paintCompoundStrokes(templ, colour);
    }
}

void MeshStrokePainter::addStrokePath(const CurveData &stroke, QPainterPath &path)
{
    bool started = false;
    int index = 0;
    CubicSegment s;
    while (stroke.nextSegment(index, s)) {
        if (!paintable(s))
            continue;
        if (!started) {
            path.moveTo(s.startPoint());
            started = true;
        }
        if (s.kind == CubicSegment::Line)
            path.lineTo(s.endPoint());
        else
            path.cubicTo(s.control1(), s.control2(), s.endPoint());
    }
    if (started && stroke.closed)
        path.closeSubpath();
}

void MeshStrokePainter::paintCompoundStrokes(const vxGraphics &templ, const QColor &colour)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // Kinds that place one shape in many places (halftone cells): each shape's path is made
    // once and mapped into place, rather than a placed copy of the curve per stroke.
    QHash<const CurveData *, QPainterPath> shapePaths;
    // The count is read at every stroke, as for separate strokes.
    for (int i = 0; i < t->strokesCount(); ++i) {
        QTransform placement;
        const vxGraphics stroke = t->strokeAt(i, placement);
        const CurveData *c = strokeCurve(stroke);
        if (!c)
            continue;
        if (placement.isIdentity()) {
            addStrokePath(*c, path);
        } else {
            auto found = shapePaths.find(c);
            if (found == shapePaths.end()) {
                QPainterPath own;
                addStrokePath(*c, own);
                found = shapePaths.insert(c, own);
            }
            path.addPath(placement.map(found.value()));
        }
        // The raster engine fills one path of many thousand pieces far slower than the same
        // pieces in batches. Only placed shapes are batched, each whole, so a shape's holes stay
        // holes; unplaced strokes (traced areas) hold their holes as strokes of their own and
        // must be filled in one path.
        if (!placement.isIdentity() && path.elementCount() > 4096) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QBrush(colour, Qt::SolidPattern));
            painter.drawPath(path);
            path = QPainterPath();
            path.setFillRule(Qt::WindingFill);
        }
        if (cancelled(context))
            break;
    }
    // What was collected before a cancel is still shown.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    painter.drawPath(path);
}

void MeshStrokePainter::paintSeparateStrokes(const vxGraphics &templ, const QColor &colour)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    // The count is read at every stroke: the painter may have stepped out of the tree at the
    // last one's cancel check.
    for (int i = 0; i < t->strokesCount(); ++i) {
        const vxGraphics stroke = templateChildAt(templ, i);
        const CurveData *c = strokeCurve(stroke);
        if (c && c->nodeCount() >= 2)
            paintStroke(*t, *c, colour);
        if (cancelled(context))
            break;
    }
}

void MeshStrokePainter::paintStroke(const StrokesTemplateData &templ, const CurveData &stroke,
                                    const QColor &colour)
{
    if (!sampler.load(stroke))
        return;
    if (context.scale != 1.0 || !area.isNull()) {
        const QRectF bounds = strokeBounds(sampler.curve.segments).adjusted(-0.1, -0.1, 0.1, 0.1);
        const QRectF device = painter.transform().mapRect(bounds);
        if (context.scale != 1.0 && !(device.width() * device.height() >= 2.0))
            return;
        // A stroke wholly outside the picture (another band of a page painted in bands) costs
        // its outline for nothing; two pixels of margin cover antialiasing.
        // The reach reads every node of the width function: only wanted when the stroke's
        // centre line alone lies outside the picture.
        if (!area.isNull() && !device.adjusted(-2, -2, 2, 2).intersects(area)) {
            const double reach = outlineReach(stroke, templ.base_width * StrokeUnits::PointsPerMm);
            const QRectF reached =
                painter.transform().mapRect(bounds.adjusted(-reach, -reach, reach, reach));
            if (std::isfinite(reached.width()) && std::isfinite(reached.height()) &&
                !reached.adjusted(-2, -2, 2, 2).intersects(area))
                return;
        }
    }
    // A thumbnail's outline walk measures the stroke as it goes, and draws nothing of one
    // without length. Into the coverage raster it leaves the painter alone: setting its brush
    // for each of thousands of strokes costs more than a thin stroke's pixels.
    const bool thumbnailOutline = stroke.hasWidthFunction() && context.scale < 1.0;
    if (!(thumbnailOutline && raster.active())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(colour, Qt::SolidPattern));
    }
    if (thumbnailOutline) {
        paintFilledOutline(stroke, templ.curve_cup == 1);
        return;
    }
    flushRaster();
    const double length = sampler.length(5);
    if (!(length >= 1e-10))
        return;
    if (stroke.hasWidthFunction()) {
        paintFilledOutline(stroke, templ.curve_cup == 1);
    } else if (stroke.closed) {
        paintNodePolygon(stroke);
    } else {
        const int steps =
            paintStepsPerSegment(length, sampler.segmentCount(), ppp, context.fastSampling);
        paintCentreLine(stroke, colour, templ.base_width * StrokeUnits::PointsPerMm,
                        templ.curve_cup == 1, steps);
    }
}

void MeshStrokePainter::paintNodePolygon(const CurveData &curve)
{
    polygon.clear();
    const QTransform &transform = curve.transform();
    const bool mapped = !transform.isIdentity();
    for (const CurveNode &node : curve.nodes) {
        const QPointF p = mapped ? transform.map(node.point()) : node.point();
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            polygon.append(p);
    }
    painter.drawPolygon(polygon.constData(), polygon.size(), Qt::WindingFill);
}

void MeshStrokePainter::paintCentreLine(const CurveData &stroke, const QColor &colour, double width,
                                        bool roundCaps, int steps)
{
    const IntervalSet &intervals = visibleIntervals(stroke);
    const double N = sampler.segmentCount();
    QPen pen(colour, width, Qt::SolidLine, roundCaps ? Qt::RoundCap : Qt::FlatCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    int budget = MaxSamplesPerStroke;
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        const double a = std::max(0.0, std::min(intervals.at(i), N));
        const double b = std::max(0.0, std::min(intervals.at(i + 1), N));
        if (!(a < b))
            continue;
        const double wanted = std::ceil((b - a) * steps);
        const int count = int(std::max(1.0, std::min(wanted, double(budget))));
        budget -= count;
        polygon.clear();
        for (int k = 0; k <= count; ++k) {
            const QPointF p = sampler.curve.pointAt(a + (b - a) * k / count);
            if (std::abs(p.x()) < FarCoordinate && std::abs(p.y()) < FarCoordinate)
                polygon.append(p);
        }
        if (polygon.size() >= 2)
            painter.drawPolyline(polygon.constData(), polygon.size());
        if (budget <= 0)
            break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
}

void MeshStrokePainter::paintFilledOutline(const CurveData &stroke, bool roundedCaps)
{
    const IntervalSet &intervals = visibleIntervals(stroke);
    if (intervals.size() < 2)
        return;
    const int N = sampler.segmentCount();
    const bool wholeClosed =
        stroke.closed && intervals.size() == 2 && intervals.at(0) == 0.0 && intervals.at(1) == N;
    // A ring's outline closes on itself: its width is read so that the end meets the start.
    sampler.setJoinedWidthEnds(wholeClosed);
    const bool caps = roundedCaps && !wholeClosed;
    const double deviceScale = std::sqrt(std::abs(painter.transform().determinant()));
    // The page's own density, about two samples per point; a thumbnail takes one per pixel of
    // its own, since finer samples only land in the same pixels.
    double perPoint = 28.3 / ppmm;
    const bool thumbnail = context.scale < 1.0 && deviceScale > 0.0;
    if (thumbnail)
        perPoint = std::min(perPoint, std::max(deviceScale * IconSamplesPerPixel, 0.01));
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        // The left side from start to end, the right side likewise; caps from left to right.
        front.clear();
        back.clear();
        int capCount = 0;
        QPointF capPoints[2][17];
        const auto cap = [&capPoints, &capCount](const QPointF *points, bool atEnd) {
            std::copy(points, points + 17, capPoints[atEnd ? 1 : 0]);
            capCount |= atEnd ? 2 : 1;
        };
        if (thumbnail) {
            const double a = intervals.at(i);
            const double b = intervals.at(i + 1);
            if (raster.active() && thinStraightInterval(a, b, caps, deviceScale))
                continue;
            const double walked = walkThumbnailInterval(a, b, 1.0 / perPoint);
            // A stroke of a pixel or two is still a dot in the thumbnail: three samples a side
            // keep it above the least outline that is filled.
            if (back.size() < 3 && walked > 0.0)
                walkThumbnailInterval(a, b, walked / 2.0);
            if (caps && !back.isEmpty())
                thumbnailCaps(a, b, cap);
        } else {
            const auto body = [this](const QVector<QPointF> &l, const QVector<QPointF> &r) {
                back += l;
                front += r;
            };
            walkOutlineInterval(sampler, intervals.at(i), intervals.at(i + 1), caps, perPoint,
                                left, right, body, cap);
        }
        const int capPointsTotal = ((capCount & 1) ? 17 : 0) + ((capCount & 2) ? 17 : 0);
        if (front.size() + back.size() + capPointsTotal <= 5)
            continue;
        double deviceLength = 0.0;
        if (thumbnail) {
            // Samples lie a pixel apart: their count is the length, without a root a sample.
            deviceLength = back.size() / IconSamplesPerPixel;
        } else {
            for (int k = 1; k < back.size(); ++k)
                deviceLength += QLineF(back.at(k - 1), back.at(k)).length() * deviceScale;
        }
        if (deviceLength <= MeshFillPieceLength || !(deviceLength < 1e12) || raster.active()) {
            // The outline as one polygon: end cap, right side back to the start, start cap,
            // left side to the end.
            polygon.clear();
            if (capCount & 2)
                std::copy(capPoints[1], capPoints[1] + 17, std::back_inserter(polygon));
            for (int k = front.size() - 1; k >= 0; --k)
                polygon.append(front.at(k));
            if (capCount & 1) {
                for (int k = 16; k >= 0; --k)
                    polygon.append(capPoints[0][k]);
            }
            polygon += back;
            if (wholeClosed)
                polygon.append(polygon.first());
            if (raster.active())
                raster.fillPolygon(polygon.constData(), polygon.size());
            else
                painter.drawPolygon(polygon.constData(), polygon.size(), Qt::OddEvenFill);
            continue;
        }
        fillInPieces(wholeClosed, deviceScale);
        for (int c = 0; c < 2; ++c) {
            if (capCount & (1 << c))
                painter.drawPolygon(capPoints[c], 17, Qt::OddEvenFill);
        }
    }
}

template <class Cap>
void MeshStrokePainter::thumbnailCaps(double a, double b, Cap cap)
{
    const double divisor = sampler.segmentCount();
    for (int end = 0; end < 2; ++end) {
        const Sample s = sampler.atParameter(end ? b : a, divisor);
        if (s.half > 0.001) {
            QPointF points[17];
            capPoints(s, end ? s.forward() : s.backward(), points);
            cap(points, end == 1);
        }
    }
}

inline QPointF MeshStrokePainter::thumbnailCentre(int segment, double u,
                                                  const QPointF &straightNormal, bool straight,
                                                  QPointF &normal, double &half)
{
    const CubicSegment &seg = sampler.segment(segment);
    const QPointF point = seg.pointAt(u);
    normal = straightNormal;
    if (!straight) {
        const QPointF t = seg.tangentAt(u);
        const double length = std::sqrt(t.x() * t.x() + t.y() * t.y());
        normal = length > 0.0 ? QPointF(t.y() / length, -t.x() / length) : QPointF();
    }
    double offset = 0.0;
    half = 0.0;
    if (sampler.hasWidth()) {
        const double t =
            (segment + u) * sampler.width.segmentCount() / double(sampler.segmentCount());
        // Samples step evenly along the stroke: the one a few steps on reads about as far on.
        sampler.width.prefetch(t + ThumbnailPrefetchSteps * (t - lastWidthParameter));
        lastWidthParameter = t;
        const QPointF w = sampler.widthAt(t);
        offset = w.x();
        half = w.y() / 2.0;
    }
    return point + offset * normal;
}

void MeshStrokePainter::addThumbnailSample(int segment, double u, const QPointF &straightNormal,
                                           bool straight)
{
    QPointF normal;
    double half = 0.0;
    const QPointF centre = thumbnailCentre(segment, u, straightNormal, straight, normal, half);
    back.append(centre + half * normal);
    front.append(centre - half * normal);
}

double MeshStrokePainter::walkThumbnailInterval(double a, double b, double spacing)
{
    back.clear();
    front.clear();
    return walkThumbnail(a, b, spacing,
                         [this](int segment, double u, const QPointF &normal, bool straight) {
                             addThumbnailSample(segment, u, normal, straight);
                             return true;
                         });
}

// Most base curves are lines: along a line the icon's columns (or rows, for one running down)
// are walked one at a time, each laid once with the width read at its middle. False when the
// interval has a curved segment, or is wider than a thin stroke somewhere (nothing laid then):
// its outline is filled instead.
bool MeshStrokePainter::thinStraightInterval(double a, double b, bool caps, double deviceScale)
{
    const int N = sampler.segmentCount();
    // Bounds from a damaged file may lie outside the curve or be no numbers.
    if (!(a <= b) || N <= 0)
        return false;
    a = std::max(0.0, std::min(a, double(N)));
    b = std::max(0.0, std::min(b, double(N)));
    const double toWidth = sampler.hasWidth() ? sampler.width.segmentCount() / double(N) : 0.0;
    const int first = std::min(int(a), N - 1);
    const int last = std::min(b > int(b) ? int(b) : int(b) - 1, N - 1);
    for (int s = std::max(first, 0); s <= last; ++s) {
        const CubicSegment &seg = sampler.segment(s);
        if (!straightAlongItsParameter(seg))
            return false;
    }
    thinLanes.clear();
    const bool widths = sampler.hasWidth();
    // The means the render left of the width function's runs of nodes give each lane the mean
    // width over the stretch it holds, read in order along the stroke, and their largest node
    // tells before any lane whether the stroke is thin throughout: its lanes then go straight
    // into the raster.
    const bool means = widths && sampler.width.hasMeans() && !sampler.joinsWidthEnds();
    const bool surelyThin =
        !widths || (means && sampler.width.widest() * deviceScale <= ThinStrokePixels);
    const QTransform &toDevice = painter.transform();
    const double pictureWidth = raster.pictureWidth();
    const double pictureHeight = raster.pictureHeight();
    for (int s = std::max(first, 0); s <= last; ++s) {
        const double u0 = s == first ? a - s : 0.0;
        const double u1 = b >= s + 1 ? 1.0 : b - s;
        if (!(u1 > u0))
            continue;
        const CubicSegment &seg = sampler.segment(s);
        const double pageLength = std::sqrt(seg.c.x() * seg.c.x() + seg.c.y() * seg.c.y());
        if (!(pageLength > 0.0))
            continue;
        const QPointF pageNormal(seg.c.y() / pageLength, -seg.c.x() / pageLength);
        const QPointF d0 = raster.toPicture(seg.pointAt(u0));
        const QPointF d1 = raster.toPicture(seg.pointAt(u1));
        // The normal in the picture: the offset of a width function moves the centre along it.
        const QPointF n(toDevice.m11() * pageNormal.x() + toDevice.m21() * pageNormal.y(),
                        toDevice.m12() * pageNormal.x() + toDevice.m22() * pageNormal.y());
        const double dx = d1.x() - d0.x(), dy = d1.y() - d0.y();
        const bool across = std::abs(dx) >= std::abs(dy);
        const double a0 = across ? d0.x() : d0.y();
        const double run = across ? dx : dy;
        const double b0 = across ? d0.y() : d0.x();
        const double cross = across ? dy : dx;
        const double normalCross = across ? n.y() : n.x();
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(std::abs(run) > 1e-9) || !(length < 1e7))
            continue;
        const double stretch = length / std::abs(run);
        const double t0 = (s + u0) * toWidth;
        const double t1 = (s + u1) * toWidth;
        const auto widthAt = [&](double f, double &offset) {
            if (!widths) {
                offset = 0.0;
                return 0.0;
            }
            const QPointF w = sampler.widthNear(t0 + (t1 - t0) * std::max(0.0, std::min(f, 1.0)));
            offset = w.x();
            return std::abs(w.y()) * deviceScale;
        };
        // Round ends reach on by pi/8 of their width along the run: half a disc's area.
        double lo = std::min(a0, a0 + run), hi = std::max(a0, a0 + run);
        if (caps && (s == first || s == last)) {
            double offset = 0.0;
            if (s == first) {
                const double startReach = M_PI / 8.0 * widthAt(0.0, offset) / stretch;
                (run > 0.0 ? lo : hi) += run > 0.0 ? -startReach : startReach;
            }
            if (s == last) {
                const double endReach = M_PI / 8.0 * widthAt(1.0, offset) / stretch;
                (run > 0.0 ? hi : lo) += run > 0.0 ? endReach : -endReach;
            }
        }
        const double limit = across ? pictureWidth : pictureHeight;
        const double start = std::max(lo, 0.0);
        const double end = std::min(hi, limit);
        if (!(start < end))
            continue;
        // The width parameter and the centre from one lane to the next.
        const double laneStep = (t1 - t0) / run;
        const double tAt0 = t0 - a0 * laneStep;
        const double centreStep = cross / run;
        const double centreAt0 = b0 - a0 * centreStep;
        const double widthScale = deviceScale * stretch;
        // Lanes as long as half a run of nodes or more take the mean width over the stretch
        // they hold from the sums; shorter ones the node at their middle, as near as a run's
        // mean would be.
        const bool meanLanes = means && std::abs(laneStep) >= 0.5 * WidthMeans::NodesPerRun;
        // Lanes that round ends reach into read the width where the segment ends.
        const double tLow = std::min(t0, t1), tHigh = std::max(t0, t1);
        const auto laneParameter = [&](double f) {
            return std::max(tLow, std::min(tAt0 + f * laneStep, tHigh));
        };
        // The mean over a lane's part [f0, f1] from the sums at its two ends; a sliver of a
        // lane takes its run's mean instead of two sums rounded apart over next to nothing.
        const auto laneMean = [&](double tFrom, double tTo, const QPointF &from,
                                  const QPointF &to) {
            const double span = tTo - tFrom;
            return std::abs(span) >= 1.0 ? (to - from) * (1.0 / span)
                                         : sampler.width.runMeanAt(0.5 * (tFrom + tTo));
        };
        if (surelyThin && meanLanes) {
            // The sums at a lane's far border are those at the next one's near border.
            double tBefore = laneParameter(start);
            const double sumsAhead = SumsPrefetchLanes * laneStep;
            if (laneStep > 0.0)
                sampler.width.prefetchSums(tBefore, SumsPrefetchLines);
            else
                sampler.width.prefetchSums(tBefore + sumsAhead, SumsPrefetchLines);
            QPointF sumBefore = sampler.width.sumsTo(tBefore);
            raster.layThinLine(across, start, end, centreAt0, centreStep,
                               [&](double, double f1, double, double &shift, double &extent) {
                                   const double t = laneParameter(f1);
                                   sampler.width.prefetchSums(t + sumsAhead);
                                   const QPointF sum = sampler.width.sumsTo(t);
                                   const QPointF mean = laneMean(tBefore, t, sumBefore, sum);
                                   tBefore = t;
                                   sumBefore = sum;
                                   shift = mean.x() * normalCross;
                                   extent = std::min(std::abs(mean.y()) * widthScale, 1.5);
                               });
            continue;
        }
        if (widths) {
            const double tStart = tAt0 + start * laneStep;
            for (int k = 0; k < int(ThumbnailPrefetchSteps) && k < end - start; ++k)
                sampler.width.prefetch(tStart + k * laneStep);
        }
        const auto nodeWidth = [&](double middle, double &shift, double &extent) {
            if (!widths)
                return;
            sampler.width.prefetch(tAt0 + (middle + ThumbnailPrefetchSteps) * laneStep);
            const QPointF w = sampler.widthNear(tAt0 + middle * laneStep);
            shift = w.x() * normalCross;
            extent = std::abs(w.y()) * widthScale;
        };
        if (surelyThin) {
            raster.layThinLine(across, start, end, centreAt0, centreStep,
                               [&](double, double, double middle, double &shift, double &extent) {
                                   nodeWidth(middle, shift, extent);
                                   extent = std::min(extent, 1.5);
                               });
            continue;
        }
        // Wider somewhere: every lane is checked before any is laid.
        for (int lane = int(start); lane < end; ++lane) {
            const double f0 = std::max(start, double(lane));
            const double f1 = std::min(end, lane + 1.0);
            const double middle = 0.5 * (f0 + f1);
            double shift = 0.0;
            double extent = 0.0;
            if (meanLanes) {
                const double tFrom = laneParameter(f0), tTo = laneParameter(f1);
                const QPointF mean = laneMean(tFrom, tTo, sampler.width.sumsTo(tFrom),
                                              sampler.width.sumsTo(tTo));
                shift = mean.x() * normalCross;
                extent = std::abs(mean.y()) * widthScale;
            } else {
                nodeWidth(middle, shift, extent);
            }
            if (!(extent <= ThinStrokePixels * stretch))
                return false;
            thinLanes.push_back(
                {across, lane, f1 - f0, centreAt0 + centreStep * middle + shift, extent});
        }
    }
    for (const ThinLane &lane : thinLanes)
        raster.layCrossSection(lane.across, lane.index, lane.fraction, lane.centre, lane.extent);
    return true;
}

template <class Visit>
double MeshStrokePainter::walkThumbnail(double a, double b, double spacing, Visit sample)
{
    const int N = sampler.segmentCount();
    // Bounds from a damaged file may lie outside the curve or be no numbers.
    if (!(a <= b) || N <= 0 || !(spacing > 0.0))
        return 0.0;
    a = std::max(0.0, std::min(a, double(N)));
    b = std::max(0.0, std::min(b, double(N)));
    int s = int(std::floor(a));
    double u0 = a - s;
    if (s >= N) {
        s = N - 1;
        u0 = 1.0;
    }
    int budget = MaxSamplesPerStroke;
    // Page length still to go to the next sample; the first lies at the interval's start.
    double toNext = 0.0;
    double walked = 0.0;
    int lastSegment = -1;
    double lastU = 0.0;
    QPointF lastNormal;
    bool lastStraight = false;
    for (; s < N && budget > 0; ++s, u0 = 0.0) {
        const double u1 = b >= s + 1 ? 1.0 : b - s;
        if (!(u1 >= u0))
            break;
        const CubicSegment &seg = sampler.segment(s);
        // Base curves are mostly lines: their normal is one for the whole segment.
        const bool straight =
            seg.a.x() == 0.0 && seg.a.y() == 0.0 && seg.b.x() == 0.0 && seg.b.y() == 0.0;
        double length = 0.0;
        QPointF normal;
        if (straight) {
            length = std::sqrt(seg.c.x() * seg.c.x() + seg.c.y() * seg.c.y());
            if (length > 0.0)
                normal = QPointF(seg.c.y() / length, -seg.c.x() / length);
        } else {
            length = seg.length(4);
        }
        const double span = length * (u1 - u0);
        if (span > 0.0 && std::isfinite(span)) {
            double d = toNext;
            for (; d <= span && budget > 0; d += spacing, --budget) {
                if (!sample(s, u0 + (u1 - u0) * (d / span), normal, straight))
                    return walked;
            }
            toNext = d - span;
            walked += span;
            lastSegment = s;
            lastU = u1;
            lastNormal = normal;
            lastStraight = straight;
        }
        if (b <= s + 1)
            break;
    }
    // The outline reaches the interval's end, so that a stroke is not shortened at every cut.
    if (lastSegment >= 0 && spacing - toNext > 1e-9 * spacing && budget > 0)
        sample(lastSegment, lastU, lastNormal, lastStraight);
    return walked;
}

// Qt's antialiased rasterizer starts a shape over each time its small cell pool runs out, which a
// stroke across a 300 dpi page makes it do again and again. A long outline is laid down instead
// as pieces of about MeshFillPieceLength device pixels of its sides, each overlapping the next by
// one sample so that no seam shows; the caps go as shapes of their own.
void MeshStrokePainter::fillInPieces(bool ring, double deviceScale)
{
    const int n = std::min(back.size(), front.size());
    int a = 0;
    while (a < n - 1) {
        int b = a + 1;
        double length = 0.0;
        while (b < n - 1 && length < MeshFillPieceLength) {
            length += QLineF(back.at(b - 1), back.at(b)).length() * deviceScale;
            ++b;
        }
        polygon.clear();
        for (int k = a; k <= b; ++k)
            polygon.append(back.at(k));
        for (int k = b; k >= a; --k)
            polygon.append(front.at(k));
        painter.drawPolygon(polygon.constData(), polygon.size(), Qt::OddEvenFill);
        if (b >= n - 1)
            break;
        a = std::max(a + 1, b - 1);
    }
    if (ring && n >= 2) {
        const QPointF closing[4] = {back.at(n - 1), back.at(0), front.at(0), front.at(n - 1)};
        painter.drawPolygon(closing, 4, Qt::OddEvenFill);
    }
}

void FreeMeshData::paint(QPainter &painter, const PaintContext &context)
{
    if (context.level >= 0 && (context.level >= children.size() ||
                               !StrokesTemplateData::fromHandle(children.at(context.level))))
        return;
    if (!context.ignoreCancel)
        StrokesGroupData::clearPaintCancel();
    MeshStrokePainter strokes(painter, context);
    if (context.level < 0) {
        const QVector<vxGraphics> templates = children;
        for (const vxGraphics &templ : templates) {
            // An export that paints reports that it is still at work, as plain groups do.
            if (!context.progressTitle.isEmpty())
                vEnvironment::instance()->reportProgress(context.progressTitle, 99);
            strokes.paintTemplate(templ);
            if (cancelled(context))
                break;
        }
    } else {
        strokes.paintTemplate(children.at(context.level));
    }
}
