#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QIODevice;
class QMimeData;

// Pictures the user hands the program (a file opened, placed or dropped, bytes dropped or pasted)
// are measured from their headers before any decoder sees them, and are decoded only when the
// measure is within the bounds below and within what the bytes can describe. The measure is the
// size the decoder will allocate, which is not always the size Qt reports: a GIF decodes to its
// logical screen, not to its first frame. Nothing of Qt runs on PNG or GIF bytes before they are
// measured: libpng allocates a chunk's length while it reads the header, so PNG chunk lengths
// are checked against the file first.
//
// Any thread; no shared state.

// A source picture is kept as 32-bit pixels, and the program makes copies of it while it works
// (the preview, blurred and masked copies, the wizard's resampled picture), so one picture costs
// several times its 4 bytes a pixel. 2^27 pixels are 512 MiB of 32-bit pixels (a 1200 dpi A4
// scan would need 139 million): the budget of one source picture on a desktop machine.
constexpr int maxPictureSide = 30000;
constexpr qint64 maxPicturePixels = qint64(1) << 27;
// The largest picture file read: the budget's pixels uncompressed (32 bits each), with room for
// headers and metadata.
constexpr qint64 maxPictureFileSize = 4 * maxPicturePixels + (qint64(1) << 20);

// Bounds for the measure: pictures a user hands over by default; pictures the program wrote
// itself (into projects and presets files) may be as large as a page it makes.
struct PictureBounds
{
    int side;
    qint64 pixels;
};
constexpr PictureBounds sourcePictureBounds{maxPictureSide, maxPicturePixels};

struct PictureMeasure
{
    // The pixels the decoder makes; empty when refused.
    QSize size;
    // The decoder to use (Qt's format name): the one whose allocation was measured.
    QByteArray format;
    // Why the picture is refused, a sentence for the user; empty when it is taken.
    QString refusal;

    bool taken() const { return refusal.isEmpty(); }
};

bool withinPictureBounds(const QSize &size, const PictureBounds &bounds = sourcePictureBounds);

// Reads headers only.
PictureMeasure measurePicture(const QByteArray &bytes,
                              const PictureBounds &bounds = sourcePictureBounds);

// A PNG measured as its bytes go by, for bytes that never stand whole in memory (a picture
// inflated from a project file as it is decoded): once every byte was fed, finish() says what
// measurePicture says of the same bytes.
class PngStreamMeasure
{
public:
    void feed(const char *data, qint64 length);
    PictureMeasure finish(const PictureBounds &bounds = sourcePictureBounds) const;
    // The PNG's own measure, before the bounds.
    PictureMeasure pngMeasure() const;

private:
    static constexpr int headBytes = 8 + 8 + 13 + 4; // signature, IHDR with its CRC
    QByteArray head;
    QByteArray chunkHeader; // of the chunk at chunkAt, as far as it was fed
    qint64 seen = 0;
    qint64 chunkAt = 8;
    qint64 lastChunkEnd = 0;
    qint64 idatBytes = 0;
    bool ended = false; // IEND walked
};

// Decodes measured bytes with the measured decoder. False with a reason when the measure refused
// them, the decoding fails or makes more than was measured; `image` is then left alone. When
// `damage` is given it receives the decoder's own report of damage it decoded around (libjpeg's
// "Corrupt JPEG data: ..."), empty for a sound picture; the report is then not printed.
bool decodeMeasuredPicture(const QByteArray &bytes, const PictureMeasure &measure, QImage &image,
                           QString *why = nullptr, QString *damage = nullptr);
// As above, from a device that gives the measured bytes from its start (it may be sequential).
bool decodeMeasuredPicture(QIODevice &device, const PictureMeasure &measure, QImage &image,
                           QString *why = nullptr);
// Measures, then decodes.
bool readMeasuredPicture(const QByteArray &bytes, QImage &image, QString *why = nullptr);
// The bytes of a regular file (a FIFO would block the reader) of at most maxPictureFileSize bytes.
bool readPictureFileBytes(const QString &path, QByteArray &bytes, QString *why = nullptr);
// Reads the file's bytes, measures and decodes them.
bool readMeasuredPictureFile(const QString &path, QImage &image, QString *why = nullptr);

using PictureDecoder = std::function<bool(const QByteArray &, QImage &, QString *)>;
// A picture dropped or pasted. Encoded bytes (PNG, JPEG, BMP, GIF) go through `decode`, which
// measures before decoding. A picture handed over inside this process comes as a decoded image
// alone, whose size is checked. When another program offers only other image types, nothing is
// taken: Qt would decode those into the image unmeasured.
bool pictureFromMimeData(const QMimeData *data, QImage &image, QString *why = nullptr,
                         const PictureDecoder &decode = readMeasuredPicture);
