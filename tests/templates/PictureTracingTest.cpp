#include "templates/PictureTracing.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace PictureTracing;

namespace {

// A working image from rows of text: '#' is a region pixel, anything else background. The
// caller's rows sit inside the one-pixel background border.
QImage working(const std::vector<const char *> &rows)
{
    const int w = int(std::strlen(rows.front())) + 2;
    const int h = int(rows.size()) + 2;
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(OutsidePixel);
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; rows[size_t(y)][x]; ++x)
            if (rows[size_t(y)][x] == '#')
                image.setPixel(x + 1, y + 1, RegionPixel);
    whitenBorder(image);
    return image;
}

double signedArea(const QVector<QPointF> &points)
{
    double sum = 0.0;
    for (int i = 0; i + 1 < points.size(); ++i)
        sum += points[i].x() * points[i + 1].y() - points[i + 1].x() * points[i].y();
    return sum / 2.0;
}

// The same working image as 8-bit grey: 0 for a region pixel, 255 for background.
QImage asBytes(const QImage &image)
{
    QImage bytes(image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            bytes.scanLine(y)[x] = (image.pixel(x, y) & 0xFFu) == 0xFFu ? 0xFF : 0x00;
    return bytes;
}

struct Traced
{
    int outer = 0;
    int holes = 0;
    double area = 0.0; // outer areas less hole areas
    bool unitSteps = true;
    bool closed = true;
    QVector<QVector<QPointF>> contours;
};

Traced trace(QImage image)
{
    Traced t;
    traceRegions(image, [&t](const TracedContour &c) {
        t.contours.append(c.points);
        ++(c.hole ? t.holes : t.outer);
        t.area += signedArea(c.points);
        t.closed = t.closed && c.points.size() > 2 && c.points.first() == c.points.last();
        for (int i = 0; i + 1 < c.points.size(); ++i) {
            const QPointF d = c.points[i + 1] - c.points[i];
            t.unitSteps = t.unitSteps && std::abs(d.x()) + std::abs(d.y()) == 1.0;
        }
        return true;
    });
    return t;
}

} // namespace

// The contours run along the pixels' edges, so a region keeps its whole area: what the outer
// contours enclose less what the holes enclose is the number of region pixels.
TEST(PictureTracing, ContoursEncloseExactlyTheRegionPixels)
{
    struct Case
    {
        const char *name;
        std::vector<const char *> rows;
        int outer;
        int holes;
        double pixels;
    };
    const Case cases[] = {
        {"block", {"....", ".##.", ".##.", "...."}, 1, 0, 4},
        {"thin line", {"......", ".####.", "......"}, 1, 0, 4},
        {"ring", {"#####", "#...#", "#...#", "#####"}, 1, 1, 14},
        // Diagonal neighbours are separate regions; the background between them is one.
        {"saddle", {"##..", "##..", "..##", "..##"}, 2, 0, 8},
        {"island in a hole", {"#######", "#.....#", "#.###.#", "#.....#", "#######"}, 2, 1, 23},
        {"staircase", {"###...", ".###..", "..###.", "...###"}, 1, 0, 12},
        // One or two pixels are specks: no contour.
        {"specks", {"#.##.", ".....", "..###"}, 1, 0, 3},
        {"speck of a hole", {"###", "#.#", "###"}, 1, 0, 9},
    };
    for (const Case &c : cases) {
        const Traced t = trace(working(c.rows));
        EXPECT_EQ(t.outer, c.outer) << c.name;
        EXPECT_EQ(t.holes, c.holes) << c.name;
        EXPECT_DOUBLE_EQ(t.area, c.pixels) << c.name;
        EXPECT_TRUE(t.unitSteps) << c.name;
        EXPECT_TRUE(t.closed) << c.name;
        // An 8-bit working image is traced point for point as the 32-bit one.
        EXPECT_EQ(trace(asBytes(working(c.rows))).contours, t.contours) << c.name;
    }
}

TEST(PictureTracing, RegionsOfAPaintedPictureKeepTheirArea)
{
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(OutsidePixel);
    {
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(RegionPixel));
        QPainterPath ring;
        ring.addEllipse(QPointF(80, 100), 60, 60);
        ring.addEllipse(QPointF(80, 100), 25, 25);
        p.drawPath(ring);
        p.drawEllipse(QPointF(220, 60), 30, 20);
        p.drawRect(QRect(180, 120, 90, 50));
    }
    whitenBorder(image);
    qint64 pixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels += image.pixel(x, y) == RegionPixel;
    const QImage bytes = asBytes(image);
    const Traced t = trace(image);
    EXPECT_EQ(t.outer, 3);
    EXPECT_EQ(t.holes, 1);
    EXPECT_DOUBLE_EQ(t.area, double(pixels));
    EXPECT_EQ(trace(bytes).contours, t.contours);
}

TEST(PictureTracing, AReceiverThatAnswersFalseStopsTheTracing)
{
    QImage image = working({"#.#.#", ".....", "#.#.#"});
    // Single pixels are specks: make them blocks by scaling the picture up.
    image = image.scaled(image.size() * 3);
    int calls = 0;
    EXPECT_FALSE(traceRegions(image, [&calls](const TracedContour &) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}
