#pragma once

#include <QDomElement>
#include <QString>

#include <cmath>

class ObjStreamReader;

// Reading and storing the fields that the traced-area and outlines kinds share.
namespace TemplateFields {

// A missing attribute takes the default; text that is not a number reads as 0.
int readInt(const QDomElement &element, const char *name, int defaultValue);
// As readInt; kept in single precision, as the traced-area files always were. Values that are
// not finite read as 0: a rectangle corner at infinity has no use.
double readFloat(const QDomElement &element, const char *name, double defaultValue);
// A missing attribute takes the default; text that is not a number reads as 0, and so does an
// infinite or NaN value, which no step could use.
double readDouble(const QDomElement &element, const char *name, double defaultValue);

// The value truncated toward zero into `out`, held within the int range; false (out unchanged)
// for a NaN.
inline bool truncatedInt(double value, qint32 &out)
{
    if (std::isnan(value))
        return false;
    const double t = std::trunc(value);
    out = t >= 2147483647.0 ? 2147483647 : t <= -2147483648.0 ? -2147483647 - 1 : qint32(t);
    return true;
}

// The record both kinds keep in the older object stream after the base's fields.
struct StreamRecord
{
    double base[4] = {0.0, 0.0, 0.0, 0.0};
    qint32 detailing = 0;
    qint32 smoothness = 0;
    qint32 clearingLevel = 0;
    bool maskGen = false;

    bool read(ObjStreamReader &reader);
};

} // namespace TemplateFields
