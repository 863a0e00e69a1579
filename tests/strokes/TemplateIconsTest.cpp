/*
 * Checks the icons that stand for template kinds, comparing images by their pixel bytes. The first
 * test takes an object's fallback preview as the reference, then holds the icon of each class code
 * against it and against the other icons. The second checks that a template's preview and its icon
 * both match the picture looked up by its class code.
 */
#include "TestTemplate.h"

#include "model/GraphicsBaseData.h"
#include "model/PictData.h"
#include "strokes/TemplateIcons.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Gives images a common format and a hashable value, so they can be compared and put in a QSet;
// width and height are not part of it.
QByteArray bytesOf(const QImage &image)
{
    // Premultiplied: a pixmap keeps no colour under a transparent pixel.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Four bytes a pixel leave no padding at row ends, and the array copies the pixels before the
    // local image goes.
    return QByteArray(reinterpret_cast<const char *>(argb.constBits()), int(argb.sizeInBytes()));
}

} // namespace

TEST(TemplateIcons, TheTenKindsHaveTheirOwnPicturesAndOthersTheEmptyOne)
{
    QImage empty;
    {
        vxGraphics picture;
        const vxGraphics object = TestTemplate::create();
        object.as<GraphicsBaseData>()->previewOrEmpty(picture);
        empty = PictData::image(picture);
        object->dispose();
    }
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(empty.size(), QSize(50, 50));

    QSet<QByteArray> pictures;
    // Both ends count: 0x01 to 0x0a is ten codes.
    for (quint32 code = 0x01001101u; code <= 0x0100110au; ++code) {
        const QImage icon = templateIconImage(code);
        ASSERT_FALSE(icon.isNull()) << std::hex << code;
        EXPECT_NE(bytesOf(icon), bytesOf(empty)) << std::hex << code;
        // Something is drawn on each.
        int inked = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                inked += qAlpha(icon.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(inked, 20) << std::hex << code;
        pictures.insert(bytesOf(icon));
    }
    // The set drops duplicates, so ten entries mean no two icons are alike.
    EXPECT_EQ(pictures.size(), 10);
    // The base class, a test kind and codes beside the table get the empty picture.
    for (quint32 code : {0x01001100u, TestTemplate::Code, 0x0100110bu, 0u})
        EXPECT_EQ(bytesOf(templateIconImage(code)), bytesOf(empty)) << std::hex << code;
    EXPECT_FALSE(templateIcon(0x01001101u).isNull());
}

TEST(TemplateIcons, PreviewOfATemplateIsItsIconWhateverTheSize)
{
    const vxGraphics linear = LinearStrokesTemplateData::create();
    auto *t = linear.as<GraphicsBaseData>();
    const QImage icon = templateIconImage(LinearStrokesTemplateData::Code);
    for (const QSize &size : {QSize(256, 256), QSize(10, 400), QSize(0, 0)})
        EXPECT_EQ(bytesOf(t->renderPreview(size, PaintContext())), bytesOf(icon))
            << size.width() << "x" << size.height();
    EXPECT_EQ(bytesOf(StrokesTemplateData::fromHandle(linear)->icon().toImage()), bytesOf(icon));
    linear->dispose();
}
