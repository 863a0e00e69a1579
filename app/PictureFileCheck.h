#pragma once

#include "model/PictureMeasure.h"

#include <QImage>
#include <QString>

// Pictures the user hands the program (Open, Place Image) are read through this check: the
// picture is measured from its header before anything is decoded (measurePicture), so a damaged
// or hostile file cannot make the program allocate gigabytes or hang on a picture it would
// refuse anyway.

// Reads the picture at `path` into `out`. False with `reason` set (a sentence for the user) when
// the file cannot be read, its size is empty, beyond maxPictureSide a side or maxPicturePixels
// in all, or more than its bytes can hold, a JPEG ends before its end marker, or the decoding
// fails; `out` is then left null. When `damage` is given, it receives the decoder's report of
// damage it decoded around (empty for a sound picture).
bool readCheckedPicture(const QString &path, QImage &out, QString &reason,
                        QString *damage = nullptr);
