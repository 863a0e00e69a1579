#include "WizardFixtures.h"

#include "model/PictData.h"
#include "presets/PictureIntake.h"
#include "tests/support/HostilePictures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace PictureIntakeTestFile {

namespace {

QImage smallPicture(double dpi)
{
    return halfDarkImage(40, 30, dpi);
}

} // namespace

TEST(PictureIntake, ResolutionComesFromTheFileAnd72WhenItStoresNone)
{
    const QByteArray png = encoded(smallPicture(300), "PNG");
    const QByteArray jpeg = encoded(smallPicture(150), "JPEG");
    const QByteArray bmp = encoded(smallPicture(96), "BMP");
    ASSERT_GE(jfifUnitOffset(jpeg), 0);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int dpi;
    };
    const Case cases[] = {
        {"PNG pHYs 300 dpi", png, 300},
        {"PNG without pHYs", pngWithoutChunk(png, "pHYs"), 72},
        {"JFIF dots per inch", jpeg, 150},
        {"JFIF dots per centimetre", jpegWithDensityUnit(jpeg, 2, 118, 118), 300},
        {"JFIF aspect only", jpegWithDensityUnit(jpeg, 0, 1, 1), 72},
        {"BMP pixels per metre", bmp, 96},
        {"BMP without resolution", bmpWithPixelsPerMetre(bmp, 0, 0), 72},
    };
    for (const Case &c : cases) {
        QImage image;
        QString why;
        ASSERT_TRUE(PictureIntake::readBytes(c.bytes, image, &why))
            << c.name << ": " << qPrintable(why);
        EXPECT_EQ(image.size(), QSize(40, 30)) << c.name;
        EXPECT_EQ(std::lround(image.dotsPerMeterX() * 0.0254), c.dpi) << c.name;
        EXPECT_EQ(std::lround(image.dotsPerMeterY() * 0.0254), c.dpi) << c.name;
    }
    // Qt itself gives the picture without pHYs the screen's resolution, which is what the
    // intake must not take.
    EXPECT_TRUE(PictureIntake::storedDotsPerMetre(pngWithoutChunk(png, "pHYs")).isEmpty());
}

TEST(PictureIntake, RefusesDamagedAndLyingPicturesBeforeDecoding)
{
    const QByteArray png = encoded(smallPicture(300), "PNG");
    const QByteArray jpeg = encoded(halfDarkImage(256, 256, 300), "JPEG");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    const Case cases[] = {
        {"nothing", QByteArray(), "not a picture"},
        {"text", QByteArray("just some words, not a picture at all"), "not a picture"},
        // 10000 x 10000 is within the pixel bounds, but a few hundred bytes cannot hold it.
        {"PNG claiming 10000 x 10000", pngClaimingSize(png, 10000, 10000), "claims"},
        {"PNG claiming a side of 40000", pngClaimingSize(png, 40000, 10), "too large"},
        {"PBM claiming 30000 x 4000", QByteArray("P4\n30000 4000\n") + QByteArray(64, '\0'),
         "claims"},
        {"JPEG cut in its data", jpeg.left(jpeg.size() * 2 / 3), "ends too early"},
        {"JPEG without its end marker", jpeg.left(jpeg.size() - 2), "ends too early"},
    };
    for (const Case &c : cases) {
        QImage image(5, 5, QImage::Format_RGB32);
        QString why;
        EXPECT_FALSE(PictureIntake::readBytes(c.bytes, image, &why)) << c.name;
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.name << ": " << qPrintable(why);
        EXPECT_EQ(image.size(), QSize(5, 5)) << c.name << ": the caller's image is left alone";
    }
    QImage whole;
    EXPECT_TRUE(PictureIntake::readBytes(jpeg, whole));
    EXPECT_EQ(whole.size(), QSize(256, 256));
}

TEST(PictureIntake, RefusesSmallFilesThatDecodeToHugePictures)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        // 1.6 MB (248 KB at zlib's best) holding 16000 x 16000 grey pixels: sides within the
        // bounds, pixels beyond.
        {"PNG of 16000 x 16000 black pixels", blackGreyPng(16000, 16000), "too large"},
        // The first frame is small; the decoder makes the logical screen.
        {"GIF whose screen is 16000 x 16000",
         pictureIntakeSeed("gif_screen_16000x16000_46_bytes.gif"), "too large"},
        {"GIF whose screen is 6 x 64002", pictureIntakeSeed("gif_screen_6x64002.gif"), "too large"},
        {"GIF whose screen is 4351 x 55551", pictureIntakeSeed("gif_screen_4351x55551.gif"),
         "too large"},
        // Chunk lengths beyond the file, which libpng allocated before any check.
        {"PNG with a chunk past its end", pictureIntakeSeed("png_chunk_length_past_end_a.png"),
         "ends too early"},
        {"PNG with another chunk past its end",
         pictureIntakeSeed("png_chunk_length_past_end_b.png"), "ends too early"},
    };
    for (const auto &c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        QImage image;
        QString why;
        EXPECT_FALSE(PictureIntake::readBytes(c.bytes, image, &why)) << c.name;
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.name << ": " << qPrintable(why);
        EXPECT_TRUE(image.isNull()) << c.name;
    }
}

TEST(PictureIntake, JpegEndMarkerInsideAnEmbeddedPictureDoesNotCount)
{
    const QByteArray jpeg = encoded(halfDarkImage(64, 64, 300), "JPEG");
    // An application segment carrying a whole small JPEG (as EXIF carries its thumbnail),
    // inserted after the start marker; the main picture is then cut.
    const QByteArray thumbnail = encoded(halfDarkImage(8, 8, 72), "JPEG");
    QByteArray segment("\xff\xe1", 2);
    const quint16 length = quint16(2 + thumbnail.size());
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += thumbnail;
    const QByteArray withThumbnail = jpeg.left(2) + segment + jpeg.mid(2);
    EXPECT_TRUE(PictureIntake::jpegComplete(withThumbnail));
    EXPECT_FALSE(PictureIntake::jpegComplete(withThumbnail.left(withThumbnail.size() - 40)));
}

TEST(PictureIntake, FilesAreReadWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(writeBytes(path, encoded(smallPicture(300), "PNG")));
    QImage image;
    ASSERT_TRUE(PictureIntake::readFile(path, image));
    EXPECT_EQ(image.pixel(5, 5), qRgb(40, 40, 40));
    EXPECT_EQ(image.pixel(35, 5), qRgb(230, 230, 230));

    QString why;
    EXPECT_FALSE(
        PictureIntake::readFile(folder.filePath(QStringLiteral("missing.png")), image, &why));
    EXPECT_TRUE(why.contains(QLatin1String("missing.png")));
}

TEST(PictureIntake, PagesBeyondThePictureBoundsHaveNoPixelSize)
{
    EXPECT_EQ(PictureIntake::pagePixels(QSizeF(210, 297), 300), QSize(2480, 3508));
    EXPECT_TRUE(PictureIntake::pagePixels(QSizeF(9999, 9999), 10000).isEmpty());
    // A side within the bounds, but too many pixels in all.
    EXPECT_TRUE(PictureIntake::pagePixels(QSizeF(81, 81), 10000).isEmpty());
    EXPECT_TRUE(PictureIntake::pagePixels(QSizeF(0, 297), 300).isEmpty());
    EXPECT_TRUE(PictureIntake::pagePixels(QSizeF(qQNaN(), 297), 300).isEmpty());
    EXPECT_EQ(PictureIntake::boundedPixelSize(QSizeF(maxImageSide, 10)), QSize(maxImageSide, 10));
    EXPECT_TRUE(PictureIntake::boundedPixelSize(QSizeF(maxImageSide + 1, 10)).isEmpty());
}

// A JPEG whose data is cut and closed with an end marker passes the structure check; libjpeg
// decodes it grey below the cut and reports the damage only in a warning. The caller that asks
// gets that report (and the picture); a sound picture reports nothing.
TEST(PictureIntake, DamageTheDecoderWorksAroundIsReportedWithThePicture)
{
    const QByteArray jpeg = encoded(halfDarkImage(256, 256, 300), "JPEG");
    const QByteArray patched = jpeg.left(jpeg.size() / 2) + QByteArray("\xff\xd9", 2);
    ASSERT_TRUE(PictureIntake::jpegComplete(patched));

    QImage image;
    QString why;
    QString damage;
    ASSERT_TRUE(PictureIntake::readBytesReportingDamage(patched, image, &why, &damage))
        << qPrintable(why);
    EXPECT_EQ(image.size(), QSize(256, 256));
    EXPECT_TRUE(damage.contains(QLatin1String("Corrupt JPEG data"))) << qPrintable(damage);

    damage = QStringLiteral("left from before");
    ASSERT_TRUE(PictureIntake::readBytesReportingDamage(jpeg, image, &why, &damage));
    EXPECT_TRUE(damage.isEmpty()) << qPrintable(damage);

    // Through the file: the same report, and the picture is still read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("patched.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(patched);
    file.close();
    damage.clear();
    ASSERT_TRUE(PictureIntake::readFile(path, image, &why, &damage));
    EXPECT_FALSE(damage.isEmpty());
}

// The wizard's page is the picture's size at the picture's resolution, and its size fields stop
// at 1 mm: a picture with a shorter side cannot be a page.
TEST(PictureIntake, PicturesShorterThanTheSmallestPageAreRefusedWithTheirSize)
{
    const struct
    {
        QSize pixels;
        double dpi;
        bool refused;
    } cases[] = {
        {{2, 2}, 72, true},     // 0.71 mm
        {{3, 3}, 72, false},    // 1.06 mm
        {{200, 2}, 72, true},   // one side too short
        {{11, 40}, 300, true},  // 0.93 mm
        {{12, 40}, 300, false}, // 1.02 mm
        {{1, 1}, 25.4, false},  // 1 mm exactly
    };
    for (const auto &c : cases) {
        QImage image(c.pixels, QImage::Format_RGB32);
        image.fill(Qt::gray);
        image.setDotsPerMeterX(int(std::lround(c.dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(c.dpi / 0.0254)));
        const QString why = PictureIntake::pageRefusal(image);
        EXPECT_EQ(!why.isEmpty(), c.refused) << c.pixels.width() << "x" << c.pixels.height()
                                             << " at " << c.dpi << ": " << qPrintable(why);
        if (c.refused) {
            EXPECT_TRUE(why.contains(
                QStringLiteral("%1 x %2 pixels").arg(c.pixels.width()).arg(c.pixels.height())))
                << qPrintable(why);
            EXPECT_TRUE(why.contains(QLatin1String("smallest page"))) << qPrintable(why);
        }
    }
}

} // namespace PictureIntakeTestFile
