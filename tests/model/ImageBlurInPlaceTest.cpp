#include "model/ImageBlur.h"

#include <gtest/gtest.h>

#include <QImage>

// A one-byte image is blurred as the alpha of the 32-bit formats: the masks blur their alpha on
// a quarter of the memory.
TEST(ImageBlurInPlace, OneBytePixelsBlurAsTheAlphaOfFourBytePixels)
{
    QImage alpha(37, 23, QImage::Format_Alpha8);
    QImage argb(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < alpha.height(); ++y) {
        for (int x = 0; x < alpha.width(); ++x) {
            const int a = (x * 37 + y * 91) % 256 > 128 ? 255 : (x * y) % 256;
            alpha.scanLine(y)[x] = uchar(a);
            reinterpret_cast<QRgb *>(argb.scanLine(y))[x] = QRgb(a) << 24;
        }
    }
    for (const int radius : {1, 4, 10, 30}) {
        SCOPED_TRACE(radius);
        QImage one = alpha.copy();
        const QRect area(3, 2, 30, 18);
        blurImageInPlace(one, area, radius, true);
        EXPECT_EQ(one.format(), QImage::Format_Alpha8);
        const QImage four = blurImage(argb, area, radius, true);
        int changed = 0;
        for (int y = 0; y < one.height(); ++y) {
            for (int x = 0; x < one.width(); ++x) {
                ASSERT_EQ(int(one.constScanLine(y)[x]), qAlpha(four.pixel(x, y))) << x << "," << y;
                changed += one.constScanLine(y)[x] != alpha.constScanLine(y)[x];
            }
        }
        EXPECT_GT(changed, 0);
    }

    // Unshared pixels are blurred where they are.
    QImage own = argb.copy();
    const uchar *bits = own.constBits();
    blurImageInPlace(own, own.rect(), 5, true);
    EXPECT_EQ(own.constBits(), bits);
}
