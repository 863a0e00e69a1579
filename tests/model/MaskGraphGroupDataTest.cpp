/*
 * Checks the mask group class in three ways: as an object made by the factory, as XML and as a
 * binary stream record. The stream tests share one path: maskGroupRecord lays out a record,
 * maskGroupStream closes it with a class table, and readBytes runs a reader over the bytes into a
 * Read, which releases the tree at the end of its scope. The same record is read whole, cut at
 * each length and with a link back to itself. The reader's class translation outlives a single
 * read, so the truncation test has to read the whole stream first.
 */
#include "model/MaskGraphGroupData.h"
#include "StreamFixture.h"
#include "model/ClassIds.h"
#include "model/ObjStreamReader.h"
#include "model/ObjectFactory.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>

namespace {

// Written both in the record header and in the class table; the two must agree, or the reader
// cannot resolve the record to a mask group.
constexpr qint32 MaskGroupClass = 46;

QList<QPair<QByteArray, qint32>> classTable()
{
    QList<QPair<QByteArray, qint32>> table = StreamClasses::table();
    table.append({"TMaskGraphGroup", MaskGroupClass});
    return table;
}

struct Read
{
    // Runs also when a failed ASSERT leaves the test early, so the tree is taken apart on that
    // path too. The root is null after a read that made nothing.
    ~Read()
    {
        if (root)
            root->dispose();
    }
    bool ok = false;
    vxGraphics root;
};

// Fills the caller's Read in place, because a copy would share the root and its destructor would
// dispose of the tree the other one still uses.
void readBytes(const QByteArray &bytes, Read &result)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ObjStreamReader reader(&buffer);
    // The short circuit keeps readObject from running on a stream whose header was refused.
    result.ok = reader.readHeader() && reader.readObject(result.root);
}

// A mask group record: one child group, the five values, the two optional objects and the
// three trailing flags. `linkIndex` -1 makes the first optional object a new group; any other
// value refers back to that table entry.
StreamBuilder maskGroupRecord(qint32 linkIndex)
{
    StreamBuilder s;
    s.group(
        MaskGroupClass, -1, 1,
        [](StreamBuilder &g) {
            g.group(
                StreamClasses::Group, -1, 0, [](StreamBuilder &) {}, "child");
        },
        "mask curves");
    s.byte(1).int32(5); // flag1, count1
    // This byte announces the first optional object; with 0 here the record would go straight on
    // to flag2.
    s.byte(1);
    if (linkIndex == -1)
        s.group(
            StreamClasses::Group, -1, 0, [](StreamBuilder &) {}, "linked");
    else
        s.record(StreamClasses::Group, linkIndex);
    s.byte(0).int32(9); // flag2, count2
    // The second optional object has its own leading byte. It must be in the stream for the three
    // flags after it to be found at the right place.
    s.byte(1).group(
        StreamClasses::Group, -1, 0, [](StreamBuilder &) {}, "discarded");
    s.byte(1).byte(0).byte(1);
    return s;
}

QByteArray maskGroupStream(qint32 linkIndex)
{
    return maskGroupRecord(linkIndex).finish(classTable());
}

} // namespace

TEST(MaskGraphGroupData, FactoryMakesItAndItsPropertiesAnswerById)
{
    const vxGraphics object = createGraphicsObject(ClassIds::MaskGroup);
    ASSERT_TRUE(object);
    ASSERT_TRUE(dynamic_cast<MaskGraphGroupData *>(object.data()));
    EXPECT_EQ(object->classId(), 0x01000103u);
    EXPECT_EQ(typeNameOf(object), "MaskGraphGroup");
    EXPECT_EQ(defaultCaption(ClassIds::MaskGroup), "Mask");

    MaskGraphGroupData &group = *object.as<MaskGraphGroupData>();
    EXPECT_EQ(group.intProperty(1, -1), 0);
    EXPECT_FALSE(group.boolProperty(4, true));
    // The values are chosen against the fallbacks passed below, so an answer of 11, or of false
    // for a fallback of true, can only come from the field. Id 3 is known only as a bool, so
    // intProperty returns its fallback -1, and id 5 returns either fallback unchanged.
    group.count1 = 11;
    group.count2 = 22;
    group.flag1 = true;
    group.flag2 = false;
    EXPECT_EQ(group.intProperty(1, -1), 11);
    EXPECT_EQ(group.intProperty(2, -1), 22);
    EXPECT_EQ(group.intProperty(3, -1), -1);
    EXPECT_FALSE(group.boolProperty(3, true));
    EXPECT_TRUE(group.boolProperty(4, false));
    EXPECT_TRUE(group.boolProperty(5, true));
    EXPECT_FALSE(group.boolProperty(5, false));
}

TEST(MaskGraphGroupData, XmlIsThePlainGroupXml)
{
    const vxGraphics object = MaskGraphGroupData::create();
    MaskGraphGroupData &group = *object.as<MaskGraphGroupData>();
    // Set away from the defaults, so that the 0 and false found in the copy show that the XML does
    // not carry these values.
    group.count1 = 3;
    group.flag1 = true;
    vxGraphics child = createGraphicsObject(ClassIds::Group);
    child->caption = "curves";
    group.appendChild(child);

    QDomDocument document;
    QDomElement element;
    XmlIoContext writeContext;
    writeGraphicsObject(object, element, typeNameOf(object), document, &writeContext);
    EXPECT_EQ(element.tagName(), "MaskGraphGroup");

    XmlIoContext readContext;
    const vxGraphics read = readGraphicsObject(element, &readContext);
    ASSERT_TRUE(read);
    ASSERT_TRUE(dynamic_cast<MaskGraphGroupData *>(read.data()));
    const MaskGraphGroupData &copy = *read.as<MaskGraphGroupData>();
    ASSERT_EQ(copy.childCount(), 1);
    EXPECT_EQ(copy.childAt(0)->caption, "curves");
    EXPECT_EQ(copy.count1, 0);
    EXPECT_FALSE(copy.flag1);
    object->dispose();
    read->dispose();
}

TEST(MaskGraphGroupData, StreamRecordReadsTheGroupAndItsValues)
{
    Read read;
    readBytes(maskGroupStream(-1), read);
    ASSERT_TRUE(read.ok);
    ASSERT_TRUE(dynamic_cast<MaskGraphGroupData *>(read.root.data()));
    const MaskGraphGroupData &group = *read.root.as<MaskGraphGroupData>();
    EXPECT_EQ(group.caption, "mask curves");
    ASSERT_EQ(group.childCount(), 1);
    EXPECT_EQ(group.childAt(0)->caption, "child");
    EXPECT_TRUE(group.flag1);
    EXPECT_EQ(group.count1, 5);
    ASSERT_TRUE(group.streamObject);
    EXPECT_EQ(group.streamObject->caption, "linked");
    EXPECT_FALSE(group.flag2);
    EXPECT_EQ(group.count2, 9);
}

TEST(MaskGraphGroupData, EveryShortRecordFailsCleanly)
{
    StreamBuilder record = maskGroupRecord(-1);
    const QByteArray whole = record.finish(classTable());
    // The whole read loads the class table; the cut streams keep its numbers (the reader's
    // translation is process-wide) but lose the table and the end of the record.
    Read complete;
    readBytes(whole, complete);
    ASSERT_TRUE(complete.ok);
    // Starts just past the header, where no record byte is left, and stops one byte short of the
    // whole record, so each stream lacks at least its last flag.
    for (int cut = StreamBuilder().size(); cut < record.size(); ++cut) {
        SCOPED_TRACE(cut);
        Read read;
        readBytes(whole.left(cut), read);
        EXPECT_FALSE(read.ok);
    }
}

TEST(MaskGraphGroupData, ALinkToTheRecordItselfIsDropped)
{
    // Table entry 0 is the mask group being read.
    Read read;
    readBytes(maskGroupStream(0), read);
    ASSERT_TRUE(read.ok);
    const MaskGraphGroupData &group = *read.root.as<MaskGraphGroupData>();
    EXPECT_FALSE(group.streamObject);
    // The value after the dropped link is still 9, so the link was consumed and reading went on in
    // step.
    EXPECT_EQ(group.count2, 9);
}
