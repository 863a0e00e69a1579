#include "meshes/CoverageRaster.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

CoverageRaster::Buffers &CoverageRaster::buffers()
{
    // Icons are painted on the GUI thread and the preview's: each keeps its own.
    static thread_local Buffers own;
    return own;
}

CoverageRaster::~CoverageRaster()
{
    // Coverage a cancelled paint left unflushed must not reach the next picture.
    if (image) {
        for (int y = top; y <= bottom; ++y)
            std::fill(coverage + size_t(y) * size_t(width) + left,
                      coverage + size_t(y) * size_t(width) + right + 1, 0.0f);
    }
}

bool CoverageRaster::begin(QPainter &painter)
{
    image = nullptr;
    QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *picture = static_cast<QImage *>(device);
    const QTransform transform = painter.transform();
    if (picture->format() != QImage::Format_ARGB32_Premultiplied || picture->isNull() ||
        painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !painter.testRenderHint(QPainter::Antialiasing) ||
        transform.type() == QTransform::TxProject)
        return false;
    image = picture;
    toDevice = transform;
    width = picture->width();
    height = picture->height();
    // The buffers are left cleared by every shape and flush: only a larger picture than the
    // last one on this thread makes them again.
    Buffers &b = buffers();
    const size_t cellCount = size_t(width + 2) * size_t(height);
    // Two rows more than the picture: thin strokes' cross-sections write past its last row.
    const size_t pixels = size_t(width) * size_t(height + 2);
    if (b.cells.size() < cellCount)
        b.cells.assign(cellCount, 0.0f);
    if (b.coverage.size() < pixels)
        b.coverage.assign(pixels, 0.0f);
    if (b.rowFirst.size() < size_t(height)) {
        b.rowFirst.assign(size_t(height), std::numeric_limits<int>::max());
        b.rowLast.assign(size_t(height), -1);
    }
    cells = b.cells.data();
    coverage = b.coverage.data();
    rowFirst = b.rowFirst.data();
    rowLast = b.rowLast.data();
    shapeTop = height;
    shapeBottom = -1;
    left = width;
    top = height;
    right = -1;
    bottom = -1;
    return true;
}

void CoverageRaster::touch(int y, int from, int to)
{
    rowFirst[y] = std::min(rowFirst[y], from);
    rowLast[y] = std::max(rowLast[y], to);
    shapeTop = std::min(shapeTop, y);
    shapeBottom = std::max(shapeBottom, y);
}

void CoverageRaster::fillPolygon(const QPointF *points, int count)
{
    if (!image || count < 3)
        return;
    const double m11 = toDevice.m11(), m12 = toDevice.m12(), m21 = toDevice.m21(),
                 m22 = toDevice.m22(), dx = toDevice.dx(), dy = toDevice.dy();
    const QPointF &last = points[count - 1];
    double px = m11 * last.x() + m21 * last.y() + dx;
    double py = m12 * last.x() + m22 * last.y() + dy;
    for (int i = 0; i < count; ++i) {
        const double x = m11 * points[i].x() + m21 * points[i].y() + dx;
        const double y = m12 * points[i].x() + m22 * points[i].y() + dy;
        addLine(px, py, x, y);
        px = x;
        py = y;
    }
    resolveShape();
}

// Parts of an edge left or right of the picture count at its border: their winding still covers
// the pixels beyond them, and none of their cells lie outside the rows.
void CoverageRaster::addLine(double x0, double y0, double x1, double y1)
{
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return;
    if (y0 == y1)
        return;
    const double w = width;
    if (x0 >= 0.0 && x0 <= w && x1 >= 0.0 && x1 <= w) {
        addClampedLine(x0, y0, x1, y1);
        return;
    }
    // Cut where the edge crosses the picture's left and right borders, in order along it.
    double cuts[3] = {1.0, 1.0, 1.0};
    int n = 0;
    for (const double border : {0.0, w}) {
        const double t = (border - x0) / (x1 - x0);
        if (t > 0.0 && t < 1.0)
            cuts[n++] = t;
    }
    if (n == 2 && cuts[1] < cuts[0])
        std::swap(cuts[0], cuts[1]);
    double ax = x0, ay = y0;
    for (int k = 0; k <= n; ++k) {
        const double bx = k == n ? x1 : x0 + (x1 - x0) * cuts[k];
        const double by = k == n ? y1 : y0 + (y1 - y0) * cuts[k];
        addClampedLine(std::max(0.0, std::min(ax, w)), ay, std::max(0.0, std::min(bx, w)), by);
        ax = bx;
        ay = by;
    }
}

// The accumulation of an edge's signed area, row by row: within a row the edge's span over the
// cells is split by the trapezoids it leaves in each.
void CoverageRaster::addClampedLine(double x0, double y0, double x1, double y1)
{
    if (y0 == y1)
        return;
    double direction = 1.0;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        direction = -1.0;
    }
    if (y1 <= 0.0 || y0 >= height)
        return;
    const double dxdy = (x1 - x0) / (y1 - y0);
    const double w = width;
    double x = x0;
    double yStart = y0;
    if (y0 < 0.0) {
        x -= y0 * dxdy;
        yStart = 0.0;
    }
    // Every coordinate here is at least 0, where a cast to int is the floor (and far cheaper
    // than std::floor without SSE 4.1).
    const double yLast = std::min(y1, double(height));
    const int rowEnd = int(yLast) + (yLast > int(yLast) ? 1 : 0);
    const size_t stride = size_t(width + 2);
    for (int y = int(yStart); y < rowEnd; ++y) {
        const double dy = std::min(y + 1.0, y1) - std::max(double(y), y0);
        const double xNext = std::max(0.0, std::min(x + dxdy * dy, w));
        const double d = dy * direction;
        const double xa = std::min(x, xNext);
        const double xb = std::max(x, xNext);
        float *row = cells + size_t(y) * stride;
        const int ia = int(xa);
        const double xaFloor = ia;
        const int ib = int(xb) + (xb > int(xb) ? 1 : 0);
        const double xbCeil = ib;
        if (ib <= ia + 1) {
            const double mid = 0.5 * (x + xNext) - xaFloor;
            row[ia] += float(d - d * mid);
            row[ia + 1] += float(d * mid);
            touch(y, ia, ia + 1);
        } else {
            const double s = 1.0 / (xb - xa);
            const double fa = xa - xaFloor;
            const double a0 = 0.5 * s * (1.0 - fa) * (1.0 - fa);
            const double fb = xb - xbCeil + 1.0;
            const double am = 0.5 * s * fb * fb;
            row[ia] += float(d * a0);
            if (ib == ia + 2) {
                row[ia + 1] += float(d * (1.0 - a0 - am));
            } else {
                const double a1 = s * (1.5 - fa);
                row[ia + 1] += float(d * (a1 - a0));
                for (int i = ia + 2; i < ib - 1; ++i)
                    row[i] += float(d * s);
                const double a2 = a1 + (ib - ia - 3) * s;
                row[ib - 1] += float(d * (1.0 - a2 - am));
            }
            row[ib] += float(d * am);
            touch(y, ia, ib);
        }
        x = xNext;
    }
}

void CoverageRaster::resolveShape()
{
    const size_t stride = size_t(width + 2);
    for (int y = shapeTop; y <= shapeBottom; ++y) {
        const int first = rowFirst[y];
        const int last = rowLast[y];
        if (first > last)
            continue;
        float *row = cells + size_t(y) * stride;
        float *cover = coverage + size_t(y) * size_t(width);
        const int lastPixel = std::min(last, width - 1);
        float sum = 0.0f;
        for (int x = first; x <= last; ++x) {
            sum += row[x];
            row[x] = 0.0f;
            if (x > lastPixel)
                continue;
            // Even-odd: a pixel wound twice is empty, as where an outline crosses itself.
            float c = std::abs(sum);
            if (c > 1.0f) {
                c -= 2.0f * std::floor(c / 2.0f);
                if (c > 1.0f)
                    c = 2.0f - c;
            }
            if (c > 0.0f)
                cover[x] += c * (1.0f - cover[x]);
        }
        left = std::min(left, first);
        right = std::max(right, lastPixel);
        rowFirst[y] = std::numeric_limits<int>::max();
        rowLast[y] = -1;
    }
    top = std::min(top, shapeTop);
    bottom = std::max(bottom, shapeBottom);
    shapeTop = height;
    shapeBottom = -1;
}

void CoverageRaster::flush(QRgb colour)
{
    if (!image)
        return;
    const int red = qRed(colour), green = qGreen(colour), blue = qBlue(colour);
    for (int y = top; y <= bottom; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image->scanLine(y));
        float *cover = coverage + size_t(y) * size_t(width);
        for (int x = left; x <= right; ++x) {
            const float c = cover[x];
            if (!(c > 0.0f))
                continue;
            cover[x] = 0.0f;
            const int a = int(std::min(c, 1.0f) * 255.0f + 0.5f);
            if (a == 0)
                continue;
            const int keep = 255 - a;
            const QRgb d = line[x];
            const auto mix = [a, keep](int source, int target) {
                return (source * a + target * keep + 127) / 255;
            };
            line[x] = qRgba(mix(red, qRed(d)), mix(green, qGreen(d)), mix(blue, qBlue(d)),
                            mix(255, qAlpha(d)));
        }
    }
    left = width;
    top = height;
    right = -1;
    bottom = -1;
}
