// Drops of gallery and preset items on the canvas: each dragged object arrives as a clone
// centred on the drop point, handed to the main window through objectsArrived.

#include "canvas/vGLWidget.h"

#include "canvas/CanvasServices.h"
#include "canvas/DropPayload.h"
#include "model/ClassFamilies.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/XmlObjectIo.h"

#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

const QString ItemListFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");
constexpr int ObjectItemKind = 3;

QObject *sourceOf(const QDropEvent *event)
{
    const CanvasServices &services = canvasServices();
    return services.dropSource ? services.dropSource(event) : event->source();
}

bool isOurItemDrag(const QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    return data && data->hasFormat(ItemListFormat) && vGLWidget::acceptsDropSource(sourceOf(event));
}

} // namespace

CanvasServices &canvasServices()
{
    static CanvasServices services;
    return services;
}

bool vGLWidget::acceptsDropSource(const QObject *source)
{
    // Ids in a drag from another program, or from a view that is not a list of our objects,
    // would name whatever our registry holds under them (the document model included).
    for (const QObject *o = source; o; o = o->parent()) {
        if (qobject_cast<const QAbstractItemView *>(o))
            return true;
    }
    return false;
}

void vGLWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (isOurItemDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void vGLWidget::dropEvent(QDropEvent *event)
{
    if (!isOurItemDrag(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QList<DroppedItem> items = decodeItemPayload(event->mimeData()->data(ItemListFormat));
    const auto &lookup = canvasServices().objectLookup;

    QList<TGraphicsBase> arrivals;
    for (const DroppedItem &item : items) {
        if (item.kind != ObjectItemKind || !lookup)
            continue;
        const vxGraphics original = lookup(item.objectId);
        if (!original)
            continue;
        const vxGraphics clone = cloneObjectByType(original);
        if (!clone)
            continue;
        // Objects that keep their geometry transformed apply their transform this way.
        const QTransform own = baseOf(clone)->transform();
        baseOf(clone)->setTransform(own);
        arrivals.append(clone);
    }
    emit vEnvironment::instance()->applyChanges();

    const QPointF target = view.inverted().map(QPointF(event->pos()));
    for (const vxGraphics &arrival : qAsConst(arrivals)) {
        auto *base = baseOf(arrival);
        const QPointF centre = base->transform().mapRect(base->boundingRect()).center();
        base->translate(target.x() - centre.x(), target.y() - centre.y());
    }
    // The clones are in no tree yet: the receiver adds them to the document or takes them apart.
    emit objectsArrived(arrivals);
    emit vEnvironment::instance()->applyChanges();

    if (const vxGraphics root = model()) {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        const QTransform own = baseOf(root)->transform();
        baseOf(root)->setTransform(own);
    }
}
