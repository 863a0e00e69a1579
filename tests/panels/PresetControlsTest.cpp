// The preset sliders in a window of their own: values set, then the handle pressed and released
// with the mouse, as a user ends a drag.
#include "panels/PresetControls.h"

#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TreeDisposer.h"

#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "SelectionLink.h"

namespace {

// Checks the translation between three sliders and the multipliers of a strokes group, in both
// directions. SlidersScene puts objects into the SelectionLink its controls were built with and
// calls their selection slot by hand, which loads the sliders. Setting a slider's value just moves
// it; the group is written, and a render requested, when a handle is released. The interval is a
// tenth of the detalization, the thickness is that interval raised by the brightness in percent,
// and the rotation is the slider value negated.
struct SlidersScene
{
    SlidersScene() : controls(&link)
    {
        disposer.roots << group;
        group.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        controls.resize(360, 120);
        controls.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&controls));
    }
    QSlider *slider(const char *name) { return controls.findChild<QSlider *>(name); }
    StrokesGroupData *g() { return StrokesGroupData::fromHandle(group); }
    void select(const QVector<vxGraphics> &objects)
    {
        // The link has to be filled before the slot runs: the slot is passed a null object, so the
        // selection can come from the link alone.
        link.selected = objects;
        controls._selection_changed(vxGraphics(), true);
    }
    // Presses the handle where it stands and lets it go.
    void release(const char *name)
    {
        QSlider *s = slider(name);
        // Filled by hand because QSlider's own initStyleOption is protected. Range and position
        // are what the style places the handle by.
        QStyleOptionSlider option;
        option.initFrom(s);
        option.orientation = s->orientation();
        option.minimum = s->minimum();
        option.maximum = s->maximum();
        option.sliderPosition = s->sliderPosition();
        option.sliderValue = s->value();
        const QPoint handle =
            s->style()
                ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, s)
                .center();
        // Press and release hit the same point on the handle, so the value stays put; a press on
        // the groove beside it could move the slider.
        QTest::mousePress(s, Qt::LeftButton, {}, handle);
        QTest::mouseRelease(s, Qt::LeftButton, {}, handle);
    }

    TreeDisposer disposer; // first: the controls go before the group is taken apart
    // Declared before the controls, which keep being used with its address until they are
    // destroyed.
    SelectionLink link;
    vxGraphics group = StrokesGroupData::create();
    PresetControls controls;
};

} // namespace

TEST(PresetControls, ReleasesWriteTheMultipliers)
{
    SlidersScene scene;
    scene.select({scene.group});
    ASSERT_TRUE(scene.slider("detalizationSlider")->isEnabled());
    QSignalSpy renders(vEnvironment::instance(), SIGNAL(startRender()));

    scene.slider("brightnessSlider")->setValue(20);
    scene.slider("detalizationSlider")->setValue(15);
    scene.release("detalizationSlider");
    // 15 / 10 = 1.5. The release of this one slider also writes the thickness from the brightness
    // set earlier: 1.5 * 1.20 = 1.8.
    EXPECT_DOUBLE_EQ(scene.g()->interval_mul, 1.5);
    EXPECT_DOUBLE_EQ(scene.g()->thickness_mul, 1.8);
    // Two values were set but one handle was released, hence one render.
    EXPECT_EQ(renders.size(), 1);

    scene.slider("brightnessSlider")->setValue(40);
    scene.release("brightnessSlider");
    // The interval is still 1.5, so a brightness of 40 gives 1.5 * 1.40 = 2.1.
    EXPECT_DOUBLE_EQ(scene.g()->thickness_mul, 2.1);

    scene.slider("rotationSlider")->setValue(30);
    scene.release("rotationSlider");
    EXPECT_DOUBLE_EQ(scene.g()->rotation_mul, -30.0);
    EXPECT_EQ(renders.size(), 3);
    // The guard must be free again after the releases, or the next user of the document would find
    // it held.
    EXPECT_FALSE(DocumentGuard::instance().isHeld());
}

// Shown again and released unmoved, a group keeps its multipliers: the sliders show the inverse
// of what a release writes.
TEST(PresetControls, AnUnmovedReleaseKeepsTheMultipliers)
{
    SlidersScene scene;
    // The multipliers are written before the selection, since selecting is what makes the sliders
    // read them.
    scene.g()->interval_mul = 1.5;
    scene.g()->thickness_mul = 1.8;
    scene.g()->rotation_mul = -30.0;
    scene.select({scene.group});
    EXPECT_EQ(scene.slider("detalizationSlider")->value(), 15);
    // The thickness is divided by the interval first: 1.8 / 1.5 = 1.2, which is 20 percent above
    // one.
    EXPECT_EQ(scene.slider("brightnessSlider")->value(), 20);
    EXPECT_EQ(scene.slider("rotationSlider")->value(), 30);
    // Each handle is released in turn, so rounding in any of the conversions would show in the
    // values compared below.
    for (const char *name : {"detalizationSlider", "brightnessSlider", "rotationSlider"})
        scene.release(name);
    EXPECT_DOUBLE_EQ(scene.g()->interval_mul, 1.5);
    EXPECT_DOUBLE_EQ(scene.g()->thickness_mul, 1.8);
    EXPECT_DOUBLE_EQ(scene.g()->rotation_mul, -30.0);

    QSettings store(QStringLiteral("project_config"), QString());
    // The settings store slider positions as whole numbers: 15 here, not the multiplier 1.5.
    EXPECT_EQ(store.value("interval_mul").toInt(), 15);
    EXPECT_EQ(store.value("thickness_mul").toInt(), 20);
    EXPECT_EQ(store.value("rotation_mul").toInt(), 30);

    // A multiplier below a tenth still shows a detalization of 1, which the brightness divides.
    scene.g()->interval_mul = 0.01;
    scene.select({scene.group});
    // 0.01 * 10 is 0.1, which would be 0 as a whole number; the slider has to stop at 1.
    EXPECT_EQ(scene.slider("detalizationSlider")->value(), 1);
}

TEST(PresetControls, SlidersAreDisabledUnlessOneStrokesGroupIsSelected)
{
    SlidersScene scene;
    const vxGraphics other = StrokesGroupData::create();
    const vxGraphics templ = LinearStrokesTemplateData::create();
    struct Case
    {
        const char *what;
        QVector<vxGraphics> selection;
        bool enabled;
    };
    const Case cases[] = {
        {"one group", {scene.group}, true},
        {"nothing", {}, false},
        {"two groups", {scene.group, other}, false},
        {"a template", {templ}, false},
    };
    // The enabled case comes first, so the empty selection really has to switch the sliders off
    // and the later cases have to keep them off.
    for (const Case &c : cases) {
        scene.select(c.selection);
        for (const char *name : {"detalizationSlider", "brightnessSlider", "rotationSlider"})
            EXPECT_EQ(scene.slider(name)->isEnabled(), c.enabled) << c.what << " " << name;
    }
    // The group is kept while the sliders are off.
    EXPECT_EQ(scene.controls.group(), scene.group);
}
