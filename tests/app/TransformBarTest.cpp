/*
 * Checks that the transform bar moves, scales, mirrors and aligns the selected forms, and writes
 * stroke, gather and node options. The fixture builds a fresh window for every test; a test then
 * installs forms in a document, selects some of them so that the bar collects them, and works a
 * field, button or menu. Results are read from the forms' bounds, the template's or form's own
 * fields and the view's undo stack. Fields hold millimetres while geometry is in points, at 2.83
 * points to the millimetre. The settings stores and the vEnvironment instance outlive a single
 * test, so the stores are cleared on both sides of it.
 */
#include "app/TransformBar.h"
#include "app/MainWindow.h"
#include "app/YSelector.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/LrSectionData.h"
#include "model/vEnvironment.h"
#include "project/vProjectHandler.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <cmath>
#include <memory>

// The bar above the canvas in the real window: keys typed into its fields, clicks on its buttons
// and choices from its selectors' menus, with the geometry read back from the document.

namespace {

// Maps the object's own rectangle through its own transform, so a form that was moved or scaled by
// its transform is measured where it now lies. Transforms of parents are not applied. The object
// must be a GraphicsBaseData, since the cast's result is used unchecked.
QRectF boundsOf(const vxGraphics &object)
{
    auto *base = object.as<GraphicsBaseData>();
    return base->transform().mapRect(base->boundingRect());
}

// United bounds of the objects, the same box whose edges the position and size fields are compared
// with. An empty list gives a null rectangle.
QRectF jointBounds(const QVector<vxGraphics> &objects)
{
    QRectF joint;
    // The null rectangle marks that nothing has been taken in yet: the first object's bounds
    // replace it, because a default QRectF stands at the origin and is no bounds of a form.
    for (const vxGraphics &object : objects)
        joint = joint.isNull() ? boundsOf(object) : joint.united(boundsOf(object));
    return joint;
}

// The window owns the bar and the view, so these two are plain pointers that hold good until
// TearDown resets the window. The document and model are set by install, which a test calls before
// it selects anything.
struct TransformBarFixture : ::testing::Test
{
    void SetUp() override
    {
        // Emptied before the window is built, so that no setting left by an earlier test is there
        // to be read during its construction.
        clearStores();
        // The expected texts below depend on this unit: 50 pt reads as 17.7 only in millimetres.
        vEnvironment::setMeasurement(1); // millimetres
        window = std::make_unique<MainWindow>();
        bar = window->findChild<TransformBar *>(QStringLiteral("transformBar"));
        ASSERT_NE(bar, nullptr);
        view = window->findChild<vGLWidget *>();
        window->resize(1400, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, and the check for the
        // bar comes before the view is looked up, so the view may still be null here. The modified
        // flag is dropped so that the window closes over a document that counts as unchanged.
        if (view)
            view->setModified(false);
        window.reset();
        clearStores();
    }
    static void clearStores()
    {
        // Two separate stores: clearing the one with an application name does not touch the one
        // for the organisation alone.
        QSettings("tessarin_config", "project_config").clear();
        QSettings("tessarin_config", QString()).clear();
    }

    // Free meshes at the given rectangles, each with one linear template, in the model.
    QVector<vxGraphics> install(const QVector<QRectF> &rects)
    {
        document = DocumentData::create(QSizeF(200, 200), 72);
        model = DocumentData::model(document);
        QVector<vxGraphics> meshes;
        {
            // The guard is held while the tree is put together and let go at the end of this
            // block, before the view is given the document.
            DocumentGuard::Hold hold;
            for (const QRectF &rect : rects) {
                const vxGraphics mesh = FreeMeshData::create(rect);
                mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
                model.as<GraphicsBaseData>()->appendChild(mesh);
                meshes << mesh;
            }
        }
        // The view gets the finished document first, then the environment its model, and the
        // workspace is asked for last. The handles returned are those in the model, in the order
        // of the rectangles, so tests can read live geometry through them.
        view->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
        return meshes;
    }
    void select(const QList<TGraphicsBase> &objects) { view->selectObjects(objects, true); }

    static void type(QLineEdit *edit, const QString &text)
    {
        // Selecting the old text makes the first key replace it; without this the new digits would
        // be added to the value shown. Return then commits the edit.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Opens the selector's menu with a click and clicks the entry with the given text.
    static void choose(YSelector *selector, const QString &text)
    {
        bool chosen = false;
        // The timer has to be started before the click below, as the check right after that click
        // relies on the menu having been opened, served and closed during it. That also keeps the
        // captured local variables alive while the lambda runs.
        QTimer::singleShot(50, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                if (action->text() == text) {
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                    chosen = true;
                    return;
                }
            }
            // With no entry of that text the menu is closed, so the click that opened it can
            // return and the test fails on the flag instead of waiting on an open menu.
            menu->close();
        });
        QTest::mouseClick(selector, Qt::LeftButton, {}, QPoint(4, selector->height() / 2));
        ASSERT_TRUE(chosen) << text.toStdString();
    }
    QUndoStack *stack() const { return view->undoStack(); }
    // The stack's index is the position of the next step to redo, so the step last done stands one
    // before it. On an empty or fully undone stack QUndoStack gives an empty text.
    QString lastStep() const { return stack()->text(stack()->index() - 1); }

    std::unique_ptr<MainWindow> window;
    TransformBar *bar = nullptr;
    vGLWidget *view = nullptr;
    vxGraphics document;
    vxGraphics model;
};

// Joint bounds here are 0..50 by 5..50, so the anchor at the left edge and larger y is the point
// (0, 50), and 50 / 2.83 gives the 17.7 shown for y.
TEST_F(TransformBarFixture, PositionEditsMoveTheJointBoundsAndUndoReturnsThem)
{
    const QVector<vxGraphics> forms = install({{0, 5, 40, 30}, {10, 20, 40, 30}});
    select({forms[0], forms[1]});
    ASSERT_EQ(bar->collectedForms().as<GraphicsGroupData>()->childCount(), 2);
    EXPECT_EQ(bar->selectorCenter->center(), 20);
    const QRectF before = jointBounds(forms);
    // Origin 20 is the left edge at the larger y.
    EXPECT_EQ(bar->editX->text(), QStringLiteral("0"));
    EXPECT_EQ(bar->editY->text(), QStringLiteral("17.7")); // 50 pt

    type(bar->editX, QStringLiteral("10"));
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(lastStep(), QStringLiteral("edit x"));
    // 10 mm at 2.83 points each puts the left edge, which was at 0, at 28.3. The top is checked
    // too, as an edit of x must leave y alone.
    EXPECT_NEAR(jointBounds(forms).left(), 28.3, 1e-9);
    EXPECT_NEAR(jointBounds(forms).top(), before.top(), 1e-9);
    EXPECT_EQ(bar->editX->text(), QStringLiteral("10"));

    view->undo();
    EXPECT_NEAR(jointBounds(forms).left(), before.left(), 1e-9);

    // Relative mode shows 0 and takes the typed value as the displacement.
    select({forms[0], forms[1]});
    // With the offset button down the fields hold a displacement, not a position, so both read 0
    // whatever the bounds are.
    QTest::mouseClick(bar->buttonOffset, Qt::LeftButton);
    ASSERT_TRUE(bar->buttonOffset->isChecked());
    EXPECT_EQ(bar->editX->text(), QStringLiteral("0"));
    EXPECT_EQ(bar->editY->text(), QStringLiteral("0"));
    type(bar->editY, QStringLiteral("5"));
    EXPECT_EQ(lastStep(), QStringLiteral("edit y"));
    // 5 mm is 14.15 points, added to the old top of 5.
    EXPECT_NEAR(jointBounds(forms).top(), before.top() + 14.15, 1e-9);
    EXPECT_NEAR(jointBounds(forms).left(), before.left(), 1e-9);
}

TEST_F(TransformBarFixture, SizeEditsScaleAboutTheAnchorInPercentAndLinked)
{
    const QVector<vxGraphics> forms = install({{20, 10, 40, 30}, {40, 30, 40, 30}});
    select({forms[0], forms[1]});
    const QRectF before = jointBounds(forms); // 20..80 x 10..60

    choose(bar->unitsW, QStringLiteral("%"));
    EXPECT_EQ(bar->unitsW->text(), QStringLiteral("%"));
    EXPECT_EQ(bar->editW->text(), QStringLiteral("100"));
    // Half of 60 points leaves the forms at 20..50 by 10..60.
    type(bar->editW, QStringLiteral("50"));
    EXPECT_EQ(lastStep(), QStringLiteral("edit width"));
    QRectF after = jointBounds(forms);
    EXPECT_NEAR(after.width(), before.width() / 2, 1e-9);
    EXPECT_NEAR(after.left(), before.left(), 1e-9); // the anchor stays
    EXPECT_NEAR(after.height(), before.height(), 1e-9);
    // Percent is counted from the present size, so once the edit is done the halved width is the
    // new 100.
    EXPECT_EQ(bar->editW->text(), QStringLiteral("100"));

    // Switching the link on changes no geometry.
    const int steps = stack()->count();
    QTest::mouseClick(bar->buttonLink, Qt::LeftButton);
    ASSERT_TRUE(bar->buttonLink->isChecked());
    EXPECT_EQ(stack()->count(), steps);
    EXPECT_EQ(jointBounds(forms), after);

    // Linked, a new width in mm scales both ways and writes the height before the step.
    choose(bar->unitsW, QStringLiteral("mm"));
    QString heightAtPush;
    // Reads the height field at the moment the stack's index moves, that is, while the step is
    // being pushed. A height written only afterwards would show here as the old text.
    const QMetaObject::Connection watch = QObject::connect(
        stack(), &QUndoStack::indexChanged, bar, [&] { heightAtPush = bar->editH->text(); });
    // 60 mm is 169.8 points over a width of 30, a factor of 5.66. The height of 50 points becomes
    // 283, which is the 100 mm expected below.
    const double factor = 2.83 * 60 / after.width();
    // 50 pt high, scaled by 60 mm over 30 pt: 100 mm.
    const QString expectedHeight = QStringLiteral("100");
    type(bar->editW, QStringLiteral("60"));
    // The lambda writes to a local variable, so the connection is cut once the edit has been
    // watched.
    QObject::disconnect(watch);
    EXPECT_EQ(lastStep(), QStringLiteral("edit width"));
    EXPECT_EQ(heightAtPush, expectedHeight);
    const QRectF linked = jointBounds(forms);
    EXPECT_NEAR(linked.width(), 60 * 2.83, 1e-9);
    EXPECT_NEAR(linked.height(), after.height() * factor, 1e-9);
    // The bottom stays at 60 and the growth goes the other way: the top ends at 60 - 283 = -223.
    EXPECT_NEAR(linked.bottom(), after.bottom(), 1e-9); // origin 20: left, larger y
    EXPECT_NEAR(linked.left(), after.left(), 1e-9);
}

TEST_F(TransformBarFixture, RefusedTextsPushNoStep)
{
    const QVector<vxGraphics> forms = install({{0, 0, 40, 30}, {50, 0, 40, 30}});
    select({forms[0], forms[1]});
    const QRectF before = jointBounds(forms);
    struct Case
    {
        QLineEdit *edit;
        const char *text;
    } cases[] = {
        {bar->editW, "0"},   {bar->editW, "-5"},  {bar->editW, "inf"},
        {bar->editW, "nan"}, {bar->editH, "0"},   {bar->editH, "abc"},
        {bar->editX, "inf"}, {bar->editY, "nan"}, {bar->editX, "1e400"},
    };
    for (const Case &c : cases) {
        type(c.edit, QLatin1String(c.text));
        // The count is compared with 0 after every entry, so the first text that slips through is
        // named in the failure.
        EXPECT_EQ(stack()->count(), 0) << c.edit->objectName().toStdString() << " " << c.text;
    }
    EXPECT_EQ(jointBounds(forms), before);
}

// The flip maps x to 80 - x across the joint box, exchanging the sides of the forms while their
// order in the document and their y stay as they were.
TEST_F(TransformBarFixture, FlipsMirrorAboutTheCentreAndAlignIsOneStep)
{
    const QVector<vxGraphics> forms = install({{0, 0, 40, 30}, {20, 50, 60, 20}, {5, 80, 10, 10}});
    select({forms[0], forms[1]});
    QTest::mouseClick(bar->buttonMirrorH, Qt::LeftButton);
    EXPECT_EQ(lastStep(), QStringLiteral("horizontal flip"));
    // Joint 0..80: the first form's 0..40 goes to 40..80, the second's 20..80 to 0..60.
    EXPECT_NEAR(boundsOf(forms[0]).left(), 40, 1e-9);
    EXPECT_NEAR(boundsOf(forms[1]).left(), 0, 1e-9);
    EXPECT_NEAR(boundsOf(forms[0]).top(), 0, 1e-9);
    view->undo();

    select({forms[0], forms[1], forms[2]});
    const QRectF joint = jointBounds(forms);
    const QRectF firstBefore = boundsOf(forms[0]);
    QTest::mouseClick(bar->buttonAlignV, Qt::LeftButton); // vertical part 4: bottoms
    // The flip was undone, and pushing a new step on a QUndoStack drops the undone ones, so the
    // count is 1 and not 2. It also shows that aligning three forms takes a single step.
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(lastStep(), QStringLiteral("vertical align"));
    // The joint box is 0..80 by 0..90, so the first form moves down by 60, the second by 20 and
    // the third stays.
    for (const vxGraphics &form : forms)
        EXPECT_NEAR(boundsOf(form).bottom(), joint.bottom(), 1e-9);
    view->undo();
    // One undo brings all three back, the second form's bottom to 70 and the third's to 90.
    EXPECT_EQ(boundsOf(forms[0]), firstBefore);
    EXPECT_NEAR(boundsOf(forms[1]).bottom(), 70, 1e-9);
    EXPECT_NEAR(boundsOf(forms[2]).bottom(), 90, 1e-9);
}

// What the bar collects depends on the kind of object selected, and which groups and switches it
// shows depends on that too. The selections below follow one another in one window, so a state
// left over from the previous one would also be caught.
TEST_F(TransformBarFixture, CollectionFollowsTemplatesSectionsAndMovableForms)
{
    const QVector<vxGraphics> forms = install({{0, 0, 40, 30}, {50, 0, 40, 30}, {0, 50, 10, 10}});
    // A template collects its form and shows the cross-stroke group instead of the align group.
    const vxGraphics strokes = forms[0].as<GraphicsBaseData>()->childAt(0);
    select({strokes});
    auto *collected = bar->collectedForms().as<GraphicsGroupData>();
    ASSERT_EQ(collected->childCount(), 1);
    EXPECT_EQ(collected->childAt(0), forms[0]);
    EXPECT_FALSE(bar->widgetCrossStrokes->isHidden());
    EXPECT_TRUE(bar->widgetAlign->isHidden());
    EXPECT_EQ(bar->editW->text(), QStringLiteral("14.1")); // 40 pt
    EXPECT_TRUE(bar->button3d->isHidden());

    // One form: no alignment, the gather switch shows.
    select({forms[0]});
    EXPECT_FALSE(bar->buttonAlignH->isEnabled());
    EXPECT_FALSE(bar->button3d->isHidden());
    select({forms[0], forms[1]});
    EXPECT_TRUE(bar->buttonAlignH->isEnabled());
    EXPECT_TRUE(bar->button3d->isHidden());
    // A form selected along with its own template is collected once, not twice, and the gather
    // switch is hidden as soon as a template is in the selection.
    select({forms[0], strokes});
    EXPECT_TRUE(bar->button3d->isHidden());
    EXPECT_EQ(bar->collectedForms().as<GraphicsGroupData>()->childCount(), 1);

    // The alignment icons follow the origin.
    const auto iconOf = [](QToolButton *button) {
        return button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const auto shownIcon = [this](const char *name) {
        QImage image(QStringLiteral(":/images/resources/%1.png").arg(QLatin1String(name)));
        // In the dark style the expected icon has its colours inverted; InvertRgb leaves the alpha
        // channel as it is.
        if (bar->isDarkStyle())
            image.invertPixels(QImage::InvertRgb);
        return QPixmap::fromImage(image).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(iconOf(bar->buttonAlignH), shownIcon("align_left"));
    EXPECT_EQ(iconOf(bar->buttonAlignV), shownIcon("align_bottom"));
    // Sets the origin and then emits the signal by hand, in place of a pick with the mouse. The
    // origin reads as two hexadecimal digits: 20 is 0x14, left and bottom, and 0x41 is right and
    // top, as the icons confirm.
    bar->selectorCenter->setCenter(0x41);
    emit bar->selectorCenter->signalCenterSelected(0x41);
    EXPECT_EQ(iconOf(bar->buttonAlignH), shownIcon("align_right"));
    EXPECT_EQ(iconOf(bar->buttonAlignV), shownIcon("align_top"));

    // A section collects its forms at any depth; a form the selection tool may not move stays.
    const vxGraphics outer = LrSectionData::create();
    const vxGraphics inner = LrSectionData::create();
    {
        // The forms leave the model before they join a section. The tree becomes outer with the
        // first form and inner, and inner with the other two.
        DocumentGuard::Hold hold;
        for (const vxGraphics &form : forms)
            model.as<GraphicsBaseData>()->removeChild(form);
        inner.as<GraphicsBaseData>()->appendChild(forms[1]);
        inner.as<GraphicsBaseData>()->appendChild(forms[2]);
        outer.as<GraphicsBaseData>()->appendChild(forms[0]);
        outer.as<GraphicsBaseData>()->appendChild(inner);
        model.as<GraphicsBaseData>()->appendChild(outer);
    }
    // Set before the selection, because that is when the forms are collected: two of the three
    // remain.
    StrokesGroupData::fromHandle(forms[2])->enbl_move = false;
    select({outer});
    // The group is fetched anew, since the pointer above was taken for an earlier selection.
    collected = bar->collectedForms().as<GraphicsGroupData>();
    ASSERT_EQ(collected->childCount(), 2);
    EXPECT_EQ(collected->childAt(0), forms[0]);
    EXPECT_EQ(collected->childAt(1), forms[1]);
    // The forms keep their parents.
    EXPECT_EQ(forms[1].as<GraphicsBaseData>()->parent(), inner);
}

// Nothing is selected here, so the groups follow the width alone. The pairs 747/746 and 637/636
// stand on either side of the two limits: first the align and cross-stroke groups go, then the
// left one.
TEST_F(TransformBarFixture, WidthDecidesWhichGroupsShow)
{
    install({{0, 0, 40, 30}}); // the workspace shows the tool column
    // Qt delivers a resize event at once to a visible widget but puts it off for a hidden one, so
    // the checks in the loop need the bar on screen.
    ASSERT_TRUE(bar->isVisible());
    const struct
    {
        int width;
        bool align;
        bool left;
    } cases[] = {{900, true, true},
                 {747, true, true},
                 {746, false, true},
                 {637, false, true},
                 {636, false, false}};
    for (const auto &c : cases) {
        bar->resize(c.width, 32);
        // isHidden tells whether the group itself was hidden, while isVisible would also depend on
        // its parents.
        EXPECT_EQ(!bar->widgetAlign->isHidden(), c.align) << c.width;
        EXPECT_EQ(!bar->widgetCrossStrokes->isHidden(), c.align) << c.width;
        EXPECT_EQ(!bar->widgetLeft->isHidden(), c.left) << c.width;
    }
}

// These options are written straight to the template without an undo step, so undo does not take
// them back; the modified flag and the render request are what tell the rest of the program.
TEST_F(TransformBarFixture, CrossStrokeOptionsWriteTheTemplateAndMarkTheDocument)
{
    const QVector<vxGraphics> forms = install({{0, 0, 40, 30}});
    const vxGraphics strokes = forms[0].as<GraphicsBaseData>()->childAt(0);
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(strokes);
    select({strokes});
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);
    ASSERT_FALSE(view->isModified());

    // The choice between local and global has no use until cross strokes are on, so its button is
    // enabled by the click that follows.
    EXPECT_FALSE(bar->buttonLocalStrokes->isEnabled());
    QTest::mouseClick(bar->buttonCrossStrokes, Qt::LeftButton);
    EXPECT_TRUE(t->is_edge);
    EXPECT_TRUE(view->isModified());
    EXPECT_GE(renders.count(), 1);
    EXPECT_TRUE(bar->buttonLocalStrokes->isEnabled());
    EXPECT_EQ(bar->buttonLocalStrokes->toolTip(), QStringLiteral("Global cross strokes"));
    QTest::mouseClick(bar->buttonLocalStrokes, Qt::LeftButton);
    // A click on the button, whose tip read global until then, turns edge_global off; a checked
    // button therefore means local, as the last line of the test relies on.
    EXPECT_FALSE(t->edge_global);

    QTest::mouseClick(bar->buttonCrossedStrokes, Qt::LeftButton);
    EXPECT_TRUE(t->edged_strokes);
    ASSERT_FALSE(bar->widgetStrokedParams->isHidden());
    EXPECT_EQ(bar->editS->text(), QStringLiteral("20"));
    EXPECT_EQ(bar->editB->text(), QStringLiteral("40"));
    type(bar->editS, QStringLiteral("40.7"));
    EXPECT_DOUBLE_EQ(t->length_white, 40.7);
    // A text that is no number leaves the stored length at its 40.
    type(bar->editB, QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(t->length_black, 40.0);

    choose(bar->crossDir, QStringLiteral("ccw"));
    EXPECT_EQ(t->crossed_dir, 3);
    // No step for any of these.
    EXPECT_EQ(stack()->count(), 0);

    // Shown again, the template's values come back.
    select({forms[0]});
    select({strokes});
    EXPECT_EQ(bar->crossDir->text(), QStringLiteral("ccw"));
    EXPECT_EQ(bar->editS->text(), QStringLiteral("40.7"));
    EXPECT_TRUE(bar->buttonLocalStrokes->isChecked());
}

// The gather switch writes to the form itself, and the quality choice is shown only for a form
// that gathers: the second form, with gathering off, hides the group.
TEST_F(TransformBarFixture, GatherOptionsWriteTheFormAndQualityShowsAgain)
{
    const QVector<vxGraphics> forms = install({{0, 0, 40, 30}, {50, 0, 40, 30}});
    select({forms[0]});
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);
    QSignalSpy gathers(vEnvironment::instance(), &vEnvironment::objectGatherChanged);
    ASSERT_FALSE(FreeMeshData::gathersEnabled(forms[0]));
    EXPECT_TRUE(bar->widget3d->isHidden());

    QTest::mouseClick(bar->button3d, Qt::LeftButton);
    EXPECT_TRUE(FreeMeshData::gathersEnabled(forms[0]));
    EXPECT_FALSE(bar->widget3d->isHidden());
    // One click must announce the change exactly once, while more than one render request is
    // allowed.
    EXPECT_EQ(gathers.count(), 1);
    EXPECT_GE(renders.count(), 1);
    EXPECT_TRUE(view->isModified());

    choose(bar->quality, QStringLiteral("great"));
    // The menu's text stands for a number: "great" is stored as 9.
    EXPECT_EQ(FreeMeshData::gatherQuality(forms[0]), 9);
    select({forms[1]});
    EXPECT_TRUE(bar->widget3d->isHidden());
    select({forms[0]});
    EXPECT_EQ(bar->quality->text(), QStringLiteral("great"));
    EXPECT_EQ(stack()->count(), 0);

    // A quality beyond the choices, as a damaged file may give, shows clamped and stays.
    FreeMeshData::fromHandle(forms[0])->z_mask_quality = 30;
    select({forms[1]});
    select({forms[0]});
    EXPECT_EQ(bar->quality->text(), QStringLiteral("great"));
    EXPECT_EQ(FreeMeshData::gatherQuality(forms[0]), 30);
}

TEST_F(TransformBarFixture, NodeSmoothingPushesUnsmoothThenSmooth)
{
    install({{0, 0, 40, 30}});
    // Two cubic segments meeting at the smooth anchor 3.
    CurveNodeList nodes = {
        {0, 0, NodeKind::Anchor},          {2, 5, NodeKind::BezierControl},
        {7, 10, NodeKind::BezierControl},  {10, 10, NodeKind::Anchor | NodeFlag::Smooth},
        {13, 10, NodeKind::BezierControl}, {18, 5, NodeKind::BezierControl},
        {20, 0, NodeKind::Anchor}};
    const vxGraphics curve = CurveData::fromNodes(nodes, false, Qt::black, Qt::transparent);
    EXPECT_TRUE(bar->widgetNodes->isHidden());
    // The curve is not part of the installed document; the bar learns of it and of the node index
    // through this signal.
    emit vEnvironment::instance()->nodeSelected(curve, 3);
    ASSERT_FALSE(bar->widgetNodes->isHidden());
    ASSERT_TRUE(bar->nodeSmooth->isChecked());

    QTest::mouseClick(bar->nodeSmooth, Qt::LeftButton);
    EXPECT_EQ(lastStep(), QStringLiteral("unsmooth node"));
    CurveNode node;
    ASSERT_TRUE(curve.as<CurveData>()->nodeAt(3, node));
    // The smooth flag shares the state value with the node's kind, so it is masked out rather than
    // compared whole.
    EXPECT_EQ(node.state & NodeFlag::Smooth, 0);
    EXPECT_FALSE(bar->nodeSmooth->isChecked());
    QTest::mouseClick(bar->nodeSmooth, Qt::LeftButton);
    EXPECT_EQ(lastStep(), QStringLiteral("smooth node"));
    EXPECT_EQ(stack()->count(), 2);

    // An index beyond the curve hides the group.
    emit vEnvironment::instance()->nodeSelected(curve, 7);
    EXPECT_TRUE(bar->widgetNodes->isHidden());
}

TEST_F(TransformBarFixture, DarkLookPaintsTheBarBackground)
{
    ASSERT_TRUE(bar->isDarkStyle());
    select({install({{0, 0, 40, 30}})[0]});
    const QImage grab = bar->grab().toImage();
    // Saved before the colours are compared, so that a failing run leaves the picture to look at.
    grab.save(testArtifactPath(QStringLiteral("transform-bar"), QStringLiteral("dark.png")));
    // The stretch at the right end holds no widget.
    const QPoint empty(int((bar->width() - 4) * grab.devicePixelRatio()),
                       int(16 * grab.devicePixelRatio()));
    EXPECT_EQ(grab.pixelColor(empty), QColor(QStringLiteral("#444751")));
    EXPECT_EQ(bar->labelX->palette().color(QPalette::Active, QPalette::WindowText),
              QColor(QStringLiteral("#dcdfe9")));
}

} // namespace
