#pragma once

#include <QByteArray>
#include <QDataStream>

// A BMP file header declaring the given size, followed by no pixels at all: only a reader that
// trusts the header before decoding would allocate for it.
inline QByteArray bmpHeader(qint32 width, qint32 height)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << quint32(54) << quint32(0) << quint32(54); // file size, reserved, pixel offset
    out << quint32(40) << width << height << quint16(1) << quint16(24);
    out << quint32(0) << quint32(0) << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    return bytes;
}
