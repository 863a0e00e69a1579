#include "model/PictData.h"

PictData::PictData() = default;
PictData::~PictData() = default;

QRectF PictData::boundingRect() const
{
    const QRect r = pixels.rect();
    if (h_resolution == 0.0 || v_resolution == 0.0)
        return QRectF(r);
    return QRectF(0, 0, r.width() / h_resolution, r.height() / v_resolution);
}

static void initPicture(PictData *picture, const QImage &image, double hFactor, double vFactor)
{
    PictData::image(vxGraphics(picture)) = image;
    picture->width = image.width();
    picture->height = image.height();
    picture->h_resolution = hFactor;
    picture->v_resolution = vFactor;
}

vxGraphics PictData::create(const QImage &image, double hFactor, double vFactor)
{
    vxGraphics handle(new PictData);
    initPicture(handle.as<PictData>(), image, hFactor, vFactor);
    return handle;
}

QImage &PictData::image(const vxGraphics &picture)
{
    return picture.as<PictData>()->pixels;
}

vxGraphics BigPictData::create(const QImage &image, double hFactor, double vFactor)
{
    vxGraphics handle(new BigPictData);
    initPicture(handle.as<PictData>(), image, hFactor, vFactor);
    return handle;
}
