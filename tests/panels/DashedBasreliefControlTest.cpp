/*
 * Tests the dash and bas-relief panels by dragging handles, typing numbers and clicking switches,
 * then compares the template data with the undo stack. Both fixtures prepare the templates before
 * adding them to the control, because loading takes the values from there. One edit writes the
 * control's whole set of values to each template added, as a single undo step. The signals matter
 * as well: a value may already be written while editingFinished, which asks for a render, is still
 * to come.
 */
#include "panels/BasreliefControl.h"
#include "panels/DashControl.h"
#include "panels/DashedLineAdvancedControl.h"
#include "panels/RiseControl.h"
#include "panels/ThresholdControl.h"

#include "WidgetPagesSupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace {

// Ctrl+A selects the old text so that typing replaces it, and Return commits the number.
void typeAndReturn(QWidget *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Two of the three templates are added to the control; the third shows that edits stay within the
// selection.
struct DashFixture : ::testing::Test
{
    void SetUp() override
    {
        for (const vxGraphics &t : mesh.templates) {
            templ(t)->enbl_dotted = true;
            templ(t)->black_min_constlen = 1;
            templ(t)->black_max_len = 4;
            templ(t)->white_min_const_len = 0.5;
            templ(t)->white_max_len = 2;
            templ(t)->white_down_limit = 100;
        }
        // The second template differs: one edit copies the control's values into it.
        templ(mesh.templates[1])->black_max_len = 9;
        templ(mesh.templates[1])->white_down_limit = 30;
        templ(mesh.templates[1])->invert_dotted = true;
        // The template added first supplies the values the control shows, so the order of these
        // two calls matters.
        control.addObject(mesh.templates[0]);
        control.addObject(mesh.templates[1]);
        showWindow(&control, QSize(360, 54));
    }

    // The order of the members matters: the mesh is built on the recording canvas, and the
    // control, destroyed first, goes before the templates it refers to.
    RecordingCanvas recording;
    TemplateMesh mesh{recording, 3};
    DashedLineAdvancedControl control;
};

} // namespace

TEST_F(DashFixture, DashDragIsOneStepThatWritesAllSevenValues)
{
    QSignalSpy started(&control.notifier, &PropertiesControlNotifier::editingStarted);
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    DashControl *bar = control.dashControl->dashControl;
    QWidget *handle = bar->valueButton;
    const QPoint start(handle->width() / 2, handle->height() / 2);
    // A press alone starts nothing, so a plain click on the handle leaves no undo step.
    pressOn(handle, start);
    EXPECT_EQ(started.count(), 0);
    moveTo(handle, start + QPoint(20, 0));
    EXPECT_EQ(started.count(), 1) << "the drag starts at the first move";
    EXPECT_EQ(templ(mesh.templates[0])->black_min_constlen, 1) << "nothing written while dragging";
    releaseOn(handle, start + QPoint(20, 0));
    ASSERT_EQ(done.count(), 1);
    // Read after the release and compared exactly below: the very number the bar holds is the one
    // written.
    const double dragged = bar->value();
    EXPECT_GT(dragged, 1);
    ASSERT_EQ(recording.stack()->count(), 1);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("edit dash"));
    EXPECT_EQ(recording.stack()->command(0)->id(), 13);
    // The second template began with 9, 30 and inverted; it now has the first one's 4, 100 and not
    // inverted, though only the dash length was dragged.
    for (int i : {0, 1}) {
        const StrokesTemplateData *t = templ(mesh.templates[i]);
        EXPECT_EQ(t->black_min_constlen, dragged) << i;
        EXPECT_EQ(t->black_max_len, 4) << i;
        EXPECT_EQ(t->white_min_const_len, 0.5) << i;
        EXPECT_EQ(t->white_max_len, 2) << i;
        EXPECT_TRUE(t->enbl_dotted) << i;
        EXPECT_EQ(t->white_down_limit, 100) << i;
        EXPECT_FALSE(t->invert_dotted) << i;
        EXPECT_TRUE(t->dirtyFlags().continuity) << i;
    }
    EXPECT_EQ(templ(mesh.templates[2])->black_min_constlen, 1);
    // A single undo also restores the values that were merely copied along.
    recording.canvas->undo();
    EXPECT_EQ(templ(mesh.templates[1])->black_max_len, 9);
    EXPECT_EQ(templ(mesh.templates[1])->white_down_limit, 30);
}

TEST_F(DashFixture, GapEditCopiesTheControlsOtherValuesIntoTheSecondTemplate)
{
    typeAndReturn(control.spaceControl->maxEdit, QStringLiteral("3"));
    ASSERT_EQ(recording.stack()->count(), 1);
    // Only the 3 was typed; 4, 100 and the cleared inversion come from the control, which loaded
    // them from the first template.
    const StrokesTemplateData *second = templ(mesh.templates[1]);
    EXPECT_EQ(second->white_max_len, 3);
    EXPECT_EQ(second->black_max_len, 4);
    EXPECT_EQ(second->white_down_limit, 100);
    EXPECT_FALSE(second->invert_dotted);
    EXPECT_TRUE(second->enbl_dotted);
}

TEST_F(DashFixture, SwitchDisablesBothRowsAndWritesTheFlag)
{
    EXPECT_TRUE(control.dashControls->isEnabled());
    QTest::mouseClick(control.switcher, Qt::LeftButton);
    EXPECT_FALSE(control.switcher->isChecked());
    EXPECT_FALSE(control.dashControls->isEnabled());
    EXPECT_FALSE(control.thresholdControls->isEnabled());
    EXPECT_FALSE(templ(mesh.templates[0])->enbl_dotted);
    EXPECT_FALSE(templ(mesh.templates[1])->enbl_dotted);
    // One step covers both templates.
    ASSERT_EQ(recording.stack()->count(), 1);
    QTest::mouseClick(control.switcher, Qt::LeftButton);
    EXPECT_TRUE(control.dashControls->isEnabled());
    EXPECT_TRUE(templ(mesh.templates[0])->enbl_dotted);
}

TEST_F(DashFixture, ColourEditRepaintsTheDashBarAndLeavesTheGapBarDottedGrey)
{
    // Written straight to the data, so the control knows nothing of it until the signal below
    // makes it reload.
    templ(mesh.templates[0])->color_mode = 2;
    templ(mesh.templates[0])->color = 0xFFD02020u;
    emit vEnvironment::instance()->colorChanged();
    // Lets the pending repaints happen before the strips are grabbed.
    QTest::qWait(20);
    DashControl *dash = control.dashControl->dashControl;
    DashControl *gap = control.spaceControl->dashControl;
    EXPECT_EQ(dash->color(), QColor(0xD0, 0x20, 0x20));
    EXPECT_TRUE(gap->isDotted());
    const QImage dashStrip = savePageGrab(dash->scaleWidget, QStringLiteral("dash-bar-red.png"));
    const QImage gapStrip = savePageGrab(gap->scaleWidget, QStringLiteral("gap-bar-dotted.png"));
    // Middle of the strips, clear of the handles' rows: the dash bar is filled red, the gap bar
    // holds grey dots only.
    const QColor dashMiddle = dashStrip.pixelColor(dashStrip.width() / 3, dashStrip.height() / 2);
    // The colour set has red 0xD0 = 208 and green 0x20 = 32, well inside both bounds.
    EXPECT_GT(dashMiddle.red(), 150);
    EXPECT_LT(dashMiddle.green(), 80);
    bool red = false;
    // The whole middle row is searched, because a single pixel could fall between two dots.
    for (int x = 0; x < gapStrip.width(); ++x) {
        const QColor c = gapStrip.pixelColor(x, gapStrip.height() / 2);
        red = red || (c.red() > 150 && c.green() < 80);
    }
    EXPECT_FALSE(red) << "the gap bar does not take the strokes colour";
    EXPECT_EQ(recording.stack()->count(), 0) << "a reload writes nothing";
}

namespace {

struct BasreliefFixture : ::testing::Test
{
    // Called once at the start of a test. The rise is a parameter because the bar picks its
    // maximum from it while loading.
    void load(double rise)
    {
        for (const vxGraphics &t : mesh.templates) {
            templ(t)->enbl_basrelief = true;
            templ(t)->bsrf_rise = rise;
            templ(t)->bsrf_random = 0;
            templ(t)->bsrf_smoothness = 2;
        }
        control.addObject(mesh.templates[0]);
        control.addObject(mesh.templates[1]);
        showWindow(&control, QSize(320, 26));
    }
    RiseControl *bar() const { return control.riseAdvancedControl->riseControl; }

    RecordingCanvas recording;
    TemplateMesh mesh{recording, 2};
    BasreliefControl control;
};

} // namespace

TEST_F(BasreliefFixture, RiseThreeSetsTheMaximumAndTypingEightWidensIt)
{
    load(3);
    EXPECT_EQ(bar()->maximum(), 3);
    // The handle's travel: the bar's width less 11 pixels.
    const int span = bar()->width() - 11;
    EXPECT_EQ(bar()->riseButton->x(), span) << "the handle stands at the right end";
    typeAndReturn(control.riseAdvancedControl->riseEdit, QStringLiteral("8"));
    EXPECT_EQ(bar()->value(), 8);
    // 8 is beyond the old maximum of 3, so the scale widens, and to 12 rather than 8, which leaves
    // room to drag further up.
    EXPECT_EQ(bar()->maximum(), 12);
    EXPECT_EQ(templ(mesh.templates[1])->bsrf_rise, 8);
    ASSERT_EQ(recording.stack()->count(), 1);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("edit basrelief"));
}

TEST_F(BasreliefFixture, NegativeRiseKeepsTheMaximumFive)
{
    load(-2);
    EXPECT_EQ(bar()->maximum(), 5);
    const int span = bar()->width() - 11;
    // The scale runs from minus the maximum to the maximum, so -2 of 5 stands at (-2 + 5) / 10 =
    // 0.3 of the travel.
    EXPECT_EQ(bar()->riseButton->x(), int(0.3 * span));
}

TEST_F(BasreliefFixture, TremblingOneWritesWithoutFinishingAndReturnFinishes)
{
    load(1);
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    control.tremblingBox->setFocus();
    // Trembling was loaded as 0, which is item 0, so one Down reaches the editable item 1.
    QTest::keyClick(control.tremblingBox, Qt::Key_Down);
    EXPECT_EQ(control.tremblingBox->currentIndex(), 1);
    EXPECT_TRUE(control.tremblingBox->isEditable());
    EXPECT_EQ(templ(mesh.templates[0])->bsrf_random, 1);
    EXPECT_EQ(templ(mesh.templates[1])->bsrf_random, 1);
    EXPECT_EQ(done.count(), 0) << "no render asked yet";
    ASSERT_EQ(recording.stack()->count(), 1);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("edit basrelief"));

    // Typing a number rewrites item 1 and applies at once; text that is no number is ignored.
    QLineEdit *edit = control.tremblingBox->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2.5"));
    EXPECT_EQ(templ(mesh.templates[0])->bsrf_random, 2.5);
    EXPECT_EQ(edit->text(), QStringLiteral("2.5")) << "typing is not interrupted";
    // Taken after the number is typed, so that only the effect of the next key is measured: "2.5x"
    // is no number and must add no step.
    const int steps = recording.stack()->count();
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(recording.stack()->count(), steps);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(done.count(), 1);
}

TEST_F(BasreliefFixture, SmoothingNoFinishesAndSwitchDisablesTheThree)
{
    load(1);
    ASSERT_TRUE(control.smoothBox->isEditable());
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    control.smoothBox->setFocus();
    // Smoothness 2 was loaded into the editable item, so one Up reaches item 0. That item has
    // nothing to type, so choosing it finishes the edit at once, unlike item 1 of the trembling
    // box.
    QTest::keyClick(control.smoothBox, Qt::Key_Up);
    EXPECT_EQ(control.smoothBox->currentIndex(), 0);
    EXPECT_FALSE(control.smoothBox->isEditable());
    EXPECT_EQ(templ(mesh.templates[0])->bsrf_smoothness, 0);
    EXPECT_EQ(done.count(), 1);

    QTest::mouseClick(control.basreliefSwitcher, Qt::LeftButton);
    EXPECT_FALSE(control.riseAdvancedControl->isEnabled());
    EXPECT_FALSE(control.tremblingBox->isEnabled());
    EXPECT_FALSE(control.smoothBox->isEnabled());
    // Switching off clears only the flag; the rise and smoothness stay stored for when it is
    // switched on again.
    for (const vxGraphics &t : mesh.templates) {
        EXPECT_FALSE(templ(t)->enbl_basrelief);
        EXPECT_EQ(templ(t)->bsrf_rise, 1);
        EXPECT_EQ(templ(t)->bsrf_smoothness, 0);
        EXPECT_TRUE(templ(t)->dirtyFlags().basrelief);
    }
    // One for the smoothing choice and one for the switch.
    EXPECT_EQ(done.count(), 2);
    savePageGrab(&control, QStringLiteral("basrelief-off.png"));
}

TEST(BasreliefControl, DamagedRisesLoadWithAFiniteScaleAndWriteNothing)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    // 1e308 is finite, but doubling it overflows a double, so a scale computed from it can become
    // infinite; NaN fails every ordered comparison and slips past plain range checks.
    for (double rise : {1e308, -1e308, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        templ(mesh.templates[0])->bsrf_rise = rise;
        // A new control for each value, so that no scale is carried over from the one before.
        BasreliefControl control;
        control.addObject(mesh.templates[0]);
        showWindow(&control, QSize(320, 26));
        const RiseControl *bar = control.riseAdvancedControl->riseControl;
        EXPECT_TRUE(std::isfinite(bar->maximum())) << rise;
        const int x = bar->riseButton->x();
        // The handle may stand outside the bar, but by no more than one bar width: for a width of
        // 200, x stays between -200 and 400. NaN or infinity turned into a pixel position would
        // not be bounded like this.
        EXPECT_TRUE(x >= -bar->width() && x <= 2 * bar->width()) << rise;
        savePageGrab(&control, QStringLiteral("basrelief-damaged.png"));
    }
    // Loading must not replace the damaged values, so the stack is still empty after all four.
    EXPECT_EQ(recording.stack()->count(), 0);
}
