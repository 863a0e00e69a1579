/*
 * Checks that graphics trees survive the way to XML and back, and that bad input neither breaks
 * the reader nor leaves objects behind. An object met twice is written once under an object_id and
 * then referred to by href_id; the reader resolves these through the objects registered in its
 * XmlIoContext. Most tests therefore use a fresh context for each read. What was registered or
 * dropped during a read can live until that context ends, so tests of freeing close the context
 * first and then compare the count of live objects with the count taken before. Trees are taken
 * apart with dispose() before their last handle goes.
 */
#include "model/XmlObjectIo.h"
#include "GroupImpostor.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/XmlDomLoad.h"
#include "tests/model/FuzzSeeds.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace XmlObjectIoTestFile {

namespace {

// Does not check the type itself: callers pass a handle they know to be a group, or ask
// isGroupFamily first.
GraphicsGroupData *g(const vxGraphics &h)
{
    return h.as<GraphicsGroupData>();
}

vxGraphics picture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return PictData::create(image, 1.0, 1.0);
}

// The document belongs to the caller, so the tree stays alive while the returned element is in
// use. A text that does not parse fails the test but does not stop it, and the element is then
// null.
QDomElement parse(QDomDocument &document, const QString &text)
{
    EXPECT_TRUE(document.setContent(text));
    return document.documentElement();
}

} // namespace

TEST(XmlObjectLayer, SharedObjectIsWrittenOnceAndReadBackShared)
{
    vxGraphics group = GraphicsGroupData::create();
    vxGraphics shared = picture(2, 2);
    // The same picture goes in twice on purpose, which makes the second element a reference.
    g(group)->append(shared);
    g(group)->append(shared);

    QDomDocument document;
    QDomElement element;
    XmlIoContext writeContext;
    writeGraphicsObject(group, element, "Root", document, &writeContext);
    const QDomElement objects = element.firstChildElement("Objects");
    const QDomElement first = objects.firstChildElement();
    const QDomElement second = first.nextSiblingElement();
    EXPECT_TRUE(first.hasAttribute("object_id"));
    EXPECT_FALSE(first.hasAttribute("href_id"));
    // Only href_id and one other attribute, and no child nodes: the reference repeats nothing of
    // the picture's data.
    EXPECT_EQ(second.attributes().count(), 2);
    EXPECT_EQ(second.attribute("href_id"), first.attribute("object_id"));
    EXPECT_TRUE(second.firstChild().isNull());

    // A new context knows no ids, so the sharing has to be rebuilt from the text alone.
    XmlIoContext readContext;
    vxGraphics copy = readGraphicsObject(element, &readContext);
    ASSERT_TRUE(copy);
    ASSERT_EQ(g(copy)->childCount(), 2);
    // One object in both places, yet not the one that was written.
    EXPECT_EQ(g(copy)->childAt(0), g(copy)->childAt(1));
    EXPECT_NE(g(copy)->childAt(0), shared);
    // Being reached through a reference as well does not cost the child its parent.
    EXPECT_EQ(g(copy)->childAt(0).as<GraphicsBaseData>()->parent(), copy);
    copy->dispose();
}

TEST(XmlObjectLayer, MalformedElementsReadAsNull)
{
    // Types that are negative, not a number, missing, too large or unknown, and ids that are
    // negative, not a number or refer to nothing.
    const char *cases[] = {
        R"(<A type="-5"/>)",
        R"(<A type="abc"/>)",
        R"(<A/>)",
        R"(<A type="16777472" href_id="99"/>)",
        R"(<A type="16777472" href_id="x"/>)",
        R"(<A type="16777472" object_id="-1"/>)",
        R"(<A type="4294967295"/>)",
        R"(<A type="17"/>)",
    };
    for (const char *text : cases) {
        QDomDocument document;
        // A context for each case, so that no id registered by one could satisfy the reference of
        // another.
        XmlIoContext context;
        EXPECT_TRUE(readGraphicsObject(parse(document, text), &context).isNull()) << text;
    }
}

TEST(XmlObjectLayer, CommonAttributesAndTransform)
{
    QDomDocument document;
    const QDomElement element = parse(document, R"(<G type="16777472" caption="Name" selected="1"
        locked="2" visible="0" expanded="1" editable="0">
        <Transform m11="2" m22="3"/>
        <form_data><data data_id="7"><![CDATA[12.5]]></data><other data_id="8">x</other></form_data>
        </G>)");
    XmlIoContext context;
    vxGraphics object = readGraphicsObject(element, &context);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->caption, "Name");
    // The text says selected="1", but a selection is not taken over by reading.
    EXPECT_FALSE(object->selected);
    EXPECT_TRUE(object->locked);
    EXPECT_FALSE(object->visible);
    EXPECT_TRUE(object->expanded);
    EXPECT_FALSE(object->editable);
    EXPECT_EQ(object->updateState, UpdateChanged); // a group marks itself changed after reading
    const QTransform t = object.as<GraphicsBaseData>()->transform();
    EXPECT_EQ(t.m11(), 2.0);
    EXPECT_EQ(t.m22(), 3.0);
    // Transform attributes left out read as 0, not as the identity's values: m33 would be 1 there.
    EXPECT_EQ(t.dx(), 0.0);
    EXPECT_EQ(t.m33(), 0.0);
    // The key is data_id, whatever the element is called, and the value stays a string: "12.5" is
    // not turned into a number.
    EXPECT_EQ(object->property(7, QVariant()), QVariant(QStringLiteral("12.5")));
    EXPECT_EQ(object->property(8, QVariant()), QVariant(QStringLiteral("x")));
}

TEST(XmlObjectLayer, ReadObjectIsUnselectedAndUpdated)
{
    vxGraphics p = picture(1, 1);
    p->selected = true;
    p->caption = "pic";
    QDomDocument document;
    QDomElement element;
    // Writing also works without a context, here for a single object that shares nothing.
    writeGraphicsObject(p, element, "P", document, nullptr);
    // The selection is written out, so it is the reader that clears it below.
    EXPECT_EQ(element.attribute("selected"), "1");
    XmlIoContext context;
    vxGraphics copy = readGraphicsObject(element, &context);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->selected);
    EXPECT_EQ(copy->updateState, UpdateUpdated);
    EXPECT_EQ(copy->caption, "pic");
}

TEST(XmlObjectLayer, AGroupCannotContainItself)
{
    // The second element reuses the id of the first group and puts that group inside itself.
    QDomDocument document;
    const QDomElement element = parse(document, R"(<R type="16777472"><Objects>
        <GraphGroup type="16777472" object_id="5"/>
        <GraphGroup type="16777472" object_id="5"><Objects>
            <GraphGroup type="16777472" href_id="5"/></Objects></GraphGroup>
        </Objects></R>)");
    XmlIoContext context;
    vxGraphics root = readGraphicsObject(element, &context);
    ASSERT_TRUE(root);
    // Both elements count as children of the root; only the reference inside the group is refused.
    ASSERT_EQ(g(root)->childCount(), 2);
    const vxGraphics inner = g(root)->childAt(0);
    EXPECT_EQ(g(inner)->childCount(), 0);
    root->dispose();
    context.objects.clear();
}

TEST(XmlObjectLayer, CycleCheckLooksOnlyIntoRealGroups)
{
    // The shared object carries the group family bit but is no group: the group being read, at
    // the place where a group keeps its children, does not make it a cycle.
    const vxGraphics root = GraphicsGroupData::create();
    // The raw pointer is kept to reach the hidden list; the handle on the next line holds the
    // object.
    auto *impostor = new GroupImpostor;
    const vxGraphics shared(impostor);
    // A check that trusted the family bit alone would find the root in here and refuse the child.
    impostor->hidden.append(root);
    XmlIoContext context;
    // Registered by hand, so that href_id="7" finds the impostor without it ever being read from
    // XML.
    context.objects.insert(7, shared);
    QDomDocument document;
    const QDomElement element =
        parse(document, QStringLiteral(R"(<R type="16777472"><Objects><Odd type="%1" href_id="7"/>
              </Objects></R>)")
                            .arg(GroupImpostor::Code));
    // Read into the existing root rather than a new object, since the impostor must already hold
    // the very group being read.
    ASSERT_TRUE(root->readXml(element, &context));
    ASSERT_EQ(g(root)->childCount(), 1);
    EXPECT_EQ(g(root)->childAt(0), shared);
    shared->dispose();
    root->dispose();
    context.objects.clear();
}

TEST(XmlObjectLayer, DeepNestingIsRefused)
{
    QString text;
    // Each level is two elements, so the document nests 10000 deep. It is parsed by setContent,
    // because loadXmlDocument would refuse it and the object reader's own limit would not be
    // reached.
    const int depth = 5000;
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("<G type=\"16777472\"><Objects>");
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("</Objects></G>");
    QDomDocument document;
    XmlIoContext context;
    vxGraphics root = readGraphicsObject(parse(document, text), &context);
    ASSERT_TRUE(root);
    // Counts the groups that have a child. If all 5000 were read the innermost would have none and
    // the count would be 4999, so anything below depth - 1 shows that the reader stopped early,
    // while still returning the root.
    int levels = 0;
    for (vxGraphics o = root; o && g(o)->childCount() > 0; o = g(o)->childAt(0))
        ++levels;
    EXPECT_LT(levels, depth - 1);
    root->dispose();
}

TEST(XmlObjectLayer, OptionStackRestoresTheFirstFourOptions)
{
    XmlIoContext context;
    EXPECT_EQ(context.writePictures, 1);
    EXPECT_EQ(context.writeTemplateCurves, 1);
    context.compressCurves = 1;
    // Saves the values in force at this moment: compressCurves already at 1, the other three as
    // the context was made.
    context.pushOptions();
    context.compressCurves = 0;
    context.writeRendered = 1;
    context.writePictures = 0;
    context.writePreviewIcons = 1;
    context.popOptions();
    // All four were changed after the push, so each check would fail if its option were left out
    // of the restore.
    EXPECT_EQ(context.compressCurves, 1);
    EXPECT_EQ(context.writeRendered, 0);
    EXPECT_EQ(context.writePictures, 1);
    EXPECT_EQ(context.writePreviewIcons, 0);
    context.popOptions(); // nothing saved: no change, no crash
    EXPECT_EQ(context.compressCurves, 1);
}

TEST(XmlObjectLayer, ClonesShareNothingWithTheSource)
{
    vxGraphics group = GraphicsGroupData::create();
    vxGraphics shared = picture(3, 3);
    g(group)->appendChild(shared);
    g(group)->appendChild(shared);
    group->caption = "source";
    // Both ways of cloning must keep the same promise: the picture is shared inside the copy as it
    // was in the source, but it is a new picture.
    for (auto clone : {cloneObject, cloneObjectByType}) {
        vxGraphics copy = clone(group);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->caption, "source");
        EXPECT_NE(copy, group);
        ASSERT_EQ(g(copy)->childCount(), 2);
        EXPECT_NE(g(copy)->childAt(0), shared);
        EXPECT_EQ(g(copy)->childAt(0), g(copy)->childAt(1));
        copy->dispose();
    }
    EXPECT_NE(group->objectId(), 0u);
    group->dispose();
}

TEST(XmlObjectLayer, PreviewIconsTravelOnlyWhenAsked)
{
    vxGraphics group = GraphicsGroupData::create();
    // The icon is there in both rounds, so its absence in the first can come only from the option.
    group.as<GraphicsBaseData>()->setPreviewIcon(picture(4, 2));
    for (quint8 writeIcons : {0, 1}) {
        QDomDocument document;
        QDomElement element;
        XmlIoContext context;
        context.writePreviewIcons = writeIcons;
        writeGraphicsObject(group, element, "G", document, &context);
        // With 0 there is no element and the copy has no icon; with 1 there are both.
        EXPECT_EQ(element.firstChildElement("PreviewIcon").isNull(), writeIcons == 0);
        XmlIoContext readContext;
        vxGraphics copy = readGraphicsObject(element, &readContext);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy.as<GraphicsBaseData>()->cachedPreviewIcon().isNull(), writeIcons == 0);
    }
}

TEST(XmlObjectFiles, SaveAndLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tree.xml");
    vxGraphics group = GraphicsGroupData::create();
    group->caption = "saved";
    g(group)->appendChild(picture(2, 2));
    ASSERT_TRUE(GraphicsData::saveToFile(group, path, "Project"));

    // Loading fills an object that exists already. This one is new and empty, so its caption and
    // child can only come from the file.
    vxGraphics loaded = GraphicsGroupData::create();
    ASSERT_TRUE(loaded->loadFromFile(path));
    EXPECT_EQ(loaded->caption, "saved");
    EXPECT_EQ(g(loaded)->childCount(), 1);
    group->dispose();
    loaded->dispose();
}

TEST(XmlObjectFiles, LoadFailuresAnswerFalse)
{
    QTemporaryDir dir;
    vxGraphics target = GraphicsGroupData::create();
    EXPECT_FALSE(target->loadFromFile(dir.filePath("missing.xml")));

    const QString broken = dir.filePath("broken.xml");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The end tags are missing, so the text is not well formed.
    file.write("<Project type=\"16777472\"><Objects>");
    // Closed before loading, so that buffered bytes are in the file when it is read.
    file.close();
    EXPECT_FALSE(target->loadFromFile(broken));

    // A group whose file nests deeper than a tree may be built (a preset package read this way
    // took minutes to build it before the group was read).
    const QString deep = dir.filePath("deep.xml");
    QFile deepFile(deep);
    ASSERT_TRUE(deepFile.open(QIODevice::WriteOnly));
    // The group part is readable and the tags all match, so the nesting alone is the reason for
    // the refusal: 5000 levels against a bound of 1024.
    deepFile.write("<Presets type=\"16777472\"><Objects/>" + QByteArray("<x>").repeated(5000) +
                   QByteArray("</x>").repeated(5000) + "</Presets>");
    deepFile.close();
    EXPECT_FALSE(target->loadFromFile(deep));
    target->dispose();
}

TEST(XmlObjectFiles, SaveIntoAMissingFolderFailsAndLeavesNothing)
{
    QTemporaryDir dir;
    // None of these folders exist in the new temporary directory, and saving is not expected to
    // make them.
    const QString path = dir.filePath("no/such/folder/tree.xml");
    vxGraphics group = GraphicsGroupData::create();
    EXPECT_FALSE(GraphicsData::saveToFile(group, path, "Project"));
    EXPECT_FALSE(QFile::exists(path));
}

namespace {
// A group that counts its living instances, so that a test can see when one is freed. Instances
// made through newInstance are counted as well. The counter is shared by the whole class, so a
// test must leave it at zero for the next.
class CountedGroup : public GraphicsGroupData
{
public:
    CountedGroup() { ++live; }
    ~CountedGroup() override { --live; }
    GraphicsData *newInstance() const override { return new CountedGroup; }
    static int live;
};
int CountedGroup::live = 0;
} // namespace

TEST(XmlObjectLayer, AGroupReadAgainFreesTheChildrenItDrops)
{
    {
        // A scope of its own, so that the last handle is gone before the final count.
        vxGraphics group(new CountedGroup);
        vxGraphics nested(new CountedGroup);
        g(nested)->appendChild(vxGraphics(new CountedGroup));
        g(group)->appendChild(nested);
        // Gives up the test's own handle. Otherwise the nested group would outlive the read below
        // and the count would not fall to 1.
        nested.reset();
        EXPECT_EQ(CountedGroup::live, 3);

        QDomDocument document;
        XmlIoContext context;
        // An empty Objects element replaces the children instead of adding to them. The nested
        // group and its own child both go: 3 objects become 1 while the context is still open.
        ASSERT_TRUE(
            group->readXml(parse(document, R"(<G type="16777472"><Objects/></G>)"), &context));
        EXPECT_EQ(g(group)->childCount(), 0);
        EXPECT_EQ(CountedGroup::live, 1);
        group->dispose();
    }
    EXPECT_EQ(CountedGroup::live, 0);
}

namespace {

// Reads the text with a context that ends with the read, as a program reads a file.
vxGraphics readToEnd(const QByteArray &text)
{
    QDomDocument document;
    // Text that does not parse gives a null handle, which the callers assert against.
    if (!document.setContent(text))
        return vxGraphics();
    // Ends on return, after the result is made, so callers see the tree and the live count as they
    // are once the read has cleaned up.
    XmlIoContext context;
    return readGraphicsObject(document.documentElement(), &context);
}

// The objects in a tree: children and what each object owns, each counted once.
int treeSize(const vxGraphics &root, QSet<const GraphicsData *> &seen)
{
    // An object seen before adds nothing, so a group holding one picture twice counts as 2. This
    // also ends the walk on a shared chain, or on a cycle.
    if (!root || seen.contains(root.data()))
        return 0;
    seen.insert(root.data());
    int count = 1;
    if (isGroupFamily(root)) {
        for (const vxGraphics &child : g(root)->childList())
            count += treeSize(child, seen);
    }
    // What an object owns need not be among its children. Anything found by both ways is still
    // counted once.
    root.as<GraphicsBaseData>()->forEachOwned(
        [&](const vxGraphics &owned) { count += treeSize(owned, seen); });
    return count;
}

} // namespace

TEST(XmlObjectLayer, LiveCountFollowsObjects)
{
    // Compared as a difference, since other tests in the same program may have left objects alive.
    const int before = GraphicsData::liveCount();
    {
        const vxGraphics group = GraphicsGroupData::create();
        // The temporary handle is gone after this line, so the group alone keeps the picture
        // alive.
        g(group)->appendChild(picture(2, 2));
        EXPECT_EQ(GraphicsData::liveCount(), before + 2);
        group->dispose();
    }
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

// The fuzzing seeds include the hostile files that once left objects behind: groups read again
// under a repeated object_id, children refused for looping back through href_id, children that a
// free mesh or a strokes group refuses, and objects whose own read failed.
TEST(XmlObjectLayer, FuzzSeedsLeaveNothingBehind)
{
    // Parsed as the fuzzing target parses them.
    expectSeedsLeaveNothing("xml", [](const QByteArray &bytes) {
        QDomDocument document;
        if (!loadXmlDocument(bytes, document, false))
            return;
        // Declared outside the inner scope so that the context ends first and the result is
        // disposed of only afterwards.
        vxGraphics result;
        {
            XmlIoContext context;
            result = readGraphicsObject(document.documentElement(), &context);
        }
        if (result)
            result->dispose();
    });
}

TEST(XmlObjectLayer, WhatTheResultDoesNotReachIsFreedWhenTheReadEnds)
{
    // Group 30 is read again without children: group 2 and the group inside it are dropped.
    const QByteArray text = R"(<Doc type="16777472"><Objects>
        <GraphGroup type="16777472" object_id="30"><Objects>
            <GraphGroup type="16777472" object_id="2"><Objects>
                <GraphGroup type="16777472"/></Objects></GraphGroup></Objects></GraphGroup>
        <GraphGroup type="16777472" object_id="30"/></Objects></Doc>)";
    QDomDocument document;
    ASSERT_TRUE(document.setContent(text));
    const int before = GraphicsData::liveCount();
    vxGraphics root;
    {
        XmlIoContext context;
        root = readGraphicsObject(document.documentElement(), &context);
        // The root, group 30, group 2 and the unnamed group inside it. The last two are out of the
        // tree by now but stay alive as long as the context does.
        EXPECT_EQ(GraphicsData::liveCount(), before + 4);
    }
    ASSERT_TRUE(root);
    ASSERT_EQ(g(root)->childCount(), 2);
    // The repeated object_id was read into the same group, so the root holds group 30 twice.
    EXPECT_EQ(g(root)->childAt(0), g(root)->childAt(1));
    EXPECT_EQ(g(g(root)->childAt(0))->childCount(), 0);
    // Only the root and group 30 are left; the dropped pair went with the context.
    EXPECT_EQ(GraphicsData::liveCount(), before + 2);
    root->dispose();
    // The handle itself still holds the root after dispose(), so it has to go before the last
    // count.
    root.reset();
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

TEST(XmlObjectLayer, AKeptObjectLeavesADroppedGroupForOneThatHoldsIt)
{
    // Group 2 sits in group 1 and, through a reference, in a plain group that the strokes group
    // refuses (it holds only templates); the refused group adopted group 2 last.
    const QByteArray text = R"(<Doc type="16777472"><Objects>
        <GraphGroup type="16777472" object_id="1"><Objects>
            <GraphGroup type="16777472" object_id="2"/></Objects></GraphGroup>
        <StrokesGroup type="16793856"><Objects>
            <GraphGroup type="16777472"><Objects>
                <GraphGroup type="16777472" href_id="2"/></Objects></GraphGroup></Objects>
        </StrokesGroup></Objects></Doc>)";
    const int before = GraphicsData::liveCount();
    const vxGraphics root = readToEnd(text);
    ASSERT_TRUE(root);
    ASSERT_EQ(g(root)->childCount(), 2);
    const vxGraphics group = g(root)->childAt(0);
    ASSERT_EQ(g(group)->childCount(), 1);
    const vxGraphics shared = g(group)->childAt(0);
    // The refused group was the last to adopt group 2, so the parent must have been set back to
    // the group that still holds it.
    EXPECT_EQ(shared.as<GraphicsBaseData>()->parent(), group);
    EXPECT_EQ(g(g(root)->childAt(1))->childCount(), 0);
    QSet<const GraphicsData *> seen;
    // Equal numbers mean that nothing outside the tree is alive. The refused plain group, had it
    // stayed, would make the live count one higher.
    EXPECT_EQ(GraphicsData::liveCount() - before, treeSize(root, seen));
    root->dispose();
}

TEST(XmlObjectLayer, AFailedObjectIsFreedButWhatTheResultSharesWithItStaysWhole)
{
    // The section fails on a picture slot that holds a group; the group inside it was read whole
    // and registered, and the root takes it through a reference.
    const QByteArray text = R"(<Doc type="16777472"><Objects>
        <Section type="16777602"><Objects>
            <GraphGroup type="16777472" object_id="4"><Objects>
                <GraphGroup type="16777472"/></Objects></GraphGroup></Objects>
            <SourcePict type="16777472"><Objects><GraphGroup type="16777472"/></Objects></SourcePict>
        </Section>
        <GraphGroup type="16777472" href_id="4"/></Objects></Doc>)";
    const int before = GraphicsData::liveCount();
    const vxGraphics root = readToEnd(text);
    ASSERT_TRUE(root);
    // The failed section is left out, so the reference to group 4 is the root's only child.
    ASSERT_EQ(g(root)->childCount(), 1);
    const vxGraphics shared = g(root)->childAt(0);
    EXPECT_EQ(g(shared)->childCount(), 1);
    // The failed section held this group first; the parent must now be the root and not an object
    // that is gone.
    EXPECT_EQ(shared.as<GraphicsBaseData>()->parent(), root);
    // The root, group 4 and the group inside it. The section and the two groups of its picture
    // slot are freed.
    EXPECT_EQ(GraphicsData::liveCount() - before, 3);
    root->dispose();
}

TEST(XmlObjectLayer, AnIconThatIsNotAPictureIsRefusedAndFreed)
{
    const QByteArray text = R"(<G type="16777472"><PreviewIcon type="16777472"><Objects>
        <GraphGroup type="16777472"/></Objects></PreviewIcon></G>)";
    QDomDocument document;
    ASSERT_TRUE(document.setContent(text));
    const int before = GraphicsData::liveCount();
    {
        XmlIoContext context;
        const vxGraphics read = readGraphicsObject(document.documentElement(), &context);
        // A refused icon does not fail the object that carries it.
        ASSERT_TRUE(read);
        EXPECT_FALSE(read.as<GraphicsBaseData>()->cachedPreviewIcon());
    }
    // Both the group offered as an icon and the group inside it must be gone, along with the
    // object read.
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

TEST(XmlObjectLayer, SharedGroupsNestedInADoublingChainStayWalkable)
{
    // Group k holds group k - 1 twice: a walk over group 60 as written would take 2^60 steps.
    QByteArray text =
        R"(<Doc type="16777472"><Objects><GraphGroup type="16777472" object_id="1"><Objects>)";
    // Opens groups 2 to 60, each inside the one before, and leaves them open.
    for (int id = 2; id <= 60; ++id)
        text += QStringLiteral(R"(<GraphGroup type="16777472" object_id="%1"><Objects>)")
                    .arg(id)
                    .toUtf8();
    text += R"(<GraphGroup type="16777472" object_id="999"/>)";
    // Closes a group and then refers to it from the one around it: for id 60 the reference lands
    // in group 59, for id 2 in group 1. Each group from 1 to 59 thus names the next one twice.
    for (int id = 60; id >= 2; --id) {
        text +=
            QStringLiteral(R"(</Objects></GraphGroup><GraphGroup type="16777472" href_id="%1"/>)")
                .arg(id)
                .toUtf8();
    }
    text += "</Objects></GraphGroup></Objects></Doc>";
    const vxGraphics root = readToEnd(text);
    ASSERT_TRUE(root);
    // Deep in the chain the shared groups stay shared (group 59 holds group 60 twice); where a
    // walk would grow too long the second reference is left out (group 1 holds group 2 once).
    vxGraphics group = g(root)->childAt(0);
    ASSERT_EQ(g(group)->childCount(), 1);
    // Goes down 58 times, from group 1 to group 59.
    for (int id = 1; id < 59; ++id)
        group = g(group)->childAt(0);
    ASSERT_EQ(g(group)->childCount(), 2);
    EXPECT_EQ(g(group)->childAt(0), g(group)->childAt(1));
    // Visits a shared child once for each place it stands in, unlike treeSize. Group 60 takes 2
    // steps, group 59 takes 1 + 2 * 2 = 5 and group 58 takes 11, so with no reference left out
    // group 37 would already pass 2^24.
    std::function<qint64(const vxGraphics &)> walk = [&](const vxGraphics &object) -> qint64 {
        qint64 steps = 1;
        if (isGroupFamily(object)) {
            for (const vxGraphics &child : g(object)->childList())
                steps += walk(child);
        }
        return steps;
    };
    EXPECT_LE(walk(root), (qint64(1) << 24) + 1);
    // The lower bound shows that sharing was cut only where the walk grew long; with every second
    // reference left out the walk would take about sixty steps.
    EXPECT_GT(walk(root), qint64(1) << 20);
    root->dispose();
}

} // namespace XmlObjectIoTestFile
