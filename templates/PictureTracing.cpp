#include "templates/PictureTracing.h"

#include "curves/CurveData.h"
#include "model/GeometryFunctions.h"
#include "model/PictData.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesRenderContext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace PictureTracing {

namespace {

QRectF curveExtent(const vxGraphics &curve)
{
    return isCurve(curve) ? curve.as<CurveData>()->boundingRect() : QRectF();
}

// Twice the signed area of a closed polyline; positive for the turn the tracer walks outer
// contours in (clockwise on screen).
double shoelace(const QVector<QPointF> &points)
{
    const int n = points.size();
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const QPointF &p = points.at(i);
        const QPointF &q = points.at(i + 1 < n ? i + 1 : 0);
        sum += p.x() * q.y() - q.x() * p.y();
    }
    return sum;
}

// Both pixel widths keep the value in their low byte: blue of a 32-bit pixel, the byte itself.
template <class Pixel> inline bool isBackground(Pixel pixel)
{
    return (pixel & 0xFFu) == 0xFFu;
}

// The background reached from the border through 8-connected steps is the outside; it is painted
// with this value (blue 0x80: neither background nor region for the tracer).
constexpr quint32 OutsideMark = 0x00000080u;

// The outside is found run by run rather than by a flood fill: a grainy picture has millions of
// background runs, and a fill visits each of them from every run that touches it. The runs of each
// row are joined to the runs they touch in the row above (diagonally too) in a union-find; the
// border makes the first row one run, and every run in its set is the outside.
template <class Pixel> void markOutside(QImage &image, TracingScratch &scratch)
{
    const int w = image.width();
    const int h = image.height();
    auto *bits = reinterpret_cast<Pixel *>(image.bits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(Pixel));
    auto &runs = scratch.runs;
    auto &parent = scratch.parent;
    auto &rowStart = scratch.rowStart;
    runs.clear();
    parent.clear();
    rowStart.assign(size_t(h) + 1, 0);
    auto find = [&parent](int i) {
        while (parent[size_t(i)] != i) {
            parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
            i = parent[size_t(i)];
        }
        return i;
    };
    for (int y = 0; y < h; ++y) {
        const Pixel *line = bits + y * stride;
        rowStart[size_t(y)] = runs.size();
        for (int x = 0; x < w; ++x) {
            if (!isBackground(line[x]))
                continue;
            const int left = x;
            while (x + 1 < w && isBackground(line[x + 1]))
                ++x;
            parent.push_back(int(runs.size()));
            runs.push_back(TracingScratch::Run{left, x});
        }
        if (y == 0)
            continue;
        size_t above = rowStart[size_t(y) - 1];
        const size_t aboveEnd = rowStart[size_t(y)];
        for (size_t i = aboveEnd; i < runs.size(); ++i) {
            const TracingScratch::Run &run = runs[i];
            while (above < aboveEnd && runs[above].right + 1 < run.left)
                ++above;
            for (size_t k = above; k < aboveEnd && runs[k].left <= run.right + 1; ++k) {
                const int a = find(int(k));
                const int b = find(int(i));
                if (a != b)
                    parent[size_t(std::max(a, b))] = std::min(a, b);
            }
        }
    }
    rowStart[size_t(h)] = runs.size();
    if (runs.empty())
        return;
    const int outside = find(0);
    for (int y = 0; y < h; ++y) {
        Pixel *line = bits + y * stride;
        for (size_t i = rowStart[size_t(y)]; i < rowStart[size_t(y) + 1]; ++i) {
            if (find(int(i)) == outside)
                std::fill(line + runs[i].left, line + runs[i].right + 1, Pixel(OutsideMark));
        }
    }
}

constexpr double MaxSpeckPixels = 2.0;

// Directions of a walk along pixel edges, in the order of right turns on screen (y down).
enum Direction { East, South, West, North };
constexpr int StepX[4] = {1, 0, -1, 0};
constexpr int StepY[4] = {0, 1, 0, -1};

// The walk of one contour along the edges of pixels, from the top edge of the region pixel at
// (x, y) with the region below it, keeping the region on its right; `walked` gets a bit for every
// pixel whose top edge the walk runs along eastward. `region(offset)` tells whether the pixel at
// that offset from the first pixel is part of the region: the border is never region, so no walk
// looks past the image. The points are the vertices passed, the first repeated at the end.
//
// The contours run between pixels, not through their centres: a region keeps its full area, so a
// picture of small specks and thin lines is not eaten away by half a pixel all round. At a corner
// where two region pixels touch only diagonally the walk turns round its own pixel: regions are
// 4-connected, as the outside's fill (8-connected) expects.
template <class Region>
void walkContour(int x, int y, int w, qsizetype stride, qint64 maxSteps, const Region &region,
                 std::vector<quint64> &walked, QVector<QPointF> &points)
{
    // The pixels ahead of a vertex, right and left of the walk, as offsets from the pixel whose
    // top-left corner the vertex is.
    const qsizetype aheadRight[4] = {0, -1, -1 - stride, -stride};
    const qsizetype aheadLeft[4] = {-stride, 0, -1, -1 - stride};
    const qsizetype step[4] = {1, stride, -1, -stride};
    const qint64 pixelStep[4] = {1, w, -1, -qint64(w)};
    // The turn at a vertex from what lies ahead (left region × 2 + right region): right where the
    // right is open, left where both are taken, else straight on. A table, not branches: on a
    // grainy picture every turn is a coin toss.
    constexpr int turn[4] = {1, 0, 1, 3};
    points.resize(0);
    int vx = x;
    int vy = y;
    qsizetype vertex = y * stride + x;
    qint64 pixel = qint64(y) * w + x;
    int dir = East;
    qint64 steps = 0;
    do {
        points.append(QPointF(vx, vy));
        vx += StepX[dir];
        vy += StepY[dir];
        vertex += step[dir];
        pixel += pixelStep[dir];
        const int ahead =
            int(region(vertex + aheadLeft[dir])) * 2 + int(region(vertex + aheadRight[dir]));
        dir = (dir + turn[ahead]) & 3;
        walked[size_t(pixel >> 6)] |= quint64(dir == East) << (pixel & 63);
    } while ((vx != x || vy != y || dir != East) && ++steps < maxSteps);
    points.append(points.first());
}

// Specks of one or two pixels (and holes as small) are noise, not areas: they would multiply the
// curves of a grainy photograph without changing what it shows. A walk round a hole from inside
// the region runs the other way and has a negative area: it is left to the holes' pass.
inline bool isSpeckOrHole(const QVector<QPointF> &points)
{
    return shoelace(points) <= 2.0 * MaxSpeckPixels;
}

// Traces the regions of the image along the edges of their pixels and hands on their outer
// contours; contours that run the other way are holes seen from inside, which the holes' pass
// traces. In the holes' pass (`holes`) the regions are the background pixels the outside did not
// reach (markOutside), and the contours are handed on reversed.
template <bool holes, class Pixel>
bool traceOuter(const QImage &image, const std::function<bool(const TracedContour &)> &receive)
{
    const int w = image.width();
    const int h = image.height();
    const auto *bits = reinterpret_cast<const Pixel *>(image.constBits());
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(Pixel));
    auto region = [](Pixel pixel) { return holes ? isBackground(pixel) : !isBackground(pixel); };
    // The border is background (the outside in the holes' pass).
    const auto regionAt = [bits, &region](qsizetype offset) { return region(bits[offset]); };
    // One bit per pixel: its top edge has been walked. Every contour has a top edge with the
    // region below it, so starting only from such edges finds each contour once.
    std::vector<quint64> walked((qint64(w) * h + 63) / 64, 0u);
    // A contour has at most four edges for each pixel.
    const qint64 maxSteps = 4 * qint64(w) * h + 4;
    QVector<QPointF> points;
    points.reserve(4096);
    for (int y = 1; y + 1 < h; ++y) {
        const Pixel *row = bits + y * stride;
        const Pixel *above = row - stride;
        for (int x = 1; x + 1 < w; ++x) {
            if (!region(row[x]) || region(above[x]))
                continue;
            const qint64 start = qint64(y) * w + x;
            if (walked[size_t(start >> 6)] & (quint64(1) << (start & 63)))
                continue;
            walked[size_t(start >> 6)] |= quint64(1) << (start & 63);
            walkContour(x, y, w, stride, maxSteps, regionAt, walked, points);
            if (isSpeckOrHole(points))
                continue;
            if (holes)
                std::reverse(points.begin(), points.end());
            if (!receive(TracedContour{points, holes}))
                return false;
        }
    }
    return true;
}

} // namespace

QRectF formRect(const StrokesRenderContext &context, const QRectF &fallback)
{
    const FormCalculator *form = context.form;
    if (!form || form->rowEdges.isEmpty() || form->columnEdges.isEmpty())
        return fallback;
    const QRectF r = curveExtent(form->rowEdges.first()) | curveExtent(form->rowEdges.last()) |
                     curveExtent(form->columnEdges.first()) | curveExtent(form->columnEdges.last());
    return r.isValid() ? r : fallback;
}

namespace {

FormCrop cropOf(const vxGraphics &sourcePicture, const QRectF &documentRect, bool inPlace)
{
    FormCrop crop;
    if (!isPictData(sourcePicture) || !isFiniteRect(documentRect))
        return crop;
    const QImage &source = PictData::image(sourcePicture);
    if (source.isNull())
        return crop;
    auto *picture = sourcePicture.as<PictData>();
    const QRectF bounds = picture->boundingRect();
    if (!(bounds.width() > 0.0 && bounds.height() > 0.0) || !isFiniteRect(bounds))
        return crop;
    bool invertible = false;
    const QTransform toPicture = picture->transformUpTo(vxGraphics()).inverted(&invertible);
    if (!invertible)
        return crop;
    const QRectF sourcePixels(0, 0, source.width(), source.height());
    const QTransform documentToSource = toPicture * rectToRectTransform(bounds, sourcePixels);
    // R, the form's rectangle in the picture's pixels; the crop is its part on the picture.
    const QRectF formPixels = documentToSource.mapRect(documentRect);
    if (!isFiniteRect(formPixels) || !(formPixels.width() > 0.0 && formPixels.height() > 0.0))
        return crop;
    const QRectF inside = formPixels & sourcePixels;
    if (inside.isEmpty())
        return crop;
    const int x0 = std::clamp(int(std::floor(inside.left())), 0, source.width());
    const int y0 = std::clamp(int(std::floor(inside.top())), 0, source.height());
    const int x1 = std::clamp(int(std::ceil(inside.right())), 0, source.width());
    const int y1 = std::clamp(int(std::ceil(inside.bottom())), 0, source.height());
    const int w = x1 - x0;
    const int h = y1 - y0;
    if (w <= 0 || h <= 0)
        return crop;

    const qint64 area = qint64(w) * h;
    if (area <= MaxWorkingPixels) {
        const bool direct =
            source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32;
        if (direct && inPlace) {
            // The pixels the caller reads stay where they are: the picture's own buffer, which
            // the crop keeps alive, is a third of a walk's time to copy on an A4 page.
            crop.source = source;
            crop.image = QImage(crop.source.constScanLine(y0) + qsizetype(x0) * 4, w, h,
                                crop.source.bytesPerLine(), crop.source.format());
        } else if (direct) {
            // Read in place and written once: a copy of the part first, then its conversion,
            // wrote the whole working image twice.
            const QImage part(source.constScanLine(y0) + qsizetype(x0) * 4, w, h,
                              source.bytesPerLine(), source.format());
            crop.image = source.format() == QImage::Format_ARGB32
                             ? part.copy()
                             : part.convertToFormat(QImage::Format_ARGB32);
        } else {
            crop.image = source.copy(QRect(x0, y0, w, h)).convertToFormat(QImage::Format_ARGB32);
        }
    } else {
        // Nearest pixels at an even step: the picture is not copied whole first.
        const double f = std::sqrt(double(MaxWorkingPixels) / double(area));
        const int kw = std::max(1, int(w * f));
        const int kh = std::max(1, int(h * f));
        crop.image = QImage(kw, kh, QImage::Format_ARGB32);
        if (crop.image.isNull())
            return crop;
        const bool direct =
            source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32;
        for (int j = 0; j < kh; ++j) {
            const int sy = std::min(y1 - 1, y0 + int((j + 0.5) * h / kh));
            auto *out = reinterpret_cast<quint32 *>(crop.image.scanLine(j));
            const auto *in = reinterpret_cast<const quint32 *>(source.constScanLine(sy));
            for (int i = 0; i < kw; ++i) {
                const int sx = std::min(x1 - 1, x0 + int((i + 0.5) * w / kw));
                out[i] = direct ? in[sx] | (source.hasAlphaChannel() ? 0u : 0xFF000000u)
                                : source.pixel(sx, sy);
            }
        }
    }
    if (crop.image.isNull())
        return crop;
    const QTransform workingToSource(double(w) / crop.image.width(), 0.0, 0.0,
                                     double(h) / crop.image.height(), x0, y0);
    const QTransform sourceToUnit(1.0 / formPixels.width(), 0.0, 0.0, 1.0 / formPixels.height(),
                                  -formPixels.left() / formPixels.width(),
                                  -formPixels.top() / formPixels.height());
    crop.workingToSource = workingToSource;
    crop.toUnit = workingToSource * sourceToUnit;
    crop.documentToPixels = documentToSource * workingToSource.inverted();
    return crop;
}

} // namespace

FormCrop cropUnderForm(const vxGraphics &sourcePicture, const QRectF &documentRect)
{
    return cropOf(sourcePicture, documentRect, false);
}

FormCrop viewUnderForm(const vxGraphics &sourcePicture, const QRectF &documentRect)
{
    return cropOf(sourcePicture, documentRect, true);
}

namespace {

template <class Pixel> void whitenBorderOf(QImage &image, Pixel white)
{
    const int w = image.width();
    const int h = image.height();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<Pixel *>(image.scanLine(y));
        if (y == 0 || y == h - 1) {
            std::fill(line, line + w, white);
        } else {
            line[0] = white;
            line[w - 1] = white;
        }
    }
}

} // namespace

void whitenBorder(QImage &image)
{
    if (image.width() <= 0 || image.height() <= 0)
        return;
    if (image.format() == QImage::Format_Grayscale8)
        whitenBorderOf<quint8>(image, 0xFFu);
    else
        whitenBorderOf<quint32>(image, BorderPixel);
}

namespace {

template <class Pixel>
bool traceRegionsOf(QImage &image, const std::function<bool(const TracedContour &)> &receive,
                    TracingScratch &scratch)
{
    // The walks look at the pixels round a vertex unchecked: the border keeps them inside.
    whitenBorder(image);
    // Outer contours first. A walk that starts on a hole's edge runs the other way; it is left to
    // the second pass, which finds every hole.
    if (!traceOuter<false, Pixel>(image, receive))
        return false;
    markOutside<Pixel>(image, scratch);
    return traceOuter<true, Pixel>(image, receive);
}

} // namespace

bool traceRegions(QImage &image, const std::function<bool(const TracedContour &)> &receive,
                  TracingScratch *scratch)
{
    if (image.isNull() || image.width() < 3 || image.height() < 3)
        return true;
    TracingScratch local;
    TracingScratch &s = scratch ? *scratch : local;
    if (image.format() == QImage::Format_ARGB32)
        return traceRegionsOf<quint32>(image, receive, s);
    if (image.format() == QImage::Format_Grayscale8)
        return traceRegionsOf<quint8>(image, receive, s);
    return true;
}

namespace {

inline bool bitOf(const std::vector<quint64> &bits, qint64 p)
{
    return (bits[size_t(p >> 6)] >> (p & 63)) & 1u;
}

inline void setBitOf(std::vector<quint64> &bits, qint64 p, bool on)
{
    const quint64 mask = quint64(1) << (p & 63);
    if (on)
        bits[size_t(p >> 6)] |= mask;
    else
        bits[size_t(p >> 6)] &= ~mask;
}

// The highest level at which each pixel is still reached from the border through 8-connected
// steps over pixels at that level or above (the border counts as 255): below it the pixel is
// background joined to the outside, at it or above it is region or an enclosed hole. A flood from
// the border that takes the highest pixels first, one bucket a grey, so each pixel is reached
// first from its highest neighbour.
std::vector<quint8> outsideLevels(const std::vector<quint8> &grey, int w, int h)
{
    const size_t n = grey.size();
    std::vector<quint8> level(n, 255u);
    std::vector<quint64> reached((n + 63) / 64, 0u);
    std::vector<std::vector<quint32>> buckets(256);
    // The pixels reached at the level being flooded go on a stack that the next level reuses:
    // taken last in, first out, the flood stays next to the pixels it has just read, and only the
    // pixels left for lower levels are listed once each.
    std::vector<quint32> current;
    current.reserve(4096);
    int flooded = 255;
    const auto reach = [&](qint64 p, int from) {
        setBitOf(reached, p, true);
        const int l = std::min<int>(from, grey[size_t(p)]);
        level[size_t(p)] = quint8(l);
        if (l == flooded)
            current.push_back(quint32(p));
        else
            buckets[size_t(l)].push_back(quint32(p));
    };
    for (int x = 0; x < w; ++x) {
        setBitOf(reached, x, true);
        setBitOf(reached, qint64(h - 1) * w + x, true);
    }
    for (int y = 1; y + 1 < h; ++y) {
        setBitOf(reached, qint64(y) * w, true);
        setBitOf(reached, qint64(y) * w + w - 1, true);
    }
    for (int y = 1; y + 1 < h; ++y) {
        for (int x = 1; x + 1 < w; ++x) {
            if (y == 1 || y == h - 2 || x == 1 || x == w - 2)
                reach(qint64(y) * w + x, 255);
        }
    }
    const qint64 around[8] = {-qint64(w) - 1, -qint64(w), -qint64(w) + 1, -1, 1,
                              qint64(w) - 1,  qint64(w),  qint64(w) + 1};
    const auto spread = [&](qint64 p) {
        for (const qint64 d : around) {
            if (!bitOf(reached, p + d))
                reach(p + d, flooded);
        }
    };
    for (flooded = 255; flooded >= 0; --flooded) {
        const auto drain = [&] {
            while (!current.empty()) {
                const qint64 p = current.back();
                current.pop_back();
                spread(p);
            }
        };
        drain();
        for (const quint32 p : buckets[size_t(flooded)]) {
            spread(p);
            drain();
        }
        std::vector<quint32>().swap(buckets[size_t(flooded)]);
    }
    return level;
}

} // namespace

bool traceLevelRegions(const QImage &grey, const QVector<int> &levels,
                       const std::function<bool(int, const TracedContour &)> &receive,
                       const std::function<bool(int, bool)> &levelDone, qint64 stepBudget,
                       qint64 *steps, const std::function<qint64(int, qint64)> &stepShareOf)
{
    qint64 walkedSteps = 0;
    if (steps)
        *steps = 0;
    for (int i = 1; i < levels.size(); ++i) {
        if (!(levels.at(i) < levels.at(i - 1)))
            return false;
    }
    if (!levels.isEmpty() && (levels.first() > 255 || levels.last() < 0))
        return false;
    const int w = grey.width();
    const int h = grey.height();
    if (grey.isNull() || grey.format() != QImage::Format_Grayscale8 || w < 3 || h < 3) {
        for (int i = 0; i < levels.size(); ++i) {
            if (!levelDone(i, true))
                return false;
        }
        return true;
    }
    const qint64 n = qint64(w) * h;
    // Pixels are listed by 32-bit index; a working image stays far below that.
    if (n > qint64(std::numeric_limits<quint32>::max()))
        return false;
    // The picture with its border made background at every level, one byte a pixel without
    // padding, so that a pixel's offset is also its index in the bit sets below.
    std::vector<quint8> g(size_t(n), 255u);
    // The level at which pixels of each grey turn from region to background, so that each level
    // visits only the pixels that turn at it; 0 for the greys the first level's full scan settles
    // for good (at or above the first level, or below the last).
    int turnsAt[256] = {};
    for (int i = 1; i < levels.size(); ++i) {
        for (int v = levels.at(i); v < levels.at(i - 1); ++v)
            turnsAt[v] = i;
    }
    std::vector<qint64> firstOfLevel(size_t(levels.size()) + 2, 0);
    for (int y = 1; y + 1 < h; ++y) {
        const uchar *in = grey.constScanLine(y);
        std::copy(in + 1, in + w - 1, g.begin() + qint64(y) * w + 1);
        for (int x = 1; x + 1 < w; ++x)
            ++firstOfLevel[size_t(turnsAt[in[x]]) + 1];
    }
    const std::vector<quint8> outside = outsideLevels(g, w, h);

    for (size_t i = 0; i + 1 < firstOfLevel.size(); ++i)
        firstOfLevel[i + 1] += firstOfLevel[i];
    // The pixels the first level settles are counted above but not listed.
    const qint64 settled = firstOfLevel[1];
    for (qint64 &first : firstOfLevel)
        first = std::max<qint64>(0, first - settled);
    // Every slot is written below: four bytes a pixel need no zeros first.
    const std::unique_ptr<quint32[]> byLevel(new quint32[size_t(firstOfLevel.back())]);
    {
        std::vector<qint64> next(firstOfLevel.begin(), firstOfLevel.end() - 1);
        for (int y = 1; y + 1 < h; ++y) {
            for (int x = 1; x + 1 < w; ++x) {
                const qint64 p = qint64(y) * w + x;
                const int turn = turnsAt[g[size_t(p)]];
                if (turn != 0)
                    byLevel[size_t(next[size_t(turn)]++)] = quint32(p);
            }
        }
    }

    // Where a contour may start at the current level: the top edge of an interior pixel with
    // region below and background above (an outer contour, or a hole seen from inside), or with
    // background below and region above (a hole, when the pixel below is not outside).
    const size_t words = size_t((n + 63) / 64);
    std::vector<quint64> outerStarts(words, 0u);
    std::vector<quint64> holeStarts(words, 0u);
    std::vector<quint64> walked(words, 0u);
    int level = 256;
    const auto update = [&](qint64 p) {
        const bool below = g[size_t(p)] < level;
        const bool above = g[size_t(p - w)] < level;
        setBitOf(outerStarts, p, below && !above);
        setBitOf(holeStarts, p, !below && above);
    };
    const qint64 maxSteps = 4 * n + 4;
    QVector<QPointF> points;
    points.reserve(4096);
    const quint8 *bits = g.data();
    // Both passes as traceRegions runs them on the picture binarised at the level.
    qint64 stepShare = 0;
    const auto pass = [&](int index, bool holes, const std::vector<quint64> &starts) {
        if (!holes)
            stepShare = stepShareOf ? stepShareOf(index, stepBudget - walkedSteps)
                                    : (stepBudget - walkedSteps) / (levels.size() - index);
        bool finished = true;
        const auto regionAt = [bits, &level](qsizetype offset) { return bits[offset] < level; };
        const auto backgroundAt = [bits, &level](qsizetype offset) {
            return bits[offset] >= level;
        };
        for (size_t i = 0; i < words && finished; ++i) {
            for (quint64 word = starts[i]; word != 0; word &= word - 1) {
                const qint64 p = qint64(i) * 64 + __builtin_ctzll(word);
                if (bitOf(walked, p) || (holes && outside[size_t(p)] >= level))
                    continue;
                setBitOf(walked, p, true);
                const int x = int(p % w);
                const int y = int(p / w);
                // A hole's walk only meets pixels that touch the hole, never the outside.
                // A walk that would pass the level's share of steps is broken off, and the level
                // with it.
                const qint64 limit = std::min(maxSteps, stepShare);
                if (holes)
                    walkContour(x, y, w, w, limit, backgroundAt, walked, points);
                else
                    walkContour(x, y, w, w, limit, regionAt, walked, points);
                const qint64 walkSteps = points.size() - 1;
                walkedSteps += walkSteps;
                stepShare -= walkSteps;
                if (walkSteps >= limit && limit < maxSteps) {
                    finished = false;
                    break;
                }
                if (isSpeckOrHole(points))
                    continue;
                if (holes)
                    std::reverse(points.begin(), points.end());
                if (!receive(index, TracedContour{points, holes})) {
                    finished = false;
                    break;
                }
            }
        }
        std::fill(walked.begin(), walked.end(), 0u);
        return finished;
    };
    for (int index = 0; index < levels.size(); ++index) {
        const int next = levels.at(index);
        if (index == 0) {
            level = next;
            for (int y = 1; y + 1 < h; ++y) {
                for (int x = 1; x + 1 < w; ++x)
                    update(qint64(y) * w + x);
            }
        } else {
            level = next;
            for (qint64 k = firstOfLevel[size_t(index)]; k < firstOfLevel[size_t(index) + 1]; ++k) {
                const qint64 p = byLevel[size_t(k)];
                update(p);
                if (p + 2 * w < n)
                    update(p + w);
            }
        }
        const bool untraced = stepShareOf && stepShareOf(index, stepBudget - walkedSteps) <= 0;
        const bool finished =
            untraced || (pass(index, false, outerStarts) && pass(index, true, holeStarts));
        if (steps)
            *steps = walkedSteps;
        if (!levelDone(index, finished))
            return false;
    }
    return true;
}

} // namespace PictureTracing
