/*
 * Checks how the fields of a strokes template are reached through numeric property ids: what a
 * read returns, which writes count as a change, and which invalidation levels a change records. A
 * table drives one parameterised test, and separate tests cover ids that are read-only, derived,
 * hold links, or read differently from the field behind them. The tests work on a TestTemplate,
 * whose levels list collects the invalidations in order and whose settle() starts the count
 * afresh. State is often arranged by setting fields directly, before the property call under test.
 * The last test looks at the id enums alone.
 */
#include "TestTemplate.h"

#include "model/PictData.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QMetaEnum>

#include <cmath>
#include <functional>
#include <limits>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace PropertyIdsTestFile {

using namespace PropertyIds;

namespace {

// Picks the typed getter and setter for a row. Values travel as double in all three cases, a bool
// as 0 or 1.
enum class Kind { Int, Bool, Double };

// One row of the table. The members are filled by position, so their order must match the rows;
// prepare stands last with a default so that rows without a precondition can leave it out.
struct PropertyCase
{
    const char *name;
    quint32 id;
    Kind kind;
    // Reads the field behind the id directly.
    std::function<double(const StrokesTemplateData &)> field;
    // Must differ from the field's value after prepare, and is compared exactly. For the two
    // continuity limits it has to be a whole number, since they truncate what they store.
    double written;
    QVector<int> levels; // invalidations in order; empty: none and not marked changed
    std::function<void(StrokesTemplateData &)> prepare = nullptr;
};

// While dashes are off, DashTreshold reads 255 whatever its field holds, so its row can compare
// the reading with the field only with dashes on.
void enableDashes(StrokesTemplateData &t)
{
    t.enbl_dotted = true;
}

// BasreliefSmooth and BasreliefRise read 0 while relief is off, which would hide the fields their
// rows check.
void enableRelief(StrokesTemplateData &t)
{
    t.enbl_basrelief = true;
}

// The order within levels counts, because the test compares the whole list: ThickCup must record 8
// and then 4, and the reverse would fail.
const PropertyCase propertyCases[] = {
    {"ColorMode", ColorMode, Kind::Int, [](auto &t) { return t.color_mode; }, 2, {32}},
    {"CurveCup", CurveCup, Kind::Int, [](auto &t) { return t.curve_cup; }, 1, {4}},
    {"ThickCup", ThickCup, Kind::Int, [](auto &t) { return t.thick_cup; }, 2, {8, 4}},
    {"ContinuityInverted",
     ContinuityInverted,
     Kind::Bool,
     [](auto &t) { return t.invert_cont; },
     1,
     {8}},
    {"ContinuityBreakStyle",
     ContinuityBreakStyle,
     Kind::Int,
     [](auto &t) { return t.null_in_cut; },
     0,
     {8}},
    {"ThicknessInverted",
     ThicknessInverted,
     Kind::Bool,
     [](auto &t) { return t.invert_wdth; },
     1,
     {4}},
    {"SmoothThickness", SmoothThickness, Kind::Int, [](auto &t) { return t.smooth_width; }, 5, {4}},
    {"ThicknessCurvature",
     ThicknessCurvature,
     Kind::Int,
     [](auto &t) { return t.width_mode; },
     2,
     {4}},
    {"DashTreshold",
     DashTreshold,
     Kind::Int,
     [](auto &t) { return t.white_down_limit; },
     100,
     {1},
     enableDashes},
    {"DashInverted", DashInverted, Kind::Bool, [](auto &t) { return t.invert_dotted; }, 1, {8}},
    {"DashEnabled", DashEnabled, Kind::Bool, [](auto &t) { return t.enbl_dotted; }, 1, {8}},
    {"BasreliefSmooth",
     BasreliefSmooth,
     Kind::Int,
     [](auto &t) { return t.bsrf_smoothness; },
     7,
     {8, 2},
     enableRelief},
    {"BasreliefFront", BasreliefFront, Kind::Int, [](auto &t) { return t.bsrf_front; }, 1, {8, 2}},
    {"BasreliefEnabled",
     BasreliefEnabled,
     Kind::Bool,
     [](auto &t) { return t.enbl_basrelief; },
     1,
     {8, 2}},
    {"SelectedPreview",
     SelectedPreview,
     Kind::Bool,
     [](auto &t) { return t.previewSelected; },
     1,
     {}},
    {"Thickness", Thickness, Kind::Double, [](auto &t) { return t.multiplier; }, 2.5, {4}},
    {"ContinuityUpLimit",
     ContinuityUpLimit,
     Kind::Double,
     [](auto &t) { return t.uplimit; },
     17,
     {8}},
    {"ContinuityDownLimit",
     ContinuityDownLimit,
     Kind::Double,
     [](auto &t) { return t.downlimit; },
     200,
     {8}},
    {"BaseThickness", BaseThickness, Kind::Double, [](auto &t) { return t.base_width; }, 0.3, {4}},
    {"TerminalNodes",
     TerminalNodes,
     Kind::Double,
     [](auto &t) { return t.null_tails_count; },
     1.5,
     {4}},
    {"DashMax", DashMax, Kind::Double, [](auto &t) { return t.black_max_len; }, 2.0, {8}},
    {"DashMin", DashMin, Kind::Double, [](auto &t) { return t.black_min_constlen; }, 0.5, {8}},
    {"DashSpaceMax", DashSpaceMax, Kind::Double, [](auto &t) { return t.white_max_len; }, 3.0, {8}},
    {"DashSpaceMin",
     DashSpaceMin,
     Kind::Double,
     [](auto &t) { return t.white_min_const_len; },
     0.7,
     {8}},
    {"BasreliefRise",
     BasreliefRise,
     Kind::Double,
     [](auto &t) { return t.bsrf_rise; },
     0.5,
     {8, 2},
     enableRelief},
    {"BasreliefRandom",
     BasreliefRandom,
     Kind::Double,
     [](auto &t) { return t.bsrf_random; },
     0.25,
     {8, 2}},
};

// The odd default of -12345 makes an id that the getter does not know stand out, as it would come
// back instead of the field's value. A bool has no such spare value; there an unknown id shows up
// after the write, when 1 is expected and false is read.
double readById(const StrokesTemplateData &t, const PropertyCase &c)
{
    switch (c.kind) {
    case Kind::Int:
        return t.intProperty(c.id, -12345);
    case Kind::Bool:
        return t.boolProperty(c.id, false) ? 1 : 0;
    case Kind::Double:
        return t.doubleProperty(c.id, -12345.0);
    }
    // Reached only by a value outside the enumerators; without it the function could run off its
    // end with no result.
    return 0;
}

// The conversion to int loses nothing here, because the rows of Kind::Int hold whole numbers.
void writeById(StrokesTemplateData &t, const PropertyCase &c, double value)
{
    switch (c.kind) {
    case Kind::Int:
        t.setIntProperty(c.id, int(value));
        break;
    case Kind::Bool:
        t.setBoolProperty(c.id, value != 0);
        break;
    case Kind::Double:
        t.setDoubleProperty(c.id, value);
        break;
    }
}

// Merges the flags of several levels into the state they should leave together: for {8, 2} a flag
// is set if level 8 or level 2 sets it. Order and repeats make no difference, so the test compares
// the list of levels separately. An empty list gives the default-constructed flags.
Invalidation::DirtyFlags flagsOf(const QVector<int> &levels)
{
    Invalidation::DirtyFlags all;
    for (int level : levels) {
        const auto f = Invalidation::flagsForLevel(level);
        all.base |= f.base;
        all.basrelief |= f.basrelief;
        all.continuity |= f.continuity;
        all.thickness |= f.thickness;
        all.color |= f.color;
    }
    return all;
}

class TemplatePropertyTest : public ::testing::TestWithParam<PropertyCase>
{
};

// Runs once per table row on a fresh template. Each write is checked both through the field and
// through the id, so a getter and setter that agreed on the wrong field would still fail.
TEST_P(TemplatePropertyTest, ReadsWritesInvalidatesAndIgnoresEqualValues)
{
    const PropertyCase &c = GetParam();
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    if (c.prepare)
        c.prepare(t);
    // Has to follow prepare, so that the preparation leaves nothing in the levels and flags
    // compared below.
    t.settle();

    // The id reads the field behind it.
    EXPECT_EQ(readById(t, c), c.field(t));
    // An equal value would be ignored as no change, and the checks after the write would then fail
    // for a misleading reason. ASSERT stops the row here instead.
    ASSERT_NE(c.field(t), c.written) << "the case must change the value";

    writeById(t, c, c.written);
    EXPECT_EQ(c.field(t), c.written);
    EXPECT_EQ(readById(t, c), c.written);
    EXPECT_EQ(t.levels, c.levels);
    EXPECT_TRUE(t.dirtyFlags() == flagsOf(c.levels));
    // SelectedPreview is the row with no levels: its field changes, yet the template stays
    // UpdateClean.
    EXPECT_EQ(t.updateState, c.levels.isEmpty() ? quint8(UpdateClean) : quint8(UpdateChanged));

    // Writing the value it already has changes nothing.
    t.settle();
    writeById(t, c, c.written);
    EXPECT_TRUE(t.levels.isEmpty());
    EXPECT_FALSE(t.needsRender());
    EXPECT_EQ(t.updateState, quint8(UpdateClean));
    EXPECT_EQ(c.field(t), c.written);
}

// The row's name becomes part of the test's name, so it must be unique in the table and contain
// only characters that googletest accepts there.
INSTANTIATE_TEST_SUITE_P(EveryId, TemplatePropertyTest, ::testing::ValuesIn(propertyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Makes a new picture on each call. A test that needs to recognise one later must keep the handle.
vxGraphics picture()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::gray);
    return PictData::create(image, 1.0, 1.0);
}

TEST(TemplateProperties, ReadOnlyIdsIgnoreWrites)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.edged_dashes = true;
    t.settle();

    // The default of 7 is neither 0 nor 1, so a reading of 1 proves that the id was handled.
    EXPECT_EQ(t.intProperty(IsEnabled, 7), 1);
    EXPECT_EQ(t.intProperty(EdgedDashesTemplate, 7), 1);
    t.setIntProperty(IsEnabled, 0);
    t.setIntProperty(EdgedDashesTemplate, 0);
    EXPECT_TRUE(t.edged_dashes);
    EXPECT_TRUE(t.levels.isEmpty());
    EXPECT_EQ(t.updateState, quint8(UpdateClean));

    // Unknown ids: the caller's default, and writes go nowhere.
    EXPECT_EQ(t.intProperty(0x11000999, 42), 42);
    // The default is true because false could also come from a getter that ignores its default.
    EXPECT_TRUE(t.boolProperty(0x11000999, true));
    t.setIntProperty(0x11000999, 3);
    EXPECT_EQ(t.intProperty(0x11000999, 42), 42);
    EXPECT_TRUE(t.levels.isEmpty());
}

TEST(TemplateProperties, IsEnabledFollowsLockedAncestors)
{
    const vxGraphics group = StrokesGroupData::create();
    const vxGraphics handle = TestTemplate::create();
    group.as<StrokesGroupData>()->appendChild(handle);
    EXPECT_EQ(handle->intProperty(IsEnabled, 7), 1);
    // The lock is set on the group alone; the template's reading has to change through its parent.
    group->locked = true;
    EXPECT_EQ(handle->intProperty(IsEnabled, 7), 0);
    EXPECT_FALSE(handle->boolProperty(IsEnabled, true));
    group->dispose();
}

TEST(TemplateProperties, SelectedPreviewSetsBothFlagsWithoutChange)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.settle();
    // Goes through the int setter, while the table writes the same id through the bool one: both
    // must reach it.
    t.setIntProperty(SelectedPreview, 1);
    EXPECT_TRUE(t.previewSelected);
    EXPECT_TRUE(t.selected);
    t.setIntProperty(SelectedPreview, 0);
    EXPECT_FALSE(t.previewSelected);
    EXPECT_FALSE(t.selected);
    EXPECT_EQ(t.updateState, quint8(UpdateClean));
}

// Mode 1 forces white and mode 0 black, both with zero alpha, while mode 2 leaves the colour as it
// is.
TEST(TemplateProperties, ColorModeSetsTheColourOfBlackAndWhite)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.color = 0xff123456u;
    t.setIntProperty(ColorMode, 1);
    EXPECT_EQ(t.color, 0x00ffffffu);
    // Restores a colour that is neither black nor white; otherwise the next check would start from
    // the white that mode 1 has just stored.
    t.color = 0xff123456u;
    t.setIntProperty(ColorMode, 2);
    EXPECT_EQ(t.color, 0xff123456u);
    t.setIntProperty(ColorMode, 0);
    EXPECT_EQ(t.color, 0x00000000u);
}

TEST(TemplateProperties, ColorVariantByMode)
{
    struct Case
    {
        // The colour is stored exactly as written, alpha included, while mode and read are derived
        // from it. For 0x80ff0000 the field keeps the alpha 0x80, the mode is 2 and the reading is
        // 0xffff0000. Alpha plays no part in recognising white: 0x00ffffff gives mode 1 just as
        // 0xffffffff does.
        quint32 written;
        int mode;
        QRgb read;
    };
    const Case cases[] = {
        {0xff000000u, 0, 0xff000000u},
        {0xffffffffu, 1, 0xffffffffu},
        {0x80ff0000u, 2, 0xffff0000u}, // the colour reads back opaque
        {0x00ffffffu, 1, 0xffffffffu},
    };
    for (const Case &c : cases) {
        const vxGraphics handle = TestTemplate::create();
        TestTemplate &t = *TestTemplate::of(handle);
        // Starts from a colour that no row writes, so that each row is a real change and records
        // level 32.
        t.color_mode = 2;
        t.color = 0xff010203u;
        t.settle();
        t.setProperty(Color, QVariant(c.written));
        EXPECT_EQ(t.color, c.written);
        EXPECT_EQ(t.color_mode, c.mode);
        EXPECT_EQ(t.levels, QVector<int>{32});
        EXPECT_EQ(t.property(Color, QVariant()).value<QColor>().rgba(), c.read);
    }

    // The panels hand over a QColor.
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.setProperty(Color, QVariant::fromValue(QColor(10, 20, 30)));
    EXPECT_EQ(t.color, QColor(10, 20, 30).rgba());
    EXPECT_EQ(t.color_mode, 2);
    // The same colour again is no change.
    t.settle();
    t.setProperty(Color, QVariant::fromValue(QColor(10, 20, 30)));
    EXPECT_TRUE(t.levels.isEmpty());
    // Other variant ids are stored by the drawable part.
    t.setProperty(77, QVariant(QStringLiteral("x")));
    EXPECT_EQ(t.property(77, QVariant()).toString(), QStringLiteral("x"));
}

// A write is compared with what the id reads, not with the field. With dashes off the reading is
// 255, so writing 255 is ignored although the field holds 40, and writing 40 counts as a change
// although the field already holds it.
TEST(TemplateProperties, DashTresholdWhileDashesAreOff)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.white_down_limit = 40;
    t.settle();
    EXPECT_EQ(t.intProperty(DashTreshold, 0), 255);
    t.setIntProperty(DashTreshold, 255);
    EXPECT_EQ(t.white_down_limit, 40);
    EXPECT_TRUE(t.levels.isEmpty());
    t.setIntProperty(DashTreshold, 40);
    EXPECT_EQ(t.white_down_limit, 40);
    EXPECT_EQ(t.levels, QVector<int>{1});
}

TEST(TemplateProperties, ReliefValuesReadZeroWhileReliefIsOff)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.bsrf_rise = 3.0;
    t.bsrf_smoothness = 6;
    // The defaults of 9 must not come back: the zeros are the ids' own answer, not a missing
    // value.
    EXPECT_EQ(t.doubleProperty(BasreliefRise, 9.0), 0.0);
    EXPECT_EQ(t.intProperty(BasreliefSmooth, 9), 0);
    t.settle();
    t.setDoubleProperty(BasreliefRise, 0.0);
    t.setIntProperty(BasreliefSmooth, 0);
    EXPECT_TRUE(t.levels.isEmpty());
    EXPECT_EQ(t.bsrf_rise, 3.0);
    t.setDoubleProperty(BasreliefRise, 3.0);
    EXPECT_EQ(t.levels, (QVector<int>{8, 2}));
}

// Truncation goes towards zero: 17.9 becomes 17, and -3.7 becomes -3, where rounding down would
// give -4.
TEST(TemplateProperties, ContinuityLimitsTruncate)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.settle();
    t.setDoubleProperty(ContinuityUpLimit, 17.9);
    EXPECT_EQ(t.uplimit, 17);
    EXPECT_EQ(t.doubleProperty(ContinuityUpLimit, 0.0), 17.0);
    // 17.0 read back differs from 17.9: the same write counts again.
    t.setDoubleProperty(ContinuityUpLimit, 17.9);
    EXPECT_EQ(t.levels, (QVector<int>{8, 8}));
    t.setDoubleProperty(ContinuityDownLimit, -3.7);
    EXPECT_EQ(t.downlimit, -3);
    // Out of the int range and NaN store a bounded number instead of undefined behaviour.
    t.setDoubleProperty(ContinuityDownLimit, 1e300);
    EXPECT_EQ(t.downlimit, std::numeric_limits<qint32>::max());
    t.setDoubleProperty(ContinuityDownLimit, std::nan(""));
    EXPECT_EQ(t.downlimit, 0);
}

// NaN is unequal even to itself, so the second identical write is not recognised as a repeat and
// level 4 is recorded twice.
TEST(TemplateProperties, NanAlwaysCountsAsAChange)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.settle();
    t.setDoubleProperty(Thickness, std::nan(""));
    t.setDoubleProperty(Thickness, std::nan(""));
    EXPECT_EQ(t.levels, (QVector<int>{4, 4}));
}

TEST(TemplateProperties, ThicknessMaxIsDerived)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    struct Case
    {
        double base, multiplier, max;
    };
    // The rows fit the sum of both widths rounded up, with 2 as the least: 0.1 + 0.3 = 0.4 gives
    // 2, 0.1 + 2.5 = 2.6 gives 3, and 1.0 + 4.5 = 5.5 gives 6. The same template serves all rows,
    // so the value must follow the fields as they are at the time of the read.
    for (const Case &c : {Case{0.1, 0.3, 2}, Case{0.1, 2.5, 3}, Case{1.0, 4.5, 6}}) {
        t.base_width = c.base;
        t.multiplier = c.multiplier;
        EXPECT_EQ(t.doubleProperty(ThicknessMax, 0.0), c.max);
    }
}

TEST(TemplateProperties, UnknownDoubleIdsUseTheParameterStore)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.settle();
    EXPECT_EQ(t.doubleProperty(Interval, 2.83), 2.83);
    t.setDoubleProperty(Interval, 0.0); // equal to the stored 0 default: nothing
    // Still the caller's default: the ignored write must not have left a stored 0 behind.
    EXPECT_EQ(t.doubleProperty(Interval, 2.83), 2.83);
    t.setDoubleProperty(Interval, 5.5);
    EXPECT_EQ(t.doubleProperty(Interval, 0.0), 5.5);
    // Storing 5.5 changed the value but records no invalidation here, unlike the ids backed by
    // template fields.
    EXPECT_TRUE(t.levels.isEmpty());
}

TEST(TemplateProperties, PictureLinks)
{
    struct Case
    {
        quint32 id;
        // A pointer to member lets one loop check that each id reaches its own field.
        vxGraphics StrokesTemplateData::*field;
        int level;
    };
    const Case cases[] = {
        {ContinuityPict, &StrokesTemplateData::continuity_pict, 8},
        {BasreliefPict, &StrokesTemplateData::basrelief_pict, 2},
        {ThicknessPict, &StrokesTemplateData::thickness_pict, 4},
        {DashesPict, &StrokesTemplateData::dashes_pict, 8},
    };
    for (const Case &c : cases) {
        const vxGraphics handle = TestTemplate::create();
        TestTemplate &t = *TestTemplate::of(handle);
        t.settle();
        vxGraphics out;
        EXPECT_FALSE(t.link(c.id, out));

        const vxGraphics p = picture();
        t.setLink(c.id, p);
        EXPECT_EQ(t.*c.field, p);
        ASSERT_TRUE(t.link(c.id, out));
        EXPECT_EQ(out, p);
        EXPECT_EQ(t.levels, QVector<int>{c.level});

        // The count restarts here and is next compared in full at the end of the loop. The single
        // level expected there belongs to clearing the link, so the refused group must not have
        // recorded one either.
        t.settle();
        t.setLink(c.id, p);
        EXPECT_TRUE(t.levels.isEmpty());

        // Something that is not a picture would be sampled as one: refused.
        t.setLink(c.id, StrokesGroupData::create());
        EXPECT_EQ(t.*c.field, p);

        t.setLink(c.id, vxGraphics());
        EXPECT_FALSE(t.link(c.id, out));
        EXPECT_EQ(t.levels, QVector<int>{c.level});
    }
}

TEST(TemplateProperties, GroupPictureIsReadOnly)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    vxGraphics out;
    // The picture belongs to the parent group, so without a parent there is no link to report.
    EXPECT_FALSE(t.link(GroupPict, out)); // no parent

    const vxGraphics group = StrokesGroupData::create();
    const vxGraphics p = picture();
    group.as<StrokesGroupData>()->setSourcePicture(p);
    group.as<StrokesGroupData>()->appendChild(handle);
    ASSERT_TRUE(t.link(GroupPict, out));
    EXPECT_EQ(out, p);

    t.settle();
    // Passes a different picture from p, so that a write reaching the group would show in the next
    // check.
    t.setLink(GroupPict, picture());
    EXPECT_EQ(StrokesGroupData::sourcePicture(group), p);
    EXPECT_TRUE(t.levels.isEmpty());
    group->dispose();
}

TEST(TemplateProperties, PropertyGroupsAndSignature)
{
    const vxGraphics handle = TestTemplate::create();
    auto *t = TestTemplate::of(handle);
    EXPECT_EQ(t->propertyIds(), (QList<int>{0x2010000, 0x2020000, 0x2030000, 0x2040000, 0x2050000,
                                            0x2060000, 0x2070000, 0x2080000}));
    // The expected signature is the bare type code, with nothing added to it for this template.
    EXPECT_EQ(t->parameterSignature(), quint64(TestTemplate::Code));
}

// The keys are looked up as strings at run time, so renaming an enumerator would still compile but
// fail here; keyToValue returns -1 for a key it does not know. The numbers are written out to
// catch a renumbering as well.
TEST(PropertyIdsHeader, NamesAreVisibleToTheMetaObjectSystem)
{
    const QMetaEnum properties = QMetaEnum::fromType<PropertyIds::PropertiesEnum>();
    EXPECT_EQ(properties.keyToValue("DashTreshold"), 0x13050024);
    EXPECT_EQ(properties.keyToValue("TerminalNodesMax"), 0x53030031);
    const QMetaEnum controls = QMetaEnum::fromType<PropertyIds::Controls>();
    EXPECT_EQ(controls.keyToValue("PropertiesControl"), 0x2070000);
    EXPECT_EQ(PropertyIds::lowerBoundId(PropertyIds::Thickness),
              quint32(PropertyIds::ThicknessMinValue));
    EXPECT_EQ(PropertyIds::upperBoundId(PropertyIds::TerminalNodes),
              quint32(PropertyIds::TerminalNodesMax));
}

} // namespace

} // namespace PropertyIdsTestFile
