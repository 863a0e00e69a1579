#pragma once

#include "tests/support/WriteBytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <cmath>

// Pictures as files store them, made by the test: Qt's writers with a chosen resolution, and
// the same bytes with the resolution taken out or the header made to lie.

inline int dotsPerMetre(double dpi)
{
    return int(std::lround(dpi / 0.0254));
}

// A picture whose left half is dark grey and right half light grey.
inline QImage halfDarkImage(int width, int height, double dpi)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(230, 230, 230));
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width / 2; ++x)
            line[x] = qRgb(40, 40, 40);
    }
    image.setDotsPerMeterX(dotsPerMetre(dpi));
    image.setDotsPerMeterY(dotsPerMetre(dpi));
    return image;
}

inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// PNG chunks: length, type, data, CRC over type and data.
inline QByteArray pngWithoutChunk(const QByteArray &png, const char *type)
{
    QByteArray out = png.left(8);
    int at = 8;
    while (at + 12 <= png.size()) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        if (png.mid(at + 4, 4) != QByteArray(type))
            out += png.mid(at, 12 + length);
        at += 12 + length;
    }
    return out;
}

inline void putBigEndian(QByteArray &bytes, int at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * (size - 1 - i)));
}

inline void putLittleEndian(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// The PNG with its header claiming another size (CRC made right, so only the size lies).
inline QByteArray pngClaimingSize(const QByteArray &png, quint32 width, quint32 height)
{
    QByteArray out = png;
    const int ihdr = 8; // length, "IHDR", width, height, ...
    putBigEndian(out, ihdr + 8, width, 4);
    putBigEndian(out, ihdr + 12, height, 4);
    const QByteArray checked = out.mid(ihdr + 4, 4 + 13);
    putBigEndian(out, ihdr + 8 + 13,
                 quint32(crc32(0, reinterpret_cast<const Bytef *>(checked.constData()),
                               uInt(checked.size()))),
                 4);
    return out;
}

// Offset of the JFIF density unit in Qt's JPEG output (SOI, then APP0 "JFIF\0" version unit).
inline int jfifUnitOffset(const QByteArray &jpeg)
{
    const int jfif = jpeg.indexOf(QByteArray("JFIF\0", 5));
    return jfif < 0 ? -1 : jfif + 7;
}

inline QByteArray jpegWithDensityUnit(const QByteArray &jpeg, char unit, quint16 x, quint16 y)
{
    QByteArray out = jpeg;
    const int at = jfifUnitOffset(out);
    if (at < 0)
        return QByteArray();
    out[at] = unit;
    putBigEndian(out, at + 1, x, 2);
    putBigEndian(out, at + 3, y, 2);
    return out;
}

inline QByteArray bmpWithPixelsPerMetre(const QByteArray &bmp, qint32 x, qint32 y)
{
    QByteArray out = bmp;
    putLittleEndian(out, 14 + 24, quint32(x));
    putLittleEndian(out, 14 + 28, quint32(y));
    return out;
}
