#pragma once

#include <QImage>
#include <QVector>

// Comparing two renderings of the same artwork by two rasterisers (OpenGL and QPainter): their
// inked pixels must lie within a pixel of each other.

// The pixels of the frame that are plainly red (strokes coloured red on a canvas grab).
inline int redPixels(const QImage &frame)
{
    int red = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            red += qRed(p) > 180 && qRed(p) - qGreen(p) > 80 && qRed(p) - qBlue(p) > 80;
        }
    }
    return red;
}

// Pixels darker than mid grey.
inline QVector<bool> inkMask(const QImage &image)
{
    QVector<bool> mask(image.width() * image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            mask[y * image.width() + x] = qGray(image.pixel(x, y)) < 128;
    }
    return mask;
}

// Share of the ink of `a` that lies within one pixel of ink of `b`.
inline double shareNear(const QVector<bool> &a, const QVector<bool> &b, int width)
{
    const int height = a.size() / width;
    int inked = 0;
    int near = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!a[y * width + x])
                continue;
            ++inked;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int u = x + dx;
                    const int v = y + dy;
                    found = u >= 0 && v >= 0 && u < width && v < height && b[v * width + u];
                }
            }
            near += found ? 1 : 0;
        }
    }
    return inked == 0 ? 0.0 : double(near) / inked;
}

// Share of the pixels of a rectangle of the image that are darker than mid grey.
inline double inkShareIn(const QImage &image, const QRect &rect)
{
    qint64 dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return double(dark) / (qint64(rect.width()) * rect.height());
}
