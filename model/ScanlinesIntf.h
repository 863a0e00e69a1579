#pragma once

#include <QtGlobal>

// A row-by-row view of an image, so that the contour tracer can work on any pixel store. The
// operations are declared in the order of their slots; the destructor comes last.
class ScanlinesIntf
{
public:
    // Bits per pixel.
    virtual int depth() const = 0;
    // The first byte of the row; `ok` is false (and the result null) for a row that does not exist.
    virtual uchar *scanLine(int row, bool &ok) = 0;
    virtual int bytesPerLine() const = 0;
    virtual int height() const = 0;
    virtual int width() const = 0;

    virtual ~ScanlinesIntf() = default;
};
