#pragma once

#include <QImage>
#include <QString>

// Pictures the user hands the program (Open, Place Image) are read through this check: the size
// comes from the file's header before anything is decoded, so a damaged or hostile file cannot
// make the program allocate gigabytes or hang on a picture it would refuse anyway.
constexpr int maxPictureSide = 30000;

// Reads the picture at `path` into `out`. False with `reason` set (a sentence for the user) when
// the file cannot be read, its size is empty or a side exceeds maxPictureSide, or the decoding
// fails; `out` is then left null.
bool readCheckedPicture(const QString &path, QImage &out, QString &reason);
