#include "model/ScanlinesQImage.h"

#include <QImage>

int ScanlinesQImage::depth() const
{
    return image->depth();
}

uchar *ScanlinesQImage::scanLine(int row, bool &ok)
{
    // QImage does not check the row in release builds; a row outside would address foreign memory.
    ok = row >= 0 && row < image->height();
    return ok ? image->scanLine(row) : nullptr;
}

int ScanlinesQImage::bytesPerLine() const
{
    return image->bytesPerLine();
}

int ScanlinesQImage::height() const
{
    return image->height();
}

int ScanlinesQImage::width() const
{
    return image->width();
}
