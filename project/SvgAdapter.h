#pragma once

#include <QByteArray>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QVector>

// SVG files read into the model the import works on: shapes with their paints, each a list of
// paths of cubic Bezier points in SVG pixels (96 per inch, y down). Qt SVG parses and paints the
// file; a recording paint engine turns what it paints back into shapes.
//
// The bytes pass a streaming check first: a hostile file must not make the parser nest without
// bound, build a huge tree, expand entities or read other files.
namespace SvgAdapter {

constexpr qint64 maxBytes = qint64(64) << 20;
constexpr int maxDepth = 256;
constexpr int maxElements = 200000;

// A path: the first point, then three points (control, control, end) per cubic segment. A closed
// path ends on its first point.
struct Path
{
    QVector<QPointF> points;
    bool closed = false;
};

enum FillRule { NonZero = 0, EvenOdd = 1 };

// Colours as 32-bit words with red in the lowest byte, then green, blue and alpha.
struct Shape
{
    bool hasFill = false;
    bool hasStroke = false;
    quint32 fillColor = 0;
    quint32 strokeColor = 0;
    double strokeWidth = 0.0;
    // As SVG names them: butt, round or square caps; miter, round or bevel joins.
    Qt::PenCapStyle lineCap = Qt::FlatCap;
    Qt::PenJoinStyle lineJoin = Qt::MiterJoin;
    double miterLimit = 4.0;
    FillRule fillRule = NonZero;
    QVector<Path> paths;
};

struct Image
{
    double width = 0.0;
    double height = 0.0;
    QVector<Shape> shapes;
};

// Empty when the bytes may go to the parser, else why not.
QString refusal(const QByteArray &bytes);
// The bytes as the parser gets them: without text (painted as glyphs, which the import does
// not want), pictures and foreign references. Empty with the reason on a refusal.
QByteArray sanitized(const QByteArray &bytes, QString *reason = nullptr);

// False, with the reason, on a refusal or a file Qt SVG does not read.
bool parse(const QByteArray &bytes, Image &out, QString *reason = nullptr);
bool parseFile(const QString &fileName, Image &out, QString *reason = nullptr);

inline quint32 packColor(int r, int g, int b, int a)
{
    return quint32(r & 0xff) | quint32(g & 0xff) << 8 | quint32(b & 0xff) << 16 |
           quint32(a & 0xff) << 24;
}

} // namespace SvgAdapter
