/*
 * Writes the strokes of a free mesh's templates as EPS path text. The mesh picks one template or
 * all; for each, the output object gathers the strokes last to first, cuts them into runs of
 * similar cost and gives each run of a round to its own stroke writer on the worker threads. A
 * writer loads one stroke at a time into its sampler and turns it into a filled outline, offset
 * lines or a zigzag in its text buffer. The buffers go to the stream in run order, so the output
 * does not depend on which thread finishes first. Writers reuse their scratch lists between
 * strokes and therefore must not be shared by two running tasks.
 */
#include "meshes/FreeMeshPostScript.h"

#include "curves/CurveJoining.h"
#include "curves/CurvePostScript.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/ExportContext.h"
#include "model/WorkerThreads.h"
#include "strokes/StrokeUnits.h"
#include "strokes/StrokesTemplateData.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>

using namespace MeshStroke;

namespace {

// Millimetres to points for widths and densities.

QColor templateColour(const StrokesTemplateData &templ)
{
    // fromRgba keeps the stored alpha; it is then overridden, so strokes come out opaque whatever
    // the template holds.
    QColor colour = QColor::fromRgba(templ.strokeColor());
    colour.setAlpha(255);
    return colour;
}

// Lines and zigzags per millimetre come from the settings, where anything may have been stored.
int densitySetting(int value)
{
    // The lower bound also keeps the line spacing, a division by this value, finite.
    return std::max(1, std::min(100, value));
}

// Compares exactly and wants a single interval: for four segments {0, 4} is whole, while {0, 2, 2,
// 4} is not, although it covers the same stretch.
bool isWhole(const IntervalSet &intervals, int segments)
{
    return intervals.size() == 2 && intervals.at(0) == 0.0 && intervals.at(1) == segments;
}

int segmentCountOf(const CurveData &curve)
{
    int count = 0;
    int index = 0;
    CubicSegment s;
    while (curve.nextSegment(index, s))
        ++count;
    return count;
}

// Traced areas are written as one path: their holes must stay empty whatever the colour.

// Strokes go to the worker threads in runs of about this much work (nodes plus samples), so that
// a page of short strokes does not pay a task for each while a run's text stays small.
constexpr double RunWork = 4096.0;
// What writing the stroke costs, about: its nodes, and the samples along the polygon of its
// nodes (an outline or zigzag takes about one a pixel).
double strokeWork(const CurveData &stroke, double pixelsPerPoint)
{
    // Adds up |dx| + |dy| instead of true lengths, which is enough for an estimate. A stroke of 50
    // nodes over 200 points at 4 pixels per point costs 50 + 800 = 850, so five such strokes fill
    // a run.
    const CurveNodeList &nodes = stroke.nodes;
    double length = 0.0;
    for (int i = 1; i < nodes.size(); ++i)
        length += std::abs(nodes.at(i).x - nodes.at(i - 1).x) +
                  std::abs(nodes.at(i).y - nodes.at(i - 1).y);
    const double work = nodes.size() + length * pixelsPerPoint;
    // A broken coordinate counts as a full run. A NaN in the caller's running sum would never
    // reach the limit, and all later strokes would end up in one run.
    return std::isfinite(work) ? work : RunWork;
}
// Limits the text held in memory: with 8 threads at most 32 runs are written before their text
// goes to the stream.
constexpr int RunsPerThread = 4;

// hypot(d) < limit, decided by the square of the length where that cannot differ from hypot's
// answer: hypot is called for every offset sample of every level.
bool shorterThan(const QPointF &d, double limit)
{
    // The relative margin of 1e-9 is far wider than the rounding error of the squares, so hypot is
    // needed only for lengths almost equal to the limit.
    const double square = d.x() * d.x() + d.y() * d.y();
    const double limitSquare = limit * limit;
    if (square < limitSquare * (1.0 - 1e-9))
        return true;
    if (square > limitSquare * (1.0 + 1e-9))
        return false;
    return std::hypot(d.x(), d.y()) < limit;
}

} // namespace

MeshStrokeWriter::MeshStrokeWriter(const ExportContext &exportContext, double pixelsPerPoint)
    : context(exportContext), ppp(pixelsPerPoint)
{
    // A millimetre is 72 / 25.4, about 2.83 points, so 4 pixels per point make about 11.3 pixels
    // per millimetre.
    ppmm = ppp * 72.0 / 25.4;
    fitter.maxStepsPerSegment = MaxFitStepsPerPoint;
}

// Puts all closed strokes into one path with a single fill at the end, so that an inner contour
// can leave a hole in an outer one. Open strokes are left out.
void MeshStrokeWriter::writeAreaPath(const vxGraphics &templ, const QColor &colour)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    const PointMap toPage(context.transform);
    constexpr int piece = 16 * 1024;
    // The buffer is emptied once it holds 16 KB. The spare 4096 bytes take what one segment can
    // add between two checks: at most four points and their operators.
    char buffer[piece + 4096];
    char *out = buffer;
    const auto point = [&out, &toPage](const QPointF &p) {
        const QPointF q = toPage.map(p);
        out = writeFixedSix(out, q.x());
        *out++ = ' ';
        out = writeFixedSix(out, q.y());
    };
    const auto put = [&out](const char *s) {
        while (*s)
            *out++ = *s++;
    };
    text += cmykText(colour).toStdString();
    text += " k\n";
    bool any = false;
    for (int i = t->strokesCount() - 1; i >= 0; --i) {
        const CurveData *c = strokeCurve(templateChildAt(templ, i));
        if (!c || !c->closed)
            continue;
        bool started = false;
        int index = 0;
        CubicSegment s;
        while (c->nextSegment(index, s)) {
            // A segment with a NaN is dropped without a new moveto, so the next one continues from
            // the last point written.
            if (s.hasNaN())
                continue;
            if (!started) {
                point(s.d);
                put(" m\n");
                started = true;
            }
            if (s.kind == CubicSegment::Line) {
                point(s.endPoint());
                put(" L\n");
            } else {
                point(s.control1());
                *out++ = ' ';
                point(s.control2());
                *out++ = ' ';
                point(s.endPoint());
                put(" C\n");
            }
            if (out - buffer >= piece) {
                text.append(buffer, size_t(out - buffer));
                out = buffer;
            }
        }
        any = any || started;
    }
    // Fill closes every subpath; a path with none is cleared instead.
    put(any ? "F\n" : "n\n");
    text.append(buffer, size_t(out - buffer));
}

// Sorts the strokes into those with hidden parts and those visible from end to end. The first are
// written interval by interval; the second are first joined where their ends meet, so that a line
// made of several strokes becomes one path.
void MeshStrokeWriter::writeConstantWidthStrokes(const vxGraphics &templ, const QColor &colour)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    QVector<vxGraphics> cut;
    QVector<vxGraphics> whole;
    for (int i = t->strokesCount() - 1; i >= 0; --i) {
        const vxGraphics stroke = templateChildAt(templ, i);
        const CurveData *c = strokeCurve(stroke);
        if (!c || c->nodeCount() < 2)
            continue;
        const IntervalSet &intervals = visibleIntervals(*c);
        // Fewer than two bounds make no interval: nothing of the stroke is visible.
        if (intervals.size() < 2)
            continue;
        (isWhole(intervals, segmentCountOf(*c)) ? whole : cut).append(stroke);
    }
    for (const vxGraphics &stroke : qAsConst(cut))
        writeConstantWidthStroke(*stroke.as<CurveData>(), colour, t->base_width);
    // Joined copies are written whole; the closed strokes among them are the template's own and
    // are only read.
    const QVector<vxGraphics> joined = joinCurvesByEnds(whole);
    for (const vxGraphics &curve : joined) {
        const CurveData *c = strokeCurve(curve);
        if (!c || c->nodeCount() < 2 || !sampler.load(*c))
            continue;
        const double pieceWidth = t->base_width * StrokeUnits::PointsPerMm;
        // A copy is needed because writePath swaps the node list out of its owner while it writes,
        // and a closed stroke in this list is still the template's own.
        const vxGraphics copy = sampler.curve.extract(0.0, sampler.segmentCount());
        if (!isCurve(copy) || copy.as<CurveData>()->nodeCount() < 2)
            continue;
        writePath(copy.as<CurveData>()->nodes, false, colour, QColor(0, 0, 0, 0), pieceWidth);
    }
}

void MeshStrokeWriter::writeConstantWidthStroke(const CurveData &stroke, const QColor &colour,
                                                double baseWidth)
{
    const IntervalSet &intervals = visibleIntervals(stroke);
    if (intervals.size() < 2 || !sampler.load(stroke))
        return;
    const double N = sampler.segmentCount();
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        // Bounds are held within the stroke before cutting: with four segments an interval from
        // 3.5 to 6 is cut at 4. One that runs backwards is skipped.
        const double a = std::max(0.0, std::min(intervals.at(i), N));
        const double b = std::max(0.0, std::min(intervals.at(i + 1), N));
        if (!(a <= b))
            continue;
        const vxGraphics copy = sampler.curve.extract(a, b);
        if (!isCurve(copy) || copy.as<CurveData>()->nodeCount() < 2)
            continue;
        writePath(copy.as<CurveData>()->nodes, false, colour, QColor(0, 0, 0, 0),
                  baseWidth * StrokeUnits::PointsPerMm);
    }
}

// Runs on a worker thread, so it changes only this writer's members and reads the stroke. The load
// comes first because the length and all three ways of drawing take their data from the sampler.
void MeshStrokeWriter::writeStroke(const CurveData &stroke, const QColor &colour, int cup)
{
    if (!sampler.load(stroke))
        return;
    const double length = sampler.length(5);
    // Written as a negated comparison so that a NaN length is turned away together with strokes
    // too short to draw.
    if (!(length >= 1e-4))
        return;
    // Renewed for every stroke, so its result does not depend on the strokes written before it in
    // the same run.
    fitter.stepBudget = MaxFitStepsPerStroke;
    // About one sample a pixel: 50 points at 4 pixels per point give 200. The cap is applied while
    // the value is still a double, so a huge length cannot overflow the int.
    const double samples = std::round(ppp * length);
    sampleCount = samples < MaxSamplesPerStroke ? int(samples) : MaxSamplesPerStroke;
    // The export mode matters only to strokes with a width function. Without one, a closed stroke
    // is written as it stands, with its own pen, brush and line width, and an open one adds
    // nothing.
    if (stroke.hasWidthFunction()) {
        switch (context.export_strokes_mode) {
        case ExportContext::FilledStrokes:
            writeFilledOutline(stroke, colour, cup);
            break;
        case ExportContext::StrokedLines:
            writeOffsetLines(stroke, colour);
            writeZigzag(stroke, colour, cup);
            break;
        case ExportContext::ZigzagLines:
            writeZigzag(stroke, colour, cup);
            break;
        default:
            break;
        }
    } else if (stroke.closed) {
        writeClosedStrokeCopy(stroke);
    }
}

void MeshStrokeWriter::writeClosedStrokeCopy(const CurveData &stroke)
{
    // The nodes are copied because only the low eight bits of each state are to be written, while
    // the stroke itself must stay as it is.
    piece = stroke.nodes;
    for (CurveNode &node : piece)
        node.state &= 0xFF;
    writePath(piece, true, stroke.pen, stroke.brush, stroke.lineWidth);
}

void MeshStrokeWriter::writePath(CurveNodeList &nodes, bool closed, const QColor &pen,
                                 const QColor &brush, double width)
{
    // Swapping lends the nodes to the reused output curve without copying them, and the second
    // swap hands the list back with its memory for the next path. The caller's list must therefore
    // be one it may have taken away for the moment.
    output.nodes.swap(nodes);
    output.closed = closed;
    output.pen = pen;
    output.brush = brush;
    output.lineWidth = width;
    appendCurveEps(output, context, text);
    output.nodes.swap(nodes);
}

void MeshStrokeWriter::appendFitted(const QVector<QPointF> &sidePoints, CurveNodeList &side)
{
    // The fit goes straight onto the side; a first node that repeats the side's last one is
    // taken out again.
    const int start = side.size();
    fitter.fitPoints(sidePoints.constData(), sidePoints.size(), context.tolerance, context.scale,
                     side);
    if (start > 0 && side.size() > start) {
        // Points less than 1e-5 apart count as the same (the squared distance is compared with
        // 1e-10). Without this, batches that meet at a shared point would leave a doubled node in
        // the outline.
        const QPointF d = side.at(start - 1).point() - side.at(start).point();
        if (d.x() * d.x() + d.y() * d.y() < 1e-10)
            side.remove(start);
    }
}

// Builds one closed path for each visible interval. walkOutlineInterval hands over matching
// batches of left and right points, which are fitted onto sideA and sideB, and calls cap for the
// round ends: the start cap opens the right side and the end cap finishes the left one.
void MeshStrokeWriter::writeFilledOutline(const CurveData &stroke, const QColor &colour, int cup)
{
    const IntervalSet &intervals = visibleIntervals(stroke);
    if (intervals.size() < 2)
        return;
    const int N = sampler.segmentCount();
    // A closed stroke visible all round has no ends, so it gets no caps; each of its sides is
    // closed further down by repeating its first node.
    const bool wholeClosed = stroke.closed && isWhole(intervals, N);
    const bool caps = cup == 1 && !wholeClosed;
    const double perPoint = 28.3 / ppmm;
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        sideA.clear();
        sideB.clear();
        const auto body = [this](const QVector<QPointF> &l, const QVector<QPointF> &r) {
            appendFitted(l, sideA);
            appendFitted(r, sideB);
        };
        const auto cap = [this](const QPointF *capPoints, bool atEnd) {
            piece.clear();
            fitter.fitPoints(capPoints, 17, context.tolerance, context.scale, piece);
            if (!atEnd) {
                // The right side starts where the cap ends: the body's first node replaces the
                // cap's last.
                sideB = piece;
                sideB.removeLast();
            } else if (piece.size() > 1) {
                // The cap's first node replaces the side's last one, so the joint is not doubled.
                // A fit that gave fewer than two nodes leaves the side as it was.
                if (!sideA.isEmpty())
                    sideA.removeLast();
                sideA += piece;
            }
        };
        walkOutlineInterval(sampler, intervals.at(i), intervals.at(i + 1), caps, perPoint, left,
                            right, body, cap);
        // With fewer than two nodes on either side there is no area to fill.
        if (sideA.size() < 2 || sideB.size() < 2)
            continue;
        if (wholeClosed) {
            sideA.append(sideA.first());
            sideB.append(sideB.first());
        }
        // Back along the left side from the end, then forward along the right from the start.
        std::reverse(sideA.begin(), sideA.end());
        // Left nodes L0 L1 L2 and right nodes R0 R1 R2 become L2 L1 L0 R0 R1 R2, and closing the
        // path joins R2 to L2 across the end.
        sideA += sideB;
        writePath(sideA, true, colour, colour, 0.0);
    }
}

// Adds one sample to the two runs of a level, or ends the runs where the stroke is too narrow for
// it. With a spacing of 0.5, level 1 has threshold 0.5 and cap 1.0: a half width of 0.8 puts the
// points 0.8 from the centre, 1.4 puts them at 1.0, and 0.3 ends the runs.
void MeshStrokeWriter::offsetSample(const Sample &s, double threshold, double cap, int level,
                                    const QColor &colour)
{
    // Passes over a sample that repeats the reference point, so the fit gets no doubled points.
    // The caller clears haveReference for each interval, so the first sample is always taken.
    if (haveReference && shorterThan(s.point - reference, 1e-9))
        return;
    if (s.half >= threshold) {
        const double r = std::min(s.half, cap);
        runA.append(s.centre + r * s.normal);
        runB.append(s.centre - r * s.normal);
        reference = s.centre;
    } else {
        endRun(level, colour);
        reference = s.point;
    }
    haveReference = true;
}

void MeshStrokeWriter::endRun(int level, const QColor &colour)
{
    // Both runs are filled in step, so looking at one is enough.
    if (runA.isEmpty())
        return;
    const auto writeRun = [this, &colour](const QVector<QPointF> &run) {
        if (run.size() < 2)
            return;
        piece.clear();
        fitter.fitPoints(run.constData(), run.size(), context.tolerance, context.scale, piece);
        writePath(piece, false, colour, QColor(0, 0, 0, 0), 0.0);
    };
    writeRun(runA);
    // At level -1 the cap is 0, both runs lie on the centre line, and one of them is enough.
    if (level >= 0) {
        // The right-hand run is written against the stroke's direction.
        std::reverse(runB.begin(), runB.end());
        writeRun(runB);
    }
    runA.clear();
    runB.clear();
}

void MeshStrokeWriter::writeOffsetLines(const CurveData &stroke, const QColor &colour)
{
    const int N = sampler.segmentCount();
    if (N == 0)
        return;
    const double widest = sampler.maxWidth();
    if (!(widest > 0.0))
        return;
    // Lines on 1 mm: the offset lines lie that many to a millimetre apart.
    const double spacing = StrokeUnits::PointsPerMm / densitySetting(context.lines_on_mm);
    // At two lines to a millimetre the spacing is about 1.42 points, so a widest value of 5 gives
    // trunc(3.5) = 3 and the levels run from -1 to 3. The cap is applied before the cast to int.
    const double levels = std::trunc(widest / spacing);
    const int K = levels < MaxOffsetLevels ? int(levels) : MaxOffsetLevels;
    corners.clear();
    CurveData::cornerBreaks(sampler.curve.segments, corners, 0.1);
    const auto isCorner = [this](double t) {
        return std::any_of(corners.cbegin(), corners.cend(),
                           [t](double c) { return std::abs(c - t) < 1e-9; });
    };
    const IntervalSet &intervals = visibleIntervals(stroke);
    // Slightly more than N, so that t / divisor stays below 1 even at the end of the stroke.
    const double divisor = N + 1e-9;
    // Every level walks the same samples of every interval; the levels share one budget.
    offsetSamples.clear();
    // Holds for each interval the index just past its last sample, so the levels can find the
    // intervals again in the one flat list.
    offsetIntervalEnds.clear();
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        const double a = std::max(0.0, std::min(intervals.at(i), double(N)));
        const double b = std::max(0.0, std::min(intervals.at(i + 1), double(N)));
        if (!(a <= b))
            continue;
        // The interval's share of the stroke's samples: one segment out of four, with 200 samples
        // in all, gets 50.
        const double wanted = std::trunc((b - a) * sampleCount / N);
        // Levels -1 to K are K + 2 walks over the same samples, so the budget is divided by that
        // number.
        const double divisions =
            std::max(2.0, std::min(wanted, double(MaxSamplesPerStroke) / (K + 2)));
        const double step = (b - a) / divisions;
        const auto sampleAt = [&](double t) {
            // The second sample at a corner lies 0.001 further on and could otherwise run past the
            // end of the stroke.
            offsetSamples.push_back(sampler.onCurve(std::min(t, double(N)), divisor));
        };
        sampleAt(a);
        double x = a;
        for (;;) {
            // Steps from one whole parameter to the next, so that every segment joint inside the
            // interval is sampled exactly: 0.5 to 2.3 is walked as 0.5 to 1, 1 to 2 and 2 to 2.3.
            const double y = std::min(b, std::floor(x) + 1.0);
            const double pieces = step > 0.0 ? std::trunc((y - x) / step) : 1.0;
            const int n = int(std::max(1.0, std::min(pieces, double(MaxSamplesPerStroke))));
            for (int j = 1; j <= n; ++j) {
                const double t = x + j * (y - x) / n;
                // A corner has two directions. Sampling just before and just after it puts the
                // offset points of both into the run, so the line follows the turn.
                if (isCorner(t)) {
                    sampleAt(t - 0.001);
                    sampleAt(t + 0.001);
                } else {
                    sampleAt(t);
                }
            }
            x = y;
            if (!(y < b))
                break;
        }
        offsetIntervalEnds.push_back(offsetSamples.size());
    }
    // Level -1 draws the centre line; each further level draws a pair of lines one spacing further
    // out, held to the stroke's edge where that is nearer.
    for (int k = -1; k <= K; ++k) {
        const double threshold = k < 0 ? 0.0 : k * spacing;
        const double cap = (k + 1) * spacing;
        size_t begin = 0;
        for (const size_t end : offsetIntervalEnds) {
            haveReference = false;
            for (size_t j = begin; j < end; ++j)
                offsetSample(offsetSamples[j], threshold, cap, k, colour);
            // Ends the runs with the interval, so no line crosses a hidden stretch.
            endRun(k, colour);
            begin = end;
        }
    }
}

// Continues the zigzag over a round end as chords between opposite points of a half circle. At the
// start of a stroke the chords grow from the tip to the full width, at the end they shrink towards
// the tip, so the path joins the body without a jump.
void MeshStrokeWriter::zigzagCap(const Sample &sample, const QPointF &direction, double zpp,
                                 bool atEnd)
{
    const double *c = circleProfile();
    const double h = sample.half;
    const double wanted = std::trunc(h * zpp);
    const int q = int(std::max(2.0, std::min(wanted, 100.0)));
    const auto capPoint = [&](int x) {
        // x goes round the half circle from the left side at 0 over the tip at 100 to the right
        // side at 200; the profile is read forwards up to the tip and backwards after it.
        const double f = x <= 100 ? x / 100.0 : 2.0 - x / 100.0;
        const double sign = x <= 100 ? 1.0 : -1.0;
        const int profileIndex = x <= 100 ? x : 200 - x;
        return sample.centre + h * f * direction + sign * h * c[profileIndex] * sample.normal;
    };
    for (int k = 0; k <= q; ++k) {
        const int i = atEnd ? q - k : k;
        // How far the chord's ends lie from the tip: with q = 4 the values are 0, 25, 50, 75 and
        // 100.
        const int spread = i * 100 / q;
        zigzag.append(CurveNode(capPoint(100 - spread), NodeKind::Anchor));
        zigzag.append(CurveNode(capPoint(100 + spread), NodeKind::Anchor));
    }
}

void MeshStrokeWriter::writeZigzag(const CurveData &stroke, const QColor &colour, int cup)
{
    const double length = sampler.length(15);
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    const int N = sampler.segmentCount();
    const double zpp = densitySetting(context.zigzag_on_mm) / StrokeUnits::PointsPerMm;
    // The parameter step between two zigzag samples: four segments over 100 points at one zigzag a
    // point give 0.04, so the whole stroke takes 4 / 0.04 = 100 steps.
    const double e = N / (zpp * length);
    const bool caps = cup == 1 && !stroke.closed;
    const IntervalSet &intervals = visibleIntervals(stroke);
    const double divisor = N + 1e-9;
    int budget = MaxZigzagSamples;
    for (int i = 0; i + 1 < intervals.size() && budget > 0; i += 2) {
        const double a = std::max(0.0, std::min(intervals.at(i), double(N)));
        const double b = std::max(0.0, std::min(intervals.at(i + 1), double(N)));
        if (!(a <= b))
            continue;
        const double wanted = std::round((b - a) / e);
        const int m = int(std::max(2.0, std::min(wanted, double(budget))));
        // An interval takes at least two steps even when only one is left, so the amount taken off
        // is limited and the budget ends at 0, not below.
        budget -= std::min(budget, m);
        const double step = (b - a) / m;
        zigzag.clear();
        QPointF previousCentre;
        bool havePrevious = false;
        for (int v = 0; v <= m; ++v) {
            const Sample s = sampler.onCurve(a + v * step, divisor);
            if (s.offset > 10.0)
                continue;
            // An end that tapers to nothing has no width to cap.
            if (v == 0 && caps && s.half > 0.001)
                zigzagCap(s, s.backward(), zpp, false);
            // Left then right at every sample: the line crosses the stroke here and runs on to the
            // next sample's left point.
            zigzag.append(CurveNode(s.left(), NodeKind::Anchor));
            zigzag.append(CurveNode(s.right(), NodeKind::Anchor));
            if (v == m && caps && s.half > 0.001) {
                // The end cap follows the line between the last two centres; the sampler's own
                // direction is used only when there is no earlier centre or both coincide.
                QPointF out = s.forward();
                if (havePrevious) {
                    const QPointF d = s.centre - previousCentre;
                    const double len = std::hypot(d.x(), d.y());
                    if (len > 0.0)
                        out = d / len;
                }
                zigzagCap(s, out, zpp, true);
            }
            previousCentre = s.centre;
            havePrevious = true;
        }
        if (zigzag.size() < 2)
            continue;
        writePath(zigzag, false, colour, QColor(0, 0, 0, 0), 0.0);
    }
}

// FreeMeshData ------------------------------------------------------------------------------------

// MeshEpsOutput ----------------------------------------------------------------------------------

MeshEpsOutput::MeshEpsOutput(QTextStream &out, const ExportContext &exportContext)
    : stream(out), context(exportContext)
{
    // A scale that is zero, negative or not finite gives way to 300 / 72, about 4.17 pixels per
    // point.
    const double fallback =
        context.scale > 0.0 && std::isfinite(context.scale) ? context.scale : 300.0 / 72.0;
    ppp = canvasPixelsPerPoint(fallback);
    threads = std::max(1, WorkerThreads::count());
    // The first writer is made here because writeTemplate and sendFirst use it without checking.
    writers.push_back(std::make_unique<MeshStrokeWriter>(context, ppp));
}

MeshEpsOutput::~MeshEpsOutput() = default;

void MeshEpsOutput::sendFirst()
{
    std::string &text = writers.front()->text;
    writeEpsBytes(stream, text.data(), qsizetype(text.size()));
    text.clear();
}

void MeshEpsOutput::writeTemplate(const vxGraphics &templ)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    if (!t || !t->visible)
        return;
    const QColor colour = templateColour(*t);
    MeshStrokeWriter &first = *writers.front();
    // The strokes are written last to first. Shared strokes are placed here, on this thread.
    QVector<vxGraphics> strokes;
    // Keeps strokes with at least the given number of nodes; templateChildAt is called here,
    // before any worker starts, so the tasks only read finished curves.
    const auto gather = [&](int leastNodes) {
        strokes.reserve(t->strokesCount());
        for (int i = t->strokesCount() - 1; i >= 0; --i) {
            const vxGraphics stroke = templateChildAt(templ, i);
            const CurveData *c = strokeCurve(stroke);
            if (c && c->nodeCount() >= leastNodes)
                strokes.append(stroke);
        }
    };
    // Mode 1 writes the strokes one by one, mode 2 as a compound path; other values write nothing.
    // Constant-width strokes stay on this thread, since joining needs all of them together.
    if (t->drawMode == 1) {
        if (t->hasConstantWidth()) {
            first.writeConstantWidthStrokes(templ, colour);
            sendFirst();
        } else {
            gather(2);
            writeStrokes(strokes, colour, t->curve_cup);
        }
    } else if (t->drawMode == 2) {
        // The operators *u and *U bracket a compound path, so everything between them belongs to
        // one object. Both are written even when no stroke qualifies.
        first.text += "*u\n";
        if (t->classId() == ClassIds::TracedAreaTemplate) {
            first.writeAreaPath(templ, colour);
        } else {
            sendFirst();
            gather(0);
            writeStrokes(strokes, colour, t->curve_cup);
        }
        first.text += "*U\n";
        sendFirst();
    }
}

void MeshEpsOutput::writeStrokes(const QVector<vxGraphics> &strokes, const QColor &colour, int cup)
{
    runEnds.clear();
    double work = 0.0;
    for (int i = 0; i < strokes.size(); ++i) {
        work += strokeWork(*strokes.at(i).as<CurveData>(), ppp);
        // A run ends with the stroke that brings it to the limit, or with the last stroke. Costs
        // of 3000, 2000 and 500 give the run ends 2 and 3: the first run holds two strokes, the
        // second one.
        if (work >= RunWork || i + 1 == strokes.size()) {
            runEnds.push_back(i + 1);
            work = 0.0;
        }
    }
    const int runs = int(runEnds.size());
    const int perRound = threads * RunsPerThread;
    for (int first = 0; first < runs; first += perRound) {
        const int count = std::min(perRound, runs - first);
        // Writers are added before the tasks start, since growing the vector while they use it
        // would move its elements.
        while (int(writers.size()) < count)
            writers.push_back(std::make_unique<MeshStrokeWriter>(context, ppp));
        WorkerThreads::run(count, std::min(threads, count), [&](int k) {
            const int run = first + k;
            // Within a round each task has a writer to itself, so no locking is needed.
            MeshStrokeWriter &writer = *writers[size_t(k)];
            for (int i = run == 0 ? 0 : runEnds[size_t(run - 1)]; i < runEnds[size_t(run)]; ++i)
                writer.writeStroke(*strokes.at(i).as<CurveData>(), colour, cup);
        });
        // Relies on all tasks of the round having finished. Going by index keeps the last-to-first
        // order of the strokes, which decides what covers what.
        for (int k = 0; k < count; ++k) {
            std::string &text = writers[size_t(k)]->text;
            writeEpsBytes(stream, text.data(), qsizetype(text.size()));
            text.clear();
        }
    }
}

// FreeMeshData ------------------------------------------------------------------------------------

void FreeMeshData::writeEps(QTextStream &stream, ExportContext &context)
{
    // A negative level means all templates. A level beyond the children, or one that is no strokes
    // template, writes nothing at all.
    if (context.level >= 0 && (context.level >= children.size() ||
                               !StrokesTemplateData::fromHandle(children.at(context.level))))
        return;
    refreshBounds();
    MeshEpsOutput output(stream, context);
    if (context.level < 0) {
        const QVector<vxGraphics> templates = children;
        for (const vxGraphics &templ : templates)
            output.writeTemplate(templ);
    } else {
        output.writeTemplate(children.at(context.level));
    }
}
