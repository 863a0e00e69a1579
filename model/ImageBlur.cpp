#include "model/ImageBlur.h"

#include "model/WorkerThreads.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace {

// Weight of a new pixel in sixteenths; 16 copies the pixel, that is no blur at all.
int blurWeight(int radius)
{
    static const int weights[] = {14, 10, 8, 6, 5, 5, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2};
    const int tableSize = int(sizeof(weights) / sizeof(weights[0]));
    if (radius <= 0)
        return 16;
    if (radius > tableSize)
        return 1;
    return weights[radius - 1];
}

// One step of the filter. The accumulator holds the running value times 16 and never goes
// negative, so the shift is safe; the weighted difference must truncate toward zero, which plain
// int division does and an arithmetic shift would not.
inline void blurStep(int &accumulator, uchar &byte, int weight)
{
    accumulator += (int(byte) * 16 - accumulator) * weight / 16;
    byte = uchar(accumulator >> 4);
}

// One horizontal pass over Rows rows from y. Each step along a row waits for the one before;
// several rows at a time keep the processor busy while it waits.
template <int Channels, int PixelBytes, int Rows, class Row>
void blurRows(const Row &row, int y, int columns, bool rightwards, int weight)
{
    uchar *lines[Rows];
    int acc[Rows][Channels];
    const int first = rightwards ? 0 : columns - 1;
    const int step = rightwards ? 1 : -1;
    for (int r = 0; r < Rows; ++r) {
        lines[r] = row(y + r);
        for (int c = 0; c < Channels; ++c)
            acc[r][c] = int(lines[r][first * PixelBytes + c]) * 16;
    }
    for (int x = first + step; x >= 0 && x < columns; x += step)
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Channels; ++c)
                blurStep(acc[r][c], lines[r][x * PixelBytes + c], weight);
}

// Pixels below which one thread blurs alone: smaller areas take less time than the threads'
// start.
constexpr qint64 ParallelPixels = 1 << 20;

// Byte offsets of the filtered channels within a pixel of PixelBytes bytes. Channels = 1 filters
// only `offset`. Each column of a vertical pass and each row of a horizontal one is filtered on
// its own, so large areas are cut into stripes of columns and bands of rows that threads take
// side by side; the result is the same to the bit.
template <int Channels, int PixelBytes>
void blurArea(uchar *bits, int bytesPerLine, const QRect &area, int weight, int offset,
              std::vector<int> &accumulators)
{
    const int left = area.left();
    const int top = area.top();
    const int bottom = area.bottom();
    const int columns = area.width();
    auto row = [bits, bytesPerLine, left, offset](int y) {
        return bits + qptrdiff(y) * bytesPerLine + qptrdiff(left) * PixelBytes +
               (Channels == 1 ? offset : 0);
    };
    int *acc = accumulators.data();

    // Columns run in parallel, row by row, so that the vertical passes read memory in order.
    auto verticalPass = [&](int first, int last, int step, int from, int to) {
        const uchar *start = row(first);
        for (int x = from; x < to; ++x)
            for (int c = 0; c < Channels; ++c)
                acc[x * Channels + c] = int(start[x * PixelBytes + c]) * 16;
        // Blocks of a fixed number of columns, which the compiler turns into vector code, then
        // the columns left over one by one.
        constexpr int Block = 16;
        const int blocked = from + (to - from) - (to - from) % Block;
        for (int y = first + step; y != last + step; y += step) {
            uchar *line = row(y);
            // The bytes never overlap the accumulators; said so, the blocks become vector code.
            int *__restrict blockAcc = acc;
            uchar *__restrict blockLine = line;
            for (int x0 = from; x0 < blocked; x0 += Block)
                for (int x = x0; x < x0 + Block; ++x)
                    for (int c = 0; c < Channels; ++c)
                        blurStep(blockAcc[x * Channels + c], blockLine[x * PixelBytes + c], weight);
            for (int x = blocked; x < to; ++x)
                for (int c = 0; c < Channels; ++c)
                    blurStep(acc[x * Channels + c], line[x * PixelBytes + c], weight);
        }
    };
    auto horizontalPass = [&](bool rightwards, int from, int to) {
        int y = from;
        for (; y + 7 < to; y += 8)
            blurRows<Channels, PixelBytes, 8>(row, y, columns, rightwards, weight);
        for (; y < to; ++y)
            blurRows<Channels, PixelBytes, 1>(row, y, columns, rightwards, weight);
    };

    const int rows = bottom - top + 1;
    const int threads =
        qint64(columns) * rows < ParallelPixels ? 1 : std::min(WorkerThreads::count(), 64);
    // Stripes of whole blocks, bands of whole groups of eight rows: a split changes no block.
    const int stripe = ((columns + threads - 1) / threads + 15) / 16 * 16;
    const int band = ((rows + threads - 1) / threads + 7) / 8 * 8;
    const int stripes = (columns + stripe - 1) / stripe;
    const int bands = (rows + band - 1) / band;
    auto vertical = [&](int first, int last, int step) {
        WorkerThreads::run(stripes, threads, [&](int i) {
            verticalPass(first, last, step, i * stripe, std::min(columns, (i + 1) * stripe));
        });
    };
    auto horizontal = [&](bool rightwards) {
        WorkerThreads::run(bands, threads, [&](int i) {
            horizontalPass(rightwards, top + i * band, std::min(bottom + 1, top + (i + 1) * band));
        });
    };
    vertical(top, bottom, 1);
    horizontal(true);
    vertical(bottom, top, -1);
    horizontal(false);
}

} // namespace

void blurImageInPlace(QImage &image, const QRect &rect, int radius, bool alphaOnly)
{
    const bool singleByte =
        image.format() == QImage::Format_Alpha8 || image.format() == QImage::Format_Grayscale8;
    if (!singleByte && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int weight = blurWeight(radius);
    // A rectangle reaching outside the image is blurred only where it overlaps it.
    const QRect area = rect.isValid() ? (rect & image.rect()) : QRect();
    if (weight == 16 || area.isEmpty() || image.isNull())
        return;

    // bits() detaches here when the pixels are shared: their other owners keep their own.
    uchar *bits = image.bits();
    const int bytesPerLine = image.bytesPerLine();
    std::vector<int> accumulators(size_t(area.width()) * (alphaOnly || singleByte ? 1 : 4));
    if (singleByte) {
        blurArea<1, 1>(bits, bytesPerLine, area, weight, 0, accumulators);
    } else if (alphaOnly) {
        const int alphaOffset = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;
        blurArea<1, 4>(bits, bytesPerLine, area, weight, alphaOffset, accumulators);
    } else {
        blurArea<4, 4>(bits, bytesPerLine, area, weight, 0, accumulators);
    }
}

QImage blurImage(const QImage &source, const QRect &rect, int radius, bool alphaOnly)
{
    QImage result = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    blurImageInPlace(result, rect, radius, alphaOnly);
    return result;
}
