#include "app/PictureFileCheck.h"

bool readCheckedPicture(const QString &path, QImage &out, QString &reason)
{
    out = QImage();
    return readMeasuredPictureFile(path, out, &reason);
}
