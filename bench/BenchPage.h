#pragma once

#include <QImage>
#include <QRectF>

#include <algorithm>
#include <cmath>

// The page the render and drawing benchmarks share: A4 in points, sampled at 300 dpi, under a
// photo-like picture.
namespace BenchPage {

const QRectF PageRect(0, 0, 595.0, 842.0);
constexpr int PixelsWide = 2480;
constexpr int PixelsHigh = 3508;
// 300 dpi over 72 points an inch, in floating point: integer division would give 4.
constexpr double PixelsPerPoint = 300.0 / 72.0;

// A photo-like picture: soft light from two sides, a large round shape, fine texture and noise.
inline QImage photoLikeImage()
{
    QImage image(PixelsWide, PixelsHigh, QImage::Format_RGB32);
    quint32 seed = 12345u;
    for (int y = 0; y < PixelsHigh; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double v = double(y) / PixelsHigh;
        for (int x = 0; x < PixelsWide; ++x) {
            const double u = double(x) / PixelsWide;
            const double dx = u - 0.55;
            const double dy = v - 0.4;
            const double disc = std::exp(-(dx * dx + dy * dy) * 18.0);
            double g = 0.25 + 0.45 * u * (1.0 - v) + 0.35 * disc +
                       0.08 * std::sin(u * 90.0) * std::sin(v * 70.0);
            seed = seed * 1664525u + 1013904223u;
            // Signed before the subtraction: unsigned, the lower half wrapped to white.
            g += (int(seed >> 24) - 128) / 4096.0;
            const int grey = std::max(0, std::min(255, int(g * 255.0)));
            line[x] = qRgb(std::min(255, grey + 12), grey, std::max(0, grey - 10));
        }
    }
    return image;
}

} // namespace BenchPage
