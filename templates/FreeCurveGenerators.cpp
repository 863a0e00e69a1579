// The free kind's generators that work along the drawn curves as guides: morphs between guides
// and the hatching that flows between neighbouring guides.
#include "templates/FreeStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "curves/CurveHandles.h"
#include "curves/CurveSegments.h"
#include "curves/PiecewiseLinearFunction.h"
#include "model/GeometryFunctions.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

// Guides may leave this square, above all the added outer ones, so both generators cut their
// finished strokes to it.
const QRectF UnitSquare(0.0, 0.0, 1.0, 1.0);

vxGraphics straightGuide(const QPointF &a, const QPointF &b)
{
    return CurveData::fromTwoPoints(a, b, Qt::black);
}

// One unit away from `from` along the direction from `from` to `p`; p itself when they meet.
QPointF awayFrom(const QPointF &p, const QPointF &from)
{
    const QPointF d = p - from;
    const double length = std::hypot(d.x(), d.y());
    // Written as a negated test so that a NaN length also returns p and never reaches the
    // division.
    if (!(length > 0.0))
        return p;
    return p + d / length;
}

} // namespace

// Overload for a single call; a caller that smooths many rows passes its own window to the other
// overload and reuses the storage.
void movingAverage(QVector<QPointF> &values, int n)
{
    std::vector<QPointF> window;
    movingAverage(values, n, window);
}

// Trailing average in place: each element becomes the mean of itself and up to w - 1 elements
// before it. With six values and n = 3, element 1 becomes the mean of 0 and 1, and element 3 the
// mean of 1 to 3. The first element keeps its value. The width is capped at half the count, so a
// short row is not averaged flat.
void movingAverage(QVector<QPointF> &values, int n, std::vector<QPointF> &window)
{
    const int count = values.size();
    const int w = std::min(n, count / 2);
    // The window holds the values as they were before smoothing: each is read after its own
    // place has been overwritten.
    window.clear();
    // Values are pushed and not erased, so count places suffice; clear() keeps the capacity, which
    // makes a reused window free of allocations.
    window.reserve(size_t(count));
    // The live window runs from this index to the end of the vector; advancing the index drops a
    // value without shifting the rest.
    size_t oldest = 0;
    QPointF sum;
    QPointF *v = values.data();
    for (int i = 0; i < count; ++i) {
        window.push_back(v[i]);
        sum += v[i];
        if ((w > 1 && int(window.size() - oldest) > w) || i > count - w) {
            sum -= window[oldest];
            ++oldest;
        }
        const size_t size = window.size() - oldest;
        if (size > 0)
            v[i] = sum / double(size);
    }
}

// Adds one straight guide before the first and one after the last, so that strokes can also fill
// the area outside the outermost curves. A null curve or one with fewer than two nodes at either
// end leaves the list as it is; otherwise it grows by exactly two, which the morph's padding of
// allocation values counts on.
void FreeStrokesTemplateData::expandCurves(QVector<vxGraphics> &list)
{
    if (list.isEmpty())
        return;
    if (list.size() == 1) {
        const CurveData *g = curveOf(list.first());
        if (!g || g->nodeCount() < 2)
            return;
        const QPointF first = g->nodes.first().point();
        const QPointF last = g->nodes.last().point();
        const QPointF d = last - first;
        // The chord turned by a quarter, at its full length. For a chord from (0,0) to (1,0) this
        // is (0,-1), so the new guides run parallel at y = -1 and y = 1.
        const QPointF before(d.y(), -d.x());
        list.prepend(straightGuide(first + before, last + before));
        list.append(straightGuide(first - before, last - before));
        return;
    }
    const CurveData *f = curveOf(list.first());
    const CurveData *l = curveOf(list.last());
    if (!f || !l || f->nodeCount() < 2 || l->nodeCount() < 2)
        return;
    const QPointF f0 = f->nodes.first().point();
    const QPointF f1 = f->nodes.last().point();
    const QPointF l0 = l->nodes.first().point();
    const QPointF l1 = l->nodes.last().point();
    // Each new end lies one unit beyond an outer curve, pointing away from the opposite one. With
    // first nodes (0,0) and (0,0.5), the appended guide starts at (0,1.5) and the prepended one at
    // (0,-1). If the two nodes coincide, the new guide starts on them.
    list.append(straightGuide(awayFrom(l0, f0), awayFrom(l1, f1)));
    list.prepend(straightGuide(awayFrom(f0, l0), awayFrom(f1, l1)));
}

// Morph ---------------------------------------------------------------------------------------------

namespace {

// A guide ready for sampling, with the place along it, as a share from 0 to 1, where the distance
// to the neighbouring guides is measured.
struct MorphGuide
{
    vxGraphics curve;
    CurveSegments segments;
    double allocation = 0.5;
    bool hasAllocation = false;
};

// The template curve resampled evenly by length, about four nodes per point of its length on the
// form; null when that length rounds to nothing (there is no step to take along it).
vxGraphics evenGuide(const vxGraphics &source, const UnitSquareMap &map)
{
    CurveData *c = curveOf(source);
    if (c->segmentCount < 0)
        c->refresh();
    CurveSegments segments(source);
    const int S = segments.count;
    if (S < 1)
        return vxGraphics();
    const double formLength = map.curveLength(source);
    if (!std::isfinite(formLength))
        return vxGraphics();
    // A form length of 12.4 gives 48 steps; one below 0.5 rounds to 0 and yields no guide.
    const double wanted = 4.0 * std::round(formLength);
    if (!(wanted >= 1.0))
        return vxGraphics();
    const int M = int(std::min(wanted, double(FreeStrokesTemplateData::MaxGuideNodes)));
    const int n = std::min(10 * c->nodeCount(), FreeStrokesTemplateData::MaxGuideSamples);
    // Maps the length walked so far to the sample index, so that equal steps of length can be
    // turned back into curve parameters.
    PiecewiseLinearFunction byLength;
    double cumulative = 0.0;
    QPointF last = segments.pointAt(0.0);
    for (int i = 0; i < n; ++i) {
        const QPointF p = segments.pointAt(double(i) * S / n);
        cumulative += QLineF(last, p).length();
        last = p;
        byLength.append(QPointF(cumulative, i));
    }
    CurveNodeList nodes;
    nodes.reserve(M + 1);
    for (int e = 0; e <= M; ++e) {
        const double x = double(e) / M * cumulative;
        double i = byLength.value(x);
        // Keeps the index within the samples. The order of the arguments also turns NaN into 0.
        i = std::max(0.0, std::min(i, double(n - 1)));
        // Dividing by n - 1 takes the last index to S, the curve's end. The sampling above divides
        // by n and stops short of it: with n = 20 and S = 1 its last sample is at 0.95.
        const double t = i * S / (n - 1);
        nodes.append(CurveNode(segments.pointAt(t), NodeKind::Anchor));
    }
    // Created empty and given the nodes by move, which spares a copy; the refresh has to follow
    // because the nodes are set behind the curve's back.
    vxGraphics guide = CurveData::fromNodes(CurveNodeList(), false, Qt::black, QColor(0, 0, 0, 0));
    guide.as<CurveData>()->nodes = std::move(nodes);
    guide.as<CurveData>()->refresh();
    // The resampled guide is a new curve, so the allocation travels as a property. The straight
    // guides from expandCurves lack it, and that is how they are told apart later.
    guide->setDynamicProperty("allocation_t", c->allocation_t);
    return guide;
}

} // namespace

// Blends neighbouring guides into intermediate strokes. The allocation points of the guides form a
// line on the form; it is divided at the working interval, and each division becomes a stroke,
// held as a gap between two guides and a share of that gap. All strokes are then built together,
// one row of nodes across them at a time, so that spacing can be smoothed over the row, and
// finally cut to the unit square.
void FreeStrokesTemplateData::buildMorphStrokes(const QRectF &, const UnitSquareMap &map)
{
    const QVector<vxGraphics> curves = usableCurves();
    if (curves.size() < 2)
        return;
    QVector<vxGraphics> working;
    for (const vxGraphics &curve : curves) {
        const vxGraphics guide = evenGuide(curve, map);
        if (guide)
            working.append(guide);
    }
    if (is_expand_curves)
        expandCurves(working);
    // From here on an early return leaves the group empty; the return for fewer than two curves
    // leaves the previous strokes in place.
    groupOf(source_curves)->clear();
    orderCurvesChain(working);

    QVector<MorphGuide> guides;
    for (const vxGraphics &curve : qAsConst(working)) {
        CurveData *c = curveOf(curve);
        if (c->segmentCount < 0)
            c->refresh();
        MorphGuide g;
        g.curve = curve;
        g.segments = CurveSegments(curve);
        const QVariant a = curve->dynamicProperty("allocation_t");
        g.hasAllocation = a.isValid();
        g.allocation = a.toDouble();
        if (g.segments.count > 0)
            guides.append(g);
    }
    // Allocation values: the outer guides repeat their neighbours'.
    QVector<double> A;
    for (const MorphGuide &g : qAsConst(guides)) {
        if (g.hasAllocation)
            A.append(g.allocation);
    }
    if (A.isEmpty())
        return;
    if (is_expand_curves) {
        A.prepend(A.first());
        A.append(A.last());
    }
    // A and guides are read by the same index, so the shorter one sets the limit.
    const int usable = std::min(A.size(), guides.size());
    // Guides whose allocation point coincides with the one before leave a gap of no length: the
    // share of such a gap is undefined, so the guide is left out.
    QVector<MorphGuide> kept;
    QVector<QPointF> points;
    for (int g = 0; g < usable; ++g) {
        MorphGuide &guide = guides[g];
        const double a = std::isfinite(A.at(g)) ? std::max(0.0, std::min(A.at(g), 1.0)) : 0.5;
        // Points are mapped to the form before distances are taken, because the interval they are
        // compared with is measured there, not in the unit square.
        const QPointF p = map.map(guide.segments.pointAt(a * guide.segments.count));
        if (!isFinitePoint(p))
            continue;
        if (!points.isEmpty() && QLineF(points.last(), p).length() < 1e-9)
            continue;
        kept.append(guide);
        points.append(p);
    }
    if (kept.size() < 2)
        return;
    const int gaps = kept.size() - 1;
    QVector<double> H(gaps);
    double T = 0.0;
    for (int k = 0; k < gaps; ++k) {
        H[k] = QLineF(points.at(k), points.at(k + 1)).length();
        T += H[k];
    }
    const double spacing = workingInterval();
    // The spacing is stretched to divide the line evenly. With T = 100 and a spacing of 7, v is 14
    // and K about 7.14. A zero or NaN spacing gives a value that is not finite and ends here.
    double v = std::round(T / spacing);
    if (!std::isfinite(v) || v < 0.0)
        return;
    v = std::min(v, double(MaxMorphStrokes));
    const int strokeCount = int(v) + 1;
    // With v = 0 the step is longer than the whole line, which avoids a division by zero.
    const double K = v > 0.0 ? T / v : T + 1.0;

    double meanLength = 0.0;
    for (const MorphGuide &g : qAsConst(kept))
        meanLength += map.curveLength(g.curve);
    meanLength /= kept.size();
    if (!std::isfinite(meanLength))
        return;
    double steps = 4.0 * std::trunc(meanLength);

    // Positions along the allocation line, as gap index plus share of the gap.
    const double s = vert_disp * spacing / 100.0;
    QVector<double> positions;
    // Carries the state of the division from gap to gap. Positive, it is the distance walked since
    // the last stroke; negative, the distance still to go to the next one.
    double b = -s;
    // Without a shift, strokes lie on both outer guides. With gaps of 10 and 5 and K = 5, the
    // positions are 0, 0.5, 1 and 2, which are distances 0, 5, 10 and 15. The tolerance of 1e-4
    // keeps rounding from adding a second stroke on the last guide.
    if (s == 0.0) {
        positions.append(0.0);
        for (int k = 0; k < gaps; ++k) {
            double J = H[k] + b;
            for (int m = 1; J - K > 1e-4 && positions.size() <= MaxMorphStrokes + 1; ++m) {
                J -= K;
                positions.append(k + (m * K - b) / H[k]);
            }
            b = J;
        }
        positions.append(gaps);
    } else if (std::isfinite(s)) {
        // With a shift the first stroke lies s along the line and the end guides get none of their
        // own. Gaps of 10 and 5, K = 5 and s = 3 give 0.3, 0.8 and 1.6, which are distances 3, 8
        // and 13. The size test stops a huge negative shift from filling memory.
        for (int k = 0; k < gaps; ++k) {
            double J = H[k] + b;
            for (int m = 0; J > 1e-4 && positions.size() <= MaxMorphStrokes + 1; ++m) {
                positions.append(k + (m * K - b) / H[k]);
                J -= K;
            }
            b = J;
        }
    }
    // A shift back past the first guide has no gap to fall in: such strokes lie on guide 0.
    for (double &p : positions)
        p = std::max(p, 0.0);
    const int P = positions.size();
    // The blend below divides by P - 1, so at least two strokes are needed; more positions than
    // the line was divided for draw nothing.
    if (P < 2 || P > strokeCount)
        return;
    // The nodes of all strokes share one budget, so many strokes get fewer steps each. Under one
    // step nothing is drawn, since N is a divisor below.
    steps = std::min(steps, std::floor(MaxMorphPoints / P));
    steps = std::min(steps, double(MaxGuideNodes));
    if (!(steps >= 1.0))
        return;
    const int N = int(steps);

    // Every step adds one node to each of the first P strokes, so their nodes are written in
    // place; the strokes past P stay empty.
    QVector<CurveNodeList> strokes(P);
    // Raw pointers into the node lists, filled in reverse: position 0 writes to the last stroke.
    // They hold only while the lists are neither resized nor copied, hence the resize before
    // data().
    QVector<CurveNode *> row(P);
    for (int j = 0; j < P; ++j) {
        strokes[P - 1 - j].resize(N + 1);
        row[j] = strokes[P - 1 - j].data();
    }
    QVector<QPointF> Q(P);
    QVector<QPointF> D(P - 1);
    std::vector<QPointF> window;
    QVector<int> gapOf(P);
    QVector<double> shareOf(P);
    for (int j = 0; j < P; ++j) {
        const double p = positions.at(j);
        if (p < gaps) {
            gapOf[j] = int(p);
            shareOf[j] = p - gapOf[j];
        } else {
            // The last guide starts no gap, so its stroke is the far end of the gap before it,
            // which keeps the read of guide k + 1 in range.
            gapOf[j] = gaps - 1;
            shareOf[j] = 1.0;
        }
    }
    QVector<QPointF> onGuide(kept.size());
    for (int O = 0; O <= N; ++O) {
        const double along = double(O) / N;
        for (int g = 0; g < kept.size(); ++g)
            onGuide[g] = kept[g].segments.pointAt(along * kept[g].segments.count);
        for (int j = 0; j < P; ++j) {
            const int k = gapOf.at(j);
            const double f = shareOf.at(j);
            Q[j] = (1.0 - f) * onGuide.at(k) + f * onGuide.at(k + 1);
        }
        // The steps between strokes are smoothed, not the points, which evens out sudden changes
        // in spacing where one gap meets the next.
        for (int j = 0; j + 1 < P; ++j)
            D[j] = Q.at(j + 1) - Q.at(j);
        if (smoothness > 1)
            movingAverage(D, smoothness, window);
        // Rebuilt from both ends, so the first and last points stay put and the smoothing error
        // spreads along the row.
        QPointF forward = Q.first();
        QPointF rest;
        for (const QPointF &d : qAsConst(D))
            rest += d;
        // Anchors and spline nodes alternate in pairs along every stroke.
        const int phase = O % 4;
        const int kind = phase == 0 || phase == 3 ? NodeKind::Anchor : NodeKind::Spline;
        for (int j = 0; j < P; ++j) {
            const QPointF backward = Q.last() - rest;
            const double w = double(j) / (P - 1);
            // The weight slides from the forward sum to the backward one. If the smoothed steps
            // are 1 and 2 between ends 0 and 4, forward gives 0, 1, 3 and backward 1, 2, 4; the
            // blend is 0, 1.5, 4.
            const QPointF R = (1.0 - w) * forward + w * backward;
            if (j + 1 < P) {
                forward += D.at(j);
                rest -= D.at(j);
            }
            row[j][O] = CurveNode(R, kind);
        }
    }
    GraphicsGroupData *group = groupOf(source_curves);
    QVector<vxGraphics> clipped;
    for (CurveNodeList &nodes : strokes) {
        if (nodes.size() < 2)
            continue;
        // The stroke takes the nodes as they are; cutting it to the square brings its bounds up
        // to date first.
        vxGraphics stroke =
            CurveData::fromNodes(CurveNodeList(), false, Qt::black, QColor(0, 0, 0, 0));
        stroke.as<CurveData>()->nodes = std::move(nodes);
        clipped.clear();
        stroke.as<CurveData>()->clipToRect(UnitSquare, clipped);
        group->append(clipped);
    }
}

// Flow ----------------------------------------------------------------------------------------------

namespace {

// Hatches the band between two guides. Rungs cross the band, each divided into fractions from
// guide a to guide b about one interval apart. A stroke walks from rung to rung through the
// nearest fraction and marks what it passes; where the band narrows it runs into a marked crossing
// and tapers out, and where the band widens a leftover crossing starts a new stroke.
struct GuidePair
{
    CurveSegments a;
    CurveSegments b;
    double interval = FreeStrokesTemplateData::DefaultInterval;
    // 1 drops the strokes counted as even, 2 those counted as odd; other values keep both.
    int parity = 0;
    int averaning = 0;
    const UnitSquareMap *form = nullptr;
    // The sign is the mark: a negated fraction has been used by a stroke, and its absolute value
    // still gives its place.
    QVector<QVector<double>> rungs;
    double lastRung = 0.0;
    QVector<vxGraphics> strokes;

    QVector<QPointF> points;
    // Runs parallel to points, one sample for each; y is the width there, 1 being full.
    QVector<QPointF> samples;

    // s counts rungs and may be fractional; h is the share from guide a to guide b. Both guides
    // are read at the same portion of their own segments.
    QPointF pointAt(double s, double h)
    {
        const double u = lastRung > 0.0 ? s / lastRung : 0.0;
        return (1.0 - h) * a.pointAt(a.count * u) + h * b.pointAt(b.count * u);
    }

    // One rung gap per ten units of the longer guide, plus one: a length of 47 gives 5 gaps and 6
    // rungs.
    void buildRungs(double lengthA, double lengthB)
    {
        const double longer = std::max(lengthA, lengthB);
        double wanted = std::trunc(longer / 10.0 + 1.0);
        if (!std::isfinite(wanted) || wanted < 1.0)
            wanted = 1.0;
        const int count = int(std::min(wanted, double(FreeStrokesTemplateData::MaxRungs)));
        // Crossings of one pair stay bounded whatever the length and width of the pair.
        const int perRung = std::max(
            1, std::min(FreeStrokesTemplateData::MaxFractionsPerRung, 1000000 / (count + 1)));
        rungs.resize(count + 1);
        for (int r = 0; r <= count; ++r) {
            const QPointF pa = form->map(a.pointAt(a.count * double(r) / count));
            const QPointF pb = form->map(b.pointAt(b.count * double(r) / count));
            const double d = QLineF(pa, pb).length();
            // A distance of 23 at interval 5 gives 5 parts and 6 fractions. Where the guides are
            // closer than half an interval the rung stays empty, and a stroke arriving there ends.
            // The first fraction is 1e-7 because a zero could not carry the sign mark and would
            // fail the test for a free crossing.
            const double wantedN = std::round(d / interval);
            QVector<double> &rung = rungs[r];
            if (!(wantedN >= 1.0))
                continue;
            const int n = int(std::min(wantedN, double(perRung)));
            rung.reserve(n + 1);
            for (int w = 0; w <= n; ++w)
                rung.append(w == 0 ? 1e-7 : double(w) / n);
        }
        lastRung = count;
    }

    // Compares absolute values, so used crossings are found too; that is how a stroke notices it
    // has run into another. On a tie the lower fraction wins: 0.375 between 0.25 and 0.5 gives
    // 0.25. An empty rung gives -1.
    int nearestFraction(int rung, double x) const
    {
        const QVector<double> &fractions = rungs.at(rung);
        int best = -1;
        double bestDistance = 4294967295.0;
        for (int k = 0; k < fractions.size(); ++k) {
            const double value = std::abs(fractions.at(k));
            const double d = std::abs(value - x);
            if (d < bestDistance || (d == bestDistance && x > value)) {
                bestDistance = d;
                best = k;
            }
        }
        return best;
    }

    // Rungs are taken in order, so strokes from the first rung run as far as they can and later
    // rungs start strokes just from crossings left free. skipFirst starts none on guide a, which
    // is guide b of the pair before.
    void walkAll(bool skipFirst)
    {
        for (int r = 0; r < rungs.size(); ++r) {
            for (int k = skipFirst ? 1 : 0; k < rungs.at(r).size(); ++k) {
                if (rungs.at(r).at(k) > 0.0)
                    walkStroke(r, k);
            }
        }
    }

    // Walks one stroke from fraction b0 of rung a0. It ends past the last rung, at an empty rung
    // or at a used crossing. A previous of -1 means that no crossing has been passed yet.
    void walkStroke(int a0, int b0)
    {
        points.resize(0);
        samples.resize(0);
        double previous = -1.0;
        double startTail = -1.0;
        double endTail = -1.0;
        int even = 0;
        int odd = 0;
        bool firstSegment = true;
        bool stoppedOnUsed = false;
        bool ranOff = false;
        int i = a0;
        int j = b0;
        for (;;) {
            if (j >= rungs.at(i).size())
                break;
            if (j % 2 == 0)
                ++even;
            else
                ++odd;
            if (j < 0)
                break;
            const double F = rungs.at(i).at(j);
            // The crossing belongs to another stroke, so this one ends; its taper goes on at the
            // fraction it had on the rung before.
            if (F < 0.0) {
                endTail = previous;
                if (startTail == -1.0)
                    startTail = previous;
                stoppedOnUsed = true;
                break;
            }
            if (previous >= 0.0) {
                // Ten steps per rung gap. Later gaps leave out step 0, which would repeat the last
                // point of the gap before.
                for (int g = firstSegment ? 0 : 1; g <= 10; ++g) {
                    const double s = (i - 1) + g / 10.0;
                    const double h = previous + g / 10.0 * (F - previous);
                    points.append(pointAt(s, h));
                    samples.append(QPointF(points.size(), 1.0));
                }
                if (firstSegment) {
                    startTail = previous;
                    firstSegment = false;
                }
            }
            // Marked even if the stroke is dropped for its parity later, so other strokes still
            // end against the gap it leaves.
            rungs[i][j] = -std::abs(F);
            if (i + 1 >= rungs.size()) {
                ranOff = true;
                break;
            }
            j = nearestFraction(i + 1, F);
            previous = F;
            ++i;
        }
        // A stroke born inside the band gets a lead-in at constant fraction. From rung 3 it begins
        // at 1.6 with width 1/15 and reaches full width at the rung; it is cut short at rung 0.
        // The points are prepended, so the loop runs backwards from the rung.
        if (a0 > 0 && startTail > 0.0) {
            for (int v = 15; v >= 1; --v) {
                const double w = (a0 - 1.5) + v / 10.0;
                if (w < 0.0)
                    break;
                points.prepend(pointAt(w, startTail));
                samples.prepend(QPointF(15 - v, v / 15.0));
            }
        }
        // The taper starts at the last crossing passed and overlaps the stroke it met: stopped on
        // rung 4, it runs from 3 to 4.4 while the width falls from 0.9 to 0.
        if (stoppedOnUsed && i <= lastRung && endTail > 0.0) {
            for (int w = 0; w <= 14; ++w) {
                const double G = (i - 1) + w / 10.0;
                if (G > lastRung)
                    break;
                points.append(pointAt(G, endTail));
                // The last steps of the taper would fall below nothing: a width is never
                // negative.
                samples.append(QPointF(15 - w, std::max(0.0, 0.9 - w / 15.0)));
            }
        }
        bool drop = false;
        // The index on the last rung decides if the stroke got there, else the index on the first
        // rung if it began there. A stroke that touches neither goes by which kind of index it met
        // more often.
        if (parity == 1 || parity == 2) {
            const bool dropEven = parity == 1;
            if (ranOff)
                drop = (j % 2 == 0) == dropEven;
            else if (a0 == 0)
                drop = (b0 % 2 == 0) == dropEven;
            else
                drop = dropEven ? odd < even : even < odd;
        }
        if (drop || points.size() < 2)
            return;
        finishStroke();
    }

    // Turns the collected points into finished strokes: smooths them, keeps the stretches inside
    // the unit square and gives each the matching part of the width profile.
    void finishStroke()
    {
        vxGraphics line = CurveData::fromPoints(points, false, Qt::black, QColor(0, 0, 0, 0));
        CurveData *c = line.as<CurveData>();
        if (averaning > 0)
            c->smoothNodes(averaning, 3);
        c->refresh();
        IntervalSet inside;
        c->clipIntervals(UnitSquare, inside);
        if (inside.size() < 2)
            return;
        const CurveSegments lineSegments(line);
        vxGraphics profile;
        CurveSegments profileSegments;
        if (!samples.isEmpty()) {
            profile = CurveData::fromPoints(samples, false, Qt::black, QColor(0, 0, 0, 0));
            profile.as<CurveData>()->refresh();
            profileSegments = CurveSegments(profile);
        }
        const double L = lineSegments.count;
        const double Pc = profileSegments.count;
        // The intervals come as pairs of entry and exit parameters, so one walk may yield several
        // strokes.
        for (int k = 0; k + 1 < inside.size(); k += 2) {
            const double t0 = inside.at(k);
            const double t1 = inside.at(k + 1);
            const vxGraphics stretch = lineSegments.extract(t0, t1);
            if (!stretch)
                continue;
            if (profile && L > 0.0 && Pc > 0.0) {
                // Curve and profile may differ in segment count, so parameters are scaled: 10 of L
                // = 40 becomes 5 when Pc = 20.
                const vxGraphics share = profileSegments.extract(t0 * Pc / L, t1 * Pc / L);
                if (share)
                    GraphFuncData::setWidthProfile(stretch, share);
            }
            strokes.append(stretch);
        }
    }
};

} // namespace

// Hatches between each two neighbouring guides, handing every pair to a GuidePair of its own. A
// single guide has no neighbour and gives strokes only when the guides are expanded.
void FreeStrokesTemplateData::buildFlowStrokes(const QRectF &, const UnitSquareMap &map)
{
    QVector<vxGraphics> guides = usableCurves();
    if (guides.isEmpty())
        return;
    GraphicsGroupData *group = groupOf(source_curves);
    group->clear();
    // Ordered before expanding, so the added guides attach to the two ends of the chain.
    orderCurvesChain(guides);
    if (is_expand_curves)
        expandCurves(guides);
    for (const vxGraphics &guide : qAsConst(guides)) {
        CurveData *c = curveOf(guide);
        if (c && c->segmentCount < 0)
            c->refresh();
    }
    const double spacing = workingInterval();
    for (int i = 0; i + 1 < guides.size(); ++i) {
        GuidePair pair;
        pair.a = CurveSegments(guides.at(i));
        pair.b = CurveSegments(guides.at(i + 1));
        if (pair.a.count < 1 || pair.b.count < 1)
            continue;
        pair.interval = spacing;
        pair.parity = parity;
        pair.averaning = averaning_;
        // The pair keeps the address, not a copy; it lives for one turn of the loop, well within
        // the life of the map.
        pair.form = &map;
        const double la = map.curveLength(guides.at(i));
        const double lb = map.curveLength(guides.at(i + 1));
        // A guide of no measurable length leaves its pair without rungs.
        if (!std::isfinite(la) || !std::isfinite(lb))
            continue;
        pair.buildRungs(la, lb);
        pair.walkAll(i > 0);
        group->append(pair.strokes);
    }
}
