/*
 * Sends mouse events to the two labels of a real, shown welcome page and counts the wizard
 * requests that come out of the shared environment object. The fixture builds a new page and a new
 * signal spy for each test, so counts start at zero. Some tests go through normal event delivery,
 * others call the page's event filter directly to read its return value.
 */
#include "app/WelcomePage.h"
#include "model/vEnvironment.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

struct WelcomePageFixture : ::testing::Test
{
    void SetUp() override
    {
        page.resize(528, 471);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    WelcomePage page;
    // Declared after the page, so it records nothing emitted while the page is being constructed.
    QSignalSpy requests{vEnvironment::instance(), &vEnvironment::actionWizardRequest};
};

TEST_F(WelcomePageFixture, ClickOnPictureOrTextAsksForTheWizardOnce)
{
    for (QLabel *label : {page.label, page.label_2}) {
        SCOPED_TRACE(label->objectName().toStdString());
        requests.clear();
        QTest::mousePress(label, Qt::LeftButton);
        QTest::mouseRelease(label, Qt::LeftButton);
        // Stops here unless one request came, since reading the first entry below needs it to
        // exist.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests.at(0).at(0).toBool(), true);
        // The button is not looked at.
        QTest::mouseClick(label, Qt::RightButton);
        EXPECT_EQ(requests.size(), 2);
    }
}

TEST_F(WelcomePageFixture, MovementBetweenPressAndReleaseCancelsTheClick)
{
    QTest::mousePress(page.label, Qt::LeftButton, {}, QPoint(10, 10));
    // Built by hand so that the move carries the left button as held, 20 pixels right of the
    // press.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 12), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(page.label, &move);
    QTest::mouseRelease(page.label, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(requests.size(), 0);

    // The next plain click counts again.
    QTest::mouseClick(page.label, Qt::LeftButton);
    EXPECT_EQ(requests.size(), 1);
}

TEST_F(WelcomePageFixture, OtherEventsPassAndDropsAreAccepted)
{
    QEvent enter(QEvent::Enter);
    EXPECT_FALSE(page.eventFilter(page.label, &enter));
    QEvent paint(QEvent::Paint);
    EXPECT_FALSE(page.eventFilter(page.label_2, &paint));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, {});
    // True means the filter consumes the press; with no release following, the request count below
    // stays zero.
    EXPECT_TRUE(page.eventFilter(page.label, &press));
    EXPECT_TRUE(page.acceptDrops());
    EXPECT_TRUE(page.hasMouseTracking());
    EXPECT_EQ(requests.size(), 0);
}

TEST_F(WelcomePageFixture, FormKeepsItsPictureAndText)
{
    EXPECT_EQ(page.objectName(), QStringLiteral("WelcomePage"));
    EXPECT_TRUE(page.label->text().contains(QStringLiteral("to \n start")));
    EXPECT_TRUE(page.label_2->text().isEmpty());
    const QPixmap picture = page.label_2->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(picture.isNull());
    // QImage equality also compares the pixel format, so the resource is converted to the pixmap's
    // format first.
    EXPECT_EQ(
        picture.toImage(),
        QImage(":/images/resources/DropImage.png").convertToFormat(picture.toImage().format()));
    EXPECT_EQ(page.label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(page.label_2->cursor().shape(), Qt::PointingHandCursor);
}

} // namespace
