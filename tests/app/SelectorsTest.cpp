/*
 * Drives two widgets with synthetic mouse events and checks their signals, state and painted
 * pixels; anchorPoint and menuStyleSheet are checked by what they return. A point of the centre
 * selector is a byte whose high hex digit names the column and whose low digit the row, with 1, 2
 * and 4 for first, middle and last: 0x41 is right top. A press that opens the selector's popup
 * returns only after the popup has closed, so what must happen in the popup is scheduled with
 * onPopup beforehand.
 */
#include "app/YCenterSelector.h"
#include "app/YSelector.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Keeps the fraction of the position, which QTest::mouseClick would lose because it takes a
// QPoint, while the points lie on quarter pixels. sendEvent returns after the handler has run, so
// spies can be read at once.
void pressAt(QWidget *widget, const QPointF &pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos.toPoint()),
                      Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &press);
}

// A point is hit when |dx| + |dy| is at most 3.75. From (4.25, 4.25), the position (6.25, 6.00) is
// 2 + 1.75 = 3.75 away and hits, while (6.25, 6.01) is 3.76 away and answers 0, as does (12, 12)
// between the points.
TEST(CenterSelector, HitsWithinManhattanDistance)
{
    YCenterSelector selector;
    selector.resize(40, 40);
    // The inner rectangle is inset by 4.25: left top at (4.25, 4.25), centre at (20, 20).
    const struct
    {
        QPointF pos;
        TransformFrameControls hit;
    } cases[] = {
        {{4.25, 4.25}, 0x11},
        {{8.0, 4.25}, 0x11},
        {{4.25 + 2.0, 4.25 + 1.75}, 0x11},
        {{8.01, 4.25}, 0},
        {{6.25, 6.01}, 0},
        {{20, 20}, 0x22},
        {{35.75, 35.75}, 0x44},
        {{20, 35.75 - 3.75}, 0x24},
        {{20, 35.75 - 3.76}, 0},
        {{35.75, 20}, 0x42},
        {{12, 12}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(selector.pointAt(c.pos), c.hit) << c.pos.x() << "," << c.pos.y();
}

TEST(CenterSelector, PressSelectsAnotherPointOnly)
{
    YCenterSelector selector;
    selector.resize(40, 40);
    QSignalSpy spy(&selector, &YCenterSelector::signalCenterSelected);
    EXPECT_EQ(selector.center(), 0x22);

    selector.setCenter(0x14);
    EXPECT_EQ(selector.center(), 0x14);
    EXPECT_EQ(spy.size(), 0);

    pressAt(&selector, selector.pointPosition(0x14)); // already selected
    pressAt(&selector, QPointF(12, 12));              // between points
    EXPECT_EQ(spy.size(), 0);

    // The right top point is at (35.75, 4.25); a press at (32, 4.25) is exactly 3.75 away, the
    // last distance that hits.
    pressAt(&selector, selector.pointPosition(0x41) + QPointF(-3.75, 0));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0x41);
    EXPECT_EQ(selector.center(), 0x41);
}

TEST(CenterSelector, PaintsSelectedDotAndHollowPointsWhenDisabled)
{
    YCenterSelector selector;
    selector.resize(40, 40);
    selector.setCenter(0x11);
    const auto colourAt = [&selector](TransformFrameControls code) {
        const QImage image = selector.grab().toImage();
        // Positions are in widget units but the grabbed image is in device pixels: at a ratio of
        // 2, 4.25 becomes 8.5.
        return image.pixelColor(
            (selector.pointPosition(code) * image.devicePixelRatio()).toPoint());
    };
    EXPECT_EQ(colourAt(0x11), QColor("#606060"));
    EXPECT_EQ(colourAt(0x44), QColor("#ffffff"));
    selector.setEnabled(false);
    EXPECT_EQ(colourAt(0x11), QColor("#606060"));
    EXPECT_NE(colourAt(0x44), QColor("#ffffff"));
}

TEST(CenterSelector, HoverMarkClearsOnceTheCursorHasLeft)
{
    YCenterSelector selector;
    selector.resize(40, 40);
    selector.move(100, 100);
    selector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector));
    const QPointF at = selector.pointPosition(0x42);
    QMouseEvent move(QEvent::MouseMove, at, selector.mapToGlobal(at.toPoint()), Qt::NoButton,
                     Qt::NoButton, {});
    // The real cursor goes along with the synthetic event, since the later tick depends on where
    // the cursor is and not on the last event.
    QCursor::setPos(selector.mapToGlobal(at.toPoint()));
    QCoreApplication::sendEvent(&selector, &move);
    EXPECT_EQ(selector.hoveredPoint(), 0x42);
    // The cursor stays inside: the tick keeps the mark.
    QTest::qWait(150);
    EXPECT_EQ(selector.hoveredPoint(), 0x42);
    QCursor::setPos(selector.mapToGlobal(QPoint(200, 200)));
    QCoreApplication::sendEvent(&selector, &move); // the same point: no new tick
    // (0, 20) is 4.25 from the nearest point at (4.25, 20), beyond the 3.75 that still hits. No
    // event loop runs in between, so it is this event that clears the mark and not the tick.
    QMouseEvent elsewhere(QEvent::MouseMove, QPointF(0, 20), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&selector, &elsewhere);
    EXPECT_EQ(selector.hoveredPoint(), 0);
    // The mark is set again while the real cursor is already outside, so that only the tick is
    // left to clear it.
    QCoreApplication::sendEvent(&selector, &move);
    EXPECT_EQ(selector.hoveredPoint(), 0x42);
    QElapsedTimer waited;
    waited.start();
    while (selector.hoveredPoint() != 0 && waited.elapsed() < 5000)
        QTest::qWait(10);
    EXPECT_EQ(selector.hoveredPoint(), 0);
}

// The flip exchanges top and bottom only: 0x41 moves from (100, 0) to (100, 50), while 0x42 in the
// middle row is at (100, 25) even when flipped. Code 0, which names no point, gives the centre.
TEST(AnchorPoint, NamesThePointOfTheRectangle)
{
    const QRectF rect(0, 0, 100, 50);
    const struct
    {
        TransformFrameControls code;
        bool flip;
        QPointF point;
    } cases[] = {
        {0x41, false, {100, 0}}, {0x41, true, {100, 50}}, {0x11, false, {0, 0}},
        {0x14, false, {0, 50}},  {0x14, true, {0, 0}},    {0x22, false, {50, 25}},
        {0x24, false, {50, 50}}, {0x42, true, {100, 25}}, {0, false, {50, 25}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(anchorPoint(rect, c.code, c.flip), c.point) << c.code << " " << c.flip;
    EXPECT_EQ(anchorPoint(QRectF(10, 20, 30, 40), 0x44, false), QPointF(40, 60));
}

// Each channel of the separator is the background plus a quarter of its distance to the text
// colour: red 68 + (220 - 68) / 4 = 106, green 71 + 38 = 109, blue 81 + 38 = 119. An invalid
// QColor reads as black.
TEST(MenuStyleSheet, SeparatorLiesThreeQuartersTowardsTheBackground)
{
    const QString sheet = menuStyleSheet(QColor("#dcdfe9"), QColor("#444751"));
    EXPECT_TRUE(sheet.contains(QStringLiteral(
        "QMenu::separator{height: 1px;background: rgb(106, 109, 119);margin-top: 4px;")));
    EXPECT_TRUE(sheet.startsWith(
        QStringLiteral("QMenu::item {padding: 1px 12px 2px 16px; color: rgb(220, 223, 233); "
                       "background-color: rgb(68, 71, 81);")));
    EXPECT_TRUE(sheet.endsWith(QStringLiteral(
        "QMenu{padding: 4 0 4 0;color: rgb(220, 223, 233);background-color: rgb(68, 71, 81); "
        "}QMenu::item:disabled{ color: gray; }")));
    EXPECT_EQ(sheet.count(QStringLiteral("check_menu.png")), 5);
    EXPECT_TRUE(menuStyleSheet(QColor(), QColor(Qt::white))
                    .contains(QStringLiteral("color: rgb(0, 0, 0)")));
}

// Runs `step` on the popup once it is open, from inside its exec.
void onPopup(const std::function<void(QMenu *)> &step)
{
    // Started before the press, the timer fires in the popup's own event loop. The step is copied
    // because onPopup has returned by then; what the step captures by reference is still alive, as
    // the test is waiting inside the press. A failed ASSERT leaves only this lambda.
    QTimer::singleShot(50, [step] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        step(popup);
    });
}

struct SelectorFixture : ::testing::Test
{
    void SetUp() override
    {
        selector.setText(QStringLiteral("mm"));
        selector.resize(80, 20);
        selector.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector));
    }

    YSelector selector;
    QSignalSpy activated{&selector, &YSelector::actionActivated};
    QSignalSpy clicked{&selector, &YSelector::clicked};
    QSignalSpy closed{&selector, &YSelector::closed};
};

TEST_F(SelectorFixture, WithoutChoicesAClickIsOnlyAClick)
{
    QTest::mouseClick(&selector, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_EQ(activated.size(), 0);
}

TEST_F(SelectorFixture, OneChoiceIsChosenAtOnce)
{
    QAction only(QStringLiteral("cm"), nullptr);
    QSignalSpy triggered(&only, &QAction::triggered);
    selector.addAction(&only);
    QTest::mouseClick(&selector, Qt::LeftButton);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<QAction *>(), &only);
    EXPECT_EQ(triggered.size(), 1);
    EXPECT_EQ(clicked.size(), 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(SelectorFixture, TwoChoicesOpenThePopup)
{
    QAction first(QStringLiteral("mm"), nullptr), second(QStringLiteral("inch"), nullptr);
    selector.addActions({&first, &second});
    selector.setColors(QColor("#dcdfe9"), QColor("#444751"));
    int shown = 0;
    onPopup([&shown, &second](QMenu *popup) {
        ++shown;
        EXPECT_EQ(popup->actions().size(), 2);
        EXPECT_TRUE(popup->styleSheet().contains(QStringLiteral("rgb(106, 109, 119)")));
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(&second).center());
    });
    QTest::mousePress(&selector, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<QAction *>(), &second);
    EXPECT_EQ(selector.text(), QStringLiteral("inch"));

    // Without the automatic label the text stays.
    selector.setAutoLabel(false);
    onPopup([&first](QMenu *popup) {
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(&first).center());
    });
    QTest::mousePress(&selector, Qt::LeftButton);
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated.at(1).at(0).value<QAction *>(), &first);
    EXPECT_EQ(selector.text(), QStringLiteral("inch"));
}

// Only a release reaches the popup, as when the button goes down on the selector and up over an
// entry. The choice must come through exactly once and leave no popup open.
TEST_F(SelectorFixture, ReleaseAfterADragFromTheSelectorChoosesOnce)
{
    QAction first(QStringLiteral("mm"), nullptr), second(QStringLiteral("inch"), nullptr);
    QSignalSpy triggered(&second, &QAction::triggered);
    selector.addActions({&first, &second});
    onPopup([&second](QMenu *popup) {
        QTest::mouseRelease(popup, Qt::LeftButton, {}, popup->actionGeometry(&second).center());
    });
    QTest::mousePress(&selector, Qt::LeftButton);
    EXPECT_EQ(activated.size(), 1);
    EXPECT_EQ(triggered.size(), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(SelectorFixture, ExternalMenuChoosesOncePerOpening)
{
    QMenu external;
    QAction *entry = external.addAction(QStringLiteral("fine"));
    external.addAction(QStringLiteral("coarse"));
    selector.setMenu(&external);
    // The menu outlives an opening, so a connection left behind by the first would show in the
    // second: 1 + 2 = 3 signals instead of 2.
    for (int opening = 1; opening <= 2; ++opening) {
        onPopup([entry](QMenu *popup) {
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(entry).center());
        });
        QTest::mousePress(&selector, Qt::LeftButton);
        EXPECT_EQ(activated.size(), opening);
    }
}

TEST_F(SelectorFixture, DeletedExternalMenuCountsAsNone)
{
    auto *external = new QMenu;
    external->addAction(QStringLiteral("fine"));
    selector.setMenu(external);
    // Deleted while still set: the click must find no menu and count as a plain click, as it does
    // without choices.
    delete external;
    QTest::mouseClick(&selector, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(SelectorFixture, CloseButtonTakesTheRightmostTenPixels)
{
    selector.setCloseButton(true);
    selector.setData(QStringLiteral("tag"));
    // This is the last pixel inside the widget: for a width of 80 it is 79, so 70 to 79 close and
    // 69 belongs to the label.
    const int right = selector.rect().right();
    QTest::mouseClick(&selector, Qt::LeftButton, {}, QPoint(right - 9, 10));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.at(0).at(0).toString(), QStringLiteral("tag"));
    // Ten pixels in is the label again: without choices, a click.
    QTest::mouseClick(&selector, Qt::LeftButton, {}, QPoint(right - 10, 10));
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(SelectorFixture, UnderlineMarksOnlyAnEnabledSelectorWithChoices)
{
    const QImage plain = selector.grab().toImage();
    QAction first(QStringLiteral("a"), nullptr), second(QStringLiteral("b"), nullptr);
    selector.addActions({&first, &second});
    EXPECT_NE(selector.grab().toImage(), plain);
    selector.setUnderlined(false);
    EXPECT_EQ(selector.grab().toImage(), plain);
    selector.setUnderlined(true);
    selector.setEnabled(false);
    // Disabled is compared with disabled, because disabling may change the painting by itself;
    // equal images then show that the choices added no underline.
    const QImage disabledWithChoices = selector.grab().toImage();
    selector.clearActions();
    EXPECT_TRUE(selector.actions().isEmpty());
    EXPECT_EQ(selector.grab().toImage(), disabledWithChoices);
}

TEST_F(SelectorFixture, LabelTakesTheFirstChoice)
{
    QAction first(QStringLiteral("deg"), nullptr), second(QStringLiteral("rad"), nullptr);
    // Without choices there is nothing to take a label from, so the text stays.
    selector.updateLabel();
    EXPECT_EQ(selector.text(), QStringLiteral("mm"));
    selector.addActions({&first, &second});
    selector.updateLabel();
    EXPECT_EQ(selector.text(), QStringLiteral("deg"));
}

} // namespace
