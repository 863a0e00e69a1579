/*
 * Tests a widget that shows a picture fitted into its area, with a frame and a shadow, and asks
 * for an image when clicked. The geometry is checked by calling imageRect directly, without a
 * widget. The painting test reuses the first of those rectangles to choose the pixels it samples
 * from a grab of a shown widget, so the two tests have to change together. The click test counts
 * signals from simulated mouse input.
 */
#include "presets/WizardImagePreviewForm.h"

#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

// A known colour behind the picture, so that a pixel can be judged as painted over or left alone.
const QColor background(0x5b, 0x5d, 0x6b);

struct ShownPreview
{
    ShownPreview()
    {
        widget.resize(400, 300);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, background);
        widget.setPalette(palette);
        widget.setAutoFillBackground(true);
        widget.show();
        (void)QTest::qWaitForWindowExposed(&widget);
    }

    WizardImagePreviewForm widget;
};

// Sums the differences of the three channels: 0 for equal colours, 765 at most. The red of the
// test picture is 129 + 53 + 67 = 249 away from the background.
int distance(QRgb a, const QColor &b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
           std::abs(qBlue(a) - b.blue());
}

} // namespace

TEST(WizardImagePreviewForm, FitsTheImageInsideAMarginOfATwentyFifth)
{
    // The margin comes from the shorter side, 300 / 25 = 12, leaving 376 by 276. A square picture
    // becomes 276 wide and starts at (400 - 276) / 2 = 62; the 4:1 picture below becomes 376 by 94
    // and starts at (300 - 94) / 2 = 103.
    EXPECT_EQ(WizardImagePreviewForm::imageRect(QSize(400, 300), QSize(1000, 1000)),
              QRect(62, 12, 276, 276));
    EXPECT_EQ(WizardImagePreviewForm::imageRect(QSize(400, 300), QSize(2000, 500)),
              QRect(12, 103, 376, 94));
    // 24 / 25 is 0: no margin.
    EXPECT_EQ(WizardImagePreviewForm::imageRect(QSize(24, 24), QSize(10, 10)), QRect(0, 0, 24, 24));
    // A default QSize is invalid and stands for having no image.
    EXPECT_TRUE(WizardImagePreviewForm::imageRect(QSize(400, 300), QSize()).isEmpty());
}

TEST(WizardImagePreviewForm, PaintsTheImageOnAShadowBelowRightWithAFrame)
{
    ShownPreview preview;
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(QColor(220, 40, 40));
    preview.widget.setImage(image);
    const QImage grab = preview.widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    grab.save(testArtifactPath(QStringLiteral("presets"), QStringLiteral("image-preview.png")));
    // The sampled positions below hold only for a grab of exactly this size.
    ASSERT_EQ(grab.size(), QSize(400, 300));

    const QRect r(62, 12, 276, 276);
    EXPECT_LT(distance(grab.pixel(r.center()), QColor(220, 40, 40)), 6);
    EXPECT_LT(distance(grab.pixel(r.left() + 10, r.top() + 10), QColor(220, 40, 40)), 6);
    // The frame.
    EXPECT_LT(distance(grab.pixel(r.left(), r.center().y()), QColor(Qt::darkGray)), 6);
    EXPECT_LT(distance(grab.pixel(r.center().x(), r.top()), QColor(Qt::darkGray)), 6);
    // The shadow lies right of and below the picture, not left of or above it.
    const QPoint right(r.right() + 4, r.center().y());
    // QRect::bottom() is the last row inside, here 287, so this samples row 291, within the
    // 12-pixel margin.
    const QPoint below(r.center().x(), r.bottom() + 4);
    EXPECT_GT(distance(grab.pixel(right), background), 6);
    EXPECT_GT(distance(grab.pixel(below), background), 6);
    EXPECT_LT(distance(grab.pixel(r.left() - 3, r.center().y()), background), 3);
    EXPECT_LT(distance(grab.pixel(r.center().x(), r.top() - 3), background), 3);
    // Outside the area nothing is drawn.
    EXPECT_LT(distance(grab.pixel(20, 150), background), 3);
    EXPECT_LT(distance(grab.pixel(380, 5), background), 3);
}

TEST(WizardImagePreviewForm, AnyButtonsReleaseAsksForAnImage)
{
    ShownPreview preview;
    QSignalSpy spy(&preview.widget, &WizardImagePreviewForm::selectImage);
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(&preview.widget, button, Qt::NoModifier, QPoint(200, 150));
        QTest::mouseRelease(&preview.widget, button, Qt::NoModifier, QPoint(200, 150));
    }
    // One signal for each press and release pair, so the press adds none of its own.
    EXPECT_EQ(spy.count(), 3);
}
