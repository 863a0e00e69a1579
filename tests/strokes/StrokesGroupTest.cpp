/*
 * Checks a strokes group as a container, without rendering anything. The tests put templates in,
 * replace, clone and remove them, then read back the child list, the dirty entries keyed by object
 * id, the flags on the templates and the update state. The Group fixture supplies a group with
 * three templates and keeps its own handles to them, so a template can still be inspected once the
 * group has dropped it. Further tests cover the mask properties, hit testing, the choice of source
 * picture and objects whose type code does not match their class.
 */
#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "model/ClassIds.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/TLayerData.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace StrokesGroupTestFile {

using namespace PropertyIds;

namespace {

// The members are initialised before the constructor body runs, although they are declared below
// it, so the loop can already append to handle and t.
struct Group
{
    Group()
    {
        for (int i = 0; i < 3; ++i) {
            t.append(TestTemplate::create());
            g().appendChild(t.last());
        }
    }
    ~Group() { handle->dispose(); }
    StrokesGroupData &g() { return *handle.as<StrokesGroupData>(); }
    // The index goes into t and not into the child list: tmpl(1) stays the second template
    // created, whatever has since been inserted, removed or replaced in the group.
    TestTemplate &tmpl(int i) { return *TestTemplate::of(t[i]); }

    vxGraphics handle = StrokesGroupData::create();
    QVector<vxGraphics> t;
};

// Objects that carry a family's type code without being of its class, as plug-in objects and
// test doubles can.
TEST(StrokesGroup, FamilyCodesAloneAreNotTakenForTheirClass)
{
    // The stub derives straight from GraphicsBaseData and reports whatever code it is given. A
    // cast chosen by classId() alone would therefore reach for members that the object does not
    // have.
    struct Stub : GraphicsBaseData
    {
        explicit Stub(quint32 c) : code(c) {}
        quint32 classId() const override { return code; }
        quint32 code;
    };
    for (quint32 code : {ClassIds::StrokesGroup, ClassIds::FreeMesh, ClassIds::LinearTemplate,
                         ClassIds::SectionLayer, ClassIds::Layer, ClassIds::Group}) {
        SCOPED_TRACE(code);
        const vxGraphics stub(new Stub(code));
        EXPECT_EQ(StrokesGroupData::fromHandle(stub), nullptr);
        EXPECT_EQ(StrokesTemplateData::fromHandle(stub), nullptr);
        EXPECT_EQ(groupOf(stub), nullptr);
        EXPECT_FALSE(TLayerData::isActive(stub));
        // No result is checked here. The call itself has to come back without writing layer state
        // into an object that holds none, even when the code says it is a layer.
        TLayerData::setActive(stub, true);
        vxGraphics picture;
        EXPECT_FALSE(LrSectionData::sourcePict(stub, picture, true));
        EXPECT_FALSE(LrSectionData::isTransparent(stub));
    }

    // The counterpart to the loop: real objects must still be recognised, otherwise functions that
    // refuse everything would pass the checks above.
    const vxGraphics group = StrokesGroupData::create();
    const vxGraphics templ = TestTemplate::create();
    const vxGraphics section = LrSectionData::create();
    EXPECT_EQ(StrokesGroupData::fromHandle(group), group.as<StrokesGroupData>());
    EXPECT_EQ(StrokesTemplateData::fromHandle(templ), templ.as<StrokesTemplateData>());
    EXPECT_TRUE(groupOf(section));
    TLayerData::setActive(section, true);
    EXPECT_TRUE(TLayerData::isActive(section));
}

TEST(StrokesGroup, NewGroup)
{
    const vxGraphics handle = StrokesGroupData::create();
    const StrokesGroupData &g = *handle.as<StrokesGroupData>();
    EXPECT_EQ(g.classId(), 0x01004100u);
    EXPECT_EQ(g.childCount(), 0);
    // These are the neutral values. Interval and thickness are factors, so they start at 1, while
    // rotation_mul is added to an angle and so starts at 0; ApplyMultipliers shows both.
    EXPECT_EQ(g.interval_mul, 1.0);
    EXPECT_EQ(g.thickness_mul, 1.0);
    EXPECT_EQ(g.rotation_mul, 0.0);
    EXPECT_TRUE(g.enbl_move);
    EXPECT_FALSE(g.mask_enabled);
    EXPECT_TRUE(g.joined_mask);
    EXPECT_TRUE(g.is_transparent);
    EXPECT_EQ(g.tolerance, 10);
    EXPECT_EQ(g.maskFillColor, 0xff000000u);
    ASSERT_TRUE(g.maskCurvesGroup);
    EXPECT_EQ(g.maskCurvesGroup->classId(), 0x01000103u);
    // Without templates there is no work to report, so the weight is 0 as well.
    EXPECT_FALSE(g.needsRender());
    EXPECT_EQ(g.progressWeight(), 0);
}

TEST(StrokesGroup, OnlyTemplatesBecomeChildren)
{
    Group f;
    // A plain group and a null handle are both turned away, one through appending and one through
    // inserting at the front, so the fixture's three templates remain the whole list.
    f.g().appendChild(GraphicsGroupData::create());
    f.g().insertChild(0, vxGraphics());
    EXPECT_EQ(f.g().childCount(), 3);
}

TEST(StrokesGroup, AppendingTwiceKeepsOneDirtyEntry)
{
    const vxGraphics handle = StrokesGroupData::create();
    StrokesGroupData &g = *handle.as<StrokesGroupData>();
    const vxGraphics t = TestTemplate::create();
    g.appendChild(t);
    g.appendChild(t);
    EXPECT_EQ(g.childCount(), 2);
    // The entries are keyed by object id, so two places in the child list share one entry.
    EXPECT_EQ(g.dirtyChildren().size(), 1);
    EXPECT_TRUE(g.needsRender());
    // The weight goes by places in the child list and not by distinct templates: twice 100,
    // although both places hold the same one.
    EXPECT_EQ(g.progressWeight(), 200);
    handle->dispose();
}

TEST(StrokesGroup, RemovingATemplateDropsItsEntries)
{
    Group f;
    const quint32 key = f.tmpl(1).objectId();
    // The entry has to exist before the removal, or its absence afterwards would prove nothing.
    ASSERT_TRUE(f.g().dirtyChildren().contains(key));
    f.g().removeChild(f.t[1]);
    EXPECT_EQ(f.g().childCount(), 2);
    EXPECT_FALSE(f.g().dirtyChildren().contains(key));
    // The template is still alive through the handle in f.t, so its parent can be read after the
    // group has let it go.
    EXPECT_FALSE(f.tmpl(1).parent());
}

TEST(StrokesGroup, ReplaceTemplate)
{
    Group f;
    const vxGraphics clone = f.tmpl(1).makeStrokesClone();
    f.g().appendChild(clone);
    // The clone is settled so that the baseDirty check at the end speaks of the replacement and
    // not of the clone having just been made.
    TestTemplate::of(clone)->settle();

    const vxGraphics replacement = TestTemplate::create();
    // The new template comes first and the old one second. The new one takes over place 1, so the
    // count stays at four: the three templates and the clone.
    f.g().replaceTemplate(replacement, f.t[1]);
    EXPECT_EQ(f.g().indexOf(replacement), 1);
    EXPECT_EQ(f.g().childCount(), 4);
    EXPECT_FALSE(f.g().contains(f.t[1]));
    EXPECT_EQ(TestTemplate::of(replacement)->parent(), f.handle);
    EXPECT_EQ(TestTemplate::of(replacement)->caption, QStringLiteral("undefined"));
    EXPECT_TRUE(TestTemplate::of(replacement)->baseDirty);
    EXPECT_TRUE(f.g().dirtyChildren().contains(replacement->objectId()));
    EXPECT_FALSE(f.g().dirtyChildren().contains(f.tmpl(1).objectId()));
    // Clones of the old template follow the new one.
    EXPECT_EQ(TestTemplate::of(clone)->sourceStrokes(), replacement);
    EXPECT_TRUE(TestTemplate::of(clone)->is_clone_strokes);
    EXPECT_TRUE(TestTemplate::of(clone)->baseDirty);

    // An old template that is not a child: the new one is appended.
    const vxGraphics another = TestTemplate::create();
    f.g().replaceTemplate(another, TestTemplate::create());
    // Four children fill the places 0 to 3, so an appended template lands at 4.
    EXPECT_EQ(f.g().indexOf(another), 4);
}

TEST(StrokesGroup, RemoveAllAndRegenerate)
{
    Group f;
    // Every template gets one stroke first; without it strokesCount() would be 0 whether or not
    // regenerating cleared anything.
    for (int i = 0; i < 3; ++i)
        f.tmpl(i).append(GraphicsGroupData::create());
    f.g().regenerateTemplates();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.tmpl(i).strokesCount(), 0);
        EXPECT_TRUE(f.tmpl(i).baseDirty);
    }
    f.g().removeAllTemplates();
    EXPECT_EQ(f.g().childCount(), 0);
    EXPECT_EQ(f.g().updateState, quint8(UpdateChanged));
}

TEST(StrokesGroup, AddTemplatesByCloning)
{
    const vxGraphics handle = StrokesGroupData::create();
    StrokesGroupData &g = *handle.as<StrokesGroupData>();
    const vxGraphics t = TestTemplate::create();
    // Any value other than the default would do to show that a clone carries the settings over.
    // 3.25 is exact in binary, so it can be compared with EXPECT_EQ.
    TestTemplate::of(t)->multiplier = 3.25;
    // Cloning makes one new object for each list entry: naming t twice gives two different
    // children, neither of them t itself. With false, as below, the handle goes in as it is.
    g.addTemplates({t, t}, true);
    ASSERT_EQ(g.childCount(), 2);
    EXPECT_NE(g.childAt(0), t);
    EXPECT_NE(g.childAt(0), g.childAt(1));
    EXPECT_EQ(TestTemplate::of(g.childAt(1))->multiplier, 3.25);
    g.addTemplates({t}, false);
    EXPECT_EQ(g.childAt(2), t);
    handle->dispose();
}

TEST(StrokesGroup, ApplyMultipliers)
{
    Group f;
    f.tmpl(0).setDoubleProperty(Interval, 2.0);
    f.tmpl(0).setDoubleProperty(Angle, 10.0);
    f.tmpl(0).base_width = 0.2;
    f.tmpl(0).multiplier = 1.0;
    f.g().interval_mul = 1.5;
    f.g().thickness_mul = 2.0;
    f.g().rotation_mul = 5.0;
    // With the values above, the interval becomes 2 * 1.5 = 3, the angle 10 + 5 = 15, the base
    // width 0.2 * 2 = 0.4 and the multiplier 1 * 2 = 2. The thickness factor thus acts on two
    // fields of the template.
    f.g().applyMultipliers();
    EXPECT_EQ(f.tmpl(0).doubleProperty(Interval, 0), 3.0);
    EXPECT_EQ(f.tmpl(0).doubleProperty(Angle, 0), 15.0);
    EXPECT_EQ(f.tmpl(0).base_width, 0.4);
    EXPECT_EQ(f.tmpl(0).multiplier, 2.0);
    // The factors now live in the templates, so the group's own go back to neutral; left as they
    // were, a second call would apply them again.
    EXPECT_EQ(f.g().interval_mul, 1.0);
    EXPECT_EQ(f.g().thickness_mul, 1.0);
    EXPECT_EQ(f.g().rotation_mul, 0.0);

    // Unit multipliers change no value and still mark every template changed.
    for (int i = 0; i < 3; ++i)
        f.tmpl(i).settle();
    f.g().applyMultipliers();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.tmpl(i).updateState, quint8(UpdateChanged));
        // Being marked as changed is not the same as being invalidated: no level is recorded, so
        // no pass is asked for.
        EXPECT_TRUE(f.tmpl(i).levels.isEmpty());
    }
}

TEST(StrokesGroup, MaskProperties)
{
    Group f;
    StrokesGroupData &g = f.g();
    // Setting the opacity also decides whether the mask is on: 150 is stored as given and leaves
    // it off, while 30 below switches it on.
    g.setIntProperty(MaskOpacity, 150);
    EXPECT_EQ(g.intProperty(MaskOpacity, 0), 150);
    EXPECT_FALSE(g.mask_enabled);
    EXPECT_TRUE(g.maskDirty);
    // Up to the last check of this test, the fallback passed as second argument differs from the
    // expected answer, so a property the group does not answer for cannot pass by accident.
    EXPECT_TRUE(g.boolProperty(MaskChanged, false));
    g.setIntProperty(MaskOpacity, 30);
    EXPECT_TRUE(g.mask_enabled);
    EXPECT_TRUE(g.boolProperty(MaskOn, false));
    // Reading "transparent" answers whether the opacity is 0; writing sets the flag.
    EXPECT_FALSE(g.boolProperty(MaskIsTrnsparent, true));
    g.setBoolProperty(MaskIsTrnsparent, false);
    EXPECT_FALSE(g.is_transparent);
    EXPECT_FALSE(g.boolProperty(MaskIsTrnsparent, true));
    g.setIntProperty(MaskTolerance, 4);
    EXPECT_EQ(g.intProperty(MaskTolerance, 0), 4);
    g.dpi = 96;
    EXPECT_EQ(g.doubleProperty(PictureDpi, 0), 96.0);
    // IsEnabled is the reverse of the locked flag, and it can be read as a number as well as a
    // truth value.
    EXPECT_EQ(g.intProperty(IsEnabled, 0), 1);
    g.locked = true;
    EXPECT_FALSE(g.boolProperty(IsEnabled, true));
    // For an id the group does not know, the caller gets its own fallback back.
    EXPECT_EQ(g.intProperty(0x13089999, 5), 5);
}

TEST(StrokesGroup, ChildQueries)
{
    Group f;
    for (int i = 0; i < 3; ++i)
        f.tmpl(i).append(GraphicsGroupData::create());
    EXPECT_FALSE(f.g().hasEmptyTemplate());
    EXPECT_FALSE(f.g().hasEdges());
    f.tmpl(2).is_edge = true;
    // The template is an edge, but not a global one, which keeps hasEdges() and hasGlobalEdges()
    // apart. Template 1 below leaves edge_global alone and does count as global.
    f.tmpl(2).edge_global = false;
    EXPECT_TRUE(f.g().hasEdges());
    EXPECT_FALSE(f.g().hasGlobalEdges());
    f.tmpl(1).is_edge = true;
    EXPECT_TRUE(f.g().hasGlobalEdges());
    EXPECT_FALSE(f.g().hasEdgedStrokes());
    f.tmpl(0).edged_strokes = true;
    EXPECT_TRUE(f.g().hasEdgedStrokes());
    // One template without strokes is enough, though the other two still have theirs.
    f.tmpl(0).clearStrokes();
    EXPECT_TRUE(f.g().hasEmptyTemplate());

    f.g().setChildrenSelected(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(f.tmpl(i).selected);
}

TEST(StrokesGroup, UpdateMarksUpdatedTemplatesWithDisplayListsDirty)
{
    Group f;
    // The group is validated first, so that the state checked at the end comes from the calls
    // below and not from setting up the fixture.
    validateObjects({f.handle});
    f.g().indexChildren();
    EXPECT_EQ(f.g().dirtyChildren().size(), 3);
    f.g().markChildRendered(f.t[0]);
    EXPECT_TRUE(f.g().rebuildDrawing);
    EXPECT_EQ(f.g().updateState, quint8(UpdateChanged));
}

TEST(StrokesGroup, HitSelectsTheWholeGroup)
{
    // A template whose bounding rectangle is hit.
    class Box : public TestTemplate
    {
    public:
        QRectF boundingRect() const override { return QRectF(0, 0, 10, 10); }
        double distanceTo(const QPointF &, double) const override { return 1.0; }
    };
    const vxGraphics handle = StrokesGroupData::create();
    handle.as<StrokesGroupData>()->appendChild(vxGraphics(new Box));
    // The record arrives with a best distance of 5, which the box beats with 1. The detail of 9 is
    // there to be overwritten: a hit on the whole group reports 0, and names the group instead of
    // the template.
    HitRecord record;
    record.distance = 5;
    record.detail = 9;
    ASSERT_TRUE(handle.as<StrokesGroupData>()->hitTest(QPointF(5, 5), record));
    EXPECT_EQ(record.object, handle);
    EXPECT_EQ(record.detail, 0);
    handle->dispose();
}

TEST(StrokesGroup, StructureKeepsTheChildList)
{
    Group f;
    const GroupStructure snapshot = f.g().structure();
    EXPECT_TRUE(snapshot->nested.isEmpty());
    f.g().removeChild(f.t[0]);
    f.g().restoreStructure(snapshot);
    // The comparison covers the order too: the removed first template must be back in first place,
    // not at the end.
    EXPECT_EQ(f.g().childList(), f.t);
}

TEST(StrokesGroup, SourcePictureComesFromTheGroupOrItsSection)
{
    QImage image(20, 10, QImage::Format_ARGB32);
    const vxGraphics own = PictData::create(image, 2.0, 2.0);
    const vxGraphics layerPicture = PictData::create(image, 1.0, 1.0);
    const vxGraphics section = LrSectionData::create();
    LrSectionData::setSourcePict(section, layerPicture);
    const vxGraphics group = StrokesGroupData::create();
    section.as<GraphicsBaseData>()->appendChild(group);

    // The group has no picture of its own yet, so the section's is used. Once it has one, its own
    // takes precedence.
    EXPECT_EQ(StrokesGroupData::sourcePicture(group), layerPicture);
    group.as<StrokesGroupData>()->setSourcePicture(own);
    EXPECT_EQ(StrokesGroupData::sourcePicture(group), own);
    // Picture units onto pixels: a factor of 2 pixels per unit.
    const QTransform t = group.as<StrokesGroupData>()->pictureTransform();
    // Both coordinates double: 5 becomes 10 and 2.5 becomes 5.
    EXPECT_EQ(t.map(QPointF(5, 2.5)), QPointF(10, 5));
    EXPECT_FALSE(StrokesGroupData::sourcePicture(GraphicsGroupData::create()));
    section->dispose();
}

TEST(StrokesGroup, AddWrinkle)
{
    const vxGraphics handle = StrokesGroupData::create();
    // The line starts out black, so the green pen found later is the work of addWrinkle().
    const vxGraphics curve = CurveData::fromLine(QLineF(0, 0, 10, 10), Qt::black, Qt::black);
    handle.as<StrokesGroupData>()->addWrinkle(curve);
    EXPECT_EQ(handle.as<StrokesGroupData>()->wrinkles, QList<vxGraphics>{curve});
    EXPECT_EQ(GraphFuncData::penColor(curve), QColor(Qt::green));
    EXPECT_EQ(curve.as<GraphicsBaseData>()->parent(), handle);
    EXPECT_EQ(handle->updateState, quint8(UpdateChanged));
    handle->dispose();
}

} // namespace

} // namespace StrokesGroupTestFile
