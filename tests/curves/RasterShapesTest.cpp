/*
 * Tests the path from drawn pixels to contour curves. A map function overwrites the image's 32-bit
 * words with distances to the nearest key pixel, and the tracer then follows pixels of equal
 * distance and fits curves to them. The image is shared by both stages, so a map or binarising
 * call must come before tracing. Expected values come from formulas for a single key pixel, from
 * brute-force searches and from a slow, plain version of the radius map that the real one must
 * equal word for word.
 */
#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "curves/RasterShapes.h"
#include "model/ScanlinesQImage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <array>
#include <cmath>
#include <random>

using namespace RasterShapes;

namespace {

// A white ARGB image with black key pixels.
QImage keyImage(int w, int h, const QVector<QPoint> &keys)
{
    // A 32-bit format is needed because each pixel later holds one distance as a quint32.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    for (const QPoint &p : keys)
        image.setPixel(p, 0xFF000000u);
    return image;
}

// Reads a pixel as the raw number a map left there, not as a colour; this needs a 32-bit image.
quint32 word(const QImage &image, int x, int y)
{
    return reinterpret_cast<const quint32 *>(image.constScanLine(y))[x];
}

void setWord(QImage &image, int x, int y, quint32 value)
{
    reinterpret_cast<quint32 *>(image.scanLine(y))[x] = value;
}

// Levels are the distances d with (d + v) mod m = 0, so m = 10 and v = 0 select 10, 20, 30 and so
// on. The image must already hold distances.
QVector<vxGraphics> trace(QImage &image, int m, int v)
{
    ScanlinesQImage lines(image);
    QVector<vxGraphics> out;
    traceRegionContours(out, lines, m, v, 10);
    return out;
}

} // namespace

// Despite the name, offsets are not added: (53, 46) is 3 across and 4 up from the key and gets 4,
// not 7.
TEST(RasterShapes, CityBlockMapIsTheLargerOfTheTwoOffsets)
{
    QImage image = keyImage(101, 101, {{50, 50}});
    ScanlinesQImage lines(image);
    cityBlockDistanceMap(lines, 0);
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x)
            ASSERT_EQ(word(image, x, y), quint32(std::max(std::abs(x - 50), std::abs(y - 50))))
                << x << "," << y;
}

TEST(RasterShapes, RadiusMapIsCloseToTheEuclideanDistanceInsideItsFrame)
{
    QImage image = keyImage(101, 101, {{50, 50}});
    ScanlinesQImage lines(image);
    distanceMapByRadius(lines, 5, 0);
    for (int y = 0; y < 101; ++y) {
        for (int x = 0; x < 101; ++x) {
            const quint32 d = word(image, x, y);
            // The frame: 0 … r and W - r … W - 1.
            if (x <= 5 || y <= 5 || x >= 96 || y >= 96) {
                ASSERT_EQ(d, Unset) << x << "," << y;
                continue;
            }
            // Rounding to whole pixels accounts for up to 0.5; the rest allows for far pixels
            // being reached by several short steps, whose lengths add up to slightly more than the
            // straight line.
            ASSERT_NEAR(double(d), std::hypot(x - 50, y - 50), 0.75) << x << "," << y;
        }
    }
}

TEST(RasterShapes, WithoutAKeyPixelNothingIsReachedAndNothingTraced)
{
    QImage city = keyImage(40, 30, {});
    ScanlinesQImage cityLines(city);
    cityBlockDistanceMap(cityLines, 0);
    QImage hex = keyImage(40, 30, {});
    ScanlinesQImage hexLines(hex);
    chamferDistanceMap(hexLines, 0);
    QImage round = keyImage(40, 30, {});
    ScanlinesQImage roundLines(round);
    distanceMapByRadius(roundLines, 5, 0);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(word(city, x, y), Unset);
            EXPECT_EQ(word(hex, x, y), Unset);
            // With radius 5 the frame takes columns 0 to 5 and 35 to 39, and rows 0 to 5 and 25 to
            // 29. Inside it, an unreached word goes through the same final division by 1000 as a
            // distance, so it ends as 4294967 and no longer as Unset.
            const bool inside = x > 5 && x < 35 && y > 5 && y < 25;
            EXPECT_EQ(word(round, x, y), inside ? 4294967u : Unset) << x << "," << y;
        }
    }
    EXPECT_TRUE(trace(city, 10, 0).isEmpty());
    // With m = 1 every distance is a level, so an empty result means that unreached pixels are
    // told apart from distances.
    EXPECT_TRUE(trace(hex, 1, 0).isEmpty());
}

TEST(RasterShapes, SquareRingsAreTracedAsFourClosedCurves)
{
    QImage image = keyImage(101, 101, {{50, 50}});
    ScanlinesQImage lines(image);
    cityBlockDistanceMap(lines, 0);
    const QVector<vxGraphics> rings = trace(image, 10, 0);
    // Distances 10, 20, 30 and 40; 50 is the frame, and the lone key pixel is no line.
    ASSERT_EQ(rings.size(), 4);
    // The scan meets the outermost ring first.
    for (int k = 0; k < 4; ++k) {
        const CurveData *c = rings[3 - k].as<CurveData>();
        ASSERT_GE(c->nodeCount(), 4);
        EXPECT_LT(QLineF(c->nodes.first().point(), c->nodes.last().point()).length(), 1e-9) << k;
        // The ring at distance 10 runs from 40 to 60, so its box is 20 wide; 2.0 leaves room for
        // the curve fit.
        const QRectF box = c->boundingRect();
        EXPECT_NEAR(box.width(), 2 * 10 * (k + 1), 2.0) << k;
    }
}

TEST(RasterShapes, DrawnPixelsAreTheFirstLineAndAnOpenLineIsJoinedFromBothHalves)
{
    // A caret: the scan meets its apex first, in the middle of the line.
    QVector<QPoint> caret;
    for (int i = 0; i <= 20; ++i) {
        caret.append(QPoint(30 - i, 10 + i));
        caret.append(QPoint(30 + i, 10 + i));
    }
    QImage image = keyImage(61, 40, caret);
    ScanlinesQImage lines(image);
    binariseByColour(lines, 0);
    const QVector<vxGraphics> out = trace(image, 7, 0);
    // A walk that starts at the apex can reach only one arm at a time; two curves here would mean
    // the halves were left unjoined.
    ASSERT_EQ(out.size(), 1);
    const CurveData *c = out.first().as<CurveData>();
    const QPointF a = c->nodes.first().point();
    const QPointF b = c->nodes.last().point();
    const QPointF left(10, 30);
    const QPointF right(50, 30);
    // Either end may come first, so the nearer one is matched to the first node and the other to
    // the last.
    const bool leftFirst = QLineF(a, left).length() < QLineF(a, right).length();
    EXPECT_LT(QLineF(a, leftFirst ? left : right).length(), 3.0);
    EXPECT_LT(QLineF(b, leftFirst ? right : left).length(), 3.0);
}

TEST(RasterShapes, AWalkOnTheLevelOneNeverComesBackOverItself)
{
    // (1 + 1) mod 2 = 0: the level of distance 1 is traced; its value is the old visit mark.
    QImage image = keyImage(31, 31, {{15, 15}});
    ScanlinesQImage lines(image);
    cityBlockDistanceMap(lines, 0);
    // Distance 15 also satisfies (15 + 1) mod 2 = 0, but those pixels are the image border, which
    // is not traced.
    const QVector<vxGraphics> rings = trace(image, 2, 1);
    ASSERT_FALSE(rings.isEmpty());
    // Rings at 1, 3, 5 … 13: seven, each closed.
    EXPECT_EQ(rings.size(), 7);
}

TEST(RasterShapes, NoStepOrAHugeRadiusIsRefusedSafely)
{
    QImage image = keyImage(30, 30, {{15, 15}});
    ScanlinesQImage lines(image);
    cityBlockDistanceMap(lines, 0);
    // A step of zero would mean a division by zero in the level test; zero and negative steps give
    // an empty result instead.
    EXPECT_TRUE(trace(image, 0, 0).isEmpty());
    EXPECT_TRUE(trace(image, -5, 0).isEmpty());
    QImage round = keyImage(80, 80, {{40, 40}});
    ScanlinesQImage roundLines(round);
    distanceMapByRadius(roundLines, 1000, 0);
    // Clamped to 25: a frame of 26 pixels, distances inside.
    EXPECT_EQ(word(round, 25, 40), Unset);
    EXPECT_EQ(word(round, 40, 40), 0u);
    // Ten pixels along the row is within the clamped radius, so a single table step gives exactly
    // 10.
    EXPECT_EQ(word(round, 50, 40), 10u);
    // One pixel has no neighbours and no interior, so the loops over both must cope with empty
    // ranges.
    QImage tiny = keyImage(1, 1, {{0, 0}});
    ScanlinesQImage tinyLines(tiny);
    cityBlockDistanceMap(tinyLines, 0);
    chamferDistanceMap(tinyLines, 0);
    distanceMapByRadius(tinyLines, 5, 0);
    EXPECT_TRUE(trace(tiny, 1, 0).isEmpty());
    // Other depths are left alone.
    QImage grey(10, 10, QImage::Format_Grayscale8);
    // This format has one byte per pixel, so writing a 32-bit word for each pixel would run past
    // the end of a row.
    grey.fill(0);
    ScanlinesQImage greyLines(grey);
    cityBlockDistanceMap(greyLines, 0);
    EXPECT_EQ(grey.pixelColor(3, 3).value(), 0);
}

TEST(RasterShapes, MapsMatchABruteForceSearchOnRandomImages)
{
    double worstRound = 0.0;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        // Each image gets its own generator, so the seed in a failure message is enough to rebuild
        // it.
        std::mt19937 random(seed);
        // Inside the round map's frame, so that both of its passes spread from every key.
        std::uniform_int_distribution<int> coordinate(6, 58);
        QVector<QPoint> keys;
        const int count = 1 + int(random() % 6);
        for (int i = 0; i < count; ++i)
            keys.append(QPoint(coordinate(random), coordinate(random)));
        QImage city = keyImage(64, 64, keys);
        ScanlinesQImage cityLines(city);
        cityBlockDistanceMap(cityLines, 0);
        QImage round = keyImage(64, 64, keys);
        ScanlinesQImage roundLines(round);
        distanceMapByRadius(roundLines, 5, 0);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Both start values are placeholders above any real distance; there is at least
                // one key, so they are always replaced.
                int chess = 1 << 30;
                double euclid = 1e30;
                for (const QPoint &k : keys) {
                    chess = std::min(chess, std::max(std::abs(x - k.x()), std::abs(y - k.y())));
                    euclid = std::min(euclid, std::hypot(x - k.x(), y - k.y()));
                }
                ASSERT_EQ(word(city, x, y), quint32(chess)) << seed << ": " << x << "," << y;
                if (x > 5 && y > 5 && x < 59 && y < 59 && euclid < 1e29)
                    worstRound = std::max(worstRound, std::abs(word(round, x, y) - euclid));

            }
        }
        // Walks on every fourth level: each step goes to an unvisited neighbour of the same
        // distance, and together the walks cover every interior pixel of those levels.
        IsoLineTracer tracer(cityLines);
        QVector<QPoint> walk;
        // The outermost pixels are left out because the walks stay inside the border.
        for (int y = 1; y < 63; ++y) {
            for (int x = 1; x < 63; ++x) {
                const quint32 d = tracer.at(x, y);
                if (d % 4 != 0 || tracer.visited(x, y))
                    continue;
                // A pixel that yields no line is marked here, by the test itself, so that the
                // coverage check after the walks also holds for it.
                if (!tracer.followIsoLine(x, y, walk)) {
                    tracer.mark(x, y, true);
                    continue;
                }
                // A closed walk repeats its first point at the end. That copy is left out below,
                // or it would count as a second visit.
                const bool closed = walk.size() > 2 && walk.last() == walk.first();
                QSet<quint64> seen;
                for (int i = 0; i < walk.size() - (closed ? 1 : 0); ++i) {
                    const QPoint p = walk.at(i);
                    // The walk has already marked these pixels, so at() must still return the bare
                    // distance for a marked one.
                    ASSERT_EQ(tracer.at(p.x(), p.y()), d) << seed;
                    // y * 64 + x is unique per pixel because x stays below 64.
                    ASSERT_FALSE(seen.contains(quint64(p.y()) * 64 + quint64(p.x()))) << seed;
                    seen.insert(quint64(p.y()) * 64 + quint64(p.x()));
                    if (i > 0) {
                        const QPoint step = p - walk.at(i - 1);
                        // Diagonal steps are allowed: at most one pixel along each axis.
                        ASSERT_LE(std::max(std::abs(step.x()), std::abs(step.y())), 1) << seed;
                    }
                }
            }
        }
        for (int y = 1; y < 63; ++y)
            for (int x = 1; x < 63; ++x)
                if (tracer.at(x, y) % 4 == 0)
                    ASSERT_TRUE(tracer.visited(x, y)) << seed << ": " << x << "," << y;
    }
    // Within rounding of the Euclidean distance, as for a single key.
    EXPECT_LE(worstRound, 0.8);
}

TEST(RasterShapes, CappedScaleKeepsTheImageUnderSixteenMegapixels)
{
    EXPECT_EQ(cappedPixelsPerPoint(QSizeF(100, 100)), 10.0);
    // At 10 pixels per point this page would need about 5950 x 8420, some 50 million pixels, so
    // the scale has to drop.
    const double s = cappedPixelsPerPoint(QSizeF(595, 842));
    EXPECT_LT(s, 10.0);
    EXPECT_GT(s, 4.0);
    // The pixel count rounds each side up and adds one, so the limit must hold for that larger
    // size, not just for the scaled area.
    EXPECT_LE((std::ceil(595 * s) + 1) * (std::ceil(842 * s) + 1), double(MaxPixels));
    // The area 1e300 * 1e300 is beyond the range of a double, yet the scale must still come out
    // tiny. A size that is not a number gives 0.
    EXPECT_EQ(cappedPixelsPerPoint(QSizeF(1e300, 1e300)) < 1e-100, true);
    EXPECT_EQ(cappedPixelsPerPoint(QSizeF(std::nan(""), 5)), 0.0);
}

namespace {

// The radius map in its plainest form: every reached pixel, visited in turn, lowers the pixels
// of the half table ahead of it one by one.
void radiusMapOneByOne(QImage &image, int radius)
{
    const int r = std::max(1, std::min(radius, MaxRadius));
    const int W = image.width();
    const int H = image.height();
    auto at = [&](int x, int y) -> quint32 & {
        return reinterpret_cast<quint32 *>(image.scanLine(y))[x];
    };
    // Only the low 24 bits decide what is a key, so opaque black, 0xFF000000, matches colour 0.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            at(x, y) = (at(x, y) & 0xFFFFFFu) == 0 ? 0u : Unset;
    // Distances are kept in thousandths and cut off, not rounded: offset (1, 1) gives 1414 and (3,
    // 4) gives 5000.
    auto table = [](int i, int j) {
        return quint32(std::trunc(std::sqrt(double(i * i + j * j)) * 1000.0));
    };
    // The low bits of Unset are 0xFFFFFF, larger than any m passed in, so the first value to reach
    // a pixel always replaces it.
    auto relax = [](quint32 &target, quint32 m) {
        if ((target & 0xFFFFFFu) > m)
            target = m;
    };
    // Values are lowered in place, so a pixel reached early in the pass spreads further when its
    // own turn comes. The ranges keep each write inside the image: y + dy ends at H - 2 and x - k
    // at 1.
    for (int y = r; y <= H - r - 1; ++y)
        for (int x = r; x <= W - r - 1; ++x) {
            const quint32 v = at(x, y) & 0xFFFFFFu;
            if (v == 0xFFFFFFu)
                continue;
            for (int dy = 0; dy < r; ++dy)
                for (int k = 0; k < r; ++k) {
                    // The cap stops a very long distance from becoming 0xFFFFFF, which would read
                    // as unreached.
                    const quint32 m = std::min(0xFFFFFEu, v + table(dy, k));
                    relax(at(x + k, y + dy), m);
                    relax(at(x - k, y + dy), m);
                }
        }
    // The second pass runs bottom up and right to left, carrying distances to pixels the first
    // could not reach. Its range is shifted by one against the first, r + 1 to H - r instead of r
    // to H - r - 1; changing either can alter words near the frame.
    for (int y = H - r; y >= r + 1; --y)
        for (int x = W - r; x >= r + 1; --x) {
            const quint32 v = at(x, y) & 0xFFFFFFu;
            if (v == 0xFFFFFFu)
                continue;
            for (int dy = 0; dy < r; ++dy)
                for (int k = 0; k < r; ++k) {
                    const quint32 m = std::min(0xFFFFFEu, v + table(dy, k));
                    relax(at(x - k, y - dy), m);
                    if (x + k < W)
                        relax(at(x + k, y - dy), m);
                }
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The frame is overwritten last, even where a key pixel lies on it, since its words
            // still served as targets during the passes.
            const bool inside = y > r && y < H - r && x > r && x < W - r;
            // Thousandths become whole pixels by rounding: 1414 gives 1 and 2828 gives 3.
            at(x, y) = inside ? quint32(std::lround(at(x, y) / 1000.0)) : Unset;
        }
}

} // namespace

// The map is made row by row rather than pixel by pixel: the words must be the same, for key
// pixels anywhere (on the frame too), every radius and sizes around twice the radius.
TEST(RasterShapes, RadiusMapEqualsSpreadingPixelByPixel)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        const int radius = std::array<int, 6>{1, 2, 3, 5, 12, 25}[seed % 6];
        // Sizes start at 2, so with the larger radii many images have no pixel inside the frame
        // and must come out entirely Unset.
        const int w = 2 + int(random() % 90);
        const int h = 2 + int(random() % 70);
        QVector<QPoint> keys;
        // Zero keys are possible, which covers the unreached case for each radius as well.
        const int count = int(random() % 8);
        for (int i = 0; i < count; ++i)
            keys.append(QPoint(int(random() % unsigned(w)), int(random() % unsigned(h))));
        QImage fast = keyImage(w, h, keys);
        // The copy is taken before the map runs, because the map overwrites the key pixels that
        // the plain version starts from.
        QImage plain = fast.copy();
        ScanlinesQImage lines(fast);
        distanceMapByRadius(lines, radius, 0);
        radiusMapOneByOne(plain, radius);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(word(fast, x, y), word(plain, x, y))
                    << "seed " << seed << " r " << radius << " at " << x << "," << y;
    }
}

// Drawings where many pixels are drawn, side by side in runs and scattered: pixels reached along
// their own row before they spread, from both sides, next to the frame, at every radius.
TEST(RasterShapes, RadiusMapOfDenseDrawingsEqualsSpreadingPixelByPixel)
{
    struct Case
    {
        double drawn; // share of drawn pixels
        int radius;
    };
    const Case cases[] = {{0.01, 2}, {0.05, 5}, {0.2, 5}, {0.5, 3}, {0.05, 25}, {0.3, 12}, {0.9, 4}};
    unsigned seed = 100;
    for (const Case &c : cases) {
        for (int round = 0; round < 4; ++round) {
            // The seed runs on across cases, so all 28 images differ.
            std::mt19937 random(++seed);
            const int w = 2 + int(random() % 120);
            const int h = 2 + int(random() % 60);
            QVector<QPoint> keys;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (std::uniform_real_distribution<double>(0, 1)(random) < c.drawn)
                        keys.append(QPoint(x, y));
            QImage fast = keyImage(w, h, keys);
            QImage plain = fast.copy();
            ScanlinesQImage lines(fast);
            distanceMapByRadius(lines, c.radius, 0);
            radiusMapOneByOne(plain, c.radius);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(word(fast, x, y), word(plain, x, y))
                        << "seed " << seed << " r " << c.radius << " at " << x << "," << y;
        }
    }
}

// The refit keeps the traced rings on their level sets: every node, Bezier controls included
// (the curve keeps to their hull), and the curve between them within half a level of the square
// of its distance, measured as the distance to that square.
TEST(RasterShapes, TracedRingsStayWithinHalfALevelOfTheirLevelSets)
{
    QImage image = keyImage(101, 101, {{50, 50}});
    ScanlinesQImage lines(image);
    cityBlockDistanceMap(lines, 0);
    const QVector<vxGraphics> rings = trace(image, 10, 0);
    ASSERT_EQ(rings.size(), 4);
    // For d = 10, a point at offset (7, 0) is 3 inside the square, while one at (13, 14) is
    // hypot(3, 4) = 5 away from its corner.
    const auto offSquare = [](const QPointF &p, double d) {
        const double dx = std::abs(p.x() - 50);
        const double dy = std::abs(p.y() - 50);
        const double level = std::max(dx, dy);
        if (level <= d)
            return d - level;
        return std::hypot(std::max(dx - d, 0.0), std::max(dy - d, 0.0));
    };
    for (int k = 0; k < 4; ++k) {
        const double d = 10.0 * (k + 1);
        // Rings come outermost first, so index 3 is the one at distance 10.
        const vxGraphics ring = rings[3 - k];
        for (const CurveNode &node : ring.as<CurveData>()->nodes)
            EXPECT_LE(offSquare(node.point(), d), 5.0)
                << "ring " << d << ", node " << node.x << "," << node.y;
        CurveSegments segments(ring);
        for (int i = 0; i <= 2000; ++i) {
            // The position counts in segments, so i = 0 to 2000 runs evenly from the start of the
            // first segment to the end of the last.
            const QPointF p = segments.pointAt(segments.segmentCount() * i / 2000.0);
            ASSERT_LE(offSquare(p, d), 5.0) << "ring " << d << ", at " << p.x() << "," << p.y();
        }
    }
}
