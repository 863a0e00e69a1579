// The mask brush options form in a window of its own, driven by clicks and keys, with a real mask
// brush and a strokes group whose mask map the test paints.
#include "panels/MaskingForm.h"

#include "canvas/HandToolData.h"
#include "canvas/vGLWidget.h"
#include "canvas/MaskToolData.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TreeDisposer.h"

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "SelectionLink.h"

namespace {

// Builds a strokes group with one template, a mask brush and the form. The tests call the form's
// slots directly to tell it about a tool, a radius or a selection, and use clicks and keys for its
// widgets.
struct MaskFormScene
{
    MaskFormScene() : form(&link)
    {
        // The template is not listed as a root because it becomes a child of the group on the next
        // line.
        disposer.roots << brush << group;
        group.as<GraphicsBaseData>()->appendChild(templ);
        form.resize(360, 60);
        form.show();
        // An ASSERT cannot be used here, since it returns from the function and gtest does not
        // allow that in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    template <class T = QPushButton> T *child(const char *name)
    {
        return form.findChild<T *>(QLatin1String(name));
    }
    MaskToolData *tool() { return MaskToolData::of(brush); }
    // The whole map gets the colour, so the result does not depend on which corner the form looks
    // at.
    void paintMask(QRgb corner)
    {
        QImage map(8, 8, QImage::Format_ARGB32);
        map.fill(corner);
        StrokesGroupData::fromHandle(group)->maskMap = map;
    }

    TreeDisposer disposer; // first: the form goes before the tool and group are taken apart
    // Declared before the form, whose constructor takes its address.
    SelectionLink link;
    vxGraphics brush = vxGraphics(new MaskToolData(nullptr, 3.0));
    vxGraphics group = StrokesGroupData::create();
    vxGraphics templ = LinearStrokesTemplateData::create();
    MaskingForm form;
};

} // namespace

TEST(MaskingForm, TheBrushShowsTheSliderAndTakesItsRadius)
{
    MaskFormScene scene;
    auto *slider = scene.child<QSlider>("radiusSlider");
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->isVisible());
    // Set before the brush is selected: the brush was made with 3.0, so finding 12 afterwards
    // shows that the slider's value goes to the brush and not the other way round.
    slider->setValue(12);
    scene.form._tool_selected(scene.brush);
    EXPECT_TRUE(slider->isVisible());
    EXPECT_DOUBLE_EQ(scene.tool()->brushWidth(), 12.0);

    // Keys on the slider drive the brush.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(scene.tool()->brushWidth(), 13.0);
    // The brush's own radius changes (a Ctrl-drag) move the slider.
    scene.form._mask_tool_radius_changed(20);
    EXPECT_EQ(slider->value(), 20);
    EXPECT_DOUBLE_EQ(scene.tool()->brushWidth(), 20.0);

    // Another tool: the slider is hidden and moving it changes no brush.
    const vxGraphics hand(new HandToolData(nullptr));
    scene.form._tool_selected(hand);
    EXPECT_FALSE(slider->isVisible());
    EXPECT_FALSE(scene.form.heldBrush());
    slider->setValue(40);
    EXPECT_DOUBLE_EQ(scene.tool()->brushWidth(), 20.0);
    scene.form._tool_selected(vAbstractTool());
    EXPECT_FALSE(slider->isVisible());
    // The hand tool is not among the disposer's roots, so the test disposes of it itself, after
    // the form has been given an empty tool.
    hand->dispose();
}

TEST(MaskingForm, MaskModeSetsTheBrushModesOnlyWhileItIsHeld)
{
    MaskFormScene scene;
    scene.form._tool_selected(scene.brush);
    QPushButton *mode = scene.child("maskMode");
    // The brush stores the mode it paints in without modifiers.
    const auto stored = [] {
        // Opens the settings anew on each call, so every check sees the value stored by then: 1
        // with the button checked, 2 with it unchecked.
        return QSettings("tessarin_config", "project_config").value("mask_tool_mode").toInt();
    };
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_TRUE(mode->isChecked());
    EXPECT_EQ(stored(), 1);
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_EQ(stored(), 2);
    scene.form._tool_selected(vAbstractTool());
    // This click checks the button and would store 1 if the brush were still held; the stored 2
    // has to stay.
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_EQ(stored(), 2);
}

TEST(MaskingForm, TheCheckFollowsTheSelectedGroupsMaskAndAClickAsksForTheInversion)
{
    MaskFormScene scene;
    QPushButton *solid = scene.child("solidMask");
    struct Case
    {
        const char *what;
        std::function<vxGraphics(MaskFormScene &)> selected;
        QRgb corner;
        // Where the mask must decide, this differs from the expected state. In the last two cases
        // both are equal, because the button must keep what it had.
        bool before;
        bool expected;
    };
    const Case cases[] = {
        {"group, opaque corner", [](MaskFormScene &s) { return s.group; }, 0xFF000000u, false,
         true},
        {"template, opaque corner", [](MaskFormScene &s) { return s.templ; }, 0xFF000000u, false,
         true},
        {"group, clear corner", [](MaskFormScene &s) { return s.group; }, 0x40000000u, true,
         false},
        // Nothing that holds a mask: the state stays.
        {"nothing", [](MaskFormScene &) { return vxGraphics(); }, 0xFF000000u, false, false},
        {"a plain group", [](MaskFormScene &) { return GraphicsGroupData::create(); },
         0xFF000000u, true, true},
    };
    for (const Case &c : cases) {
        solid->setChecked(c.before);
        scene.paintMask(c.corner);
        const vxGraphics selected = c.selected(scene);
        // An empty handle becomes an empty selection, not a selection holding one empty handle.
        scene.link.selected = selected ? QVector<vxGraphics>{selected} : QVector<vxGraphics>();
        // The handle passed here is empty, so the form can find the selected object only through
        // the link.
        scene.form._selection_changed(vxGraphics(), true);
        EXPECT_EQ(solid->isChecked(), c.expected) << c.what;
    }
    // Created after the loop, so that none of the state changes above can count as a request.
    QSignalSpy inversions(vEnvironment::instance(), SIGNAL(inverseMaskRequest()));
    QTest::mouseClick(solid, Qt::LeftButton);
    EXPECT_EQ(inversions.size(), 1);

    // Without a link the form has no selection to ask, and the slot must still return and leave
    // the button unchecked.
    MaskingForm orphan(nullptr);
    orphan._mask_changed();
    EXPECT_FALSE(orphan.findChild<QPushButton *>("solidMask")->isChecked());
}
