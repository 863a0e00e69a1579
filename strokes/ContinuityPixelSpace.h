#pragma once

#include "model/PictData.h"
#include "strokes/PictureSampler.h"

#include <QTransform>

// The pixel space that the continuity and dashes passes read in: the source picture's area on
// the page stretched over the pixel rectangle of the continuity picture (of the source picture
// when the template names none, or names one without pixels). A picture of another size than
// the source is thus read over the same area of the page.
struct ContinuityPixelSpace
{
    // Page → source-picture pixels; the raster mask lies in this space.
    PictureSampler source;
    // Page → continuity-picture pixels.
    QTransform toPixels;
    double maxX = -1.0;
    double maxY = -1.0;

    // False when there is no usable source picture; then every point lies outside.
    bool setUp(const vxGraphics &sourcePicture, const vxGraphics &continuityPicture)
    {
        maxX = maxY = -1.0;
        toPixels.reset();
        if (!source.setSource(sourcePicture))
            return false;
        const QImage &sourceImage = PictData::image(sourcePicture);
        const QImage *image = &sourceImage;
        if (continuityPicture && !PictData::image(continuityPicture).isNull())
            image = &PictData::image(continuityPicture);
        // A source one pixel wide has a pixel rectangle without width: nothing to stretch.
        const auto ratio = [](int to, int from) {
            return from > 1 ? (to - 1.0) / (from - 1.0) : 1.0;
        };
        const double sx = ratio(image->width(), sourceImage.width());
        const double sy = ratio(image->height(), sourceImage.height());
        toPixels = source.toPixels() * QTransform::fromScale(sx, sy);
        maxX = image->width() - 1;
        maxY = image->height() - 1;
        return true;
    }

    QPointF pixelOf(const QPointF &pagePoint) const { return toPixels.map(pagePoint); }
    bool contains(const QPointF &pixel) const
    {
        return pixel.x() >= 0.0 && pixel.y() >= 0.0 && pixel.x() <= maxX && pixel.y() <= maxY;
    }
    QRgb pixelValue(const QImage &image, const QPointF &pixel) const
    {
        return PictureSampler::pixelValue(image, pixel, maxX, maxY);
    }
};
