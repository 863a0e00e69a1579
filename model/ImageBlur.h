#pragma once

#include <QImage>
#include <QRect>

// A copy of `source` in ARGB32 premultiplied format in which `rect` (clipped to the image) is
// blurred by a recursive exponential filter run four times: every column downwards, every row
// rightwards, every column upwards and every row leftwards. The larger the radius, the lighter
// the weight of each new pixel; a radius of 0 or less returns the converted copy unchanged.
// With `alphaOnly` only the alpha byte of each pixel is filtered and the colour bytes are kept.
QImage blurImage(const QImage &source, const QRect &rect, int radius, bool alphaOnly);
// The same blur on the image itself, converted to ARGB32 premultiplied first unless it is one of
// the one-byte formats (Alpha8, Grayscale8), whose byte is filtered as the alpha of the others;
// an image whose pixels are not shared is blurred without a copy.
void blurImageInPlace(QImage &image, const QRect &rect, int radius, bool alphaOnly);
