/*
 * Checks the image blur in two ways: small grey images against levels worked out by hand, and
 * noise images against referenceBlur, a plain filter that follows one run of pixels at a time.
 * blurImage takes a radius while the reference takes the weight itself, so the comparing tests
 * name both, and the two must agree. The remaining tests cover clipping, format conversion, the
 * alpha-only mode and the untouched source.
 */
#include "model/ImageBlur.h"
#include "model/WorkerThreads.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace {

// Offset of alpha within a pixel's four bytes in memory. QRgb keeps alpha in its top bits, which
// is the last byte on little-endian machines and the first on big-endian ones.
const int alphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;

// Opaque grey pixels from a list of levels, laid out in a row or a column.
QImage greyImage(const std::vector<int> &levels, bool column)
{
    const int n = int(levels.size());
    // The pixels are opaque, so the later conversion to premultiplied alpha leaves the levels as
    // they are.
    QImage image(column ? 1 : n, column ? n : 1, QImage::Format_ARGB32);
    for (int i = 0; i < n; ++i)
        image.setPixel(column ? 0 : i, column ? i : 0, qRgb(levels[i], levels[i], levels[i]));
    return image;
}

// Pseudo-random pixels with varied alpha, premultiplied so that every byte is a valid value.
QImage noiseImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The fixed start value gives the same picture on every run. The unsigned arithmetic wraps at
    // 32 bits, which is well defined.
    quint32 state = 7;
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int a = int(state >> 24);
            line[x] = qPremultiply(
                qRgba(int(state >> 16) & 255, int(state >> 8) & 255, int(state) & 255, a));
        }
    }
    return image;
}

// Filters one run of pixels at a time, in the order of the four passes: columns downwards, rows
// rightwards, columns upwards, rows leftwards.
QImage referenceBlur(QImage image, const QRect &r, int weight, bool alphaOnly)
{
    // The image comes in by value and scanLine detaches it before the first write, so the caller's
    // pixels are not changed. The rectangle is not clipped here and must lie inside the image.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<int> channels;
    if (alphaOnly)
        channels = {alphaByte};
    else
        channels = {0, 1, 2, 3};
    // Filters `length` pixels from (x0, y0) in steps of (dx, dy), each channel by itself.
    auto run = [&](int x0, int y0, int dx, int dy, int length) {
        for (const int c : channels) {
            // The running value is held in sixteenths of a level. It starts from the first pixel,
            // which therefore keeps its value in this run, and a run of one pixel changes nothing.
            int acc = image.scanLine(y0)[x0 * 4 + c] * 16;
            for (int i = 1; i < length; ++i) {
                uchar &byte = image.scanLine(y0 + dy * i)[(x0 + dx * i) * 4 + c];
                // With weight 14, going from 0 to 255 gives 4080 * 14 / 16 = 3570, stored as 223.
                // The running value keeps the remainder that the byte loses, so the next pixel is
                // worked out from 3570 and not from 223 * 16 = 3568.
                acc += (byte * 16 - acc) * weight / 16;
                byte = uchar(acc >> 4);
            }
        }
    };
    // Each pass reads what the one before has written, so the order of the four is part of the
    // result.
    for (int x = r.left(); x <= r.right(); ++x)
        run(x, r.top(), 0, 1, r.height());
    for (int y = r.top(); y <= r.bottom(); ++y)
        run(r.left(), y, 1, 0, r.width());
    for (int x = r.left(); x <= r.right(); ++x)
        run(x, r.bottom(), 0, -1, r.height());
    for (int y = r.top(); y <= r.bottom(); ++y)
        run(r.right(), y, -1, 0, r.width());
    return image;
}

// Collects one byte of every pixel, row by row; it takes for granted four bytes to a pixel.
std::vector<int> byteColumn(const QImage &image, int channel)
{
    std::vector<int> bytes;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            bytes.push_back(image.constScanLine(y)[x * 4 + channel]);
    return bytes;
}

} // namespace

TEST(ImageBlurTest, WeightFollowsTheRadius)
{
    // Levels 255, 0: the rightwards pass gives the second pixel (4080 - 255 w) / 16 and the
    // leftwards pass pulls the first one towards it; the values are worked out by hand.
    struct Case
    {
        int radius;
        int first;
        int second;
    };
    // Radius 2 has weight 10: the second pixel becomes (4080 - 2550) / 16 = 95, and the first 1520
    // + 2560 * 10 / 16 = 3120, which is 195. Radii of zero and below do not blur. The weight is 2
    // at radius 17 and 1 at 18, and it is still 1 at 40.
    const Case cases[] = {{-3, 255, 0},   {0, 255, 0},    {1, 227, 31},  {2, 195, 95},
                          {17, 227, 223}, {18, 240, 239}, {40, 240, 239}};
    const QImage source = greyImage({255, 0}, false);
    for (const Case &c : cases) {
        const QImage result = blurImage(source, source.rect(), c.radius, false);
        ASSERT_EQ(result.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(result.pixel(0, 0), qRgb(c.first, c.first, c.first)) << c.radius;
        EXPECT_EQ(result.pixel(1, 0), qRgb(c.second, c.second, c.second)) << c.radius;
    }
}

TEST(ImageBlurTest, RowsAndColumnsBlurAlike)
{
    // Radius 1 (weight 14/16) on 0, 255, 0: forwards 0, 223, 27; backwards 24, 198, 27.
    for (const bool column : {false, true}) {
        const QImage source = greyImage({0, 255, 0}, column);
        const QImage result = blurImage(source, source.rect(), 1, false);
        // Going back starts from the stored 27, that is 432. The middle pixel adds (3568 - 432) *
        // 14 / 16 = 2744, and 3176 / 16 gives 198.
        const int expected[] = {24, 198, 27};
        for (int i = 0; i < 3; ++i) {
            const QRgb pixel = result.pixel(column ? 0 : i, column ? i : 0);
            EXPECT_EQ(pixel, qRgb(expected[i], expected[i], expected[i])) << column << " " << i;
        }
    }
}

TEST(ImageBlurTest, RadiusZeroReturnsTheConvertedCopy)
{
    QImage source(4, 3, QImage::Format_ARGB32);
    source.fill(qRgba(200, 100, 50, 128));
    // One opaque pixel among half-transparent ones: premultiplying must leave its colour alone and
    // darken the others.
    source.setPixel(1, 1, qRgba(10, 20, 30, 255));
    const QImage result = blurImage(source, source.rect(), 0, false);
    EXPECT_EQ(result.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(result, source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(ImageBlurTest, OnePixelWideRectangleBlursOnlyDownItsColumn)
{
    QImage source(3, 3, QImage::Format_ARGB32);
    const int levels[] = {0, 255, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            source.setPixel(x, y, qRgb(levels[y], levels[y], levels[y]));
    // Rows within the rectangle are one pixel long, so only the column passes have an effect, and
    // the columns on either side must stay as they were.
    const QImage result = blurImage(source, QRect(1, 0, 1, 3), 1, false);
    const int expected[] = {24, 198, 27};
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(result.pixel(1, y), qRgb(expected[y], expected[y], expected[y])) << y;
        EXPECT_EQ(result.pixel(0, y), source.pixel(0, y)) << y;
        EXPECT_EQ(result.pixel(2, y), source.pixel(2, y)) << y;
    }
}

TEST(ImageBlurTest, MatchesRunByRunFiltering)
{
    struct Case
    {
        int radius;
        // The weight that belongs to the radius; the reference filter knows nothing of radii.
        int weight;
        bool alphaOnly;
        QRect rect;
    };
    // The last two rectangles are the image's last column and last row. The comparison takes in
    // the whole image, so writes outside the rectangle would show as well.
    const Case cases[] = {
        {1, 14, false, QRect(5, 3, 20, 15)}, {4, 6, true, QRect(5, 3, 20, 15)},
        {17, 2, false, QRect(0, 0, 37, 23)}, {30, 1, true, QRect(0, 0, 37, 23)},
        {7, 4, false, QRect(36, 0, 1, 23)},  {7, 4, false, QRect(0, 22, 37, 1)},
    };
    const QImage source = noiseImage(37, 23);
    for (const Case &c : cases) {
        const QImage result = blurImage(source, c.rect, c.radius, c.alphaOnly);
        const QImage expected = referenceBlur(source, c.rect, c.weight, c.alphaOnly);
        EXPECT_EQ(result, expected) << c.radius << " " << c.alphaOnly;
    }
}

// Areas over a million pixels are cut into stripes and bands that threads blur side by side:
// whatever the number of threads and however the cuts fall against the blocks of sixteen columns
// and groups of eight rows, the result is the run-by-run filter's.
TEST(ImageBlurTest, AreasSplitAcrossThreadsMatchRunByRunFiltering)
{
    struct Case
    {
        int threads;
        QRect rect;
        bool alphaOnly;
    };
    const QImage source = noiseImage(1237, 1031);
    // Each area exceeds a million pixels; the smallest is 1229 x 1023 = 1257267. No width is a
    // multiple of sixteen and no height a multiple of eight, so a remainder is left over in both
    // directions.
    const Case cases[] = {
        {1, QRect(0, 0, 1237, 1031), false},  {3, QRect(0, 0, 1237, 1031), false},
        {8, QRect(3, 5, 1229, 1023), false},  {7, QRect(1, 0, 1236, 1031), true},
        {64, QRect(0, 2, 1237, 1029), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.threads);
        WorkerThreads::setCount(c.threads);
        const QImage result = blurImage(source, c.rect, 4, c.alphaOnly);
        // The count is set on WorkerThreads and not passed to blurImage, so without this the
        // case's number would stay in force for later tests.
        WorkerThreads::setCount(0);
        EXPECT_TRUE(result == referenceBlur(source, c.rect, 6, c.alphaOnly));
    }
}

TEST(ImageBlurTest, AlphaOnlyKeepsColourBytes)
{
    // The noise is premultiplied already, so the conversion changes no bytes and the colour
    // channels can be compared directly.
    const QImage source = noiseImage(16, 16);
    const QImage result = blurImage(source, source.rect(), 5, true);
    for (const int channel : {0, 1, 2, 3}) {
        if (channel == alphaByte)
            EXPECT_NE(byteColumn(result, channel), byteColumn(source, channel));
        else
            EXPECT_EQ(byteColumn(result, channel), byteColumn(source, channel)) << channel;
    }
}

TEST(ImageBlurTest, RectangleIsClippedToTheImage)
{
    const QImage source = noiseImage(20, 12);
    const QImage converted = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Columns -5 to 9 and rows -4 to 5 leave 10 x 6 pixels. The runs must start at the clipped
    // edge, since their first pixel sets the running value.
    EXPECT_EQ(blurImage(source, QRect(-5, -4, 15, 10), 3, false),
              blurImage(source, QRect(0, 0, 10, 6), 3, false));
    EXPECT_EQ(blurImage(source, QRect(-100, -100, 1000, 1000), 3, false),
              blurImage(source, source.rect(), 3, false));
    EXPECT_EQ(blurImage(source, QRect(15, 8, 100, 100), 3, true),
              blurImage(source, QRect(15, 8, 5, 4), 3, true));
    // A rectangle wholly outside the image, or an empty one, still gives the converted copy,
    // whereas a null image gives a null image.
    EXPECT_EQ(blurImage(source, QRect(30, 0, 10, 10), 3, false), converted);
    EXPECT_EQ(blurImage(source, QRect(-10, -10, 5, 5), 3, false), converted);
    EXPECT_EQ(blurImage(source, QRect(), 3, false), converted);
    EXPECT_TRUE(blurImage(QImage(), QRect(0, 0, 5, 5), 3, false).isNull());
}

TEST(ImageBlurTest, SourceIsNotChanged)
{
    const QImage source = noiseImage(10, 10);
    // copy() duplicates the pixels. A plain assignment would share them with the source, and a
    // stray write could then go unnoticed.
    const QImage before = source.copy();
    const QImage result = blurImage(source, source.rect(), 2, false);
    EXPECT_EQ(source, before);
    EXPECT_NE(result, before);
}
