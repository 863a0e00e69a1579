/*
 * Checks the picker button, the popup's swatch grid and the colour dialog reached from it. The
 * fixture fills the palette before each of its tests, and those that need the popup on screen open
 * it by clicking the button. Whether a colour comes from a click, a key, the dialog or a direct
 * call, it has to end up as the current colour with a single colorChanged. Dialog tests queue
 * their answer first, because the call that opens the dialog returns only once it is closed.
 */
#include "panels/ColorPicker.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The colour picker as its users build it (16 columns, dialog on, palette filled), shown on the
// display and driven by mouse and keys.

namespace {

class ColorPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialog tests look for a QColorDialog among the application's own windows and drive
        // it; a native dialog could not be answered that way.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        picker.insertPaletteColors();
    }

    ColorPickerPopup *popup() const { return picker.popup(); }
    // Where in the grid the widget is, as (row, column); (-1, -1) when it is not in the grid.
    QPair<int, int> cellOf(QWidget *widget) const
    {
        int index = popup()->gridLayout()->indexOf(widget);
        if (index < 0)
            return {-1, -1};
        int row, column, rowSpan, columnSpan;
        popup()->gridLayout()->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        return {row, column};
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // The button must be on screen before it is clicked. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void openPopup()
    {
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        QTest::mouseClick(&picker, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup()));
    }

    QtColorPicker picker{nullptr, 16, true};
};

// The first swatch added becomes the current colour without a signal; the second one leaves it
// alone.
TEST(ColorPickerNewTest, BlackUntilFirstSwatch)
{
    QtColorPicker picker(nullptr, 16, true);
    EXPECT_EQ(picker.text(), QStringLiteral("Black"));
    EXPECT_EQ(picker.currentColor(), QColor(Qt::black));
    QSignalSpy changed(&picker, &QtColorPicker::colorChanged);
    picker.addSwatch(QColor(0x12, 0x34, 0x56), QStringLiteral("First"));
    picker.addSwatch(QColor(0x65, 0x43, 0x21), QStringLiteral("Second"));
    EXPECT_EQ(picker.currentColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(picker.text(), QStringLiteral("First"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ColorPickerTest, PaletteFillsSixteenColumns)
{
    const auto &swatches = popup()->swatches();
    // 121 = 7 * 16 + 9: seven full rows and nine swatches in row 7, which leaves cell (7, 9) to
    // the dialog button.
    ASSERT_EQ(swatches.size(), 121);
    EXPECT_EQ(picker.currentColor(), QColor(QStringLiteral("#ff0000")));
    EXPECT_EQ(picker.text(), QStringLiteral("RGB Red"));
    bool anyMarked = false;
    for (int i = 0; i < swatches.size(); ++i) {
        EXPECT_NE(swatches[i]->text(), QStringLiteral("Darker Magenta Red"));
        // Swatches fill the grid row by row: number 18 is at row 1, column 2.
        EXPECT_EQ(cellOf(swatches[i]), qMakePair(i / 16, i % 16)) << i;
        anyMarked = anyMarked || swatches[i]->isMarked();
    }
    // Filling makes the first swatch current but marks none; a mark comes with a pick.
    EXPECT_FALSE(anyMarked);
    EXPECT_EQ(swatches.first()->toolTip(), QStringLiteral("RGB Red"));
    EXPECT_EQ(swatches.last()->text(), QStringLiteral("Darker Warm Brown"));
    ASSERT_TRUE(popup()->moreButton());
    EXPECT_EQ(cellOf(popup()->moreButton()), qMakePair(7, 9));
    EXPECT_EQ(popup()->widgetAt(7, 9), popup()->moreButton());
}

TEST_F(ColorPickerTest, CustomColourAddsOneSwatchAndEmitsOnce)
{
    QSignalSpy changed(&picker, &QtColorPicker::colorChanged);
    // Neither the colour already current nor an invalid one counts as a change.
    picker.setCurrentColor(picker.currentColor());
    picker.setCurrentColor(QColor());
    EXPECT_EQ(changed.count(), 0);

    const QColor custom(0x10, 0x20, 0x30);
    picker.setCurrentColor(custom);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QColor>(), custom);
    ASSERT_EQ(popup()->swatches().size(), 122);
    EXPECT_EQ(popup()->swatches().last()->text(), QStringLiteral("Custom"));
    EXPECT_EQ(picker.text(), QStringLiteral("Custom"));
    EXPECT_EQ(picker.currentColor(), custom);
    // 122 swatches are 7 * 16 + 10, so the button has moved from column 9 to column 10.
    EXPECT_EQ(cellOf(popup()->moreButton()), qMakePair(7, 10));

    picker.setCurrentColor(custom);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(popup()->swatches().size(), 122);

    // A second unknown colour gets a swatch of its own under the same label: swatches are told
    // apart by colour, not by text.
    picker.setCurrentColor(QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(popup()->swatches().size(), 123);
    EXPECT_EQ(popup()->swatches().last()->text(), QStringLiteral("Custom"));

    // A palette colour is found, not added again.
    picker.setCurrentColor(QColor(QStringLiteral("#00a65b")));
    EXPECT_EQ(picker.text(), QStringLiteral("CMYK Green"));
    EXPECT_EQ(popup()->swatches().size(), 123);
}

TEST_F(ColorPickerTest, ColorDialogPropertyKeepsMoreButton)
{
    EXPECT_TRUE(picker.property("colorDialog").toBool());
    picker.setProperty("colorDialog", false);
    EXPECT_FALSE(picker.hasColorDialog());
    EXPECT_TRUE(popup()->moreButton());
    // The button depends on the constructor argument alone: switching the property later neither
    // removes it above nor adds it here.
    QtColorPicker plain(nullptr, 16, false);
    plain.insertPaletteColors();
    EXPECT_FALSE(plain.popup()->moreButton());
    plain.setColorDialog(true);
    EXPECT_FALSE(plain.popup()->moreButton());
    EXPECT_EQ(plain.popup()->widgetAt(7, 9), nullptr);
}

TEST_F(ColorPickerTest, ClickOnSwatchPicksItAndClosesPopup)
{
    QSignalSpy changed(&picker, &QtColorPicker::colorChanged);
    openPopup();
    EXPECT_TRUE(picker.isChecked());
    // Grabbed before the click, which closes the popup.
    popup()->grab().save(
        testArtifactPath(QStringLiteral("colour-picker"), QStringLiteral("popup.png")));
    // Swatch 18 is at row 1, column 2, away from the current colour at (0, 0).
    ColorPickerItem *green = popup()->swatches().at(18);
    QTest::mouseClick(green, Qt::LeftButton);
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_FALSE(picker.isChecked());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(picker.currentColor(), QColor(QStringLiteral("#00a65b")));
    EXPECT_EQ(picker.text(), QStringLiteral("CMYK Green"));
    EXPECT_TRUE(green->isMarked());
    EXPECT_EQ(popup()->lastPicked(), green->color());

    // The swatch painted on the button is the new colour.
    const QImage button = picker.grab().toImage();
    EXPECT_EQ(QColor(button.pixel(3, 3)), QColor(QStringLiteral("#00a65b")));
}

TEST_F(ColorPickerTest, KeysMoveThroughTheGrid)
{
    openPopup();
    // The focused widget is looked up again at each press, so keys follow the focus as it moves.
    auto key = [&](Qt::Key k) { QTest::keyClick(focused(), k); };
    auto at = [&](int row, int column) { return popup()->widgetAt(row, column); };

    // The current colour's swatch has the focus on opening.
    EXPECT_EQ(focused(), at(0, 0));
    // There is no row above, so Up goes to the first cell instead of staying in column 5; Left has
    // nowhere to go from there.
    at(0, 5)->setFocus();
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), at(0, 0));
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), at(0, 0));

    // The last swatch; the dialog button follows it at (7, 9).
    at(7, 8)->setFocus();
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), popup()->moreButton());

    // The cell below, (7, 12), is empty, so Down falls back to the dialog button.
    at(6, 12)->setFocus();
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), popup()->moreButton());

    // Left from the first column wraps to the end of the row above, and Right wraps back.
    at(1, 0)->setFocus();
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), at(0, 15));
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), at(1, 0));

    QSignalSpy changed(&picker, &QtColorPicker::colorChanged);
    // Return picks the swatch with the focus, here (1, 0), which is number 16.
    key(Qt::Key_Return);
    EXPECT_FALSE(popup()->isVisible());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(picker.text(), QStringLiteral("CMYK Red"));
}

TEST_F(ColorPickerTest, EscapeClosesWithoutChange)
{
    QSignalSpy changed(&picker, &QtColorPicker::colorChanged);
    openPopup();
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_FALSE(picker.isChecked());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ColorPickerTest, ColourDialogAddsCustomSwatch)
{
    const QColor chosen(0x11, 0x88, 0x44);
    QSignalSpy changed(&picker, &QtColorPicker::colorChanged);
    bool answered = false;
    // The dialog runs modally: answer it from the event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        // Without a dialog the flag stays false, and the assertion after the call reports it.
        if (!dialog)
            return;
        dialog->setCurrentColor(chosen);
        dialog->accept();
        answered = true;
    });
    // Blocks in the dialog's own event loop, where the timer queued above fires. The lambda
    // captures locals by reference, which is fine as they outlive this call.
    popup()->getColorFromDialog();
    ASSERT_TRUE(answered);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(picker.currentColor(), chosen);
    EXPECT_EQ(picker.text(), QStringLiteral("Custom"));
    EXPECT_EQ(popup()->swatches().size(), 122);

    // A cancelled dialog changes nothing.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    popup()->getColorFromDialog();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(popup()->swatches().size(), 122);
}

TEST_F(ColorPickerTest, ButtonSwatchShowsTransparencyAndCross)
{
    // Fixed sizes keep the pixel positions read below on known parts of the swatch.
    picker.setIconSize(QSize(20, 20));
    picker.resize(40, 22);
    picker.setCurrentColor(QColor(0, 0, 255, 128));
    QImage image = picker.grab().toImage();
    // Half-transparent blue over the checkerboard: the white and grey squares show through.
    EXPECT_NE(image.pixel(2, 2), image.pixel(10, 2));
    // Half-transparent blue over white gives about (127, 127, 255), and over grey both channels
    // drop by the same amount, so blue stays ahead of red on either square.
    EXPECT_GT(qBlue(image.pixel(2, 2)), qRed(image.pixel(2, 2)));

    // Unlike an invalid QColor, this is a valid colour with zero alpha, so it is accepted and
    // becomes current.
    picker.setCurrentColor(Qt::transparent);
    image = picker.grab().toImage();
    image.save(
        testArtifactPath(QStringLiteral("colour-picker"), QStringLiteral("transparent.png")));
    EXPECT_EQ(QColor(image.pixel(10, 2)), QColor(Qt::white));
    // The bounds are loose enough to accept a cross pixel blended with the squares behind it.
    const QColor onCross(image.pixel(10, 10));
    EXPECT_GT(onCross.red(), 150);
    EXPECT_LT(onCross.green(), 120);
}

TEST_F(ColorPickerTest, PopupStaysOnTheDesktop)
{
    const QRect desktop = QApplication::desktop()->geometry();
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    // Leaves some 10 pixels to the right and 5 below, too little for the popup to open at the
    // button's corner.
    picker.move(desktop.width() - 10, desktop.bottom() - 5);
    // Gives the window system time to apply the move before the popup takes its position from the
    // button.
    QTest::qWait(20);
    QTest::mouseClick(&picker, Qt::LeftButton);
    const QSize hint = popup()->sizeHint();
    // The popup is pushed back by its full size: with a desktop 1920 wide and a hint of 200 it
    // starts at x = 1720.
    EXPECT_EQ(popup()->pos().x(), desktop.width() - hint.width());
    EXPECT_EQ(popup()->pos().y(), desktop.bottom() - hint.height());
    QTest::keyClick(focused(), Qt::Key_Escape);
}

TEST_F(ColorPickerTest, MoreButtonOpensTheDialogFromTheKeyboard)
{
    openPopup();
    popup()->widgetAt(7, 8)->setFocus();
    QTest::keyClick(focused(), Qt::Key_Right);
    ASSERT_EQ(focused(), popup()->moreButton());
    const QColor chosen(0x22, 0x44, 0x66);
    bool asked = false;
    // Must be queued before Space is pressed, since that key press does not return until the
    // dialog is closed.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->setCurrentColor(chosen);
            dialog->accept();
        }
    });
    QSignalSpy changed(&picker, &QtColorPicker::colorChanged);
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_TRUE(asked);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(picker.currentColor(), chosen);
    // The new swatch takes the cell the button had; the button moves one on.
    EXPECT_EQ(cellOf(popup()->swatches().last()), qMakePair(7, 9));
    EXPECT_EQ(cellOf(popup()->moreButton()), qMakePair(7, 10));
}

TEST_F(ColorPickerTest, ReleaseOutsideThePopupClosesIt)
{
    openPopup();
    // A release inside the popup but on no swatch keeps it open; the second one lies 20 pixels
    // beyond its far corner.
    QTest::mouseRelease(popup(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(popup()->isVisible());
    QTest::mouseRelease(popup(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(popup()->width() + 20, popup()->height() + 20));
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_FALSE(picker.isChecked());
}

} // namespace
