/*
 * Keeps a process-wide map from object id to handle, so that an object can be passed around as a
 * number, and forwards a few requests to the environment hub as signals. It also scales an object
 * into a thumbnail image. For a new template it sends a visitor through a group that strikes out
 * the angles in use, and takes the first one left.
 */
#include "qmlbridge/ObjectRegistry.h"

#include "model/GraphicsBaseData.h"
#include "model/vEnvironment.h"
#include "strokes/PropertyIds.h"

#include <QMap>
#include <QPainter>

#include <cmath>

namespace {

QMap<quint32, vxGraphics> &registry()
{
    static QMap<quint32, vxGraphics> objects;
    return objects;
}

} // namespace

quint32 registerObject(const vxGraphics &object)
{
    if (!object)
        return 0;
    const quint32 id = object->ensureObjectId();
    // The index operator adds a null entry for a new id, which the comparison below then fills.
    vxGraphics &entry = registry()[id];
    if (entry != object)
        entry = object;
    return id;
}

vxGraphics objectById(quint32 id)
{
    return registry().value(id);
}

QList<int> propertyIdsOf(const vxGraphics &object)
{
    return static_cast<const GraphicsBaseData *>(object.data())->propertyIds();
}

void requestStartRender()
{
    emit vEnvironment::instance()->startRender();
}

void requestRemoveSelected()
{
    emit vEnvironment::instance()->removeSelected();
}

void emitSetSelectedRequest(const vxGraphics &object, bool selected, bool notify)
{
    emit vEnvironment::instance()->setSelectedRequest(object, selected, notify);
}

QImage renderThumbnail(const vxGraphics &object, const QSize &size)
{
    if (!object || size.isEmpty())
        return QImage();
    auto *base = static_cast<GraphicsBaseData *>(object.data());
    const QRectF bounds = base->boundingRect();
    // The smaller ratio keeps the proportions and fits both sides. For a 96 by 96 image and a 44
    // by 20 object it is min(96 / 48, 96 / 24) = 2.
    const double scale =
        std::min(size.width() / (bounds.width() + 4.0), size.height() / (bounds.height() + 4.0));
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (!std::isfinite(scale) || scale <= 0.0)
        return image;
    QTransform transform;
    transform.scale(scale, scale);
    // Points are translated first and scaled second: with x = 10 and scale 2, the left edge lands
    // at (10 - 8) * 2 = 4 pixels.
    transform.translate(-(bounds.x() - 2.0), -(bounds.y() - 2.0));
    QPainter painter(&image);
    painter.setTransform(transform, false);
    painter.setRenderHint(QPainter::Antialiasing, true);
    base->paintThumbnail(painter, bounds);
    painter.end();
    return image;
}

bool AngleFinder::visit(const vxGraphics &object)
{
    // All bits of the mask must be set: 0x1001103 passes, 0x1004101 does not.
    if (!object || (object->classId() & 0x01001100u) != 0x01001100u)
        return false;
    if (!propertyIdsOf(object).contains(PropertyIds::Angle))
        return false;
    const double angle = object->doubleProperty(PropertyIds::Angle, 0.0);
    // Only whole candidates can match; the range test keeps a damaged angle from an undefined
    // conversion.
    if (!(std::fabs(angle) < 1000.0))
        return false;
    // An angle of 45.7 strikes out 45; a number that is no candidate changes nothing.
    candidates.removeOne(int(std::trunc(angle)));
    return false;
}

int defaultTemplateAngle(const vxGraphics &group)
{
    AngleFinder finder;
    if (group)
        group->accept(&finder);
    return finder.candidates.isEmpty() ? 45 : finder.candidates.first();
}
