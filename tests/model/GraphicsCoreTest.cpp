/*
 * Checks the core of the document objects: counted handles, object ids, properties, selection, the
 * update protocol and the visitor. Small subclasses count live instances and received calls, so a
 * test can see when an object is freed or asked something. Children added with appendChild hold a
 * handle back to their parent, so such a tree has to be disposed before its last outside handle
 * goes. An update pass runs in a fixed order: updateObject, postUpdateObject, endUpdateObject.
 */
#include "model/GraphicsGroupData.h"

#include <gtest/gtest.h>

#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A drawable object that counts live instances and the update calls it receives.
class CountedObject : public GraphicsBaseData
{
public:
    // Construction and destruction must stay paired on this counter, because the handle tests take
    // live == 0 as proof that nothing leaked.
    CountedObject() { ++live; }
    ~CountedObject() override { --live; }
    quint32 classId() const override { return 0x01FF0001u; }
    GraphicsData *newInstance() const override { return new CountedObject; }
    bool update() override
    {
        ++updates;
        return answer;
    }
    void postUpdate() override { ++postUpdates; }
    void endUpdate() override { ++endUpdates; }

    static std::atomic<int> live; // objects are made on several threads in one test
    // What update() reports; true stands for something below the object having changed.
    bool answer = false;
    int updates = 0;
    int postUpdates = 0;
    int endUpdates = 0;
};
std::atomic<int> CountedObject::live{0};

// Counts into the same counter as CountedObject, so one number covers a whole tree of groups and
// leaves.
class CountedGroup : public GraphicsGroupData
{
public:
    CountedGroup() { ++CountedObject::live; }
    ~CountedGroup() override { --CountedObject::live; }
};

} // namespace

TEST(Handle, CopyAssignAndReleaseKeepTheCount)
{
    // The handles own the object; raw is there to read the count and must not be used after the
    // block, where the last handle frees it.
    auto *raw = new CountedObject;
    {
        vxGraphics a(raw);
        EXPECT_EQ(raw->ref.loadRelaxed(), 1);
        vxGraphics b = a;
        EXPECT_EQ(raw->ref.loadRelaxed(), 2);
        // Source and target already share the object, so the reference taken and the one released
        // cancel out and the count stays 2.
        b = a; // another handle of the same object
        EXPECT_EQ(raw->ref.loadRelaxed(), 2);
        b = *&b; // itself
        EXPECT_EQ(raw->ref.loadRelaxed(), 2);
        // A move hands the reference over without counting: b is left null and the total stays 2.
        vxGraphics moved = std::move(b);
        EXPECT_TRUE(b.isNull());
        EXPECT_EQ(raw->ref.loadRelaxed(), 2);
        moved.reset();
        EXPECT_EQ(raw->ref.loadRelaxed(), 1);
        EXPECT_EQ(CountedObject::live, 1);
    }
    EXPECT_EQ(CountedObject::live, 0);
    vxGraphics null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null, vxGraphics());
}

TEST(Handle, AssigningAChildOverItsOwnerKeepsTheChildAlive)
{
    vxGraphics group(new CountedGroup);
    vxGraphics child(new CountedObject);
    // Here append leaves the child without a handle to the group; otherwise the group would
    // survive the assignment below and the live count would be 2.
    group.as<GraphicsGroupData>()->append(child);
    child.reset();
    vxGraphics holder = group;
    group.reset();
    // The group holds the only other reference to its child: the new object must be referenced
    // before the old one is released.
    holder = holder.as<GraphicsGroupData>()->childList().at(0).data();
    // The assignment released the group, so the one object left is the child, now held by holder
    // alone.
    EXPECT_EQ(CountedObject::live, 1);
    holder.reset();
    EXPECT_EQ(CountedObject::live, 0);
}

TEST(Handle, DisposeFreesAThreeLevelTree)
{
    {
        vxGraphics root(new CountedGroup);
        vxGraphics middle(new CountedGroup);
        root.as<GraphicsBaseData>()->appendChild(middle);
        for (int i = 0; i < 3; ++i)
            middle.as<GraphicsBaseData>()->appendChild(vxGraphics(new CountedObject));
        middle.reset();
        // One root, one middle group and three leaves. The leaves were passed as temporaries and
        // middle was reset, so the tree itself now holds everything below root.
        EXPECT_EQ(CountedObject::live, 5);
        vxGraphics keep = root;
        keep.reset();
        // Parent links are handles: without dispose the tree keeps itself alive.
        root->dispose();
    }
    EXPECT_EQ(CountedObject::live, 0);
}

TEST(Handle, WithoutDisposeChildrenKeepTheirParentAlive)
{
    GraphicsGroupData *raw = nullptr;
    {
        vxGraphics root(new CountedGroup);
        // raw stays valid after the block because the child's parent handle still owns the group.
        raw = root.as<GraphicsGroupData>();
        root.as<GraphicsBaseData>()->appendChild(vxGraphics(new CountedObject));
    }
    // Both objects outlive the last outside handle: the group holds the child and the child holds
    // the group.
    EXPECT_EQ(CountedObject::live, 2);
    // Break the cycle so the test leaves nothing behind.
    vxGraphics(raw)->dispose();
    EXPECT_EQ(CountedObject::live, 0);
}

TEST(ObjectId, AssignedLazilyAndNeverShared)
{
    vxGraphics a(new CountedObject);
    // An id of 0 means that none has been assigned yet; reading it with objectId() does not assign
    // one.
    EXPECT_EQ(a->objectId(), 0u);
    const quint32 first = a->ensureObjectId();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(a->ensureObjectId(), first);
    vxGraphics b(new CountedObject);
    // Ids come from one running counter, and nothing else asks for one between the two calls, so b
    // gets the next number.
    EXPECT_EQ(b->ensureObjectId(), first + 1);

    // Ids are handed out on several threads at once.
    constexpr int perThread = 2000;
    // Sized before the threads start, so the captured references stay valid. Each thread appends
    // to its own list, which needs no lock; the joins below must come before the lists are read.
    std::vector<std::vector<quint32>> ids(4);
    std::vector<std::thread> threads;
    for (auto &list : ids) {
        threads.emplace_back([&list] {
            for (int i = 0; i < perThread; ++i) {
                vxGraphics o(new CountedObject);
                list.push_back(o->ensureObjectId());
            }
        });
    }
    for (auto &t : threads)
        t.join();
    QSet<quint32> all;
    for (const auto &list : ids)
        for (quint32 id : list)
            all.insert(id);
    // The set drops duplicates, so two equal ids would make it smaller than 4 * 2000 = 8000.
    EXPECT_EQ(all.size(), 4 * perThread);
}

TEST(Properties, DefaultsAndStoredDoubles)
{
    vxGraphics o(new CountedObject);
    EXPECT_EQ(o->doubleProperty(0x42, 7.25), 7.25);
    o->setDoubleProperty(0x42, 2.5);
    EXPECT_EQ(o->doubleProperty(0x42, -1.0), 2.5);
    // Storing a double does not mark the object as changed, unlike a change of selection.
    EXPECT_EQ(o->updateState, UpdateClean);
    // Getters are strict about type: the key holds the double 2.5, so asking for an int or a bool
    // gives the caller's default instead of a converted value.
    EXPECT_EQ(o->intProperty(0x42, 9), 9);
    EXPECT_TRUE(o->boolProperty(0x42, true));
    EXPECT_EQ(o->property(0x43, QVariant(QStringLiteral("x"))).toString(), QStringLiteral("x"));
    o->setProperty(0x43, 5);
    EXPECT_EQ(o->property(0x43, QVariant()).toInt(), 5);
}

TEST(Properties, LinksAndNamedTransforms)
{
    vxGraphics o(new CountedObject);
    vxGraphics other(new CountedObject);
    auto *base = o.as<GraphicsBaseData>();
    vxGraphics out;
    EXPECT_FALSE(o->link(3, out));
    o->setLink(3, other);
    ASSERT_TRUE(o->link(3, out));
    EXPECT_EQ(out, other);
    // Storing a null handle takes the link away, so link() reports false again.
    o->setLink(3, vxGraphics());
    EXPECT_FALSE(o->link(3, out));

    // Restoring a name that was not saved is no error: the transform is identity and the name has
    // an entry afterwards.
    base->restoreNamedTransform(QStringLiteral("never"));
    EXPECT_TRUE(base->transform().isIdentity());
    EXPECT_TRUE(base->namedTransforms().contains(QStringLiteral("never")));
    EXPECT_EQ(o->updateState, UpdateChanged);
}

TEST(Selection, SetSelectedMarksOnlyRealChanges)
{
    vxGraphics o(new CountedObject);
    // Deselecting an object that is not selected must leave it clean, or it would be updated for
    // nothing.
    GraphicsData::setSelected(o, false);
    EXPECT_EQ(o->updateState, UpdateClean);
    GraphicsData::setSelected(o, true);
    EXPECT_TRUE(GraphicsData::isSelected(o));
    EXPECT_EQ(o->updateState, UpdateChanged);
    EXPECT_FALSE(GraphicsData::isSelected(vxGraphics()));
    EXPECT_EQ(GraphicsData::captionOf(vxGraphics()), QStringLiteral("null"));
}

TEST(UpdateProtocol, StateTraces)
{
    // One object's path through a pass. An edited object is asked once and counts as updated even
    // though it answers false. One that starts as UpdateUpdated is not asked, hence 0 updates, but
    // still gets its postUpdate. An unchanged one skips postUpdate, yet all of them receive
    // endUpdate and finish clean.
    struct Case {
        const char *name;
        quint8 start;
        bool answer;
        quint8 afterPhase1;
        quint8 afterPhase2;
        int updates;
        int postUpdates;
    };
    const Case cases[] = {
        {"untouched, nothing below", UpdateClean, false, UpdateUnchanged, UpdateUnchanged, 1, 0},
        {"untouched, something below", UpdateClean, true, UpdateUpdated, UpdatePostUpdated, 1, 1},
        {"edited", UpdateChanged, false, UpdateUpdated, UpdatePostUpdated, 1, 1},
        {"just read", UpdateUpdated, false, UpdateUpdated, UpdatePostUpdated, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vxGraphics h(new CountedObject);
        auto *o = h.as<CountedObject>();
        o->updateState = c.start;
        o->answer = c.answer;
        updateObject(h);
        EXPECT_EQ(o->updateState, c.afterPhase1);
        postUpdateObject(h);
        EXPECT_EQ(o->updateState, c.afterPhase2);
        endUpdateObject(h);
        EXPECT_EQ(o->updateState, UpdateClean);
        EXPECT_EQ(o->updates, c.updates);
        EXPECT_EQ(o->postUpdates, c.postUpdates);
        EXPECT_EQ(o->endUpdates, 1);
    }
    EXPECT_FALSE(updateObject(vxGraphics()));
}

TEST(UpdateProtocol, GroupAnswersForItsChildren)
{
    vxGraphics group = GraphicsGroupData::create();
    vxGraphics child(new CountedObject);
    group.as<GraphicsGroupData>()->appendChild(child);
    // Runs a first pass in which the child answers false, so it is asked once but not
    // post-updated.
    validateObjects({group});
    EXPECT_EQ(child.as<CountedObject>()->postUpdates, 0);

    // A child read from a file (state 4) is post-updated without being asked.
    child->updateState = UpdateUpdated;
    EXPECT_TRUE(updateObject(group));
    // Still the 1 from validateObjects: the state set above made updateObject skip the question,
    // yet the group reported a change.
    EXPECT_EQ(child.as<CountedObject>()->updates, 1);
    postUpdateObject(group);
    EXPECT_EQ(child.as<CountedObject>()->postUpdates, 1);
    endUpdateObject(group);
    EXPECT_EQ(child->updateState, UpdateClean);
    group->dispose();
}

namespace {
// Records captions in visiting order. Setting skipChildren keeps the walk out of the current
// object's children, and returning true ends the whole walk.
class CollectingVisitor : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override
    {
        seen << object->caption;
        if (object->caption == skipIn)
            skipChildren = true;
        return object->caption == stopAt;
    }
    QStringList seen;
    QString skipIn;
    QString stopAt;
};

// Uses appendChild, so parent and children hold each other and the caller has to dispose the
// finished tree.
vxGraphics namedGroup(const QString &caption, const QVector<vxGraphics> &children)
{
    vxGraphics g = GraphicsGroupData::create();
    g->caption = caption;
    for (const vxGraphics &c : children)
        g.as<GraphicsGroupData>()->appendChild(c);
    return g;
}

vxGraphics named(const QString &caption)
{
    vxGraphics o(new CountedObject);
    o->caption = caption;
    return o;
}
} // namespace

TEST(Visitor, SkipAndStop)
{
    vxGraphics tree = namedGroup("root", {namedGroup("a", {named("a1"), named("a2")}),
                                          namedGroup("b", {named("b1")}), named("c")});
    // Parents come before their children. A skip lasts for one object: skipping in "a" drops a1
    // and a2, but b1 is still visited. In the last row b1 is skipped, the walk goes on to c and
    // stops there, so accept returns true.
    struct Case {
        const char *skipIn;
        const char *stopAt;
        const char *expected;
        bool stopped;
    };
    const Case cases[] = {
        {"", "", "root a a1 a2 b b1 c", false},
        {"a", "", "root a b b1 c", false},
        {"", "a1", "root a a1", true},
        {"b", "c", "root a a1 a2 b c", true},
    };
    for (const Case &c : cases) {
        // A fresh visitor for each case, since seen would otherwise carry over the captions of the
        // previous walk.
        CollectingVisitor v;
        v.skipIn = QString::fromLatin1(c.skipIn);
        v.stopAt = QString::fromLatin1(c.stopAt);
        EXPECT_EQ(tree->accept(&v), c.stopped);
        EXPECT_EQ(v.seen.join(' '), QString::fromLatin1(c.expected));
    }
    tree->dispose();
}
