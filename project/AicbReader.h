#pragma once

#include "model/vxGraphics.h"

#include <QByteArray>
#include <QList>
#include <QRectF>

// Kinds of PostScript tokens; single bits, so that a set of kinds is a mask.
enum PsTokenKind {
    PsOperator = 0,
    PsLiteralName = 1,
    PsString = 2,
    PsComment = 4,
    PsArrayOpen = 8,
    PsClose = 16,
    PsProcOpen = 32,
    PsProcClose = 64,
    PsInteger = 128,
    PsReal = 256,
    PsEnd = 512,
    PsHexString = 1024,
    PsDscComment = 2048,
};

// A PostScript tokeniser over bytes it reads in place (Illustrator clipboard text comes from
// other programs and can be large: nothing is copied but the current token).
class ipsstream
{
public:
    ipsstream(const char *data, qint64 size) : data(data), size(size > 0 ? size : 0) {}

    // Reads one token; `text` receives its characters (a name without its slash, a string
    // without its parentheses, hexadecimal digits only, a DSC keyword with its colon).
    PsTokenKind nextToken(QByteArray &text);
    // Reads tokens until one of a kind in `mask` whose text equals `word` ignoring case.
    bool skipUntil(int mask, const char *word);

    bool readName(QByteArray &text);
    bool readString(QByteArray &text);
    void skipLine(QByteArray &text);

    bool atEnd() const { return pos >= size; }
    qint64 position() const { return pos; }
    void seek(qint64 p) { pos = p < 0 ? 0 : (p > size ? size : p); }
    int get() { return pos < size ? static_cast<unsigned char>(data[pos++]) : -1; }

    double number = 0.0; // value of the last Integer or Real token
    qint32 integer = 0;  // the same, truncated toward zero and held within 32 bits

private:
    PsTokenKind classifyName(const QByteArray &text);

    const char *data;
    qint64 size;
    qint64 pos = 0;
};

// Reads Illustrator clipboard text: every painted path becomes a curve appended to `paths`
// (PostScript points, y up, as the text has them) and `box` receives the declared bounding box.
// False when the text is not Illustrator PostScript or is damaged; the paths read before the
// damage stay in the list. Reading stops, keeping what was read, after MaxNodes nodes.
bool readAICBPaths(const char *data, qint64 size, QList<vxGraphics> &paths, QRectF &box);
inline bool readAICBPaths(const QByteArray &bytes, QList<vxGraphics> &paths, QRectF &box)
{
    return readAICBPaths(bytes.constData(), bytes.size(), paths, box);
}

namespace AicbReader {
constexpr int MaxNodes = 2000000;
constexpr int StackDepth = 500;
} // namespace AicbReader
