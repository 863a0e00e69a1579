#include "app/PictureFileCheck.h"

#include <QCoreApplication>
#include <QImageReader>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("PictureFileCheck", text);
}
} // namespace

bool readCheckedPicture(const QString &path, QImage &out, QString &reason)
{
    out = QImage();
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!reader.canRead()) {
        reason = tr("The file is not a picture this program can read.");
        return false;
    }
    if (!size.isValid() || size.isEmpty()) {
        reason = tr("The picture has no size.");
        return false;
    }
    if (size.width() > maxPictureSide || size.height() > maxPictureSide) {
        reason = tr("The picture is %1 × %2 pixels; sides of more than %3 pixels are not taken.")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(maxPictureSide);
        return false;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        reason = reader.errorString();
        return false;
    }
    out = image;
    return true;
}
