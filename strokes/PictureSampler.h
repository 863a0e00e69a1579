#pragma once

#include "model/vxGraphics.h"

#include <QImage>
#include <QRect>
#include <QTransform>

// Reads the brightness of pictures under stroke points, as the engraving passes do: the source
// picture's bounding rectangle on the page (with the transforms of its ancestors) is mapped onto
// its pixel rectangle, and other pictures of a template are read at those same pixel
// coordinates. The sampler keeps references to the images: nothing is copied per render.
class PictureSampler
{
public:
    // Sets up page → pixel space from the source picture; false for a null or empty picture, in
    // which case every point lies outside.
    bool setSource(const vxGraphics &sourcePicture);

    const QTransform &toPixels() const { return pageToPixels; }
    QPointF pixelOf(const QPointF &pagePoint) const
    {
        if (projective)
            return pageToPixels.map(pagePoint);
        const double x = pagePoint.x();
        const double y = pagePoint.y();
        return QPointF(m11 * x + m21 * y + dx, m12 * x + m22 * y + dy);
    }
    // The same mapping on plain doubles, for sample loops (no point objects to spill).
    void pixelOf(double x, double y, double &px, double &py) const
    {
        if (projective) {
            const QPointF p = pageToPixels.map(QPointF(x, y));
            px = p.x();
            py = p.y();
            return;
        }
        px = m11 * x + m21 * y + dx;
        py = m12 * x + m22 * y + dy;
    }
    // Inside the source's pixel rectangle, edges included.
    bool contains(const QPointF &pixel) const
    {
        return pixel.x() >= 0.0 && pixel.y() >= 0.0 && pixel.x() <= maxX && pixel.y() <= maxY;
    }

    // The pixel value (ARGB) of an image at truncated pixel coordinates; white when the point is
    // outside the source's pixel rectangle or beyond the image's own size.
    static QRgb pixelValue(const QImage &image, const QPointF &pixel, double maxX, double maxY);
    QRgb pixelValue(const QImage &image, const QPointF &pixel) const
    {
        return pixelValue(image, pixel, maxX, maxY);
    }

    // What a pass keeps of an image it reads for every sample, taken once per call.
    struct ImageView
    {
        const QImage *image = nullptr;
        const uchar *bits = nullptr; // set for 32-bit RGB formats, read directly
        qsizetype bytesPerLine = 0;
        int width = 0;
        int height = 0;
    };
    static ImageView view(const QImage &image);
    // The same value as pixelValue, without a call per sample for the common formats.
    QRgb pixelValue(const ImageView &image, const QPointF &pixel) const
    {
        return pixelValue(image, pixel.x(), pixel.y());
    }
    QRgb pixelValue(const ImageView &image, double px, double py) const
    {
        if (!(px >= 0.0 && py >= 0.0 && px <= maxX && py <= maxY))
            return 0xffffffu;
        const int x = int(px);
        const int y = int(py);
        if (x >= image.width || y >= image.height)
            return 0xffffffu;
        if (image.bits)
            return reinterpret_cast<const QRgb *>(image.bits + y * image.bytesPerLine)[x];
        return image.image->pixel(x, y);
    }
    // The pixel that pixelValue reads at a pixel position in an image of the size: false where
    // it gives white instead (outside the source's pixel rectangle or the image).
    bool pixelIndex(int width, int height, double px, double py, int &x, int &y) const
    {
        if (!(px >= 0.0 && py >= 0.0 && px <= maxX && py <= maxY))
            return false;
        x = int(px);
        y = int(py);
        return x < width && y < height;
    }
    // Alpha of an image's pixel at integer coordinates, `outside` beyond the image. The raster
    // masks read their own picture and the page rendered so far (the target) this way; a pass
    // without a target image reads `outside` everywhere.
    static int alphaAt(const QImage &image, int x, int y, int outside)
    {
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
            return outside;
        switch (image.format()) {
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
        case QImage::Format_RGB32:
            return 255;
        default:
            return qAlpha(image.pixel(x, y));
        }
    }
    static int alphaAt(const QImage *image, int x, int y, int outside)
    {
        return image ? alphaAt(*image, x, y, outside) : outside;
    }
    // Grey of a pixel value: (R x 11 + G x 16 + B x 5) / 32, after complementing it when asked.
    static int grey(QRgb value, bool invert)
    {
        if (invert)
            value = ~value;
        return (qRed(value) * 11 + qGreen(value) * 16 + qBlue(value) * 5) / 32;
    }
    int greyAt(const QImage &image, const QPointF &pixel, bool invert) const
    {
        return grey(pixelValue(image, pixel), invert);
    }

private:
    QTransform pageToPixels;
    // The affine part of pageToPixels, mapped inline unless the transform is projective.
    double m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0, dx = 0.0, dy = 0.0;
    bool projective = false;
    double maxX = -1.0;
    double maxY = -1.0;
};
