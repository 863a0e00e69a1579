#include "strokes/StrokesGroupData.h"

#include "curves/CurveData.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/ImageBlur.h"
#include "model/ImageRowBands.h"
#include "model/LogCategories.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesRenderContext.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <utility>
#include <cmath>
#include <vector>

using namespace Invalidation;

namespace {

constexpr QRgb White = 0xffffffffu;
constexpr QRgb Black = 0xff000000u;
constexpr QRgb OverlayColor = 0xff444751u;
// Colours are compared without their lowest four bits by the border marking.
constexpr QRgb ColourBits = 0xfffffff0u;
// A map position farther out than this lies outside any picture (and would overflow QRect).
constexpr double FarthestMapPosition = 1 << 24;

// The map's rectangle scaled to another resolution; empty when it lies too far out to reach the
// picture (a rectangle from a file, scaled by a resolution from the same file).
QRectF scaledMapRect(const QRectF &r, double k)
{
    const QRectF scaled(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
    const double reach = std::max({std::abs(scaled.left()), std::abs(scaled.right()),
                                   std::abs(scaled.top()), std::abs(scaled.bottom())});
    return reach < FarthestMapPosition ? scaled : QRectF();
}

QRgb *line(QImage &image, int y)
{
    return reinterpret_cast<QRgb *>(image.scanLine(y));
}

const QRgb *line(const QImage &image, int y)
{
    return reinterpret_cast<const QRgb *>(image.constScanLine(y));
}

// Grows colour a by n pixels into colour b, 8-connected and through b only: a pixel of b turns
// to a when a path of b pixels, each step to one of the eight neighbours, leads from it to a
// pixel of a in n steps or fewer. Only pixels inside the work area (r widened by n + 1) lead;
// afterwards every pixel of the area that is not b is a.
//
// Breadth first from the boundary of a, so the cost does not grow with n: the frontier of each
// step is kept, and a pixel reached is marked with the number of steps still to go.
void growRegion(QImage &image, const QRect &r, int n, QRgb a, QRgb b)
{
    const QRect area = r.adjusted(-(n + 1), -(n + 1), n + 1, n + 1) & image.rect();
    if (area.isEmpty())
        return;
    const int width = image.width();
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto pixel = [bits, stride](int x, int y) -> QRgb & {
        return reinterpret_cast<QRgb *>(bits + y * stride)[x];
    };
    const QRect inner = area.adjusted(1, 1, -1, -1);

    std::vector<qint32> frontier;
    std::vector<qint32> next;
    // Marks every neighbour of (x, y) that is b with the label and puts it on the next frontier.
    auto spread = [&](int x, int y, QRgb label) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                QRgb &neighbour = pixel(x + dx, y + dy);
                if (neighbour != b || (dx == 0 && dy == 0))
                    continue;
                neighbour = label;
                next.push_back(qint32((y + dy) * width + x + dx));
            }
        }
    };

    if (n > 0 && !inner.isEmpty()) {
        const QRgb first = QRgb(n - 1);
        // Only pixels of a next to b spread. Where b lies is kept a byte per pixel for the three
        // rows around the current one, so that the pixels far from b are passed over without
        // reading their neighbours. Spreading turns b into labels, never the other way, so the
        // bytes may only overstate where b is, and spread() looks at the pixels themselves.
        const int left = area.left();
        const int columns = area.width();
        std::vector<uchar> targets[3];
        std::vector<uchar> near(size_t(columns), 0);
        auto markTargets = [&](int y) {
            std::vector<uchar> &row = targets[y % 3];
            row.resize(size_t(columns));
            const QRgb *pixels = line(image, y) + left;
            for (int x = 0; x < columns; ++x)
                row[size_t(x)] = pixels[x] == b;
        };
        markTargets(inner.top() - 1);
        markTargets(inner.top());
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            markTargets(y + 1);
            const uchar *above = targets[(y + 2) % 3].data();
            const uchar *here = targets[y % 3].data();
            const uchar *below = targets[(y + 1) % 3].data();
            for (int x = 0; x < columns; ++x)
                near[size_t(x)] = above[x] | here[x] | below[x];
            const QRgb *row = line(image, y);
            for (int x = inner.left(); x <= inner.right(); ++x) {
                const int k = x - left;
                if ((near[size_t(k - 1)] | near[size_t(k)] | near[size_t(k + 1)]) && row[x] == a)
                    spread(x, y, first);
            }
        }
        for (int step = n - 2; step >= 0 && !next.empty(); --step) {
            frontier.swap(next);
            next.clear();
            for (const qint32 index : frontier) {
                const int x = index % width;
                const int y = index / width;
                if (inner.contains(x, y))
                    spread(x, y, QRgb(step));
            }
        }
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb *row = line(image, y);
        for (int x = area.left(); x <= area.right(); ++x) {
            if (row[x] != b)
                row[x] = a;
        }
    }
}

// Marks the boundary of colour a: the 2 x 2 blocks of the work area (r widened by w + 1) are
// visited in place, row pairs from the top and blocks from the left, each overlapping the one
// before. A block that holds a only in part sets the lowest bit of its four pixels; any other
// block clears their low four bits, also taking back marks an earlier block made. Marked pixels
// become b, all others a: a line of b along the edge of a.
void markBorder(QImage &image, const QRect &r, int w, QRgb a, QRgb b)
{
    const QRect area = r.adjusted(-(w + 1), -(w + 1), w + 1, w + 1) & image.rect();
    if (area.width() < 2 || area.height() < 2)
        return;
    const QRgb key = a & ColourBits;
    for (int y = area.top(); y < area.bottom(); ++y) {
        QRgb *upper = line(image, y);
        QRgb *lower = line(image, y + 1);
        for (int x = area.left(); x < area.right(); ++x) {
            QRgb *block[4] = {&upper[x], &upper[x + 1], &lower[x], &lower[x + 1]};
            int matches = 0;
            for (QRgb *p : block)
                matches += (*p & ColourBits) == key;
            if (matches > 0 && matches < 4) {
                for (QRgb *p : block)
                    *p |= 1u;
            } else {
                for (QRgb *p : block)
                    *p &= ColourBits;
            }
        }
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb *row = line(image, y);
        for (int x = area.left(); x <= area.right(); ++x)
            row[x] = (row[x] & 1u) ? b : a;
    }
}

// Whether every pixel of the 32-bit image is the same, given in `pixel`. A first brush stroke in
// the fill colour of a form without a map, or a cleared map, makes a whole picture of one colour;
// the scan of any other map stops at its first pixel that differs.
bool oneColour(const QImage &image, QRgb &pixel)
{
    if (image.isNull())
        return false;
    const int width = image.width();
    pixel = line(image, 0)[0];
    for (int y = 0, height = image.height(); y < height; ++y) {
        const QRgb *row = line(image, y);
        if (std::any_of(row, row + width, [pixel](QRgb p) { return p != pixel; }))
            return false;
    }
    return true;
}

// A growth of n steps never reaches farther than the image is wide or high.
int boundedAmount(int amount, const QImage &image)
{
    return std::min(amount, std::max(image.width(), image.height()) + 1);
}

void reportElapsed(const QElapsedTimer &timer)
{
    qCDebug(lcRender).noquote() << QStringLiteral("elapsed: ") + QString::number(timer.elapsed());
}

QPolygonF corners(const QRectF &r)
{
    return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
}

} // namespace

// Building the mask picture -----------------------------------------------------------------------

void StrokesGroupData::rebuildMaskPicture()
{
    std::unique_lock<std::mutex> locker(maskLock);
    rebuildMaskPictureLocked();
}

void StrokesGroupData::rebuildMaskPictureLocked()
{
    if (!maskDirty && !maskPictureFromMap)
        return;
    const vxGraphics picture = findSourcePicture();
    if (!picture || PictData::image(picture).isNull())
        return;
    const bool fit = maskDirty;
    maskDirty = false;
    if (!mask_enabled) {
        spareMaskPicture.reset();
        return;
    }
    maskPictureFromMap = false;
    maskOverlayStale = true;
    if (fit)
        updateMaskMap(picture);
    if (maskMap.isNull())
        return;
    buildMaskPictureLocked(picture);
}

void StrokesGroupData::buildMaskPictureLocked(const vxGraphics &picture)
{
    // Black with the map's grey as alpha. The colour bytes of black are 0 whatever the blur does,
    // so only the alpha is blurred, one byte per pixel, and then spread into the picture.
    QImage image = takeSpareMaskImageLocked(maskMap.size());
    if (image.isNull())
        image = QImage(maskMap.size(), QImage::Format_ARGB32);
    if (image.isNull())
        return;
    // QImage's size queries are calls into the library: taken once, outside the pixel loops.
    const int width = maskMap.width();
    const int height = maskMap.height();
    uchar *imageBits = image.bits();
    const qsizetype imageStride = image.bytesPerLine();
    QRgb single = 0;
    if (oneColour(maskMap, single)) {
        // The blur moves each pixel toward its neighbours, which are all alike here: it would
        // give the map's grey back everywhere.
        const QRgb pixel = QRgb(qGray(single)) << 24;
        forRowBands(height, width, [&](int y) {
            QRgb *to = reinterpret_cast<QRgb *>(imageBits + y * imageStride);
            std::fill(to, to + width, pixel);
        });
    } else {
        QImage alpha(maskMap.size(), QImage::Format_Alpha8);
        if (alpha.isNull())
            return;
        const uchar *mapBits = std::as_const(maskMap).constBits();
        const qsizetype mapStride = maskMap.bytesPerLine();
        uchar *alphaBits = alpha.bits();
        const qsizetype alphaStride = alpha.bytesPerLine();
        forRowBands(height, width, [&](int y) {
            const QRgb *from = reinterpret_cast<const QRgb *>(mapBits + y * mapStride);
            uchar *to = alphaBits + y * alphaStride;
            for (int x = 0; x < width; ++x)
                to[x] = uchar(qGray(from[x]));
        });
        blurImageInPlace(alpha, alpha.rect(), tolerance, true);
        forRowBands(height, width, [&](int y) {
            const uchar *from = alphaBits + y * alphaStride;
            QRgb *to = reinterpret_cast<QRgb *>(imageBits + y * imageStride);
            for (int x = 0; x < width; ++x)
                to[x] = QRgb(from[x]) << 24;
        });
    }

    const vxGraphics built =
        BigPictData::create(image, PictData::hResolution(picture), PictData::vResolution(picture));
    bool invertible = false;
    const QTransform toDocument = pictureTransform().inverted(&invertible);
    const QRectF placed = invertible ? toDocument.mapRect(mask_map_rect) : mask_map_rect;
    QTransform transform;
    if (QTransform::quadToQuad(corners(QRectF(QPointF(0, 0), placed.size())), corners(placed),
                               transform))
        built.as<GraphicsBaseData>()->changeTransform(transform);
    built.as<GraphicsBaseData>()->updatePixelTransform();
    built->markChanged();
    maskPicture = built;
}

void StrokesGroupData::updateMaskMap(const vxGraphics &picture)
{
    const QSize pictureSize = PictData::image(picture).size();
    const int pictureDpi = PictData::dpi(picture);
    if (maskMap.isNull()) {
        maskMap = filledArgbImage(pictureSize, maskFillColor);
        mask_map_rect = QRectF(maskMap.rect());
        const auto *group = maskCurvesGroup.as<GraphicsBaseData>();
        if (!maskMap.isNull() && group && group->childCount() > 0)
            paintMaskCurves(maskCurvesGroup, maskMap);
    } else if (mask_resolution_dpi > 0 && pictureDpi != mask_resolution_dpi) {
        // The map was made for another resolution of the picture: it is scaled onto the
        // picture's pixels where it lay.
        const double k = double(pictureDpi) / mask_resolution_dpi;
        QImage scaled = filledArgbImage(pictureSize, White);
        if (!scaled.isNull()) {
            QPainter painter(&scaled);
            const QRectF placed = scaledMapRect(mask_map_rect, k);
            if (!placed.isEmpty())
                painter.drawImage(placed, maskMap);
        }
        maskMap = scaled;
        mask_map_rect = QRectF(0, 0, 0, 0);
    }
    mask_resolution_dpi = pictureDpi;
    fitMaskMapToPicture(pictureSize);
    cropMaskMap();
}

// Maps from files may be of any format, lie anywhere and disagree with their rectangle: the map
// is made 32-bit, placed at its rectangle's (whole) position with its own size, and cut to the
// picture. Nothing of it inside the picture is the same as a wholly masked picture.
void StrokesGroupData::fitMaskMapToPicture(const QSize &pictureSize)
{
    if (maskMap.isNull())
        return;
    if (maskMap.format() != QImage::Format_ARGB32)
        maskMap = maskMap.convertToFormat(QImage::Format_ARGB32);
    const QRect picture(QPoint(0, 0), pictureSize);
    QRect placed;
    const double x = mask_map_rect.x();
    const double y = mask_map_rect.y();
    if (std::abs(x) < FarthestMapPosition && std::abs(y) < FarthestMapPosition)
        placed = QRect(QPoint(qRound(x), qRound(y)), maskMap.size());
    const QRect inside = placed & picture;
    if (inside.isEmpty()) {
        maskMap = filledArgbImage(pictureSize, White);
        mask_map_rect = QRectF(picture);
        return;
    }
    if (inside != placed)
        maskMap = maskMap.copy(inside.translated(-placed.topLeft()));
    mask_map_rect = QRectF(inside);
}

void StrokesGroupData::cropMaskMap()
{
    if (maskMap.isNull())
        return;
    const int width = maskMap.width();
    const int height = maskMap.height();
    int left = width;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const QRgb *row = line(std::as_const(maskMap), y);
        int first = 0;
        while (first < width && row[first] == White)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (row[last] == White)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    QRect kept = top < 0 ? maskMap.rect() : QRect(QPoint(left, top), QPoint(right, bottom));
    const int margin = int(
        std::clamp<qint64>(2 * qint64(tolerance), 2, std::max(maskMap.width(), maskMap.height())));
    kept = kept.adjusted(-margin, -margin, margin, margin) & maskMap.rect();
    const QPointF offset = mask_map_rect.topLeft();
    if (kept != maskMap.rect())
        maskMap = maskMap.copy(kept);
    mask_map_rect = QRectF(kept).translated(offset);
}

double StrokesGroupData::maskCurvesPixelsPerPoint() const
{
    const vCanvasLink *canvas = vEnvironment::instance()->canvasLink();
    const double onCanvas = canvas ? DocumentData::pixelsPerPoint(canvas->document()) : 0.0;
    if (onCanvas > 0.0)
        return onCanvas;
    for (vxGraphics object = parentHandle; object;
         object = object.as<GraphicsBaseData>()->parent()) {
        if (object->classId() == ClassIds::Document) {
            const double own = DocumentData::pixelsPerPoint(object);
            if (own > 0.0)
                return own;
            break;
        }
    }
    return PictData::dpi(findSourcePicture()) / 72.0;
}

void StrokesGroupData::paintMaskCurves(const vxGraphics &curves, QImage &image) const
{
    if (image.isNull())
        return;
    image.fill(Black);
    const double p = maskCurvesPixelsPerPoint();
    const double sx = std::abs(objectTransform.m11()) * p;
    const double sy = std::abs(objectTransform.m22()) * p;
    if (!(sx > 0.0) || !(sy > 0.0) || !std::isfinite(sx) || !std::isfinite(sy))
        return;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    if (!invert_mask)
        path.addRect(QRectF(0, 0, image.width() / sx, image.height() / sy));
    const auto *group = curves ? dynamic_cast<const GraphicsBaseData *>(curves.data()) : nullptr;
    for (int i = 0, n = group ? group->childCount() : 0; i < n; ++i) {
        const vxGraphics child = group->childAt(i);
        const auto *curve = child ? dynamic_cast<const CurveData *>(child.data()) : nullptr;
        if (curve)
            path.addPath(curve->transform().map(curve->path()));
    }
    QPainter painter(&image);
    painter.scale(sx, sy);
    painter.fillPath(path, QColor(White));
}

QImage StrokesGroupData::takeSpareMaskImageLocked(const QSize &size)
{
    vxGraphics spare = std::exchange(spareMaskPicture, vxGraphics());
    // A picture no other handle holds can be held by no one else from now on: this build is
    // its last reader, and a detached image is written by no one else either.
    if (!spare || spare->ref.loadRelaxed() != 1 || !isPictData(spare))
        return QImage();
    QImage image = std::move(PictData::image(spare));
    spare.reset();
    if (image.size() != size || image.format() != QImage::Format_ARGB32 || !image.isDetached())
        return QImage();
    return image;
}

void StrokesGroupData::buildMaskPictureFromMapLater()
{
    std::unique_lock<std::mutex> locker(maskLock);
    if (maskPicture)
        spareMaskPicture = std::exchange(maskPicture, vxGraphics());
    maskPictureFromMap = true;
}

vxGraphics StrokesGroupData::effectiveMask()
{
    std::unique_lock<std::mutex> locker(maskLock);
    if (!maskPicture && !maskPictureFromMap)
        maskDirty = true;
    rebuildMaskPictureLocked();
    return maskPicture;
}

vxGraphics StrokesGroupData::maskAlphaPicture()
{
    const vxGraphics mask = effectiveMask();
    if (!mask)
        return maskOverlay;
    if (maskOverlay && !maskOverlayStale)
        return maskOverlay;

    const QImage &alpha = PictData::image(mask);
    QImage image(alpha.size(), QImage::Format_ARGB32);
    if (image.isNull())
        return maskOverlay;
    const int t = std::clamp(transsparency, 0, 255);
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const QRgb *from = line(alpha, y);
        QRgb *to = line(image, y);
        for (int x = 0; x < width; ++x) {
            int a = qAlpha(from[x]);
            if (t != 0 && a < 240)
                a = 255 - (255 - a) * (255 - t) / 255;
            to[x] = (QRgb(a) << 24) | (OverlayColor & 0x00ffffffu);
        }
    }
    if (maskOverlay)
        PictData::setImage(maskOverlay, image);
    else
        maskOverlay =
            BigPictData::create(image, PictData::hResolution(mask), PictData::vResolution(mask));
    maskOverlay.as<GraphicsBaseData>()->changeTransform(mask.as<GraphicsBaseData>()->transform());
    maskOverlayStale = false;
    return maskOverlay;
}

bool StrokesGroupData::maskMapCornerOpaque() const
{
    std::unique_lock<std::mutex> locker(maskLock);
    return !maskMap.isNull() && qAlpha(maskMap.pixel(0, 0)) > 0x80;
}

MaskData *StrokesGroupData::maskForRender(const StrokesRenderContext &context)
{
    if (!context.form || context.ignoreMask)
        return nullptr;
    std::unique_lock<std::mutex> locker(maskLock);
    if (!mask_enabled)
        return nullptr;
    rebuildMaskPictureLocked();
    renderMask = static_cast<const MaskData &>(*this);
    return &renderMask;
}

// Mask operations
// -----------------------------------------------------------------------------------

bool StrokesGroupData::changeMaskMap(int level, bool inverted,
                                     const std::function<void(QImage &, const QRect &)> &operation)
{
    {
        std::unique_lock<std::mutex> locker(maskLock);
        const vxGraphics picture = findSourcePicture();
        const QImage &pixels = PictData::image(picture);
        if (!mask_enabled || maskMap.isNull() || pixels.isNull())
            return false;
        if (inverted && maskMap.format() != QImage::Format_ARGB32)
            maskMap = maskMap.convertToFormat(QImage::Format_ARGB32);
        const int pictureDpi = PictData::dpi(picture);
        // A map that was never rebuilt has no resolution of its own yet: it is in the picture's
        // pixels.
        const double k = mask_resolution_dpi > 0 ? double(pictureDpi) / mask_resolution_dpi : 1.0;
        const QRectF placed = scaledMapRect(mask_map_rect, k);
        const QRect whole = placed.toRect();
        QImage image;
        if (maskMap.format() == QImage::Format_ARGB32 && !placed.isEmpty() &&
            QRectF(whole) == placed && whole.size() == maskMap.size()) {
            // The map lies on whole pixels at its own size: the picture-sized image is made in
            // one pass, rows copied (or inverted) from the map, the rest filled; the recorded
            // map is only read.
            image = QImage(pixels.size(), QImage::Format_ARGB32);
            if (image.isNull())
                return false;
            const auto turned = [inverted](QRgb p) {
                return inverted ? (p == White ? Black : White) : p;
            };
            const QRgb fill = turned(maskMap.pixel(0, 0));
            const QRect inside = whole & image.rect();
            const int imageWidth = image.width();
            const uchar *mapBits = std::as_const(maskMap).constBits();
            const qsizetype mapStride = maskMap.bytesPerLine();
            uchar *imageBits = image.bits();
            const qsizetype imageStride = image.bytesPerLine();
            forRowBands(image.height(), imageWidth, [&](int y) {
                QRgb *to = reinterpret_cast<QRgb *>(imageBits + y * imageStride);
                if (inside.isEmpty() || y < inside.top() || y > inside.bottom()) {
                    std::fill(to, to + imageWidth, fill);
                    return;
                }
                const QRgb *from = reinterpret_cast<const QRgb *>(
                    mapBits + (y - whole.top()) * mapStride) - whole.left();
                std::fill(to, to + inside.left(), fill);
                if (inverted) {
                    for (int x = inside.left(); x <= inside.right(); ++x)
                        to[x] = turned(from[x]);
                } else {
                    std::copy(from + inside.left(), from + inside.right() + 1,
                              to + inside.left());
                }
                std::fill(to + inside.right() + 1, to + imageWidth, fill);
            });
        } else {
            if (inverted) {
                const int width = maskMap.width();
                const int height = maskMap.height();
                for (int y = 0; y < height; ++y) {
                    QRgb *row = line(maskMap, y);
                    for (int x = 0; x < width; ++x)
                        row[x] = row[x] == White ? Black : White;
                }
            }
            image = filledArgbImage(pixels.size(), maskMap.pixel(0, 0));
            if (image.isNull())
                return false;
            if (!placed.isEmpty()) {
                QPainter painter(&image);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(placed, maskMap);
            }
        }
        if (operation) {
            const QRect within = QRect(placed.toRect()) & image.rect();
            if (!within.isEmpty())
                operation(image, within);
        }
        maskMap = image;
        mask_map_rect = QRectF(0, 0, 0, 0);
        // The map is in the picture's pixels now; a rebuild must not scale it again.
        mask_resolution_dpi = pictureDpi;
        cropMaskMap();
        rebuildDrawing = true;
        maskDirty = true;
        maskOverlayStale = true;
        mask_changed = true;
        invert_mask = false;
        rebuildMaskPictureLocked();
    }
    // Every template's display list is recorded again with the new mask.
    indexChildren();
    invalidate(level);
    return true;
}

bool StrokesGroupData::changeMaskRegion(
    int amount, const std::function<void(QImage &, const QRect &, int)> &operation)
{
    if (amount <= 0)
        return false;
    const bool done = changeMaskMap(BaseLevel, false, [&](QImage &image, const QRect &r) {
        QElapsedTimer timer;
        timer.start();
        operation(image, r, boundedAmount(amount, image));
        reportElapsed(timer);
    });
    if (done) {
        transformMask(QTransform());
        markChanged();
    }
    return done;
}

bool StrokesGroupData::maskContract(int amount)
{
    return changeMaskRegion(amount, [](QImage &image, const QRect &r, int n) {
        growRegion(image, r, n, White, Black);
    });
}

bool StrokesGroupData::maskExpand(int amount)
{
    return changeMaskRegion(amount, [](QImage &image, const QRect &r, int n) {
        growRegion(image, r, n, Black, White);
    });
}

bool StrokesGroupData::maskBorder(int width)
{
    return changeMaskRegion(width, [](QImage &image, const QRect &r, int w) {
        markBorder(image, r, w, White, Black);
        if (w > 3)
            growRegion(image, r, w - 2, Black, White);
    });
}

bool StrokesGroupData::invertMask()
{
    const bool done = changeMaskMap(ContinuityLevel, true, nullptr);
    if (done)
        markChanged();
    return done;
}
