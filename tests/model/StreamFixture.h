#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <cstring>

// Builds an older binary object stream ("ACSTREAM") in memory: the header with a version slot,
// whatever records the test appends, and the class table at the end.
class StreamBuilder
{
public:
    // The version slot holds two leading characters and the number.
    explicit StreamBuilder(const QByteArray &versionSlot = "v 104005")
    {
        data = "ACSTREAM";
        int32(0);
        int32(0); // class-table offset, filled in by finish
        int32(0);
        const QByteArray fields[4] = {"Tessarin test", versionSlot, "", ""};
        for (const QByteArray &slot : fields) {
            QByteArray field(21, '\0');
            field[0] = char(qMin(slot.size(), 20));
            std::memcpy(field.data() + 1, slot.constData(), size_t(qMin(slot.size(), 20)));
            data += field;
        }
    }

    StreamBuilder &int32(qint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        data.append(bytes, 4);
        return *this;
    }
    StreamBuilder &byte(quint8 value)
    {
        data.append(char(value));
        return *this;
    }
    StreamBuilder &float32(float value)
    {
        quint32 bits = 0;
        std::memcpy(&bits, &value, 4);
        return int32(qint32(bits));
    }
    StreamBuilder &double80(double value)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, 8);
        char bytes[8];
        qToLittleEndian(bits, bytes);
        data.append(bytes, 8);
        data.append("\x7f\x3f", 2); // the two bytes the reader skips
        return *this;
    }
    StreamBuilder &shortString(const QByteArray &text)
    {
        byte(quint8(text.size()));
        data += text;
        return *this;
    }
    StreamBuilder &string(const QByteArray &text)
    {
        int32(text.size());
        data += text;
        return *this;
    }
    StreamBuilder &raw(const QByteArray &bytes)
    {
        data += bytes;
        return *this;
    }
    StreamBuilder &record(qint32 classNumber, qint32 index)
    {
        return int32(classNumber).int32(index);
    }
    // A group record (version above 104000): count, the children the callback appends, caption.
    template <class Children>
    StreamBuilder &group(qint32 classNumber, qint32 index, qint32 count, Children children,
                         const QByteArray &caption = "group")
    {
        record(classNumber, index).int32(count);
        children(*this);
        return string(caption);
    }

    int size() const { return data.size(); }

    // The stream without a class table: the offset points at the end of the data, so the reader
    // finds no table and nothing after the records.
    QByteArray finishBare() const
    {
        QByteArray out = data;
        qToLittleEndian(qint32(out.size()), out.data() + 12);
        return out;
    }

    QByteArray finish(const QList<QPair<QByteArray, qint32>> &classes)
    {
        QByteArray out = data;
        const qint32 offset = qint32(out.size());
        char bytes[4];
        qToLittleEndian(offset, bytes);
        std::memcpy(out.data() + 12, bytes, 4);
        StreamBuilder table;
        table.data.clear();
        table.int32(qint32(classes.size()));
        for (const auto &entry : classes)
            table.shortString(entry.first).int32(entry.second);
        return out + table.data;
    }

    QByteArray data;
};

// Class numbers the fixtures use, and the table that names them.
namespace StreamClasses {
constexpr qint32 Group = 40;
constexpr qint32 Pict = 41;
constexpr qint32 BigPict = 42;
constexpr qint32 OrvexLayer = 43;
constexpr qint32 Unknown = 44;
constexpr qint32 Unlisted = 45; // in no class table at all

inline QList<QPair<QByteArray, qint32>> table()
{
    return {{"TGraphGroup", Group},
            {"TPict", Pict},
            {"TBigPict", BigPict},
            {"TOrvexLayer", OrvexLayer},
            {"TNoSuchClass", Unknown}};
}
} // namespace StreamClasses

// The bytes of a BMP file of the image, as the older product stored pictures.
inline QByteArray bmpBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}
