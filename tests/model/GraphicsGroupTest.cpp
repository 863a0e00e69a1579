/*
 * Checks the tree of graphics objects: distances and hits on single objects, questions asked up
 * the chain of ancestors, and what a group does when it is edited, transformed, searched,
 * snapshotted or measured. Box and FixedDistance supply geometry with known answers, and g()
 * reaches the group methods behind a handle. GroupFixture gives each of its tests a new empty
 * group and disposes it afterwards, while the plain tests dispose their own trees. A HitRecord
 * carries the tolerance in through its distance and brings the distance found back out in the same
 * field.
 */
#include "GroupImpostor.h"
#include "model/GraphicsGroupData.h"
#include "model/TLayerData.h"

#include <gtest/gtest.h>

namespace {

// A plain object with a fixed rectangle.
class Box : public GraphicsBaseData
{
public:
    explicit Box(const QRectF &r, const QString &name = QString()) : rect(r) { caption = name; }
    // The group family bit 0x100 is clear in this code, so a Box is a plain leaf in the tree.
    quint32 classId() const override { return 0x01FF0002u; }
    // FixedDistance does not override this, so a new instance made from one is a plain Box with an
    // empty rectangle.
    GraphicsData *newInstance() const override { return new Box(QRectF()); }
    QRectF boundingRect() const override { return rect; }
    QRectF rect;
};

// A plain object whose distance to every point is fixed.
class FixedDistance : public Box
{
public:
    // The rectangle reaches 100 to every side of the origin, so the point (0, 0) used in the hit
    // test lies well inside the bounds and only d decides the outcome.
    FixedDistance(double d, const QString &name) : Box(QRectF(-100, -100, 200, 200), name), d(d) {}
    double distanceTo(const QPointF &, double tolerance) const override
    {
        // The comparison is strict: with tolerance 5 a distance of 4 comes back as 4, but 5 or 6
        // comes back as 16777215, the value for a miss.
        return d < tolerance ? d : 16777215.0;
    }
    double d;
};

vxGraphics box(const QRectF &r, const QString &name = QString())
{
    return vxGraphics(new Box(r, name));
}

// The tests use the result without checking it, so pass only handles known to hold a group; a
// layer works as well.
GraphicsGroupData *g(const vxGraphics &h)
{
    return h.as<GraphicsGroupData>();
}

struct GroupFixture : ::testing::Test {
    // GoogleTest runs TearDown even after a failed ASSERT has left the test early, so the group is
    // disposed on that path too.
    void TearDown() override { group->dispose(); }
    vxGraphics group = GraphicsGroupData::create();
};

} // namespace

TEST(DrawableObject, DistanceToARectangle)
{
    vxGraphics b = box(QRectF(0, 0, 10, 10));
    auto *base = b.as<GraphicsBaseData>();
    EXPECT_EQ(base->distanceTo(QPointF(5, 5), 5), 0.0);
    // The point is 3 to the right of the edge at x = 10: within a tolerance of 5 the true distance
    // is returned, within 2 it is a miss.
    EXPECT_DOUBLE_EQ(base->distanceTo(QPointF(13, 5), 5), 3.0);
    EXPECT_EQ(base->distanceTo(QPointF(13, 5), 2), 16777215.0);
    // Beyond a corner the nearer end point counts.
    EXPECT_DOUBLE_EQ(base->distanceTo(QPointF(13, 14), 10), 5.0);

    HitRecord r;
    r.distance = 3;
    // A distance equal to the tolerance is still a miss, so 3 fails and 3.5 succeeds. The hit then
    // overwrites the 3.5 with the 3 it measured.
    EXPECT_FALSE(base->hitTest(QPointF(13, 5), r));
    r.distance = 3.5;
    EXPECT_TRUE(base->hitTest(QPointF(13, 5), r));
    EXPECT_EQ(r.object, b);
    EXPECT_DOUBLE_EQ(r.distance, 3.0);
}

TEST(DrawableObject, AncestorQueries)
{
    vxGraphics outer = GraphicsGroupData::create();
    vxGraphics inner = GraphicsGroupData::create();
    vxGraphics leaf = box(QRectF(0, 0, 1, 1));
    g(outer)->appendChild(inner);
    g(inner)->appendChild(leaf);
    auto *l = leaf.as<GraphicsBaseData>();
    EXPECT_TRUE(l->isDescendantOf(outer));
    // An object does not count as its own descendant.
    EXPECT_FALSE(outer.as<GraphicsBaseData>()->isDescendantOf(outer));
    g(inner)->translate(10, 0);
    g(outer)->translate(0, 5);
    // A null handle means all the way to the root, so both shifts add up to (10, 5). With outer
    // named, the walk stops below it and outer's own shift is left out, leaving (10, 0).
    EXPECT_EQ(l->transformUpTo(vxGraphics()).map(QPointF(0, 0)), QPointF(10, 5));
    EXPECT_EQ(l->transformUpTo(outer).map(QPointF(0, 0)), QPointF(10, 0));
    // Both flags are set on ancestors only and leaf's own flags stay as they were, so the answers
    // must come from the walk up the tree.
    outer->visible = false;
    EXPECT_FALSE(GraphicsBaseData::isVisibleInTree(leaf));
    inner->locked = true;
    EXPECT_TRUE(GraphicsBaseData::isLockedInTree(leaf));
    vxGraphics found;
    EXPECT_FALSE(GraphicsBaseData::selectedAncestor(leaf, found));
    outer->selected = true;
    ASSERT_TRUE(GraphicsBaseData::selectedAncestor(leaf, found));
    EXPECT_EQ(found, outer);
    outer->dispose();
}

TEST_F(GroupFixture, EmptyGroup)
{
    EXPECT_EQ(g(group)->boundingRect(), QRectF(0, 0, 0, 0));
    HitRecord r;
    r.distance = 5;
    EXPECT_FALSE(g(group)->hitTest(QPointF(0, 0), r));
}

TEST_F(GroupFixture, InsertPositionsAndParents)
{
    vxGraphics a = box(QRectF(), "a"), b = box(QRectF(), "b"), c = box(QRectF(), "c");
    g(group)->appendChild(a);
    // Positions out of range are clamped: -1 puts b in front of a, and a position past the end
    // appends c, which gives b, a, c.
    g(group)->insertChild(-1, b);
    g(group)->insertChild(g(group)->childCount() + 5, c);
    ASSERT_EQ(g(group)->childCount(), 3);
    EXPECT_EQ(g(group)->childAt(0), b);
    EXPECT_EQ(g(group)->childAt(2), c);
    EXPECT_EQ(b.as<GraphicsBaseData>()->parent(), group);
    EXPECT_EQ(c.as<GraphicsBaseData>()->parent(), group);

    vxGraphics d = box(QRectF(), "d");
    // Unlike insertChild, insert changes the list alone and leaves the parent of d null. The order
    // is now b, d, a, c.
    g(group)->insert(1, d);
    EXPECT_EQ(g(group)->indexOf(d), 1);
    EXPECT_TRUE(d.as<GraphicsBaseData>()->parent().isNull());

    EXPECT_TRUE(g(group)->remove(d));
    EXPECT_FALSE(g(group)->remove(d));
    // An index past the end is ignored, so the count stays at 3 after d has gone.
    g(group)->removeAt(17);
    EXPECT_EQ(g(group)->childCount(), 3);
    g(group)->removeChild(a);
    EXPECT_TRUE(a.as<GraphicsBaseData>()->parent().isNull());
    EXPECT_EQ(g(group)->indexOf(a), -1);
}

TEST_F(GroupFixture, SetTransformGoesToTheChildren)
{
    vxGraphics child = box(QRectF(0, 0, 1, 1));
    child.as<GraphicsBaseData>()->setTransform(QTransform::fromTranslate(3, 0));
    g(group)->appendChild(child);
    // The group hands the transform on and keeps the identity itself. The child's origin goes to 3
    // and is then doubled to 6; in the opposite order it would end at 3.
    g(group)->setTransform(QTransform::fromScale(2, 2));
    EXPECT_TRUE(g(group)->transform().isIdentity());
    // The child's old transform first, then the new one.
    EXPECT_EQ(child.as<GraphicsBaseData>()->transform().map(QPointF(0, 0)), QPointF(6, 0));
    EXPECT_EQ(g(group)->boundingRect(), QRectF(6, 0, 2, 2));
}

TEST_F(GroupFixture, HitTestPrefersNearestThenTopMost)
{
    struct Case {
        double lower;
        double upper;
        const char *expected;
    };
    // The tolerance is 5. At 2 and 4 the nearer object wins although it lies underneath; at 2 and
    // 2 the one appended later wins, as it is on top; 6 and 7 are both out of reach.
    const Case cases[] = {{2, 4, "lower"}, {2, 2, "upper"}, {6, 7, ""}};
    for (const Case &c : cases) {
        g(group)->clear();
        g(group)->appendChild(vxGraphics(new FixedDistance(c.lower, "lower")));
        g(group)->appendChild(vxGraphics(new FixedDistance(c.upper, "upper")));
        HitRecord r;
        // Set afresh for each case, because a hit leaves its own distance here and would narrow
        // the next search to 2.
        r.distance = 5;
        const bool hit = g(group)->hitTest(QPointF(0, 0), r);
        EXPECT_EQ(hit, *c.expected != 0);
        if (hit) {
            EXPECT_EQ(r.object->caption, QString::fromLatin1(c.expected));
        }
    }
}

TEST_F(GroupFixture, HiddenLockedOrFixedObjectsAreNeverHit)
{
    for (int flag = 0; flag < 3; ++flag) {
        g(group)->clear();
        // A new box in each round keeps the flags apart. The point (5, 5) lies inside it, so the
        // one flag that is set is the only reason for a miss.
        vxGraphics only = box(QRectF(0, 0, 10, 10));
        g(group)->appendChild(only);
        if (flag == 0)
            only->visible = false;
        else if (flag == 1)
            only->locked = true;
        else
            only->editable = false;
        HitRecord r;
        r.distance = 5;
        EXPECT_FALSE(g(group)->hitTest(QPointF(5, 5), r)) << flag;
    }
}

TEST_F(GroupFixture, HitTestMapsIntoTranslatedChildren)
{
    vxGraphics child = box(QRectF(0, 0, 10, 10));
    child.as<GraphicsBaseData>()->setTransform(QTransform::fromTranslate(100, 0));
    g(group)->appendChild(child);
    HitRecord r;
    r.distance = 1;
    // The point would be inside the child's own rectangle, but the child stands at x = 100 to 110
    // in the group.
    EXPECT_FALSE(g(group)->hitTest(QPointF(5, 5), r));
    ASSERT_TRUE(g(group)->hitTest(QPointF(105, 5), r));
    EXPECT_EQ(r.object, child);
    // The record's transform leads from the child's coordinates to those of the group.
    EXPECT_EQ(r.transform.map(QPointF(0, 0)), QPointF(100, 0));
}

TEST_F(GroupFixture, FilteredHitDescendsUntilAccepted)
{
    vxGraphics inner = GraphicsGroupData::create();
    vxGraphics leaf = box(QRectF(0, 0, 10, 10), "leaf");
    g(inner)->appendChild(leaf);
    g(group)->appendChild(inner);
    HitRecord r;
    r.distance = 1;
    // The filter turns down inner, whose caption differs, and the search must then go on to the
    // objects inside it.
    ASSERT_TRUE(g(group)->hitTestFiltered(QPointF(5, 5), r, [](const HitRecord &h) {
        return h.object->caption == QLatin1String("leaf");
    }));
    EXPECT_EQ(r.object, leaf);
    EXPECT_FALSE(g(group)->hitTestFiltered(QPointF(5, 5), r,
                                           [](const HitRecord &) { return false; }));
}

TEST_F(GroupFixture, FindByCaptionSearchesChildrenBeforeDescending)
{
    vxGraphics nested = GraphicsGroupData::create();
    vxGraphics deep = box(QRectF(), "x");
    g(nested)->appendChild(deep);
    // The nested group comes first, so a search that descended at once would find deep before
    // shallow.
    g(group)->appendChild(nested);
    vxGraphics shallow = box(QRectF(), "x");
    g(group)->appendChild(shallow);
    vxGraphics out;
    ASSERT_TRUE(g(group)->findByCaption("x", out));
    EXPECT_EQ(out, shallow);
    EXPECT_FALSE(g(group)->findByCaption("y", out));
}

TEST_F(GroupFixture, SelectedDescendantIgnoresHiddenBranches)
{
    vxGraphics nested = GraphicsGroupData::create();
    vxGraphics leaf = box(QRectF());
    g(nested)->appendChild(leaf);
    g(group)->appendChild(nested);
    leaf->selected = true;
    EXPECT_TRUE(g(group)->hasSelectedDescendant());
    // The leaf stays selected and visible itself; hiding its parent is enough to take it out of
    // the search.
    nested->visible = false;
    EXPECT_FALSE(g(group)->hasSelectedDescendant());
}

TEST_F(GroupFixture, StructureSnapshotRestoresNestedChildren)
{
    vxGraphics nested = GraphicsGroupData::create();
    vxGraphics a = box(QRectF(), "a"), b = box(QRectF(), "b");
    g(nested)->appendChild(a);
    g(nested)->appendChild(b);
    g(group)->appendChild(nested);
    const GroupStructure snapshot = g(group)->structure();
    // The inner list is changed before its group is removed, so the restore has to bring back two
    // levels, including a group no longer reachable from the top.
    g(nested)->removeChild(a);
    g(group)->removeChild(nested);
    EXPECT_EQ(g(group)->childCount(), 0);
    g(group)->restoreStructure(snapshot);
    ASSERT_EQ(g(group)->childCount(), 1);
    ASSERT_EQ(g(nested)->childCount(), 2);
    EXPECT_EQ(g(nested)->childAt(0), a);
}

TEST_F(GroupFixture, FamilyBitAloneDoesNotMakeAGroup)
{
    auto *impostor = new GroupImpostor;
    const vxGraphics handle(impostor);
    const vxGraphics hiddenChild = box(QRectF(), "x");
    // The child carries both the caption and the selection that the searches below look for, so
    // any search that entered the impostor would report it.
    hiddenChild->selected = true;
    impostor->hidden.append(hiddenChild);
    g(group)->appendChild(handle);

    EXPECT_FALSE(isGroupFamily(handle));
    EXPECT_EQ(groupOf(handle), nullptr);
    EXPECT_EQ(groupOf(group), g(group));
    vxGraphics out;
    EXPECT_FALSE(g(group)->findByCaption("x", out));
    EXPECT_FALSE(g(group)->hasSelectedDescendant());
    const GroupStructure snapshot = g(group)->structure();
    EXPECT_TRUE(snapshot->nested.isEmpty());
    g(group)->restoreStructure(snapshot);
    EXPECT_EQ(g(group)->childCount(), 1);

    const vxGraphics layer = TLayerData::create();
    // The impostor is now in the group and in the layer at once, and the layer's search must pass
    // it by too.
    g(layer)->appendChild(handle);
    EXPECT_FALSE(TLayerData::findSelectionLayer(layer, out));
    layer->dispose();
    handle->dispose();
}

TEST_F(GroupFixture, FitToMapsTheBoundsOntoTheRectangle)
{
    g(group)->appendChild(box(QRectF(0, 0, 10, 20)));
    // Each axis is scaled by itself: 10 becomes 5 across and 20 becomes 5 down, so proportions are
    // not kept.
    g(group)->fitTo(QRectF(100, 100, 5, 5));
    EXPECT_EQ(g(group)->boundingRect(), QRectF(100, 100, 5, 5));
}

// Groups from damaged files may hold themselves or nest far too deep: the extent counts what a
// plain tree would and returns, rather than recursing until the stack runs out.
TEST(GroupExtent, GroupsThatHoldThemselvesOrNestTooDeepAreMeasuredOnce)
{
    vxGraphics a = GraphicsGroupData::create();
    vxGraphics b = GraphicsGroupData::create();
    g(a)->appendChild(box(QRectF(0, 0, 1, 1)));
    g(a)->appendChild(a); // a holds itself
    EXPECT_EQ(g(a)->boundingRect(), QRectF(0, 0, 1, 1));

    // a holds b, which holds a again beside a shifted box of its own.
    g(a)->appendChild(b);
    const vxGraphics shifted = box(QRectF(5, 5, 1, 1));
    // The box now covers x 15 to 16 and y 5 to 6; joined with the unit box at the origin that
    // gives 16 by 6.
    shifted.as<GraphicsBaseData>()->setTransform(QTransform::fromTranslate(10, 0));
    g(b)->appendChild(shifted);
    g(b)->appendChild(a);
    EXPECT_EQ(g(a)->boundingRect(), QRectF(0, 0, 16, 6));
    EXPECT_EQ(g(b)->boundingRect(), QRectF(0, 0, 16, 6));
    g(a)->removeChild(b);
    EXPECT_EQ(g(a)->boundingRect(), QRectF(0, 0, 1, 1)) << "a second measure starts afresh";
    EXPECT_EQ(g(b)->boundingRect(), QRectF(0, 0, 16, 6));

    // Ten thousand levels, a box at each: the measure returns, with the levels near the top.
    vxGraphics deep = GraphicsGroupData::create();
    vxGraphics level = deep;
    for (int i = 0; i < 10000; ++i) {
        // The box of level i starts at x = i, so the width of the extent tells how many levels
        // were counted: n levels measure n across.
        g(level)->appendChild(box(QRectF(i, 0, 1, 1)));
        vxGraphics next = GraphicsGroupData::create();
        g(level)->appendChild(next);
        level = next;
    }
    const QRectF extent = g(deep)->boundingRect();
    EXPECT_EQ(extent.topLeft(), QPointF(0, 0));
    EXPECT_GE(extent.width(), 100);
    EXPECT_LE(extent.width(), 10000);

    // a still holds itself and b still holds a. Once these links are cut, no group can be reached
    // from itself when dispose runs.
    g(a)->removeChild(a);
    g(b)->removeChild(a);
    a->dispose();
    b->dispose();
    deep->dispose();
}
