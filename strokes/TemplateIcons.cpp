/*
 * Looks up a template's class code in a table of Qt resource paths and serves the picture as a
 * freshly decoded image or a cached pixmap. Both member functions pass the virtual classId(), so a
 * derived kind gets its own picture without overriding them.
 */
#include "strokes/TemplateIcons.h"

#include "model/ImageResources.h"
#include "strokes/StrokesTemplateData.h"

#include <QPixmapCache>
#include <QString>

namespace {

struct IconEntry
{
    quint32 classId;
    const char *resource;
};

const IconEntry iconTable[] = {
    {0x01001101u, ":/images/tmpl_lines.png"},    {0x01001102u, ":/images/tmpl_sigmoids.png"},
    {0x01001103u, ":/images/tmpl_circles.png"},  {0x01001104u, ":/images/tmpl_radials.png"},
    {0x01001105u, ":/images/tmpl_spiral.png"},   {0x01001106u, ":/images/tmpl_halftone.png"},
    {0x01001107u, ":/images/tmpl_contours.png"}, {0x01001108u, ":/images/tmpl_peano.png"},
    {0x01001109u, ":/images/tmpl_trace.png"},    {0x0100110au, ":/images/tmpl_template.png"},
};

const char *iconResource(quint32 classId)
{
    for (const IconEntry &entry : iconTable) {
        if (entry.classId == classId)
            return entry.resource;
    }
    // The base class's own code, 0x01001100, has no entry and ends here too.
    return ":/images/empty.png";
}

} // namespace

QImage templateIconImage(quint32 classId)
{
    initImageResources();
    return QImage(QString::fromLatin1(iconResource(classId)));
}

// The parameters page shows the kind's picture on every load: decoded once per resource.
QPixmap templateIcon(quint32 classId)
{
    // Keyed by resource, not class code, so codes without an entry share one cached empty picture.
    const QString key =
        QStringLiteral("tessarin-template-icon:") + QLatin1String(iconResource(classId));
    QPixmap pixmap;
    // QPixmapCache may evict entries, so a later miss decodes the picture again.
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(templateIconImage(classId));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QPixmap StrokesTemplateData::icon() const
{
    return templateIcon(classId());
}

// Bypasses the pixmap cache, which belongs to the GUI thread.
QImage StrokesTemplateData::renderPreview(const QSize &, const PaintContext &)
{
    return templateIconImage(classId());
}
