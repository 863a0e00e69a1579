/*
 * Checks the search for dark regions on a light image and the walk round their outlines. The
 * search moves a position to the next cell where a region begins; the walk from that cell reports
 * outline points to a receiver and writes a grey mark into the image. The two are called in turn,
 * and the marks keep the next search from finding the same region, so image, view and iterator
 * work on one set of pixels. Small drawn images give known outlines, and further cases cover image
 * borders, odd mark numbers, a receiver that alters the image, and refused input.
 */
#include "model/ImageConvolutionIteratorData.h"
#include "model/ScanlinesQImage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <tuple>
#include <vector>

namespace {

constexpr quint32 White = 0xFFFFFFFFu;
constexpr quint32 Black = 0xFF000000u;

// In the expected lists kind 2 opens a contour, kind 1 is a step along it and kind 3 closes it on
// the pixel where it began.
struct TracedPoint
{
    qint64 x;
    qint64 y;
    int kind;
    bool operator==(const TracedPoint &o) const
    {
        return std::tie(x, y, kind) == std::tie(o.x, o.y, o.kind);
    }
};

// GoogleTest finds this through the namespace of TracedPoint, so a failed comparison prints
// coordinates instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const TracedPoint &p)
{
    return out << "(" << p.x << ", " << p.y << ", " << p.kind << ")";
}

class Recorder : public ConturIteratorReciver
{
public:
    void receive(qint64 x, qint64 y, int kind) override { points.push_back({x, y, kind}); }
    std::vector<TracedPoint> points;
};

QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(White);
    return image;
}

// Both corners are included, which fits QRect::right() and bottom(): QRect(8, 4, 3, 11) gives
// columns 8 to 10 and rows 4 to 14.
void fill(QImage &image, int x0, int y0, int x1, int y1, quint32 value = Black)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            image.setPixel(x, y, value);
}

// Finds and traces every region the way the template kinds do, with a guard so that a fault shows
// as a failure instead of a hang.
struct TraceAllResult
{
    int starts = 0;
    int closed = 0;
    bool finished = false;
    std::vector<std::vector<TracedPoint>> contours;
};

// Alternates search and walk until the search finds nothing, which sets finished, or until
// maxStarts is reached. closed counts the walks that came back to their start, so starts - closed
// is the number of regions that could not be closed. The marks stay in the image for the caller to
// look at.
TraceAllResult traceAll(QImage &image, int mark, int maxStarts = 1000)
{
    ScanlinesQImage view(image);
    vxGraphics handle = ImageConvolutionIteratorData::create(&view);
    auto *iterator = handle.as<ImageConvolutionIteratorData>();
    TraceAllResult result;
    // Carried over from search to search: each one is given the last start found, and it is the
    // mark left by the walk that makes it move on.
    QPoint position(0, 0);
    while (result.starts < maxStarts) {
        if (!iterator->findContourStart(position)) {
            result.finished = true;
            break;
        }
        ++result.starts;
        Recorder recorder;
        if (iterator->traceContour(position, mark, &recorder))
            ++result.closed;
        result.contours.push_back(recorder.points);
    }
    return result;
}

} // namespace

TEST(ContourTracing, WhiteImageHasNoStart)
{
    QImage image = whiteImage(16, 12);
    ScanlinesQImage view(image);
    ImageConvolutionIteratorData iterator(&view);
    // A failed search must leave the position as it was given.
    QPoint position(3, 0);
    EXPECT_FALSE(iterator.findContourStart(position));
    EXPECT_EQ(position, QPoint(3, 0));
}

TEST(ContourTracing, SquareIsTracedInOrderAndMarked)
{
    QImage image = whiteImage(16, 12);
    fill(image, 5, 5, 7, 7);
    ScanlinesQImage view(image);
    vxGraphics handle = ImageConvolutionIteratorData::create(&view);
    auto *iterator = handle.as<ImageConvolutionIteratorData>();

    // Column 9 is to the right of the block, which is still found further down, so the column
    // given does not limit later rows. The result is the cell up and left of the first dark pixel:
    // pixel (5, 5) gives cell (4, 4).
    QPoint position(9, 0);
    ASSERT_TRUE(iterator->findContourStart(position));
    EXPECT_EQ(position, QPoint(4, 4));

    Recorder recorder;
    EXPECT_TRUE(iterator->traceContour(position, 2, &recorder));
    // Clockwise from the top left pixel: along row 5, down column 7, back along row 7 and up
    // column 5. The start pixel comes three times, as opening, first step and close, so 8 outline
    // pixels give 10 points.
    const std::vector<TracedPoint> expected = {
        {5, 5, 2}, {5, 5, 1}, {6, 5, 1}, {7, 5, 1}, {7, 6, 1},
        {7, 7, 1}, {6, 7, 1}, {5, 7, 1}, {5, 6, 1}, {5, 5, 3},
    };
    EXPECT_EQ(recorder.points, expected);

    // Mark number 2 is written as grey 1, one less than the number, with full alpha.
    const quint32 mark = 0xFF010101u;
    for (const auto &p : expected)
        EXPECT_EQ(image.pixel(int(p.x), int(p.y)), mark) << p;
    EXPECT_EQ(image.pixel(6, 6), Black) << "the inside is not an outline pixel";

    // The inside pixel (6, 6) is still black, so marking the outline alone is enough to hide the
    // whole region from a search from the top.
    QPoint again(0, 0);
    EXPECT_FALSE(iterator->findContourStart(again));
}

TEST(ContourTracing, NewInstanceReadsTheSameImage)
{
    QImage image = whiteImage(10, 10);
    fill(image, 3, 3, 4, 4);
    ScanlinesQImage view(image);
    vxGraphics first = ImageConvolutionIteratorData::create(&view);
    // The new instance points at the same view and does not copy it, so the view must outlive both
    // iterators.
    vxGraphics second(first->newInstance());
    ASSERT_TRUE(second);
    EXPECT_EQ(second.as<ImageConvolutionIteratorData>()->source(), &view);
    QPoint position;
    EXPECT_TRUE(second.as<ImageConvolutionIteratorData>()->findContourStart(position));
    EXPECT_EQ(position, QPoint(2, 2));
}

TEST(ContourTracing, SeparateRegionsAreEachTracedOnce)
{
    QImage image = whiteImage(30, 20);
    fill(image, 2, 2, 4, 3);   // 3 × 2 block
    fill(image, 10, 2, 10, 2); // single pixel
    fill(image, 20, 5, 24, 9); // 5 × 5 block with a white hole
    fill(image, 22, 7, 22, 7, White);
    TraceAllResult result = traceAll(image, 7);
    ASSERT_TRUE(result.finished);
    // The hole in the block is a white (on) region: only off regions are traced.
    EXPECT_EQ(result.starts, 3);
    EXPECT_EQ(result.closed, 3);
    for (const auto &contour : result.contours) {
        // An opening and a closing point are the least a closed contour has, and all that a single
        // pixel gives.
        ASSERT_GE(contour.size(), 2u);
        EXPECT_EQ(contour.front().kind, 2);
        EXPECT_EQ(contour.back().kind, 3);
        EXPECT_EQ(contour.front().x, contour.back().x);
        EXPECT_EQ(contour.front().y, contour.back().y);
    }
}

// The outline of an off region is its set of off pixels with an on pixel beside them (left, right,
// above or below); the walk passes from each to a neighbour of it.
TEST(ContourTracing, ConcaveShapesEmitTheirWholeOutline)
{
    struct Shape
    {
        const char *name;
        std::vector<QRect> blocks;
    };
    const std::vector<Shape> shapes = {
        {"plus", {QRect(8, 4, 3, 11), QRect(4, 8, 11, 3)}},
        {"U", {QRect(4, 4, 3, 10), QRect(4, 11, 12, 3), QRect(13, 4, 3, 10)}},
        {"staircase", {QRect(4, 4, 2, 2), QRect(5, 5, 2, 2), QRect(6, 6, 2, 2), QRect(7, 7, 2, 2)}},
    };
    for (const Shape &shape : shapes) {
        QImage image = whiteImage(22, 20);
        // The blocks may overlap; together they form one connected region, hence the single start
        // expected below.
        for (const QRect &r : shape.blocks)
            fill(image, r.left(), r.top(), r.right(), r.bottom());
        // Worked out before the trace, because the marks replace Black in the image and the
        // outline pixels could then no longer be told by their colour.
        QSet<QPair<int, int>> outline;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != Black)
                    continue;
                // The shapes keep at least 4 pixels away from the image edge, so the neighbours
                // read here are inside the image.
                auto on = [&](int px, int py) { return image.pixel(px, py) == White; };
                if (on(x - 1, y) || on(x + 1, y) || on(x, y - 1) || on(x, y + 1))
                    outline.insert({x, y});
            }
        }

        TraceAllResult result = traceAll(image, 40);
        ASSERT_TRUE(result.finished) << shape.name;
        ASSERT_EQ(result.starts, 1) << shape.name;
        EXPECT_EQ(result.closed, 1) << shape.name;
        const auto &contour = result.contours.front();
        QSet<QPair<int, int>> emitted;
        // Runs from 1 to size - 2 to leave out the opening and closing points. Steps of at most 1
        // in x and in y allow diagonal moves, and the set takes a pixel that is passed more than
        // once.
        for (size_t i = 1; i + 1 < contour.size(); ++i) {
            EXPECT_EQ(contour[i].kind, 1) << shape.name;
            emitted.insert({int(contour[i].x), int(contour[i].y)});
            EXPECT_LE(std::abs(contour[i].x - contour[i - 1].x), 1) << shape.name << " at " << i;
            EXPECT_LE(std::abs(contour[i].y - contour[i - 1].y), 1) << shape.name << " at " << i;
        }
        EXPECT_EQ(emitted, outline) << shape.name;
        for (const auto &p : outline)
            EXPECT_EQ(image.pixel(p.first, p.second), ImageConvolutionIteratorData::markValue(40))
                << shape.name;
    }
}

TEST(ContourTracing, DiagonalPixelsAcrossASaddleAreSeparateOutlines)
{
    // The two pixels touch only at a corner. (6, 5) is found first because its row is higher up,
    // and each gives an opening and a closing point with no step between.
    QImage image = whiteImage(12, 12);
    image.setPixel(6, 5, Black);
    image.setPixel(5, 6, Black);
    TraceAllResult result = traceAll(image, 3);
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.starts, 2);
    EXPECT_EQ(result.closed, 2);
    const std::vector<TracedPoint> first = {{6, 5, 2}, {6, 5, 3}};
    const std::vector<TracedPoint> second = {{5, 6, 2}, {5, 6, 3}};
    EXPECT_EQ(result.contours[0], first);
    EXPECT_EQ(result.contours[1], second);
}

// Regions cut by the image border cannot close; they must still be marked so that the caller's
// "find, trace" loop moves on instead of finding them again for ever.
TEST(ContourTracing, RegionsAtTheBorderEndTheCallersLoop)
{
    struct Case
    {
        const char *name;
        QRect block;
    };
    // In a 14 × 10 image the last column is 13 and the last row 9. The first block, for example,
    // fills rows 8 and 9, so no light pixels lie below it for the walk to pass through.
    const std::vector<Case> cases = {
        {"bottom edge", QRect(4, 8, 4, 2)},
        {"right edge", QRect(12, 3, 2, 3)},
        {"bottom right corner", QRect(10, 7, 4, 3)},
        {"last row only", QRect(3, 9, 5, 1)},
    };
    for (const Case &c : cases) {
        QImage image = whiteImage(14, 10);
        fill(image, c.block.left(), c.block.top(), c.block.right(), c.block.bottom());
        // With a limit of 20, a region that is found over and over shows as 20 starts and finished
        // == false.
        TraceAllResult result = traceAll(image, 5, 20);
        EXPECT_TRUE(result.finished) << c.name;
        EXPECT_EQ(result.starts, 1) << c.name;
        EXPECT_EQ(result.closed, 0) << c.name;
    }
}

// Mark numbers whose grey would be 0 or 255 would either leave the region findable or turn its
// outline "on" while walking it.
TEST(ContourTracing, OutOfRangeMarksStillMarkTheRegion)
{
    // As the grey is one less than the number, 1 would give 0 and 256 would give 255, while 0, -5
    // and 1000 would not fit a grey value at all.
    for (const int mark : {1, 0, 256, -5, 1000}) {
        QImage image = whiteImage(16, 12);
        fill(image, 5, 5, 7, 7);
        TraceAllResult result = traceAll(image, mark, 10);
        EXPECT_TRUE(result.finished) << mark;
        EXPECT_EQ(result.starts, 1) << mark;
        EXPECT_EQ(result.closed, 1) << mark;
        // Ten points, as for the same square with mark 2: the mark number must not change the
        // path.
        ASSERT_EQ(result.contours.front().size(), 10u) << mark;
        const quint32 grey = image.pixel(5, 5) & 0xFFu;
        EXPECT_GE(grey, 1u) << mark;
        EXPECT_LE(grey, 254u) << mark;
    }
    EXPECT_EQ(ImageConvolutionIteratorData::markValue(2), 0xFF010101u);
    EXPECT_EQ(ImageConvolutionIteratorData::markValue(255), 0xFFFEFEFEu);
}

// A receiver that changes the image under the walk (here: filling the start pixel once the walk has
// left it) can send it round an outline that no longer passes the start cell.
TEST(ContourTracing, WalkThatNeverReturnsIsCut)
{
    class Meddler : public ConturIteratorReciver
    {
    public:
        explicit Meddler(QImage &target) : image(target) {}
        void receive(qint64, qint64, int kind) override
        {
            // The first call is the opening point and the second the first step, so the start
            // pixel turns white early in the walk, after it has been reported.
            ++count;
            if (kind == 1 && count == 2)
                image.setPixel(5, 5, White);
        }
        QImage &image;
        int count = 0;
    };

    QImage image = whiteImage(16, 12);
    fill(image, 5, 5, 7, 7);
    ScanlinesQImage view(image);
    ImageConvolutionIteratorData iterator(&view);
    Meddler meddler(image);
    EXPECT_FALSE(iterator.traceContour(QPoint(4, 4), 2, &meddler));
    // At most two passes over each of the 15 × 11 cells.
    EXPECT_GT(meddler.count, 10);
    // This is 333 calls. A 16 × 12 image has one cell fewer than pixels in each direction, hence
    // 15 × 11.
    EXPECT_LE(meddler.count, 2 * 15 * 11 + 3);
}

TEST(ContourTracing, BadStartsAndImagesAreRefused)
{
    QImage image = whiteImage(16, 12);
    fill(image, 5, 5, 7, 7);
    ScanlinesQImage view(image);
    ImageConvolutionIteratorData iterator(&view);
    // Cells run from 0 to 14 across and from 0 to 10 down, so x = 15 and y = 11 are the first
    // values outside. A refused start must report nothing to the receiver.
    for (const QPoint &start :
         {QPoint(-1, 4), QPoint(15, 4), QPoint(4, -1), QPoint(4, 11), QPoint(1 << 30, 1 << 30)}) {
        Recorder recorder;
        EXPECT_FALSE(iterator.traceContour(start, 2, &recorder)) << start.x() << "," << start.y();
        EXPECT_TRUE(recorder.points.empty());
    }
    // Unlike the walk, the search accepts a row far above the image and still arrives at the
    // block.
    QPoint far(0, -2000000000);
    EXPECT_TRUE(iterator.findContourStart(far));
    EXPECT_EQ(far, QPoint(4, 4));

    // An 8-bit image is refused by search and walk alike, although it has a dark pixel at (6, 6).
    QImage grey(16, 12, QImage::Format_Grayscale8);
    grey.fill(255);
    grey.setPixel(6, 6, 0);
    ScanlinesQImage greyView(grey);
    ImageConvolutionIteratorData greyIterator(&greyView);
    QPoint position;
    EXPECT_FALSE(greyIterator.findContourStart(position));
    EXPECT_FALSE(greyIterator.traceContour(QPoint(4, 4), 2, nullptr));

    ImageConvolutionIteratorData noSource(nullptr);
    EXPECT_FALSE(noSource.findContourStart(position));
    EXPECT_FALSE(noSource.traceContour(QPoint(1, 1), 2, nullptr));
}
