/*
 * Tests the row widget that stands for a set of templates. The first test inspects the count badge
 * pixel by pixel, against a text box measured with font metrics. The second clicks the preview
 * buttons of two rows and follows the selection state of their templates, the repaint requests,
 * and a clearing signal that reaches the templates but not the buttons.
 */
#include "panels/TemplateControlWidget.h"

#include "WidgetControlsSupport.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QToolButton>

TEST(TemplateControlWidget, BadgeShowsTheCountInRedOnAPlate)
{
    const QPixmap eye(QStringLiteral(":/images/eye_led.png"));
    ASSERT_FALSE(eye.isNull());
    const QImage badge = TemplateControlWidget::countBadge(3).toImage();
    badge.save(testArtifactPath(QStringLiteral("widget-controls"), QStringLiteral("badge-3.png")));
    ASSERT_EQ(badge.size(), eye.size());
    // The box is measured with font metrics and not fixed numbers, so it follows the font the
    // platform really supplies for this name.
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(6);
    const QFontMetrics metrics(font);
    const int th = metrics.height();
    const int tw = metrics.horizontalAdvance(QStringLiteral("3"));
    const int pw = badge.width();
    const int ph = badge.height();
    // Red glyph pixels lie in the text's box at the foot of the picture, and nowhere above it.
    const QRect textBox(int((pw - tw) * 0.5) - 1, ph - th - 3, tw + 3, th + 3);
    // Smoothed glyph edges blend with what lies below, so red is judged by loose thresholds and
    // only a few such pixels are required.
    int redInside = 0;
    int redOutside = 0;
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            const QColor c = badge.pixelColor(x, y);
            const bool red = c.red() > 180 && c.green() < 90 && c.blue() < 90 && c.alpha() > 150;
            if (red)
                (textBox.contains(x, y) ? redInside : redOutside)++;
        }
    }
    EXPECT_GT(redInside, 2);
    EXPECT_EQ(redOutside, 0);
    // The plate: white at alpha 80 drawn with opacity 0.8 over transparent corners of the eye.
    const QPoint plate(int(pw * 0.5 - tw), ph - 1);
    // The picture must be clear here, otherwise its own alpha would add to that of the plate.
    ASSERT_EQ(eye.toImage().pixelColor(plate).alpha(), 0) << "the corner of the eye is clear";
    const QColor onPlate = badge.pixelColor(plate.x() + 1, plate.y() - 1);
    // 80 * 0.8 = 64, with a tolerance for rounding and blending.
    EXPECT_NEAR(onPlate.alpha(), 64, 12);
}

TEST(TemplateControlWidget, CheckingRowsSelectsTheirTemplates)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 3);
    TemplateControlWidget first({mesh.templates[0], mesh.templates[1]});
    TemplateControlWidget second({mesh.templates[2]});
    showWindow(&first, QSize(200, 26));
    showWindow(&second, QSize(200, 26));
    // Created after both windows are shown, so that only the clicks below are counted.
    QSignalSpy repaint(vEnvironment::instance(), &vEnvironment::updateWorkspace);

    QTest::mouseClick(first.previewButton, Qt::LeftButton);
    EXPECT_TRUE(first.previewButton->isChecked());
    EXPECT_TRUE(GraphicsData::isSelected(mesh.templates[0]));
    EXPECT_TRUE(GraphicsData::isSelected(mesh.templates[1]));
    EXPECT_FALSE(GraphicsData::isSelected(mesh.templates[2]));
    QTest::mouseClick(second.previewButton, Qt::LeftButton);
    EXPECT_TRUE(GraphicsData::isSelected(mesh.templates[2]));
    // One repaint request per click, even though the first row selects two templates.
    EXPECT_EQ(repaint.count(), 2);

    emit vEnvironment::instance()->clearPreviewSelection();
    for (const vxGraphics &t : mesh.templates)
        EXPECT_FALSE(GraphicsData::isSelected(t));
    EXPECT_TRUE(first.previewButton->isChecked()) << "the buttons stay as they were";
    EXPECT_TRUE(second.previewButton->isChecked());

    // The button is still checked after the clearing, so the first click only unchecks it and the
    // second selects the templates again.
    QTest::mouseClick(first.previewButton, Qt::LeftButton);
    QTest::mouseClick(first.previewButton, Qt::LeftButton);
    EXPECT_TRUE(GraphicsData::isSelected(mesh.templates[0]));
    QTest::mouseClick(first.previewButton, Qt::LeftButton);
    EXPECT_FALSE(GraphicsData::isSelected(mesh.templates[0]));
    // Two clicks before the clearing and three after it; the clearing itself asks for no repaint.
    EXPECT_EQ(repaint.count(), 5);
}
