/*
 * Finds regions of off pixels and traces their borders by stepping over 2 × 2 cells, where a
 * cell's on/off pattern decides which pixel is marked and which cell comes next. The search hands
 * a start cell to the trace, which keeps the region on its right hand until it is back at that
 * cell. Both work through one shared pair of row pointers, so a single iterator can't run two
 * walks at the same time.
 */
#include "model/ImageConvolutionIteratorData.h"

#include "model/ScanlinesIntf.h"

namespace {

// Greys 1 to 254 count as off, so pixels marked during a walk still belong to the region being
// walked.
inline bool isOn(quint32 pixel)
{
    return (pixel & 0xFFu) == 0xFFu;
}

// With just the bottom-right pixel off the code is 8 + 4 + 2 = 14, the pattern of a start cell.
inline int cellCode(const quint32 *upper, const quint32 *lower, int x)
{
    using D = ImageConvolutionIteratorData;
    return (isOn(upper[x]) ? D::TopLeft : 0) | (isOn(upper[x + 1]) ? D::TopRight : 0) |
           (isOn(lower[x]) ? D::BottomLeft : 0) | (isOn(lower[x + 1]) ? D::BottomRight : 0);
}

// The two saddles are told apart by the direction the walk came from.
inline int resolveSaddle(int code, int previous)
{
    // Top-left and bottom-right are on. Codes 4, 12 and 14 step right, so the walk is following
    // the bottom-left pixel and turns down as for 13; codes 2, 3 and 7 step left, so it follows
    // the top-right pixel up as for 11. Off pixels that touch at a corner are thus not joined
    // here.
    if (code == 9) {
        if (previous == 4 || previous == 12 || previous == 14)
            return 13;
        if (previous == 2 || previous == 3 || previous == 7)
            return 11;
        return 0;
    }
    // The other diagonal: after a step down the walk turns left, after a step up it turns right.
    if (code == 6) {
        if (previous == 1 || previous == 5 || previous == 13)
            return 7;
        if (previous == 8 || previous == 10 || previous == 11)
            return 14;
        return 0;
    }
    return code;
}

} // namespace

bool ImageConvolutionIteratorData::RowPair::reset()
{
    upper = lower = nullptr;
    if (!source || source->depth() != 32) {
        pixelsPerRow = height = 0;
        return false;
    }
    pixelsPerRow = source->bytesPerLine() / 4;
    height = source->height();
    return pixelsPerRow >= 2 && height >= 2;
}

bool ImageConvolutionIteratorData::RowPair::position(int row)
{
    if (row < 0 || row > height - 2)
        return false;
    bool okUpper = false;
    bool okLower = false;
    uchar *up = source->scanLine(row, okUpper);
    uchar *down = source->scanLine(row + 1, okLower);
    if (!okUpper || !okLower || !up || !down)
        return false;
    upper = reinterpret_cast<quint32 *>(up);
    lower = reinterpret_cast<quint32 *>(down);
    return true;
}

// Moves the cursor, so a caller must call position() again before reading the cell it was on.
quint32 *ImageConvolutionIteratorData::RowPair::rowOf(int y)
{
    if (position(y))
        return upper;
    if (y == height - 1 && position(y - 1))
        return lower;
    return nullptr;
}

ImageConvolutionIteratorData::ImageConvolutionIteratorData(ScanlinesIntf *source)
    : scanlines(source)
{
    cursor.source = source;
    cursor.reset();
}

vxGraphics ImageConvolutionIteratorData::create(ScanlinesIntf *source)
{
    return vxGraphics(new ImageConvolutionIteratorData(source));
}

GraphicsData *ImageConvolutionIteratorData::newInstance() const
{
    return new ImageConvolutionIteratorData(scanlines);
}

// Marks up to 2 share grey 1 and marks from 255 on share grey 254; the multiplication copies the
// grey into all three colour bytes.
quint32 ImageConvolutionIteratorData::markValue(int mark)
{
    const quint32 grey = quint32(qBound(1, mark - 1, 254));
    return 0xFF000000u + grey * 0x010101u;
}

// A row pair the source can't deliver is skipped, and the position stays as it was when nothing is
// found.
bool ImageConvolutionIteratorData::findContourStart(QPoint &position)
{
    if (!cursor.reset())
        return false;
    const int last = cursor.pixelsPerRow - 1;
    for (int y = qMax(position.y(), 0); y < cursor.height - 1; ++y) {
        if (!cursor.position(y))
            continue;
        const quint32 *upper = cursor.upper;
        const quint32 *lower = cursor.lower;
        for (int x = 0; x < last; ++x) {
            // The bottom-right pixel is read from the lower row even on the last row pair, so
            // that a marked region touching the bottom edge is not found again.
            if ((lower[x + 1] & 0xFFu) == 0 && isOn(upper[x]) && isOn(upper[x + 1]) &&
                isOn(lower[x])) {
                position = QPoint(x, y);
                return true;
            }
        }
    }
    return false;
}

// A walk that fails takes nothing back: marks already written and points already sent remain.
bool ImageConvolutionIteratorData::traceContour(const QPoint &start, int mark,
                                                ConturIteratorReciver *receiver)
{
    if (!cursor.reset())
        return false;
    const int x0 = start.x();
    const int y0 = start.y();
    const int lastCell = cursor.pixelsPerRow - 2;
    if (x0 < 0 || x0 > lastCell || y0 < 0 || y0 > cursor.height - 2)
        return false;

    const quint32 value = markValue(mark);
    auto markAndEmit = [&](int x, int y, int kind) {
        if (quint32 *row = cursor.rowOf(y))
            row[x] = value;
        if (receiver)
            receiver->receive(x, y, kind);
    };

    markAndEmit(x0 + 1, y0 + 1, ConturIteratorReciver::FirstPoint);

    // On an image that stays as it is, each cell is passed at most twice (a saddle once for each
    // of its two outlines); a walk longer than that can only be circling without ever coming back
    // to the start, because the image changed under it.
    const qint64 maxSteps = 2 * qint64(lastCell + 1) * qint64(cursor.height - 1) + 2;
    int cx = x0;
    int cy = y0;
    int previous = 14;
    for (qint64 step = 0; step < maxSteps; ++step) {
        // Marking may have moved the cursor to another row pair, so it is set anew for each cell.
        if (cx < 0 || cx > lastCell || !cursor.position(cy))
            return false;
        const int code = resolveSaddle(cellCode(cursor.upper, cursor.lower, cx), previous);
        const int next = ConturIteratorReciver::NextPoint;
        switch (code) {
        case 1:
            markAndEmit(cx + 1, cy, next);
            ++cy;
            break;
        case 2:
            markAndEmit(cx + 1, cy + 1, next);
            --cx;
            break;
        case 3:
            markAndEmit(cx + 1, cy, next);
            --cx;
            break;
        case 4:
            markAndEmit(cx, cy, next);
            ++cx;
            break;
        case 5:
            markAndEmit(cx, cy, next);
            ++cy;
            break;
        // A cell with a single off pixel (7, 11, 13, 14) just turns the walk and emits nothing.
        case 7:
            --cx;
            break;
        case 8:
            markAndEmit(cx, cy + 1, next);
            --cy;
            break;
        case 10:
            markAndEmit(cx + 1, cy + 1, next);
            --cy;
            break;
        case 11:
            --cy;
            break;
        case 12:
            markAndEmit(cx, cy + 1, next);
            ++cx;
            break;
        case 13:
            ++cy;
            break;
        case 14:
            ++cx;
            break;
        default: // 0 and 15: not on an outline
            return false;
        }
        previous = code;
        // For a region of the pixels (5, 5) and (6, 5) the start cell is (4, 4), and the receiver
        // gets (5, 5) as first point, (5, 5) and (6, 5) as next points and (5, 5) as closing
        // point.
        if (cx == x0 && cy == y0) {
            if (receiver)
                receiver->receive(x0 + 1, y0 + 1, ConturIteratorReciver::ClosingPoint);
            return true;
        }
    }
    return false;
}
