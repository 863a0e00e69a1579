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

void binarise(std::vector<quint32 *> &rows, int w, quint32 key)
{
    key &= 0xFFFFFFu;
    for (quint32 *row : rows) {
        for (int x = 0; x < w; ++x)
            row[x] = (row[x] & 0xFFFFFFu) == key ? 0u : Unset;
    }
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

// best[c] = min(best[c], from[c] + step) for c in first .. last. Blocks of a fixed number of
// columns, which the compiler turns into vector code, then the columns left over.
void lowerBySpread(qint32 *__restrict best, const qint32 *__restrict from, qint32 step, int first,
                   int last)
{
    constexpr int Block = 16;
    int c = first;
    for (; c + Block - 1 <= last; c += Block) {
        for (int i = c; i < c + Block; ++i) {
            const qint32 v = from[i] + step;
            best[i] = v < best[i] ? v : best[i];
        }
    }
    for (; c <= last; ++c) {
        const qint32 v = from[c] + step;
        best[c] = v < best[c] ? v : best[c];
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
    const int W = image.width();
    const int H = image.height();
    binarise(rows, W, key);
    // Distances are kept × 1000 in the low 24 bits; they saturate below the "unset" pattern so
    // that a distance beyond 16,777 pixels never wraps round to a small one.
    constexpr quint32 Low = 0xFFFFFFu;
    constexpr quint32 Largest = 0xFFFFFEu;
    // Stands for a pixel that spreads nothing: far above any distance plus a table entry, and
    // far below the point where adding one would wrap.
    constexpr quint32 Nothing = 0x40000000u;
    auto relax = [&](quint32 &target, quint32 m) {
        if ((target & Low) > m)
            target = m;
    };
    // Each pass visits the pixels one after another and spreads every reached pixel's value over
    // the half of the table ahead of it. What a pixel spreads is its value when it is visited,
    // which only pixels of its own row visited before it can still change; so each row is first
    // walked along itself, keeping the values it spreads, and then spread onto the rows ahead at
    // once: every target takes the least of what reaches it, in whatever order, as one relax
    // after another would leave it.
    std::vector<qint32> spread(size_t(W) + 2 * size_t(r), qint32(Nothing));
    std::vector<qint32> least(static_cast<size_t>(W), qint32(Nothing));
    qint32 *sent = spread.data() + r; // sent[x] for x in -r .. W + r - 1
    auto spreadOnto = [&](quint32 *target, int dy, int first, int last) {
        std::fill(least.begin(), least.end(), qint32(Nothing));
        for (int j = -(r - 1); j <= r - 1; ++j)
            lowerBySpread(least.data(), sent - j, table[dy][std::abs(j)], first, last);
        const qint32 *best = least.data();
        for (int c = first; c <= last; ++c) {
            if (best[c] < qint32(Nothing))
                relax(target[c], std::min(Largest, quint32(best[c])));
        }
    };
    for (int y = r; y <= H - r - 1; ++y) {
        quint32 *row = rows[size_t(y)];
        std::fill(spread.begin(), spread.end(), qint32(Nothing));
        for (int x = r; x <= W - r - 1; ++x) {
            const quint32 v = row[x] & Low;
            if (v == Low)
                continue;
            sent[x] = qint32(v);
            for (int k = 1; k < r; ++k) {
                const quint32 m = std::min(Largest, v + quint32(table[0][k]));
                relax(row[x + k], m);
                relax(row[x - k], m);
            }
        }
        for (int dy = 1; dy < r; ++dy)
            spreadOnto(rows[size_t(y + dy)], dy, 1, W - 2);
    }
    for (int y = H - r; y >= r + 1; --y) {
        quint32 *row = rows[size_t(y)];
        std::fill(spread.begin(), spread.end(), qint32(Nothing));
        for (int x = W - r; x >= r + 1; --x) {
            const quint32 v = row[x] & Low;
            if (v == Low)
                continue;
            sent[x] = qint32(v);
            for (int k = 1; k < r; ++k) {
                const quint32 m = std::min(Largest, v + quint32(table[0][k]));
                relax(row[x - k], m);
                relax(row[x + k], m);
            }
        }
        for (int dy = 1; dy < r; ++dy)
            spreadOnto(rows[size_t(y - dy)], dy, 2, W - 1);
    }
    for (int y = 0; y < H; ++y) {
        quint32 *row = rows[size_t(y)];
        const bool innerRow = y > r && y < H - r;
        for (int x = 0; x < W; ++x) {
            // Thousandths rounded half away from zero, as lround of the quotient does.
            if (innerRow && x > r && x < W - r)
                row[x] = quint32((quint64(row[x]) + 500u) / 1000u);
            else
                row[x] = Unset;
        }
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
            const vxGraphics fitted = buildStrokeOutline(curve, 10.0, 1.0);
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
