#include "model/PictureMeasure.h"
#include "tests/support/HostilePictures.h"

#include <QBuffer>
#include <QMimeData>

#include <gtest/gtest.h>

// Pictures are measured as their decoder will allocate them, from the headers alone.

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage grey(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(90, 90, 90));
    return image;
}

void putLittle16(QByteArray &bytes, int at, int value)
{
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char(value >> 8);
}

// The logical screen of the header and the first frame's place and size.
QByteArray gifWithScreen(const QByteArray &gif, int screenWidth, int screenHeight, int left = 0,
                         int top = 0)
{
    QByteArray bytes = gif;
    putLittle16(bytes, 6, screenWidth);
    putLittle16(bytes, 8, screenHeight);
    const int frame = bytes.indexOf('\x2c', 13);
    putLittle16(bytes, frame + 1, left);
    putLittle16(bytes, frame + 3, top);
    return bytes;
}

} // namespace

TEST(PictureMeasure, GifIsMeasuredByTheLogicalScreenItDecodesTo)
{
    // A 6 x 3 frame; Qt's reader reports the frame, its decoder makes the logical screen.
    const QByteArray gif = pictureIntakeSeed("gif_6x3.gif");
    ASSERT_FALSE(gif.isEmpty());
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QSize decoded;
    };
    const Case cases[] = {
        {"screen as large as the frame", gifWithScreen(gif, 6, 3), QSize(6, 3)},
        {"screen larger than the frame", gifWithScreen(gif, 40, 20), QSize(40, 20)},
        {"screen of no size: the frame's extent", gifWithScreen(gif, 0, 0, 10, 5), QSize(16, 8)},
    };
    for (const Case &c : cases) {
        const PictureMeasure measure = measurePicture(c.bytes);
        ASSERT_TRUE(measure.taken()) << c.name << ": " << qPrintable(measure.refusal);
        EXPECT_EQ(measure.size, c.decoded) << c.name;
        QImage image;
        ASSERT_TRUE(decodeMeasuredPicture(c.bytes, measure, image)) << c.name;
        EXPECT_EQ(image.size(), c.decoded) << c.name;
    }
}

TEST(PictureMeasure, BoundsPixelsAsWellAsSides)
{
    // Black grey pictures pack about 160 pixels a byte, so the bytes can hold these.
    const int wide = 8192;
    const int high = int(maxPicturePixels / wide);
    const PictureMeasure atBudget = measurePicture(blackGreyPng(wide, high));
    EXPECT_TRUE(atBudget.taken()) << qPrintable(atBudget.refusal);
    EXPECT_EQ(atBudget.size, QSize(wide, high));

    const PictureMeasure beyond = measurePicture(blackGreyPng(wide, high + 1));
    EXPECT_FALSE(beyond.taken());
    EXPECT_TRUE(beyond.refusal.contains(QLatin1String("too large")));
    EXPECT_TRUE(beyond.size.isEmpty());

    const PictureMeasure side = measurePicture(blackGreyPng(maxPictureSide + 1, 1));
    EXPECT_TRUE(side.refusal.contains(QLatin1String("too large")));
    EXPECT_TRUE(measurePicture(blackGreyPng(maxPictureSide, 1)).taken());
}

TEST(PictureMeasure, PngChunkLengthsMustStayInsideTheFile)
{
    const QByteArray png = encoded(grey(20, 10), "PNG");
    // The first chunk after IHDR (8 bytes of signature, 25 of IHDR).
    const int chunk = 8 + 25;
    QByteArray pastEnd = png;
    qToBigEndian<quint32>(quint32(png.size()), pastEnd.data() + chunk);
    QByteArray hugeLength = png;
    qToBigEndian<quint32>(0x7ffffff0u, hugeLength.data() + chunk);
    // A file cut at a chunk's end, without IEND, still holds its rows.
    const QByteArray withoutEnd = png.left(png.size() - 12);
    EXPECT_TRUE(measurePicture(png).taken());
    EXPECT_TRUE(measurePicture(withoutEnd).taken());
    for (const QByteArray &damaged : {pastEnd, hugeLength, png.left(png.size() - 5)}) {
        const PictureMeasure measure = measurePicture(damaged);
        EXPECT_TRUE(measure.refusal.contains(QLatin1String("ends too early")))
            << qPrintable(measure.refusal);
    }
}

// A PNG inflated from a project file is measured as its bytes go by, in pieces that cut chunk
// headers anywhere: it must say what the measure of the whole bytes says.
TEST(PictureMeasure, APngMeasuredInPiecesIsMeasuredAsWhole)
{
    const QByteArray png = encoded(grey(20, 10), "PNG");
    const int chunk = 8 + 25;
    QByteArray pastEnd = png;
    qToBigEndian<quint32>(quint32(png.size()), pastEnd.data() + chunk);
    QByteArray idatClaimingLess = png;
    const int idat = png.indexOf("IDAT") - 4;
    qToBigEndian<quint32>(1u, idatClaimingLess.data() + idat);
    QByteArray afterEnd = png + "trailing bytes the walk stops before";
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"sound", png},
        {"without IEND", png.left(png.size() - 12)},
        {"cut inside a chunk header", png.left(png.size() - 9)},
        {"cut inside the CRC", png.left(png.size() - 2)},
        {"chunk length past the end", pastEnd},
        {"IDAT claiming one byte", idatClaimingLess},
        {"bytes after IEND", afterEnd},
        {"header only", png.left(20)},
        {"too large", blackGreyPng(maxPictureSide + 1, 1)},
        {"more pixels than bytes", blackGreyPng(8192, 8192).left(200)},
    };
    for (const auto &c : cases) {
        const PictureMeasure whole = measurePicture(c.bytes);
        for (const int piece : {1, 3, 7, 8, 13, 4096}) {
            SCOPED_TRACE(testing::Message() << c.name << " in pieces of " << piece);
            PngStreamMeasure walk;
            for (int at = 0; at < c.bytes.size(); at += piece)
                walk.feed(c.bytes.constData() + at, qMin(piece, c.bytes.size() - at));
            const PictureMeasure streamed = walk.finish();
            EXPECT_EQ(streamed.taken(), whole.taken());
            EXPECT_EQ(streamed.refusal, whole.refusal);
            EXPECT_EQ(streamed.size, whole.size);
            if (whole.taken())
                EXPECT_EQ(streamed.format, whole.format);
        }
    }
    // The cases above cover both answers.
    EXPECT_TRUE(measurePicture(png).taken());
    EXPECT_FALSE(measurePicture(pastEnd).taken());
    // Only PNG is read this way: a BMP, which the measure of whole bytes takes, is refused.
    const QByteArray bmp = encoded(grey(20, 10), "BMP");
    ASSERT_TRUE(measurePicture(bmp).taken());
    PngStreamMeasure walk;
    walk.feed(bmp.constData(), bmp.size());
    EXPECT_FALSE(walk.finish().taken());
}

TEST(PictureMeasure, FindingsOfTheFuzzerAreRefused)
{
    const struct
    {
        const char *name;
        const char *reason;
    } cases[] = {
        {"gif_screen_16000x16000_46_bytes.gif", "too large"},
        {"gif_screen_6x64002.gif", "too large"},
        {"gif_screen_4351x55551.gif", "too large"},
        {"png_chunk_length_past_end_a.png", "ends too early"},
        {"png_chunk_length_past_end_b.png", "ends too early"},
        // A 62-byte cursor whose only entry claims 1.7 GB of image data past the file's end.
        {"cur_entry_length_past_end.cur", "ends too early"},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = pictureIntakeSeed(c.name);
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        QImage image;
        QString why;
        EXPECT_FALSE(readMeasuredPicture(bytes, image, &why)) << c.name;
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.name << ": " << qPrintable(why);
        EXPECT_TRUE(image.isNull()) << c.name;
    }
}

TEST(PictureMeasure, IconMeasuresThePngInside)
{
    // An icon directory of one entry whose image is a PNG; Qt decodes that PNG by its own header.
    const auto icon = [](const QByteArray &png) {
        QByteArray bytes(6 + 16, '\0');
        bytes[2] = 1; // type: icon
        bytes[4] = 1; // one entry
        bytes[6] = 16;
        bytes[7] = 16;
        qToLittleEndian<quint32>(quint32(png.size()), bytes.data() + 6 + 8);
        qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data() + 6 + 12);
        return bytes + png;
    };
    const PictureMeasure small = measurePicture(icon(encoded(grey(20, 10), "PNG")));
    ASSERT_TRUE(small.taken()) << qPrintable(small.refusal);
    EXPECT_EQ(small.size, QSize(20, 10));
    const PictureMeasure large = measurePicture(icon(blackGreyPng(maxPictureSide + 1, 2)));
    EXPECT_TRUE(large.refusal.contains(QLatin1String("too large")));
    // The reader takes the entry's length at its word before it reads.
    QByteArray longer = icon(encoded(grey(20, 10), "PNG"));
    qToLittleEndian<quint32>(0x40000000u, longer.data() + 6 + 8);
    EXPECT_TRUE(measurePicture(longer).refusal.contains(QLatin1String("ends too early")));
}

TEST(PictureMeasure, DroppedOrPastedPictures)
{
    const QByteArray hostileGif = pictureIntakeSeed("gif_screen_16000x16000_46_bytes.gif");
    ASSERT_FALSE(hostileGif.isEmpty());
    const QImage small = grey(8, 4);
    struct Case
    {
        const char *name;
        std::function<void(QMimeData &)> fill;
        QSize taken; // empty: refused
    };
    const Case cases[] = {
        {"PNG bytes",
         [&](QMimeData &m) { m.setData(QStringLiteral("image/png"), encoded(small, "PNG")); },
         QSize(8, 4)},
        {"a picture of this process", [&](QMimeData &m) { m.setImageData(small); }, QSize(8, 4)},
        // Another program's drop carries its bytes and the platform's decoded image of them.
        {"GIF bytes with a huge logical screen",
         [&](QMimeData &m) {
             m.setData(QStringLiteral("image/gif"), hostileGif);
             m.setImageData(small);
         },
         QSize()},
        {"bytes of a type that is not measured",
         [&](QMimeData &m) {
             m.setData(QStringLiteral("image/tiff"), QByteArray("II*\0", 4));
             m.setImageData(small);
         },
         QSize()},
        {"a picture of this process beyond the bounds",
         [&](QMimeData &m) { m.setImageData(QImage(maxPictureSide + 1, 1, QImage::Format_Mono)); },
         QSize()},
        {"text", [&](QMimeData &m) { m.setText(QStringLiteral("x")); }, QSize()},
    };
    for (const Case &c : cases) {
        QMimeData data;
        c.fill(data);
        QImage image;
        QString why;
        EXPECT_EQ(pictureFromMimeData(&data, image, &why), !c.taken.isEmpty()) << c.name;
        EXPECT_EQ(image.size(), c.taken.isEmpty() ? QSize(0, 0) : c.taken) << c.name;
        EXPECT_EQ(why.isEmpty(), !c.taken.isEmpty()) << c.name << ": " << qPrintable(why);
    }
}
