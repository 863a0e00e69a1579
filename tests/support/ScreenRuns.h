#pragma once

#include <QImage>
#include <QRect>

// What a screen grab of the running program shows is found by runs of one colour along its rows:
// the union of the runs inside `window` that are longer than `minRun` pixels and whose every
// pixel `inRun` takes.
template <typename Predicate>
QRect rowRunsWiderThan(const QImage &image, const QRect &window, int minRun, Predicate inRun)
{
    QRect found;
    const QRect area = window.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int runStart = -1;
        for (int x = area.left(); x <= area.right() + 1; ++x) {
            const bool in = x <= area.right() && inRun(image.pixel(x, y));
            if (in && runStart < 0)
                runStart = x;
            if (!in && runStart >= 0) {
                if (x - runStart > minRun)
                    found |= QRect(runStart, y, x - runStart, 1);
                runStart = -1;
            }
        }
    }
    return found;
}

// The page on the canvas: the rows whose run of white is wider than any side panel.
inline QRect findPage(const QImage &image, const QRect &window)
{
    return rowRunsWiderThan(image, window, 400,
                            [](QRgb pixel) { return pixel == qRgb(255, 255, 255); });
}

// The page on the canvas showing a picture of one grey all over: the rows whose run of that grey,
// laid over the white page at the source picture's opacity (0.9 unless the panels change it), is
// wider than any side panel.
inline QRect findPageShowing(const QImage &image, const QRect &window, int pictureGrey,
                             double opacity = 0.9)
{
    const int shown = qRound(pictureGrey * opacity + 255 * (1.0 - opacity));
    return rowRunsWiderThan(image, window, 400, [shown](QRgb pixel) {
        return qAbs(qRed(pixel) - shown) <= 3 && qAbs(qGreen(pixel) - shown) <= 3 &&
               qAbs(qBlue(pixel) - shown) <= 3;
    });
}
