#include "qmlbridge/vDataServer.h"

#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/ImageResources.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "qmlbridge/ModelItem.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "strokes/TemplateIcons.h"
#include "templates/HalftoneStrokesTemplateData.h"

#include <QPainter>
#include <QTimer>

#include <utility>

namespace {

QImage emptyPicture()
{
    initImageResources();
    return QImage(QStringLiteral(":/images/empty.png"));
}

// The shape of a kind icon as coverage: the ink of an icon drawn on transparent, the grey level
// of an opaque one.
QImage iconMask(const QImage &icon)
{
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    const bool useAlpha = icon.hasAlphaChannel();
    QImage mask(argb.size(), QImage::Format_Alpha8);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *out = mask.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            out[x] = uchar(useAlpha ? qAlpha(in[x]) : qGray(in[x]));
    }
    return mask;
}

// The symbol of a strokes clone: two overlapping frames, ink on transparent like the kind icons.
// Drawn once; the preview functions run on the GUI thread only.
const QImage &cloneIcon()
{
    static const QImage icon = [] {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(60, 64, 76), 2.0));
        painter.drawRoundedRect(QRectF(4, 4, 17, 17), 2, 2);
        painter.drawRoundedRect(QRectF(11, 11, 17, 17), 2, 2);
        return image;
    }();
    return icon;
}

QSize cappedSize(const QSize &requested)
{
    return QSize(std::min(requested.width(), vDataServer::maxPreviewSide),
                 std::min(requested.height(), vDataServer::maxPreviewSide));
}

} // namespace

QImage vDataServer::templatePreviewImage(const vxGraphics &tmpl)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(tmpl);
    const QImage base = !t                    ? emptyPicture()
                        : t->is_clone_strokes ? cloneIcon()
                                              : templateIconImage(t->classId());
    QImage tinted(base.size(), QImage::Format_ARGB32);
    tinted.fill(QColor::fromRgba(t ? t->strokeColor() : 0xff000000u));
    tinted.setAlphaChannel(iconMask(base));
    return tinted;
}

QPixmap vDataServer::previewPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QStringList parts = id.split(QLatin1Char('-'));
    if (parts.size() == 4)
        return halftoneItemPixmap(parts, size, requestedSize);

    QImage image = emptyPicture();
    bool numeric = false;
    const uint objectId = id.toUInt(&numeric, 10);
    ModelItem *item = numeric ? itemsById.value(objectId) : nullptr;
    if (item && item->object()) {
        const vxGraphics &object = item->object();
        if ((object->classId() & 0x01001100u) == 0x01001100u) {
            image = templatePreviewImage(object);
        } else {
            vxGraphics icon;
            PaintContext context;
            context.makeMissingIcon = false;
            context.previewSize = 256;
            auto *base = static_cast<GraphicsBaseData *>(object.data());
            // Renders leave the icons of strokes groups to whoever shows them; a pass may be
            // writing the strokes and the icons meanwhile. The pass's progress reports ask the
            // panels for new pictures, and one template can keep the tree for seconds: the row
            // keeps its last picture until the pass ends, when the flush asks again.
            DocumentGuard &guard = DocumentGuard::instance();
            if (guard.tryHold(false, BusyTreePreviewWaitMs)) {
                StrokesGroupData::makeMissingIcons(object);
                if (base->previewIcon(icon, context) && dynamic_cast<PictData *>(icon.data()))
                    image = PictData::image(icon);
                guard.release();
                item->lastPreview = image;
            } else {
                previewChanges.insert(item);
                if (!item->lastPreview.isNull())
                    image = item->lastPreview;
            }
        }
    }
    if (image.isNull())
        image = emptyPicture();

    const QSize wanted = cappedSize(requestedSize);
    if (wanted.width() > 0 && wanted.height() > 0 && wanted != image.size()) {
        const QImage scaled = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QImage fitted(wanted, QImage::Format_ARGB32);
        fitted.fill(Qt::transparent);
        QPainter painter(&fitted);
        painter.drawImage(wanted.width() / 2 - scaled.width() / 2,
                          wanted.height() / 2 - scaled.height() / 2, scaled);
        painter.end();
        image = fitted;
    } else if (size) {
        *size = image.size();
    }
    return QPixmap::fromImage(image);
}

QPixmap vDataServer::halftoneItemPixmap(const QStringList &parts, QSize *size,
                                        const QSize &requestedSize)
{
    if (parts.size() != 4 || parts.at(0) != QLatin1String("hfitem"))
        return QPixmap();
    bool ok[3] = {false, false, false};
    const int objectId = parts.at(1).toInt(&ok[0], 10);
    parts.at(2).toInt(&ok[1], 10);
    const int index = parts.at(3).toInt(&ok[2], 10);
    if (!ok[0] || !ok[1] || !ok[2] || index < 0)
        return QPixmap();
    ModelItem *item = modelItemByObjectId(objectId);
    if (!item || !item->object() || item->object()->classId() != HalftoneStrokesTemplateData::Code)
        return QPixmap();
    const vxGraphics shape = HalftoneStrokesTemplateData::groupChildAt(
        HalftoneStrokesTemplateData::cellShapes(item->object()), index);
    if (!shape)
        return QPixmap();
    const QSize wanted = requestedSize.width() > 0 && requestedSize.height() > 0
                             ? cappedSize(requestedSize)
                             : QSize(30, 30);
    PaintContext context;
    context.makeMissingIcon = true;
    context.previewSize = 256;
    vxGraphics preview;
    // The render thread may be cutting the template's cells from these shapes meanwhile, and
    // one template keeps the tree for seconds: the dock shows the shape's last picture (or a
    // blank one) until the pass ends, when the lists ask again.
    const QString key = parts.join(QLatin1Char('-')) + QLatin1Char('@') +
                        QString::number(wanted.width()) + QLatin1Char('x') +
                        QString::number(wanted.height());
    DocumentGuard &guard = DocumentGuard::instance();
    if (!guard.tryHold(false, BusyTreePreviewWaitMs)) {
        if (!std::exchange(shapePicturesStale, true) &&
            !vEnvironment::instance()->renderingAnnounced()) {
            // A worker that did not announce itself sends no end: asked again soon.
            QTimer::singleShot(200, this, [this] {
                if (std::exchange(shapePicturesStale, false))
                    emit halftoneItemPicturesChanged();
            });
        }
        QPixmap last = lastShapePictures.value(key);
        if (last.isNull()) {
            last = QPixmap(wanted);
            last.fill(Qt::transparent);
        }
        if (size)
            *size = last.size();
        return last;
    }
    const bool drawn =
        static_cast<GraphicsBaseData *>(shape.data())->previewImage(preview, wanted, context) &&
        dynamic_cast<PictData *>(preview.data());
    guard.release();
    if (!drawn)
        return QPixmap();
    const QPixmap pixmap = PictData::pixmap(preview);
    lastShapePictures.insert(key, pixmap);
    if (size)
        *size = pixmap.size();
    return pixmap;
}
