// The basic curves list and the path component panel, each in a window of its own, driven by
// clicks and keys and joined as a host would join them: through the hub.
#include "panels/PathComponentPanels.h"

#include "curves/CurveData.h"
#include "model/vEnvironment.h"
#include "qmlbridge/ObjectRegistry.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListWidget>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks the path from a curve picked in a list to the component that takes a copy of it, and from
// a spin box to that component's count. CurvesScene owns both widgets and makes the one link
// between them: the list announces a curve through the vEnvironment singleton, and the scene
// connects that signal to the props panel. Tests act by mouse, keys or direct slot calls, then
// read the outcome back through PathComponentData::of. Spies on updateWorkspace tell an applied
// change from an ignored one.
QVector<vCurve> fiveCurves()
{
    QVector<vCurve> curves;
    // The sizes differ so that entries can be told apart by their bounds: i = 2 gives 20 by 12,
    // the width the replacement test looks for.
    for (int i = 1; i <= 5; ++i)
        curves << CurveData::fromRect(QRectF(0, 0, 10 * i, 6 * i), Qt::black, Qt::transparent);
    return curves;
}

struct CurvesScene
{
    CurvesScene()
    {
        list.resize(420, 240);
        list.setCurves(curves);
        list.show();
        // EXPECT rather than ASSERT, because a gtest ASSERT returns from the function and so
        // cannot stand in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        // Qt drops this connection when props is destroyed, so the hub, which outlives the scene,
        // keeps no link to a dead panel.
        QObject::connect(vEnvironment::instance(), &vEnvironment::basicComponentChanged, &props,
                         &PathComponentProps::_basic_component_changed);
        props.resize(240, 240);
        props.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&props));
    }
    // The lookup goes by object name, so renaming the widget makes this null and every test that
    // uses the entries fails.
    QListWidget *entries() { return list.findChild<QListWidget *>("listWidget"); }
    void clickEntry(int row, bool twice)
    {
        QListWidget *w = entries();
        // Item rectangles are in viewport coordinates, so the events below go to the viewport and
        // not to the list widget itself.
        const QPoint at = w->visualItemRect(w->item(row)).center();
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, at);
    }

    // Declared before the two widgets, so the curves exist before the list is filled and are
    // released after both widgets are gone.
    QVector<vCurve> curves = fiveCurves();
    BasicCurvesWidget list;
    PathComponentProps props{nullptr};
};

} // namespace

TEST(BasicCurvesWidget, FiveCurvesGiveFiveNumberedThumbnails)
{
    CurvesScene scene;
    scene.list.findChild<QSlider *>("sizeSlider")->setValue(48);
    QListWidget *w = scene.entries();
    // An ASSERT, since item(i) is null beyond the last row and the loop below would dereference
    // it.
    ASSERT_EQ(w->count(), 5);
    EXPECT_EQ(w->iconSize(), QSize(48, 48));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w->item(i)->text(), QString::number(i + 1));
        EXPECT_EQ(w->item(i)->icon().pixmap(48, 48).size(), QSize(48, 48));
        // An entry carries an object id instead of the curve; looking it up in the registry has to
        // give back the very same handle.
        const quint32 id = w->item(i)->data(BasicCurvesWidget::CurveIdRole).toUInt();
        EXPECT_EQ(objectById(id), scene.curves[i]);
        // The property counts from one like the visible label: entry 0 carries 1.
        EXPECT_EQ(scene.curves[i]->dynamicProperty("source_object_id").toInt(), i + 1);
    }
    // The thumbnail shows the curve's outline: some ink, far from a filled square.
    const QImage thumb = w->item(4)->icon().pixmap(48, 48).toImage();
    // Counts pixels that are not fully transparent. The curves have a transparent fill, so ink
    // should stay below half of the 2304 pixels, which is 1152.
    int inked = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            inked += qAlpha(thumb.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(inked, 0);
    EXPECT_LT(inked, 48 * 48 / 2);

    // A new size rebuilds the list at that size.
    scene.list.findChild<QSlider *>("sizeSlider")->setValue(32);
    // Still five: the rebuild has to replace the old entries, not add to them.
    EXPECT_EQ(w->count(), 5);
    EXPECT_EQ(w->iconSize(), QSize(32, 32));
}

TEST(BasicCurvesWidget, ADoubleClickedCurveReplacesTheComponentsCurveByACentredCopy)
{
    CurvesScene scene;
    // The centre is (100 + 20, 200 + 10) = (120, 210); the replacement has to land there although
    // its size differs.
    const vCurve old = CurveData::fromRect(QRectF(100, 200, 40, 20), Qt::black, Qt::transparent);
    const vxGraphics component = PathComponentData::create(old, 3);
    scene.props.setComponent(component);

    // A double click before any click announces nothing.
    QSignalSpy announced(vEnvironment::instance(), &vEnvironment::basicComponentChanged);
    // Called directly, because a real double click would bring a press with it and so choose an
    // entry first.
    scene.list.on_listWidget_doubleClicked(QModelIndex());
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_EQ(PathComponentData::of(component)->basicCurve, old);

    QSignalSpy repaints(vEnvironment::instance(), SIGNAL(updateWorkspace()));
    scene.clickEntry(1, true);
    // Asks for at least one announcement, not an exact number, as a click and a double click are
    // both sent.
    ASSERT_FALSE(announced.isEmpty());
    EXPECT_EQ(scene.list.currentCurve(), scene.curves[1]);
    const vCurve now = PathComponentData::of(component)->basicCurve;
    EXPECT_NE(now, old);
    // A new handle, not the list's own curve: sharing it would let the move to the component's
    // centre shift the list's entry too.
    EXPECT_NE(now, scene.curves[1]);
    const QRectF bounds = now.as<GraphicsBaseData>()->boundingRect();
    EXPECT_NEAR(bounds.center().x(), 120.0, 1e-6);
    EXPECT_NEAR(bounds.center().y(), 210.0, 1e-6);
    EXPECT_NEAR(bounds.width(), 20.0, 1e-6); // the chosen curve's own size
    EXPECT_FALSE(repaints.isEmpty());
    // Previewed: one curve in the scene, drawn in the view.
    EXPECT_EQ(scene.props.previewScene()->items().size(), 1);
    const QImage shown = scene.props.findChild<QGraphicsView *>("componentView")->grab().toImage();
    // A grey value below 100 counts as part of the black outline.
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 0);

    // Selected on the canvas, the component marks entry 2; another object changes nothing.
    scene.entries()->clearSelection();
    scene.list._basic_component_selected(component, true);
    ASSERT_EQ(scene.entries()->selectedItems().size(), 1);
    EXPECT_EQ(scene.entries()->selectedItems().first()->text(), QStringLiteral("2"));
    // This handle is a curve and not a path component, so the slot has to leave the marks alone.
    scene.list._basic_component_selected(old, true);
    EXPECT_EQ(scene.entries()->selectedItems().first()->text(), QStringLiteral("2"));
    // A curve of no entry clears the marks.
    scene.list._basic_component_selected(PathComponentData::create(old, 1), true);
    EXPECT_TRUE(scene.entries()->selectedItems().isEmpty());
}

TEST(PathComponentProps, NullCurvesAndComponentsWithoutCurveChangeNothing)
{
    CurvesScene scene;
    // Without a curve the component has no centre for a replacement to take, and the change is
    // expected to leave it empty.
    const vxGraphics bare = PathComponentData::create(vCurve(), 2);
    scene.props.setComponent(bare);
    QSignalSpy repaints(vEnvironment::instance(), SIGNAL(updateWorkspace()));
    scene.props._basic_component_changed(scene.curves[0]);
    EXPECT_FALSE(PathComponentData::of(bare)->basicCurve);

    const vCurve old = CurveData::fromRect(QRectF(0, 0, 4, 4), Qt::black, Qt::transparent);
    const vxGraphics component = PathComponentData::create(old, 2);
    scene.props.setComponent(component);
    scene.props._basic_component_changed(vCurve());
    EXPECT_EQ(PathComponentData::of(component)->basicCurve, old);
    // The spy covers both halves of the test, so neither ignored change may ask for a repaint.
    EXPECT_TRUE(repaints.isEmpty());
}

TEST(PathComponentProps, TheCountIsTypedIntoTheComponentOnlyWhenOneIsSet)
{
    CurvesScene scene;
    auto *count = scene.props.findChild<QSpinBox *>("countEdit");
    QSignalSpy repaints(vEnvironment::instance(), SIGNAL(updateWorkspace()));
    count->setFocus();
    // Selecting the old number makes the typed digit replace it; otherwise a 9 typed beside a 2
    // would give 29 or 92.
    count->selectAll();
    QTest::keyClicks(count, "7");
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_TRUE(repaints.isEmpty());

    const vxGraphics component = PathComponentData::create(
        CurveData::fromRect(QRectF(0, 0, 4, 4), Qt::black, Qt::transparent), 2);
    scene.props.setComponent(component);
    // Setting the component loads its count into the spin box, replacing the 7 typed while none
    // was set.
    EXPECT_EQ(count->value(), 2);
    count->selectAll();
    QTest::keyClicks(count, "9");
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(PathComponentData::of(component)->count, 9);
    // One repaint in total: the typed 9 asks for it, while loading the 2 into the box must not.
    EXPECT_EQ(repaints.size(), 1);
}
