#include "templates/PictureTracing.h"

#include "curves/CurveData.h"
#include "model/GeometryFunctions.h"
#include "model/PictData.h"
#include "model/ScanlinesQImage.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/ContursAccumulator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace PictureTracing {

namespace {

bool finiteRect(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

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

// Traces the regions of the image and hands on their outer contours, reversed when `reverse`
// (the holes' pass); contours that run the other way are holes seen from inside, which the
// holes' pass traces.
bool traceOuter(QImage &image, int mark, bool reverse,
                const std::function<bool(const TracedContour &)> &receive)
{
    ScanlinesQImage view(image);
    const vxGraphics handle = ImageConvolutionIteratorData::create(&view);
    auto *iterator = handle.as<ImageConvolutionIteratorData>();
    ContursAccumulator points;
    points.points.reserve(4096);
    QPoint position(0, 0);
    while (iterator->findContourStart(position)) {
        points.clear();
        iterator->traceContour(position, mark, &points);
        if (points.points.size() < 2 || shoelace(points.points) < 0.0)
            continue;
        if (reverse)
            std::reverse(points.points.begin(), points.points.end());
        if (!receive(TracedContour{points.points, reverse}))
            return false;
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
    if (!isPictData(sourcePicture) || !finiteRect(documentRect))
        return crop;
    const QImage &source = PictData::image(sourcePicture);
    if (source.isNull())
        return crop;
    auto *picture = sourcePicture.as<PictData>();
    const QRectF bounds = picture->boundingRect();
    if (!(bounds.width() > 0.0 && bounds.height() > 0.0) || !finiteRect(bounds))
        return crop;
    bool invertible = false;
    const QTransform toPicture = picture->transformUpTo(vxGraphics()).inverted(&invertible);
    if (!invertible)
        return crop;
    const QRectF sourcePixels(0, 0, source.width(), source.height());
    const QTransform documentToSource = toPicture * rectToRectTransform(bounds, sourcePixels);
    // R, the form's rectangle in the picture's pixels; the crop is its part on the picture.
    const QRectF formPixels = documentToSource.mapRect(documentRect);
    if (!finiteRect(formPixels) || !(formPixels.width() > 0.0 && formPixels.height() > 0.0))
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

bool traceRegions(QImage &image, int mark,
                  const std::function<bool(const TracedContour &)> &receive)
{
    if (image.isNull() || image.format() != QImage::Format_ARGB32 || image.width() < 3 ||
        image.height() < 3)
        return true;
    // Outer contours first. The tracer also finds a hole when its corner happens to be a start;
    // such a contour runs the other way and is left to the second pass, which finds them all.
    if (!traceOuter(image, mark, false, receive))
        return false;
    markOutside(image);
    keepHoles(image);
    return traceOuter(image, mark, true, receive);
}

} // namespace PictureTracing
