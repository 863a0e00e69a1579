#include "model/MaskGraphGroupData.h"

#include "model/ObjStreamReader.h"

#include <QDebug>

MaskGraphGroupData::MaskGraphGroupData() = default;
MaskGraphGroupData::~MaskGraphGroupData() = default;

vxGraphics MaskGraphGroupData::create()
{
    return vxGraphics(new MaskGraphGroupData);
}

int MaskGraphGroupData::intProperty(quint32 id, int defaultValue) const
{
    switch (id) {
    case 1:
        return count1;
    case 2:
        return count2;
    default:
        return defaultValue;
    }
}

bool MaskGraphGroupData::boolProperty(quint32 id, bool defaultValue) const
{
    switch (id) {
    case 3:
        return flag2;
    case 4:
        return flag1;
    default:
        return defaultValue;
    }
}

bool MaskGraphGroupData::readStream(ObjStreamReader &reader)
{
    if (!GraphicsGroupData::readStream(reader))
        return false;
    if (!reader.readBool(flag1) || !reader.readInt(count1))
        return false;
    vxGraphics object;
    if (!reader.readOptionalObject(object))
        return false;
    // Holding a record that is still being read (this group or one around it) would keep the
    // whole tree alive forever.
    if (object && !reader.canAdopt(object))
        qWarning() << "mask group record refers to a record around it; link dropped";
    else
        streamObject = object;
    if (!reader.readBool(flag2) || !reader.readInt(count2))
        return false;
    // The second object has no use any more; it is read only to get past it.
    vxGraphics discarded;
    if (!reader.readOptionalObject(discarded))
        return false;
    bool ignored = false;
    for (int i = 0; i < 3; ++i) {
        if (!reader.readBool(ignored))
            return false;
    }
    return true;
}
