#include "app/PictureFileCheck.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

// Pictures handed to the program are measured before they are decoded.

namespace {

// A BMP header declaring the given size, followed by no pixels at all: only a reader that trusts
// the header before decoding would allocate for it.
QByteArray bmpHeader(qint32 width, qint32 height)
{
    QByteArray bytes(54, '\0');
    auto put32 = [&bytes](int at, quint32 value) { qToLittleEndian(value, bytes.data() + at); };
    auto put16 = [&bytes](int at, quint16 value) { qToLittleEndian(value, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 24);
    return bytes;
}

QByteArray pngOf(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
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
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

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
    EXPECT_FALSE(reason.contains(QString::number(maxPictureSide)));
}
