/*
 * Checks picture objects along two routes into the model: XML elements and the older binary
 * stream. For XML, small helpers turn generated images or hand-damaged bytes into "ImageData"
 * elements, which go through the program's writer and reader and are then compared with the
 * source. For the stream, a builder lays out records field by field, and one reading helper
 * reports success, the object and the stop position. Other tests call geometry, masks, colour
 * counts, cropping and drawing directly on pictures. Each test builds its own pictures and
 * documents, so they can run in any order.
 */
#include "model/PictData.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjStreamReader.h"
#include "model/ObjectFactory.h"
#include "model/XmlObjectIo.h"
#include "tests/model/StreamFixture.h"

#include <QBuffer>
#include <QDomCDATASection>
#include <QDomDocument>
#include <QPainter>
#include <QTextStream>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// A 64 x 48 picture whose every pixel differs from its neighbours in all three channels.
QImage gradient(QImage::Format format = QImage::Format_ARGB32, int w = 64, int h = 48)
{
    // Pixels are set while the image is still ARGB32, because on an indexed or one-bit image
    // setPixel() takes an index into the colour table instead of a colour. The requested format is
    // made only at the end.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        // The channels wrap where they pass 255: at x = 63, y = 47 blue is 110 * 3 % 256 = 74.
        // Alpha falls from 255 at the left edge to 192 at x = 63, so a round trip that loses alpha
        // shows up. For wider images 255 - x goes negative and qRgba() keeps its low eight bits.
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 4 % 256, y * 5 % 256, (x + y) * 3 % 256, 255 - x));
    }
    // Formats without alpha drop it here, which is why tests that need exact opaque colours ask
    // for RGB32.
    return image.convertToFormat(format);
}

// Goes through the program's own encoder. imageDataFromBytes() is the counterpart for payloads the
// encoder would not produce.
QDomElement imageDataElement(QDomDocument &document, const QImage &image)
{
    QDomElement element = document.createElement(QStringLiteral("ImageData"));
    encodeImageData(element, document, image);
    return element;
}

// An "ImageData" element holding the bytes as the writer would: length prefix, zlib, Base64.
QDomElement imageDataFromBytes(QDomDocument &document, const QByteArray &payload)
{
    // The payload must already carry its four-byte length, which qCompress() puts in front. No
    // width or height attribute is set, so decoding has to work without them.
    QDomElement element = document.createElement(QStringLiteral("ImageData"));
    element.appendChild(document.createCDATASection(QString::fromLatin1(payload.toBase64())));
    return element;
}

// Builds one chunk with a valid checksum, so that a decoder gets as far as the values in the body
// and does not stop at a damaged chunk. An empty body, as for IEND, still gives 12 bytes: length,
// type and checksum.
QByteArray pngChunk(const char *type, const QByteArray &body)
{
    QByteArray chunk(4, '\0');
    // The length counts the body alone, without the four type bytes.
    qToBigEndian(quint32(body.size()), chunk.data());
    // The checksum covers type and body together but not the length, so the two are joined before
    // it is computed.
    const QByteArray typed = QByteArray(type) + body;
    chunk += typed;
    QByteArray crc(4, '\0');
    qToBigEndian(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))),
        crc.data());
    return chunk + crc;
}

// A PNG whose header claims the size; its pixel data is a few zero rows at most.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // Width stands at offset 0 and height at offset 4, both big-endian. The last three bytes stay
    // 0: standard compression, standard filtering and no interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 1; // bit depth
    ihdr[9] = 0; // grey
    // mid(4) drops the length that qCompress() puts in front, since an IDAT chunk holds a bare
    // zlib stream. At a width of 100000 one row of one-bit pixels needs 12501 bytes with its
    // filter byte, so the 64 zeros do not fill even the first.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + pngChunk("IEND", {});
}

// Saves at the default compression level, without the length prefix or zlib layer that an
// "ImageData" payload has; callers add those with qCompress().
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// True means that an object came out, not that its pixels were decoded: a picture with damaged
// image data also returns true. The handle is overwritten on each call, so one variable can serve
// several reads.
bool readBack(const QDomElement &element, vxGraphics &picture)
{
    XmlIoContext context;
    picture = readGraphicsObject(element, &context);
    return bool(picture);
}

// Saves with indent 0 and includes attributes and the CDATA section, so comparing two texts
// compares the whole elements.
QString elementText(const QDomNode &node)
{
    QString text;
    QTextStream stream(&text);
    node.save(stream, 0);
    return text;
}

// The element starts out null and is filled by the writer under the type name of the picture. It
// is returned without being appended to the document.
QDomElement writePicture(const vxGraphics &picture, QDomDocument &document)
{
    QDomElement element;
    XmlIoContext context;
    writeGraphicsObject(picture, element, typeNameOf(picture), document, &context);
    return element;
}

} // namespace

TEST(PictData, FactoryMakesEmptyPictures)
{
    // The two codes are those of PictData and BigPictData; the same accessors have to work on
    // both.
    for (quint32 code : {0x01000200u, 0x01000201u}) {
        const vxGraphics picture = createGraphicsObject(code);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->classId(), code);
        EXPECT_TRUE(PictData::image(picture).isNull());
        EXPECT_EQ(PictData::hResolution(picture), 1.0);
        EXPECT_EQ(PictData::processing(picture), qMakePair(0, 0));
        EXPECT_EQ(picture.as<PictData>()->opacity, 1.0);
        // A copy keeps the class: a cloned BigPictData still draws and stays in place.
        EXPECT_EQ(vxGraphics(picture->newInstance())->classId(), code);
    }
}

TEST(PictData, GeometryFollowsTheFactors)
{
    // The factors are pixels per document unit: 400 x 200 pixels at factor 4 cover 100 x 50 units.
    const vxGraphics picture = PictData::create(gradient(QImage::Format_RGB32, 400, 200), 4, 4);
    EXPECT_EQ(picture.as<PictData>()->boundingRect(), QRectF(0, 0, 100, 50));
    // One unit is 1/72 inch, so factor 4 gives 4 * 72 = 288 dpi. A null picture counts as factor 1
    // and gives 72.
    EXPECT_EQ(PictData::dpi(picture), 288);
    // Millimetres are cut off, not rounded: 100 / 72 * 25.4 = 35.28 gives 35, and 50 / 72 * 25.4 =
    // 17.64 gives 17.
    EXPECT_EQ(PictData::sizeMm(picture), QSize(35, 17));
    EXPECT_EQ(PictData::pixelWidth(picture), 400);
    EXPECT_EQ(PictData::dpi(vxGraphics()), 72);

    // The far corner maps to the last pixel index, not to the pixel count: 100 goes to 399, a
    // scale of 3.99 and not 4.
    const QTransform map = PictData::pixelTransform(picture);
    EXPECT_NEAR(map.map(QPointF(0, 0)).x(), 0, 1e-9);
    EXPECT_NEAR(map.map(QPointF(0, 0)).y(), 0, 1e-9);
    EXPECT_NEAR(map.map(QPointF(100, 50)).x(), 399, 1e-9);
    EXPECT_NEAR(map.map(QPointF(100, 50)).y(), 199, 1e-9);

    // With either factor 0 the picture lies on its pixel rectangle.
    picture.as<PictData>()->v_resolution = 0;
    // The horizontal factor is still 4 here, yet the width is 400 and not 100: one zero factor
    // switches off the scaling in both directions.
    EXPECT_EQ(picture.as<PictData>()->boundingRect(), QRectF(0, 0, 400, 200));
}

TEST(PictData, XmlAttributesAndDefaults)
{
    // The two factors differ, so that swapping them on the way out or in would be noticed.
    const vxGraphics picture = PictData::create(gradient(), 2.5, 3);
    auto *p = picture.as<PictData>();
    PictData::setOpacity(picture, 0.25);

    // Only positive processing values are written. The pair -1, -2 writes neither attribute and so
    // reads back as 0, 0.
    const struct
    {
        int rgb;
        int blur;
    } cases[] = {{0, 0}, {2, 0}, {0, 7}, {3, 4}, {-1, -2}};
    // The same picture object is changed and written again in each round; only the document is
    // new.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rgb * 100 + c.blur);
        p->proc_rgb = c.rgb;
        p->proc_blur = c.blur;
        QDomDocument document;
        const QDomElement element = writePicture(picture, document);
        EXPECT_EQ(element.hasAttribute("proc_rgb"), c.rgb > 0);
        EXPECT_EQ(element.hasAttribute("proc_blur"), c.blur > 0);
        EXPECT_EQ(element.attribute("opacity"), "0.25");
        EXPECT_EQ(element.attribute("h_resolution"), "2.5");
        EXPECT_EQ(element.attribute("width"), "64");

        vxGraphics read;
        ASSERT_TRUE(readBack(element, read));
        EXPECT_EQ(read->classId(), 0x01000200u);
        EXPECT_EQ(PictData::processing(read), qMakePair(qMax(c.rgb, 0), qMax(c.blur, 0)));
        EXPECT_EQ(PictData::vResolution(read), 3.0);
        EXPECT_EQ(read.as<PictData>()->opacity, 0.25);
        // QImage equality needs the same size and format too, so the pixels must come back as
        // ARGB32 with their alpha.
        EXPECT_EQ(PictData::image(read), PictData::image(picture));
    }

    // Attributes that are missing read as 1 (resolutions, size, opacity) or 0 (processing).
    QDomDocument document;
    QDomElement bare = document.createElement("Pict");
    bare.setAttribute("type", 0x01000200);
    // One attribute is present among the missing ones, to show that the defaults do not override
    // what the element says.
    bare.setAttribute("opacity", 0.5);
    bare.appendChild(imageDataElement(document, gradient()));
    vxGraphics read;
    ASSERT_TRUE(readBack(bare, read));
    // The element holds a 64 x 48 image, but the width still reads as 1: it comes from the
    // attribute and is not derived from the pixels.
    EXPECT_EQ(read.as<PictData>()->width, 1.0);
    EXPECT_EQ(PictData::hResolution(read), 1.0);
    EXPECT_EQ(read.as<PictData>()->opacity, 0.5);

    // A picture without a decodable "ImageData" reads with no pixels, marked as not decoded.
    bare.removeChild(bare.firstChildElement("ImageData"));
    // Missing pixels do not make the read fail, so the object and its other attributes are kept.
    ASSERT_TRUE(readBack(bare, read));
    EXPECT_TRUE(PictData::isUndecoded(read));
    EXPECT_TRUE(PictData::image(read).isNull());
    // An element that is there but empty must be treated like a missing one.
    bare.appendChild(document.createElement("ImageData"));
    ASSERT_TRUE(readBack(bare, read));
    EXPECT_TRUE(PictData::isUndecoded(read));
}

// What a file held for a picture that does not decode goes back into the file as it was, so that
// opening and saving a project loses nothing; a new image replaces it.
TEST(PictData, UndecodableImageDataIsKeptAndWrittenBackUnchanged)
{
    // Only the four length bytes in front are changed; the compressed stream behind them stays
    // intact.
    QByteArray lyingLength = qCompress(pngBytes(gradient()));
    qToBigEndian(quint32(0xFFFFFFF0u), lyingLength.data());
    // Each payload is refused at a different stage: unpacking, the size check and the PNG data
    // itself. The reason text has to name that stage.
    const struct
    {
        const char *name;
        QByteArray payload;
        const char *reason;
    } cases[] = {
        {"compressed length claiming 4 GB", lyingLength, "compressed data is damaged"},
        {"PNG claiming 100000 x 100000", qCompress(pngClaiming(100000, 100000)), "100000 x 100000"},
        {"not a PNG", qCompress(QByteArray("GIF89a and then some bytes")), "PNG data"},
    };
    for (bool big : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << big << " " << c.name);
            QDomDocument source;
            QDomElement element = source.createElement(big ? "BigPict" : "Pict");
            element.setAttribute("type", big ? 0x01000201 : 0x01000200);
            // The id and the caption are set because the reason must name the picture by both.
            element.setAttribute("object_id", 7);
            element.setAttribute("caption", "scan");
            // 4.25 is exact in binary, so it can be compared with equality after its trip through
            // text.
            element.setAttribute("h_resolution", 4.25);
            QDomElement data = imageDataFromBytes(source, c.payload);
            // The size the writer notes beside the data; a lying one says what the PNG claims.
            const bool huge = QByteArray(c.name).contains("100000");
            data.setAttribute("width", huge ? 100000 : 64);
            data.setAttribute("height", huge ? 100000 : 48);
            element.appendChild(data);
            // Taken before the read and with the size attributes in place, so that those have to
            // come back as well as the data.
            const QString before = elementText(data);

            vxGraphics read;
            ASSERT_TRUE(readBack(element, read));
            EXPECT_EQ(read->classId(), big ? 0x01000201u : 0x01000200u);
            EXPECT_TRUE(PictData::isUndecoded(read));
            EXPECT_TRUE(PictData::image(read).isNull());
            EXPECT_EQ(PictData::hResolution(read), 4.25);
            const QString reason = PictData::undecodedReason(read);
            EXPECT_TRUE(reason.contains("\"scan\"")) << qPrintable(reason);
            EXPECT_TRUE(reason.contains("object 7")) << qPrintable(reason);
            EXPECT_TRUE(reason.contains(c.reason)) << qPrintable(reason);

            // Written back, and through a copy as well: the same element, byte for byte.
            for (const vxGraphics &written : {read, cloneObject(read)}) {
                QDomDocument out;
                const QDomElement again = writePicture(written, out).firstChildElement("ImageData");
                EXPECT_EQ(elementText(again), before);
                // Writing does not clear the mark, so the kept data is still there for the next
                // save.
                EXPECT_TRUE(PictData::isUndecoded(written));
            }

            // A new image is what the picture holds from then on.
            PictData::setImage(read, gradient());
            // setImage() ends the undecoded state as a whole: mark and reason go, and the writer
            // encodes the new pixels in place of the kept element.
            EXPECT_FALSE(PictData::isUndecoded(read));
            EXPECT_TRUE(PictData::undecodedReason(read).isEmpty());
            QDomDocument out;
            QImage decoded;
            ASSERT_TRUE(
                decodeImageData(writePicture(read, out).firstChildElement("ImageData"), decoded));
            EXPECT_EQ(decoded.size(), QSize(64, 48));
        }
    }
}

TEST(PictData, OpacitySurvivesXmlAndIsLeftOutWhenFull)
{
    // Leaving out 1.0 loses nothing, since a missing attribute reads as 1. For the same reason 0.0
    // has to be written, or an invisible picture would come back opaque. The values are exact in
    // binary, so equality is a fair test.
    const struct
    {
        double opacity;
        bool written;
    } cases[] = {{0.5, true}, {0.0, true}, {0.125, true}, {1.0, false}};
    for (bool big : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << big << " " << c.opacity);
            const vxGraphics picture =
                big ? BigPictData::create(gradient(), 1, 1) : PictData::create(gradient(), 1, 1);
            PictData::setOpacity(picture, c.opacity);
            QDomDocument document;
            const QDomElement element = writePicture(picture, document);
            EXPECT_EQ(element.hasAttribute("opacity"), c.written);
            vxGraphics read;
            ASSERT_TRUE(readBack(element, read));
            EXPECT_EQ(read->classId(), picture->classId());
            EXPECT_EQ(read.as<PictData>()->opacity, c.opacity);
        }
    }
}

TEST(PictData, ImageDataRoundTripsBitForBit)
{
    // Covers straight alpha, no alpha, grey, a palette, one bit per pixel and premultiplied alpha.
    const QImage::Format formats[] = {
        QImage::Format_ARGB32,   QImage::Format_RGB32, QImage::Format_Grayscale8,
        QImage::Format_Indexed8, QImage::Format_Mono,  QImage::Format_ARGB32_Premultiplied};
    for (QImage::Format format : formats) {
        SCOPED_TRACE(int(format));
        const QImage source = gradient(format);
        QDomDocument document;
        const QDomElement first = imageDataElement(document, source);
        EXPECT_EQ(first.attribute("width"), "64");
        EXPECT_EQ(first.attribute("height"), "48");
        ASSERT_TRUE(first.firstChild().isCDATASection());

        // Through the text of a whole document, as a file carries it.
        QDomDocument reparsed;
        // The document is printed with an indent of 1, so the test also covers that pretty
        // printing does not disturb the CDATA text.
        document.appendChild(first);
        ASSERT_TRUE(reparsed.setContent(document.toString(1)));
        QImage decoded;
        ASSERT_TRUE(decodeImageData(reparsed.documentElement(), decoded));
        // PNG stores straight alpha, so a premultiplied source is compared after both sides are
        // converted to ARGB32.
        if (format != QImage::Format_ARGB32_Premultiplied) {
            // The source's colour table is passed along so that a palette image is matched against
            // the same entries. A palette chosen by the conversion could order the colours
            // differently and fail the comparison.
            EXPECT_EQ(decoded.convertToFormat(source.format(), source.colorTable()), source);
        } else {
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32),
                      source.convertToFormat(QImage::Format_ARGB32));
        }

        QDomDocument again;
        // Encoding the decoded image again must give the same text, so repeated opening and saving
        // does not alter the data.
        const QDomElement second = imageDataElement(again, decoded);
        EXPECT_EQ(second.text(), first.text());
    }
}

// Pictures written before the encoding took the fastest levels (PNG and qCompress at their
// default levels) read as they did, and a picture written now reads to the same pixels.
TEST(PictData, ImageDataOfEitherEncodingReadsToTheSamePixels)
{
    QImage photo(301, 203, QImage::Format_RGB32);
    // The seed is fixed and the unsigned arithmetic wraps at 32 bits, so every run gets the same
    // image.
    quint32 seed = 12345u;
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give a noise of 0 to 15, which keeps the image from compressing as
            // well as a smooth gradient would.
            const int noise = int(seed >> 28);
            photo.setPixel(x, y, qRgb((x + noise) % 256, (y * 2 + noise) % 256, (x ^ y) % 256));
        }
    }
    QDomDocument document;
    QImage decoded;
    ASSERT_TRUE(decodeImageData(imageDataElement(document, photo), decoded));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), photo);

    QImage older;
    ASSERT_TRUE(
        decodeImageData(imageDataFromBytes(document, qCompress(pngBytes(photo), -1)), older));
    EXPECT_EQ(older.convertToFormat(QImage::Format_RGB32), photo);
}

// Decodes one element without the program's reader: Base64, the big-endian length, zlib, and
// the PNG signature and header chunk.
TEST(PictData, ImageDataMatchesAnIndependentDecoder)
{
    // Width and height differ, so that exchanged header fields would be caught below.
    const QImage source = gradient(QImage::Format_RGB32, 37, 21);
    QDomDocument document;
    const QDomElement element = imageDataElement(document, source);
    const QByteArray payload = QByteArray::fromBase64(element.text().toLatin1());
    // The prefix is read from the first four bytes next, so a shorter payload has to stop the test
    // here.
    ASSERT_GT(payload.size(), 4);

    // The prefix holds the unpacked size. Only three of its bytes are compared as Base64 below,
    // because three bytes fill four characters exactly, while the fourth shares its group with the
    // data that follows.
    const quint32 length = qFromBigEndian<quint32>(payload.constData());
    // The Base64 text starts with the encoding of the four length bytes.
    EXPECT_TRUE(element.text().startsWith(QString::fromLatin1(payload.left(3).toBase64())));

    QByteArray inflated(int(length), '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written, which must
    // equal the prefix.
    uLongf inflatedSize = length;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(inflated.data()), &inflatedSize,
                         reinterpret_cast<const Bytef *>(payload.constData() + 4),
                         uLong(payload.size() - 4)),
              Z_OK);
    ASSERT_EQ(inflatedSize, length);
    // qUncompress() expects the prefix and takes the whole payload, whereas zlib's own call above
    // had to skip those four bytes.
    EXPECT_EQ(qUncompress(payload), inflated);
    EXPECT_EQ(QImage::fromData(inflated, "PNG").convertToFormat(source.format()), source);
    EXPECT_TRUE(inflated.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    // The signature takes 8 bytes and the chunk length 4, so the type stands at 12, the width at
    // 16 and the height at 20.
    EXPECT_EQ(inflated.mid(12, 4), "IHDR");
    EXPECT_EQ(qFromBigEndian<quint32>(inflated.constData() + 16), 37u);
    EXPECT_EQ(qFromBigEndian<quint32>(inflated.constData() + 20), 21u);
}

TEST(PictData, DamagedImageDataFailsCleanly)
{
    const QByteArray goodPng = pngBytes(gradient());
    const QByteArray good = qCompress(goodPng);
    QByteArray lyingLength = good;
    qToBigEndian(quint32(0xFFFFFFF0u), lyingLength.data());
    QByteArray shortLength = good;
    qToBigEndian(quint32(10), shortLength.data()); // a hint only: the stream decides

    // The cases go from the outside in: prefix, zlib stream, PNG signature, then the header. Forty
    // bytes of PNG hold the 8-byte signature, the 25-byte header chunk and 7 bytes more, so the
    // size is known but no pixel data follows.
    const struct
    {
        const char *name;
        QByteArray payload;
        bool decodes;
    } cases[] = {
        {"good", good, true},
        {"length prefix smaller than the data", shortLength, true},
        {"empty", QByteArray(), false},
        {"length prefix only", good.left(4), false},
        {"length prefix claiming 4 GB", lyingLength, false},
        {"zlib stream cut short", good.left(good.size() / 2), false},
        {"not zlib", QByteArray(4, '\0') + "plain text, no zlib header", false},
        {"not a PNG", qCompress(QByteArray("GIF89a and then some bytes")), false},
        {"PNG cut after the header", qCompress(goodPng.left(40)), false},
        {"PNG claiming 100000 x 100000", qCompress(pngClaiming(100000, 100000)), false},
        {"PNG claiming 30000 x 30000 from a few bytes", qCompress(pngClaiming(30000, 30000)),
         false},
        {"PNG claiming 0 x 5", qCompress(pngClaiming(0, 5)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument document;
        // The image starts at a size that none of the payloads has, so its size tells afterwards
        // whether decoding touched it.
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        const bool decoded = decodeImageData(imageDataFromBytes(document, c.payload), image);
        EXPECT_EQ(decoded, c.decodes);
        // A failed decode leaves the image as it was.
        if (!c.decodes) {
            EXPECT_EQ(image.size(), QSize(3, 3));
        }
    }
    QImage image;
    EXPECT_FALSE(decodeImageData(QDomElement(), image));
}

TEST(PictData, BoundedUncompressNeverTrustsThePrefix)
{
    // Ten megabytes of zeros compress to about ten kilobytes: the bound follows the data.
    const QByteArray zeros(10 << 20, '\0');
    // An honest ratio of about 1000 to 1 must still be accepted, so the bound cannot be much
    // tighter than what zlib can reach.
    QByteArray out;
    ASSERT_TRUE(boundedUncompress(qCompress(zeros), out));
    EXPECT_EQ(out, zeros);

    QByteArray tiny = qCompress(QByteArray("abc"));
    // The few bytes that "abc" compresses to could never unpack to a gigabyte, so the claim is
    // refused.
    qToBigEndian(quint32(1u << 30), tiny.data());
    // The output still holds the ten megabytes of the first call. A failed call has to empty it,
    // unlike decodeImageData(), which leaves its image alone.
    EXPECT_FALSE(boundedUncompress(tiny, out));
    EXPECT_TRUE(out.isEmpty());
}

TEST(PictData, CropTakesTheIntersection)
{
    // Opaque, so that painting the crop does not round colours through premultiplication.
    const QImage source =
        gradient(QImage::Format_RGB32, 400, 200).convertToFormat(QImage::Format_ARGB32);
    for (quint32 code : {0x01000200u, 0x01000201u}) {
        SCOPED_TRACE(code);
        const vxGraphics picture = code == 0x01000200u ? PictData::create(source, 4, 4)
                                                       : BigPictData::create(source, 4, 4);
        // The rectangle is in document units and the picture covers 100 x 50 of them. What is left
        // is 90 x 40 units from (10, 10), or 360 x 160 pixels from (40, 40) at factor 4.
        const vxGraphics crop = PictData::cropped(picture, QRectF(10, 10, 1000, 1000));
        ASSERT_TRUE(crop);
        EXPECT_EQ(crop->classId(), code);
        EXPECT_EQ(PictData::hResolution(crop), 4.0);
        const QImage &image = PictData::image(crop);
        ASSERT_EQ(image.size(), QSize(360, 160));
        EXPECT_EQ(image.copy(), source.copy(40, 40, 360, 160));
    }
    // Outside the picture the crop is empty, not an error.
    const vxGraphics picture = PictData::create(source, 4, 4);
    EXPECT_TRUE(PictData::image(PictData::cropped(picture, QRectF(500, 500, 5, 5))).isNull());
}

TEST(PictData, LevelAndColorKeyMasks)
{
    QImage source(4, 1, QImage::Format_RGB32);
    // One value just below the range, one at its low end, one in the middle and one at its high
    // end.
    const int blues[] = {99, 100, 150, 200};
    for (int x = 0; x < 4; ++x)
        source.setPixel(x, 0, qRgb(1, 2, blues[x]));
    const vxGraphics picture = PictData::create(source, 2, 3);

    // The blue channel decides here, since red and green are below 100 in all four pixels. Inside
    // the range the mask climbs from black at 100 to white at 200; the pixel below the range is
    // white, not black.
    const vxGraphics level = PictData::levelMask(picture, 100, 200, 0);
    const QImage &mask = PictData::image(level);
    EXPECT_EQ(mask.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(mask.pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(mask.pixel(2, 0), 0xFF7F7F7Fu); // 50 * 255 / 100 truncated
    EXPECT_EQ(mask.pixel(3, 0), 0xFFFFFFFFu);
    // The mask keeps the factors of its picture, so it covers the same document area.
    EXPECT_EQ(PictData::vResolution(level), 3.0);

    // low == high: that one value is black.
    EXPECT_EQ(PictData::image(PictData::levelMask(picture, 150, 150, 0)).pixel(2, 0), 0xFF000000u);

    // The key colour has an alpha of 10 while the pixel is opaque, and they still match: alpha
    // plays no part in the comparison.
    const vxGraphics key = PictData::colorKeyMask(picture, QColor(1, 2, 150, 10), 0);
    const QImage &keyMask = PictData::image(key);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(keyMask.pixel(x, 0), x == 2 ? 0xFF000000u : 0xFFFFFFFFu) << x;

    // A blur radius softens the mask's edges.
    QImage half(20, 20, QImage::Format_RGB32);
    half.fill(Qt::white);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 10; ++x)
            half.setPixel(x, y, qRgb(0, 0, 0));
    }
    const QImage blurred =
        PictData::image(PictData::colorKeyMask(PictData::create(half, 1, 1), Qt::black, 3));
    // Column 10 is the first white one beside the black half. Unblurred it would be exactly 255,
    // so a value strictly between the ends shows that the blur reached it.
    const int edge = qGray(blurred.pixel(10, 10));
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
}

TEST(PictData, ColorsKeepTheMostFrequentFirst)
{
    QImage image(40, 10, QImage::Format_ARGB32);
    image.fill(0xFF000010u);
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 3; ++y)
            image.setPixel(x, y, 0xFF000020u);
    }
    // Gives one pixel its own colour. Of the 400 pixels, 279 then hold the first value, 120 the
    // second and 1 the third, which is the order expected below. Its alpha of 0x80 must be kept in
    // the listed value.
    image.setPixel(0, 9, 0x80000030u);
    const vxGraphics picture = PictData::create(image, 1, 1);
    EXPECT_EQ(PictData::colors(picture), QVector<quint32>({0xFF000010u, 0xFF000020u, 0x80000030u}));

    // Row 0 holds 300 different colours. Row 1 repeats the first ten and adds 290 new ones, so
    // there are 590 colours in all and only ten occur twice.
    QImage many(300, 2, QImage::Format_RGB32);
    for (int x = 0; x < 300; ++x) {
        many.setPixel(x, 0, qRgb(x % 256, x / 256, 1));
        many.setPixel(x, 1, qRgb(x % 256, x / 256, x < 10 ? 1 : 2));
    }
    const vxGraphics manyPicture = PictData::create(many, 1, 1);
    // The count is that of the kept list, which stops at 255, and not the 590 colours in the
    // image.
    EXPECT_EQ(PictData::countColors(manyPicture), 255);
    const QVector<quint32> &kept = PictData::colors(manyPicture);
    ASSERT_EQ(kept.size(), 255);
    // The ten colours that occur twice come first.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(qBlue(kept.at(i)), 1) << i;
}

TEST(PictData, BlurredCopyExtractsAChannel)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(0xFF123456u);
    const vxGraphics picture = PictData::create(image, 5, 5);
    // Channels 1, 2 and 3 pick red, green and blue; -7 gives the same result as 3.
    const struct
    {
        int channel;
        quint32 grey;
    } cases[] = {{1, 0x12}, {2, 0x34}, {3, 0x56}, {-7, 0x56}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.channel);
        const vxGraphics copy = PictData::blurredCopy(picture, qMakePair(c.channel, 0));
        // Multiplying by 0x010101 repeats the grey in all three channels: 0x12 becomes 0x121212.
        EXPECT_EQ(PictData::image(copy).pixel(1, 1), 0xFF000000u | c.grey * 0x010101u);
        // The pair is stored as it was asked for, so -7 stays -7 even though the pixels are those
        // of channel 3.
        EXPECT_EQ(PictData::processing(copy), qMakePair(c.channel, 0));
        // The source has factor 5, but the copy falls back to 1; the masks above keep theirs.
        EXPECT_EQ(PictData::hResolution(copy), 1.0);
    }
    EXPECT_EQ(PictData::image(picture).pixel(0, 0), 0xFF123456u); // the source is untouched
    // Channel 0 extracts nothing, so the copy keeps its colours.
    const vxGraphics none = PictData::blurredCopy(picture, qMakePair(0, 0));
    EXPECT_EQ(PictData::image(none).pixel(0, 0), 0xFF123456u);
}

TEST(PictData, UniformLooksAtEveryTenthPixel)
{
    // With steps of ten, the columns and rows looked at are 0, 10 and 20, which makes nine pixels
    // out of 625.
    QImage image(25, 25, QImage::Format_ARGB32);
    image.fill(0xFF808080u);
    const vxGraphics picture = PictData::create(image, 1, 1);
    EXPECT_TRUE(PictData::isUniform(picture));

    const struct
    {
        int x;
        int y;
        quint32 value;
        bool uniform;
    } cases[] = {
        {5, 5, 0xFF000000u, true},    // not sampled
        {10, 20, 0xFF000000u, false}, // sampled
        {20, 0, 0x00808080u, true},   // alpha is not compared
    };
    for (const auto &c : cases) {
        // Each case starts again from the uniform image, so that the changes do not add up.
        QImage changed = image;
        changed.setPixel(c.x, c.y, c.value);
        // The picture object is reused, so the answer has to follow the new image and not one
        // worked out earlier.
        PictData::setImage(picture, changed);
        EXPECT_EQ(PictData::isUniform(picture), c.uniform) << c.x << "," << c.y;
    }
    EXPECT_FALSE(PictData::isUniform(vxGraphics()));
}

TEST(PictData, BigPictureStaysInPlaceAndIsNeverHit)
{
    // The size is rounded to whole pixels, 10.4 to 10 and 7.6 to 8, and the new image is filled
    // with opaque white.
    const vxGraphics picture = BigPictData::create(QSizeF(10.4, 7.6), QImage::Format_ARGB32, 1, 1);
    auto *p = picture.as<BigPictData>();
    EXPECT_EQ(PictData::image(picture).size(), QSize(10, 8));
    EXPECT_EQ(PictData::image(picture).pixel(3, 3), 0xFFFFFFFFu);

    // A transform set from outside is ignored, while translate() below does move the picture.
    p->setTransform(QTransform::fromTranslate(5, 5));
    EXPECT_TRUE(p->transform().isIdentity());
    p->translate(2, 3);
    EXPECT_EQ(p->transform(), QTransform::fromTranslate(2, 3));

    HitRecord record;
    record.distance = 1000;
    EXPECT_FALSE(p->hitTest(QPointF(1, 1), record));
    EXPECT_FALSE(record.object);

    // Cleared first, because the steps above may have marked the picture already. The opacity is
    // still the default 1.0, so setting 1.0 changes nothing.
    p->updateState = 0;
    PictData::setOpacity(picture, 1.0);
    EXPECT_EQ(p->updateState, 0); // unchanged value: not marked
    PictData::setOpacity(picture, 0.5);
    EXPECT_EQ(p->updateState, UpdateChanged);
}

// A layer's picture from a file the program did not write is a plain PictData: the canvas shows
// it as it shows the program's own.
TEST(PictData, BothPictureClassesDrawWithTheirOpacity)
{
    QImage black(4, 4, QImage::Format_ARGB32);
    black.fill(Qt::black);
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big ? "BigPictData" : "PictData");
        // 8 x 8 document units
        const vxGraphics picture =
            big ? BigPictData::create(black, 0.5, 0.5) : PictData::create(black, 0.5, 0.5);
        PictData::setOpacity(picture, 0.5);

        // The painter has no transform, so one document unit is one target pixel: the picture
        // covers 0 to 8, pixel (7, 7) lies inside and (9, 9) outside.
        QImage target(10, 10, QImage::Format_ARGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        DrawContext context;
        context.painter = &painter;
        picture.as<GraphicsBaseData>()->draw(context);
        // Checked before end(): drawing must put the painter's opacity back, or whatever is drawn
        // next would be faded too.
        EXPECT_EQ(painter.opacity(), 1.0);
        painter.end();
        // Black at half opacity over white gives 127.5, and the tolerance of 2 allows for
        // rounding.
        EXPECT_NEAR(qGray(target.pixel(7, 7)), 128, 2);
        EXPECT_EQ(target.pixel(9, 9), 0xFFFFFFFFu);

        DrawContext noPainter;
        picture.as<GraphicsBaseData>()->draw(noPainter); // nothing to draw on: nothing happens

        // The canvas's overlay pass, which walks the model again for its marks, leaves it out.
        QImage overlaid(10, 10, QImage::Format_ARGB32);
        overlaid.fill(Qt::white);
        QPainter overlayPainter(&overlaid);
        DrawContext overlay;
        overlay.painter = &overlayPainter;
        overlay.maskOverlay = true;
        picture.as<GraphicsBaseData>()->draw(overlay);
        overlayPainter.end();
        EXPECT_EQ(overlaid.pixel(7, 7), 0xFFFFFFFFu);
    }
}

TEST(PictData, ThumbnailPutsPixelsAtTheirDocumentPlace)
{
    QImage red(5, 5, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const vxGraphics picture = PictData::create(red, 0.5, 0.5); // 10 x 10 units
    // The target is larger than the picture's 10 x 10 units, so a thumbnail stretched over the
    // whole target would colour pixel (15, 15).
    QImage target(20, 20, QImage::Format_ARGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    picture.as<PictData>()->paintThumbnail(painter, QRectF());
    painter.end();
    EXPECT_EQ(target.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(15, 15), 0xFFFFFFFFu);
}

TEST(PictData, ClonedThroughXmlKeepsClassAndPixels)
{
    const vxGraphics picture = BigPictData::create(gradient(), 2, 2);
    picture.as<PictData>()->caption = "page";
    const vxGraphics copy = cloneObject(picture);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->classId(), 0x01000201u);
    EXPECT_EQ(copy->caption, "page");
    // The gradient has varying alpha, so equality also shows that transparency survives the copy.
    EXPECT_EQ(PictData::image(copy), PictData::image(picture));
}

namespace {

// What one attempt at a stream record gave. The flag stays false when either the header or the
// object fails, so check it before using the object.
struct PictureRead
{
    bool read = false;
    vxGraphics object;
    qint64 position = 0;
};

PictureRead readPictureRecord(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ObjStreamReader reader(&buffer);
    PictureRead result;
    if (reader.readHeader())
        result.read = reader.readObject(result.object);
    // Taken after failures as well. For a good record it shows whether the reader consumed exactly
    // its bytes, on which reading the following record depends.
    result.position = buffer.pos();
    return result;
}

} // namespace

TEST(PictData, OlderStreamPicture)
{
    const QImage source = gradient(QImage::Format_RGB32, 6, 5);
    const QByteArray bmp = bmpBytes(source);
    // Returns the builder unfinished, so that the caller can ask for its size before finishing it.
    // The two floats are the picture's position.
    auto build = [](const QByteArray &tail) {
        StreamBuilder s;
        s.record(StreamClasses::Pict, -1).float32(3).float32(-4).raw(tail);
        return s;
    };

    StreamBuilder whole = build(bmp);
    // Measured before finish() gets the class table, so it marks the end of the picture's own
    // record.
    const int end = whole.size();
    const PictureRead read = readPictureRecord(whole.finish(StreamClasses::table()));
    ASSERT_TRUE(read.read);
    ASSERT_EQ(read.object->classId(), 0x01000200u);
    auto *p = read.object.as<PictData>();
    EXPECT_EQ(p->transform(), QTransform::fromTranslate(3, -4));
    EXPECT_EQ(PictData::image(read.object).convertToFormat(QImage::Format_RGB32), source);
    // In this format the width comes from the bitmap's pixels; an XML element without the
    // attribute gives 1.
    EXPECT_EQ(p->width, 6.0);
    EXPECT_EQ(read.position, end); // the next record starts right after the bitmap

    // A bitmap that does not decode leaves the picture empty; one cut short fails the record.
    QByteArray garbled = bmp;
    // The BMP file header takes 14 bytes, so this spoils only the info header behind it and leaves
    // the total length as it was.
    garbled.replace(14, 4, QByteArray(4, '\x7f')); // info header size
    // The line is drawn between content and length: bytes that are all there but make no image
    // cost only the image, while bytes that run out cost the record.
    const struct
    {
        const char *name;
        QByteArray tail;
        bool read;
    } cases[] = {
        {"no bitmap", QByteArray(), true},
        {"undecodable bitmap", garbled, true},
        {"bitmap cut short", bmp.left(bmp.size() - 3), false},
        {"offset cut short", QByteArray("\0\0", 2), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StreamBuilder s;
        s.record(StreamClasses::Pict, -1);
        // The second offset has only two of its four bytes here, so the data ends in the middle of
        // a number.
        if (qstrcmp(c.name, "offset cut short") == 0)
            s.float32(1).raw(c.tail);
        else
            s.float32(1).float32(2).raw(c.tail);
        const PictureRead r = readPictureRecord(s.finishBare());
        EXPECT_EQ(r.read, c.read);
        if (r.read) {
            EXPECT_TRUE(PictData::image(r.object).isNull());
        }
    }
}

TEST(PictData, OlderStreamBigPicture)
{
    const QImage source = gradient(QImage::Format_RGB32, 5, 3);
    // Lays the fields out in reading order: position, factors, size, text, link, two flag bytes,
    // bitmap length and bitmap. The length is passed separately from the bytes so that a case can
    // declare a wrong one.
    auto build = [](const QByteArray &bitmap, qint32 declaredLength, quint8 present) {
        StreamBuilder s;
        s.record(StreamClasses::BigPict, -1).float32(1).float32(2);
        s.float32(4).float32(2).float32(20).float32(30).string("notes").byte(present);
        // The linked object is in the stream only when the byte before it is not 0; the reader
        // must follow the same rule or everything after it shifts.
        if (present)
            s.group(
                StreamClasses::Group, -2, 0, [](StreamBuilder &) {}, "linked");
        s.byte(1).byte(0).int32(declaredLength).raw(bitmap);
        return s.finish(StreamClasses::table());
    };

    const QByteArray bmp = bmpBytes(source);
    const PictureRead read = readPictureRecord(build(bmp, bmp.size(), 1));
    ASSERT_TRUE(read.read);
    ASSERT_EQ(read.object->classId(), 0x01000201u);
    const auto *p = read.object.as<BigPictData>();
    EXPECT_EQ(p->transform(), QTransform::fromTranslate(1, 2));
    EXPECT_EQ(p->h_resolution, 4.0);
    EXPECT_EQ(p->v_resolution, 2.0);
    // The size is the recorded 20 x 30, not the 5 x 3 pixels of the bitmap, unlike the plain
    // picture above.
    EXPECT_EQ(p->width, 20.0);
    EXPECT_EQ(p->height, 30.0);
    EXPECT_EQ(p->streamText, "notes");
    ASSERT_TRUE(p->streamObject);
    EXPECT_EQ(p->streamObject->caption, "linked");
    EXPECT_TRUE(p->streamFlag);
    EXPECT_EQ(PictData::image(read.object).convertToFormat(QImage::Format_RGB32), source);

    // A BMP claiming 30000 x 30000 pixels in a few bytes is not decoded, but the record is read.
    QByteArray huge = bmp;
    // The size is given explicitly because the text contains zero bytes, at which the constructor
    // would otherwise stop.
    const QByteArray side("\x30\x75\0\0", 4); // 30000, little-endian
    // Offsets 18 and 22 are width and height in a BMP. Four bytes replace four, so the length and
    // all later offsets stay the same.
    huge.replace(18, 4, side).replace(22, 4, side);
    // Success of the record and presence of an image are judged apart. A wrong length fails the
    // record, because its end cannot be found; a right length around useless bytes costs only the
    // image.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool read;
        bool image;
    } cases[] = {
        {"no link", build(bmp, bmp.size(), 0), true, true},
        {"bitmap length beyond the data", build(bmp, 0x7ffffff0, 0), false, false},
        {"negative bitmap length", build(bmp, -1, 0), false, false},
        {"bitmap claiming a huge size", build(huge, huge.size(), 0), true, false},
        {"bitmap that is not a bitmap", build("hello", 5, 0), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureRead r = readPictureRecord(c.bytes);
        EXPECT_EQ(r.read, c.read);
        if (r.read) {
            EXPECT_EQ(!PictData::image(r.object).isNull(), c.image);
        }
    }
}

TEST(PictData, BigPictureDropsALinkToARecordAroundIt)
{
    // A group whose picture links back to the group: keeping the link would keep both alive.
    StreamBuilder s;
    // The outer group has one child, the picture. The picture's link is a record with reference 0,
    // which points back at the group still being read.
    s.group(StreamClasses::Group, -1, 1, [](StreamBuilder &g) {
        g.record(StreamClasses::BigPict, -1).float32(0).float32(0).float32(1).float32(1);
        g.float32(1).float32(1).string("").byte(1).record(StreamClasses::Group, 0);
        // A bitmap length of 0 is valid, so nothing but the link is unusual in this record.
        g.byte(0).byte(0).int32(0);
    });
    const PictureRead read = readPictureRecord(s.finish(StreamClasses::table()));
    ASSERT_TRUE(read.read);
    // Only the link is dropped; the picture itself must still be a child of the group.
    ASSERT_EQ(read.object.as<GraphicsGroupData>()->childCount(), 1);
    const vxGraphics child = read.object.as<GraphicsGroupData>()->childAt(0);
    EXPECT_FALSE(child.as<BigPictData>()->streamObject);
    read.object->dispose();
}
