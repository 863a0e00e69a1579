/*
 * Builds small binary streams byte by byte and reads them back through ObjStreamReader over a
 * QBuffer. A stream is a 104-byte header, then records, then a class table that maps the file's
 * class numbers to names; readHeader loads the table and returns to the first record, and only
 * then may readObject be called. In a record header, index -1 makes a new object and enters it in
 * the object table, -2 makes one without entering it, and 0 or more refers back to an entry. The
 * tests cover valid encodings, damaged input, the lifetime of objects after failed reads, and two
 * readers on two threads. Class translations can outlast a reader, so tests that load unusual
 * tables clear them afterwards.
 */
#include "model/ObjStreamReader.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "tests/model/FuzzSeeds.h"
#include "tests/model/StreamFixture.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace StreamClasses;

namespace {

// Reads the header and the root record of the bytes; the result of the whole read.
struct StreamRead
{
    StreamRead() = default;
    // Declaring the move constructor deletes the copy, so two results cannot both dispose of one
    // tree. It also suppresses the implicit default constructor, which is why that one is declared
    // above.
    StreamRead(StreamRead &&) = default;
    // Children hold their parents: a tree read is released by taking it apart.
    ~StreamRead()
    {
        if (root)
            root->dispose();
    }

    bool header = false;
    // Stays false when the header fails, since the record is then not tried.
    bool object = false;
    vxGraphics root;
    int version = 0;
    int tableSize = 0;
};

StreamRead readStream(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ObjStreamReader reader(&buffer);
    StreamRead result;
    result.header = reader.readHeader();
    if (result.header)
        result.object = reader.readObject(result.root);
    // The reader dies with this function, so its version and table size are copied out here, also
    // after a failed read.
    result.version = reader.version();
    result.tableSize = reader.objectTable().size();
    return result;
}

// Body for groups written with a child count of 0.
auto noChildren = [](StreamBuilder &) {};

// A leaf group record with a caption (version 104005: count, no children, caption).
void leaf(StreamBuilder &s, qint32 index, const QByteArray &caption)
{
    s.group(Group, index, 0, noChildren, caption);
}

QStringList childCaptions(const vxGraphics &group)
{
    QStringList captions;
    // Relies on the handle being a group; the cast result is used without a null check.
    for (const vxGraphics &child : group.as<GraphicsGroupData>()->childList())
        captions << child->caption;
    return captions;
}

} // namespace

TEST(ObjStreamReader, HeaderNeedsMagicAndFullHeader)
{
    StreamBuilder valid;
    leaf(valid, -1, "root");
    const QByteArray good = valid.finish(StreamClasses::table());

    QByteArray wrongMagic = good;
    // Writing through the index detaches this copy, so `good` keeps its valid magic for the other
    // cases.
    wrongMagic[0] = 'X';
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool header;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"magic only", good.left(8), false},
        {"cut inside the header", good.left(103), false},
        {"wrong magic", wrongMagic, false},
        {"whole", good, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readStream(c.bytes).header, c.header);
    }
}

TEST(ObjStreamReader, VersionComesFromTheSecondSlot)
{
    // The number starts after the first two characters, whatever they are: "xx104001" gives
    // 104001. Text that is no number gives version 0, and the stream is still read, by the rules
    // for old versions.
    const struct
    {
        QByteArray slot;
        int version;
        QString caption; // read only above version 104000
    } cases[] = {
        {"v 104005", 104005, "root"},
        {"xx104001", 104001, "root"},
        {"v 104000", 104000, ""},
        {"v abc", 0, ""},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.slot.constData());
        StreamBuilder s(c.slot);
        // Written by hand instead of with leaf(), because the caption must be left out up to and
        // including version 104000. There the record ends after its child count of 0.
        s.record(Group, -1).int32(0);
        if (c.version > 104000)
            s.string("root");
        const StreamRead read = readStream(s.finish(StreamClasses::table()));
        ASSERT_TRUE(read.header);
        EXPECT_EQ(read.version, c.version);
        ASSERT_TRUE(read.object);
        EXPECT_EQ(read.root->caption, c.caption);
    }
}

TEST(ObjStreamReader, PrimitiveEncodings)
{
    StreamBuilder s;
    // The bytes 0 and 7 are read back as bools, which shows that a value other than 1 also counts
    // as true.
    s.byte(200).byte(0).byte(7).int32(-5).float32(2.5f).double80(-1.25);
    s.double80(1).double80(11).double80(2).double80(22); // left, right, top, bottom
    // The string is nine bytes long, 4 + 1 + 4, with a zero in the middle. A class reference is a
    // class number followed by a 32-bit extra value.
    s.shortString("abc").string(QByteArray("name\0tail", 9)).int32(Pict).int32(0x01020304);
    s.int32(Unlisted).int32(0);
    const QByteArray bytes = s.finish(StreamClasses::table());

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ObjStreamReader reader(&buffer);
    ASSERT_TRUE(reader.readHeader());
    // Reading the header also visits the class table at the end of the stream, and the position
    // must come back to the first record.
    EXPECT_EQ(buffer.pos(), 104);

    quint8 byte = 0;
    bool flag = false;
    // Starts as true, and `legacy` as -9, so that the expected results must have been written by
    // the reader.
    bool other = true;
    qint32 integer = 0;
    float single = 0;
    double real = 0;
    QRectF rect;
    QString shortText;
    QString text;
    int legacy = -9;
    quint32 extra = 0;
    // The values carry no type marks, so the calls must follow the order in which they were
    // written; one wrong width would shift everything after it.
    ASSERT_TRUE(reader.readByte(byte));
    ASSERT_TRUE(reader.readBool(other));
    ASSERT_TRUE(reader.readBool(flag));
    ASSERT_TRUE(reader.readInt(integer));
    ASSERT_TRUE(reader.readFloat(single));
    ASSERT_TRUE(reader.readDouble(real));
    ASSERT_TRUE(reader.readRectF(rect));
    ASSERT_TRUE(reader.readShortString(shortText));
    ASSERT_TRUE(reader.readString(text));
    ASSERT_TRUE(reader.readClassRef(legacy, extra));
    EXPECT_EQ(byte, 200);
    EXPECT_FALSE(other);
    EXPECT_TRUE(flag);
    EXPECT_EQ(integer, -5);
    EXPECT_EQ(single, 2.5f);
    EXPECT_EQ(real, -1.25);
    // The stream order is left 1, right 11, top 2, bottom 22, which makes the corners (1, 2) and
    // (11, 22).
    EXPECT_EQ(rect, QRectF(QPointF(1, 2), QPointF(11, 22)));
    EXPECT_EQ(shortText, "abc");
    EXPECT_EQ(text, "name"); // up to the first zero byte; the rest is skipped
    EXPECT_EQ(legacy, 1);    // "TPict"
    EXPECT_EQ(extra, 0x01020304u);
    // The second reference must overwrite the 1 left by the first with 0.
    ASSERT_TRUE(reader.readClassRef(legacy, extra));
    EXPECT_EQ(legacy, 0); // a number no class table named
    EXPECT_EQ(reader.classNames().value(BigPict), "TBigPict");
}

TEST(ObjStreamReader, BackReferencesIndexTheObjectTable)
{
    // Root group (-1, entry 0) holding a (-1, entry 1), b (-2, not in the table), then
    // references to entry `ref`.
    auto build = [](qint32 ref) {
        StreamBuilder s;
        s.group(Group, -1, 3, [ref](StreamBuilder &g) {
            leaf(g, -1, "a");
            leaf(g, -2, "b");
            g.record(Group, ref);
        });
        return s.finish(StreamClasses::table());
    };

    // The table holds the root and a, hence size 2, and entry 1 puts a into the group a second
    // time.
    const StreamRead one = readStream(build(1));
    ASSERT_TRUE(one.object);
    EXPECT_EQ(one.tableSize, 2);
    EXPECT_EQ(childCaptions(one.root), QStringList({"a", "b", "a"}));
    const auto &children = one.root.as<GraphicsGroupData>()->childList();
    EXPECT_EQ(children.at(0), children.at(2)); // the same object, not a copy
    EXPECT_EQ(children.at(0).as<GraphicsBaseData>()->parent(), one.root);

    // Entry 2 would have been b, had -2 put it in the table.
    const StreamRead two = readStream(build(2));
    // With two entries the highest valid index is 1, so 2 is already out of range.
    EXPECT_FALSE(two.object);
    EXPECT_FALSE(readStream(build(1000000)).object);
}

TEST(ObjStreamReader, ClassNumbersTranslateThroughTheTable)
{
    const struct
    {
        const char *name;
        qint32 classNumber;
        bool read;
        quint32 classId;
    } cases[] = {
        {"listed group", Group, true, 0x01000100u},
        {"number in no table reads as a group", Unlisted, true, 0x01000100u},
        {"name missing from the legacy list", Unknown, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StreamBuilder s;
        s.group(c.classNumber, -1, 0, noChildren);
        const StreamRead read = readStream(s.finish(StreamClasses::table()));
        ASSERT_TRUE(read.header);
        EXPECT_EQ(read.object, c.read);
        // The root is looked at only where a read is expected to succeed; it may be null for the
        // unknown class.
        if (c.read) {
            EXPECT_EQ(read.root->classId(), c.classId);
        }
    }
}

TEST(ObjStreamReader, NestedGroupMarkerReadsOneGroupThenFixedCount)
{
    StreamBuilder s;
    // A count of 0x7001 is not a number of children but a marker: one nested group body follows,
    // then a fixed run of 0x7000 records.
    s.record(Group, -1).int32(0x7001);
    // The nested group's body (no record header): two children and its caption.
    s.int32(2);
    leaf(s, -1, "first");
    leaf(s, -1, "second");
    s.string("nested");
    // Then 0x7000 records of this group: back-references to "first".
    for (int i = 0; i < 0x7000; ++i)
        s.record(Group, 1);
    s.string("outer");
    const StreamRead read = readStream(s.finish(StreamClasses::table()));
    ASSERT_TRUE(read.object);
    const auto *group = read.root.as<GraphicsGroupData>();
    // The nested group's two children land directly in the outer group, so the total is 2 + 28672
    // = 28674 and no extra level appears.
    ASSERT_EQ(group->childCount(), 2 + 0x7000);
    EXPECT_EQ(group->childAt(0)->caption, "first");
    EXPECT_EQ(group->childAt(1)->caption, "second");
    // The outer caption is read last and is the one that stays; "nested" does not replace it.
    EXPECT_EQ(group->caption, "outer");
    EXPECT_EQ(group->childAt(1).as<GraphicsBaseData>()->parent(), read.root);

    // One record short of the fixed count fails.
    StreamBuilder cut;
    cut.record(Group, -1).int32(0x7001).int32(0).string("nested");
    for (int i = 0; i < 0x7000 - 1; ++i)
        cut.record(Group, 0);
    EXPECT_FALSE(readStream(cut.finish(StreamClasses::table())).object);
}

namespace {

vxGraphics makeDissolvingLayer()
{
    auto *layer = new GraphicsGroupData;
    // Makes the reader hand this group's children to the group around it instead of keeping it as
    // a child.
    layer->dissolveOnStreamRead = true;
    return vxGraphics(layer);
}

// Registers a stand-in for the older layer record for one test.
struct DissolvingLayerClass
{
    // The creator is registered statically, for readers in general, so it has to be removed again
    // or later tests would get dissolving layers too.
    DissolvingLayerClass() { ObjStreamReader::setLegacyCreator(5, makeDissolvingLayer); }
    ~DissolvingLayerClass() { ObjStreamReader::setLegacyCreator(5, nullptr); }
};

} // namespace

TEST(ObjStreamReader, LayerRecordIsDissolvedIntoItsGroup)
{
    // Must live until the stream has been read, as the creator is looked up during the read.
    DissolvingLayerClass layerClass;
    StreamBuilder s;
    s.group(Group, -1, 2, [](StreamBuilder &g) {
        g.group(
            OrvexLayer, -1, 2,
            [](StreamBuilder &l) {
                leaf(l, -1, "one");
                leaf(l, -1, "two");
            },
            "layer");
        leaf(g, -1, "three");
    });
    const StreamRead read = readStream(s.finish(StreamClasses::table()));
    ASSERT_TRUE(read.object);
    // The layer's children take its place in the order, ahead of "three", and the caption "layer"
    // is gone.
    EXPECT_EQ(childCaptions(read.root), QStringList({"one", "two", "three"}));
    for (const vxGraphics &child : read.root.as<GraphicsGroupData>()->childList())
        EXPECT_EQ(child.as<GraphicsBaseData>()->parent(), read.root);
}

TEST(ObjStreamReader, ProgressOnlyRises)
{
    StreamBuilder s;
    // Two hundred children give the reader enough separate steps to report more than ten different
    // percentages.
    s.group(Group, -1, 200, [](StreamBuilder &g) {
        for (int i = 0; i < 200; ++i)
            leaf(g, -2, "x");
    });
    const QByteArray bytes = s.finish(StreamClasses::table());
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ObjStreamReader reader(&buffer);
    // Connected before the header is read, so that no early signal is missed.
    QSignalSpy spy(&reader, &ObjStreamReader::readerProgress);
    ASSERT_TRUE(reader.readHeader());
    vxGraphics root;
    ASSERT_TRUE(reader.readObject(root));
    root->dispose();
    // Guards the loop below, which would pass without checking anything if no signal had come.
    ASSERT_GT(spy.count(), 10);
    int last = 0;
    for (const QList<QVariant> &signal : spy) {
        EXPECT_EQ(signal.at(0).value<ObjStreamReader *>(), &reader);
        const int percent = signal.at(1).toInt();
        // Strictly greater, starting from 0: a percentage may not be reported twice, and the first
        // one must be at least 1.
        EXPECT_GT(percent, last);
        EXPECT_LE(percent, 100);
        last = percent;
    }
}

// Every fixture here is damaged or hostile: the read must answer false, without crashing,
// hanging or allocating what the data cannot hold.
TEST(ObjStreamReader, MalformedStreamsFailCleanly)
{
    // Used for the cases whose damage lies inside the records. The cut cases use finishBare
    // instead, because table bytes after a cut record could be taken for its missing part.
    auto tableFor = StreamClasses::table();
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    QList<Case> cases;

    {
        StreamBuilder s;
        // Promises 0x7fffffff children and holds one, so the count must not be trusted as a size
        // to reserve.
        s.group(Group, -1, 0x7fffffff, [](StreamBuilder &g) { leaf(g, -1, "only"); });
        cases.append({"count far beyond the data", s.finish(tableFor)});
    }
    {
        StreamBuilder s;
        // After a child count of 0 the caption comes next, so the -5 is read as its length.
        s.record(Group, -1).int32(0).int32(-5);
        cases.append({"negative string length", s.finish(tableFor)});
    }
    {
        StreamBuilder s;
        s.record(Group, -1).int32(0).int32(0x7ffffff0).raw("short");
        cases.append({"string longer than the data", s.finish(tableFor)});
    }
    {
        StreamBuilder s;
        // Entry 0 is the root, which is in the table before its children are read, so the
        // reference is in range and must be refused as a cycle.
        s.group(Group, -1, 1, [](StreamBuilder &g) { g.record(Group, 0); });
        cases.append({"group holding itself", s.finish(tableFor)});
    }
    {
        StreamBuilder s;
        s.group(Group, -1, 1, [](StreamBuilder &g) {
            // The inner group is entry 1 and refers to entry 0, its parent, so a check against the
            // group itself alone would not catch this.
            g.group(Group, -1, 1, [](StreamBuilder &inner) { inner.record(Group, 0); });
        });
        cases.append({"group holding its own ancestor", s.finish(tableFor)});
    }
    {
        StreamBuilder s;
        s.group(Group, -1, 1, [](StreamBuilder &g) {
            // The reference to the root sits in the nested body, so the ancestor check has to look
            // through the marker as well.
            g.record(Group, -1).int32(0x7001).int32(1).record(Group, 0);
        });
        cases.append({"nested group marker holding its ancestor", s.finish(tableFor)});
    }
    {
        StreamBuilder s;
        // Each record claims one child, and the next record is that child, which gives 2000
        // levels. Index -2 keeps them out of the object table.
        for (int i = 0; i < 2000; ++i)
            s.record(Group, -2).int32(1);
        cases.append({"records nested without end", s.finish(tableFor)});
    }
    {
        StreamBuilder s;
        s.record(Group, -1);
        // Each marker opens a nested body whose own count is again the marker, so the depth grows
        // by only four bytes a level.
        for (int i = 0; i < 2000; ++i)
            s.int32(0x7001);
        cases.append({"nested group markers without end", s.finish(tableFor)});
    }
    {
        StreamBuilder s;
        s.group(Group, -1, 1, [](StreamBuilder &g) { g.record(Group, -1); });
        cases.append({"record cut after its header", s.finishBare()});
    }
    {
        StreamBuilder s;
        // The child's count of 0 is complete, but the data ends where its caption length should
        // begin.
        s.record(Group, -1).int32(1).record(Group, -7).int32(0);
        cases.append({"group cut before its caption", s.finishBare()});
    }
    {
        StreamBuilder s;
        // Only the root is in the table at this point, so entry 3 does not exist.
        s.group(Group, -1, 1, [](StreamBuilder &g) { g.record(Group, 3); });
        cases.append({"reference beyond the table", s.finish(tableFor)});
    }
    {
        StreamBuilder s;
        s.group(Group, -1, 1, [](StreamBuilder &g) { g.record(Unknown, -1).int32(0); });
        cases.append({"child of an unknown class", s.finish(tableFor)});
    }
    {
        StreamBuilder s;
        s.record(Group, -1).int32(0x7001);
        cases.append({"nested group marker at the end", s.finishBare()});
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StreamRead read = readStream(c.bytes);
        // The damage lies in the records, so a failing header would mean that the case tests
        // something else.
        ASSERT_TRUE(read.header);
        EXPECT_FALSE(read.object);
    }
}

// A chain of groups, each taking the one before it by reference, grows the tree one level per
// 24 bytes without nesting the records: the depth guard must hold there too.
TEST(ObjStreamReader, ReferencedChainsCannotGrowTooDeep)
{
    auto chain = [](int length) {
        StreamBuilder s;
        // The root's count covers the leaf "0" and the length - 1 groups that follow it.
        s.record(Group, -1).int32(length);
        s.group(Group, -1, 0, noChildren, "0");
        // The root is entry 0 and the leaf is entry 1. Group i = 1 refers to entry 1 and becomes
        // entry 2, group 2 refers to entry 2, and so on, so each group wraps the one before it
        // while the records stay side by side.
        for (int i = 1; i < length; ++i)
            s.group(
                Group, -1, 1, [i](StreamBuilder &g) { g.record(Group, i); }, "n");
        s.string("root");
        return s.finish(StreamClasses::table());
    };
    EXPECT_TRUE(readStream(chain(100)).object);
    // Goes past the limit by ten, so the test does not pin down the exact depth at which reading
    // stops.
    EXPECT_FALSE(readStream(chain(ObjStreamReader::maxNesting + 10)).object);
}

TEST(ObjStreamReader, EveryTruncationFailsOrReadsWhole)
{
    StreamBuilder s;
    s.group(Group, -1, 3, [](StreamBuilder &g) {
        g.group(
            Group, -1, 1, [](StreamBuilder &n) { leaf(n, -1, "inner"); }, "nested");
        // The picture record runs on through the bitmap string, and the leaf "linked" belongs to
        // it. The root's three children are therefore the nested group, the picture and the
        // closing reference to entry 1, which is the nested group again.
        g.record(BigPict, -1).float32(1).float32(2).float32(4).float32(4).float32(10);
        g.float32(20).string("text").byte(1);
        leaf(g, -2, "linked");
        g.byte(1).byte(0).string(bmpBytes(QImage(4, 3, QImage::Format_RGB32)));
        g.record(Group, 1);
    });
    // The length of header and records, without the class table that finish() adds to its result.
    const int recordsEnd = s.size();
    const QByteArray whole = s.finish(StreamClasses::table());
    ASSERT_TRUE(readStream(whole).object);

    for (int length = 0; length < whole.size(); ++length) {
        const StreamRead read = readStream(whole.left(length));
        // Three ranges: below 104 the header is incomplete, below recordsEnd the record is, and
        // from there on only the class table is cut. For the last range no result is demanded; the
        // read just has to end.
        if (length < 104) {
            EXPECT_FALSE(read.header) << length;
        } else if (length < recordsEnd) {
            EXPECT_FALSE(read.object) << length;
        }
    }
}

TEST(ObjStreamReader, ClassTableDamageEndsTheTable)
{
    StreamBuilder s;
    s.group(Group, -1, 0, noChildren);
    const QByteArray good = s.finish(StreamClasses::table());
    // The size still counts only header and records after finish(), so it is the position at which
    // the class table starts in `good`.
    const int tableOffset = s.size();

    auto withOffset = [&good](qint32 offset) {
        QByteArray bytes = good;
        // The header keeps the table's offset as a little-endian 32-bit value at byte 12.
        qToLittleEndian(offset, bytes.data() + 12);
        return bytes;
    };
    QByteArray hugeCount = good;
    // The table begins with its entry count, so this overwrites the count and leaves the entries
    // alone.
    qToLittleEndian<qint32>(0x7fffffff, hugeCount.data() + tableOffset);

    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"negative offset", withOffset(-100)},
        {"offset beyond the end", withOffset(0x7fffff00)},
        {"count beyond the data", hugeCount},
        {"table cut off", good.left(tableOffset + 9)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        ObjStreamReader reader(&buffer);
        // A damaged table does not fail the header; the reader keeps the names it could read and
        // goes on.
        ASSERT_TRUE(reader.readHeader());
        EXPECT_EQ(buffer.pos(), 104);
        // Only an upper bound, because how many entries are read before the damage differs between
        // the cases.
        EXPECT_LE(reader.classNames().size(), 5);
        vxGraphics root;
        EXPECT_TRUE(reader.readObject(root)); // numbers known from earlier tables still read
    }
}

TEST(ObjStreamReader, FuzzSeedsLeaveNothingBehind)
{
    expectSeedsLeaveNothing("stream", [](const QByteArray &bytes) {
        // Each seed starts from an empty class translation, as the fuzz target reads it.
        ObjStreamReader::clearClassTranslation();
        // The returned result is a temporary, so its tree is disposed of at the end of this
        // statement, before the next seed is read.
        readStream(bytes);
    });
    // Keeps class numbers from the last seed out of the tests that follow.
    ObjStreamReader::clearClassTranslation();
}

TEST(ObjStreamReader, AFailedReadFreesWhatItMadeAndLeavesEarlierResultsWhole)
{
    // The first record reads whole; the second adopts the first one's child "a" through a
    // back-reference, makes a group of its own, and then fails on its caption.
    StreamBuilder s;
    s.group(
        Group, -1, 1, [](StreamBuilder &g) { leaf(g, -1, "a"); }, "first");
    // "first" and "a" are entries 0 and 1, so this record takes "a" as its first child. Its second
    // child is "made", which holds "deep".
    s.record(Group, -1).int32(2).record(Group, 1);
    s.group(
        Group, -1, 1, [](StreamBuilder &g) { leaf(g, -1, "deep"); }, "made");
    // Stands where the second record's caption length belongs, and far exceeds the data left, so
    // the failure comes after both children were read.
    s.int32(0x7fffffff);
    // Baseline for the count at the end. Two more objects may remain, "first" and "a"; the failed
    // root, "made" and "deep" must be gone.
    const int before = GraphicsData::liveCount();
    vxGraphics first;
    {
        // The block ends the reader's life before objects are counted, so that its object table
        // cannot hold any of them. Both records go through one reader because the back-reference
        // needs the table filled by the first.
        QBuffer buffer;
        buffer.setData(s.finish(StreamClasses::table()));
        buffer.open(QIODevice::ReadOnly);
        ObjStreamReader reader(&buffer);
        ASSERT_TRUE(reader.readHeader());
        ASSERT_TRUE(reader.readObject(first));
        vxGraphics second;
        EXPECT_FALSE(reader.readObject(second));
        EXPECT_FALSE(second);
    }
    // Only the first tree is left, and its child still belongs to it.
    EXPECT_EQ(GraphicsData::liveCount(), before + 2);
    ASSERT_EQ(childCaptions(first), QStringList({"a"}));
    const vxGraphics a = first.as<GraphicsGroupData>()->childAt(0);
    EXPECT_EQ(a.as<GraphicsBaseData>()->parent(), first);
    first->dispose();
}

namespace {

// Threads that meet before going on; a wait that runs out (a hang, not a slow machine) lets
// them go on alone.
class Meeting
{
public:
    explicit Meeting(int parties) : parties(parties) {}
    // Returns true once all parties have come and false when the wait runs out. The count is never
    // reset, so a Meeting serves for one gathering only.
    bool arrive()
    {
        std::unique_lock<std::mutex> locker(lock);
        if (++arrived == parties) {
            met.notify_all();
            return true;
        }
        // The predicate is checked under the lock, so a spurious wake-up does not let a thread
        // through early.
        return met.wait_for(locker, std::chrono::seconds(30),
                            [this] { return arrived == parties; });
    }

private:
    std::mutex lock;
    std::condition_variable met;
    const int parties;
    int arrived = 0;
};

// One file read on its own thread: the class of the root record it read, 0 when the read failed.
struct ThreadRead
{
    QByteArray bytes;
    quint32 classId = 0;
    bool met = false;

    void run(Meeting &headersRead)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        ObjStreamReader reader(&buffer);
        // The result is kept instead of returning on failure, because the other thread is waiting
        // and would otherwise sit out the full 30 seconds.
        const bool header = reader.readHeader();
        // Both tables are loaded before either file's records are read.
        met = headersRead.arrive();
        vxGraphics root;
        if (header && reader.readObject(root)) {
            classId = root->classId();
            // Takes the tree apart on this thread, so nothing of it is left when the thread has
            // been joined.
            root->dispose();
        }
    }
};

} // namespace

// Two projects opened at once: each file's class table names its own classes, whatever table
// the other reader loads meanwhile. Under ThreadSanitizer this also shows that the readers share
// nothing unguarded.
TEST(ObjStreamReader, TwoReadersOnTwoThreadsEachReadThroughTheirOwnTable)
{
    // The same class number: a plain group in one file, a mask group in the other.
    constexpr qint32 number = 50;
    StreamBuilder groupFile;
    groupFile.group(
        number, -1, 1, [](StreamBuilder &g) { leaf(g, -1, "inner"); }, "outer");
    StreamBuilder maskFile;
    maskFile.group(number, -1, 0, noChildren, "mask");
    // The mask group's own values, all zero: flag1, count1, no linked object, flag2, count2, no
    // second object, and the three trailing flags.
    maskFile.byte(0).int32(0).byte(0).byte(0).int32(0).byte(0).byte(0).byte(0).byte(0);
    // The group file also lists Group, because its leaf "inner" is written with that number; the
    // mask file uses only `number`.
    const QByteArray groups = groupFile.finish({{"TGraphGroup", number}, {"TGraphGroup", Group}});
    const QByteArray masks = maskFile.finish({{"TMaskGraphGroup", number}});

    const int liveBefore = GraphicsData::liveCount();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Alternate which file starts first, so that either table can be the later one.
        ThreadRead first{round % 2 ? masks : groups};
        ThreadRead second{round % 2 ? groups : masks};
        // Made anew in each round, since its arrival count only goes up.
        Meeting headersRead(2);
        std::thread one([&] { first.run(headersRead); });
        std::thread two([&] { second.run(headersRead); });
        // Joining before the results are read makes the threads' writes visible here and keeps the
        // captured locals alive long enough.
        one.join();
        two.join();
        // Without a real meeting the tables may have been loaded one after the other, and the
        // round would prove nothing about overlap.
        ASSERT_TRUE(first.met && second.met);
        const quint32 groupId = 0x01000100u;
        const quint32 maskId = 0x01000103u;
        EXPECT_EQ(first.classId, round % 2 ? maskId : groupId);
        EXPECT_EQ(second.classId, round % 2 ? groupId : maskId);
    }
    EXPECT_EQ(GraphicsData::liveCount(), liveBefore);
    // Removes the meaning given to number 50, so that later tests do not inherit it.
    ObjStreamReader::clearClassTranslation();
}
