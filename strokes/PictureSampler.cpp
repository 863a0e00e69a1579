/*
 * Fits the source picture's page rectangle onto its pixel grid, then reads colours at pixel
 * positions. A successful setSource supplies both the mapping and the limits for the bounds tests.
 * Other images share those limits and are also checked against their own size.
 */
#include "strokes/PictureSampler.h"

#include "model/GraphicsBaseData.h"
#include "model/PictData.h"

bool PictureSampler::setSource(const vxGraphics &sourcePicture)
{
    pageToPixels.reset();
    m11 = m22 = 1.0;
    m12 = m21 = dx = dy = 0.0;
    projective = false;
    // No coordinate is both at least 0 and at most -1, so a failed call leaves every point
    // outside.
    maxX = maxY = -1.0;
    if (!sourcePicture)
        return false;
    const QImage &image = PictData::image(sourcePicture);
    if (image.isNull())
        return false;
    auto *picture = sourcePicture.as<GraphicsBaseData>();
    const QRectF page = picture->transformUpTo(vxGraphics()).mapRect(picture->boundingRect());
    // The far edge lands on the last pixel's index: a picture 100 pixels wide maps to 0..99, so
    // truncation stays inside it.
    const QRectF pixels(0, 0, image.width() - 1, image.height() - 1);
    if (!QTransform::quadToQuad(rectCorners(page), rectCorners(pixels), pageToPixels))
        return false;
    projective = pageToPixels.type() == QTransform::TxProject;
    m11 = pageToPixels.m11();
    m12 = pageToPixels.m12();
    m21 = pageToPixels.m21();
    m22 = pageToPixels.m22();
    dx = pageToPixels.dx();
    dy = pageToPixels.dy();
    maxX = pixels.width();
    maxY = pixels.height();
    return true;
}

PictureSampler::ImageView PictureSampler::view(const QImage &image)
{
    // The view borrows the image and its bits, so the image must outlive it unchanged.
    ImageView v;
    v.image = &image;
    v.width = image.width();
    v.height = image.height();
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
        v.bits = image.constBits();
        v.bytesPerLine = image.bytesPerLine();
    }
    return v;
}

QRgb PictureSampler::pixelValue(const QImage &image, const QPointF &pixel, double maxX,
                                double maxY)
{
    // The negated test also sends NaN coordinates to white, before the int conversion.
    if (!(pixel.x() >= 0.0 && pixel.y() >= 0.0 && pixel.x() <= maxX && pixel.y() <= maxY))
        return 0xffffffu;
    const int x = int(pixel.x());
    const int y = int(pixel.y());
    // Pictures of another size than the source are read at the source's coordinates.
    if (x >= image.width() || y >= image.height())
        return 0xffffffu;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
    default:
        return image.pixel(x, y);
    }
}
