#include "strokes/TemplateIcons.h"

#include "model/ImageResources.h"
#include "strokes/StrokesTemplateData.h"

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

} // namespace

QImage templateIconImage(quint32 classId)
{
    initImageResources();
    const char *resource = ":/images/empty.png";
    for (const IconEntry &entry : iconTable) {
        if (entry.classId == classId)
            resource = entry.resource;
    }
    return QImage(QString::fromLatin1(resource));
}

QPixmap templateIcon(quint32 classId)
{
    return QPixmap::fromImage(templateIconImage(classId));
}

QPixmap StrokesTemplateData::icon() const
{
    return templateIcon(classId());
}

QImage StrokesTemplateData::renderPreview(const QSize &, const PaintContext &)
{
    return templateIconImage(classId());
}
