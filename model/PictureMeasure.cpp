#include "model/PictureMeasure.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

QString trMeasure(const char *text)
{
    return QCoreApplication::translate("PictureMeasure", text);
}

QString notAPicture()
{
    return trMeasure("The file is not a picture this program can read.");
}

QString endsEarly()
{
    return trMeasure("The picture file is damaged: it ends too early.");
}

// A deflate stream expands at most 1032 times.
constexpr qint64 measuredMaxDeflateRatio = 1032;
// The densest formats: a 1-bit PNG holds 8 pixels a byte of its deflate stream; a progressive
// JPEG spends at least about a bit on each 8 x 8 block of each component; run-length BMP holds at
// most 255 pixels in 2 bytes. The other formats Qt reads (GIF, the portable maps, XBM, XPM,
// SVG, ICO) get the PNG bound: none packs more.
constexpr qint64 pngPixelsPerByte = 8 * measuredMaxDeflateRatio;
constexpr qint64 jpegPixelsPerByte = 1024;
constexpr qint64 bmpPixelsPerByte = 128;

enum class Kind { Png, Gif, Jpeg, Bmp, Gzip, Other };

bool startsWith(const QByteArray &bytes, qint64 at, const char *magic, int length)
{
    return at >= 0 && at + length <= bytes.size() &&
           std::memcmp(bytes.constData() + at, magic, size_t(length)) == 0;
}

const char pngMagic[] = "\x89PNG\r\n\x1a\n";

Kind kindOf(const QByteArray &bytes)
{
    if (startsWith(bytes, 0, pngMagic, 8))
        return Kind::Png;
    if (startsWith(bytes, 0, "GIF87a", 6) || startsWith(bytes, 0, "GIF89a", 6))
        return Kind::Gif;
    if (startsWith(bytes, 0, "\xff\xd8\xff", 3))
        return Kind::Jpeg;
    if (startsWith(bytes, 0, "BM", 2))
        return Kind::Bmp;
    if (startsWith(bytes, 0, "\x1f\x8b", 2))
        return Kind::Gzip;
    return Kind::Other;
}

quint32 bigEndian32(const QByteArray &bytes, qint64 at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint16 littleEndian16(const QByteArray &bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 littleEndian32(const QByteArray &bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

PictureMeasure refused(const QString &reason)
{
    PictureMeasure measure;
    measure.refusal = reason;
    return measure;
}

PictureMeasure measured(const QSize &size, const char *format)
{
    PictureMeasure measure;
    measure.size = size;
    measure.format = format;
    return measure;
}

// Bits a pixel of a PNG colour type at a bit depth; 0 for a combination PNG does not have.
int pngBitsPerPixel(int colourType, int depth)
{
    const bool anyDepth = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    switch (colourType) {
    case 0: // grey
        return anyDepth ? depth : 0;
    case 3: // palette
        return anyDepth && depth != 16 ? depth : 0;
    case 2: // RGB
        return depth == 8 || depth == 16 ? 3 * depth : 0;
    case 4: // grey and alpha
        return depth == 8 || depth == 16 ? 2 * depth : 0;
    case 6: // RGBA
        return depth == 8 || depth == 16 ? 4 * depth : 0;
    default:
        return 0;
    }
}

// The IHDR, then every chunk header to IEND (or to the end of the file): libpng allocates what a
// chunk's length says before it has read the chunk, so no length may reach past the file. The
// filtered rows that the IHDR needs must come out of the IDAT bytes at deflate's best ratio.
PictureMeasure measurePng(const QByteArray &bytes)
{
    PngStreamMeasure walk;
    walk.feed(bytes.constData(), bytes.size());
    return walk.pngMeasure();
}

// Qt's decoder makes the logical screen of the header, whatever the size of the frames; only a
// screen side of 0 takes the first frame's extent instead. A frame reaching past the screen is
// measured too.
PictureMeasure measureGif(const QByteArray &bytes)
{
    const qint64 size = bytes.size();
    if (size < 13)
        return refused(endsEarly());
    const int screenWidth = littleEndian16(bytes, 6);
    const int screenHeight = littleEndian16(bytes, 8);
    const quint8 flags = quint8(bytes[10]);
    qint64 at = 13;
    if (flags & 0x80)
        at += 3 << ((flags & 7) + 1); // global colour table
    for (;;) {
        if (at >= size)
            return refused(endsEarly());
        const quint8 block = quint8(bytes.constData()[at]);
        if (block == 0x2c) // image descriptor
            break;
        if (block != 0x21) // anything but an extension: no frame at all
            return refused(notAPicture());
        at += 2; // introducer, label
        for (;;) {
            if (at >= size)
                return refused(endsEarly());
            const int length = quint8(bytes.constData()[at]);
            at += 1 + length;
            if (length == 0)
                break;
        }
    }
    if (at + 10 > size)
        return refused(endsEarly());
    const int frameRight = littleEndian16(bytes, at + 1) + littleEndian16(bytes, at + 5);
    const int frameBottom = littleEndian16(bytes, at + 3) + littleEndian16(bytes, at + 7);
    const QSize decoded(qMax(screenWidth, frameRight), qMax(screenHeight, frameBottom));
    if (decoded.isEmpty())
        return refused(trMeasure("The picture has no size."));
    return measured(decoded, "gif");
}

// Qt's icon reader reads an entry's image as one block of the length its directory entry gives,
// allocated before it looks at the file: an entry whose image runs past the file's end would make
// a few bytes allocate gigabytes.
bool iconEntriesInsideFile(const QByteArray &bytes)
{
    if (bytes.size() < 6)
        return false;
    const qint64 count = littleEndian16(bytes, 4);
    if (6 + count * 16 > bytes.size())
        return false;
    for (qint64 entry = 0; entry < count; ++entry) {
        const qint64 at = 6 + entry * 16;
        const qint64 length = littleEndian32(bytes, at + 8);
        const qint64 offset = littleEndian32(bytes, at + 12);
        if (offset + length > bytes.size())
            return false;
    }
    return true;
}

// Qt's icon reader measures the first icon by its directory entry, but decodes a PNG inside it
// by the PNG's own header: that header is measured as every other PNG is.
PictureMeasure measureIconPng(const QByteArray &bytes)
{
    if (bytes.size() < 6 + 16)
        return PictureMeasure();
    const qint64 length = littleEndian32(bytes, 6 + 8);
    const qint64 offset = littleEndian32(bytes, 6 + 12);
    if (!startsWith(bytes, offset, pngMagic, 8))
        return PictureMeasure();
    PictureMeasure measure =
        measurePng(bytes.mid(int(offset), int(qMin(length, bytes.size() - offset))));
    return measure;
}

// JPEG, BMP and the formats without a reader of our own: their size as Qt's reader reports it,
// which for these formats is the size its decoder allocates.
PictureMeasure measureByQt(const QByteArray &bytes, const QByteArray &format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return refused(notAPicture());
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return refused(trMeasure("The picture has no size."));
    return measured(size, format.constData());
}

qint64 pixelsPerByte(Kind kind)
{
    switch (kind) {
    case Kind::Jpeg:
        return jpegPixelsPerByte;
    case Kind::Bmp:
        return bmpPixelsPerByte;
    case Kind::Png:
    case Kind::Gif:
    case Kind::Gzip:
    case Kind::Other:
        break;
    }
    return pngPixelsPerByte;
}

PictureMeasure measureByKind(const QByteArray &bytes, Kind kind)
{
    switch (kind) {
    case Kind::Png:
        return measurePng(bytes);
    case Kind::Gif:
        return measureGif(bytes);
    case Kind::Jpeg:
        return measureByQt(bytes, "jpeg");
    case Kind::Bmp:
        return measureByQt(bytes, "bmp");
    case Kind::Gzip:
        // Compressed SVG: its size is known only after the whole document has been inflated.
        return refused(notAPicture());
    case Kind::Other:
        break;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty() || format == "svgz")
        return refused(notAPicture());
    if (format == "ico" || format == "cur") {
        if (!iconEntriesInsideFile(bytes))
            return refused(endsEarly());
        const PictureMeasure icon = measureIconPng(bytes);
        if (!icon.size.isEmpty() || !icon.taken())
            return icon.taken() ? measured(icon.size, format.constData()) : icon;
    }
    return measureByQt(bytes, format);
}

// A size comes with a refusal for damage too, so that "too large" wins where it applies.
PictureMeasure boundedMeasure(PictureMeasure measure, qint64 byteCount, Kind kind,
                              const PictureBounds &bounds)
{
    const QSize size = measure.size;
    if (!measure.taken() && size.isEmpty())
        return measure;
    if (!withinPictureBounds(size, bounds)) {
        measure.size = QSize();
        measure.refusal =
            trMeasure("The picture is too large (%1 x %2 pixels): pictures of at most %3 "
                      "pixels a side and %4 million pixels in all are taken.")
                .arg(size.width())
                .arg(size.height())
                .arg(bounds.side)
                .arg(bounds.pixels / 1000000);
        return measure;
    }
    if (measure.taken() && qint64(size.width()) * size.height() > byteCount * pixelsPerByte(kind))
        measure.refusal =
            trMeasure("The picture file is damaged: it claims more pixels than it holds.");
    if (!measure.taken())
        measure.size = QSize();
    return measure;
}

bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

} // namespace

bool withinPictureBounds(const QSize &size, const PictureBounds &bounds)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= bounds.side &&
           size.height() <= bounds.side && qint64(size.width()) * size.height() <= bounds.pixels;
}

void PngStreamMeasure::feed(const char *data, qint64 length)
{
    const qint64 end = seen + length;
    if (head.size() < headBytes)
        head.append(data, int(qMin<qint64>(length, headBytes - head.size())));
    // Each chunk's length and type, gathered across the pieces they may be split over.
    while (!ended && chunkAt < end) {
        const qint64 from = qMax(chunkAt + chunkHeader.size(), seen);
        const qint64 take = qMin<qint64>(8 - chunkHeader.size(), end - from);
        chunkHeader.append(data + (from - seen), int(take));
        if (chunkHeader.size() < 8)
            break;
        const qint64 chunkLength = qFromBigEndian<quint32>(chunkHeader.constData());
        lastChunkEnd = chunkAt + 12 + chunkLength; // length, type, data, CRC
        if (chunkHeader.endsWith("IDAT"))
            idatBytes += chunkLength;
        else if (chunkHeader.endsWith("IEND"))
            ended = true;
        chunkAt = lastChunkEnd;
        chunkHeader.clear();
    }
    seen = end;
}

PictureMeasure PngStreamMeasure::pngMeasure() const
{
    const QByteArray &bytes = head;
    if (seen < headBytes || bigEndian32(bytes, 8) != 13 || !startsWith(bytes, 12, "IHDR", 4))
        return refused(notAPicture());
    const quint32 width = bigEndian32(bytes, 16);
    const quint32 height = bigEndian32(bytes, 20);
    const int bits = pngBitsPerPixel(quint8(bytes[25]), quint8(bytes[24]));
    if (width > quint32(INT_MAX) || height > quint32(INT_MAX) || bits == 0)
        return refused(notAPicture());
    if (width == 0 || height == 0)
        return refused(trMeasure("The picture has no size."));
    // Every chunk but the last one walked ends where the next one's header was read: only that
    // one may reach past the bytes, or a header begun and cut short by their end.
    if (lastChunkEnd > seen || (!ended && chunkAt < seen))
        return refused(endsEarly());

    PictureMeasure measure = measured(QSize(int(width), int(height)), "png");
    // Beyond any bounds (and where the products below could overflow): refused by the caller.
    if (width > (1u << 20) || height > (1u << 20))
        return measure;
    // A filter byte before each row; interlacing only adds to this.
    const qint64 rowBytes = 1 + (qint64(width) * bits + 7) / 8;
    if (qint64(height) * rowBytes > idatBytes * measuredMaxDeflateRatio)
        measure.refusal =
            trMeasure("The picture file is damaged: it claims more pixels than it holds.");
    return measure;
}

PictureMeasure PngStreamMeasure::finish(const PictureBounds &bounds) const
{
    if (!startsWith(head, 0, pngMagic, 8))
        return refused(notAPicture());
    return boundedMeasure(pngMeasure(), seen, Kind::Png, bounds);
}

PictureMeasure measurePicture(const QByteArray &bytes, const PictureBounds &bounds)
{
    const Kind kind = kindOf(bytes);
    return boundedMeasure(measureByKind(bytes, kind), bytes.size(), kind, bounds);
}

namespace {

// A decoder that works around damage (libjpeg's "Premature end of JPEG file", "Corrupt JPEG
// data: ...") says so only in a warning that Qt prints, with no file name, and its reader then
// answers success with a picture that is grey where the data was missing. While a picture is
// read for a caller that asks, the warnings printed on the reading thread are taken as the
// decoder's report instead; every other message goes on to the handler that was there before.
// Captures take turns, so that each restores the handler it found.
class DecoderReport
{
public:
    DecoderReport()
    {
        turn.lock();
        reader.store(QThread::currentThreadId());
        previous.store(qInstallMessageHandler(&DecoderReport::handle));
    }
    ~DecoderReport()
    {
        qInstallMessageHandler(previous.load());
        reader.store(nullptr);
        taken().clear();
        turn.unlock();
    }
    DecoderReport(const DecoderReport &) = delete;
    DecoderReport &operator=(const DecoderReport &) = delete;

    // The warnings of the read so far, each once, in order.
    static QStringList &taken()
    {
        static QStringList warnings;
        return warnings;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if ((type == QtWarningMsg || type == QtCriticalMsg) &&
            QThread::currentThreadId() == reader.load()) {
            if (!taken().contains(text))
                taken().append(text);
            return;
        }
        if (QtMessageHandler next = previous.load())
            next(type, context, text);
    }

    static std::mutex turn;
    static std::atomic<Qt::HANDLE> reader;
    static std::atomic<QtMessageHandler> previous;
};

std::mutex DecoderReport::turn;
std::atomic<Qt::HANDLE> DecoderReport::reader{nullptr};
std::atomic<QtMessageHandler> DecoderReport::previous{nullptr};

} // namespace

namespace {

bool decodeMeasured(QIODevice &device, const PictureMeasure &measure, QImage &image, QString *why,
                    QString *damage)
{
    if (!measure.taken())
        return fail(why, measure.refusal);
    QImageReader reader(&device, measure.format);
    // Only the decoder that was measured may read: another one would allocate unmeasured.
    reader.setAutoDetectImageFormat(false);
    QImage decoded;
    bool read = false;
    if (damage) {
        DecoderReport report;
        read = reader.read(&decoded) && !decoded.isNull();
        *damage = DecoderReport::taken().join(QStringLiteral("; "));
    } else {
        read = reader.read(&decoded) && !decoded.isNull();
    }
    if (!read)
        return fail(why, trMeasure("The picture file is damaged: %1.").arg(reader.errorString()));
    if (decoded.width() > measure.size.width() || decoded.height() > measure.size.height())
        return fail(why, notAPicture());
    image = std::move(decoded);
    return true;
}

} // namespace

bool decodeMeasuredPicture(const QByteArray &bytes, const PictureMeasure &measure, QImage &image,
                           QString *why, QString *damage)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeMeasured(buffer, measure, image, why, damage);
}

bool decodeMeasuredPicture(QIODevice &device, const PictureMeasure &measure, QImage &image,
                           QString *why)
{
    return decodeMeasured(device, measure, image, why, nullptr);
}

bool readMeasuredPicture(const QByteArray &bytes, QImage &image, QString *why)
{
    return decodeMeasuredPicture(bytes, measurePicture(bytes), image, why);
}

bool readPictureFileBytes(const QString &path, QByteArray &bytes, QString *why)
{
    const QFileInfo info(path);
    if (!info.exists())
        return fail(why, trMeasure("The file does not exist."));
    if (!info.isFile())
        return fail(why, notAPicture());
    if (info.size() > maxPictureFileSize)
        return fail(why, trMeasure("The picture file is too large."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(why, file.errorString());
    // The size may have changed since it was looked at.
    bytes = file.read(maxPictureFileSize + 1);
    if (bytes.size() > maxPictureFileSize) {
        bytes.clear();
        return fail(why, trMeasure("The picture file is too large."));
    }
    return true;
}

bool readMeasuredPictureFile(const QString &path, QImage &image, QString *why)
{
    QByteArray bytes;
    return readPictureFileBytes(path, bytes, why) && readMeasuredPicture(bytes, image, why);
}

bool pictureFromMimeData(const QMimeData *data, QImage &image, QString *why,
                         const PictureDecoder &decode)
{
    if (!data)
        return fail(why, notAPicture());
    static const char *const encodings[] = {"image/png", "image/jpeg", "image/bmp", "image/x-bmp",
                                            "image/gif"};
    bool offered = false;
    QString reason = notAPicture();
    for (const char *type : encodings) {
        const QByteArray bytes = data->data(QLatin1String(type));
        if (bytes.isEmpty())
            continue;
        offered = true;
        if (decode(bytes, image, &reason))
            return true;
    }
    if (offered)
        return fail(why, reason);
    // Another program's image types come through the platform's conversion to "image/...";
    // a picture of this process is the decoded image alone.
    const QStringList formats = data->formats();
    for (const QString &format : formats) {
        if (format.startsWith(QLatin1String("image/")))
            return fail(why, notAPicture());
    }
    if (!data->hasImage())
        return fail(why, notAPicture());
    QImage decoded = qvariant_cast<QImage>(data->imageData());
    if (decoded.isNull())
        return fail(why, notAPicture());
    if (!withinPictureBounds(decoded.size()))
        return fail(why, trMeasure("The picture is too large (%1 x %2 pixels).")
                             .arg(decoded.width())
                             .arg(decoded.height()));
    image = std::move(decoded);
    return true;
}
