// Row passes split over the worker threads: every row once whatever the split, and filled
// pictures of one colour to their last pixel, on one thread and on several.

#include "model/ImageRowBands.h"
#include "tests/support/WorkerThreadCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

TEST(ImageRowBands, EveryRowIsVisitedOnceWhateverTheSplit)
{
    struct Case
    {
        int threads;
        int rows;
        int columns;
    };
    // Small images stay on the calling thread; large ones are cut into bands, also where the
    // rows do not divide evenly.
    const Case cases[] = {{1, 997, 1531}, {3, 997, 1531},  {8, 1, 2000000},
                          {8, 7, 5},      {8, 1021, 1100}, {16, 2, 1 << 20}};
    for (const Case &c : cases) {
        WorkerThreadCount count(c.threads);
        const auto visits = std::make_unique<std::atomic<int>[]>(size_t(c.rows));
        for (int y = 0; y < c.rows; ++y)
            visits[size_t(y)] = 0;
        forRowBands(c.rows, c.columns, [&](int y) { ++visits[size_t(y)]; });
        int wrong = 0;
        for (int y = 0; y < c.rows; ++y)
            wrong += visits[size_t(y)] != 1;
        EXPECT_EQ(wrong, 0) << c.threads << " threads, " << c.rows << " rows";
    }
}

TEST(ImageRowBands, AFilledPictureIsTheColourToItsLastPixel)
{
    struct Case
    {
        int threads;
        QSize size;
        QRgb colour;
    };
    const Case cases[] = {{1, QSize(1531, 997), 0xff000000u},
                          {4, QSize(1531, 997), 0x80123456u},
                          {8, QSize(3, 5), 0xffffffffu},
                          {8, QSize(1, 1100000), 0u}};
    for (const Case &c : cases) {
        WorkerThreadCount count(c.threads);
        const QImage image = filledArgbImage(c.size, c.colour);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                wrong += row[x] != c.colour;
        }
        EXPECT_EQ(wrong, 0) << c.threads << " threads, " << c.size.width() << " x "
                            << c.size.height();
    }
    EXPECT_TRUE(filledArgbImage(QSize(0, 10), 0xff000000u).isNull());
}
