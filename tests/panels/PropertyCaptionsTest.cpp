/*
 * Checks the lookup from numeric property codes to display texts. One function gives a caption,
 * which may come from the code's property group, and the other gives a title for exact codes of a
 * table; the two can differ for the same group. Unknown codes give an empty string from both. The
 * last test installs an application-wide translator that marks what it translates, which separates
 * translated texts from fixed ones.
 */
#include "panels/PropertyCaptions.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

TEST(PropertyCaptions, CaptionsFollowThePropertyGroup)
{
    // Codes with different high and low digits can share a caption: 0x22020000 and 0x42020000 both
    // carry the group digits 02 and give "Thickness". 0x20A0000 lies just past the last group
    // listed here and gives nothing.
    const struct
    {
        quint32 code;
        const char *caption;
    } cases[] = {
        {0x2040000u, "Color"},       // the colour group itself: "edit color"
        {0x13010011u, "Continuity"}, // a line property id takes its group's caption
        {0x13080014u, "Mask"},
        {0x22020000u, "Thickness"}, // lower and upper bound ids of a group property
        {0x42020000u, "Thickness"},
        {0x53030031u, "Style"},
        {0x2070000u, "Template"},
        {0x2090000u, "Template"},
        {0x11000002u, "Angle"}, // a template parameter falls through to its title
        {0x11000021u, ""},      // no title, no caption
        {0x100002u, ""},
        {0x2000000u, ""}, // the group bit alone names no group
        {0x20A0000u, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(propertyCaption(c.code), QString::fromLatin1(c.caption)) << std::hex << c.code;
}

TEST(PropertyCaptions, TitlesAreKnownOnlyForTheirCodes)
{
    // Titles have their own wording: this group is "Break of line" here, while its caption is
    // "Continuity".
    EXPECT_EQ(propertyTitle(0x2010000u), QStringLiteral("Break of line"));
    EXPECT_EQ(propertyTitle(0x11000010u), QStringLiteral("Min.size"));
    EXPECT_EQ(propertyTitle(0x11000053u), QStringLiteral("Type"));
    EXPECT_EQ(propertyTitle(0x11000057u), QStringLiteral("Type"));
    // Captions without titles.
    EXPECT_TRUE(propertyTitle(0x2070000u).isEmpty());
    EXPECT_TRUE(propertyTitle(0x2080000u).isEmpty());
    EXPECT_TRUE(propertyTitle(0x13020013u).isEmpty());
}

TEST(PropertyCaptions, EveryTitleOfTheTable)
{
    const struct
    {
        quint32 code;
        const char *title;
    } cases[] = {
        {0x2010000u, "Break of line"},
        {0x2020000u, "Line thickness"},
        {0x2030000u, "Line style"},
        {0x2040000u, "Color"},
        {0x2050000u, "Dashed line"},
        {0x2060000u, "Basrelief"},
        {0x11000001u, "Interval"},
        {0x11000002u, "Angle"},
        {0x11000003u, "Middle"},
        {0x11000004u, "Dispersion"},
        {0x11000005u, "Amplitude start"},
        {0x11000006u, "Amplitude end"},
        {0x11000007u, "Period"},
        {0x11000008u, "Phase"},
        {0x11000009u, "X"},
        {0x1100000Au, "Y"},
        {0x1100000Bu, "Radius"},
        {0x1100000Cu, "Auto"},
        {0x1100000Du, "Random"},
        {0x1100000Eu, "Detailing"},
        {0x1100000Fu, "Smoothness"},
        {0x11000010u, "Min.size"},
        {0x11000018u, "Averaging"},
        {0x11000019u, "Cell size"},
        {0x1100001Au, "Rotation"},
        {0x1100001Bu, "Parity"},
        {0x1100001Cu, "Type rotation"},
        {0x1100001Du, "Type morphing"},
        {0x1100001Eu, "Items"},
        {0x11000039u, "Depth"},
        {0x11000040u, "Color mode"},
        {0x11000051u, "Cell width"},
        {0x11000052u, "Cell height"},
        {0x11000053u, "Type"},
        {0x11000057u, "Type"},
        // Neighbours of the table and the groups without a title.
        {0x11000011u, ""},
        {0x11000000u, ""},
        {0x2090000u, ""},
        {0u, ""},
        {0xFFFFFFFFu, ""},
    };
    // Failures print the code in hexadecimal, the form used in the table.
    for (const auto &c : cases)
        EXPECT_EQ(propertyTitle(c.code), QString::fromLatin1(c.title)) << std::hex << c.code;
}

namespace {

// Translates every text of the context "QObject" by marking it, so a test sees which texts pass
// through the translation.
class MarkingTranslator : public QTranslator
{
public:
    // A QTranslator without a loaded file reports itself empty, and installTranslator returns
    // false for an empty one. This one has its texts in code, so it must say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string means "not found", so texts of other contexts keep their source wording.
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        return QStringLiteral("[%1]").arg(QString::fromLatin1(source));
    }
};

} // namespace

TEST(PropertyCaptions, TitlesAreTranslatedGroupCaptionsAreNot)
{
    // The translator acts on the whole application, so the texts are fetched while it is installed
    // and compared after its removal. The parameter's caption is marked because it comes from its
    // title; the group's caption is not.
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const QString title = propertyTitle(0x2040000u);
    const QString groupCaption = propertyCaption(0x2040000u);
    const QString parameterCaption = propertyCaption(0x11000002u);
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(title, QStringLiteral("[Color]"));
    EXPECT_EQ(groupCaption, QStringLiteral("Color"));
    EXPECT_EQ(parameterCaption, QStringLiteral("[Angle]"));
}
