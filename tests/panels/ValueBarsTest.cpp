/*
 * Checks the dash, threshold and rise bars, alone and inside the panels that pair them with text
 * edits. A drag or a committed text changes the bar's value, the panel brings its edit into line
 * and reports one finished edit; input that is refused or changes nothing is not reported. Many
 * cases aim at the ends of the scale and at empty or non-finite ranges, where working out a handle
 * position would divide by zero or yield no number.
 */
#include "panels/DashControl.h"
#include "panels/RiseControl.h"
#include "panels/ThresholdControl.h"

#include "WidgetControlsSupport.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QSignalSpy>

#include <cmath>
#include <limits>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ValueBarsTestFile {

namespace {

// Selecting everything first makes the keys replace the old text. Return is what commits the edit,
// and characters the field refuses are simply missing from the result.
void typeAndLeave(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

TEST(DashAdvancedControl, DragStopsAtBothEndsAndTheEditsFollow)
{
    DashAdvancedControl control;
    showWindow(&control, QSize(300, 26));
    control.setValues(2, 8);
    DashControl *bar = control.dashControl;
    QSignalSpy started(&control, &DashAdvancedControl::editingStarted);
    QSignalSpy done(&control, &DashAdvancedControl::editingFinished);
    // A drag by the whole width overshoots from any starting point, so the value has to stop at
    // the maximum of 8.
    dragBy(bar->valueButton, bar->width());
    EXPECT_EQ(bar->value(), 8);
    EXPECT_EQ(control.minEdit->text(), QStringLiteral("8"));
    // The handle needs 18 pixels, so at the maximum its left edge stands that far from the right
    // end.
    EXPECT_EQ(bar->valueButton->x(), bar->width() - 18);
    dragBy(bar->valueButton, -2 * bar->width());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(control.minEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(control.maxEdit->text(), QStringLiteral("8"));
    EXPECT_EQ(started.count(), 2);
    EXPECT_EQ(done.count(), 2);
}

TEST(DashAdvancedControl, EditsTakeOrderedChangedPairsOnly)
{
    DashAdvancedControl control;
    showWindow(&control, QSize(300, 26));
    control.setValues(1, 4);
    QSignalSpy done(&control, &DashAdvancedControl::editingFinished);
    // 6 is above the maximum of 4, so the pair is refused and the bar keeps 1. Typing 1 next
    // matches what the bar holds, so that is not reported either.
    typeAndLeave(control.minEdit, QStringLiteral("6"));
    EXPECT_EQ(done.count(), 0) << "a minimum above the maximum";
    EXPECT_EQ(control.dashControl->value(), 1);
    typeAndLeave(control.minEdit, QStringLiteral("1"));
    EXPECT_EQ(done.count(), 0) << "nothing changed";
    typeAndLeave(control.maxEdit, QStringLiteral("12.5"));
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(control.dashControl->maximum(), 12.5);
    // The other field keeps the number whole: no mask cuts it on the next edit.
    typeAndLeave(control.minEdit, QStringLiteral("0.125"));
    EXPECT_EQ(done.count(), 2);
    EXPECT_EQ(control.dashControl->value(), 0.125);
    EXPECT_EQ(control.dashControl->maximum(), 12.5);
    // Three digits must also come through uncut.
    control.setValues(255, 255);
    EXPECT_EQ(control.maxEdit->text(), QStringLiteral("255"));
}

// The field filters while typing: a minus sign or an "e" is not accepted, so "-3" cannot become a
// negative number nor "1e400" an overflowing one. The text is checked before any commit.
TEST(DashAdvancedControl, EditsRefuseWhatIsNotANonNegativeNumber)
{
    DashAdvancedControl control;
    showWindow(&control, QSize(300, 26));
    control.setValues(1, 4);
    for (const char *text : {"-", "-3", "1e400", "abc"}) {
        control.minEdit->setFocus();
        control.minEdit->selectAll();
        QTest::keyClick(control.minEdit, Qt::Key_Backspace);
        QTest::keyClicks(control.minEdit, QLatin1String(text));
        EXPECT_FALSE(control.minEdit->text().contains(QLatin1Char('-'))) << text;
        EXPECT_FALSE(control.minEdit->text().contains(QLatin1Char('e'))) << text;
    }
    // Fifty nines are about 1e50, far more than a dash needs but still finite as a double; the
    // maximum must be finite whether or not the field takes all the digits.
    const QString digits(50, QLatin1Char('9'));
    typeAndLeave(control.maxEdit, digits);
    EXPECT_TRUE(std::isfinite(control.dashControl->maximum()));
}

TEST(DashControl, ZeroMaximumPutsTheHandleAtTheLeftEnd)
{
    DashAdvancedControl control;
    control.setColor(Qt::blue);
    showWindow(&control, QSize(300, 26));
    DashControl *bar = control.dashControl;
    // Value over maximum is infinite for 3/0 and not a number for 0/0 and NaN/5. Converting such a
    // result to int is undefined in C++, so these must be caught before the handle is placed.
    // 2/infinity is plainly 0.
    const struct
    {
        double value;
        double maximum;
    } cases[] = {{3, 0},
                 {0, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 5},
                 {2, std::numeric_limits<double>::infinity()}};
    for (const auto &c : cases) {
        control.setValues(c.value, c.maximum);
        EXPECT_EQ(bar->valueButton->x(), 0) << c.value << " " << c.maximum;
    }
    control.setValues(3, 0);
    // The range is empty, so dragging brings the value of 3 down to 0, the only value left in it.
    dragBy(bar->valueButton, 40);
    EXPECT_EQ(bar->value(), 0);
    saveGrab(bar, QStringLiteral("dash-zero-maximum.png"));
    // Typing "0.00" in both edits gives the same empty range.
    typeAndLeave(control.maxEdit, QStringLiteral("0.00"));
    typeAndLeave(control.minEdit, QStringLiteral("0.00"));
    EXPECT_EQ(bar->valueButton->x(), 0);
}

TEST(DashControl, DottedBarHasNoFill)
{
    DashControl bar;
    bar.setColor(Qt::red);
    showWindow(&bar, QSize(200, 18));
    QImage image = bar.grab().toImage();
    // A third of the way along the scale at half its height, a point the solid fill covers and a
    // dotted bar must leave clear.
    const int y = bar.scaleWidget->y() + bar.scaleWidget->height() / 2;
    const int x = bar.scaleWidget->x() + bar.scaleWidget->width() / 3;
    EXPECT_EQ(QColor(image.pixel(x, y)), QColor(Qt::red));
    bar.setDotted(true);
    image = bar.grab().toImage();
    saveGrab(&bar, QStringLiteral("dash-dotted.png"));
    EXPECT_NE(QColor(image.pixel(x, y)), QColor(Qt::red));
    int reddish = 0;
    // The whole row is scanned, since a single pixel could miss remaining colour elsewhere on the
    // bar.
    for (int i = 0; i < image.width(); ++i)
        reddish += QColor(image.pixel(i, y)).red() > 200 && QColor(image.pixel(i, y)).green() < 60;
    EXPECT_EQ(reddish, 0);
}

TEST(ThresholdAdvancedControl, ScaleClickFlipsButAReleaseAfterADragDoesNot)
{
    ThresholdAdvancedControl control;
    showWindow(&control, QSize(280, 26));
    ThresholdControl *bar = control.thresholdControl;
    bar->setInverted(false);
    QSignalSpy changed(&control, &ThresholdAdvancedControl::valueChanged);
    QSignalSpy done(&control, &ThresholdAdvancedControl::editingFinished);
    QWidget *scale = bar->scaleWidget;
    QTest::mouseClick(scale->window()->windowHandle(), Qt::LeftButton, {},
                      inWindow(scale, QPoint(scale->width() * 4 / 5, 2)));
    EXPECT_TRUE(bar->isInverted());
    EXPECT_EQ(scale->toolTip(), QStringLiteral("Dashed line on dark"));
    // Only the start of the style is compared: once inverted, the gradient begins with the white
    // stop.
    EXPECT_TRUE(scale->styleSheet().startsWith(
        QStringLiteral("QWidget{background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, "
                       "y2:0, stop:0 rgba(255, 255, 255, 100)")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(done.count(), 1);

    const int before = bar->value();
    dragBy(bar->thresholdButton, 30);
    EXPECT_TRUE(bar->isInverted());
    // A pixel is worth 255 / width steps, and the sum is cut to a whole number and held at 255. On
    // a bar 200 wide, a drag of 30 from 128 gives 128 + 38.25, so 166.
    EXPECT_EQ(bar->value(), std::min(255, int(before + 30 * 255.0 / bar->width())));
    EXPECT_EQ(control.thresholdEdit->text(), QString::number(bar->value()));
    EXPECT_EQ(done.count(), 2);
}

TEST(ThresholdAdvancedControl, TypedThresholdIsTakenAsTyped)
{
    ThresholdAdvancedControl control;
    showWindow(&control, QSize(280, 26));
    QSignalSpy done(&control, &ThresholdAdvancedControl::editingFinished);
    // A new control already holds 128, so typing it again is no change and is not reported.
    typeAndLeave(control.thresholdEdit, QStringLiteral("128"));
    EXPECT_EQ(done.count(), 0);
    typeAndLeave(control.thresholdEdit, QStringLiteral("40"));
    EXPECT_EQ(control.value(), 40);
    EXPECT_EQ(done.count(), 1);
}

// A value above the maximum is not clamped; the scale grows instead, here from 5 to 14. The scale
// runs from -maximum to +maximum, so 9 sits at (9 + 14) / 28 of the span: 155 of 189 pixels at a
// width of 200.
TEST(RiseControl, ValueBeyondTheMaximumWidensTheScale)
{
    RiseControl bar;
    showWindow(&bar, QSize(200, 20));
    bar.setMaximum(5);
    bar.setValue(9);
    EXPECT_EQ(bar.maximum(), 14);
    const double span = bar.width() - 11;
    EXPECT_EQ(bar.riseButton->x(), int(span * 23 / 28));

    bar.setMaximum(3);
    EXPECT_EQ(bar.maximum(), 14) << "a maximum below the value is refused";
    // With the value down at 2, a maximum of 3 is accepted. The handle still stays at its place on
    // the old scale, (2 + 14) / 28 of the span, although 2 on a scale of 3 belongs further right.
    bar.setValue(2);
    const int x = bar.riseButton->x();
    bar.setMaximum(3);
    EXPECT_EQ(bar.maximum(), 3);
    EXPECT_EQ(bar.riseButton->x(), x) << "no relayout until the next one";
}

TEST(RiseControl, ZeroMaximumDrawsFlatWithTheHandleLeft)
{
    RiseControl bar;
    bar.setColor(Qt::black);
    showWindow(&bar, QSize(200, 20));
    // The order gets both numbers to zero: a maximum below the value is refused, so the value goes
    // under zero first, and setting it to 0 afterwards does not widen the scale.
    bar.setValue(-1);
    bar.setMaximum(0);
    bar.setValue(0);
    EXPECT_EQ(bar.maximum(), 0);
    // The position would be 0/0 here; the handle goes to the left end, not to the middle where
    // zero otherwise sits.
    EXPECT_EQ(bar.riseButton->x(), 0);
    saveGrab(&bar, QStringLiteral("rise-zero-maximum.png"));
    dragBy(bar.riseButton, 30);
    EXPECT_EQ(bar.value(), 0);
    bar.setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(bar.riseButton->x(), 0);
}

// The edit stops at 10 while the bar keeps the 12 it was given, so the two differ until the edit
// is committed. Return without typing then writes the shown 10 to the bar and counts as one edit.
TEST(RiseAdvancedControl, TwelveShowsAsTenAndLeavingSetsTen)
{
    RiseAdvancedControl control;
    showWindow(&control, QSize(220, 23));
    QSignalSpy done(&control, &RiseAdvancedControl::editingFinished);
    control.setValue(12);
    EXPECT_EQ(control.riseEdit->text(), QStringLiteral("10.00"));
    EXPECT_EQ(control.riseControl->value(), 12);
    control.riseEdit->setFocus();
    QTest::keyClick(control.riseEdit, Qt::Key_Return);
    EXPECT_EQ(control.riseControl->value(), 10);
    EXPECT_EQ(done.count(), 1);
}

TEST(RiseAdvancedControl, DragStaysWithinTheRange)
{
    RiseAdvancedControl control;
    showWindow(&control, QSize(220, 23));
    RiseControl *bar = control.riseControl;
    dragBy(bar->riseButton, 3 * bar->width());
    EXPECT_EQ(bar->value(), bar->maximum());
    // Twice as far as the first drag, as it must cross the whole scale from the right end. The
    // edit then reads -5, the negative of the default maximum.
    dragBy(bar->riseButton, -6 * bar->width());
    EXPECT_EQ(bar->value(), -bar->maximum());
    EXPECT_EQ(control.riseEdit->value(), -5);
}

} // namespace ValueBarsTestFile
