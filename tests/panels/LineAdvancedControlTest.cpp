/*
 * Drives the control that edits the break limits of one or more templates, and checks both what it
 * shows and what it writes back. A stored limit appears as its darkness, 255 minus the value, so
 * 127 shows as 128. Edits arrive by dragging a handle, typing in a box, clicking the strip or
 * choosing a style; the tests then read the template fields and the steps on the recording
 * canvas's undo stack. Two tests also run a render pass or a worker thread inside the tree, which
 * is why some reads take the DocumentGuard.
 */
#include "panels/LineAdvancedControl.h"
#include "panels/LineControl.h"

#include "WidgetControlsSupport.h"

#include "model/DocumentGuard.h"
#include "strokes/vStrokesProcessor.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QSignalSpy>
#include <QSpinBox>

#include <atomic>
#include <thread>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace LineAdvancedControlTestFile {

namespace {

constexpr QSize ControlSize(320, 28);

// Writes the fields directly, past the control and the history, so no step is recorded. The limits
// are not checked, which lets a test store values far outside 0 to 255.
void setLimits(const vxGraphics &t, int up, int down)
{
    templ(t)->uplimit = up;
    templ(t)->downlimit = down;
}

// Lowers the flags raised by earlier changes, so that a later needsRender() answers for what
// happened since.
void clearFlags(const vxGraphics &t)
{
    StrokesTemplateData *d = templ(t);
    d->baseDirty = d->basreliefDirty = d->continuityDirty = d->thicknessDirty = d->colorDirty =
        false;
}

// Selecting everything makes the keys replace the old number instead of adding to it, and Return
// ends the edit even when the number is the same.
void typeInto(QSpinBox *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Three templates get the same limits but only the first two are given to the control; the third
// shows that an edit stays within the added objects.
struct ContinuityFixture : ::testing::Test
{
    void SetUp() override
    {
        setLimits(mesh.templates[0], 127, 227);
        setLimits(mesh.templates[1], 127, 227);
        setLimits(mesh.templates[2], 127, 227);
        control.addObject(mesh.templates[0]);
        control.addObject(mesh.templates[1]);
        showWindow(&control, ControlSize);
    }

    LineControl *bar() const { return control.lineControl; }

    // The order of the members matters: the mesh is built on the recording canvas, and the
    // control, declared last, is destroyed before the templates it edits.
    RecordingCanvas recording;
    TemplateMesh mesh{recording, 3};
    LineAdvancedControl control;
};

} // namespace

TEST_F(ContinuityFixture, UpperHandleDragIsOneUndoableStepAndARenderRedrawsTheTemplates)
{
    vStrokesProcessor processor;
    processor.start();
    QObject receiver;
    int finished = 0;
    // The queued connection runs the lambda in the receiver's thread, which is this one, so the
    // plain counter needs no lock. It also means that the count moves only while events are
    // processed.
    QObject::connect(
        vEnvironment::instance(), &vEnvironment::renderingFinished, &receiver,
        [&finished](bool) { ++finished; }, Qt::QueuedConnection);
    // Takes the count from before the request and waits until it changes, for 20 seconds at most.
    // Each round processes events for up to 10 milliseconds, which is what delivers the signal.
    const auto waitForRender = [&finished](int before) {
        QElapsedTimer waited;
        waited.start();
        while (finished == before && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return finished > before;
    };
    // A first pass brings all templates up to date, so that a flag seen later comes from the drag.
    processor.onStartRendering(false);
    ASSERT_TRUE(waitForRender(0));
    {
        // The pass's flags are read as the GUI thread reads the tree: under the guard.
        DocumentGuard::Hold hold(DocumentGuard::Read);
        for (const vxGraphics &t : mesh.templates)
            ASSERT_FALSE(templ(t)->needsRender());
    }

    // The controller of the properties page asks for the render once the edit is applied.
    QObject::connect(&control.notifier, &PropertiesControlNotifier::editingFinished, &receiver,
                     [&processor](QWidget *) { processor.onStartRendering(false); });
    QSignalSpy started(&control.notifier, &PropertiesControlNotifier::editingStarted);
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    const int w = bar()->width();
    // The handle starts at 128 and 30 pixels add 30 * 255 / w. On a bar 320 wide that is 128 +
    // 23.9, cut to 151, and the stored limit becomes 255 - 151 = 104.
    const int expectedUp = 255 - int(128 + 30 * 255.0 / w);
    // Read before the drag, because the release asks for the render and its end could be counted
    // before the wait begins.
    const int rendersBefore = finished;

    QWindow *window = control.windowHandle();
    const QPoint start = inWindow(bar()->upButton, QPoint(5, 10));
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    EXPECT_EQ(started.count(), 0);
    QTest::mouseMove(window, start + QPoint(30, 0));
    EXPECT_EQ(started.count(), 1) << "the drag starts with the first move";
    EXPECT_EQ(done.count(), 0);
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(30, 0));
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(started.count(), 1);

    for (int i : {0, 1}) {
        EXPECT_EQ(templ(mesh.templates[i])->uplimit, expectedUp) << i;
        EXPECT_EQ(templ(mesh.templates[i])->downlimit, 227) << i;
    }
    EXPECT_EQ(templ(mesh.templates[2])->uplimit, 127);
    EXPECT_FALSE(templ(mesh.templates[2])->needsRender());
    // Two templates were changed, yet the drag is a single step, and the one undo() at the end
    // restores both.
    ASSERT_EQ(recording.stack()->count(), 1);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("edit break"));
    EXPECT_EQ(recording.stack()->command(0)->id(), 10);
    EXPECT_EQ(control.upEdit->value(), 255 - expectedUp);

    ASSERT_TRUE(waitForRender(rendersBefore));
    {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        for (const vxGraphics &t : mesh.templates)
            EXPECT_FALSE(templ(t)->needsRender()) << "the render took the edited templates' passes";
    }
    saveGrab(&control, QStringLiteral("continuity-after-drag.png"));

    recording.canvas->undo();
    EXPECT_EQ(templ(mesh.templates[0])->uplimit, 127);
    EXPECT_EQ(templ(mesh.templates[1])->uplimit, 127);
}

TEST_F(ContinuityFixture, StoredLimitsShowAsDarknessHandles)
{
    EXPECT_EQ(bar()->upValue(), 128);
    EXPECT_EQ(bar()->downValue(), 28);
    EXPECT_EQ(control.upEdit->value(), 128);
    EXPECT_EQ(control.downEdit->value(), 28);
    // The handle's left edge travels over the bar's width less 11 pixels. On a bar 320 wide the
    // span is 309, which puts the upper handle at 155 and the lower one at 33.
    const double span = bar()->width() - 11;
    EXPECT_EQ(bar()->upButton->x(), int(span * 128 / 255));
    EXPECT_EQ(bar()->downButton->x(), int(span * 28 / 255));
    EXPECT_EQ(bar()->downButton->toolTip(), QStringLiteral("Up threshold"));
    EXPECT_TRUE(bar()->upButton->toolTip().isEmpty());
}

TEST_F(ContinuityFixture, HandlesStopAtEachOther)
{
    // A drag by the bar's whole width overshoots, so the handle has to stop at the other one, at
    // 28.
    dragBy(bar()->upButton, -bar()->width());
    EXPECT_EQ(bar()->upValue(), bar()->downValue());
    EXPECT_EQ(templ(mesh.templates[0])->uplimit, templ(mesh.templates[0])->downlimit);
    // The starting values are put back first, so the second drag meets the upper handle at 128 and
    // not at 28.
    bar()->setValues(128, 28);
    dragBy(bar()->downButton, bar()->width());
    EXPECT_EQ(bar()->downValue(), 128);
}

TEST_F(ContinuityFixture, TypedLowerValueStopsAtTheUpperOne)
{
    bar()->setUpValue(150);
    typeInto(control.downEdit, QStringLiteral("200"));
    EXPECT_EQ(bar()->downValue(), 150);
    EXPECT_EQ(control.downEdit->value(), 150);
    for (int i : {0, 1}) {
        // Both handles stand at 150, so both stored limits are 255 - 150 = 105. The upper value
        // set from code and the typed lower one reach the templates in one step.
        EXPECT_EQ(templ(mesh.templates[i])->uplimit, 105);
        EXPECT_EQ(templ(mesh.templates[i])->downlimit, 105);
    }
    EXPECT_EQ(recording.stack()->count(), 1);
}

TEST_F(ContinuityFixture, LeavingAnEditUnchangedRecordsNothing)
{
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    // These are the numbers already shown for 127 and 227, so Return ends both edits without a
    // change.
    typeInto(control.upEdit, QStringLiteral("128"));
    typeInto(control.downEdit, QStringLiteral("28"));
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(recording.stack()->count(), 0);
}

TEST_F(ContinuityFixture, ScaleClickSwapsTheBreakSide)
{
    QWidget *scale = bar()->scaleWidget;
    EXPECT_EQ(scale->toolTip(), QStringLiteral("Break line on light"));
    // Clear of both handles (at about a half and a ninth of the strip).
    const QPoint middle(scale->width() * 4 / 5, scale->height() / 2);
    QTest::mouseClick(scale->window()->windowHandle(), Qt::LeftButton, {}, inWindow(scale, middle));
    EXPECT_TRUE(bar()->isBreakOnDark());
    EXPECT_EQ(scale->toolTip(), QStringLiteral("Break line on dark"));
    EXPECT_TRUE(templ(mesh.templates[0])->invert_cont);
    EXPECT_TRUE(templ(mesh.templates[1])->invert_cont);
    EXPECT_FALSE(templ(mesh.templates[2])->invert_cont);
    ASSERT_EQ(recording.stack()->count(), 1);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("edit break"));

    // The second click, at the same point, swaps the side back.
    QTest::mouseClick(scale->window()->windowHandle(), Qt::LeftButton, {}, inWindow(scale, middle));
    EXPECT_EQ(scale->toolTip(), QStringLiteral("Break line on light"));
    EXPECT_FALSE(templ(mesh.templates[0])->invert_cont);
}

TEST(LineAdvancedControl, KindWithoutBreakStylesKeepsMinusOne)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    templ(mesh.templates[0])->null_in_cut = -1;
    LineAdvancedControl control;
    control.addObject(mesh.templates[0]);
    showWindow(&control, ControlSize);
    EXPECT_FALSE(control.breakStyleBox->isEnabled());
    EXPECT_EQ(control.breakStyleBox->currentText(), QStringLiteral("---"));
    // The drag edits a limit only; writing the whole control back must not replace the -1 with
    // something taken from the disabled box.
    dragBy(control.lineControl->upButton, 20);
    EXPECT_EQ(templ(mesh.templates[0])->null_in_cut, -1);
    EXPECT_EQ(recording.stack()->count(), 1);
}

TEST(LineAdvancedControl, ChoosingABreakStyleIsOneStep)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 2);
    templ(mesh.templates[0])->null_in_cut = 1;
    templ(mesh.templates[1])->null_in_cut = 1;
    LineAdvancedControl control;
    control.addObject(mesh.templates[0]);
    control.addObject(mesh.templates[1]);
    showWindow(&control, ControlSize);
    ASSERT_EQ(control.breakStyleBox->count(), 2) << "the \"---\" entry is only for unknown styles";
    // The box's index is the stored style itself: 1 is shown at index 1, and one step up with the
    // key stores 0.
    EXPECT_EQ(control.breakStyleBox->currentIndex(), 1);
    control.breakStyleBox->setFocus();
    QTest::keyClick(control.breakStyleBox, Qt::Key_Up);
    EXPECT_EQ(templ(mesh.templates[0])->null_in_cut, 0);
    EXPECT_EQ(templ(mesh.templates[1])->null_in_cut, 0);
    EXPECT_EQ(recording.stack()->count(), 1);
}

TEST(LineAdvancedControl, DamagedLimitsShowClampedAndStayUntilEdited)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    // 255 minus the smallest int does not fit in an int, so the value has to be clamped before it
    // is turned into darkness. It becomes 0 and shows as 255, while 1000 becomes 255 and shows as
    // 0.
    setLimits(mesh.templates[0], std::numeric_limits<int>::min(), 1000);
    templ(mesh.templates[0])->null_in_cut = 9;
    // Cleared before the control sees the template, so the needsRender() check below proves that
    // showing damaged values marks nothing for rendering.
    clearFlags(mesh.templates[0]);
    LineAdvancedControl control;
    control.addObject(mesh.templates[0]);
    showWindow(&control, ControlSize);
    EXPECT_EQ(control.lineControl->upValue(), 255);
    EXPECT_EQ(control.lineControl->downValue(), 0);
    EXPECT_EQ(templ(mesh.templates[0])->uplimit, std::numeric_limits<int>::min());
    EXPECT_FALSE(templ(mesh.templates[0])->needsRender());
    EXPECT_EQ(recording.stack()->count(), 0);

    dragBy(control.lineControl->upButton, -30);
    EXPECT_GE(templ(mesh.templates[0])->uplimit, 0);
    EXPECT_LE(templ(mesh.templates[0])->uplimit, 255);
    // Only the upper handle was dragged, but the edit writes both limits, so the lower one is now
    // stored clamped.
    EXPECT_EQ(templ(mesh.templates[0])->downlimit, 255);
    EXPECT_EQ(templ(mesh.templates[0])->null_in_cut, 9) << "a style the box cannot show is kept";
}

TEST(LineAdvancedControl, BarPaintsTheStrokesColourBetweenTheHandles)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    setLimits(mesh.templates[0], 127, 227);
    templ(mesh.templates[0])->color_mode = 2;
    templ(mesh.templates[0])->color = 0xffff0000u;
    LineAdvancedControl control;
    control.addObject(mesh.templates[0]);
    showWindow(&control, ControlSize);
    LineControl *bar = control.lineControl;
    const QImage image = bar->grab().toImage();
    saveGrab(bar, QStringLiteral("continuity-red.png"));
    const int W = bar->scaleWidget->width();
    // The point halfway between the handles, in whole numbers: for a strip 309 wide, 309 * (128 +
    // 28) / 2 / 255 = 94, plus the 5 pixels the strip is inset.
    const int between = 5 + int(W * (bar->upValue() + bar->downValue()) / 2 / 255);
    const int y = bar->scaleWidget->y() + bar->scaleWidget->height() / 2;
    EXPECT_EQ(QColor(image.pixel(between, y)), QColor(Qt::red));
    // Nine tenths of the strip is a darkness of about 229, well beyond the upper handle at 128.
    const int outside = 5 + int(W * 0.9);
    EXPECT_NE(QColor(image.pixel(outside, y)), QColor(Qt::red));
}

// A render pass inside the tree when the user applies an edit is asked to break off, and the
// templates are written only once it has left.
TEST(LineAdvancedControl, ApplyWaitsForARunningPassToBreakOff)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    setLimits(mesh.templates[0], 127, 227);
    LineAdvancedControl control;
    control.addObject(mesh.templates[0]);
    showWindow(&control, ControlSize);

    std::atomic<bool> inside{false};
    std::atomic<bool> sawBreak{false};
    std::atomic<int> limitSeenAtExit{-1};
    StrokesTemplateData *t = templ(mesh.templates[0]);
    // The worker plays a pass that stays in the tree until it is asked to stop. It reads the limit
    // before it leaves, so a write made too early would show up in limitSeenAtExit.
    std::thread worker([&] {
        DocumentGuard::Session session;
        if (!session.enter())
            return;
        inside = true;
        while (!session.cancelled())
            std::this_thread::yield();
        sawBreak = true;
        limitSeenAtExit = t->uplimit;
        session.leave();
    });
    // The edit must not begin until the worker is inside. Otherwise apply() could be over before
    // the worker enters, and join() would wait for a cancel that never comes.
    while (!inside)
        std::this_thread::yield();
    control.lineControl->setUpValue(200);
    control.apply();
    // After the join the worker is gone, so the template can be read here without the guard; 200
    // on the bar is stored as 255 - 200 = 55.
    worker.join();
    EXPECT_TRUE(sawBreak);
    EXPECT_EQ(limitSeenAtExit.load(), 127) << "nothing was written while the pass was inside";
    EXPECT_EQ(t->uplimit, 55);
}

} // namespace LineAdvancedControlTestFile
