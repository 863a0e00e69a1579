#pragma once

#include "model/GraphicsData.h"

#include <QPoint>

class ScanlinesIntf;

// Receives the points of a traced outline in order.
class ConturIteratorReciver
{
public:
    enum Kind { NextPoint = 1, FirstPoint = 2, ClosingPoint = 3 };

    virtual ~ConturIteratorReciver() = default;
    virtual void receive(qint64 x, qint64 y, int kind) = 0;
};

// Walks 2 × 2 pixel cells of a 32-bit image to find and trace the outlines of its regions. A pixel
// is "on" when its lowest byte (blue of ARGB32) is 255; the regions traced are the "off" pixels
// whose lowest byte is 0, bordered by on pixels. Tracing writes an opaque grey mark into the
// outline pixels, so the image must be writable; a marked region is no longer found as a start,
// which lets callers loop "while a start is found: trace it".
//
// The image is read through the source on every call (not owned; it must outlive the iterator).
// No allocation happens while finding or tracing.
class ImageConvolutionIteratorData : public GraphicsData
{
public:
    // Cell codes: which of the four pixels of a cell are on.
    enum CellBit { TopLeft = 8, TopRight = 4, BottomLeft = 2, BottomRight = 1 };

    // Two consecutive rows of the source, positioned on a row r and r + 1.
    struct RowPair
    {
        ScanlinesIntf *source = nullptr;
        int pixelsPerRow = 0;
        int height = 0;
        quint32 *upper = nullptr;
        quint32 *lower = nullptr;

        // Reads the sizes of the source again; false unless it holds 32-bit pixels.
        bool reset();
        // Succeeds for 0 <= row <= height − 2 when the source delivers both rows.
        bool position(int row);
        // The row that holds pixel row y (the last row through the lower row of the last pair).
        quint32 *rowOf(int y);
    };

    explicit ImageConvolutionIteratorData(ScanlinesIntf *source);

    static vxGraphics create(ScanlinesIntf *source);
    GraphicsData *newInstance() const override;

    // From row position.y() on (rows above 0 are skipped; position.x() is not used), finds the
    // first cell whose top-left, top-right and bottom-left pixels are on and whose bottom-right
    // pixel has lowest byte 0. On success the position becomes the cell's top-left pixel.
    bool findContourStart(QPoint &position);
    // Traces the outline of the region whose start cell findContourStart gave, passing its pixels
    // to the receiver (may be null) and marking them with grey (mark − 1). True when the outline
    // closed; false when it ran off the image, hit an undecidable cell, or did not close within the
    // number of steps any outline of the image can take.
    bool traceContour(const QPoint &start, int mark, ConturIteratorReciver *receiver);

    // The opaque grey written into traced pixels for a mark number. Grey stays within 1 … 254: a
    // mark of grey 0 would leave the region findable for ever, and grey 255 would turn the outline
    // into "on" pixels while it is being walked.
    static quint32 markValue(int mark);

    ScanlinesIntf *source() const { return scanlines; }

private:
    ScanlinesIntf *scanlines;
    RowPair cursor;
};
