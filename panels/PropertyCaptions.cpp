#include "panels/PropertyCaptions.h"

#include <QObject>

namespace {

struct CodeText
{
    quint32 code;
    const char *text;
};

// QT_TR_NOOP keeps the titles visible to the translation tools.
constexpr CodeText titles[] = {
    {0x2010000u, QT_TR_NOOP("Break of line")},
    {0x2020000u, QT_TR_NOOP("Line thickness")},
    {0x2030000u, QT_TR_NOOP("Line style")},
    {0x2040000u, QT_TR_NOOP("Color")},
    {0x2050000u, QT_TR_NOOP("Dashed line")},
    {0x2060000u, QT_TR_NOOP("Basrelief")},
    {0x11000001u, QT_TR_NOOP("Interval")},
    {0x11000002u, QT_TR_NOOP("Angle")},
    {0x11000003u, QT_TR_NOOP("Middle")},
    {0x11000004u, QT_TR_NOOP("Dispersion")},
    {0x11000005u, QT_TR_NOOP("Amplitude start")},
    {0x11000006u, QT_TR_NOOP("Amplitude end")},
    {0x11000007u, QT_TR_NOOP("Period")},
    {0x11000008u, QT_TR_NOOP("Phase")},
    {0x11000009u, QT_TR_NOOP("X")},
    {0x1100000Au, QT_TR_NOOP("Y")},
    {0x1100000Bu, QT_TR_NOOP("Radius")},
    {0x1100000Cu, QT_TR_NOOP("Auto")},
    {0x1100000Du, QT_TR_NOOP("Random")},
    {0x1100000Eu, QT_TR_NOOP("Detailing")},
    {0x1100000Fu, QT_TR_NOOP("Smoothness")},
    {0x11000010u, QT_TR_NOOP("Min.size")},
    {0x11000018u, QT_TR_NOOP("Averaging")},
    {0x11000019u, QT_TR_NOOP("Cell size")},
    {0x1100001Au, QT_TR_NOOP("Rotation")},
    {0x1100001Bu, QT_TR_NOOP("Parity")},
    {0x1100001Cu, QT_TR_NOOP("Type rotation")},
    {0x1100001Du, QT_TR_NOOP("Type morphing")},
    {0x1100001Eu, QT_TR_NOOP("Items")},
    {0x11000039u, QT_TR_NOOP("Depth")},
    {0x11000040u, QT_TR_NOOP("Color mode")},
    {0x11000051u, QT_TR_NOOP("Cell width")},
    {0x11000052u, QT_TR_NOOP("Cell height")},
    {0x11000053u, QT_TR_NOOP("Type")},
    {0x11000057u, QT_TR_NOOP("Type")},
};

// Indexed by the group digit of code & 0x20F0000 (0x2010000 -> 1 ...).
constexpr const char *groupCaptions[] = {
    nullptr,  "Continuity", "Thickness", "Style", "Color",
    "Dashes", "Basrelief",  "Template",  "Mask",  "Template",
};

} // namespace

QString propertyTitle(quint32 code)
{
    for (const CodeText &entry : titles) {
        if (entry.code == code)
            return QObject::tr(entry.text);
    }
    return QString();
}

QString propertyCaption(quint32 code)
{
    // Bit 0x2000000 is set in the group codes and in every line property id (0x13GG00NN and its
    // bound ids); template parameter ids (0x11xxxxxx) mask to 0 and fall through to the title.
    const quint32 masked = code & 0x20F0000u;
    if (masked & 0x2000000u) {
        const quint32 digit = (masked >> 16) & 0xFu;
        if (digit >= 1 && digit <= 9)
            return QString::fromLatin1(groupCaptions[digit]);
    }
    return propertyTitle(code);
}
