#pragma once

#include "model/GraphicsBaseData.h"

#include <QImage>

// A raster picture of the document: an image and the resolution factors (pixels per document
// unit) that tie it to the page.
class PictData : public GraphicsBaseData
{
public:
    PictData();
    ~PictData() override;

    quint32 classId() const override { return 0x01000200u; }
    GraphicsData *newInstance() const override { return new PictData; }
    QRectF boundingRect() const override;

    static vxGraphics create(const QImage &image, double hFactor, double vFactor);
    static QImage &image(const vxGraphics &picture);

    double h_resolution = 1.0;
    double v_resolution = 1.0;
    double width = 0.0;
    double height = 0.0;
    double opacity = 1.0;
    int proc_rgb = 0;
    int proc_blur = 0;

protected:
    QImage pixels;
};

class BigPictData : public PictData
{
public:
    quint32 classId() const override { return 0x01000201u; }

    static vxGraphics create(const QImage &image, double hFactor, double vFactor);
};
