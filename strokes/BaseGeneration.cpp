#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/IntervalSet.h"
#include "curves/PiecewiseLinearFunction.h"
#include "model/AppLog.h"
#include "model/vEnvironment.h"
#include "strokes/CurvePiece.h"
#include "strokes/FormCalculator.h"
#include "strokes/MappedNodeBudget.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

#include <QLineF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// GatherCut.cpp
void limitCurvesToGathers(const vxGraphics &curves, int pageB, const StrokesRenderContext &context);

namespace {

constexpr quint32 FreeCurvesCode = 0x0100110au;
// Pieces shorter than this on the source curve add nothing to the mapped curve.
constexpr double ShortestPair = 1e-4;
// Mapped ends closer than this close the curve.
constexpr double ClosingGap = 0.1;
constexpr int MaxPiecesPerPair = 10;
// How far, in points, the one cubic piece a stretch of source curve becomes may stray from the
// true image of that stretch at the points where it is checked (at the same parameter, so that
// the samples taken along a stroke stay where they were).
constexpr double FitTolerance = 0.01;
// Source pieces are drawn as one mapped piece up to this mapped length: the passes after this one
// sample a stroke evenly in its parameter, and pieces of much unequal length would crowd the
// samples into the short ones.
constexpr double LongestJoinedPiece = 10.0;
// Source pieces one mapped piece takes at most.
constexpr int MostJoinedPairs = 64;

// The point at s of the cubic through p[0], p[1], p[2] and p[3] at 0, 1/3, 2/3 and 1: the curve
// the mapped nodes of one piece make.
QPointF throughThirds(const QPointF p[4], double s)
{
    const double a = s - 1.0 / 3.0;
    const double b = s - 2.0 / 3.0;
    const double c = s - 1.0;
    const double w0 = -4.5 * a * b * c;
    const double w1 = 13.5 * s * b * c;
    const double w2 = -13.5 * s * a * c;
    const double w3 = 4.5 * s * a * b;
    return QPointF(w0 * p[0].x() + w1 * p[1].x() + w2 * p[2].x() + w3 * p[3].x(),
                   w0 * p[0].y() + w1 * p[1].y() + w2 * p[2].y() + w3 * p[3].y());
}

// Within the tolerance, and a number: a damaged value never passes.
bool closeEnough(const QPointF &a, const QPointF &b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy <= FitTolerance * FitTolerance;
}

// The number of cubic pieces for a mapped length: its integer part within 1..most. A length that
// is not a number, or is not positive, gives none.
int piecesForLength(double length, int most)
{
    if (!(length > 0.0))
        return 0;
    if (length >= most)
        return most;
    return std::max(1, int(length));
}

// Where the plain (form-less) mapping and the form mapping differ: one takes a point of the unit
// square to the page.
struct PointMap
{
    FormCalculator *form = nullptr;
    QTransform plain;

    QPointF operator()(const QPointF &p) const { return form ? form->map(p) : plain.map(p); }

    // The length of the segment's image measured along its points at thirds, which are left in
    // `mapped`: a segment drawn as one piece needs no other points. When `startKnown` is set,
    // mapped[0] already holds the image of the start (the end of the piece before it).
    double segmentLength(const CubicSegment &s, QPointF mapped[4], bool startKnown) const
    {
        if (!startKnown)
            mapped[0] = (*this)(s.pointAt(0.0));
        mapped[1] = (*this)(s.pointAt(1.0 / 3.0));
        mapped[2] = (*this)(s.pointAt(2.0 / 3.0));
        mapped[3] = (*this)(s.pointAt(1.0));
        // A plain root: every piece of every mapped curve is measured here, and hypot's guard
        // against overflow costs more than the rest.
        auto chord = [](const QPointF &a, const QPointF &b) {
            const double dx = b.x() - a.x();
            const double dy = b.y() - a.y();
            return std::sqrt(dx * dx + dy * dy);
        };
        return chord(mapped[0], mapped[1]) + chord(mapped[1], mapped[2]) +
               chord(mapped[2], mapped[3]);
    }

    // Whether the one cubic through the images at thirds (`mapped`) follows the image of the
    // whole segment: checked between them, where the error of a cubic through four points
    // of a smoothly bent image is largest.
    bool followedByOnePiece(const CubicSegment &s, const QPointF mapped[4]) const
    {
        for (const double at : {1.0 / 6.0, 0.5, 5.0 / 6.0}) {
            if (!closeEnough(throughThirds(mapped, at), (*this)(s.pointAt(at))))
                return false;
        }
        return true;
    }
};

// One piece of the source curve between two cut parameters, with the image of its end, as the
// joining of pieces reads them.
struct SourcePair
{
    double from = 0.0;
    double to = 0.0;
    CubicSegment piece;
    QPointF end;
};

// Work space of the mapping, kept over all curves of one template so that the lists grow once.
struct MappingScratch
{
    CurvePieceList pieces;
    CurveCrossingList crossings;
    std::vector<double> parameters;
    std::vector<double> crossingParameters;
    std::vector<SourcePair> pairs;
    // Source pieces the last joined stretch took.
    int lastJoined = 2;
    // Mapped nodes per source segment of the last curve: curves of one template are alike, so
    // the next curve's nodes are built in room of about their size and kept without a copy.
    double nodesPerSegment = 4.0;
    // Cubic pieces a source segment may become at most.
    int mostPieces = MaxPiecesPerPair;
};

// The parameters of `curve` (of `segments` segments) where the form's grid lines cross it, with
// every segment boundary, sorted and without repeats.
void cutParameters(const vxGraphics &curve, int segments, const StrokesRenderContext &context,
                   MappingScratch &scratch)
{
    std::vector<double> &out = scratch.parameters;
    out.clear();
    if (!context.gridLines.isEmpty()) {
        scratch.pieces = curveToPieces(curve, 1, 0.5, -1);
        const int ownPieces = scratch.pieces.size();
        if (ownPieces > 0) {
            scratch.pieces += context.gridLines;
            scratch.crossings.resize(0);
            findCurveCrossings(scratch.pieces, scratch.crossings, true);
            for (const CurveCrossing &c : qAsConst(scratch.crossings)) {
                const bool onA = c.curveA == curve && c.roleA == 1;
                const double t = onA ? c.tA : c.tB;
                const double count = onA ? c.countA : c.countB;
                if (!(count > 0.0))
                    continue;
                const double parameter = t * segments / count;
                // A crossing found on a damaged piece must not reach the segment lookup.
                if (parameter > 0.0 && parameter < segments)
                    out.push_back(parameter);
            }
        }
    }
    // The segment boundaries come in order: only the few crossings need sorting, and a long
    // curve's thousands of boundaries are merged with them rather than sorted again.
    std::vector<double> &crossings = scratch.crossingParameters;
    crossings.swap(out);
    std::sort(crossings.begin(), crossings.end());
    out.clear();
    out.reserve(size_t(segments) + 1 + crossings.size());
    size_t next = 0;
    for (int k = 0; k <= segments; ++k) {
        const double boundary = std::trunc(k * 10000.0) / 10000.0;
        while (next < crossings.size() && crossings[next] < boundary)
            out.push_back(crossings[next++]);
        out.push_back(boundary);
    }
    out.insert(out.end(), crossings.begin() + std::ptrdiff_t(next), crossings.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Appends the image of one cubic piece of the source curve, cut into pieces that follow the
// form's bending; the number of pieces appended. `end` carries the image of the piece's start in
// (when `startKnown`) and of its end out: the pieces of a curve follow one another, and mapping a
// point is most of the work, so a piece's start is not mapped again.
int appendMappedPiece(const CubicSegment &piece, const PointMap &map, CurveNodeList &nodes,
                      QPointF &end, bool startKnown, int mostPieces)
{
    QPointF thirds[4];
    thirds[0] = end;
    const double length = map.segmentLength(piece, thirds, startKnown);
    int m = piecesForLength(length, mostPieces);
    end = thirds[3];
    // A short piece is cut by its length only where the form bends it. Longer ones keep their
    // cuts: the outline walk and the painters take their steps per piece.
    if (m > 1 && length <= LongestJoinedPiece && map.followedByOnePiece(piece, thirds))
        m = 1;
    if (m == 0)
        return 0;
    const bool first = nodes.isEmpty();
    const int start = nodes.size();
    nodes.resize(start + 3 * m + (first ? 1 : 0));
    CurveNode *out = nodes.data() + start;
    if (first)
        *out++ = CurveNode(thirds[0], NodeKind::Anchor);
    // The sub-segment from 0 to 1 is the piece itself, whose points at thirds are mapped already.
    if (m == 1) {
        *out++ = CurveNode(thirds[1], NodeKind::Interior);
        *out++ = CurveNode(thirds[2], NodeKind::Interior);
        *out = CurveNode(thirds[3], NodeKind::Anchor);
        return 1;
    }
    for (int j = 0; j < m; ++j) {
        const CubicSegment q = piece.subSegment(double(j) / m, double(j + 1) / m);
        *out++ = CurveNode(map(q.pointAt(1.0 / 3.0)), NodeKind::Interior);
        *out++ = CurveNode(map(q.pointAt(2.0 / 3.0)), NodeKind::Interior);
        // Mapped again, not taken from the points at thirds: the sub-piece's end differs from
        // them in the last bits, and stroke lengths that fall exactly on a dash period turn on
        // those bits.
        *out++ = CurveNode(map(q.pointAt(1.0)), NodeKind::Anchor);
    }
    return m;
}

// Whether a cut parameter is the boundary of two source segments rather than a crossing with a
// grid line, where the form may bend.
bool isSegmentBoundary(double parameter)
{
    return std::trunc(std::round(parameter) * 10000.0) / 10000.0 == parameter;
}

double chordLength(const QPointF &a, const QPointF &b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

// The number of source pieces, from the one between p[k - 1] and p[k] on, that one cubic piece
// on the form draws within the tolerance: at least 2, or 0 when that piece is not joined to the
// next. Generators lay their curves out of short segments, each of which would otherwise become
// a mapped piece of its own (and a long one several). `start` is the image of p[k - 1]; the
// images at the thirds of the joined stretch are left in `thirds`. Only segment boundaries are
// crossed: at a grid line the form may turn.
int joinedPairs(const std::vector<double> &p, size_t k, const CurveSegments &segments,
                const PointMap &map, const QPointF &start, MappingScratch &scratch,
                QPointF thirds[4])
{
    std::vector<SourcePair> &pairs = scratch.pairs;
    pairs.clear();
    const int n = segments.count;
    double length = 0.0;
    QPointF previous = start;
    // No more pieces than the tolerance and the length allow: a stretch that turns at every node
    // (a Peano curve) is given up after its first two pieces.
    bool more = true;
    const auto reach = [&](int count) {
        while (more && int(pairs.size()) < count) {
            const size_t j = k + pairs.size();
            if (j >= p.size() || pairs.size() >= size_t(MostJoinedPairs)) {
                more = false;
                break;
            }
            const double from = p[j - 1];
            const double to = p[j];
            if ((j > k && !isSegmentBoundary(from)) || std::abs(from - to) < ShortestPair) {
                more = false;
                break;
            }
            const int segment = std::min(int(from), n - 1);
            SourcePair pair;
            pair.from = from;
            pair.to = to;
            pair.piece = segments.segments.at(segment).subSegment(from - segment, to - segment);
            pair.end = map(pair.piece.pointAt(1.0));
            length += chordLength(previous, pair.end);
            if (!(length <= LongestJoinedPiece)) {
                more = false;
                break;
            }
            previous = pair.end;
            pairs.push_back(pair);
        }
        return int(pairs.size());
    };

    // The source point at t of the joined stretch.
    const auto sourceAt = [&pairs](double t) {
        size_t j = 0;
        while (j + 1 < pairs.size() && t > pairs[j].to)
            ++j;
        const SourcePair &q = pairs[j];
        return q.piece.pointAt((t - q.from) / (q.to - q.from));
    };
    // Whether the first `size` pieces make one: checked where they meet, and in their middles
    // when they are too few for their ends to show the bend.
    const auto fits = [&](int size, QPointF out[4]) {
        const double a = pairs.front().from;
        const double b = pairs[size_t(size - 1)].to;
        out[0] = start;
        out[1] = map(sourceAt(a + (b - a) / 3.0));
        out[2] = map(sourceAt(a + 2.0 * (b - a) / 3.0));
        out[3] = pairs[size_t(size - 1)].end;
        const double scale = 1.0 / (b - a);
        const bool middles = size < 4;
        for (int j = 0; j < size; ++j) {
            SourcePair &q = pairs[size_t(j)];
            if (j + 1 < size && !closeEnough(throughThirds(out, (q.to - a) * scale), q.end))
                return false;
            if (middles && !closeEnough(throughThirds(out, (0.5 * (q.from + q.to) - a) * scale),
                                        map(q.piece.pointAt(0.5))))
                return false;
        }
        return true;
    };
    // From the size the last stretch took (neighbouring stretches of a curve are alike): up by
    // doubling while the pieces fit, down by halving when they do not, then the step between
    // the last size that fitted and the first that did not is halved.
    QPointF trial[4];
    int best = 0;
    int failed = 0;
    int size = std::max(2, scratch.lastJoined);
    size = std::min(size, std::max(2, reach(size)));
    if (reach(size) < 2 || !(length > 0.0)) {
        scratch.lastJoined = 2;
        return 0;
    }
    if (fits(size, trial)) {
        best = size;
        std::copy(trial, trial + 4, thirds);
        while (true) {
            const int next = std::min(reach(2 * size), 2 * size);
            if (next <= best) {
                failed = best + 1;
                break;
            }
            if (!fits(next, trial)) {
                failed = next;
                break;
            }
            best = size = next;
            std::copy(trial, trial + 4, thirds);
        }
    } else {
        failed = size;
        while (size > 2) {
            size = std::max(2, size / 2);
            if (fits(size, trial)) {
                best = size;
                std::copy(trial, trial + 4, thirds);
                break;
            }
            failed = size;
        }
        if (best == 0) {
            scratch.lastJoined = 2;
            return 0;
        }
    }
    while (failed - best > 1) {
        const int middle = (best + failed) / 2;
        if (fits(middle, trial)) {
            best = middle;
            std::copy(trial, trial + 4, thirds);
        } else {
            failed = middle;
        }
    }
    scratch.lastJoined = best;
    return best;
}

// The image of one source curve, or null when less than a segment of it survives. The image
// stops before it would hold more than `budget` nodes; `cut` is then set.
vxGraphics mapCurve(const vxGraphics &source, const PointMap &map,
                    const StrokesRenderContext &context, MappingScratch &scratch, qint64 budget,
                    bool closeMeetingEnds, bool &cut)
{
    CurveData *s = source.as<CurveData>();
    if (s->segmentCount < 0)
        s->refresh();
    const CurveSegments segments(source);
    const int n = segments.count;
    if (n < 1)
        return vxGraphics();
    cutParameters(source, n, context, scratch);

    CurveNodeList nodes;
    nodes.reserve(int(std::min({scratch.nodesPerSegment * n * 1.0625 + 4.0, 1e6,
                                double(budget) + 3.0 * MaxPiecesPerPair + 1.0})));
    PiecewiseLinearFunction table;
    if (context.clipToEdges)
        table.append(QPointF(0.0, 0.0));
    int appended = 0;
    const std::vector<double> &p = scratch.parameters;
    QPointF end;
    bool endKnown = false;
    size_t k = 1;
    while (k < p.size()) {
        // A piece adds at most 3 x mostPieces nodes, and the first an anchor besides.
        if (nodes.size() + 3 * scratch.mostPieces + 1 > budget) {
            cut = true;
            break;
        }
        const double from = p[k - 1];
        const double to = p[k];
        if (std::abs(from - to) < ShortestPair) {
            // The next piece starts where this one ends, not where the last one mapped ended.
            endKnown = false;
            ++k;
            continue;
        }
        const int segment = std::min(int(from), n - 1);
        const CubicSegment piece =
            segments.segments.at(segment).subSegment(from - segment, to - segment);
        if (!endKnown) {
            end = map(piece.pointAt(0.0));
            endKnown = true;
        }
        QPointF joined[4];
        const int pairs = joinedPairs(p, k, segments, map, end, scratch, joined);
        if (pairs > 1) {
            if (nodes.isEmpty())
                nodes.append(CurveNode(joined[0], NodeKind::Anchor));
            nodes.append(CurveNode(joined[1], NodeKind::Interior));
            nodes.append(CurveNode(joined[2], NodeKind::Interior));
            nodes.append(CurveNode(joined[3], NodeKind::Anchor));
            end = joined[3];
            ++appended;
            k += size_t(pairs);
            if (context.clipToEdges)
                table.append(QPointF(p[k - 1], appended));
            continue;
        }
        const int added = appendMappedPiece(piece, map, nodes, end, true, scratch.mostPieces);
        ++k;
        if (added == 0)
            continue;
        appended += added;
        if (context.clipToEdges)
            table.append(QPointF(to, appended));
    }
    if (nodes.size() <= 1)
        return vxGraphics();
    scratch.nodesPerSegment = double(nodes.size()) / n;
    // A guess too large gives its room back (a copy); a close one is kept as it is. Traced
    // photographs make a hundred thousand small curves: the spare room allowed stays small.
    if (nodes.capacity() > nodes.size() + nodes.size() / 8 + 4)
        nodes.squeeze();
    const bool endsMeet = closeMeetingEnds &&
                          QLineF(nodes.first().point(), nodes.last().point()).length() < ClosingGap;

    vxGraphics mapped = CurveData::fromNodes(CurveNodeList(), false, s->penColor(), s->brushColor());
    CurveData *m = mapped.as<CurveData>();
    m->nodes = std::move(nodes);
    const IntervalSet &edgeSet = s->intervalSets.size() > 3 ? s->intervalSets.at(3) : IntervalSet();
    if ((s->closed || endsMeet) && edgeSet.isEmpty())
        m->setClosed(true);
    m->refresh();
    // A width profile goes by the relative position along the curve, which the map keeps: the
    // tapered ends of generated strokes stay tapered on the form.
    if (s->widthProfile())
        m->setWidthProfile(s->widthProfile());
    if (context.clipToEdges && !edgeSet.isEmpty()) {
        IntervalSet kept = edgeSet;
        intervalsDropShort(kept, 1e-5);
        for (double &bound : kept)
            bound = table.value(bound);
        CurveData::setIntervalSet(mapped, 3, kept);
    }
    return mapped;
}

QPainterPath unionOfCurves(const QList<vxGraphics> &curves)
{
    QPainterPath path;
    for (const vxGraphics &curve : curves) {
        if (isCurve(curve))
            path |= curve.as<CurveData>()->path();
    }
    return path;
}

} // namespace

void StrokesTemplateData::generateBase(StrokesRenderContext &context)
{
    if (!source_curves)
        source_curves = GraphicsGroupData::create();
    auto *group = source_curves.as<GraphicsGroupData>();
    group->clear();

    const StrokesTemplateData *source = is_clone_strokes ? fromHandle(SourceStrokes) : nullptr;
    // A clone of the free-curves kind shares its source's drawn curves and is mapped as its own;
    // every other clone takes its source's curves as they are, already on the form.
    if (source && source->classId() != FreeCurvesCode) {
        if (source->source_curves) {
            for (const vxGraphics &curve :
                 source->source_curves.as<GraphicsGroupData>()->childList())
                group->append(copyCurve(curve));
        }
        template_rect = context.form ? context.form->templateRect() : source->template_rect;
        baseDirty = false;
        continuityDirty = true;
        colorDirty = true;
    } else {
        generate(context);
        if (context.clipToEdges)
            limitCurvesToGathers(source_curves, page_b, context);
        mapOntoForm(context);
    }

    const QVector<vxGraphics> &curves = group->childList();
    for (int i = 0; i < curves.size(); ++i) {
        if (isCurve(curves.at(i)))
            curves.at(i).as<CurveData>()->strokeIndex = i;
    }
    if (!context.wrinkleCurves.isEmpty() && wrinkles_enbl)
        applyWrinkles(context, curves);
}

void StrokesTemplateData::resetSourceCurves()
{
    if (!source_curves)
        return;
    ChildrenExtent extent;
    for (const vxGraphics &curve : source_curves.as<GraphicsGroupData>()->childList())
        extent.add(curve);
    resetSourceCurves(extent);
}

void StrokesTemplateData::resetSourceCurves(const ChildrenExtent &curvesExtent)
{
    if (!source_curves)
        return;
    auto *group = source_curves.as<GraphicsGroupData>();
    // The rectangle makes the group's extent the template rect, so that the rect, not the extent
    // of the lines inside it, lands on the unit square.
    const vxGraphics frame = CurveData::fromRect(template_rect, Qt::black, QColor(0, 0, 0, 0));
    group->append(frame);
    ChildrenExtent extent = curvesExtent;
    extent.add(frame);
    group->fitExtentTo(extent.rect(), unitRect);
    group->removeAt(group->childCount() - 1);
}

void StrokesTemplateData::mapOntoForm(StrokesRenderContext &context)
{
    if (!source_curves)
        return;
    auto *group = source_curves.as<GraphicsGroupData>();
    QVector<vxGraphics> curves = group->childList();
    group->clear();

    PointMap map;
    map.form = context.form;
    if (!map.form &&
        !QTransform::quadToQuad(rectCorners(unitRect), rectCorners(template_rect), map.plain))
        map.plain = QTransform();
    const qint64 budget = MappedNodeBudget::of(classId());
    // A plug-in's paths carry the closed flag its own rule gave them: an open path whose ends
    // lie a little nearer on the form than the rule measures stays open.
    const bool closeMeetingEnds = !keepsClosedFlags();
    const bool bounded = budget < std::numeric_limits<qint64>::max();
    MappingScratch scratch;
    bool cut = false;
    // A template past its budget is mapped again with one cubic piece a source segment: on a
    // flat form that is the same line, on a bent one it follows the bend less closely, and only
    // what still does not fit is left out.
    for (const int mostPieces : {MaxPiecesPerPair, 1}) {
        scratch.mostPieces = mostPieces;
        qint64 mappedNodes = 0;
        cut = false;
        group->clear();
        // Each unit-square curve of an unbounded kind is let go as soon as its image exists, so
        // that a template of a hundred thousand traced areas never holds both whole sets at once.
        for (vxGraphics &curve : curves) {
            if (!cut && isCurve(curve)) {
                const vxGraphics mapped = mapCurve(curve, map, context, scratch,
                                                   budget - mappedNodes, closeMeetingEnds, cut);
                if (mapped) {
                    group->append(mapped);
                    mappedNodes += mapped.as<CurveData>()->nodes.size();
                }
            }
            if (!bounded)
                curve = vxGraphics();
        }
        if (!cut)
            break;
    }
    if (cut)
        appendLog(QStringLiteral("The strokes of \"%1\" stop at %2 nodes: its parameters ask for "
                                 "more than a render holds, and the rest is not drawn.")
                      .arg(caption)
                      .arg(budget));
    emit vEnvironment::instance()->updateWorkspace();
}

QList<vxGraphics> StrokesTemplateData::maskCurvesOf(const vxGraphics &object)
{
    const StrokesTemplateData *t = fromHandle(object);
    return t ? t->strokeMaskCurves() : QList<vxGraphics>();
}

QList<vxGraphics> StrokesTemplateData::otherMaskCurves(const vxGraphics &group,
                                                       const vxGraphics &except)
{
    QList<vxGraphics> result;
    const GraphicsGroupData *members = groupOf(group);
    if (!members)
        return result;
    for (const vxGraphics &child : members->childList()) {
        if (child != except)
            result += maskCurvesOf(child);
    }
    return result;
}

QList<vxGraphics> StrokesGroupData::collectMaskCurves(const vxGraphics &templ) const
{
    const vxGraphics self(const_cast<StrokesGroupData *>(this));
    const QList<vxGraphics> others = StrokesTemplateData::otherMaskCurves(self, templ);
    QList<vxGraphics> own;
    for (const vxGraphics &curve : maskCurves)
        own.append(curve);
    own += strokeMaskCurves();

    if (own.isEmpty())
        return others;
    if (others.isEmpty())
        return own;
    QPainterPath path = unionOfCurves(own);
    for (const vxGraphics &curve : others) {
        if (isCurve(curve))
            path &= curve.as<CurveData>()->path();
    }
    QVector<vxGraphics> outlines;
    CurveData::fromPainterPath(path, outlines, true, Qt::red, QColor(0, 0, 0, 0), 1.0);
    return QList<vxGraphics>(outlines.begin(), outlines.end());
}
