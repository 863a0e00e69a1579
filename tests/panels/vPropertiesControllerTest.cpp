/*
 * Checks how the templates of a selection are sorted for shared property editors: within one
 * property group, templates with equal values go under one 64-bit code and templates with
 * different values under different codes. The tests build small object trees by hand, write values
 * straight into the template data, and let collectValueSets fill a list of codes and a multimap
 * from code to template. A helper reads the bare signature of a group's aggregator as well, so a
 * test can first prove that two signatures meet and then that the controller still keeps the
 * templates apart. Apart from the constant group codes the tests share no state.
 */
#include "panels/vPropertiesController.h"

#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QDomDocument>
#include <QJSEngine>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace vPropertiesControllerTestFile {

namespace {

// The codes that have an aggregator and that the linear template lists among its property ids. The
// next step in the row, 0x2090000, has no aggregator, and a test below relies on that.
constexpr quint32 groupCodes[] = {0x2010000, 0x2020000, 0x2030000, 0x2040000,
                                  0x2050000, 0x2060000, 0x2070000, 0x2080000};

// The object factory picks the class by this code. The tests cast the result to
// LinearStrokesTemplateData without a check, so a code of another class here would make those
// casts invalid.
vxGraphics makeTemplate()
{
    return createGraphicsObject(0x01001101u);
}

// Assignments through this pointer go straight into the fields, with no setter or reader in
// between. That is how the tests store NaN, infinities and the integer limits.
StrokesTemplateData *t(const vxGraphics &handle)
{
    return StrokesTemplateData::fromHandle(handle);
}

// The cast is unchecked: the parent must be a GraphicsBaseData. Plain groups are filled with
// groupOf()->append instead.
void add(const vxGraphics &parent, const vxGraphics &child)
{
    static_cast<GraphicsBaseData *>(parent.data())->appendChild(child);
}

// Gives the bare signature, before the controller has moved any colliding code on. The result of
// forGroup is used without a null check, so the group must be one that has an aggregator.
qint64 codeOf(quint32 group, const vxGraphics &templ)
{
    return PropertiesControl::forGroup(group)->signature(templ);
}

// A strokes group holding the templates, inside a section: the shape of a real selection.
struct Tree
{
    Tree()
    {
        section = LrSectionData::create();
        strokes = StrokesGroupData::create();
        add(section, strokes);
    }
    // Runs on an early return from a failed ASSERT too, so a test that stops halfway still
    // disposes its section.
    ~Tree() { section->dispose(); }
    vxGraphics section;
    vxGraphics strokes;
};

TEST(PropertiesController, FilesTemplatesAtAnyDepthLastMetFirst)
{
    Tree tree;
    const vxGraphics first = makeTemplate();
    const vxGraphics second = makeTemplate();
    add(tree.strokes, first);
    // The second template hangs under a mesh and not under the strokes group, so the walk has to
    // go down through two different kinds of parents.
    vxGraphics mesh = FreeMeshData::create();
    add(tree.section, mesh);
    add(mesh, second);
    const vxGraphics selection = GraphicsGroupData::create({tree.section});

    vPropertiesController controller;
    QList<qint64> codes;
    QMultiMap<qint64, TGraphicsBase> objects;
    ASSERT_TRUE(controller.collectValueSets(selection, 0x2040000, codes, objects));
    ASSERT_EQ(codes.size(), 1);
    // QMultiMap returns the values of one key with the latest insertion first. The walk meets
    // `first` in the strokes group and `second` in the mesh, which was added later, so the list
    // reads second, first.
    EXPECT_EQ(objects.values(codes.first()), (QList<vxGraphics>{second, first}));

    // Every group: the two equal templates share one code.
    for (quint32 group : groupCodes) {
        // Fresh containers for each group, so a count left over from the group before cannot hide
        // a miss.
        QList<qint64> c;
        QMultiMap<qint64, TGraphicsBase> o;
        EXPECT_TRUE(controller.collectValueSets(selection, group, c, o)) << std::hex << group;
        EXPECT_EQ(c.size(), 1) << std::hex << group;
        EXPECT_EQ(o.size(), 2) << std::hex << group;
    }
}

TEST(PropertiesController, CodeWithoutAggregatorLeavesTheCallersContainers)
{
    Tree tree;
    add(tree.strokes, makeTemplate());
    vPropertiesController controller;
    // The containers start with contents of their own, so that "left alone" can be told apart from
    // "cleared".
    QList<qint64> codes{7};
    QMultiMap<qint64, TGraphicsBase> objects;
    objects.insert(1, tree.section);
    EXPECT_FALSE(controller.collectValueSets(tree.section, 0x2090000, codes, objects));
    EXPECT_EQ(codes, QList<qint64>{7});
    EXPECT_EQ(objects.size(), 1);

    QList<qint64> none;
    // Here the code has an aggregator but the selection is empty. The result is again false, yet
    // the containers are treated differently: `objects` still holds the entry from above when it
    // goes in and comes back empty.
    EXPECT_FALSE(
        controller.collectValueSets(GraphicsGroupData::create(), 0x2010000, none, objects));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(objects.isEmpty());
}

// The code is colour * 10000 + mode, cut to 32 unsigned bits. The colour that goes in depends on
// the mode, and just mode 2 of the three tried here takes the stored one.
TEST(PropertiesController, ColourCodeFollowsTheColourMode)
{
    const vxGraphics templ = makeTemplate();
    t(templ)->color = 0xff123456u;
    t(templ)->color_mode = 1;
    // Mode 1 counts as 0xffffffff whatever colour is stored: that is -1 modulo 2^32, so -1 * 10000
    // + 1 = -9999, which wraps to 4294957297.
    EXPECT_EQ(codeOf(0x2040000, templ), 4294957297LL);
    t(templ)->color_mode = 0;
    // Mode 0 counts as 0xff000000, which is -2^24 modulo 2^32. 10000 leaves 16 when divided by
    // 256, so the top byte becomes 256 - 16 = 240 and the code 0xf0000000 = 4026531840.
    EXPECT_EQ(codeOf(0x2040000, templ), 4026531840LL);
    t(templ)->color_mode = 2;
    EXPECT_EQ(codeOf(0x2040000, templ), qint64(quint32(0xff123456u * 10000u + 2u)));
}

TEST(PropertiesController, DashesCodeKeepsTheStoredThresholdAndWrapsNegative)
{
    const vxGraphics a = makeTemplate();
    StrokesTemplateData *d = t(a);
    d->enbl_dotted = true;
    d->white_down_limit = 200;
    // The lengths are set to zero so that they add nothing and the expected number comes from the
    // threshold.
    d->white_min_const_len = d->black_min_constlen = d->white_max_len = d->black_max_len = 0.0;
    d->color_mode = 4; // no stroke colour: the colour term is 0
    d->edged_dashes = false;
    // The term comes to 3000000000, which does not fit a signed 32-bit integer: 3000000000 -
    // 4294967296 = -1294967296. The code must keep this negative value and not the unsigned one.
    EXPECT_EQ(codeOf(0x2050000, a), -1294967296LL);

    const vxGraphics b = makeTemplate();
    const vxGraphics c = makeTemplate();
    // With dashes switched off the threshold still counts, so two templates that differ in nothing
    // but the unused threshold get different codes.
    t(b)->enbl_dotted = t(c)->enbl_dotted = false;
    t(c)->white_down_limit = t(b)->white_down_limit + 1;
    EXPECT_NE(codeOf(0x2050000, b), codeOf(0x2050000, c));
}

TEST(PropertiesController, OwnLockSeparatesEveryGroupButColourParametersAndMask)
{
    Tree tree;
    const vxGraphics open = makeTemplate();
    const vxGraphics locked = makeTemplate();
    add(tree.strokes, open);
    add(tree.strokes, locked);
    locked->locked = true;
    for (quint32 group : groupCodes) {
        // The colour, template parameter and mask codes leave out the template's own lock. For
        // these three the open and the locked template must agree, for the other five they must
        // differ.
        const bool shared = group == 0x2040000 || group == 0x2070000 || group == 0x2080000;
        EXPECT_EQ(codeOf(group, open) == codeOf(group, locked), shared) << std::hex << group;
    }
    // The mask code counts the strokes group's own lock.
    const qint64 before = codeOf(0x2080000, open);
    tree.strokes->locked = true;
    // The group's lock is worth exactly 32 in the mask code, on top of whatever the other mask
    // fields give.
    EXPECT_EQ(codeOf(0x2080000, open), before + 32);
}

TEST(PropertiesController, BasreliefFrontTakesNoPartAndNoParentMeansMaskZero)
{
    const vxGraphics a = makeTemplate();
    const vxGraphics b = makeTemplate();
    t(b)->bsrf_front = t(a)->bsrf_front + 3;
    EXPECT_EQ(codeOf(0x2060000, a), codeOf(0x2060000, b));
    // This template was not added to any parent, so there is no strokes group to read the mask
    // from and the code is 0.
    EXPECT_EQ(codeOf(0x2080000, a), 0);
}

TEST(PropertiesController, MaskCodeReadsTheStrokesGroup)
{
    Tree tree;
    const vxGraphics templ = makeTemplate();
    add(tree.strokes, templ);
    auto *g = StrokesGroupData::fromHandle(tree.strokes);
    g->transsparency = 3;
    g->tolerance = 5;
    g->mask_enabled = true;
    g->is_transparent = false;
    // Transparency, tolerance and flags sit in separate bytes: (3 * 256 + 5) * 256 + 1 = 197889,
    // where the last 1 is the enabled mask.
    EXPECT_EQ(codeOf(0x2080000, templ), (3 * 256 + 5) * 256 + 1);
}

// Each value here is one that a plain cast or sum could not turn into an integer with a defined
// result: NaN, infinities, 1e300 and both ends of qint32.
TEST(PropertiesController, DamagedValuesGiveAKeyWithoutUndefinedConversions)
{
    const vxGraphics templ = makeTemplate();
    StrokesTemplateData *d = t(templ);
    d->multiplier = std::numeric_limits<double>::quiet_NaN();
    d->null_tails_count = std::numeric_limits<double>::infinity();
    d->black_max_len = 1e300;
    d->bsrf_rise = -std::numeric_limits<double>::infinity();
    d->uplimit = std::numeric_limits<qint32>::max();
    d->null_in_cut = std::numeric_limits<qint32>::min();
    for (quint32 group : groupCodes)
        EXPECT_EQ(codeOf(group, templ), codeOf(group, templ)) << std::hex << group;
    // Only the integer part of the thickness code is left.
    EXPECT_EQ(codeOf(0x2020000, templ), qint64(quint32(0xff000000u * 100000u)));
}

TEST(PropertiesController, CycleInADamagedTreeIsWalkedOnce)
{
    vxGraphics outer = GraphicsGroupData::create();
    vxGraphics inner = GraphicsGroupData::create();
    // Outer holds inner and inner holds outer, so a walk that did not remember where it had been
    // would not end. The template inside the loop must be filed once.
    groupOf(outer)->append(inner);
    groupOf(inner)->append(outer);
    groupOf(inner)->append(makeTemplate());
    vPropertiesController controller;
    QList<qint64> codes;
    QMultiMap<qint64, TGraphicsBase> objects;
    EXPECT_TRUE(controller.collectValueSets(outer, 0x2010000, codes, objects));
    EXPECT_EQ(objects.size(), 1);
    groupOf(inner)->clear(); // breaks the reference cycle
}

// The signature formulas are lossy: each pair below meets on one signature although the values
// differ, so one shared editor would write the values of one template into the other.
TEST(PropertiesController, TemplatesWithDifferentValuesNeverShareACode)
{
    using Setup = std::function<void(StrokesTemplateData &)>;
    // Each row gives two sets of values whose weighted sums are equal, which the ASSERT on the
    // signatures confirms before the controller is tried.
    const struct
    {
        const char *name;
        quint32 group;
        Setup a, b;
    } cases[] = {
        {"continuity", 0x2010000,
         [](StrokesTemplateData &d) {
             // The inversion flag weighs as much as ten steps of uplimit, so 10 without it meets 0
             // with it.
             d.uplimit = 10;
             d.invert_cont = false;
         },
         [](StrokesTemplateData &d) {
             d.uplimit = 0;
             d.invert_cont = true;
         }},
        {"thickness", 0x2020000,
         [](StrokesTemplateData &d) {
             // base_width weighs ten times the multiplier: 0.5 * 10 + 2 = 7 and 0.3 * 10 + 4 = 7.
             d.base_width = 0.5;
             d.multiplier = 2.0;
         },
         [](StrokesTemplateData &d) {
             d.base_width = 0.3;
             d.multiplier = 4.0;
         }},
        {"style", 0x2030000,
         [](StrokesTemplateData &d) {
             // One curve_cup weighs as much as two thick_cup.
             d.curve_cup = 1;
             d.thick_cup = 0;
         },
         [](StrokesTemplateData &d) {
             d.curve_cup = 0;
             d.thick_cup = 2;
         }},
        {"colour", 0x2040000, // the top bits of the colour wrap away
         [](StrokesTemplateData &d) {
             // The two colours differ by 2^28, and 2^28 * 10000 = 625 * 2^32, which vanishes in 32
             // bits.
             d.color_mode = 2;
             d.color = 0x00123456u;
         },
         [](StrokesTemplateData &d) {
             d.color_mode = 2;
             d.color = 0x10123456u;
         }},
        {"dashes", 0x2050000,
         [](StrokesTemplateData &d) {
             // White weighs ten times black: 1 + 10 * 1 = 11 and 11 + 10 * 0 = 11.
             d.black_max_len = 1.0;
             d.white_max_len = 1.0;
         },
         [](StrokesTemplateData &d) {
             d.black_max_len = 11.0;
             d.white_max_len = 0.0;
         }},
        {"bas-relief", 0x2060000,
         [](StrokesTemplateData &d) {
             // A rise of 1.0 weighs as much as a smoothness of 100.
             d.bsrf_rise = 1.0;
             d.bsrf_smoothness = 0;
         },
         [](StrokesTemplateData &d) {
             d.bsrf_rise = 0.0;
             d.bsrf_smoothness = 100;
         }},
        {"template", 0x2070000,
         [](StrokesTemplateData &d) {
             // One unit of angle weighs as much as 100 of interval: 100 + 10 = 0 + 110.
             auto &l = static_cast<LinearStrokesTemplateData &>(d);
             l.angle = 1.0;
             l.interval = 10.0;
         },
         [](StrokesTemplateData &d) {
             auto &l = static_cast<LinearStrokesTemplateData &>(d);
             l.angle = 0.0;
             l.interval = 110.0;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        // Two templates of each kind of values, interleaved.
        vxGraphics a1 = makeTemplate(), b1 = makeTemplate(), a2 = makeTemplate(),
                   b2 = makeTemplate();
        for (const vxGraphics &x : {a1, a2})
            c.a(*t(x));
        for (const vxGraphics &x : {b1, b2})
            c.b(*t(x));
        // The order a, b, a, b makes the walk return to values it has already filed. The third
        // template must find the code given to the first, and the fourth the moved code given to
        // the second.
        for (const vxGraphics &x : {a1, b1, a2, b2})
            add(tree.strokes, x);
        // The formula alone would put all four under one code.
        ASSERT_EQ(codeOf(c.group, a1), codeOf(c.group, b1));

        vPropertiesController controller;
        QList<qint64> codes;
        QMultiMap<qint64, TGraphicsBase> objects;
        ASSERT_TRUE(controller.collectValueSets(tree.section, c.group, codes, objects));
        ASSERT_EQ(codes.size(), 2);
        EXPECT_EQ(objects.uniqueKeys().size(), 2);
        const qint64 codeA = objects.key(a1);
        const qint64 codeB = objects.key(b1);
        EXPECT_NE(codeA, codeB);
        EXPECT_EQ(objects.values(codeA), (QList<vxGraphics>{a2, a1}));
        EXPECT_EQ(objects.values(codeB), (QList<vxGraphics>{b2, b1}));
        // The first values met keep the signature itself; a second walk gives the same codes.
        EXPECT_EQ(codeA, codeOf(c.group, a1));
        QList<qint64> again;
        QMultiMap<qint64, TGraphicsBase> objectsAgain;
        controller.collectValueSets(tree.section, c.group, again, objectsAgain);
        // Editors hold codes between walks, so codes that depended on anything but the tree and
        // its order would point them at the wrong templates.
        EXPECT_EQ(objectsAgain, objects);
    }
}

// Values that behave alike must not split an editor: 0.0 and -0.0 have different bits, and NaN is
// unequal even to itself, so neither comparing bits nor comparing with == would group these four
// correctly.
TEST(PropertiesController, EqualValuesShareACodeAndTheLockStillSeparates)
{
    Tree tree;
    const vxGraphics zero = makeTemplate();
    const vxGraphics negativeZero = makeTemplate();
    const vxGraphics nanA = makeTemplate();
    const vxGraphics nanB = makeTemplate();
    const vxGraphics locked = makeTemplate();
    t(zero)->base_width = 0.0;
    t(negativeZero)->base_width = -0.0;
    t(nanA)->multiplier = std::numeric_limits<double>::quiet_NaN();
    t(nanB)->multiplier = -std::numeric_limits<double>::quiet_NaN();
    locked->locked = true;
    for (const vxGraphics &x : {zero, negativeZero, nanA, nanB, locked})
        add(tree.strokes, x);
    vPropertiesController controller;
    QList<qint64> codes;
    QMultiMap<qint64, TGraphicsBase> objects;
    ASSERT_TRUE(controller.collectValueSets(tree.section, 0x2020000, codes, objects));
    EXPECT_EQ(objects.key(zero), objects.key(negativeZero));
    EXPECT_EQ(objects.key(nanA), objects.key(nanB));
    // The default values plus the lock; zero width; NaN multiplier.
    EXPECT_EQ(codes.size(), 3);
    EXPECT_NE(objects.key(locked), objects.key(zero));
    EXPECT_NE(objects.key(locked), objects.key(nanA));
}

// A code moved on from a collision must not take in a template whose own signature is that code.
TEST(PropertiesController, MovedCodeDoesNotCaptureALaterTemplate)
{
    Tree tree;
    const vxGraphics first = makeTemplate();
    const vxGraphics collides = makeTemplate();
    const vxGraphics next = makeTemplate();
    t(first)->uplimit = 10;
    t(collides)->uplimit = 0;
    t(collides)->invert_cont = true;
    // The lock term adds 1: the same signature as the moved code of `collides`.
    t(next)->uplimit = 10;
    next->locked = true;
    for (const vxGraphics &x : {first, collides, next})
        add(tree.strokes, x);
    // With signature S for `first`, `collides` also has S and is moved on to S + 1, which is the
    // signature `next` brings along. `next` must then move on in its turn, which gives three
    // codes.
    ASSERT_EQ(codeOf(0x2010000, next), codeOf(0x2010000, first) + 1);
    vPropertiesController controller;
    QList<qint64> codes;
    QMultiMap<qint64, TGraphicsBase> objects;
    ASSERT_TRUE(controller.collectValueSets(tree.section, 0x2010000, codes, objects));
    EXPECT_EQ(codes.size(), 3);
    EXPECT_EQ(objects.uniqueKeys().size(), 3);
}

// Values as a damaged file leaves them after reading: huge but finite, so the reader keeps them.
// Run under UBSan (float-cast-overflow included) this shows that no double reaches an integer.
TEST(PropertiesController, TemplatesReadFromADamagedFileAreGrouped)
{
    Tree tree;
    const char *const attributes[] = {
        "multiplier=\"1e300\" base_width=\"-1e300\" null_tails_count=\"1e300\"",
        "black_max_len=\"1e300\" white_max_len=\"-1e308\" bsrf_rise=\"1e300\" "
        "bsrf_random=\"-1e300\" uplimit=\"2147483647\" downlimit=\"-2147483648\"",
        "angle=\"1e300\" interval=\"1e300\" dispersion=\"-1e300\" color_mode=\"2\" "
        "color=\"4294967295\" white_down_limit=\"2147483647\"",
    };
    for (const char *text : attributes) {
        const vxGraphics templ = makeTemplate();
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(QStringLiteral("<LinearStrokesTmpl %1/>").arg(text)));
        // The values go in through the reader here, unlike the direct assignments above, so the
        // test covers what really survives reading.
        ASSERT_TRUE(templ->readXml(doc.documentElement(), nullptr));
        add(tree.strokes, templ);
    }
    vPropertiesController controller;
    for (quint32 group : groupCodes) {
        QList<qint64> codes;
        QMultiMap<qint64, TGraphicsBase> objects;
        EXPECT_TRUE(controller.collectValueSets(tree.section, group, codes, objects))
            << std::hex << group;
        EXPECT_EQ(objects.size(), 3) << std::hex << group;
    }
}

// Template kinds with many parameters make long keys: every word still counts.
TEST(PropertiesController, LongValueKeysCompareEveryWord)
{
    PropertyValueKey a, b;
    for (int i = 0; i < 40; ++i) {
        a.addDouble(i);
        // The keys differ in a single late word, 37.5 against 37, so a key that compared or stored
        // just its first words would call them equal.
        b.addDouble(i == 37 ? 37.5 : i);
    }
    EXPECT_FALSE(a == b);
    PropertyValueKey c = a;
    EXPECT_TRUE(a == c);
    // Equal keys must have equal hashes, or a hash lookup would miss the entry.
    EXPECT_EQ(qHash(a), qHash(c));
}

// The editors get the codes as script numbers and pass them back. Huge lengths from a damaged file
// give signatures beyond 2^53, where two different values meet on one signature and the code moved
// on by one would be a number a double cannot hold.
TEST(PropertiesController, CodesSurviveTheTripThroughAScriptNumber)
{
    Tree tree;
    const vxGraphics huge = makeTemplate();
    const vxGraphics near = makeTemplate();
    t(huge)->white_min_const_len = t(near)->white_min_const_len = 1e12;
    // The difference of 0.001 is lost beside the term for 1e12, so the signatures are equal
    // although the values are not.
    t(near)->black_min_constlen = t(huge)->black_min_constlen + 0.001;
    add(tree.strokes, huge);
    add(tree.strokes, near);
    // Above 2^53 neighbouring doubles are at least 2 apart, so a code S + 1 would be rounded to
    // another number on its way through the script.
    ASSERT_GT(codeOf(0x2050000, huge), qint64(1) << 53);
    ASSERT_EQ(codeOf(0x2050000, huge), codeOf(0x2050000, near));
    vPropertiesController controller;
    QList<qint64> codes;
    QMultiMap<qint64, TGraphicsBase> objects;
    ASSERT_TRUE(controller.collectValueSets(tree.section, 0x2050000, codes, objects));
    ASSERT_EQ(codes.size(), 2);
    QJSEngine engine;
    for (qint64 code : qAsConst(codes)) {
        const QJSValue number = engine.toScriptValue(QVariant(code));
        // The code must come back unchanged, since the editor hands it back to name its set of
        // templates.
        EXPECT_EQ(number.toVariant().toLongLong(), code);
    }
    EXPECT_EQ(objects.values(objects.key(huge)), QList<vxGraphics>{huge});
}

// A kind that takes no part in the dashes group: its property id list leaves the code out.
class UndashedTemplate : public LinearStrokesTemplateData
{
public:
    QList<int> propertyIds() const override
    {
        // Starts from the base list, so the class differs from its base in this one group and
        // still takes part in the others.
        QList<int> ids = LinearStrokesTemplateData::propertyIds();
        ids.removeAll(0x2050000);
        return ids;
    }
};

TEST(PropertiesController, FilesByThePropertyIdListAndNeverEntersATemplate)
{
    Tree tree;
    const vxGraphics outer = makeTemplate();
    const vxGraphics inner = makeTemplate(); // as if a generated child were a template
    // The inner template must not be filed in any group: the walk stops at a template and does not
    // look at its children.
    add(outer, inner);
    add(tree.strokes, outer);
    const vxGraphics undashed(new UndashedTemplate);
    add(tree.strokes, undashed);
    vPropertiesController controller;
    for (quint32 group : groupCodes) {
        QList<qint64> codes;
        QMultiMap<qint64, TGraphicsBase> objects;
        ASSERT_TRUE(controller.collectValueSets(tree.section, group, codes, objects));
        QList<vxGraphics> expected{outer};
        if (group != 0x2050000)
            expected.prepend(undashed);
        QList<vxGraphics> filed = objects.values();
        // values() is ordered by code, which says nothing about the tree, so the list is put into
        // the expected order before comparing. An object that is not expected has index -1, sorts
        // to the front and makes the comparison fail.
        std::sort(filed.begin(), filed.end(), [&](const vxGraphics &a, const vxGraphics &b) {
            return expected.indexOf(a) < expected.indexOf(b);
        });
        EXPECT_EQ(filed, expected) << std::hex << group;
    }
}

} // namespace

} // namespace vPropertiesControllerTestFile
