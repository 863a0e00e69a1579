#include "curves/CurveFitter.h"
#include "model/FiniteValues.h"

#include "curves/CurveData.h"

#include <algorithm>
#include <cmath>

namespace {

// Lengths by a square root rather than hypot, which costs several times more in the sampling
// loops; the points are finite, and a length that overflows only makes a span coarser.
double norm(const QPointF &v)
{
    return std::sqrt(v.x() * v.x() + v.y() * v.y());
}

// The signed distance of p from the line through a and b, times |a − b|.
double crossToLine(const QPointF &p, const QPointF &a, const QPointF &b)
{
    return (a.x() - p.x()) * (b.y() - p.y()) - (a.y() - p.y()) * (b.x() - p.x());
}

// Follows one coordinate along the points and reports where it turns back by more than the
// tolerance: the index of the extreme reached before the turn. The same walk serves x and y of
// the polyline and the distance to a span's chord.
struct TurnTracker
{
    double reference = 0.0;
    int direction = 0;
    double largest = 0.0;
    double smallest = 0.0;
    int largestIndex = -1;
    int smallestIndex = -1;

    void start(double value, int index)
    {
        reference = largest = smallest = value;
        largestIndex = smallestIndex = index;
    }
    void record(double value, int index)
    {
        if (largestIndex < 0 || value > largest) {
            largest = value;
            largestIndex = index;
        }
        if (smallestIndex < 0 || value < smallest) {
            smallest = value;
            smallestIndex = index;
        }
    }
    // +1 or −1 once the value has moved past the tolerance from the reference, else 0.
    int move(double value, double tolerance) const
    {
        if (value - tolerance > reference)
            return 1;
        if (value + tolerance < reference)
            return -1;
        return 0;
    }
};

} // namespace

double signedDistanceToLine(const QPointF &p, const QPointF &a, const QPointF &b)
{
    return crossToLine(p, a, b) / norm(a - b);
}

CurveFitter::CurveFitter(const QVector<QPointF> &points)
{
    setPoints(points);
}

void CurveFitter::setPoints(const QPointF *points, int count)
{
    pts.clear();
    if (count > 0)
        pts.reserve(size_t(count));
    double smallestSquare = 1.0;
    for (int i = 0; i < count; ++i) {
        const QPointF &p = points[i];
        if (!isFinite(p))
            continue;
        if (pts.empty()) {
            pts.push_back(p);
            continue;
        }
        const double dx = p.x() - pts.back().x();
        const double dy = p.y() - pts.back().y();
        if (std::abs(dx) <= 1e-12 && std::abs(dy) <= 1e-12)
            continue;
        const double square = dx * dx + dy * dy;
        if (square < 0.01)
            continue;
        pts.push_back(p);
        smallestSquare = std::min(smallestSquare, square);
    }
    sampleStep = std::sqrt(smallestSquare);
}

void CurveFitter::smooth(int window)
{
    const int n = int(pts.size());
    const int d = std::min(window / 2, n / 2);
    if (d <= 0)
        return;
    // Prefix sums of the unsmoothed points, so a wide window costs no more than a narrow one.
    scratch.resize(size_t(n) + 1);
    scratch[0] = QPointF(0.0, 0.0);
    for (int i = 0; i < n; ++i)
        scratch[size_t(i) + 1] = scratch[size_t(i)] + pts[size_t(i)];
    const QPointF first = pts.front();
    const QPointF last = pts.back();
    for (int j = 0; j < n; ++j) {
        int from;
        int to;
        if (j < d) {
            from = 0;
            to = 2 * j;
        } else if (j < n - d) {
            from = j - d + 1;
            to = j + d;
        } else {
            const int k = n - 1 - j;
            from = n - 1 - 2 * k;
            to = n - 1;
        }
        pts[size_t(j)] = (scratch[size_t(to) + 1] - scratch[size_t(from)]) / double(to - from + 1);
    }
    // The ends are means of themselves alone; keep them exact rather than rounded by the sums.
    pts.front() = first;
    pts.back() = last;
}

const std::vector<int> &CurveFitter::findSplits(double tolerance)
{
    splitList.clear();
    splitList.push_back(0);
    const int n = int(pts.size());
    if (n == 0)
        return splitList;
    TurnTracker axis[2];
    axis[0].start(pts[0].x(), 0);
    axis[1].start(pts[0].y(), 0);
    for (int i = 1; i < n; ++i) {
        const double value[2] = {pts[size_t(i)].x(), pts[size_t(i)].y()};
        for (int a = 0; a < 2; ++a) {
            TurnTracker &t = axis[a];
            if (value[a] > t.largest) {
                t.largest = value[a];
                t.largestIndex = i;
            }
            if (value[a] < t.smallest) {
                t.smallest = value[a];
                t.smallestIndex = i;
            }
        }
        for (int a = 0; a < 2; ++a) {
            TurnTracker &t = axis[a];
            const int s = t.move(value[a], tolerance);
            if (s == 0)
                continue;
            t.reference = value[a];
            if (t.direction == 0)
                t.direction = s;
            if (t.direction == s)
                continue;
            const int corner = t.direction == 1 ? t.largestIndex : t.smallestIndex;
            splitSpan(tolerance, splitList.back(), corner);
            if (corner > splitList.back())
                splitList.push_back(corner);
            t.direction = s;
            t.largest = t.smallest = value[a];
            t.smallestIndex = corner;
            // A turn in x settles this point; y is looked at again from the next one.
            break;
        }
    }
    splitSpan(tolerance, splitList.back(), n - 1);
    splitList.push_back(n - 1);
    return splitList;
}

void CurveFitter::splitSpan(double tolerance, int start, int end)
{
    if (start < 0 || end < 0 || end >= int(pts.size()))
        return;
    const QPointF a = pts[size_t(start)];
    const QPointF b = pts[size_t(end)];
    const double chord = norm(a - b);
    TurnTracker t;
    for (int i = start; i <= end; ++i) {
        // NaN when the chord has no length: it never moves past the tolerance.
        const double m = crossToLine(pts[size_t(i)], a, b) / chord;
        t.record(m, i);
        const int s = t.move(m, tolerance);
        if (s == 0)
            continue;
        t.reference = m;
        if (t.direction == 0)
            t.direction = s;
        if (t.direction == s)
            continue;
        const int corner = t.direction == 1 ? t.largestIndex : t.smallestIndex;
        if (corner > splitList.back())
            splitList.push_back(corner);
        t.largestIndex = t.smallestIndex = -1;
        t.largest = t.smallest = m;
        t.direction = s;
    }
}

bool CurveFitter::accumulate(int start, int end)
{
    const int n = int(pts.size());
    start = std::max(start, 0);
    end = std::min(end, n - 1);
    if (start >= end)
        return false;
    p0 = pts[size_t(start)];
    p3 = pts[size_t(end)];
    std::fill(std::begin(st), std::end(st), 0.0);
    std::fill(std::begin(sx), std::end(sx), 0.0);
    std::fill(std::begin(sy), std::end(sy), 0.0);

    // Every piece takes at least one sample, the rest of the budget goes by length.
    const int pieces = end - start;
    double length = 0.0;
    for (int i = start + 1; i <= end; ++i) {
        const QPointF d = pts[size_t(i)] - pts[size_t(i) - 1];
        length += norm(d);
    }
    const double budget = double(MaxSamplesPerSpan) - pieces;
    double stepUsed = sampleStep;
    if (budget < 1.0 || !std::isfinite(length))
        stepUsed = HUGE_VAL;
    else if (length / sampleStep > budget)
        stepUsed = length / budget;

    double k = 0.0;
    QPointF q(0.0, 0.0);
    for (int i = start + 1; i <= end; ++i) {
        const QPointF p = pts[size_t(i)] - p0;
        const QPointF d = p - q;
        const double samples = norm(d) / stepUsed + 1.0;
        const int count = samples >= 1.0 && samples < double(MaxSamplesPerSpan)
                              ? int(samples)
                              : (samples >= 1.0 ? MaxSamplesPerSpan : 1);
        for (int j = 0; j < count; ++j) {
            const double f = double(j) / count;
            const double x = q.x() + f * d.x();
            const double y = q.y() + f * d.y();
            k += 1.0;
            const double k2 = k * k;
            const double k3 = k2 * k;
            st[1] += k;
            st[2] += k2;
            st[3] += k3;
            st[4] += k3 * k;
            st[5] += k3 * k2;
            st[6] += k3 * k3;
            sx[0] += x;
            sx[1] += x * k;
            sx[2] += x * k2;
            sx[3] += x * k3;
            sy[0] += y;
            sy[1] += y * k;
            sy[2] += y * k2;
            sy[3] += y * k3;
        }
        q = p;
    }
    double power = 1.0;
    for (int j = 1; j <= 6; ++j) {
        power *= k;
        st[j] /= power;
        if (j <= 3) {
            sx[j] /= power;
            sy[j] /= power;
        }
    }
    return true;
}

bool CurveFitter::solveSpan(QPointF &control1, QPointF &control2) const
{
    // x(t) = P0 + c1 (t − t³) + c2 (t² − t³) + X3 t³ passes through both ends; c1 and c2 come
    // from the 2 × 2 normal equations of the squared error, shared by x and y.
    const double e = st[2] - 2.0 * st[4] + st[6];
    const double f = st[4] - 2.0 * st[5] + st[6];
    const double g = st[3] - st[4] - st[5] + st[6];
    const double det = e * f - g * g;
    if (!(std::abs(det) > 1e-12))
        return false;
    double c1[2];
    double c2[2];
    const double end[2] = {p3.x() - p0.x(), p3.y() - p0.y()};
    const double *s[2] = {sx, sy};
    for (int a = 0; a < 2; ++a) {
        const double l = s[a][1] - s[a][3] + end[a] * (st[6] - st[4]);
        const double m = s[a][2] - s[a][3] + end[a] * (st[6] - st[5]);
        c1[a] = (l * f - m * g) / det;
        c2[a] = (m * e - l * g) / det;
        if (!std::isfinite(c1[a]) || !std::isfinite(c2[a]))
            return false;
    }
    control1 = p0 + QPointF(c1[0], c1[1]) / 3.0;
    control2 = p0 + QPointF(2.0 * c1[0] + c2[0], 2.0 * c1[1] + c2[1]) / 3.0;
    return true;
}

void CurveFitter::fitNodes(double tolerance, int window, CurveNodeList &out)
{
    out.clear();
    if (pts.empty())
        return;
    if (window > 0)
        smooth(window);
    findSplits(tolerance);
    out.append(CurveNode(pts.front(), NodeKind::Anchor));
    for (size_t i = 1; i < splitList.size(); ++i) {
        const int b = splitList[i];
        QPointF control1;
        QPointF control2;
        // A span that cannot be fitted still ends at its split point, so the curve keeps every
        // corner and its end.
        if (!accumulate(splitList[i - 1], b) || !solveSpan(control1, control2)) {
            out.append(CurveNode(pts[size_t(b)], NodeKind::Anchor));
            continue;
        }
        const double chord = norm(p3 - p0);
        const double r1 = std::abs(signedDistanceToLine(control1, p0, p3)) / chord;
        const double r2 = std::abs(signedDistanceToLine(control2, p0, p3)) / chord;
        if (r1 > 1e-10 || r2 > 1e-10) {
            out.append(CurveNode(control1, NodeKind::BezierControl));
            out.append(CurveNode(control2, NodeKind::BezierControl));
        }
        out.append(CurveNode(p3, NodeKind::Anchor));
    }
    if (out.size() < 2)
        out.append(CurveNode(pts.back(), NodeKind::Anchor));
}

vxGraphics CurveFitter::fit(double tolerance, int window)
{
    vxGraphics curve = CurveData::create();
    fitNodes(tolerance, window, curve.as<CurveData>()->nodes);
    return curve;
}
