#include "templates/PictureTracing.h"

#include "curves/CurveData.h"
#include "model/GeometryFunctions.h"
#include "model/PictData.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesRenderContext.h"

#include <algorithm>
#include <cmath>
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

inline bool isBackground(quint32 pixel)
{
    return (pixel & 0xFFu) == 0xFFu;
}

// The background reached from the border through 8-connected steps is the outside; it is painted
// with this value (blue 0x80: neither background nor region for the tracer).
constexpr quint32 OutsideMark = 0x00000080u;

void markOutside(QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    auto row = [&image](int y) { return reinterpret_cast<quint32 *>(image.scanLine(y)); };
    std::vector<QPoint> seeds;
    seeds.emplace_back(0, 0);
    while (!seeds.empty()) {
        const QPoint s = seeds.back();
        seeds.pop_back();
        quint32 *line = row(s.y());
        if (!isBackground(line[s.x()]))
            continue;
        int left = s.x();
        while (left > 0 && isBackground(line[left - 1]))
            --left;
        int right = s.x();
        while (right + 1 < w && isBackground(line[right + 1]))
            ++right;
        std::fill(line + left, line + right + 1, OutsideMark);
        for (int ny : {s.y() - 1, s.y() + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const quint32 *next = row(ny);
            bool inRun = false;
            for (int x = std::max(0, left - 1); x <= std::min(w - 1, right + 1); ++x) {
                const bool bg = isBackground(next[x]);
                if (bg && !inRun)
                    seeds.emplace_back(x, ny);
                inRun = bg;
            }
        }
    }
}

// Background that the outside did not reach becomes the region; everything else background.
void keepHoles(QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 p = line[x];
            line[x] = p != OutsideMark && isBackground(p) ? RegionPixel : BorderPixel;
        }
    }
}

constexpr double MaxSpeckPixels = 2.0;

// Directions of a walk along pixel edges, in the order of right turns on screen (y down).
enum Direction { East, South, West, North };
constexpr int StepX[4] = {1, 0, -1, 0};
constexpr int StepY[4] = {0, 1, 0, -1};

// Traces the regions of the image along the edges of their pixels and hands on their outer
// contours, reversed when `reverse` (the holes' pass); contours that run the other way are holes
// seen from inside, which the holes' pass traces.
//
// The contours run between pixels, not through their centres: a region keeps its full area, so a
// picture of small specks and thin lines is not eaten away by half a pixel all round. A walk keeps
// the region on its right. At a corner where two region pixels touch only diagonally it turns
// round its own pixel: regions are 4-connected, as the outside's fill (8-connected) expects.
bool traceOuter(QImage &image, bool reverse,
                const std::function<bool(const TracedContour &)> &receive)
{
    const int w = image.width();
    const int h = image.height();
    const auto *bits = reinterpret_cast<const quint32 *>(image.constBits());
    const qsizetype stride = image.bytesPerLine() / 4;
    auto region = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && !isBackground(bits[y * stride + x]);
    };
    // One bit per pixel: its top edge has been walked. Every contour has a top edge with the
    // region below it, so starting only from such edges finds each contour once.
    std::vector<quint64> walked((qint64(w) * h + 63) / 64, 0u);
    auto walk = [&walked, w](int x, int y) {
        const qint64 i = qint64(y) * w + x;
        const quint64 bit = quint64(1) << (i & 63);
        const bool seen = walked[size_t(i >> 6)] & bit;
        walked[size_t(i >> 6)] |= bit;
        return seen;
    };
    // A contour has at most four edges for each pixel.
    const qint64 maxSteps = 4 * qint64(w) * h + 4;
    QVector<QPointF> points;
    points.reserve(4096);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!region(x, y) || region(x, y - 1))
                continue;
            if (walk(x, y))
                continue;
            points.resize(0);
            int vx = x;
            int vy = y;
            int dir = East;
            qint64 steps = 0;
            do {
                points.append(QPointF(vx, vy));
                vx += StepX[dir];
                vy += StepY[dir];
                // The two pixels ahead of the vertex, left and right of the walk.
                const int ax = dir == West || dir == South ? vx - 1 : vx;
                const int ay = dir == West || dir == North ? vy - 1 : vy;
                const int lx = ax + (dir == South ? 1 : dir == North ? -1 : 0);
                const int ly = ay + (dir == East ? -1 : dir == West ? 1 : 0);
                const bool aheadRight = region(ax, ay);
                const bool aheadLeft = region(lx, ly);
                if (aheadLeft && aheadRight)
                    dir = (dir + 3) & 3;
                else if (!aheadRight)
                    dir = (dir + 1) & 3;
                if (dir == East)
                    walk(vx, vy);
            } while ((vx != x || vy != y || dir != East) && ++steps < maxSteps);
            points.append(points.first());
            // Specks of one or two pixels (and holes as small) are noise, not areas: they would
            // multiply the curves of a grainy photograph without changing what it shows.
            if (shoelace(points) <= 2.0 * MaxSpeckPixels)
                continue;
            if (reverse)
                std::reverse(points.begin(), points.end());
            if (!receive(TracedContour{points, reverse}))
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

FormCrop cropUnderForm(const vxGraphics &sourcePicture, const QRectF &documentRect)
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
        crop.image = source.copy(QRect(x0, y0, w, h)).convertToFormat(QImage::Format_ARGB32);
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

void whitenBorder(QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0)
        return;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        if (y == 0 || y == h - 1) {
            std::fill(line, line + w, BorderPixel);
        } else {
            line[0] = BorderPixel;
            line[w - 1] = BorderPixel;
        }
    }
}

bool traceRegions(QImage &image, const std::function<bool(const TracedContour &)> &receive)
{
    if (image.isNull() || image.format() != QImage::Format_ARGB32 || image.width() < 3 ||
        image.height() < 3)
        return true;
    // Outer contours first. A walk that starts on a hole's edge runs the other way; it is left to
    // the second pass, which finds every hole.
    if (!traceOuter(image, false, receive))
        return false;
    markOutside(image);
    keepHoles(image);
    return traceOuter(image, true, receive);
}

} // namespace PictureTracing
