#include "model/PictData.h"

#include "model/DeferredImageTexts.h"
#include "model/EncodedImageCache.h"
#include "model/ImageBlur.h"
#include "model/ImageTextsAside.h"
#include "model/ObjStreamReader.h"
#include "model/PictureMeasure.h"
#include "model/XmlIoContext.h"

#include <QBuffer>
#include <QDebug>
#include <QDomCDATASection>
#include <QDomDocument>
#include <QHash>
#include <QIODevice>
#include <QPainter>
#include <QPolygonF>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Deflate cannot expand one input byte into more than about 1032 output bytes.
constexpr qint64 maxDeflateRatio = 1032;
constexpr qint64 maxUncompressedSize = qint64(1) << 30;

// A double from a file or a caller turned into an int without undefined behaviour.
int clampToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(qBound(-2147483647.0, value, 2147483647.0));
}

QImage as32Bit(const QImage &image)
{
    return image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

// The shared part of the two mask builders: every pixel of a 32-bit copy of the source is
// replaced by what the rule makes of the source pixel.
template <class Rule>
vxGraphics makeMask(const PictData &source, const QImage &pixels, int blurRadius, Rule rule)
{
    QImage mask = as32Bit(pixels).copy();
    for (int y = 0; y < mask.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(mask.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            line[x] = rule(line[x]);
    }
    if (blurRadius > 0)
        mask = blurImage(mask, mask.rect(), blurRadius, false);
    return PictData::create(mask, source.h_resolution, source.v_resolution);
}

enum class BitmapRead { Absent, Cut, Read };

// A BMP image stored whole in the stream: its file header says how long it is. Older writers
// that left that length 0 are measured from the info header instead. A bitmap whose bytes are
// all there but do not decode still counts as read, so the records after it stay in step.
BitmapRead readStreamBitmap(ObjStreamReader &reader, QImage &image)
{
    QIODevice *device = reader.device();
    const QByteArray head = device->peek(54);
    if (head.size() < 54 || !head.startsWith("BM"))
        return BitmapRead::Absent;
    const qint64 fileSize = qFromLittleEndian<quint32>(head.constData() + 2);
    const qint64 dataOffset = qFromLittleEndian<quint32>(head.constData() + 10);
    const qint64 pixelWidth = qAbs(qint64(qFromLittleEndian<qint32>(head.constData() + 18)));
    const qint64 pixelHeight = qAbs(qint64(qFromLittleEndian<qint32>(head.constData() + 22)));
    const qint64 bitCount = qFromLittleEndian<quint16>(head.constData() + 28);
    const quint32 compression = qFromLittleEndian<quint32>(head.constData() + 30);
    const qint64 imageSize = qFromLittleEndian<quint32>(head.constData() + 34);

    qint64 length = fileSize;
    if (length < 54) {
        if (imageSize > 0)
            length = dataOffset + imageSize;
        else if ((compression == 0 || compression == 3) && pixelWidth <= maxImageSide)
            length = dataOffset + (pixelWidth * bitCount + 31) / 32 * 4 * pixelHeight;
        else
            return BitmapRead::Cut;
    }
    QByteArray bytes;
    if (!reader.readBytes(length, bytes))
        return BitmapRead::Cut;
    loadBoundedImage(bytes, "BMP", image);
    return BitmapRead::Read;
}

} // namespace

namespace {

// Compressed bytes handed to the inflater a block at a time.
class CompressedSource
{
public:
    virtual ~CompressedSource() = default;
    // The number of bytes in all.
    virtual qint64 size() const = 0;
    // The next bytes, at most `room`; 0 at the end.
    virtual int read(char *to, int room) = 0;
};

class PlainBytes : public CompressedSource
{
public:
    explicit PlainBytes(const QByteArray &bytes) : data(bytes) {}
    qint64 size() const override { return data.size(); }
    int read(char *to, int room) override
    {
        const int n = int(qMin<qint64>(room, data.size() - at));
        memcpy(to, data.constData() + at, size_t(n));
        at += n;
        return n;
    }

private:
    const QByteArray &data;
    qint64 at = 0;
};

// A picture's Base64 text, a piece at a time: held whole (an element's own text), or read from
// a range of the project file where the tree holds only a marker for it, so that the text never
// stands whole in memory beside the picture it decodes to.
class Base64Text
{
public:
    explicit Base64Text(const QByteArray &text) : whole(text), length(text.size()) {}
    Base64Text(QIODevice *device, qint64 offset, qint64 size)
        : file(device), start(offset), length(size)
    {}

    void rewind() { at = 0; }
    // The next piece; empty at the end, or where the file gives no more.
    QByteArray next()
    {
        if (at >= length)
            return QByteArray();
        if (!file) {
            at = length;
            return QByteArray::fromRawData(whole.constData(), whole.size());
        }
        QByteArray piece;
        if (file->seek(start + at))
            piece = file->read(qMin<qint64>(pieceSize, length - at));
        // A file changed under the reader ends the text where it fails.
        at = piece.isEmpty() ? length : at + piece.size();
        return piece;
    }

private:
    static constexpr qint64 pieceSize = 256 * 1024;
    QByteArray whole;
    QIODevice *file = nullptr;
    qint64 start = 0;
    qint64 length = 0;
    qint64 at = 0;
};

// The bytes of Base64 text decoded as QByteArray::fromBase64 decodes them (characters outside
// the alphabet are passed by), a block at a time: a picture's compressed bytes never stand in
// memory whole beside its text and its PNG.
class Base64Bytes : public CompressedSource
{
public:
    explicit Base64Bytes(Base64Text &base64) : text(base64)
    {
        qint64 digits = 0;
        text.rewind();
        for (QByteArray piece = text.next(); !piece.isEmpty(); piece = text.next()) {
            for (const char c : qAsConst(piece))
                digits += value(uchar(c)) >= 0;
        }
        total = digits * 6 / 8;
        rewind();
    }
    void rewind()
    {
        text.rewind();
        piece = QByteArray();
        at = 0;
        bits = 0;
        count = 0;
    }
    qint64 size() const override { return total; }
    int read(char *to, int room) override
    {
        int n = 0;
        while (n < room) {
            if (at == piece.size()) {
                piece = text.next();
                at = 0;
                if (piece.isEmpty())
                    break;
            }
            const auto *in = reinterpret_cast<const uchar *>(piece.constData());
            const int end = piece.size();
            while (n < room && at < end) {
                const int d = value(in[at++]);
                if (d < 0)
                    continue;
                bits = (bits << 6) | uint(d);
                count += 6;
                if (count >= 8) {
                    count -= 8;
                    to[n++] = char(bits >> count);
                    bits &= (1u << count) - 1;
                }
            }
        }
        return n;
    }

private:
    static int value(uchar c)
    {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    }

    Base64Text &text;
    QByteArray piece;
    qint64 total = 0;
    int at = 0;
    uint bits = 0;
    int count = 0;
};

// Inverts qCompress a piece at a time without trusting its length prefix: the output may grow
// only as far as a zlib stream of the source's size can expand.
class BoundedInflater
{
public:
    explicit BoundedInflater(CompressedSource &compressed) : source(compressed)
    {
        const qint64 size = source.size();
        char head[4];
        if (size < 4 || source.read(head, 4) != 4)
            return;
        expected = qFromBigEndian<quint32>(head);
        limit = qMin(maxUncompressedSize, (size - 4) * maxDeflateRatio + 1024);
        if (expected > limit)
            return;
        ready = inflateInit(&stream) == Z_OK;
    }
    ~BoundedInflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    BoundedInflater(const BoundedInflater &) = delete;
    BoundedInflater &operator=(const BoundedInflater &) = delete;

    // False when the prefix claims more than the limit, or zlib cannot start.
    bool isReady() const { return ready; }
    // The size the prefix claims, checked against the limit only.
    qint64 expectedSize() const { return expected; }
    qint64 limitSize() const { return limit; }
    // At most `room` bytes; 0 once the stream ended, -1 when it is damaged or would pass the
    // limit.
    int read(char *to, int room)
    {
        if (!ready || failed)
            return -1;
        if (ended)
            return 0;
        room = int(qMin<qint64>(room, limit - produced));
        if (room <= 0) {
            failed = true;
            return -1;
        }
        for (;;) {
            if (stream.avail_in == 0) {
                stream.next_in = reinterpret_cast<Bytef *>(block);
                stream.avail_in = uInt(source.read(block, int(sizeof block)));
            }
            stream.next_out = reinterpret_cast<Bytef *>(to);
            stream.avail_out = uInt(room);
            const int result = inflate(&stream, Z_NO_FLUSH);
            const int n = room - int(stream.avail_out);
            produced += n;
            if (result == Z_STREAM_END) {
                ended = true;
                return n;
            }
            if (result != Z_OK && !(result == Z_BUF_ERROR && stream.avail_out == 0)) {
                failed = true;
                return -1;
            }
            if (n > 0)
                return n;
        }
    }

private:
    CompressedSource &source;
    z_stream stream = {};
    char block[64 * 1024];
    qint64 expected = 0;
    qint64 limit = 0;
    qint64 produced = 0;
    bool ready = false;
    bool failed = false;
    bool ended = false;
};

bool boundedUncompress(CompressedSource &source, QByteArray &out)
{
    out.clear();
    BoundedInflater inflater(source);
    if (!inflater.isReady())
        return false;
    out.resize(int(qMax<qint64>(inflater.expectedSize(), 64)));
    qint64 produced = 0;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= inflater.limitSize())
                break;
            out.resize(int(qMin<qint64>(inflater.limitSize(), qint64(out.size()) * 2)));
        }
        const int n = inflater.read(out.data() + produced, int(out.size() - produced));
        if (n < 0)
            break;
        produced += n;
        if (n == 0) {
            out.resize(int(produced));
            return true;
        }
    }
    out.clear();
    return false;
}

// The PNG of an "ImageData" text, inflated as the picture decoder reads it. It seeks as a file
// does (back to the start by inflating again), so that the decoder treats it as it treats the
// PNG's bytes in memory.
class InflatedPng : public QIODevice
{
public:
    InflatedPng(Base64Bytes &compressed, qint64 pngSize) : source(compressed), total(pngSize)
    {
        restart();
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return total; }
    bool seek(qint64 pos) override
    {
        if (pos < 0 || pos > total || !QIODevice::seek(pos))
            return false;
        if (pos < inflated)
            restart();
        char skipped[4096];
        while (inflated < pos) {
            const int n =
                inflater->read(skipped, int(qMin<qint64>(sizeof skipped, pos - inflated)));
            if (n <= 0)
                return false;
            inflated += n;
        }
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 n = 0;
        while (n < maxSize) {
            const int got = inflater->read(data + n, int(qMin<qint64>(maxSize - n, 1 << 20)));
            if (got < 0)
                return n > 0 ? n : -1;
            if (got == 0)
                break;
            n += got;
        }
        inflated += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void restart()
    {
        inflater.reset();
        source.rewind();
        inflater = std::make_unique<BoundedInflater>(source);
        inflated = 0;
    }

    Base64Bytes &source;
    std::unique_ptr<BoundedInflater> inflater;
    qint64 total = 0;
    qint64 inflated = 0;
};

// Decodes the PNG inflated from the text twice over, never whole in memory: the first pass
// measures it (and finds a damaged stream), the second decodes what was measured.
enum class TextDecode { Decoded, Damaged, NotDecoded };
TextDecode decodePngText(Base64Text &text, QImage &image)
{
    Base64Bytes source(text);
    PngStreamMeasure walk;
    qint64 pngSize = 0;
    {
        BoundedInflater inflater(source);
        char piece[64 * 1024];
        for (;;) {
            const int n = inflater.read(piece, int(sizeof piece));
            if (n < 0)
                return TextDecode::Damaged;
            if (n == 0)
                break;
            walk.feed(piece, n);
            pngSize += n;
        }
    }
    const PictureMeasure measure = walk.finish(PictureBounds{maxImageSide, maxImagePixels});
    if (!measure.taken() || measure.format != "png")
        return TextDecode::NotDecoded;
    InflatedPng png(source, pngSize);
    if (!png.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return TextDecode::NotDecoded;
    return decodeMeasuredPicture(png, measure, image) ? TextDecode::Decoded
                                                      : TextDecode::NotDecoded;
}

} // namespace

bool boundedUncompress(const QByteArray &data, QByteArray &out)
{
    PlainBytes source(data);
    return boundedUncompress(source, out);
}

bool boundedUncompressBase64(const QByteArray &base64, QByteArray &out)
{
    Base64Text text(base64);
    Base64Bytes source(text);
    return boundedUncompress(source, out);
}

bool loadBoundedImage(const QByteArray &data, const char *format, QImage &image)
{
    const PictureMeasure measure =
        measurePicture(data, PictureBounds{maxImageSide, maxImagePixels});
    // Bytes of another format than the record says are not a picture of the record.
    return measure.taken() && measure.format == QByteArray(format).toLower() &&
           decodeMeasuredPicture(data, measure, image);
}

namespace {

// The text of an "ImageData" element: PNG, qCompress, Base64. A first save of a large picture is
// mostly this encoding. The PNG is deflated at zlib's fastest level: the default level takes
// three to four times as long for a text about a seventh shorter on a photograph. Deflated
// bytes leave nothing for qCompress to gain, so its stream stores them (level 0), which every
// reader inflates alike.
QByteArray imageDataText(const QImage &image)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Qt's PNG writer takes its zlib level from the quality: (100 - quality) * 9 / 91.
        image.save(&buffer, "PNG", 80);
    }
    const QByteArray compressed = qCompress(png, 0);
    png.clear();
    return compressed.toBase64();
}

} // namespace

void encodeImageData(QDomElement &element, QDomDocument &document, const QImage &image,
                     const XmlIoContext *context)
{
    element.setAttribute(QStringLiteral("width"), image.width());
    element.setAttribute(QStringLiteral("height"), image.height());
    QDomCDATASection section = document.createCDATASection(QString());
    element.appendChild(section);
    // A picture that was saved before as it is now is not compressed again.
    const QByteArray text = EncodedImageCache::encoded(image, "ImageData", imageDataText);
    if (DeferredImageTexts *keeper = DeferredImageTexts::keeperFor(context)) {
        keeper->keep(section, text);
    } else {
        section.appendData(QString::fromLatin1(text));
    }
    if (context)
        context->reportWork(XmlIoContext::pictureUnits(image));
}

bool decodeImageData(const QDomElement &element, QImage &image, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (element.isNull())
        return fail(QStringLiteral("it holds no picture data"));
    TextDecode decoded = TextDecode::NotDecoded;
    {
        QIODevice *file = nullptr;
        qint64 offset = 0;
        qint64 length = 0;
        if (ImageTextsAside::fileRangeOf(element, file, offset, length)) {
            Base64Text text(file, offset, length);
            decoded = decodePngText(text, image);
        } else {
            Base64Text text(element.text().toLatin1());
            decoded = decodePngText(text, image);
        }
    }
    if (decoded == TextDecode::Decoded)
        return true;
    if (decoded == TextDecode::Damaged)
        return fail(QStringLiteral("its compressed data is damaged"));
    // The size the writer noted beside the data tells a picture too large to open from a
    // damaged one; the PNG's own header was checked by the load.
    const qint64 w = element.attribute(QStringLiteral("width")).toLongLong();
    const qint64 h = element.attribute(QStringLiteral("height")).toLongLong();
    if (w > maxImageSide || h > maxImageSide || w * h > maxImagePixels)
        return fail(
            QStringLiteral("it is %1 x %2 pixels, larger than can be opened").arg(w).arg(h));
    return fail(QStringLiteral("its PNG data is damaged or larger than can be opened"));
}

PictData::PictData() = default;
PictData::~PictData() = default;

QRectF PictData::boundingRect() const
{
    return boundsFor(pixels.size(), h_resolution, v_resolution);
}

QRectF PictData::boundsFor(const QSize &pixels, double hFactor, double vFactor)
{
    if (pixels.isEmpty())
        return QRectF(0, 0, 0, 0);
    if (hFactor == 0.0 || vFactor == 0.0)
        return QRectF(0, 0, pixels.width(), pixels.height());
    return QRectF(0, 0, pixels.width() / hFactor, pixels.height() / vFactor);
}

void PictData::imageReplaced()
{
    // An image given to a picture that did not decode replaces what the file held.
    if (!pixels.isNull()) {
        undecoded = false;
        undecodedData = QDomDocument();
        undecodedWhy.clear();
    }
    colorList.clear();
    updatePixelTransform();
}

static void initPicture(PictData *picture, const QImage &image, double hFactor, double vFactor)
{
    PictData::image(vxGraphics(picture)) = image;
    picture->width = image.width();
    picture->height = image.height();
    picture->h_resolution = hFactor;
    picture->v_resolution = vFactor;
    picture->updatePixelTransform();
}

vxGraphics PictData::create(const QImage &image, double hFactor, double vFactor)
{
    vxGraphics handle(new PictData);
    initPicture(handle.as<PictData>(), image, hFactor, vFactor);
    return handle;
}

QImage &PictData::image(const vxGraphics &picture)
{
    // Readers ask with whatever handle they hold; a missing picture reads as an empty image.
    static QImage none;
    return picture ? picture.as<PictData>()->pixels : none;
}

double PictData::hResolution(const vxGraphics &picture)
{
    return picture ? picture.as<PictData>()->h_resolution : 1.0;
}

double PictData::vResolution(const vxGraphics &picture)
{
    return picture ? picture.as<PictData>()->v_resolution : 1.0;
}

QPair<int, int> PictData::processing(const vxGraphics &picture)
{
    if (!picture)
        return qMakePair(0, 0);
    const auto *p = picture.as<PictData>();
    return qMakePair(p->proc_rgb, p->proc_blur);
}

int PictData::pixelWidth(const vxGraphics &picture)
{
    return picture ? clampToInt(picture.as<PictData>()->width) : 0;
}

QPixmap PictData::pixmap(const vxGraphics &picture)
{
    return picture ? QPixmap::fromImage(picture.as<PictData>()->pixels) : QPixmap();
}

int PictData::dpi(const vxGraphics &picture)
{
    return picture ? clampToInt(picture.as<PictData>()->h_resolution * 72) : 72;
}

QSize PictData::sizeMm(const vxGraphics &picture)
{
    const int d = dpi(picture);
    if (!picture || d <= 0)
        return QSize();
    const QImage &pixels = picture.as<PictData>()->pixels;
    return QSize(clampToInt(pixels.width() * 25.4 / d), clampToInt(pixels.height() * 25.4 / d));
}

QTransform PictData::pixelTransform(const vxGraphics &picture)
{
    return picture ? picture.as<PictData>()->pixelMap : QTransform();
}

void PictData::setImage(const vxGraphics &picture, const QImage &image)
{
    if (!picture)
        return;
    auto *p = picture.as<PictData>();
    p->pixels = image;
    p->imageReplaced();
}

void PictData::setResolution(const vxGraphics &picture, double factor)
{
    if (!picture)
        return;
    auto *p = picture.as<PictData>();
    p->h_resolution = factor;
    p->v_resolution = factor;
    p->updatePixelTransform();
}

void PictData::setOpacity(const vxGraphics &picture, double value)
{
    if (!picture)
        return;
    auto *p = picture.as<PictData>();
    if (p->opacity == value)
        return;
    p->opacity = value;
    p->markChanged();
}

void PictData::setAlphaChannel(const vxGraphics &picture, const QImage &alpha)
{
    if (!picture)
        return;
    auto *p = picture.as<PictData>();
    p->pixels.setAlphaChannel(alpha);
    p->colorList.clear();
    p->markChanged();
}

void PictData::fill(const vxGraphics &picture, const QColor &color)
{
    if (!picture)
        return;
    auto *p = picture.as<PictData>();
    p->pixels.fill(color);
    p->colorList.clear();
}

void PictData::updatePixelTransform()
{
    const QRectF b = boundingRect();
    const QRect p = pixels.rect();
    const QPolygonF from({b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()});
    const QPolygonF to({QPointF(p.topLeft()), QPointF(p.topRight()), QPointF(p.bottomRight()),
                        QPointF(p.bottomLeft())});
    QTransform map;
    if (!QTransform::quadToQuad(from, to, map))
        map.reset();
    pixelMap = map;
}

void PictData::postUpdate()
{
    updatePixelTransform();
}

void PictData::paintThumbnail(QPainter &painter, const QRectF &)
{
    if (pixels.isNull())
        return;
    bool invertible = false;
    const QTransform toDocument = pixelMap.inverted(&invertible);
    if (!invertible)
        return;
    painter.save();
    painter.setTransform(toDocument * painter.transform());
    painter.drawImage(QPointF(0, 0), pixels);
    painter.restore();
}

void PictData::draw(DrawContext &context)
{
    QPainter *painter = context.painter;
    // The canvas's overlay pass walks the model again for its marks: a picture among the
    // objects drawn there too would show at twice its opacity.
    if (!painter || !painter->isActive() || pixels.isNull() || context.maskOverlay)
        return;
    const double previous = painter->opacity();
    painter->setOpacity(opacity);
    painter->drawImage(boundingRect(), pixels);
    painter->setOpacity(previous);
}

void PictData::writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context)
{
    GraphicsBaseData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("h_resolution"), h_resolution);
    element.setAttribute(QStringLiteral("v_resolution"), v_resolution);
    element.setAttribute(QStringLiteral("width"), width);
    element.setAttribute(QStringLiteral("height"), height);
    if (proc_blur > 0)
        element.setAttribute(QStringLiteral("proc_blur"), proc_blur);
    if (proc_rgb > 0)
        element.setAttribute(QStringLiteral("proc_rgb"), proc_rgb);
    // Left out at full opacity, so that such files stay as they were.
    if (opacity != 1.0)
        element.setAttribute(QStringLiteral("opacity"), opacity);
    if (undecoded) {
        const QDomElement kept = undecodedData.documentElement();
        if (!kept.isNull())
            element.appendChild(document.importNode(kept, true));
        return;
    }
    QDomElement data = document.createElement(QStringLiteral("ImageData"));
    encodeImageData(data, document, pixels, context);
    element.appendChild(data);
}

bool PictData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!GraphicsBaseData::readXml(element, context))
        return false;
    auto number = [&element](const char *name) {
        return element.attribute(QLatin1String(name), QStringLiteral("1")).toDouble();
    };
    h_resolution = number("h_resolution");
    v_resolution = number("v_resolution");
    width = number("width");
    height = number("height");
    opacity = number("opacity");
    proc_blur = element.attribute(QStringLiteral("proc_blur"), QStringLiteral("0")).toInt();
    proc_rgb = element.attribute(QStringLiteral("proc_rgb"), QStringLiteral("0")).toInt();
    const QDomElement data = element.firstChildElement(QStringLiteral("ImageData"));
    QImage image;
    QString why;
    undecoded = !decodeImageData(data, image, &why);
    pixels = std::move(image);
    undecodedData = QDomDocument();
    undecodedWhy.clear();
    if (undecoded) {
        // Only this element is copied: the picture must not hold the whole file's tree.
        if (!data.isNull()) {
            undecodedData.appendChild(undecodedData.importNode(data, true));
            ImageTextsAside::putTextsBack(undecodedData);
        }
        const QString name = caption.isEmpty()
                                 ? element.tagName()
                                 : QStringLiteral("%1 \"%2\"").arg(element.tagName(), caption);
        const QString id = element.attribute(QStringLiteral("object_id"));
        undecodedWhy = id.isEmpty() ? QStringLiteral("%1: %2").arg(name, why)
                                    : QStringLiteral("%1 (object %2): %3").arg(name, id, why);
    }
    imageReplaced();
    return true;
}

bool PictData::isUndecoded(const vxGraphics &picture)
{
    return isPictData(picture) && picture.as<PictData>()->undecoded;
}

QString PictData::undecodedReason(const vxGraphics &picture)
{
    return isUndecoded(picture) ? picture.as<PictData>()->undecodedWhy : QString();
}

bool PictData::readStreamOffset(ObjStreamReader &reader)
{
    float x = 0;
    float y = 0;
    if (!reader.readFloat(x) || !reader.readFloat(y))
        return false;
    translate(x, y);
    return true;
}

bool PictData::readStream(ObjStreamReader &reader)
{
    if (!readStreamOffset(reader))
        return false;
    // A bitmap that does not decode leaves the picture empty; one cut short by the end of the
    // data fails the record.
    QImage bitmap;
    if (readStreamBitmap(reader, bitmap) == BitmapRead::Cut)
        return false;
    if (!bitmap.isNull())
        pixels = std::move(bitmap);
    width = pixels.width();
    height = pixels.height();
    imageReplaced();
    return true;
}

vxGraphics PictData::cropped(const QRectF &r) const
{
    const QRectF k = boundingRect() & r;
    const QSize size(clampToInt(h_resolution * k.width()), clampToInt(v_resolution * k.height()));
    QImage image;
    if (size.width() > 0 && size.height() > 0 &&
        qint64(size.width()) * size.height() <= maxImagePixels) {
        image = QImage(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.drawImage(
            QPointF(-clampToInt(h_resolution * k.x()), -clampToInt(v_resolution * k.y())), pixels);
    }
    // newInstance keeps the class: a BigPictData crops into a BigPictData.
    vxGraphics result(newInstance());
    initPicture(result.as<PictData>(), image, h_resolution, v_resolution);
    return result;
}

vxGraphics PictData::cropped(const vxGraphics &picture, const QRectF &r)
{
    return picture ? picture.as<PictData>()->cropped(r) : vxGraphics();
}

void PictData::blur(const vxGraphics &picture, const QRect &rect, int radius, bool alphaOnly)
{
    if (!picture)
        return;
    auto *p = picture.as<PictData>();
    p->pixels = blurImage(p->pixels, rect, radius, alphaOnly);
    p->imageReplaced();
}

vxGraphics PictData::blurredCopy(const vxGraphics &picture, QPair<int, int> processing)
{
    if (!picture)
        return vxGraphics();
    QImage image = picture.as<PictData>()->pixels.copy();
    const int channel = processing.first;
    if (channel != 0 && !image.isNull()) {
        image = as32Bit(image);
        const quint32 divisor = channel == 1 ? 65536u : channel == 2 ? 256u : 1u;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const quint32 grey = (line[x] / divisor) & 0xFFu;
                line[x] = 0xFF000000u | grey * 0x010101u;
            }
        }
    }
    if (processing.second != 0)
        image = blurImage(image, image.rect(), processing.second, false);
    vxGraphics result = create(image, 1.0, 1.0);
    auto *p = result.as<PictData>();
    p->proc_rgb = processing.first;
    p->proc_blur = processing.second;
    return result;
}

int PictData::countColors(const vxGraphics &picture)
{
    if (!picture)
        return 0;
    auto *p = picture.as<PictData>();
    const QImage image = as32Bit(p->pixels);
    QHash<quint32, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x]];
    }
    QVector<QPair<quint32, int>> ranked;
    ranked.reserve(counts.size());
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        ranked.append(qMakePair(it.key(), it.value()));
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    p->colorList.clear();
    for (int i = 0; i < ranked.size() && p->colorList.size() < 255; ++i)
        p->colorList.append(ranked.at(i).first);
    return p->colorList.size();
}

const QVector<quint32> &PictData::colors(const vxGraphics &picture)
{
    static const QVector<quint32> none;
    if (!picture)
        return none;
    auto *p = picture.as<PictData>();
    if (p->colorList.isEmpty())
        countColors(picture);
    return p->colorList;
}

vxGraphics PictData::colorKeyMask(const vxGraphics &picture, const QColor &key, int blurRadius)
{
    if (!picture)
        return vxGraphics();
    const quint32 keyRgb = key.rgb() & 0xFFFFFFu;
    const auto *p = picture.as<PictData>();
    return makeMask(*p, p->pixels, blurRadius, [keyRgb](quint32 pixel) {
        return (pixel & 0xFFFFFFu) == keyRgb ? 0xFF000000u : 0xFFFFFFFFu;
    });
}

vxGraphics PictData::levelMask(const vxGraphics &picture, int low, int high, int blurRadius)
{
    if (!picture)
        return vxGraphics();
    const auto *p = picture.as<PictData>();
    return makeMask(*p, p->pixels, blurRadius, [low, high](quint32 pixel) {
        const int v = int(pixel & 0xFFu);
        if (v < low || v > high)
            return 0xFFFFFFFFu;
        const quint32 grey = high == low ? 0u : quint32((v - low) * 255.0 / (high - low));
        return 0xFF000000u | grey * 0x010101u;
    });
}

bool PictData::isUniform(const vxGraphics &picture)
{
    if (!picture)
        return false;
    const QImage &image = picture.as<PictData>()->pixels;
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0) & 0xFFFFFFu;
    for (int y = 0; y < image.height(); y += 10) {
        for (int x = 0; x < image.width(); x += 10) {
            if ((image.pixel(x, y) & 0xFFFFFFu) != first)
                return false;
        }
    }
    return true;
}

void BigPictData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    PictData::forEachOwned(visit);
    visit(streamObject);
}

bool BigPictData::readStream(ObjStreamReader &reader)
{
    if (!readStreamOffset(reader))
        return false;
    float h = 0;
    float v = 0;
    float w = 0;
    float hh = 0;
    if (!reader.readFloat(h) || !reader.readFloat(v) || !reader.readFloat(w) ||
        !reader.readFloat(hh) || !reader.readString(streamText))
        return false;
    h_resolution = h;
    v_resolution = v;
    width = w;
    height = hh;

    vxGraphics linked;
    if (!reader.readOptionalObject(linked))
        return false;
    // Holding a record that is still being read (this picture or a group around it) would keep
    // the whole tree alive forever.
    if (linked && !reader.canAdopt(linked))
        qWarning() << "picture record refers to a record around it; link dropped";
    else
        streamObject = linked;

    bool ignored = false;
    qint32 length = 0;
    QByteArray bitmap;
    if (!reader.readBool(streamFlag) || !reader.readBool(ignored) || !reader.readInt(length) ||
        !reader.readBytes(length, bitmap))
        return false;
    QImage image;
    if (loadBoundedImage(bitmap, "BMP", image))
        pixels = std::move(image);
    imageReplaced();
    return true;
}

bool BigPictData::hitTest(const QPointF &, HitRecord &)
{
    return false;
}

void BigPictData::setTransform(const QTransform &) {}

vxGraphics BigPictData::create(const QImage &image, double hFactor, double vFactor)
{
    vxGraphics handle(new BigPictData);
    initPicture(handle.as<PictData>(), image, hFactor, vFactor);
    return handle;
}

vxGraphics BigPictData::create(const QSize &size, QImage::Format format, double hFactor,
                               double vFactor)
{
    QImage image(size, format);
    image.fill(Qt::white);
    return create(image, hFactor, vFactor);
}

vxGraphics BigPictData::create(const QSizeF &size, QImage::Format format, double hFactor,
                               double vFactor)
{
    return create(size.toSize(), format, hFactor, vFactor);
}

namespace {
// The innermost keeper of this thread; each names the context it keeps for.
thread_local DeferredImageTexts *innermostKeeper = nullptr;
} // namespace

DeferredImageTexts::DeferredImageTexts(const XmlIoContext *c)
    : context(c), previous(innermostKeeper), keeping(true)
{
    innermostKeeper = this;
}

DeferredImageTexts::~DeferredImageTexts()
{
    stop();
}

void DeferredImageTexts::stop()
{
    if (!keeping)
        return;
    keeping = false;
    // Keepers end in the reverse order of their start (they live on the stack).
    if (innermostKeeper == this)
        innermostKeeper = previous;
}

DeferredImageTexts *DeferredImageTexts::keeperFor(const XmlIoContext *context)
{
    for (DeferredImageTexts *k = innermostKeeper; context && k; k = k->previous) {
        if (k->keeping && k->context == context)
            return k;
    }
    return nullptr;
}

void DeferredImageTexts::keep(QDomCDATASection &section, const QByteArray &text)
{
    section.setData(QChar(0x1) + QString::number(kept.size()));
    kept.append({section, text});
}

bool DeferredImageTexts::isMarker(const QDomCDATASection &section)
{
    return section.data().startsWith(QChar(0x1));
}

const QByteArray *DeferredImageTexts::textOf(const QDomCDATASection &section) const
{
    const QString value = section.data();
    if (value.size() < 2 || value.at(0) != QChar(0x1))
        return nullptr;
    bool ok = false;
    const int index = value.midRef(1).toInt(&ok);
    if (!ok || index < 0 || index >= kept.size() || kept.at(index).section != section)
        return nullptr;
    return &kept.at(index).text;
}

void DeferredImageTexts::restoreTexts()
{
    for (Entry &entry : kept)
        entry.section.setData(QString::fromLatin1(entry.text));
}
