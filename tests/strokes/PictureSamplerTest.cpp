/*
 * Checks how a page point becomes a grey value: setSource takes the picture, pixelOf carries a
 * page point to pixel coordinates, and greyAt reads the grey there from an image passed in
 * separately. Points with no pixel behind them must read as white.
 */
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "strokes/PictureSampler.h"

#include <gtest/gtest.h>

TEST(PictureSampler, GreyOfPixelValues)
{
    struct Case {
        QRgb value;
        bool invert;
        int grey;
    };
    // Alpha plays no part, and the channel weights are those of qGray, (11r + 16g + 5b) / 32 cut
    // to an integer: pure red gives 2805 / 32 = 87. Inverting takes 255 minus that grey, so 128
    // becomes 127.
    const Case cases[] = {
        {0xffffffffu, false, 255}, {0xff000000u, false, 0},   {0xffffffffu, true, 0},
        {0x00ffffffu, false, 255}, {0xffff0000u, false, 87},  {0xff00ff00u, false, 127},
        {0xff0000ffu, false, 39},  {0xff808080u, false, 128}, {0xff808080u, true, 127},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PictureSampler::grey(c.value, c.invert), c.grey) << std::hex << c.value;
}

TEST(PictureSampler, MapsThePictureOnThePageOntoItsPixels)
{
    // A 10 x 5 pixel picture at 2 pixels per point, moved by (100, 50) through its parent.
    QImage image(10, 5, QImage::Format_RGB32);
    // Grey is 20 times the column, so a sampled value tells which column was read: 180 is column
    // 9.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, qRgb(x * 20, x * 20, x * 20));
    const vxGraphics picture = PictData::create(image, 2.0, 2.0);
    const vxGraphics parent = GraphicsGroupData::create();
    parent.as<GraphicsGroupData>()->appendChild(picture);
    parent.as<GraphicsBaseData>()->setTransform(QTransform::fromTranslate(100, 50));

    PictureSampler sampler;
    ASSERT_TRUE(sampler.setSource(picture));
    // The bounding rectangle (0,0)-(5,2.5) maps onto the pixel rectangle (0,0)-(9,4).
    EXPECT_EQ(sampler.pixelOf(QPointF(100, 50)), QPointF(0, 0));
    EXPECT_EQ(sampler.pixelOf(QPointF(105, 52.5)), QPointF(9, 4));

    const QImage &pixels = PictData::image(picture);
    EXPECT_EQ(sampler.greyAt(pixels, sampler.pixelOf(QPointF(105, 52.5)), false), 180);
    EXPECT_EQ(sampler.greyAt(pixels, QPointF(3.9, 1), false), 60); // truncated, not rounded
    // Outside the rectangle counts as white; so does a point beyond a smaller picture.
    EXPECT_EQ(sampler.greyAt(pixels, QPointF(-0.5, 1), false), 255);
    // Past the last column, 9, the white 255 is inverted too, giving 0.
    EXPECT_EQ(sampler.greyAt(pixels, QPointF(9.5, 1), true), 0);
    // Column 5 lies inside the sampler's rectangle but not in this 2 x 2 image, so the image's own
    // size must count as well.
    const QImage small = image.copy(0, 0, 2, 2);
    EXPECT_EQ(sampler.greyAt(small, QPointF(5, 1), false), 255);
    parent->dispose();
}

TEST(PictureSampler, NullOrEmptyPictureHasNoInside)
{
    PictureSampler sampler;
    EXPECT_FALSE(sampler.setSource(vxGraphics()));
    EXPECT_FALSE(sampler.contains(QPointF(0, 0)));
    EXPECT_FALSE(sampler.setSource(PictData::create(QImage(), 1, 1)));
    EXPECT_EQ(sampler.greyAt(QImage(), QPointF(0, 0), false), 255);
}
