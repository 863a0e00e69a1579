#pragma once

#include "model/ScanlinesIntf.h"

class QImage;

// A scan-line view of a QImage that the caller keeps alive; the view does not own it. Asking for
// a row writes through: the image is detached once if its data is shared.
class ScanlinesQImage : public ScanlinesIntf
{
public:
    explicit ScanlinesQImage(QImage &image) : image(&image) {}

    int depth() const override;
    uchar *scanLine(int row, bool &ok) override;
    int bytesPerLine() const override;
    int height() const override;
    int width() const override;

private:
    QImage *image;
};
