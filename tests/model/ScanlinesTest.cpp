/*
 * Checks that a ScanlinesQImage built over a QImage reports that image's depth, size and row
 * stride, hands out rows through which writes reach the image, and refuses row numbers outside it.
 */
#include "model/ScanlinesQImage.h"

#include <gtest/gtest.h>

#include <QImage>

TEST(ScanlinesQImage, ReportsTheImageGeometry)
{
    QImage image(7, 3, QImage::Format_ARGB32);
    ScanlinesQImage view(image);
    EXPECT_EQ(view.depth(), 32);
    EXPECT_EQ(view.width(), 7);
    EXPECT_EQ(view.height(), 3);
    EXPECT_EQ(view.bytesPerLine(), image.bytesPerLine());

    QImage grey(5, 4, QImage::Format_Grayscale8);
    ScanlinesQImage greyView(grey);
    EXPECT_EQ(greyView.depth(), 8);
    // QImage pads rows to four bytes, so the five grey bytes take eight; width times depth would
    // give the wrong stride.
    EXPECT_EQ(greyView.bytesPerLine(), grey.bytesPerLine());
}

TEST(ScanlinesQImage, RowsWriteThroughToTheImage)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    const QImage before = image; // shares the data until the view writes
    ScanlinesQImage view(image);

    bool ok = false;
    auto *row = reinterpret_cast<quint32 *>(view.scanLine(2, ok));
    ASSERT_TRUE(ok);
    row[1] = 0xFF102030u;

    EXPECT_EQ(image.pixel(1, 2), 0xFF102030u);
    EXPECT_EQ(before.pixel(1, 2), 0xFFFFFFFFu) << "a copy taken earlier must not see the write";
}

TEST(ScanlinesQImage, RowsOutsideTheImageAreRefused)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    QImage empty;
    ScanlinesQImage view(image);
    ScanlinesQImage emptyView(empty);
    // 3 equals the height, the first row past the end. ok starts true so that the refusal has to
    // clear it.
    for (const int row : {-1, 3, 1000}) {
        bool ok = true;
        EXPECT_EQ(view.scanLine(row, ok), nullptr) << row;
        EXPECT_FALSE(ok) << row;
    }
    bool ok = true;
    EXPECT_EQ(emptyView.scanLine(0, ok), nullptr);
    EXPECT_FALSE(ok);
}
