/*
 * Reads single XML attributes as numbers, and the fixed-layout record of the older object stream.
 * The attribute readers look the name up once and tell a missing attribute, which takes the
 * default, from unreadable text. The record reader stops at the first failed read, so a caller
 * should copy its fields only after it returns true.
 */
#include "templates/TemplateFields.h"

#include "model/ObjStreamReader.h"

namespace TemplateFields {

int readInt(const QDomElement &element, const char *name, int defaultValue)
{
    const QString key = QString::fromLatin1(name);
    if (!element.hasAttribute(key))
        return defaultValue;
    return element.attribute(key).toInt();
}

double readFloat(const QDomElement &element, const char *name, double defaultValue)
{
    const QString key = QString::fromLatin1(name);
    if (!element.hasAttribute(key))
        return defaultValue;
    const float value = element.attribute(key).toFloat();
    return std::isfinite(value) ? double(value) : 0.0;
}

double readDouble(const QDomElement &element, const char *name, double defaultValue)
{
    const QString key = QString::fromLatin1(name);
    if (!element.hasAttribute(key))
        return defaultValue;
    const double value = element.attribute(key).toDouble();
    return std::isfinite(value) ? value : 0.0;
}

bool StreamRecord::read(ObjStreamReader &reader)
{
    for (double &b : base) {
        if (!reader.readDouble(b))
            return false;
        if (!std::isfinite(b))
            b = 0.0;
    }
    // Fields without a member are still read, since the stream has no names and skipping one would
    // shift the rest. The fourth integer, three doubles, three more integers and the last three
    // bytes are dropped.
    qint32 unusedInt = 0;
    double unusedDouble = 0.0;
    if (!reader.readInt(detailing) || !reader.readInt(smoothness) ||
        !reader.readInt(clearingLevel) || !reader.readInt(unusedInt))
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!reader.readDouble(unusedDouble))
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!reader.readInt(unusedInt))
            return false;
    }
    quint8 flag = 0;
    if (!reader.readByte(flag))
        return false;
    maskGen = flag != 0;
    for (int i = 0; i < 3; ++i) {
        if (!reader.readByte(flag))
            return false;
    }
    return true;
}

} // namespace TemplateFields
