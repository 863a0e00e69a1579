#include "templates/PictureTracing.h"

#include "model/PictData.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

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

namespace {

struct LevelContour
{
    int level;
    QVector<QPointF> points;
    bool hole;
    bool operator==(const LevelContour &o) const
    {
        return level == o.level && points == o.points && hole == o.hole;
    }
};

// Each level traced alone, as the picture binarised at it; `stopAt(level, count)` tells when a
// receiver ends a level (after the contour it has just been given).
std::vector<LevelContour> tracedLevelByLevel(const QImage &grey, const QVector<int> &levels,
                                             const std::function<bool(int, int)> &goOn)
{
    std::vector<LevelContour> out;
    for (int i = 0; i < levels.size(); ++i) {
        QImage work(grey.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                work.scanLine(y)[x] = grey.constScanLine(y)[x] < levels[i] ? 0x00 : 0xFF;
        int count = 0;
        traceRegions(work, [&](const TracedContour &c) {
            out.push_back({levels[i], c.points, c.hole});
            return goOn(i, ++count);
        });
    }
    return out;
}

std::vector<LevelContour> tracedInOnePass(const QImage &grey, const QVector<int> &levels,
                                          const std::function<bool(int, int)> &goOn)
{
    std::vector<LevelContour> out;
    int count = 0;
    traceLevelRegions(
        grey, levels,
        [&](int i, const TracedContour &c) {
            out.push_back({levels[i], c.points, c.hole});
            return goOn(i, ++count);
        },
        [&](int, bool) {
            count = 0;
            return true;
        });
    return out;
}

QImage greyPicture(int w, int h, const std::function<int(int, int)> &grey)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar(std::clamp(grey(x, y), 0, 255));
    return image;
}

QVector<int> fallingLevels(int first, int step, int last)
{
    QVector<int> levels;
    for (int v = first; v >= last; v -= step)
        levels.append(v);
    return levels;
}

} // namespace

// Tracing every level in one pass gives each level the contours, points and order that tracing
// the picture binarised at that level gives: islands in holes in islands, pockets that meet the
// outside only at a corner, noise, gradients, and levels far apart or one grey apart.
TEST(PictureTracing, AllLevelsInOnePassTraceAsEachLevelAlone)
{
    std::srand(7);
    struct Case
    {
        const char *name;
        QImage grey;
        QVector<int> levels;
    };
    const auto rings = [](int x, int y) {
        const double r = std::hypot(x - 40.3, y - 31.7);
        return int(128 + 110 * std::sin(r / 3.0));
    };
    const auto photo = [](int x, int y) {
        return int(128 + 60 * std::sin(x / 7.0) * std::cos(y / 5.0) +
                   40 * std::sin((x + y) / 11.0) + (std::rand() % 31) - 15);
    };
    // Diagonal pockets: dark squares touching at corners on a light ground.
    const auto checks = [](int x, int y) {
        return ((x / 3 + y / 3) % 2 == 0 ? 40 + (x * 7 + y * 3) % 50 : 200 - (x + y) % 60);
    };
    const Case cases[] = {
        {"rings, every grey", greyPicture(83, 64, rings), fallingLevels(255, 1, 0)},
        {"rings, far apart", greyPicture(83, 64, rings), {250, 180, 129, 60, 2}},
        {"photograph", greyPicture(120, 90, photo), fallingLevels(255, 11, 2)},
        {"photograph, every grey", greyPicture(97, 71, photo), fallingLevels(254, 1, 2)},
        {"noise", greyPicture(60, 45, [](int, int) { return std::rand() % 256; }),
         fallingLevels(255, 3, 0)},
        {"checks", greyPicture(50, 40, checks), fallingLevels(230, 7, 30)},
        {"one level", greyPicture(50, 40, checks), {128}},
        {"too small", greyPicture(2, 9, rings), {200, 100}},
    };
    const auto always = [](int, int) { return true; };
    for (const Case &c : cases) {
        const std::vector<LevelContour> reference = tracedLevelByLevel(c.grey, c.levels, always);
        EXPECT_EQ(tracedInOnePass(c.grey, c.levels, always), reference) << c.name;
        if (std::string(c.name) != "too small") {
            EXPECT_GT(reference.size(), size_t(c.levels.size())) << c.name;
        }
        // A receiver that ends some levels early (the node budget of the outlines) ends the same
        // levels at the same contours, holes included.
        const auto someLevels = [](int level, int count) { return level % 3 != 1 || count < 4; };
        EXPECT_EQ(tracedInOnePass(c.grey, c.levels, someLevels),
                  tracedLevelByLevel(c.grey, c.levels, someLevels))
            << c.name;
    }
}

TEST(PictureTracing, LevelTracingStopsWhenALevelSaysSoAndRefusesRisingLevels)
{
    const QImage grey = greyPicture(40, 30, [](int x, int y) { return (x * 5 + y * 3) % 256; });
    int levelsDone = 0;
    const auto receive = [](int, const TracedContour &) { return true; };
    EXPECT_FALSE(traceLevelRegions(grey, {200, 150, 100, 50}, receive, [&](int i, bool finished) {
        EXPECT_TRUE(finished);
        ++levelsDone;
        return i < 1;
    }));
    EXPECT_EQ(levelsDone, 2);
    levelsDone = 0;
    const auto count = [&](int, bool) { return ++levelsDone > 0; };
    EXPECT_FALSE(traceLevelRegions(grey, {100, 150}, receive, count));
    EXPECT_FALSE(traceLevelRegions(grey, {300, 150}, receive, count));
    EXPECT_EQ(levelsDone, 0);
    EXPECT_TRUE(traceLevelRegions(grey, {}, receive, count));
}

// A picture of noise has a contour round nearly every pixel at every level: a step budget ends
// each level when it has walked its share, and the levels it does not reach at all are few.
TEST(PictureTracing, LevelTracingWalksWithinItsStepBudget)
{
    std::srand(3);
    const QImage grey = greyPicture(200, 150, [](int, int) { return std::rand() % 256; });
    const QVector<int> levels = fallingLevels(250, 5, 5);
    qint64 wholeSteps = 0;
    const auto receive = [](int, const TracedContour &) { return true; };
    const auto goOn = [](int, bool) { return true; };
    EXPECT_TRUE(traceLevelRegions(grey, levels, receive, goOn, std::numeric_limits<qint64>::max(),
                                  &wholeSteps));
    const qint64 budget = wholeSteps / 10;
    qint64 steps = 0;
    std::vector<int> contours(size_t(levels.size()), 0);
    int ended = 0;
    EXPECT_TRUE(traceLevelRegions(
        grey, levels,
        [&](int i, const TracedContour &) {
            ++contours[size_t(i)];
            return true;
        },
        [&](int, bool finished) {
            ended += finished ? 0 : 1;
            return true;
        },
        budget, &steps));
    EXPECT_LE(steps, budget);
    EXPECT_GE(steps, budget / 2);
    EXPECT_GT(ended, levels.size() / 2);
    // Near the middle grey one region spans the picture, and its outline alone passes a level's
    // share; the levels above and below keep contours.
    const int reached =
        int(std::count_if(contours.begin(), contours.end(), [](int n) { return n > 0; }));
    EXPECT_GE(reached, levels.size() * 2 / 3);
}

// A pixel with none of its kind beside it is a speck: it costs the four steps of a walk round it
// and is handed on to no one, and a share of steps too short for those four ends the level there
// as the walk would have. Dark pixels of a checkerboard touch only at their corners.
TEST(PictureTracing, LoneSpecksCostTheirStepsAndEndALevelAsAWalkWould)
{
    // Inside the border 7 × 5 pixels, 18 of them dark.
    const QImage grey = greyPicture(9, 7, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
    struct Case
    {
        qint64 budget;
        qint64 steps;
        bool finished;
    };
    const Case cases[] = {{std::numeric_limits<qint64>::max(), 18 * 4, true},
                          {5 * 4 + 2, 5 * 4 + 2, false}};
    for (const Case &c : cases) {
        qint64 steps = 0;
        int contours = 0;
        std::vector<bool> finished;
        EXPECT_TRUE(traceLevelRegions(
            grey, {128},
            [&](int, const TracedContour &) {
                ++contours;
                return true;
            },
            [&](int, bool done) {
                finished.push_back(done);
                return true;
            },
            c.budget, &steps));
        EXPECT_EQ(steps, c.steps) << c.budget;
        EXPECT_EQ(contours, 0) << c.budget;
        EXPECT_EQ(finished, std::vector<bool>{c.finished}) << c.budget;
    }
}

// The crop is the picture's own pixels under the form as 32-bit pixels with alpha, whatever the
// picture's format, from a part at an odd place as from the whole picture. The view for a reader
// holds the same pixels, read in place from a 32-bit picture in its own format, and a write to
// it leaves the picture as it was.
TEST(PictureTracing, TheCropUnderAFormIsThePicturesPixelsThere)
{
    QImage argb(53, 41, QImage::Format_ARGB32);
    std::srand(7);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x)
            argb.setPixel(
                x, y,
                qRgba(std::rand() % 256, std::rand() % 256, std::rand() % 256, std::rand() % 256));
    }
    const QImage formats[] = {argb, argb.convertToFormat(QImage::Format_RGB32),
                              argb.convertToFormat(QImage::Format_RGB888)};
    const QRect parts[] = {QRect(0, 0, 53, 41), QRect(7, 5, 31, 22), QRect(52, 40, 1, 1)};
    for (const QImage &image : formats) {
        for (const QRect &part : parts) {
            SCOPED_TRACE(QString("format %1, part %2,%3 %4x%5")
                             .arg(int(image.format()))
                             .arg(part.x())
                             .arg(part.y())
                             .arg(part.width())
                             .arg(part.height())
                             .toStdString());
            const FormCrop crop = cropUnderForm(PictData::create(image, 1.0, 1.0), QRectF(part));
            ASSERT_TRUE(crop.valid());
            EXPECT_EQ(crop.image.format(), QImage::Format_ARGB32);
            EXPECT_EQ(crop.image, image.copy(part).convertToFormat(QImage::Format_ARGB32));

            const vxGraphics pictureHandle = PictData::create(image, 1.0, 1.0);
            const QImage &source = PictData::image(pictureHandle);
            const QImage before = source.copy();
            FormCrop view = viewUnderForm(pictureHandle, QRectF(part));
            ASSERT_TRUE(view.valid());
            EXPECT_EQ(view.image.convertToFormat(QImage::Format_ARGB32), crop.image);
            EXPECT_EQ(view.toUnit, crop.toUnit);
            const bool thirtyTwoBit = image.format() != QImage::Format_RGB888;
            EXPECT_EQ(view.image.format(), thirtyTwoBit ? image.format() : QImage::Format_ARGB32);
            const uchar *first = source.constScanLine(part.y()) + part.x() * 4;
            EXPECT_EQ(view.image.constBits() == first, thirtyTwoBit);
            view.image.setPixel(0, 0, qRgba(1, 2, 3, 4));
            EXPECT_EQ(source, before);
        }
    }
}
