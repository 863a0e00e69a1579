// The view-controls panel shown on its own, driven by clicks, with the hub's signals and the
// process-wide source-picture values read back.
#include "panels/ViewWidget.h"

#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"

#include <QComboBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct ShownView
{
    ShownView()
    {
        // The member view is already built when this body runs, so these writes reach an existing
        // widget. They fix the process-wide values at visible and 0.9, whatever an earlier test
        // left behind.
        setSourceImageVisible(true);
        setSourceImageOpacity(0.9);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The source values go back to fixed settings, the unit to the one read at construction.
    // Members are destroyed only after this body, so view still exists while the values change.
    ~ShownView()
    {
        setSourceImageVisible(true);
        setSourceImageOpacity(0.9);
        vEnvironment::setMeasurement(unitBefore);
    }
    template <class T = QToolButton> T *child(const char *name)
    {
        return view.findChild<T *>(QLatin1String(name));
    }

    // Must stay above view: members are initialised in declaration order, so the unit is read
    // before the widget is constructed.
    int unitBefore = vEnvironment::measurement();
    ViewWidget view;
};

} // namespace

TEST(ViewWidget, ButtonsAskTheHubForZoomsAndSwitches)
{
    ShownView shown;
    vEnvironment *hub = vEnvironment::instance();
    QSignalSpy fit(hub, &vEnvironment::zoomToFit), out(hub, &vEnvironment::zoomOut),
        in(hub, &vEnvironment::zoomIn), selected(hub, &vEnvironment::zoomToSelected),
        render(hub, &vEnvironment::setAutoRender), bounds(hub, &vEnvironment::showBounds),
        selection(hub, &vEnvironment::showSelection);
    // Each row pairs a button with the signal that one click should send. The zooms carry no
    // argument; the three switches start on, so their first click sends false.
    const struct
    {
        const char *button;
        QSignalSpy *spy;
        QVariantList arguments;
    } cases[] = {
        {"zoomToFit", &fit, {}},
        {"zoomOut", &out, {}},
        {"zoomIn", &in, {}},
        {"zoomToSelected", &selected, {}},
        {"autoRenderButton", &render, {false}},
        {"showBoundsButton", &bounds, {false}},
        {"showSelectionButton", &selection, {false}},
    };
    for (const auto &c : cases) {
        QToolButton *button = shown.child(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        // One click must give exactly one emission, and takeFirst then empties the spy. That is
        // why the second click on showBoundsButton below can expect a size of 1 again instead of
        // 2.
        ASSERT_EQ(c.spy->size(), 1) << c.button;
        EXPECT_EQ(c.spy->takeFirst(), c.arguments) << c.button;
    }
    // Switched back on, each switch says so.
    QTest::mouseClick(shown.child("showBoundsButton"), Qt::LeftButton);
    ASSERT_EQ(bounds.size(), 1);
    EXPECT_EQ(bounds.takeFirst(), QVariantList{true});
}

TEST(ViewWidget, SourceControlsFollowTheSectionAndChangeTheViewValues)
{
    ShownView shown;
    QToolButton *visible = shown.child("sourceVisible");
    auto *opacity = shown.child<QSlider>("sourceImageOpacity");
    ASSERT_TRUE(visible && opacity);

    const vxGraphics withPicture = LrSectionData::create();
    QImage grey(16, 16, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    LrSectionData::setSourcePict(withPicture, PictData::create(grey, 1.0, 1.0));
    const vxGraphics inner = LrSectionData::create();
    // inner gets no picture of its own, so its controls can stay enabled after validation only
    // through the picture of its parent.
    withPicture.as<GraphicsBaseData>()->appendChild(inner);
    const vxGraphics bare = LrSectionData::create();
    const vxGraphics strokes = StrokesGroupData::create();
    // The layer change enables the controls for all three sections, picture or not;
    // _validate_controls then switches them off where no picture is found. The bare section is the
    // row that tells the two steps apart: true, then false.
    const struct
    {
        const char *what;
        vxGraphics layer;
        bool enabledByLayer;
        bool enabledAfterValidation;
    } cases[] = {
        {"section with a picture", withPicture, true, true},
        {"section inheriting one", inner, true, true},
        {"section without one", bare, true, false},
        {"strokes group", strokes, false, false},
        {"nothing", vxGraphics(), false, false},
    };
    for (const auto &c : cases) {
        shown.view._active_layer_changed(c.layer);
        EXPECT_EQ(visible->isEnabled(), c.enabledByLayer) << c.what;
        EXPECT_EQ(opacity->isEnabled(), c.enabledByLayer) << c.what;
        // A layer that is no section must leave section() null, not at the section of the row
        // before.
        EXPECT_EQ(shown.view.section(), c.enabledByLayer ? c.layer : vxGraphics()) << c.what;
        shown.view._validate_controls();
        EXPECT_EQ(visible->isEnabled(), c.enabledAfterValidation) << c.what;
    }

    // The last row left the widget without a section, so one with a picture is set again before
    // the clicks.
    shown.view._active_layer_changed(withPicture);
    QTest::mouseClick(visible, Qt::LeftButton);
    EXPECT_FALSE(sourceImageVisible);
    EXPECT_FALSE(visible->isChecked());
    EXPECT_FALSE(opacity->isEnabled());
    QTest::mouseClick(visible, Qt::LeftButton);
    EXPECT_TRUE(sourceImageVisible);
    EXPECT_TRUE(opacity->isEnabled());

    // A drag of the slider to 37.
    QSignalSpy shownChanges(vEnvironment::instance(), &vEnvironment::sourceVisibleChanged);
    // The opacity is the slider position divided by 100, so 37 must replace the 0.9 from ShownView
    // with 0.37.
    opacity->setSliderDown(true);
    opacity->setSliderPosition(37);
    opacity->setSliderDown(false);
    EXPECT_DOUBLE_EQ(sourceImageOpacity, 0.37);
    EXPECT_FALSE(shownChanges.isEmpty());

    // Hidden elsewhere (the View menu): validation shows it.
    setSourceImageVisible(false);
    shown.view._validate_controls();
    EXPECT_FALSE(visible->isChecked());
    EXPECT_FALSE(opacity->isEnabled());
    for (const vxGraphics &o : {withPicture, bare, strokes})
        o->dispose();
}

TEST(ViewWidget, TheUnitBoxStoresAndFollowsTheMeasurement)
{
    ShownView shown;
    auto *box = shown.child<QComboBox>("measurementBox");
    ASSERT_NE(box, nullptr);
    // Box and stored unit both start at 0, and the spy is made only afterwards, so it holds just
    // what the Down key causes.
    vEnvironment::setMeasurement(0);
    shown.view._measurement_changed(0);
    QSignalSpy changes(vEnvironment::instance(), &vEnvironment::measurementChanged);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(vEnvironment::measurement(), 1);
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last(), QVariantList{1});
    // Only the widget's slot is called, not setMeasurement, yet the stored unit must become 2 as
    // well as the box index.
    shown.view._measurement_changed(2);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(vEnvironment::measurement(), 2);
}
