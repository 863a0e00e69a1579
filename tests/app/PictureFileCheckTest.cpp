/*
 * Feeds picture files to readCheckedPicture and checks its answers together: the returned bool,
 * the image and the reason. Bytes come from pngOf or the shared fixtures, and the fixture's
 * write() turns them into real files whose paths go to the check. One test expects acceptance; the
 * others expect refusal.
 */
#include "app/PictureFileCheck.h"
#include "tests/app/PictureFixtures.h"
#include "tests/support/HostilePictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

// Pictures handed to the program are measured before they are decoded.

namespace {

// Encodes into memory, so a test can damage the bytes before they reach the disk: the truncated
// case keeps only the first half.
QByteArray pngOf(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels.
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PictureFileCheckTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        // gtest's ASSERT macros cannot stand in a function that returns a value, so a failed open
        // is only recorded.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The QFile destructor closes the file on return, which flushes the bytes before the
        // caller reads them.
        return path;
    }

    // A new folder for each test, removed with its files when the fixture is destroyed.
    QTemporaryDir folder;
};

} // namespace

TEST_F(PictureFileCheckTest, ReadsAnOrdinaryPicture)
{
    QImage image;
    QString reason;
    ASSERT_TRUE(readCheckedPicture(write("ramp.png", pngOf(QSize(64, 48))), image, reason));
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_TRUE(reason.isEmpty());
}

TEST_F(PictureFileCheckTest, RefusesDamagedEmptyAndHugePicturesWithAReason)
{
    const QByteArray png = pngOf(QSize(200, 100));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"garbage.png", QByteArray(500, 'x')},
        {"truncated.png", png.left(png.size() / 2)},
        {"empty.png", QByteArray()},
        {"zero.bmp", bmpHeader(0, 0)},
        {"wide.bmp", bmpHeader(maxPictureSide + 1, 2)},
        {"tall.bmp", bmpHeader(2, maxPictureSide + 1)},
    };
    for (const auto &c : cases) {
        // Starts as a real 4x4 picture, so the null check below shows that a refusal clears what
        // the caller passed in.
        QImage image(4, 4, QImage::Format_RGB32);
        QString reason;
        EXPECT_FALSE(readCheckedPicture(write(c.name, c.bytes), image, reason)) << c.name;
        EXPECT_TRUE(image.isNull()) << c.name;
        EXPECT_FALSE(reason.isEmpty()) << c.name;
    }
    QImage image;
    QString reason;
    EXPECT_FALSE(readCheckedPicture(folder.filePath("missing.png"), image, reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST_F(PictureFileCheckTest, TakesASideOfExactlyTheLimitToTheDecoder)
{
    // The limit itself is allowed: the refusal comes from the decoder (no pixels), not the size.
    QImage image;
    QString reason;
    EXPECT_FALSE(
        readCheckedPicture(write("edge.bmp", bmpHeader(maxPictureSide, 1)), image, reason));
    // This tells the refusals apart only while the size refusal quotes the limit in digits.
    EXPECT_FALSE(reason.contains(QString::number(maxPictureSide)));
}

TEST_F(PictureFileCheckTest, RefusesSmallFilesThatDecodeToHugePictures)
{
    // Each within the side limit by the size Qt's reader reports; each beyond the bounds as
    // decoded.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"black.png", blackGreyPng(16000, 16000)},
        {"screen.gif", pictureIntakeSeed("gif_screen_16000x16000_46_bytes.gif")},
        {"tall.gif", pictureIntakeSeed("gif_screen_6x64002.gif")},
        {"chunk.png", pictureIntakeSeed("png_chunk_length_past_end_a.png")},
    };
    for (const auto &c : cases) {
        // An empty file is refused too, so a seed without bytes would pass the checks below for
        // the wrong reason.
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        QImage image;
        QString reason;
        EXPECT_FALSE(readCheckedPicture(write(c.name, c.bytes), image, reason)) << c.name;
        EXPECT_TRUE(image.isNull()) << c.name;
        EXPECT_FALSE(reason.isEmpty()) << c.name;
    }
}
