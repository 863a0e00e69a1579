/*
 * Runs a task for each row of an image, split over threads from 2^20 pixels on, and fills new
 * images that way. Bands may run side by side, so a row task must not depend on other rows being
 * done.
 */
#include "model/ImageRowBands.h"

#include "model/WorkerThreads.h"

#include <algorithm>

void forRowBands(int rows, int columns, const std::function<void(int)> &rowTask)
{
    constexpr qint64 ParallelPixels = 1 << 20;
    const int threads = qint64(rows) * columns < ParallelPixels
                            ? 1
                            : std::max(1, std::min(WorkerThreads::count(), 16));
    if (threads == 1) {
        for (int y = 0; y < rows; ++y)
            rowTask(y);
        return;
    }
    const int bands = threads * 4;
    // Rounded up to cover all rows: 1000 rows on 4 threads make 16 bands of 63, the last holding
    // 55.
    const int band = (rows + bands - 1) / bands;
    WorkerThreads::run(bands, threads, [&](int i) {
        for (int y = i * band, end = std::min(rows, (i + 1) * band); y < end; ++y)
            rowTask(y);
    });
}

QImage filledArgbImage(const QSize &size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    // QImage's size queries are calls into the library: taken once, outside the rows.
    const int width = image.width();
    // bits() may detach, so it is called once before the rows are shared out.
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    forRowBands(image.height(), width, [&](int y) {
        QRgb *row = reinterpret_cast<QRgb *>(bits + y * stride);
        std::fill(row, row + width, colour);
    });
    return image;
}
