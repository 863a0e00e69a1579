// The button logic both widget layer panels share: moves, template creation and button states,
// carried out by the real main window's reorder and add commands on the canvas's history.
#include "LayerPanelsSupport.h"

#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "panels/LayerPanelOps.h"
#include "panels/TemplatesList.h"
#include "qmlbridge/ObjectRegistry.h"
#include "tests/support/TreeDisposer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

using namespace LayerPanelOps;

namespace {

using LayerOps = LayerPanelWindow;

// The second argument, -1000, is no angle that a test here expects, so it cannot be mistaken for a
// real candidate.
double angleOf(const vxGraphics &t)
{
    return t->doubleProperty(PropertyIds::Angle, -1000.0);
}

} // namespace

// Slots run against the child order: slot 0 lies past the last child and slot count lies before
// child 0, counted while the object is still in place. For index 2 of 4, OneDown must go in before
// child 1, which is slot 4 - 1 = 3, and OneUp must go in after child 3, which is slot 0.
// SendToFront gives 0 too, because one step up already reaches the end. An index outside 0 to
// count - 1, a single child and an empty group all give -1.
TEST(LayerPanelOpsPure, MovePositionsAreTheReorderSlotsOrMinusOneWhereNoMoveIsLeft)
{
    struct Case
    {
        Move move;
        int index, count, position;
    } cases[] = {
        {Move::SendToBack, 2, 4, 4},  {Move::SendToBack, 0, 4, -1}, {Move::OneDown, 2, 4, 3},
        {Move::OneDown, 0, 4, -1},    {Move::OneUp, 2, 4, 0},       {Move::OneUp, 3, 4, -1},
        {Move::SendToFront, 2, 4, 0}, {Move::SendToFront, 3, 4, -1}, {Move::OneUp, -1, 4, -1},
        {Move::OneDown, 4, 4, -1},    {Move::SendToBack, 0, 1, -1}, {Move::SendToFront, 0, 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(movePosition(c.move, c.index, c.count), c.position)
            << int(c.move) << " " << c.index << "/" << c.count;
}

// The rectangle is moved and never resized, and one that already fits stays where it is. A 300
// pixel high rectangle at y 1000 would end at 1300, past the limit of 1190, so its top becomes
// 890. Both axes are handled independently, as the corner case at 1450, 1100 shows.
TEST(LayerPanelOpsPure, TheChooserIsClampedTenPixelsInsideTheArea)
{
    const QRect area(0, 0, 1600, 1200);
    struct Case
    {
        QRect rect, expected;
    } cases[] = {
        {QRect(100, 100, 300, 300), QRect(100, 100, 300, 300)},
        {QRect(100, 1000, 300, 300), QRect(100, 1200 - 10 - 300, 300, 300)},
        {QRect(1500, 100, 300, 300), QRect(1600 - 10 - 300, 100, 300, 300)},
        {QRect(-50, -40, 300, 300), QRect(10, 10, 300, 300)},
        {QRect(1450, 1100, 300, 300), QRect(1290, 890, 300, 300)},
    };
    for (const Case &c : cases) {
        const QRect r = clampInside(c.rect, area);
        EXPECT_EQ(r, c.expected) << c.rect.x() << "," << c.rect.y();
        EXPECT_EQ(r.size(), c.rect.size());
    }
    // The bottom edge ends up 10 pixels inside the area's.
    const QRect low = clampInside(QRect(0 + 20, 1150, 300, 300), area);
    // QRect::bottom() is top + height - 1, so the area's bottom is 1199 and the moved rectangle's
    // is 890 + 299 = 1189. Both carry the same -1, which leaves the difference at exactly 10.
    EXPECT_EQ(area.bottom() - low.bottom(), 10);
}

TEST(LayerPanelOpsPure, WalksEndInTreesThatHoldThemselves)
{
    // Declared before the handles, so it is destroyed after them at the end of the test.
    TreeDisposer disposer;
    const vxGraphics a = StrokesGroupData::create();
    const vxGraphics b = StrokesGroupData::create();
    disposer.roots << a << b;
    const vxGraphics t = LinearStrokesTemplateData::create();
    t->setDoubleProperty(PropertyIds::Angle, 45);
    a.as<GraphicsBaseData>()->appendChild(t);
    a.as<GraphicsBaseData>()->appendChild(b);
    groupOf(b)->append(a); // a holds b, which holds a
    EXPECT_EQ(newTemplateAngle(a), -45);
    // b has no template of its own. The 45 is found by going down through a, so the search has to
    // cover nested groups and still stop when a leads back to b.
    EXPECT_EQ(newTemplateAngle(b), -45);
    // The walks up end as well, whatever parents the loop left.
    EXPECT_TRUE(buttonStates({t}, true).removeObject);
    EXPECT_TRUE(buttonStates({t}, false).removeObject);
    // Emptying both groups breaks the cycle before the disposer's destructor runs on a and b.
    groupOf(a)->clear();
    groupOf(b)->clear();
}

// The candidates are tried in the order 45, -45, 15, -15, 35, -35, 0, 90, and the first one no
// template uses wins; when all are taken the answer is 45 again. Used angles count by their whole
// part, cut towards zero: 44.9 counts as 44 and leaves 45 free, while -45.7 counts as -45, so
// together with 45 it pushes the result on to 15.
TEST(LayerPanelOpsPure, NewTemplateAnglesFollowTheCandidates)
{
    struct Case
    {
        QList<double> angles;
        int expected;
    } cases[] = {
        {{}, 45},
        {{45}, -45},
        {{45, 15}, -45},
        {{45, -45, 15, -15, 35, -35, 0, 90}, 45},
        {{44.9}, 45},
        {{-45.7, 45}, 15},
        {{45, 45}, -45},
    };
    for (const Case &c : cases) {
        TreeDisposer disposer;
        const vxGraphics group = FreeMeshData::create(QRectF(0, 0, 10, 10));
        // Just the group is registered as a root; the templates hang below it as its children.
        disposer.roots << group;
        for (double a : c.angles) {
            const vxGraphics t = LinearStrokesTemplateData::create();
            t->setDoubleProperty(PropertyIds::Angle, a);
            group.as<GraphicsBaseData>()->appendChild(t);
        }
        EXPECT_EQ(newTemplateAngle(group), c.expected) << c.angles.size();
        EXPECT_EQ(newTemplateAngle(group), defaultTemplateAngle(group));
    }
    // A null group is accepted and gives the same 45 as an empty one.
    EXPECT_EQ(newTemplateAngle(vxGraphics()), 45);
}

// Move down on index 2 of 4 puts it at index 1, Move up at 3, to the back at 0, to the front
// last; each is one step of the history with the panel's text, and undo puts it back.
TEST_F(LayerOps, MovesGoThroughTheWindowsReorderCommand)
{
    struct Case
    {
        Move move;
        int expected;
        const char *step;
    } cases[] = {
        {Move::OneDown, 1, "move down"},
        {Move::OneUp, 3, "move up"},
        {Move::SendToBack, 0, "send to back"},
        {Move::SendToFront, 3, "send to front"},
    };
    for (const Case &c : cases) {
        const vxGraphics t = templates[2];
        select({t});
        const int before = steps();
        ASSERT_TRUE(requestMove(canvas(), c.move)) << c.step;
        EXPECT_EQ(indexIn(mesh, t), c.expected) << c.step;
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(topText(), QString::fromLatin1(c.step));
        // The undo also sets up the next case, since each expected index assumes that the template
        // starts at 2 of 4.
        canvas()->undo();
        EXPECT_EQ(indexIn(mesh, t), 2) << c.step;
    }
}

TEST_F(LayerOps, MovesThatCannotBeMadeAskForNothing)
{
    // The spy watches the signal that asks for a reorder, so a refused move must both return false
    // and emit nothing. The cases are the two ends of the mesh, the root, an empty selection and a
    // null canvas.
    QSignalSpy reorder(vEnvironment::instance(), &vEnvironment::requestReorder);
    select({templates[0]});
    EXPECT_FALSE(requestMove(canvas(), Move::OneDown));
    EXPECT_FALSE(requestMove(canvas(), Move::SendToBack));
    select({templates[3]});
    EXPECT_FALSE(requestMove(canvas(), Move::OneUp));
    EXPECT_FALSE(requestMove(canvas(), Move::SendToFront));
    select({model});
    EXPECT_FALSE(requestMove(canvas(), Move::OneUp));
    canvas()->unselectAll(true);
    EXPECT_FALSE(requestMove(canvas(), Move::OneUp));
    EXPECT_FALSE(requestMove(nullptr, Move::OneUp));
    EXPECT_EQ(reorder.size(), 0);
}

TEST_F(LayerOps, ATemplateLandsBelowTheSelectedOneOrLastOrFirstInAMesh)
{
    // The new template takes the index one lower than the selected one. With 2 selected it goes in
    // at 1, the old child 1 moves to 2 and the selected one to 3. With 0 selected there is no
    // lower index, so it is appended and becomes the last of five, at 4. With the mesh itself
    // selected it goes in at 0.
    struct Case
    {
        int selectedTemplate; // -1: the mesh itself
        int expected;         // index of the new template in the mesh
    } cases[] = {{2, 1}, {0, 4}, {3, 2}, {-1, 0}};
    for (const Case &c : cases) {
        select({c.selectedTemplate < 0 ? mesh : templates[c.selectedTemplate]});
        const int before = steps();
        const vxGraphics made = addTemplate(canvas(), ClassIds::LinearTemplate);
        ASSERT_TRUE(made) << c.selectedTemplate;
        EXPECT_EQ(indexIn(mesh, made), c.expected) << c.selectedTemplate;
        EXPECT_EQ(baseOf(mesh)->childCount(), 5);
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(topText(), QStringLiteral("add linear"));
        canvas()->undo();
        // The handle outlives the undo, so the test can check that the object has left the mesh.
        // The mesh is back to four children for the next case.
        EXPECT_EQ(indexIn(mesh, made), -1);
    }
}

TEST_F(LayerOps, TheSecondLinearTemplateOfAMeshAtFortyFiveGetsMinusFortyFive)
{
    // inner holds one template, at 45.
    const vxGraphics first = baseOf(inner)->childAt(0);
    // The rest depends on this starting angle: if 45 were free, the new template would get 45 and
    // not -45.
    ASSERT_EQ(angleOf(first), 45.0);
    select({first});
    const vxGraphics second = addTemplate(canvas(), ClassIds::LinearTemplate);
    ASSERT_TRUE(second);
    EXPECT_EQ(angleOf(second), -45.0);
    EXPECT_EQ(indexIn(inner, second), 1); // the selected one was at index 0: appended

    // mesh's four use 45, 15, 35, 0: the first free candidate is -45 as well; with it taken
    // the next is -15.
    select({mesh});
    EXPECT_EQ(angleOf(addTemplate(canvas(), ClassIds::LinearTemplate)), -45.0);
    select({mesh});
    // The previous template was not undone, so 45, 15, 35, 0 and -45 are now in use and the search
    // passes over 15 to reach -15.
    EXPECT_EQ(angleOf(addTemplate(canvas(), ClassIds::LinearTemplate)), -15.0);
}

// newTemplateAngle gives 45 for an empty group, but addTemplate is expected to leave the angle the
// object was created with.
TEST_F(LayerOps, TheFirstTemplateOfAnEmptyGroupKeepsItsKindsAngle)
{
    const vxGraphics empty = FreeMeshData::create(QRectF(0, 0, 20, 20));
    {
        // The hold covers just the direct appendChild and ends with this block, before addTemplate
        // runs its own command.
        DocumentGuard::Hold hold;
        baseOf(model)->appendChild(empty);
    }
    // A kind other than 45 by default shows that nothing was written.
    const vxGraphics probe = createGraphicsObject(ClassIds::LinearTemplate);
    select({empty});
    const vxGraphics made = addTemplate(canvas(), ClassIds::LinearTemplate);
    ASSERT_TRUE(made);
    // The expected angle is read from a fresh object of the same kind, so the check does not
    // depend on a fixed number.
    EXPECT_EQ(angleOf(made), angleOf(probe));
    // The probe was never put into a tree, so the test disposes of it itself.
    probe->dispose();
}

TEST_F(LayerOps, NoTemplateWithoutOneSelectedStrokesGroupOrKnownKind)
{
    const int before = steps();
    canvas()->unselectAll(true);
    EXPECT_FALSE(addTemplate(canvas(), ClassIds::LinearTemplate));
    select({templates[0], templates[1]});
    EXPECT_FALSE(addTemplate(canvas(), ClassIds::LinearTemplate));
    select({nested});
    EXPECT_FALSE(addTemplate(canvas(), ClassIds::LinearTemplate));
    // The mesh does accept a template, so the next two refusals come from the kind alone: one id
    // that is not known, and one that is known but names a section, not a template.
    select({mesh});
    EXPECT_FALSE(addTemplate(canvas(), 0x7777u));
    EXPECT_FALSE(addTemplate(canvas(), ClassIds::SectionLayer));
    EXPECT_FALSE(addTemplate(nullptr, ClassIds::LinearTemplate));
    EXPECT_EQ(steps(), before);
}

TEST_F(LayerOps, TheSectionRequestMakesALayerStepAndRemoveDeletesTheSelection)
{
    select({mesh});
    const int before = steps();
    requestCreateSection();
    EXPECT_EQ(topText(), QStringLiteral("create layer"));
    EXPECT_EQ(steps(), before + 1);

    // requestRemove takes no argument and works on the current selection, so strokes has to be
    // selected first. The step text carries the removed object's name.
    select({strokes});
    requestRemove();
    EXPECT_EQ(indexIn(model, strokes), -1);
    EXPECT_EQ(topText(), QStringLiteral("delete 'strokes'"));
}

TEST_F(LayerOps, ButtonStatesFollowTheOneSelectedObject)
{
    struct Case
    {
        const char *name;
        QList<vxGraphics> selection;
        bool hiddenDisables;
        // The initialisers below are positional, so their order must match the order of the
        // members in ButtonStates.
        ButtonStates expected; // section, template, remove, back, down, up, front
    };
    // Whether a section can be created at the root or in nested depends on the document's picture,
    // so the expected value is taken from the document and not fixed.
    const vxGraphics pict = DocumentData::docPict(document);
    // Two different objects leave just Remove, but the same object listed twice counts as one. The
    // move buttons come in pairs: back and down go off for a first child, up and front for a last
    // one. Mesh, strokes and nested show the first, a middle and the last place under their
    // parent.
    const QList<Case> cases = {
        {"nothing", {}, true, {}},
        {"two", {templates[0], templates[1]}, true, {false, false, true, false, false, false, false}},
        {"same twice", {templates[1], templates[1]}, true, {false, true, true, true, true, true, true}},
        {"first child", {templates[0]}, true, {false, true, true, false, false, true, true}},
        {"last child", {templates[3]}, true, {false, true, true, true, true, false, false}},
        {"root", {model}, true, {bool(pict), false, false, false, false, false, false}},
        {"plain strokes", {strokes}, true, {false, false, true, true, true, true, true}},
        {"nested section", {nested}, true, {bool(pict), false, true, true, true, false, false}},
        {"mesh", {mesh}, true, {false, true, true, false, false, true, true}},
    };
    for (const Case &c : cases) {
        const ButtonStates s = buttonStates(c.selection, c.hiddenDisables);
        EXPECT_EQ(s.createSection, c.expected.createSection) << c.name;
        EXPECT_EQ(s.createTemplate, c.expected.createTemplate) << c.name;
        EXPECT_EQ(s.removeObject, c.expected.removeObject) << c.name;
        EXPECT_EQ(s.sendToBack, c.expected.sendToBack) << c.name;
        EXPECT_EQ(s.oneDown, c.expected.oneDown) << c.name;
        EXPECT_EQ(s.oneUp, c.expected.oneUp) << c.name;
        EXPECT_EQ(s.sendToFront, c.expected.sendToFront) << c.name;
    }

    // Hidden, or under a hidden ancestor: only Remove in the tree; the list treats it as shown.
    mesh->visible = false;
    // The template is visible itself and is disabled through its parent. As a middle child it
    // could move both ways when shown, so it proves that all four moves go off; the mesh, as a
    // first child, has back and down off anyway.
    for (const vxGraphics &o : {mesh, templates[1]}) {
        ButtonStates s = buttonStates({o}, true);
        EXPECT_TRUE(s.removeObject);
        EXPECT_FALSE(s.createTemplate || s.sendToBack || s.oneDown || s.oneUp || s.sendToFront);
        s = buttonStates({o}, false);
        EXPECT_TRUE(s.createTemplate && s.oneUp);
    }
    // The flag was set directly on the object, not through the history, so it is put back by hand.
    mesh->visible = true;
}

TEST_F(LayerOps, NewSectionNeedsASourcePictureOwnOrInherited)
{
    const vxGraphics picture = PictData::create(QImage(8, 8, QImage::Format_ARGB32), 1.0, 1.0);
    ASSERT_TRUE(picture);
    LrSectionData::setSourcePict(model, picture);
    // nested has been given no picture here; it finds the one set on model above it.
    EXPECT_TRUE(buttonStates({nested}, true).createSection);
    EXPECT_TRUE(buttonStates({model}, true).createSection);
    LrSectionData::setSourcePict(model, vxGraphics());
    // With model's picture cleared, the document's own picture is what decides.
    EXPECT_EQ(buttonStates({nested}, true).createSection, bool(DocumentData::docPict(document)));
    LrSectionData::setSourcePict(nested, picture);
    // model has no picture at this point, so this one comes from nested itself.
    EXPECT_TRUE(buttonStates({nested}, true).createSection);
    // A mesh is no section, even with a picture above it.
    EXPECT_FALSE(buttonStates({inner}, true).createSection);
}

TEST_F(LayerOps, TheChooserPopupIsAWindowOfItsOwnClampedInsideTheScreen)
{
    TemplatesList *list = nullptr;
    QWidget *popup = makeChooserPopup(window.get(), &list);
    ASSERT_TRUE(popup && list);
    EXPECT_TRUE(popup->isWindow());
    EXPECT_TRUE(popup->windowFlags() & Qt::Popup);
    EXPECT_EQ(list->parentWidget(), popup);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The request starts 50 pixels above the screen's bottom with a height of 300, so the popup
    // has to move up. Its left edge, 40 pixels in, is already past the 10 pixel margin and stays.
    showChooserPopup(popup, QPoint(screen.left() + 40, screen.bottom() - 50), QSize(300, 300));
    // The geometry is read after the window is exposed, because the window system may apply a
    // position and size late.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_EQ(popup->geometry().bottom(), screen.bottom() - 10);
    EXPECT_EQ(popup->geometry().left(), screen.left() + 40);
    EXPECT_EQ(popup->size(), QSize(300, 300));
    popup->close();
}
