#pragma once

#include <QRect>

#include <vector>

// The band image of the cut at mask curves: one byte per pixel of the source picture, set near
// the cutting curves. A group's render keeps one for all its templates, so the image is made once
// per render; each cut clears the pixels it marked before it returns.
struct MaskCutScratch
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    // Bounds of the pixels marked and not cleared yet.
    QRect marked;

    // Sizes the image (all clear); false when it would be too large to hold.
    bool fit(int w, int h);
    void clearMarked();
};
