/*
 * Tests the selection frame object: where its pen colour comes from, how it stores its rectangle,
 * and which pixels it paints. The colour tests write or remove the frame_color key before creating
 * a frame, because the colour is read at creation. The drawing tests paint into an image through a
 * scaled painter and probe single pixels on and beside the outline.
 */
#include "panels/SelectionFrameData.h"
#include "model/GraphicsBaseData.h"

#include "tests/support/TestArtifacts.h"

#include <QImage>
#include <QPainter>
#include <QSettings>

#include <gtest/gtest.h>

TEST(SelectionFrame, ColourComesFromTheSettingsOrFallsBackToTheDefault)
{
    // A stored colour and a colour string are both accepted; a missing key, an unreadable name and
    // a plain number end at the same default.
    const struct
    {
        QVariant stored; // invalid: the key is missing
        QColor expected;
    } cases[] = {
        {QVariant(), QColor(0xa4, 0xcd, 0xfd)},
        {QColor(10, 20, 30), QColor(10, 20, 30)},
        {QStringLiteral("#405060"), QColor(0x40, 0x50, 0x60)},
        {QStringLiteral("not a colour"), QColor(0xa4, 0xcd, 0xfd)},
        {42, QColor(0xa4, 0xcd, 0xfd)},
    };
    for (const auto &c : cases) {
        {
            // The store lives only in this block, so its destructor has written the change before
            // the frame is created below.
            QSettings store(QStringLiteral("tessarin_config"), QString());
            if (c.stored.isValid())
                store.setValue(QStringLiteral("frame_color"), c.stored);
            else
                store.remove(QStringLiteral("frame_color"));
        }
        const vxGraphics frame = SelectionFrameData::create(nullptr);
        EXPECT_EQ(SelectionFrameData::of(frame)->penColor, c.expected)
            << qPrintable(c.stored.toString());
    }
    // Removes the last case's value, so that later tests and runs do not start from it.
    QSettings(QStringLiteral("tessarin_config"), QString()).remove(QStringLiteral("frame_color"));
}

TEST(SelectionFrame, KeepsTheRectangleAsGivenAndIsNoDocumentObjectOfTheFactory)
{
    const vxGraphics frame = SelectionFrameData::create(nullptr);
    EXPECT_EQ(frame->classId(), 0x01001002u);
    // A fresh frame has the null rectangle until one is set.
    EXPECT_EQ(SelectionFrameData::frameRect(frame), QRectF());
    // Negative width and height must survive: normalising would turn this into (6, 4, 4, 6), and
    // both the stored rectangle and the bounding box are expected unchanged.
    SelectionFrameData::setFrameRect(frame, QRectF(10, 10, -4, -6));
    EXPECT_EQ(SelectionFrameData::frameRect(frame), QRectF(10, 10, -4, -6));
    EXPECT_EQ(frame.as<GraphicsBaseData>()->boundingRect(), QRectF(10, 10, -4, -6));
    // A new instance reads its colour again and starts empty.
    std::unique_ptr<GraphicsData> copy(frame->newInstance());
    EXPECT_EQ(static_cast<SelectionFrameData *>(copy.get())->rect, QRectF());
}

TEST(SelectionFrame, DrawsAOnePixelOutlineInWidgetPixelsWhateverTheZoom)
{
    const vxGraphics frame = SelectionFrameData::create(nullptr);
    SelectionFrameData::of(frame)->penColor = QColor(255, 0, 0);
    SelectionFrameData::setFrameRect(frame, QRectF(5, 5, 10, 8));
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // At scale 4 the left edge is 5 * 4 = 20 and the right edge (5 + 10) * 4 = 60; vertically 5 *
    // 4 = 20 and (5 + 8) * 4 = 52.
    painter.setTransform(QTransform::fromScale(4, 4));
    DrawContext context;
    context.painter = &painter;
    frame.as<GraphicsBaseData>()->draw(context);
    // Drawing in widget pixels must not leave its own transform on the caller's painter.
    EXPECT_EQ(painter.transform(), QTransform::fromScale(4, 4));
    painter.end();
    // The frame spans 20..60 x 20..52 in pixels: edges red, inside and outside untouched.
    EXPECT_EQ(image.pixel(40, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(60, 36), qRgb(255, 0, 0));
    // A pen that scaled with the view would be four pixels wide and colour the rows next to row
    // 20, so 19 and 21 must stay white.
    EXPECT_EQ(image.pixel(40, 21), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(40, 36), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(40, 19), qRgb(255, 255, 255));
}

// The frame the selection tool shows at any zoom: with no colour in the settings, a one-pixel
// #a4cdfd outline of the scene rectangle mapped to widget pixels, its inside left as it was.
TEST(SelectionFrame, DefaultOutlineThroughAScaledAndMovedPainter)
{
    QSettings(QStringLiteral("tessarin_config"), QString()).remove(QStringLiteral("frame_color"));
    const vxGraphics frame = SelectionFrameData::create(nullptr);
    SelectionFrameData::setFrameRect(frame, QRectF(4, 4, 20, 12));
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The scale applies first, then the shift: x runs from 4 * 2.5 + 10 = 20 to 24 * 2.5 + 10 =
    // 70, y from 4 * 2.5 + 6 = 16 to 16 * 2.5 + 6 = 46.
    const QTransform view = QTransform::fromTranslate(10, 6).scale(2.5, 2.5);
    painter.setTransform(view);
    DrawContext context;
    context.painter = &painter;
    frame.as<GraphicsBaseData>()->draw(context);
    EXPECT_EQ(painter.transform(), view);
    painter.end();
    image.save(testArtifactPath(QStringLiteral("panels"), QStringLiteral("selection-frame.png")));

    // Scene (4, 4, 20, 12) lands on pixels 20..70 x 16..46.
    const QRgb frameColour = qRgb(0xa4, 0xcd, 0xfd);
    // The middle of each edge and two opposite corners.
    const QPoint outline[] = {{45, 16}, {45, 46}, {20, 30}, {70, 30}, {20, 16}, {70, 46}};
    for (const QPoint &p : outline)
        EXPECT_EQ(image.pixel(p), frameColour) << p.x() << "," << p.y();
    // The neighbours just inside and just outside each edge, plus the centre.
    const QPoint clear[] = {{45, 17}, {45, 45}, {21, 30}, {69, 30}, {45, 30},
                            {45, 15}, {45, 47}, {19, 30}, {71, 30}};
    for (const QPoint &p : clear)
        EXPECT_EQ(qAlpha(image.pixel(p)), 0) << p.x() << "," << p.y();
}
