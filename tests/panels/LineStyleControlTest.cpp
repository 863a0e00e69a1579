/*
 * Drives the line style control with real key presses and checks what reaches the stroke
 * templates, the undo stack and the editingFinished signal. The fixture builds three templates but
 * adds only the first two to the control, so the third shows whether an edit leaks to a template
 * that was not added. Edits are expected to write at once, while the moment they count as finished
 * depends on the box and the entry. The loading tests build their own mesh, because the stored
 * values must be in place before addObject.
 */
#include "panels/LineStyleControl.h"

#include "WidgetControlsSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

#include <functional>

namespace {

struct StyleFixture : ::testing::Test
{
    void SetUp() override
    {
        // Zeroed before addObject, so that both boxes start on known values and choosing entry 1
        // is a real change. The curvature and cup fields keep the values they were created with.
        for (const vxGraphics &t : mesh.templates) {
            templ(t)->null_tails_count = 0;
            templ(t)->smooth_width = 0;
        }
        control.addObject(mesh.templates[0]);
        control.addObject(mesh.templates[1]);
        showWindow(&control, QSize(320, 28));
    }

    // Chooses an entry with the keyboard, as a user does on a focused box.
    void choose(QComboBox *box, int index)
    {
        // The box needs the focus first, and index must be an existing entry: Down stops at the
        // last one, so a larger index would keep the loop below running forever.
        box->setFocus();
        // One key for the ends, so that no entry in between is chosen on the way.
        if (index == box->count() - 1)
            QTest::keyClick(box, Qt::Key_End);
        else if (index == 0)
            QTest::keyClick(box, Qt::Key_Home);
        // In an editable QComboBox, Home and End move the text cursor and not the entry, so these
        // loops do the stepping there. They end at once when the key above already reached the
        // entry.
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
    }

    // The order matters: the mesh takes a reference to the recording, and the control comes last
    // so that it is destroyed while the templates still exist.
    RecordingCanvas recording;
    TemplateMesh mesh{recording, 3};
    LineStyleControl control;
};

} // namespace

TEST_F(StyleFixture, TerminalsNoWritesZeroAndFinishes)
{
    // Entry 1 comes first so that the later choice of entry 0 is a real change. The spy is created
    // in between and counts only the way back.
    choose(control.terminalsBox, 1);
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    choose(control.terminalsBox, 0);
    EXPECT_EQ(templ(mesh.templates[0])->null_tails_count, 0);
    EXPECT_EQ(templ(mesh.templates[1])->null_tails_count, 0);
    EXPECT_FALSE(control.terminalsBox->isEditable());
    EXPECT_EQ(done.count(), 1);
}

TEST_F(StyleFixture, SecondEntryWritesOneAndWaitsForReturn)
{
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    choose(control.terminalsBox, 1);
    EXPECT_EQ(templ(mesh.templates[0])->null_tails_count, 1);
    EXPECT_EQ(templ(mesh.templates[1])->null_tails_count, 1);
    // The third template was never added to the control, so it keeps its zero.
    EXPECT_EQ(templ(mesh.templates[2])->null_tails_count, 0);
    EXPECT_TRUE(control.terminalsBox->isEditable());
    // Entry 1 makes the box editable for a typed number, so the edit stays open until Return or
    // Enter.
    EXPECT_EQ(done.count(), 0);
    // One step covers both templates. The assertion stops the test here because command(0) is null
    // on an empty stack.
    ASSERT_EQ(recording.stack()->count(), 1);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("edit style"));
    EXPECT_EQ(recording.stack()->command(0)->id(), 14);

    QTest::keyClick(control.terminalsBox, Qt::Key_Return);
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(control.terminalsBox->hasFocus());
    // Return gave up the focus, so the box needs it again before the keypad's Enter is tried.
    control.terminalsBox->setFocus();
    QTest::keyClick(control.terminalsBox, Qt::Key_Enter);
    EXPECT_EQ(done.count(), 2);
}

// The terminals and the smoothing box take typed numbers the same way.
TEST_F(StyleFixture, TypingAppliesEveryWholeNumber)
{
    const struct
    {
        QComboBox *box;
        // Returns double for both fields, so that one set of comparisons serves both boxes.
        std::function<double(const vxGraphics &)> stored;
    } cases[] = {
        {control.terminalsBox, [](const vxGraphics &t) { return templ(t)->null_tails_count; }},
        {control.smoothThicknessBox,
         [](const vxGraphics &t) { return double(templ(t)->smooth_width); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        // Without entry 1 the box is not editable and lineEdit() is null. The step this pushes is
        // already part of the count taken next.
        choose(c.box, 1);
        const int before = recording.stack()->count();
        QLineEdit *line = c.box->lineEdit();
        ASSERT_TRUE(line);
        c.box->setFocus();
        line->selectAll();
        QTest::keyClick(c.box, Qt::Key_Backspace);
        EXPECT_EQ(recording.stack()->count(), before) << "an empty text is no number";
        QTest::keyClick(c.box, Qt::Key_1);
        EXPECT_EQ(c.stored(mesh.templates[0]), 1);
        QTest::keyClick(c.box, Qt::Key_2);
        EXPECT_EQ(c.stored(mesh.templates[0]), 12);
        EXPECT_EQ(c.stored(mesh.templates[1]), 12);
        EXPECT_EQ(c.stored(mesh.templates[2]), 0);
        // "1" and "12" are written one after the other as two separate steps; the second does not
        // merge into the first.
        EXPECT_EQ(recording.stack()->count(), before + 2);
        // The letter stays visible in the text, but "12a" is no number, so the stored 12 and the
        // step count stay.
        QTest::keyClick(c.box, Qt::Key_A);
        EXPECT_EQ(line->text(), QStringLiteral("12a"));
        EXPECT_EQ(c.stored(mesh.templates[0]), 12);
        EXPECT_EQ(recording.stack()->count(), before + 2);
    }
}

TEST_F(StyleFixture, CurvatureAndCupApplyAndFinishAtOnce)
{
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    choose(control.curvatureBox, 2);
    EXPECT_EQ(templ(mesh.templates[0])->width_mode, 2);
    choose(control.curveCup, 1);
    EXPECT_EQ(templ(mesh.templates[1])->curve_cup, 1);
    // Neither box waits for Return: two choices give two finishes and two steps. That needs
    // choose() to reach entry 2 without stopping at another entry, which would add one of each.
    EXPECT_EQ(done.count(), 2);
    EXPECT_EQ(recording.stack()->count(), 2);
    EXPECT_TRUE(templ(mesh.templates[0])->continuityDirty);
    // The third template may be dirty for another reason, so only a dirty flag together with a
    // written cup fails.
    EXPECT_FALSE(templ(mesh.templates[2])->continuityDirty && templ(mesh.templates[2])->curve_cup);
}

TEST(LineStyleControl, LoadShowsStoredNumbers)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    StrokesTemplateData *t = templ(mesh.templates[0]);
    t->width_mode = 1;
    t->curve_cup = 1;
    t->null_tails_count = 3;
    t->smooth_width = 7;
    LineStyleControl control;
    control.addObject(mesh.templates[0]);
    EXPECT_EQ(control.curvatureBox->currentIndex(), 1);
    EXPECT_EQ(control.curveCup->currentIndex(), 1);
    EXPECT_EQ(control.terminalsBox->currentText(), QStringLiteral("3"));
    EXPECT_TRUE(control.terminalsBox->isEditable());
    EXPECT_EQ(control.smoothThicknessBox->currentText(), QStringLiteral("7"));
    EXPECT_EQ(recording.stack()->count(), 0) << "loading writes nothing";
}

// A fractional value that other editors may store survives edits of the other boxes.
TEST(LineStyleControl, FractionalTerminalsSurviveOtherEdits)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    templ(mesh.templates[0])->null_tails_count = 2.5;
    // The curvature box has no entry for 7, so it shows no entry at all, index -1.
    templ(mesh.templates[0])->width_mode = 7;
    LineStyleControl control;
    control.addObject(mesh.templates[0]);
    showWindow(&control, QSize(320, 28));
    EXPECT_EQ(control.terminalsBox->currentText(), QStringLiteral("2.5"));
    EXPECT_EQ(control.curvatureBox->currentIndex(), -1);
    control.curveCup->setFocus();
    // One Down moves the cup from entry 0 to 1. If an edit wrote back every box, the 7 would be
    // lost to the box's -1.
    QTest::keyClick(control.curveCup, Qt::Key_Down);
    EXPECT_EQ(templ(mesh.templates[0])->curve_cup, 1);
    EXPECT_EQ(templ(mesh.templates[0])->null_tails_count, 2.5);
    EXPECT_EQ(templ(mesh.templates[0])->width_mode, 7);
}
