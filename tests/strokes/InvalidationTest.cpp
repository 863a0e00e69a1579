/*
 * Checks how an invalidation level turns into the stage flags of a template, and how a strokes
 * group passes levels on to its child templates. The level tests settle one template, raise a
 * level and read its flags or its recorded list of levels. The group tests edit a group of three
 * templates that write (object id, level) pairs into one shared log, which is turned into child
 * indices before it is compared. Settling comes before the edit under test, so that flags and
 * entries left by building the objects do not count.
 */
#include "TestTemplate.h"

#include "strokes/InvalidationLevels.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"

#include <gtest/gtest.h>

#include <QImage>

using Invalidation::DirtyFlags;

namespace {

struct LevelCase
{
    int level;
    DirtyFlags raised; // base, bas-relief, continuity, thickness, colour
};

// A level is taken as a whole number, not as a set of bits: 3 raises nothing, although 1 and 2
// both raise flags. From 8 on down the rows the stages drop out: 8 leaves the base alone, 2
// continuity as well, 4 raises just thickness and colour, 32 just colour.
const LevelCase levelCases[] = {
    {1, {true, true, true, true, true}},
    {47, {true, true, true, true, true}},
    {8, {false, true, true, true, true}},
    {2, {false, true, false, true, true}},
    {4, {false, false, false, true, true}},
    {32, {false, false, false, false, true}},
    {0, {}},
    {16, {}},
    {3, {}},
    {-1, {}},
};

TEST(InvalidationLevels, EachLevelRaisesItsStageAndTheOnesAfter)
{
    for (const LevelCase &c : levelCases) {
        SCOPED_TRACE(c.level);
        EXPECT_TRUE(Invalidation::flagsForLevel(c.level) == c.raised);

        // A new template for each level, because raised flags add up and an earlier level would
        // hide what this one does.
        const vxGraphics handle = TestTemplate::create();
        TestTemplate &t = *TestTemplate::of(handle);
        t.settle();
        t.invalidate(c.level);
        EXPECT_TRUE(t.dirtyFlags() == c.raised);
        EXPECT_EQ(t.needsRender(), c.raised.any());
        // Also a level that raises nothing marks the template changed.
        EXPECT_EQ(t.updateState, quint8(UpdateChanged));
    }
}

// Level 32 alone stands for colour only. If invalidate replaced the flags instead of adding to
// them, the second call would lose the other four.
TEST(InvalidationLevels, FlagsAlreadyRaisedStayRaised)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.settle();
    t.invalidate(1);
    t.invalidate(32);
    EXPECT_TRUE(t.dirtyFlags() == Invalidation::flagsForLevel(1));
}

TEST(InvalidationLevels, RequestBits)
{
    using namespace Invalidation;
    struct Case
    {
        unsigned request;
        bool base, thickness, continuity, color, baseOnly;
    };
    // The expected answers fit a reading bit by bit: 47 is 1 + 2 + 4 + 8 + 32 and asks for all
    // four stages, and the 16 that 63 adds asks for nothing. Thickness answers to 2 as well as to
    // 4. Base only holds for 1 alone, not for 1 among other bits.
    const Case cases[] = {
        {47, true, true, true, true, false},    {63, true, true, true, true, false},
        {1, true, false, false, false, true},   {2, false, true, false, false, false},
        {4, false, true, false, false, false},  {8, false, false, true, false, false},
        {32, false, false, false, true, false}, {16, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(requestsBase(c.request), c.base);
        EXPECT_EQ(requestsThickness(c.request), c.thickness);
        EXPECT_EQ(requestsContinuity(c.request), c.continuity);
        EXPECT_EQ(requestsColor(c.request), c.color);
        EXPECT_EQ(requestsBaseOnly(c.request), c.baseOnly);
    }
}

TEST(InvalidationLevels, TransformChangeRedoesEverythingButTheBase)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.settle();
    t.changeTransform(QTransform::fromTranslate(5, 5));
    // The order counts in this comparison. Level 8 by itself already raises the four flags checked
    // below, and none of the four levels raises the base.
    EXPECT_EQ(t.levels, (QVector<int>{2, 8, 4, 32}));
    EXPECT_FALSE(t.baseDirty);
    EXPECT_TRUE(t.continuityDirty && t.basreliefDirty && t.thicknessDirty && t.colorDirty);
}

TEST(InvalidationLevels, ContinuityLimitsAlwaysInvalidate)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.settle();
    // Passes the limits the template already has: level 8 is still recorded, so this setter does
    // not skip equal values as the group's setIntervalMul does.
    t.setContinuityLimits(t.uplimit, t.downlimit);
    EXPECT_EQ(t.levels, QVector<int>{8});
    t.setContinuityLimits(10, 20);
    EXPECT_EQ(t.uplimit, 10);
    EXPECT_EQ(t.downlimit, 20);
}

TEST(InvalidationLevels, InvalidateHandleForwardsToTemplatesOnly)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate::of(handle)->settle();
    StrokesTemplateData::invalidateHandle(handle, 4);
    EXPECT_EQ(TestTemplate::of(handle)->levels, QVector<int>{4});
    // A group or a null handle is not a template: nothing happens.
    const vxGraphics group = GraphicsGroupData::create();
    StrokesTemplateData::invalidateHandle(group, 1);
    StrokesTemplateData::invalidateHandle(vxGraphics(), 1);
    // The group was not settled, so this also relies on a new group starting out clean.
    EXPECT_EQ(group->updateState, quint8(UpdateClean));
}

// A group with three templates that share one log of invalidations.
struct GroupFixture
{
    GroupFixture()
    {
        for (int i = 0; i < 3; ++i) {
            templates.append(TestTemplate::create());
            // The log names templates by object id, so each needs its id before byIndex can tell
            // the children apart.
            TestTemplate::of(templates.last())->ensureObjectId();
            group().appendChild(templates.last());
        }
        settle();
        // The log is attached last, so what appending and settling cause is not written to it.
        for (const vxGraphics &t : templates)
            TestTemplate::of(t)->log = &log;
    }
    // The body runs before the members are destroyed, so the log that the templates point to still
    // exists during dispose.
    ~GroupFixture() { handle->dispose(); }

    StrokesGroupData &group() { return *handle.as<StrokesGroupData>(); }
    void settle()
    {
        for (const vxGraphics &t : templates)
            TestTemplate::of(t)->settle();
        handle->updateState = UpdateClean;
        // Emptied last, so that entries written while the templates settle go too.
        log.clear();
    }
    // The log as (child index, level) pairs.
    QVector<QPair<int, int>> byIndex() const
    {
        QVector<QPair<int, int>> result;
        // Keeps the order of the log. An entry whose id belongs to none of the three templates is
        // dropped.
        for (const auto &entry : log) {
            for (int i = 0; i < templates.size(); ++i) {
                if (templates[i]->objectId() == entry.first)
                    result.append({i, entry.second});
            }
        }
        return result;
    }

    vxGraphics handle = StrokesGroupData::create();
    QVector<vxGraphics> templates;
    QVector<QPair<quint32, int>> log;
};

TEST(GroupInvalidation, PassesTheLevelToTemplatesInChildOrder)
{
    GroupFixture f;
    f.group().invalidate(8);
    EXPECT_EQ(f.byIndex(), (QVector<QPair<int, int>>{{0, 8}, {1, 8}, {2, 8}}));
    EXPECT_EQ(f.handle->updateState, quint8(UpdateChanged));
}

TEST(GroupInvalidation, InsertingATemplateInvalidatesItAtTheBaseLevel)
{
    GroupFixture f;
    // This template is not given the fixture's log: its own level shows in t.levels, and the log
    // stays free to prove that its siblings got nothing.
    const vxGraphics added = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(added);
    t.settle();
    f.group().insertChild(1, added);
    EXPECT_EQ(t.levels, QVector<int>{1});
    EXPECT_TRUE(t.baseDirty);
    EXPECT_EQ(f.group().indexOf(added), 1);
    EXPECT_EQ(t.parent(), f.handle);
    EXPECT_TRUE(f.group().dirtyChildren().contains(t.objectId()));
    EXPECT_TRUE(f.group().rebuildDrawing);
    // The other templates are not touched.
    EXPECT_TRUE(f.log.isEmpty());
}

TEST(GroupInvalidation, TransformsAndMaskSwitches)
{
    struct Case
    {
        const char *name;
        std::function<void(StrokesGroupData &)> edit;
        QVector<int> levelsPerTemplate;
    };
    // The "unchanged" cases lean on the values of a new group: interval factor 1.0 and mask off.
    // Setting them again must reach no template.
    const Case cases[] = {
        {"interval", [](StrokesGroupData &g) { g.setIntervalMul(2.0); }, {1}},
        {"thickness", [](StrokesGroupData &g) { g.setThicknessMul(0.5); }, {1}},
        {"rotation", [](StrokesGroupData &g) { g.setRotationMul(30.0); }, {1}},
        {"interval unchanged", [](StrokesGroupData &g) { g.setIntervalMul(1.0); }, {}},
        {"mask on", [](StrokesGroupData &g) { g.setMaskEnabled(true); }, {8}},
        {"mask unchanged", [](StrokesGroupData &g) { g.setMaskEnabled(false); }, {}},
        {"mask map",
         [](StrokesGroupData &g) { g.setMaskMapImage(QImage(4, 4, QImage::Format_ARGB32)); },
         {8}},
        {"mask curves",
         [](StrokesGroupData &g) { g.setMaskPicture(GraphicsGroupData::create()); },
         {}},
        {"joined mask", [](StrokesGroupData &g) { g.setJoinedMask(false); }, {}},
        {"transform changed", [](StrokesGroupData &g) { g.transformChanged(); }, {2, 8, 4, 32}},
        {"identity transform", [](StrokesGroupData &g) { g.setTransform(QTransform()); }, {}},
        {"vector mask", [](StrokesGroupData &g) { g.maskChanged(); }, {8}},
        {"opacity",
         [](StrokesGroupData &g) { g.setIntProperty(PropertyIds::MaskOpacity, 120); },
         {8}},
        {"tolerance",
         [](StrokesGroupData &g) { g.setIntProperty(PropertyIds::MaskTolerance, 3); },
         {1}},
        {"mask on by id",
         [](StrokesGroupData &g) { g.setBoolProperty(PropertyIds::MaskOn, true); },
         {8}},
        {"transparent by id",
         [](StrokesGroupData &g) { g.setBoolProperty(PropertyIds::MaskIsTrnsparent, false); },
         {8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new group for each case, since settling would not take back the property that the case
        // before has changed.
        GroupFixture f;
        c.edit(f.group());
        QVector<QPair<int, int>> expected;
        for (int i = 0; i < 3; ++i) {
            for (int level : c.levelsPerTemplate)
                expected.append({i, level});
        }
        // The transform levels come template by template.
        EXPECT_EQ(f.byIndex(), expected);
    }
}

TEST(GroupInvalidation, SetTransformMovesTheTransformIntoTheTemplates)
{
    GroupFixture f;
    f.group().setTransform(QTransform::fromTranslate(10, 0));
    EXPECT_TRUE(f.group().transform().isIdentity());
    for (const vxGraphics &t : f.templates)
        EXPECT_EQ(TestTemplate::of(t)->transform(), QTransform::fromTranslate(10, 0));
    // Each template sees its transform change, then the group invalidates everything.
    EXPECT_EQ(f.byIndex().mid(0, 5),
              (QVector<QPair<int, int>>{{0, 2}, {0, 8}, {0, 4}, {0, 32}, {1, 2}}));
    // Three templates with four levels each fill entries 0 to 11, so the closing level 1 for each
    // template starts at entry 12.
    EXPECT_EQ(f.byIndex().mid(12), (QVector<QPair<int, int>>{{0, 1}, {1, 1}, {2, 1}}));
}

} // namespace
