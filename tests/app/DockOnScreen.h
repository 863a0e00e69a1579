#pragma once

// What the road tests of the real program read of the docks on the screen, and where they keep
// the pointer between steps.

#include "tests/support/PrivateDisplay.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <initializer_list>

inline int greyAt(const QImage &image, int x, int y)
{
    return image.rect().contains(x, y) ? qGray(image.pixel(x, y)) : 0;
}

// The centre of the white ring round the kind tile of the shown template, or x < 0: white at 15
// or 16 pixels from the centre in the four directions and about as far on the diagonals, not
// white at 21 (the section). The tile's own picture is drawn in light ink, so nothing is asked of
// the pixels inside the ring. The page on the canvas is white throughout and the slider knobs
// are smaller.
inline QPoint findKindRing(const QImage &image, const QRect &area)
{
    QPoint sum;
    int found = 0;
    const QRect inside = area.intersected(image.rect()).adjusted(22, 22, -22, -22);
    const auto white = [&](int x, int y, const QPoint &d, std::initializer_list<int> steps) {
        int light = 0;
        for (const int step : steps)
            light = qMax(light, greyAt(image, x + step * d.x(), y + step * d.y()));
        return light >= 200;
    };
    const auto dark = [&](int x, int y, const QPoint &d, int step) {
        return greyAt(image, x + step * d.x(), y + step * d.y()) < 180;
    };
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            bool ring = true;
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                ring = white(x, y, d, {15, 16}) && dark(x, y, d, 21);
                if (!ring)
                    break;
            }
            for (const QPoint d : {QPoint(1, 1), QPoint(1, -1), QPoint(-1, 1), QPoint(-1, -1)}) {
                if (!ring)
                    break;
                ring = white(x, y, d, {10, 11, 12}) && dark(x, y, d, 15);
            }
            if (ring) {
                sum += QPoint(x, y);
                ++found;
            }
        }
    }
    return found ? sum / found : QPoint(-1, -1);
}

// The pointer away from the page and the docks, where hovering shows nothing.
inline void park(const DisplayedProgram &program)
{
    program.xdotool({QStringLiteral("mousemove"), QString::number(program.geometry.center().x()),
                     QString::number(program.geometry.bottom() - 4)});
}
