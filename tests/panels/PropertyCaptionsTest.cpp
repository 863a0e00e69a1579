#include "panels/PropertyCaptions.h"

#include <gtest/gtest.h>

TEST(PropertyCaptions, CaptionsFollowThePropertyGroup)
{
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
    EXPECT_EQ(propertyTitle(0x2010000u), QStringLiteral("Break of line"));
    EXPECT_EQ(propertyTitle(0x11000010u), QStringLiteral("Min.size"));
    EXPECT_EQ(propertyTitle(0x11000053u), QStringLiteral("Type"));
    EXPECT_EQ(propertyTitle(0x11000057u), QStringLiteral("Type"));
    // Captions without titles.
    EXPECT_TRUE(propertyTitle(0x2070000u).isEmpty());
    EXPECT_TRUE(propertyTitle(0x2080000u).isEmpty());
    EXPECT_TRUE(propertyTitle(0x13020013u).isEmpty());
}
