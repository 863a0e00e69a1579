#include "app/PictureFileCheck.h"

#include "presets/PictureIntake.h"

bool readCheckedPicture(const QString &path, QImage &out, QString &reason, QString *damage)
{
    out = QImage();
    if (damage)
        damage->clear();
    QByteArray bytes;
    if (!readPictureFileBytes(path, bytes, &reason))
        return false;
    // libjpeg decodes a file cut short into a picture grey below the cut and calls it a warning.
    if (!PictureIntake::jpegComplete(bytes)) {
        reason = QStringLiteral("The picture file is damaged: it ends too early.");
        return false;
    }
    return decodeMeasuredPicture(bytes, measurePicture(bytes), out, &reason, damage);
}
