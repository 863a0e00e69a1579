#pragma once

#include "curves/CurveData.h"

#include <QColor>
#include <QImage>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The pictures and drawn curves that take the kinds to their mapped-node bound: shared by the
// bound's tests, which tell a hang from a slow machine, and its benchmark, which times them.
namespace AbsurdValuePages {

// Grey noise, the same pixels every call.
inline QImage noisePicture(int w, int h)
{
    std::srand(5);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int g = std::rand() % 256;
            line[x] = qRgb(g, g, g);
        }
    }
    return image;
}

// A photograph-like page: soft shapes in every grey with a little grain.
inline QImage photoPicture(int w, int h)
{
    std::srand(9);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int g = std::clamp(int(128 + 80 * std::sin(x / 37.0) * std::cos(y / 53.0) +
                                         40 * std::sin((x + y) / 91.0) + std::rand() % 17 - 8),
                                     0, 255);
            line[x] = qRgb(g, g, g);
        }
    }
    return image;
}

// A drawn curve of a million nodes waving across the page, as a pencil stroke kept at every
// sample would be.
inline vxGraphics millionNodeCurve()
{
    QVector<QPointF> points;
    points.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
        const double u = i / 1e6;
        points.append(QPointF(0.1 + 0.8 * u, 0.5 + 0.2 * std::sin(6.0 * M_PI * u)));
    }
    return CurveData::fromPoints(points, false, Qt::red, QColor(0, 0, 0, 0));
}

} // namespace AbsurdValuePages
