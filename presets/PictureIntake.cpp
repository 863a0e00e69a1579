/*
 * Turns encoded picture bytes into a QImage that carries a resolution. The bytes are measured,
 * checked for a JPEG end marker, decoded, then given the dots per metre that the format's header
 * walker found. The caller's image is assigned last, so a refusal at an earlier step leaves it as
 * it was. The page helpers convert between pixels and millimetres and tell whether a size is
 * usable.
 */
#include "presets/PictureIntake.h"

#include "model/PictData.h"
#include "model/PictureMeasure.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace PictureIntake {

namespace {

enum class Kind { Png, Jpeg, Bmp, Other };

Kind kindOf(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    if (bytes.size() >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return Kind::Png;
    if (bytes.size() >= 3 && std::memcmp(data, "\xff\xd8\xff", 3) == 0)
        return Kind::Jpeg;
    if (bytes.size() >= 2 && std::memcmp(data, "BM", 2) == 0)
        return Kind::Bmp;
    return Kind::Other;
}

quint32 bigEndian32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}

quint16 bigEndian16(const char *p)
{
    return qFromBigEndian<quint16>(p);
}

QSize pngDotsPerMetre(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    // A chunk is a length, a type, the data and a CRC, so a 13-byte chunk at 8 leads to 33. The
    // 64-bit offset holds a length near 4 GiB without wrapping, and it grows by at least 12 a
    // turn, so the walk ends.
    qint64 at = 8;
    while (at + 8 <= bytes.size()) {
        const qint64 length = bigEndian32(data + at);
        const char *type = data + at + 4;
        // The standard puts pHYs before the pixel data, so the walk can stop here.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "pHYs", 4) == 0 && length == 9 && at + 8 + 9 <= bytes.size()) {
            const char *body = data + at + 8;
            // Unit 0 gives only the pixels' aspect, not a resolution.
            if (body[8] != 1)
                return QSize();
            // The fields are unsigned; a value above INT_MAX would turn negative in a QSize.
            return QSize(int(qMin<quint32>(bigEndian32(body), INT_MAX)),
                         int(qMin<quint32>(bigEndian32(body + 4), INT_MAX)));
        }
        at += 12 + length; // length, type, data, CRC
    }
    return QSize();
}

// A density of 72 per inch gives 2834.6, rounded to 2835, and 28 per centimetre gives 2800. Other
// units return 0, which the caller takes as no resolution.
int dotsPerMetreOfDensity(int unit, int density)
{
    if (unit == 1)
        return int(std::lround(density / 0.0254));
    if (unit == 2)
        return density * 100;
    return 0;
}

QSize jfifDotsPerMetre(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 at = 2;
    while (at + 4 <= bytes.size() && quint8(data[at]) == 0xff) {
        const quint8 marker = quint8(data[at + 1]);
        if (marker == 0xda || marker == 0xd9) // start of scan, end of image
            break;
        const int length = bigEndian16(data + at + 2);
        const char *body = data + at + 4;
        // The length counts its own two bytes. At 16 or more, and inside the bytes, it covers both
        // densities, which end 16 bytes after the marker's start.
        if (marker == 0xe0 && length >= 16 && at + 2 + length <= bytes.size() &&
            std::memcmp(body, "JFIF\0", 5) == 0) {
            const int unit = quint8(body[7]);
            const int x = dotsPerMetreOfDensity(unit, bigEndian16(body + 8));
            const int y = dotsPerMetreOfDensity(unit, bigEndian16(body + 10));
            return x > 0 && y > 0 ? QSize(x, y) : QSize();
        }
        at += 2 + length;
    }
    return QSize();
}

QSize bmpDotsPerMetre(const QByteArray &bytes)
{
    // The file header (14 bytes), then an information header; the core header of 12 bytes has no
    // resolution.
    if (bytes.size() < 14 + 40)
        return QSize();
    const char *info = bytes.constData() + 14;
    if (qFromLittleEndian<quint32>(info) < 40)
        return QSize();
    const qint32 x = qFromLittleEndian<qint32>(info + 24);
    const qint32 y = qFromLittleEndian<qint32>(info + 28);
    return x > 0 && y > 0 ? QSize(x, y) : QSize();
}

// Returns false so that a caller can store the reason and fail in one statement; why may be null.
bool refusePicture(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

} // namespace

QSize storedDotsPerMetre(const QByteArray &bytes)
{
    switch (kindOf(bytes)) {
    case Kind::Png:
        return pngDotsPerMetre(bytes);
    case Kind::Jpeg:
        return jfifDotsPerMetre(bytes);
    case Kind::Bmp:
        return bmpDotsPerMetre(bytes);
    case Kind::Other:
        break;
    }
    return QSize();
}

bool jpegComplete(const QByteArray &bytes)
{
    if (kindOf(bytes) != Kind::Jpeg)
        return true;
    const char *data = bytes.constData();
    const qint64 size = bytes.size();
    qint64 at = 2;
    // Segments carry their length; after a start of scan the entropy-coded data runs to the
    // next marker (0xff followed by neither a stuffed 0 nor a restart marker). Pictures inside
    // segments (an EXIF thumbnail) are skipped with their segment.
    while (at + 2 <= size) {
        if (quint8(data[at]) != 0xff)
            return false;
        const quint8 marker = quint8(data[at + 1]);
        if (marker == 0xd9)
            return true;
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        if (at + 4 > size)
            return false;
        // This may land past the end; the size checks before the next read then give false. After
        // a start of scan it is where the entropy-coded data begins.
        at += 2 + bigEndian16(data + at + 2);
        if (marker != 0xda)
            continue;
        for (;;) {
            const void *found =
                at < size ? std::memchr(data + at, 0xff, size_t(size - at)) : nullptr;
            if (!found)
                return false;
            at = static_cast<const char *>(found) - data;
            if (at + 1 >= size)
                return false;
            const quint8 next = quint8(data[at + 1]);
            if (next == 0x00 || (next >= 0xd0 && next <= 0xd7) || next == 0xff) {
                // A run of 0xff advances by one, so in ff ff d9 the second 0xff is still paired
                // with d9. A real marker leaves the offset on its 0xff for the outer loop, which
                // may meet further scans.
                at += next == 0xff ? 1 : 2;
                continue;
            }
            break;
        }
    }
    return false;
}

// At the default resolution 2 pixels make 0.71 mm and are refused, while 3 make 1.06 mm and pass.
// A null image also gives an empty answer.
QString pageRefusal(const QImage &image)
{
    if (image.isNull())
        return QString();
    // The wizard makes the page the picture's size at the picture's resolution.
    const double dotsPerMmX =
        image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() / 1000.0 : DefaultDotsPerMetre / 1000.0;
    const double dotsPerMmY =
        image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() / 1000.0 : DefaultDotsPerMetre / 1000.0;
    const QSizeF mm(image.width() / dotsPerMmX, image.height() / dotsPerMmY);
    if (mm.width() >= MinPageSideMm && mm.height() >= MinPageSideMm)
        return QString();
    return QStringLiteral("The picture is %1 x %2 pixels, %3 x %4 mm at %5 dpi: smaller than the "
                          "smallest page a project can have (%6 x %6 mm).")
        .arg(image.width())
        .arg(image.height())
        .arg(mm.width(), 0, 'f', 2)
        .arg(mm.height(), 0, 'f', 2)
        .arg(std::lround(dotsPerMmX * 25.4))
        .arg(MinPageSideMm, 0, 'f', 0);
}

QSize boundedPixelSize(const QSizeF &pixels)
{
    // Rounding comes before the range test, so 0.5 counts as one pixel and 0.4 as none.
    const double w = std::round(pixels.width());
    const double h = std::round(pixels.height());
    // Also false for NaN.
    if (!(w >= 1.0 && h >= 1.0 && w <= maxImageSide && h <= maxImageSide))
        return QSize();
    // Two sides within bounds can still make too large an area; the product is taken in 64 bits so
    // that it cannot overflow an int.
    if (qint64(w) * qint64(h) > maxImagePixels)
        return QSize();
    return QSize(int(w), int(h));
}

// A 210 x 297 mm page at 72 dpi comes to 595.28 x 841.89, rounded to 595 x 842.
QSize pagePixels(const QSizeF &sizeMm, double dpi)
{
    return boundedPixelSize(sizeMm * (dpi / 25.4));
}

bool readBytes(const QByteArray &bytes, QImage &image, QString *why)
{
    return readBytesReportingDamage(bytes, image, why, nullptr);
}

bool readBytesReportingDamage(const QByteArray &bytes, QImage &image, QString *why, QString *damage)
{
    const PictureMeasure measure = measurePicture(bytes);
    if (!measure.taken())
        return refusePicture(why, measure.refusal);
    if (!jpegComplete(bytes))
        return refusePicture(why,
                             QStringLiteral("The picture file is damaged: it ends too early."));

    // Decoding goes into a local, so a failure part way does not touch the caller's image.
    QImage decoded;
    if (!decodeMeasuredPicture(bytes, measure, decoded, why, damage))
        return false;
    // Set while the decoded pixels have one owner, so that no copy is made.
    const QSize stored = storedDotsPerMetre(bytes);
    // The axes fall back separately, since a PNG may store 0 for one of them.
    decoded.setDotsPerMeterX(stored.width() > 0 ? stored.width() : DefaultDotsPerMetre);
    decoded.setDotsPerMeterY(stored.height() > 0 ? stored.height() : DefaultDotsPerMetre);
    image = std::move(decoded);
    return true;
}

bool readFile(const QString &path, QImage &image, QString *why, QString *damage)
{
    QByteArray bytes;
    if (!readPictureFileBytes(path, bytes, why) ||
        !readBytesReportingDamage(bytes, image, why, damage)) {
        // Reasons from both steps get the path in front. The two-argument arg fills both places in
        // one pass, so a "%2" within the path stays as text.
        if (why)
            *why = QStringLiteral("%1\n%2").arg(path, *why);
        return false;
    }
    return true;
}

} // namespace PictureIntake
