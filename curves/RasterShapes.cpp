#include "curves/RasterShapes.h"

#include "curves/CurveData.h"
#include "curves/StrokeOutline.h"
#include "model/ScanlinesIntf.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace RasterShapes {

namespace {

// The rows of a 32-bit image, fetched once; empty for any other depth or a row that is missing.
std::vector<quint32 *> wordRows(ScanlinesIntf &image)
{
    std::vector<quint32 *> rows;
    if (image.depth() != 32 || image.width() < 1 || image.height() < 1)
        return rows;
    rows.resize(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        bool ok = false;
        rows[size_t(y)] = reinterpret_cast<quint32 *>(image.scanLine(y, ok));
        if (!ok || !rows[size_t(y)])
            return {};
    }
    return rows;
}

// Runs f(x) for x in first .. last: blocks of a fixed number of columns, which the compiler turns
// into vector code where f allows, then the columns left over.
template<typename F>
inline void forColumns(int first, int last, F f)
{
    constexpr int Block = 16;
    int x = first;
    for (; x + Block - 1 <= last; x += Block) {
        for (int i = 0; i < Block; ++i)
            f(x + i);
    }
    for (; x <= last; ++x)
        f(x);
}

void binarise(std::vector<quint32 *> &rows, int w, quint32 key)
{
    key &= 0xFFFFFFu;
    for (quint32 *row : rows)
        forColumns(0, w - 1, [&](int x) { row[x] = (row[x] & 0xFFFFFFu) == key ? 0u : Unset; });
}

// A centred moving average of `window` points round a closed polyline (the first point not
// repeated at the end).
void smoothLoop(const QVector<QPointF> &loop, int window, QVector<QPointF> &out)
{
    const int n = loop.size();
    const int w = std::max(1, std::min(window, n));
    out.resize(n);
    QPointF sum;
    const int back = w / 2;
    for (int k = 0; k < w; ++k)
        sum += loop.at(((k - back) % n + n) % n);
    for (int i = 0; i < n; ++i) {
        out[i] = sum / w;
        sum -= loop.at(((i - back) % n + n) % n);
        sum += loop.at((i - back + w) % n);
    }
}

inline void lower(quint32 &target, quint32 value)
{
    if (target > value)
        target = value;
}

// Distances are kept × 1000 in the low 24 bits of a word; they saturate below the "unset"
// pattern so that a distance beyond 16,777 pixels never wraps round to a small one.
constexpr quint32 Low = 0xFFFFFFu;
constexpr quint32 Largest = 0xFFFFFEu;
// Stands for a pixel that spreads nothing: far above any distance plus a table entry, and far
// below the point where adding one would wrap.
constexpr qint32 Nothing = 0x40000000;

// The map's inner loop takes a least of whole vectors at each step; processors with wider
// vectors and a single instruction for it get a copy of their own, chosen when the program
// loads. Sanitizer builds keep the one plain copy.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) &&                        \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define TESSARIN_WIDE_VECTOR_COPY __attribute__((target_clones("avx2", "default")))
#else
#define TESSARIN_WIDE_VECTOR_COPY
#endif

// Each target[c], c in first .. last, takes the least of from[c + j] + taps[|j|] over
// j = -reach .. reach, when one of those comes from a pixel that spreads (the table is the
// same on both sides, so the two sides share one addition). Columns go in blocks of a fixed
// width, kept in registers across the taps, which the compiler turns into vector code; then
// the columns left over.
TESSARIN_WIDE_VECTOR_COPY
void relaxBySpread(quint32 *__restrict target, const qint32 *__restrict from,
                   const qint32 *__restrict taps, int reach, int first, int last)
{
    constexpr int Block = 16;
    auto settle = [&](int c, qint32 best) {
        const quint32 m = best < qint32(Largest) ? quint32(best) : Largest;
        const quint32 now = target[c];
        target[c] = best < Nothing && (now & Low) > m ? m : now;
    };
    int c = first;
    for (; c + Block - 1 <= last; c += Block) {
        qint32 best[Block];
        const qint32 *f = from + c;
        for (int i = 0; i < Block; ++i)
            best[i] = f[i] + taps[0];
        for (int j = 1; j <= reach; ++j) {
            const qint32 step = taps[j];
            const qint32 *before = f - j;
            const qint32 *after = f + j;
            for (int i = 0; i < Block; ++i) {
                const qint32 v = (before[i] < after[i] ? before[i] : after[i]) + step;
                best[i] = v < best[i] ? v : best[i];
            }
        }
        for (int i = 0; i < Block; ++i)
            settle(c + i, best[i]);
    }
    for (; c <= last; ++c) {
        qint32 best = from[c] + taps[0];
        for (int j = 1; j <= reach; ++j)
            best = std::min(best, std::min(from[c - j], from[c + j]) + taps[j]);
        settle(c, best);
    }
}

} // namespace

void binariseByColour(ScanlinesIntf &image, quint32 key)
{
    std::vector<quint32 *> rows = wordRows(image);
    binarise(rows, image.width(), key);
}

void cityBlockDistanceMap(ScanlinesIntf &image, quint32 key)
{
    std::vector<quint32 *> rows = wordRows(image);
    if (rows.empty())
        return;
    const int W = image.width();
    const int H = image.height();
    binarise(rows, W, key);
    for (int y = 0; y + 2 <= H; ++y) {
        quint32 *row = rows[size_t(y)];
        quint32 *below = rows[size_t(y + 1)];
        for (int x = 1; x <= W - 2; ++x) {
            const quint32 d = row[x];
            if (d == Unset)
                continue;
            lower(row[x + 1], d + 1);
            lower(below[x - 1], d + 1);
            lower(below[x], d + 1);
            lower(below[x + 1], d + 1);
        }
    }
    for (int y = H - 1; y >= 1; --y) {
        quint32 *row = rows[size_t(y)];
        quint32 *above = rows[size_t(y - 1)];
        for (int x = W - 2; x >= 1; --x) {
            const quint32 d = row[x];
            if (d == Unset)
                continue;
            lower(row[x - 1], d + 1);
            lower(above[x - 1], d + 1);
            lower(above[x], d + 1);
            lower(above[x + 1], d + 1);
        }
    }
}

void chamferDistanceMap(ScanlinesIntf &image, quint32 key)
{
    std::vector<quint32 *> rows = wordRows(image);
    if (rows.empty())
        return;
    const int W = image.width();
    const int H = image.height();
    binarise(rows, W, key);
    const int E = H - H % 2;
    for (int k = 0; 2 * k + 1 <= E - 3; ++k) {
        quint32 *r0 = rows[size_t(2 * k)];
        quint32 *r1 = rows[size_t(2 * k + 1)];
        quint32 *r2 = rows[size_t(2 * k + 2)];
        for (int x = 1; x <= W - 2; ++x) {
            const quint32 d = r0[x];
            if (d == Unset)
                continue;
            lower(r0[x + 1], d + 1);
            lower(r1[x - 1], d + 1);
            lower(r1[x], d + 1);
        }
        for (int x = 1; x <= W - 3; ++x) {
            const quint32 d = r1[x];
            if (d == Unset)
                continue;
            lower(r1[x + 1], d + 1);
            lower(r2[x], d + 1);
            lower(r2[x + 1], d + 1);
        }
    }
    if (E <= 4)
        return;
    for (int r = E - 3; r >= 3; r -= 2) {
        quint32 *rm = rows[size_t(r - 1)];
        quint32 *r0 = rows[size_t(r)];
        quint32 *r1 = rows[size_t(r + 1)];
        for (int x = W - 2; x >= 1; --x) {
            const quint32 d = r1[x];
            if (d == Unset)
                continue;
            lower(r1[x - 1], d + 1);
            lower(r0[x + 1], d + 1);
            lower(r0[x], d + 1);
        }
        for (int x = W - 2; x >= 2; --x) {
            const quint32 d = r0[x];
            if (d == Unset)
                continue;
            lower(r0[x - 1], d + 1);
            lower(rm[x], d + 1);
            lower(rm[x - 1], d + 1);
        }
    }
}

void distanceMapByRadius(ScanlinesIntf &image, int radius, quint32 key)
{
    std::vector<quint32 *> rows = wordRows(image);
    if (rows.empty())
        return;
    const int r = std::max(1, std::min(radius, MaxRadius));
    qint32 table[MaxRadius][MaxRadius];
    for (int i = 0; i < r; ++i) {
        for (int j = 0; j < r; ++j)
            table[i][j] = qint32(std::trunc(std::sqrt(double(i * i + j * j)) * 1000.0));
    }
    const int reach = r - 1;
    const int W = image.width();
    const int H = image.height();
    binarise(rows, W, key);
    // Each pass visits the pixels one after another and spreads every reached pixel's value over
    // the half of the table ahead of it. What a pixel spreads is its value when it is visited,
    // which only pixels of its own row visited before it can still change; so each row is first
    // walked along itself to find the values it spreads, and those are then spread onto the row
    // itself and the rows ahead at once: every target takes the least of what reaches it, in
    // whatever order, as one relax after another would leave it.
    std::vector<qint32> spread(size_t(W) + 2 * size_t(r), Nothing);
    qint32 *sent = spread.data() + r; // sent[x] for x in -r .. W + r - 1
    // What each pixel of the walk spreads: its value when the walk reaches it, lowered by the
    // pixels already walked. Along the row the table is 1000 a pixel, and a pixel that spreads
    // reaches the next one, which therefore holds at most its value + 1000: the neighbour just
    // walked brings the least of all the pixels behind.
    auto walk = [&](const quint32 *row, int from, int to, int step) {
        qint32 behind = Nothing;
        for (int x = from; step > 0 ? x <= to : x >= to; x += step) {
            quint32 v = row[x] & Low;
            if (reach > 0 && behind < Nothing)
                v = std::min(v, std::min(Largest, quint32(behind + table[0][1])));
            behind = v != Low ? qint32(v) : Nothing;
            sent[x] = behind;
        }
    };
    // Each walk writes every pixel of its range; those outside it spread nothing.
    for (int y = r; y <= H - r - 1; ++y) {
        quint32 *row = rows[size_t(y)];
        walk(row, r, W - r - 1, 1);
        for (int dy = 0; dy < r; ++dy)
            relaxBySpread(rows[size_t(y + dy)], sent, table[dy], reach, 1, W - 2);
    }
    std::fill(spread.begin(), spread.end(), Nothing);
    for (int y = H - r; y >= r + 1; --y) {
        quint32 *row = rows[size_t(y)];
        walk(row, W - r, r + 1, -1);
        for (int dy = 0; dy < r; ++dy)
            relaxBySpread(rows[size_t(y - dy)], sent, table[dy], reach, 2, W - 1);
    }
    for (int y = 0; y < H; ++y) {
        quint32 *row = rows[size_t(y)];
        const bool innerRow = y > r && y < H - r;
        const int first = innerRow ? std::min(W, r + 1) : W;
        const int last = innerRow ? W - r - 1 : -1;
        for (int x = 0; x < first; ++x)
            row[x] = Unset;
        // Thousandths rounded half away from zero, as lround of the quotient does; a pixel
        // never reached reads what the unset word reads.
        forColumns(first, last, [row](int x) {
            row[x] = row[x] == Unset ? Unset / 1000u : (row[x] + 500u) / 1000u;
        });
        for (int x = std::max(first, last + 1); x < W; ++x)
            row[x] = Unset;
    }
}

// Tracing ---------------------------------------------------------------------------------------

IsoLineTracer::IsoLineTracer(ScanlinesIntf &image) : rows(wordRows(image))
{
    if (rows.empty())
        return;
    w = image.width();
    h = image.height();
    marks.assign(size_t(w) * size_t(h), 0);
}

bool IsoLineTracer::followIsoLine(int x, int y, QVector<QPoint> &points)
{
    points.resize(0);
    if (!valid() || x < 0 || y < 0 || x >= w || y >= h)
        return false;
    const quint32 b = at(x, y);
    points.append(QPoint(x, y));
    mark(x, y, true);
    static const int dx[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    static const int dy[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
    for (;;) {
        bool moved = false;
        for (int k = 0; k < 8; ++k) {
            const int nx = x + dx[k];
            const int ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            if (at(nx, ny) != b || visited(nx, ny))
                continue;
            x = nx;
            y = ny;
            points.append(QPoint(x, y));
            mark(x, y, true);
            moved = true;
            break;
        }
        if (!moved)
            break;
    }
    if (points.size() < 2)
        return false;
    const QPoint d = points.last() - points.first();
    if (std::abs(d.x()) + std::abs(d.y()) < 5)
        points.append(points.first());
    return true;
}

namespace {

// Radians the refit lets a traced line turn within one cubic piece.
constexpr double TracedTurnTolerance = 0.3;

} // namespace

void traceRegionContours(QVector<vxGraphics> &out, ScanlinesIntf &image, int m, int v, int window)
{
    // No step between lines: no lines (the test below would divide by it).
    if (m <= 0)
        return;
    IsoLineTracer tracer(image);
    if (!tracer.valid())
        return;
    const int W = tracer.w;
    const int H = tracer.h;
    for (int x = 0; x < W; ++x) {
        tracer.rows[0][x] = Unset;
        tracer.rows[size_t(H - 1)][x] = Unset;
    }
    for (int y = 0; y < H; ++y) {
        tracer.rows[size_t(y)][0] = Unset;
        tracer.rows[size_t(y)][W - 1] = Unset;
    }
    QVector<QPoint> first;
    QVector<QPoint> second;
    QVector<QPointF> joined;
    QVector<QPointF> smoothed;
    for (int y = 1; y <= H - 2; ++y) {
        for (int x = 1; x <= W - 2; ++x) {
            const quint32 d = tracer.at(x, y);
            if (d == Unset || (d + quint32(v)) % quint32(m) != 0 || tracer.visited(x, y))
                continue;
            if (!tracer.followIsoLine(x, y, first))
                continue;
            // The start is walked again: the second walk leaves the other way, since the
            // first walk's pixels are marked.
            tracer.mark(x, y, false);
            const bool other = tracer.followIsoLine(x, y, second);
            tracer.mark(x, y, true);
            joined.resize(0);
            if (other) {
                for (int k = second.size() - 1; k >= 1; --k)
                    joined.append(second.at(k));
            }
            for (const QPoint &p : qAsConst(first))
                joined.append(p);
            vxGraphics curve;
            if (joined.size() > 3 && joined.first() == joined.last()) {
                // A closed line is smoothed round its loop, so that it still ends where it
                // begins: an open smoothing would pull its two ends apart.
                joined.removeLast();
                smoothLoop(joined, window, smoothed);
                smoothed.append(smoothed.first());
                curve = CurveData::fromPoints(smoothed, false, Qt::black, QColor(0, 0, 0, 0));
            } else {
                curve = CurveData::fromPoints(joined, false, Qt::black, QColor(0, 0, 0, 0));
                curve.as<CurveData>()->smoothNodes(window, 3);
            }
            curve.as<CurveData>()->refresh();
            // A piece ends where the line turns: under a tolerance that lets every turn pass,
            // only the step limit cuts, and a piece across a ring's corner bulges off its
            // level set.
            const vxGraphics fitted = buildStrokeOutline(curve, TracedTurnTolerance, 1.0);
            if (fitted)
                out.append(fitted);
        }
    }
}

double cappedPixelsPerPoint(const QSizeF &size, double wanted, qint64 maxPixels)
{
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || !(wanted > 0.0) ||
        maxPixels < 1)
        return 0.0;
    const double w = std::max(0.0, size.width());
    const double h = std::max(0.0, size.height());
    auto pixels = [&](double s) { return (std::ceil(w * s) + 1.0) * (std::ceil(h * s) + 1.0); };
    if (pixels(wanted) <= double(maxPixels))
        return wanted;
    // (w s + 1)(h s + 1) = max: the larger root, then stepped down until the whole-pixel size
    // fits.
    const double a = w * h;
    const double b = w + h;
    const double c = 1.0 - double(maxPixels);
    double s = a > 0.0 ? (-b + std::sqrt(b * b - 4.0 * a * c)) / (2.0 * a)
                       : (b > 0.0 ? -c / b : wanted);
    s = std::min(s, wanted);
    for (int i = 0; i < 64 && s > 0.0 && pixels(s) > double(maxPixels); ++i)
        s *= 0.999;
    return s > 0.0 ? s : 0.0;
}

} // namespace RasterShapes
