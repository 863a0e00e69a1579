#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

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

// Appends the path text of the curve (colour lines, path, paint operator) to `out`, its points
// mapped through the context's transform; what CurveData::writeEps writes.
void appendCurveEps(const CurveData &curve, const ExportContext &context, std::string &out);
// Hands ASCII text to the stream. The bytes go straight to the stream's device when its codec
// writes ASCII as it is: a page of strokes is hundreds of megabytes, which the stream would
// otherwise widen to UTF-16 and encode again.
void writeEpsBytes(QTextStream &stream, const char *data, qsizetype size);
