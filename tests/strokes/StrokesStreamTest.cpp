/*
 * Feeds hand-built byte streams to ObjStreamReader and checks what strokes template and strokes
 * group records turn into. A BaseRecord holds the values of one template, writeTemplate() lays
 * them out in the reader's order, and read() runs the finished bytes into the fixture's root,
 * where the tests look at the result. Group tests wrap two such templates and a mask part in one
 * more record. Other tests write references of the wrong kind, or cut the bytes short, and expect
 * the read to fail without leaving live objects behind.
 */
#include "TestTemplate.h"

#include "curves/CurveKinds.h"
#include "model/GraphicsData.h"
#include "model/MaskGraphGroupData.h"
#include "model/ObjStreamReader.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesKinds.h"
#include "tests/model/StreamFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Class numbers of the records these fixtures write. Templates are read as test templates
// through the older names of two kinds, so that only the base record is in play.
constexpr qint32 GroupClass = StreamClasses::Group;
// The numbers 60 to 64 mean nothing by themselves: classTable() ties them to class names, and the
// records carry the number only. A new one must not repeat another here or one that
// StreamClasses::table() already holds.
constexpr qint32 TemplateClass = 60;
constexpr qint32 MarkedTemplateClass = 61;
constexpr qint32 StrokesGroupClass = 62;
constexpr qint32 MaskGroupClass = 63;
constexpr qint32 NodeClass = 64;

// Slots for setLegacyCreator(). Each has to match the class name beside it, because a record of
// TemplateClass gets its object from the creator in slot 21 and one of MarkedTemplateClass from
// slot 22.
constexpr int templateIndex = 21;       // "TSigmoidStrokesTemplate"
constexpr int markedTemplateIndex = 22; // "TCircleStrokesTemplate"

// A template whose kind marks null_in_cut not applicable and whose optional fields hold values
// no block of the record writes, so that a field left alone shows.
vxGraphics makeMarkedTemplate()
{
    const vxGraphics object = TestTemplate::create();
    TestTemplate *t = TestTemplate::of(object);
    t->null_in_cut = -1;
    t->downlimit = 17;
    t->bsrf_rise = 9.0;
    t->null_tails_count = 6.0;
    t->width_mode = 1;
    return object;
}

QList<QPair<QByteArray, qint32>> classTable()
{
    QList<QPair<QByteArray, qint32>> table = StreamClasses::table();
    table.append({"TSigmoidStrokesTemplate", TemplateClass});
    table.append({"TCircleStrokesTemplate", MarkedTemplateClass});
    table.append({"TStrokesGroup", StrokesGroupClass});
    table.append({"TMaskGraphGroup", MaskGroupClass});
    table.append({"TNodeXY", NodeClass});
    return table;
}

// Holds the one object a test has read last. Each read replaces root, so pointers taken from it,
// such as the result of fromHandle(), are good only until the next read().
class StrokesStream : public testing::Test
{
protected:
    void SetUp() override
    {
        registerCurveKinds();
        registerStrokesKinds();
        // The creators belong to the reader class, not to one reader object, so they serve each
        // reader that read() makes and would stay in place for later tests if TearDown did not
        // clear them.
        ObjStreamReader::setLegacyCreator(templateIndex, [] { return TestTemplate::create(); });
        ObjStreamReader::setLegacyCreator(markedTemplateIndex, makeMarkedTemplate);
        liveBefore = GraphicsData::liveCount();
    }
    void TearDown() override
    {
        // The root has to go before the live count is compared, otherwise the object under test
        // would itself count as a leak. It can be null, for instance after a read that failed in
        // the header.
        if (root)
            root->dispose();
        root.reset();
        ObjStreamReader::setLegacyCreator(templateIndex, nullptr);
        ObjStreamReader::setLegacyCreator(markedTemplateIndex, nullptr);
        // Nothing a read made, kept or dropped stays alive.
        EXPECT_EQ(GraphicsData::liveCount(), liveBefore);
    }

    bool read(const QByteArray &bytes)
    {
        if (root)
            root->dispose();
        root.reset();
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        ObjStreamReader reader(&buffer);
        // When the header fails, readObject() is not called and root stays null.
        return reader.readHeader() && reader.readObject(root);
    }

    // Every cut of the records after the header fails the read cleanly. The class table was
    // read with the whole stream, and the translation it filled holds for the cut copies.
    void expectEveryCutFails(const StreamBuilder &s)
    {
        // Length 104 keeps the header alone, and the last length tried lacks one byte, so the
        // whole stream is not part of the loop. The caller has to read that one first, both to
        // show that it is valid and to have the class numbers translated, since finishBare() is
        // given no table.
        const int headerEnd = 104;
        for (int length = headerEnd; length < s.size(); ++length) {
            StreamBuilder cut;
            cut.data = s.data.left(length);
            EXPECT_FALSE(read(cut.finishBare())) << length;
        }
    }

    vxGraphics root;
    int liveBefore = 0;
};

// The values of one base template record, with the way its optional parts are laid out.
struct BaseRecord
{
    // Decides the layout as well as the header text in templateStream(): the source curves and the
    // two dirty flags behind them are written only above 104002.
    int version = 104005;
    qint32 templateClass = TemplateClass;
    // Written as the source curves above 104002, presence byte first: an empty plain group
    // unless set.
    std::function<void(StreamBuilder &)> sourceCurves;
    // Tells how far the chain goes, not which blocks are there: block 2 cannot be written without
    // block 1, nor block 3 without block 2.
    int blocks = 3; // optional blocks that follow: 0 to 3
    bool cutFlag = true;
    bool tails = true;
    bool hasRandom = true;
    bool randomContinuity = false;
    bool hasLimit = true;
    double multiplier = 2.5;
    double storedRise = -5.66;
    double smoothness = 7.9;
    double minLength = 0.7;
    double dashLength = 1.3;
    qint32 widthMode = 2;
    qint32 smoothWidth = 6;
    qint32 tailsCount = 3;
    qint32 downlimit = 200;
    qint32 color = 0x123456;
    int strokes = 0; // empty groups where the strokes would be
};

void writeTemplate(StreamBuilder &s, const BaseRecord &r)
{
    // The stream carries no field names, so order and width here must follow the reader exactly.
    // One byte too many or too few shifts everything behind it, which is why several cases also
    // check downlimit, one of the last fields read.
    s.group(
        r.templateClass, -1, r.strokes,
        [&r](StreamBuilder &g) {
            for (int i = 0; i < r.strokes; ++i)
                g.group(
                    GroupClass, -1, 0, [](StreamBuilder &) {}, "not a stroke");
        },
        "template");
    if (r.version > 104002) {
        if (r.sourceCurves)
            r.sourceCurves(s);
        else
            s.byte(1).group(
                GroupClass, -1, 0, [](StreamBuilder &) {}, "curves");
        // Writing 0 for both makes the checks telling: a template that comes out dirty cannot have
        // got that from the stream.
        s.byte(0).byte(0); // base and continuity dirty, decided again at the end
    }
    s.byte(1).byte(0);                     // enbl_dotted, enbl_width
    s.int32(2).int32(qint32(0xdeadbeefu)); // color_mode, channel_mask
    s.byte(1).int32(3).int32(r.color);     // channel_invert, channel_mode, color
    s.int32(11).byte(1).byte(1).byte(1);   // uplimit and the three inversions
    s.double80(r.multiplier).byte(1);      // multiplier, static_stroke
    // The flag can only say 0 or 1, while the field can also hold -1. A template that starts with
    // -1 is expected to keep it although a 1 is written here.
    s.byte(r.cutFlag).byte(r.tails);       // null_in_cut, the tails flag
    s.double80(0.3).double80(1.1).double80(1.2).double80(r.dashLength).double80(1.4);
    s.int32(77).double80(99.0);                             // white_down_limit, a skipped double
    // The order differs from that of QRectF: 10, 110, 20 and 70 become x 10, y 20, width 100 and
    // height 50.
    s.double80(10).double80(110).double80(20).double80(70); // left, right, top, bottom
    // Each block is announced by a flag in front of it, and a 0 ends the chain. With blocks at 1,
    // the flag here is 1, the one closing the first block is 0, and no third flag is written.
    s.byte(r.blocks >= 1);
    if (r.blocks >= 1) {
        s.int32(r.tailsCount).byte(r.hasRandom);
        if (r.hasRandom)
            s.byte(r.randomContinuity);
        s.byte(r.blocks >= 2);
    }
    if (r.blocks >= 2) {
        s.byte(1).double80(r.storedRise).double80(r.smoothness).double80(99.0);
        s.double80(0.25).byte(1).byte(r.blocks >= 3); // bsrf_random, a skipped flag
    }
    if (r.blocks >= 3) {
        s.int32(r.widthMode).int32(5).int32(r.smoothWidth);
        s.double80(r.minLength).double80(99.0).byte(r.hasLimit);
        if (r.hasLimit)
            s.int32(r.downlimit).int32(-1).int32(-1);
        s.byte(1);
    }
    s.byte(1).byte(1); // two skipped flags
}

StreamBuilder templateStream(const BaseRecord &r)
{
    // The header must name the version that writeTemplate() uses to choose its layout; otherwise
    // the reader would look for source curves that are not there, or take existing ones for other
    // fields.
    StreamBuilder s("v " + QByteArray::number(r.version));
    writeTemplate(s, r);
    return s;
}

// One round of TemplateBaseRecordGates: change edits a default BaseRecord before it is written,
// and check looks at the template read from it. An ASSERT inside check leaves only that lambda, so
// the remaining cases still run.
struct TemplateCase
{
    const char *name;
    std::function<void(BaseRecord &)> change;
    std::function<void(const StrokesTemplateData &)> check;
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Each case alters only the fields it is about. Where a field must be shown to stay untouched, or
// to be overwritten, the case switches to MarkedTemplateClass, whose 6.0, 9.0, 17 and -1 are in
// place before the read.
const TemplateCase templateCases[] = {
    {"every block", [](BaseRecord &) {},
     [](const StrokesTemplateData &t) {
         EXPECT_TRUE(t.enbl_dotted);
         EXPECT_FALSE(t.enbl_width);
         EXPECT_EQ(t.color_mode, 2);
         EXPECT_EQ(t.channel_mask, 0xdeadbeefu);
         EXPECT_TRUE(t.channel_invert);
         EXPECT_EQ(t.channel_mode, 3);
         EXPECT_EQ(t.color, 0xff123456u); // opaque
         EXPECT_EQ(t.uplimit, 11);
         EXPECT_TRUE(t.invert_cont && t.invert_wdth && t.invert_dotted);
         EXPECT_EQ(t.multiplier, 2.5);
         EXPECT_TRUE(t.static_stroke);
         EXPECT_EQ(t.null_in_cut, 1);
         EXPECT_EQ(t.base_width, 0.3);
         EXPECT_EQ(t.black_max_len, 1.1);
         EXPECT_EQ(t.black_min_constlen, 1.2);
         EXPECT_EQ(t.white_max_len, 1.3);
         EXPECT_EQ(t.white_min_const_len, 1.4);
         EXPECT_EQ(t.white_down_limit, 77);
         EXPECT_EQ(t.templateRect(), QRectF(10, 20, 100, 50));
         EXPECT_EQ(t.null_tails_count, 3.0);
         EXPECT_FALSE(t.random_continuity);
         EXPECT_TRUE(t.enbl_basrelief);
         EXPECT_DOUBLE_EQ(t.bsrf_rise, 2.0); // stored divided by -2.83
         // 7.9 becomes 7. NaN, 1e300 and -3.0, tried further down, become 4 instead, which is
         // neither the stored value nor the 2 of a new template.
         EXPECT_EQ(t.bsrf_smoothness, 7);    // truncated
         EXPECT_EQ(t.bsrf_random, 0.25);
         EXPECT_EQ(t.width_mode, 2);
         EXPECT_EQ(t.bsrf_front, 5);
         EXPECT_EQ(t.smooth_width, 6);
         EXPECT_EQ(t.min_length, 0.7);
         EXPECT_EQ(t.downlimit, 200);
         EXPECT_TRUE(t.baseDirty);
         EXPECT_TRUE(t.continuityDirty);
     }},
    {"no source curves up to 104002", [](BaseRecord &r) { r.version = 104002; },
     [](const StrokesTemplateData &t) {
         ASSERT_TRUE(t.sourceCurves());
         EXPECT_EQ(t.sourceCurves().as<GraphicsGroupData>()->childCount(), 0);
         EXPECT_EQ(t.multiplier, 2.5);
         EXPECT_EQ(t.downlimit, 200);
     }},
    {"children that are no curves are dropped",
     [](BaseRecord &r) {
         r.strokes = 2;
         r.version = 104002;
     },
     [](const StrokesTemplateData &t) {
         // The passes read every stroke as a curve; without strokes the template renders again.
         EXPECT_EQ(t.childCount(), 0);
         EXPECT_TRUE(t.baseDirty);
     }},
    {"null_in_cut flag 0", [](BaseRecord &r) { r.cutFlag = false; },
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.null_in_cut, 0); }},
    {"null_in_cut not applicable stays -1",
     [](BaseRecord &r) { r.templateClass = MarkedTemplateClass; },
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.null_in_cut, -1); }},
    {"tails flag off clears the tails count", [](BaseRecord &r) { r.tails = false; },
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.null_tails_count, 0.0); }},
    {"tails flag off without blocks",
     [](BaseRecord &r) {
         // The preset count of 6.0 has to become 0 although no block stores a count, so the tails
         // flag must act by itself, outside the first block.
         r.templateClass = MarkedTemplateClass;
         r.tails = false;
         r.blocks = 0;
     },
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.null_tails_count, 0.0); }},
    {"without the random flag continuity is random", [](BaseRecord &r) { r.hasRandom = false; },
     [](const StrokesTemplateData &t) { EXPECT_TRUE(t.random_continuity); }},
    {"no optional block",
     [](BaseRecord &r) {
         r.templateClass = MarkedTemplateClass;
         r.blocks = 0;
     },
     [](const StrokesTemplateData &t) {
         EXPECT_EQ(t.null_tails_count, 6.0);
         EXPECT_EQ(t.bsrf_rise, 9.0);
         EXPECT_EQ(t.downlimit, 17);
     }},
    {"blocks stop before the limits",
     [](BaseRecord &r) {
         r.templateClass = MarkedTemplateClass;
         r.blocks = 2;
     },
     [](const StrokesTemplateData &t) {
         EXPECT_DOUBLE_EQ(t.bsrf_rise, 2.0);
         EXPECT_EQ(t.width_mode, 1);
         EXPECT_EQ(t.downlimit, 17);
     }},
    {"limit flag off sets downlimit 255",
     [](BaseRecord &r) {
         // A plain test template already starts with downlimit 255, so only the marked one, which
         // starts with 17, can show that the missing limit sets the value.
         r.templateClass = MarkedTemplateClass;
         r.hasLimit = false;
     },
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.downlimit, 255); }},
    {"smoothness NaN", [](BaseRecord &r) { r.smoothness = nan; },
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.bsrf_smoothness, 4); }},
    {"smoothness beyond the int range", [](BaseRecord &r) { r.smoothness = 1e300; },
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.bsrf_smoothness, 4); }},
    {"smoothness below zero", [](BaseRecord &r) { r.smoothness = -3.0; },
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.bsrf_smoothness, 4); }},
    {"values no pass can use",
     [](BaseRecord &r) {
         // The replacements are not simply the start values of a new template: min_length falls to
         // 0.0 rather than 0.01, and smooth_width to 0 rather than 2.
         r.multiplier = inf;
         r.storedRise = nan;
         r.minLength = -inf;
         r.dashLength = -2.0;
         r.widthMode = 9;
         r.smoothWidth = 1 << 30;
     },
     [](const StrokesTemplateData &t) {
         EXPECT_EQ(t.multiplier, 1.0);
         EXPECT_EQ(t.bsrf_rise, 1.0);
         EXPECT_EQ(t.min_length, 0.0);
         EXPECT_EQ(t.white_max_len, 0.1);
         EXPECT_EQ(t.width_mode, 0);
         EXPECT_EQ(t.smooth_width, 0);
     }},
};

} // namespace

TEST_F(StrokesStream, TemplateBaseRecordGates)
{
    for (const TemplateCase &c : templateCases) {
        SCOPED_TRACE(c.name);
        BaseRecord r;
        c.change(r);
        StreamBuilder s = templateStream(r);
        ASSERT_TRUE(read(s.finish(classTable())));
        const StrokesTemplateData *t = StrokesTemplateData::fromHandle(root);
        ASSERT_NE(t, nullptr);
        c.check(*t);
    }
}

TEST_F(StrokesStream, SourceCurvesAreKeptAndDecideTheBaseDirtyFlag)
{
    BaseRecord r;
    r.sourceCurves = [](StreamBuilder &s) {
        // The one child is what matters. The stream says 0 for base dirty here as in the default
        // record, but with the default empty group the template comes out dirty, and with this
        // child it does not.
        s.byte(1).group(
            GroupClass, -1, 1,
            [](StreamBuilder &g) {
                g.group(
                    GroupClass, -1, 0, [](StreamBuilder &) {}, "curve");
            },
            "curves");
    };
    ASSERT_TRUE(read(templateStream(r).finish(classTable())));
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(root);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->sourceCurves());
    EXPECT_EQ(t->sourceCurves()->caption, QStringLiteral("curves"));
    EXPECT_EQ(t->sourceCurves().as<GraphicsGroupData>()->childCount(), 1);
    EXPECT_FALSE(t->baseDirty);
    EXPECT_TRUE(t->continuityDirty);
}

TEST_F(StrokesStream, AbsentSourceCurvesLeaveTheTemplatesOwnEmptyGroup)
{
    BaseRecord r;
    r.sourceCurves = [](StreamBuilder &s) { s.byte(0); };
    ASSERT_TRUE(read(templateStream(r).finish(classTable())));
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(root);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->sourceCurves());
    EXPECT_EQ(t->sourceCurves()->classId(), 0x01000100u);
    EXPECT_EQ(t->sourceCurves().as<GraphicsGroupData>()->childCount(), 0);
    EXPECT_TRUE(t->baseDirty); // generated anew at the next render
    EXPECT_EQ(t->multiplier, 2.5); // the fields after the reference read in their places
    EXPECT_EQ(t->downlimit, 200);
}

TEST_F(StrokesStream, SourceCurvesThatAreNoPlainGroupFailTheRead)
{
    // The second argument of record() is -1 for a new object, while 0 refers back to the first
    // object of the stream, here the template still being read. The other two are complete
    // records, the strokes group with its absent mask and three flags in the four zero bytes, so
    // the failure has to come from their kind and not from missing data.
    const std::pair<const char *, std::function<void(StreamBuilder &)>> cases[] = {
        {"the template itself", [](StreamBuilder &s) { s.byte(1).record(TemplateClass, 0); }},
        {"a node",
         [](StreamBuilder &s) {
             s.byte(1).record(NodeClass, -1).byte(0).float32(1.0f).float32(2.0f);
         }},
        {"a strokes group",
         [](StreamBuilder &s) {
             s.byte(1).group(
                 StrokesGroupClass, -1, 0, [](StreamBuilder &) {}, "group");
             s.byte(0).byte(0).byte(0).byte(0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        BaseRecord r;
        r.sourceCurves = c.second;
        EXPECT_FALSE(read(templateStream(r).finish(classTable())));
    }
}

TEST_F(StrokesStream, CutTemplateRecordsFailCleanly)
{
    BaseRecord r;
    StreamBuilder s = templateStream(r);
    ASSERT_TRUE(read(s.finish(classTable())));
    expectEveryCutFails(s);
}

namespace {

// A strokes group record with two templates and the mask part the callback writes.
StreamBuilder strokesGroupStream(const std::function<void(StreamBuilder &)> &mask,
                                 bool withForeignChild = false)
{
    // The header comes from the default builder while the templates inside follow BaseRecord's
    // version 104005, so both must lie on the same side of 104002.
    StreamBuilder s;
    s.record(StrokesGroupClass, -1).int32(withForeignChild ? 3 : 2);
    BaseRecord r;
    writeTemplate(s, r);
    writeTemplate(s, r);
    if (withForeignChild)
        s.group(
            GroupClass, -1, 0, [](StreamBuilder &) {}, "not a template");
    s.string("strokes");
    mask(s);
    s.byte(1).byte(0).byte(1); // three flags
    return s;
}

// A mask group with `curves` children and nothing behind its two links.
void writeMaskGroup(StreamBuilder &s, int curves)
{
    s.byte(1);
    s.record(MaskGroupClass, -1).int32(curves);
    for (int i = 0; i < curves; ++i)
        s.group(
            GroupClass, -1, 0, [](StreamBuilder &) {}, "mask curve");
    s.string("mask");
    // These zeros must fill the rest of the mask group exactly, as the reader takes the three
    // flags of the strokes group from the bytes right behind them.
    s.byte(0).int32(0).byte(0).byte(0).int32(0).byte(0);
    s.byte(0).byte(0).byte(0);
}

} // namespace

TEST_F(StrokesStream, GroupTakesItsMaskCurvesGroup)
{
    ASSERT_TRUE(read(
        strokesGroupStream([](StreamBuilder &s) { writeMaskGroup(s, 2); }).finish(classTable())));
    const StrokesGroupData *g = StrokesGroupData::fromHandle(root);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->caption, QStringLiteral("strokes"));
    ASSERT_EQ(g->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(StrokesTemplateData::fromHandle(g->childAt(i)), nullptr);
        EXPECT_EQ(StrokesTemplateData::fromHandle(g->childAt(i))->parent(), root);
    }
    ASSERT_TRUE(g->maskCurvesGroup);
    EXPECT_EQ(g->maskCurvesGroup->classId(), 0x01000103u);
    EXPECT_EQ(g->maskCurvesGroup->caption, QStringLiteral("mask"));
    EXPECT_EQ(g->maskCurvesGroup.as<GraphicsGroupData>()->childCount(), 2);
    // Reading only takes over the curves: the map is still null, and the flags say that it has yet
    // to be made from them.
    EXPECT_TRUE(g->maskMap.isNull());
    EXPECT_TRUE(g->maskDirty);
    EXPECT_TRUE(g->mask_changed);
}

TEST_F(StrokesStream, GroupMaskGroupCases)
{
    struct Case
    {
        const char *name;
        std::function<void(StreamBuilder &)> mask;
        bool readOk;
    };
    // An absent mask part and an empty one must end in the same state, whereas a reference of the
    // wrong kind, or one back to the group still being read, fails the whole read.
    const Case cases[] = {
        {"absent", [](StreamBuilder &s) { s.byte(0); }, true},
        {"without curves", [](StreamBuilder &s) { writeMaskGroup(s, 0); }, true},
        {"a node",
         [](StreamBuilder &s) {
             s.byte(1).record(NodeClass, -1).byte(0).float32(1.0f).float32(2.0f);
         },
         false},
        {"the group itself", [](StreamBuilder &s) { s.byte(1).record(StrokesGroupClass, 0); },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(strokesGroupStream(c.mask).finish(classTable())), c.readOk);
        if (!c.readOk)
            continue;
        const StrokesGroupData *g = StrokesGroupData::fromHandle(root);
        ASSERT_NE(g, nullptr);
        // No curves to paint from: the group keeps its own empty mask group.
        EXPECT_FALSE(g->maskDirty);
        EXPECT_FALSE(g->mask_changed);
        ASSERT_TRUE(g->maskCurvesGroup);
        EXPECT_EQ(g->maskCurvesGroup.as<GraphicsGroupData>()->childCount(), 0);
    }
}

TEST_F(StrokesStream, GroupDropsChildrenThatAreNoTemplates)
{
    ASSERT_TRUE(
        read(strokesGroupStream([](StreamBuilder &s) { s.byte(0); }, true).finish(classTable())));
    const StrokesGroupData *g = StrokesGroupData::fromHandle(root);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->childCount(), 2);
}

TEST_F(StrokesStream, CutGroupRecordsFailCleanly)
{
    // One mask curve is enough to place cuts inside a child of the mask group, besides those in
    // the two templates, the caption and the closing flags.
    StreamBuilder s = strokesGroupStream([](StreamBuilder &m) { writeMaskGroup(m, 1); });
    ASSERT_TRUE(read(s.finish(classTable())));
    expectEveryCutFails(s);
}
