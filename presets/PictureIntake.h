#pragma once

#include "model/PictureMeasure.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

// Source pictures that the user hands to the new-project wizard (a file opened or dropped, image
// bytes dropped or pasted). Nothing is decoded before the picture has been measured
// (measurePicture: the size the decoder allocates, against the picture bounds and against what
// the bytes can describe), and a JPEG whose data ends before its end marker is refused, so a
// damaged or lying file costs no large allocation.
//
// The resolution comes from the file itself (PNG pHYs, JFIF density, BMP pixels per metre);
// a file that stores none is taken at 72 dpi. Qt would give such a picture the screen's
// resolution, which differs from one display to the next.
//
// Any thread; no shared state.
namespace PictureIntake {

// The largest file taken: the biggest picture the bounds allow, uncompressed.
constexpr qint64 MaxFileSize = maxPictureFileSize;
// Dots per metre of 72 dpi, for pictures without a stored resolution.
constexpr int DefaultDotsPerMetre = 2835;

// False with a reason (for the user) when the file cannot be taken. When `damage` is given it
// receives the decoder's report of damage it decoded around (empty for a sound picture).
bool readFile(const QString &path, QImage &image, QString *why = nullptr,
              QString *damage = nullptr);
bool readBytes(const QByteArray &bytes, QImage &image, QString *why = nullptr);
bool readBytesReportingDamage(const QByteArray &bytes, QImage &image, QString *why,
                              QString *damage);

// The horizontal and vertical dots per metre stored in the header of PNG, JPEG or BMP bytes;
// (0, 0) when the file stores none (or is of another format).
QSize storedDotsPerMetre(const QByteArray &bytes);
// False when JPEG bytes end before the end-of-image marker of their main picture. Bytes of other
// formats answer true.
bool jpegComplete(const QByteArray &bytes);

// The smallest page the new-project wizard makes: its size fields go down to 1 mm a side.
constexpr double MinPageSideMm = 1.0;
// Why the picture cannot be the page of a new project, a sentence for the user: a side shorter
// than the smallest page at the picture's resolution. Empty when it can.
QString pageRefusal(const QImage &image);

// The pixel size, rounded, when it is within the picture bounds; an empty size otherwise.
QSize boundedPixelSize(const QSizeF &pixels);
// The pixel size of a page at a resolution, or an empty size when it is beyond the picture
// bounds (or not a page at all).
QSize pagePixels(const QSizeF &sizeMm, double dpi);

} // namespace PictureIntake
