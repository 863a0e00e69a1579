#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <string>

class CurveData;
class ExportContext;
class QTextStream;

// Number texts of the PostScript and Illustrator output.

// `format` with "%1" replaced by v: its integer part when the fraction is below 1e-5 in
// magnitude, otherwise v fixed with `decimals` decimals (rounded to an integer for 0).
QString formatNumber(double v, const QString &format, int decimals);
// "x y", each with six decimals unless it is (nearly) whole.
QString pointText(const QPointF &point);
// Writes v from `out` on as std::to_chars(fixed, 6) does, with no allocation: the caller keeps
// 400 characters of room. Returns the end of the text.
char *writeFixedSix(char *out, double v);
// "c m y k" of the colour, each with six significant digits.
QString cmykText(const QColor &color);

// QTransform::map with Qt's own arithmetic, decided once for a transform instead of at every
// point: the writers map every point they write. Perspective transforms go to QTransform.
class PointMap
{
public:
    explicit PointMap(const QTransform &transform)
        : transform(transform), type(transform.type()), m11(transform.m11()), m12(transform.m12()),
          m21(transform.m21()), m22(transform.m22()), dx(transform.dx()), dy(transform.dy())
    {}

    QPointF map(const QPointF &p) const
    {
        switch (type) {
        case QTransform::TxNone:
            return p;
        case QTransform::TxTranslate:
            return QPointF(p.x() + dx, p.y() + dy);
        case QTransform::TxScale:
            return QPointF(m11 * p.x() + dx, m22 * p.y() + dy);
        case QTransform::TxRotate:
        case QTransform::TxShear:
            return QPointF(m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy);
        default:
            return transform.map(p);
        }
    }

private:
    const QTransform &transform;
    QTransform::TransformationType type;
    double m11, m12, m21, m22, dx, dy;
};

// Appends the path text of the curve (colour lines, path, paint operator) to `out`, its points
// mapped through the context's transform; what CurveData::writeEps writes.
void appendCurveEps(const CurveData &curve, const ExportContext &context, std::string &out);
// Hands ASCII text to the stream. The bytes go straight to the stream's device when its codec
// writes ASCII as it is: a page of strokes is hundreds of megabytes, which the stream would
// otherwise widen to UTF-16 and encode again.
void writeEpsBytes(QTextStream &stream, const char *data, qsizetype size);
