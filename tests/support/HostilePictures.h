#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <zlib.h>

// Picture files that cost little to store and much to decode.

// A file of tests/data/fuzz/picture_intake, the seeds of the picture intake's fuzzing: small
// pictures of each format and the hostile inputs the fuzzer found.
inline QByteArray pictureIntakeSeed(const char *name)
{
    QFile file(QStringLiteral(TESSARIN_TEST_DATA_DIR "/fuzz/picture_intake/") +
               QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace hostile_detail {

// Bits of a deflate stream, least significant first.
struct BitWriter
{
    QByteArray bytes;
    quint32 pending = 0;
    int count = 0;

    void put(quint32 value, int bits)
    {
        pending |= value << count;
        count += bits;
        while (count >= 8) {
            bytes += char(pending & 0xff);
            pending >>= 8;
            count -= 8;
        }
    }
    // Huffman codes go most significant bit first.
    void putCode(quint32 code, int bits)
    {
        quint32 reversed = 0;
        for (int i = 0; i < bits; ++i)
            reversed |= ((code >> i) & 1u) << (bits - 1 - i);
        put(reversed, bits);
    }
    void finish()
    {
        if (count > 0)
            bytes += char(pending & 0xff);
        pending = 0;
        count = 0;
    }
};

inline void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    png.append(length, 4);
    const QByteArray typed = QByteArray(type, 4) + data;
    png += typed;
    char crc[4];
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))),
        crc);
    png.append(crc, 4);
}

} // namespace hostile_detail

// A valid 8-bit grey PNG of the size, all black: the zlib stream of its rows is one literal
// and then back-references of 258 bytes (fixed Huffman codes), about 160 pixels a byte, made
// without compressing the rows themselves.
inline QByteArray blackGreyPng(quint32 width, quint32 height)
{
    using namespace hostile_detail;
    const qint64 raw = qint64(height) * (1 + qint64(width)); // a filter byte a row
    BitWriter bits;
    bits.put(1, 1);        // the last block
    bits.put(1, 2);        // fixed Huffman codes
    bits.putCode(0x30, 8); // literal 0
    qint64 left = raw - 1;
    for (; left >= 258; left -= 258) {
        bits.putCode(0xc5, 8); // length 258
        bits.putCode(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        bits.putCode(0x30, 8);
    bits.putCode(0, 7); // end of block
    bits.finish();

    QByteArray stream("\x78\x01", 2);
    stream += bits.bytes;
    // Adler-32 of zeros: the first sum stays 1, the second adds it once a byte.
    char adler[4];
    qToBigEndian<quint32>(quint32((raw % 65521) << 16 | 1), adler);
    stream.append(adler, 4);

    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bit depth; colour type 0 (grey), no interlacing
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", stream);
    appendChunk(png, "IEND", QByteArray());
    return png;
}
