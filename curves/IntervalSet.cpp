#include "curves/IntervalSet.h"

#include <algorithm>

namespace {

// Removes a dangling last bound so that the pair walks below can index start and end freely.
void dropDanglingBound(IntervalSet &set)
{
    if (set.size() % 2 != 0)
        set.removeLast();
}

void insertPair(IntervalSet &set, int index, double s, double e)
{
    set.insert(index, 2, 0.0);
    set[index] = s;
    set[index + 1] = e;
}

// Keeps the intervals for which keep(p, q) is true, in order, without reallocating.
template <typename Keep> void keepIntervals(IntervalSet &set, Keep keep)
{
    const int n = set.size();
    int out = 0;
    for (int k = 0; k + 1 < n; k += 2) {
        const double p = set.at(k);
        const double q = set.at(k + 1);
        if (keep(p, q)) {
            set[out] = p;
            set[out + 1] = q;
            out += 2;
        }
    }
    set.resize(out);
}

} // namespace

IntervalSet makeInterval(double a, double b)
{
    IntervalSet set;
    set.reserve(2);
    set << a << b;
    return set;
}

void intervalsUnite(IntervalSet &set, double s, double e)
{
    dropDanglingBound(set);
    if (set.isEmpty() || s > set.last()) {
        set << s << e;
        return;
    }
    if (e < set.first()) {
        insertPair(set, 0, s, e);
        return;
    }

    // Grow [s, e] over every interval it touches or overlaps; the intervals it then covers go.
    for (int k = 0; k + 1 < set.size(); k += 2) {
        const double p = set.at(k);
        const double q = set.at(k + 1);
        if (s >= p && e <= q)
            return;
        if (s > p && s <= q)
            s = p;
        if (e >= p && e < q)
            e = q;
    }
    keepIntervals(set, [s, e](double p, double q) { return !(s <= p && e >= q); });

    if (set.isEmpty() || s > set.last()) {
        set << s << e;
        return;
    }
    if (e < set.first()) {
        insertPair(set, 0, s, e);
        return;
    }
    const int n = set.size();
    for (int k = 0; k + 3 < n; k += 2) {
        if (s > set.at(k + 1) && e < set.at(k + 2)) {
            insertPair(set, k + 2, s, e);
            return;
        }
    }
    // Only an inverted [s, e] or an unsorted set gets here; keep the interval, sorted by start.
    int index = 0;
    while (index < n && set.at(index) <= s)
        index += 2;
    insertPair(set, index, s, e);
}

void intervalsUniteAll(IntervalSet &set, const IntervalSet &other)
{
    const IntervalSet b = other; // `other` may be `set` itself
    for (int k = 0; k + 1 < b.size(); k += 2)
        intervalsUnite(set, std::min(b.at(k), b.at(k + 1)), std::max(b.at(k), b.at(k + 1)));
}

void intervalsSubtract(IntervalSet &set, double s, double e)
{
    dropDanglingBound(set);
    if (set.isEmpty() || s > set.last() || e < set.first())
        return;

    // Slivers left by a cut that almost covers an interval would only make invisible strokes.
    keepIntervals(set, [s, e](double p, double q) { return !(p > s - 0.01 && q < e + 0.01); });

    for (int k = 0; k + 1 < set.size(); k += 2) {
        const double p = set.at(k);
        const double q = set.at(k + 1);
        if (s > p && e < q) {
            set[k + 1] = s;
            insertPair(set, k + 2, e, q);
            return;
        }
        if (s > p && s < q)
            set[k + 1] = s;
        if (e > p && e < q) {
            set[k] = e;
            return;
        }
    }
}

void intervalsSubtractAll(IntervalSet &set, const IntervalSet &other)
{
    const IntervalSet b = other; // `other` may be `set` itself
    for (int k = 0; k + 1 < b.size(); k += 2)
        intervalsSubtract(set, std::min(b.at(k), b.at(k + 1)), std::max(b.at(k), b.at(k + 1)));
}

void intervalsClip(IntervalSet &set, double a, double b)
{
    dropDanglingBound(set);
    if (set.isEmpty())
        return;
    if (a > set.last() || b < set.first()) {
        set.resize(0);
        return;
    }

    keepIntervals(set, [a, b](double p, double q) { return !(b < p || a > q); });

    for (int k = 0; k + 1 < set.size(); k += 2) {
        const double p = set.at(k);
        const double q = set.at(k + 1);
        if (a >= p && b <= q) {
            set[k] = a;
            set[k + 1] = b;
            return;
        }
        if (a > p && a < q)
            set[k] = a;
        if (b > p && b < q) {
            set[k + 1] = b;
            return;
        }
    }
}

void intervalsIntersect(IntervalSet &set, const IntervalSet &other)
{
    const IntervalSet a = set;
    const IntervalSet b = other; // `other` may be `set` itself
    IntervalSet result;
    IntervalSet piece;
    piece.reserve(a.size());
    for (int k = 0; k + 1 < b.size(); k += 2) {
        piece.resize(a.size());
        std::copy(a.cbegin(), a.cend(), piece.begin());
        intervalsClip(piece, std::min(b.at(k), b.at(k + 1)), std::max(b.at(k), b.at(k + 1)));
        for (int j = 0; j + 1 < piece.size(); j += 2) {
            const double p = piece.at(j);
            const double q = piece.at(j + 1);
            intervalsUnite(result, std::min(p, q), std::max(p, q));
        }
    }
    set = result;
}

bool intervalsContain(const IntervalSet &set, double x)
{
    const int n = set.size() - set.size() % 2;
    if (n == 0 || x < set.at(0) || x > set.at(n - 1))
        return false;
    for (int k = 0; k + 1 < n; k += 2) {
        if (set.at(k) > x)
            break;
        if (x <= set.at(k + 1))
            return true;
    }
    return false;
}

void intervalsDropShort(IntervalSet &set, double length)
{
    // One pass over the bounds: a short interval or gap takes both its bounds away and the bound
    // after them is weighed against the next one, exactly as if the vector were shrunk in place.
    dropDanglingBound(set);
    const int n = set.size();
    if (n < 2)
        return;
    double *bounds = set.data();
    int written = 0;
    int read = 1;
    double current = bounds[0];
    bool haveCurrent = true;
    while (read < n) {
        if (!haveCurrent) {
            current = bounds[read++];
            haveCurrent = true;
            continue;
        }
        const double next = bounds[read++];
        if (next - current <= length) {
            haveCurrent = false;
        } else {
            bounds[written++] = current;
            current = next;
        }
    }
    if (haveCurrent)
        bounds[written++] = current;
    set.resize(written);
}

IntervalSet intervalsRemap(const IntervalSet &set, double a, double b, double c, double d)
{
    IntervalSet result;
    result.reserve(set.size());
    for (const double x : set)
        result << (x - a) / (b - a) * (d - c) + c;
    return result;
}
