/*
 * Wraps document objects as nodes of a tree that grows on demand: itemAt makes a child item at its
 * first request and caches it by object id, while walks such as findItem and lockBelow visit only
 * that cache. Getters read the wrapped object directly and give a neutral answer when there is
 * none. Setters write to the object under a DocumentGuard hold, mark the canvas modified and
 * mostly announce the change by signal. Fold state lives in the item, not in the document, and its
 * changes go to the watcher handed down from the root.
 */
#include "qmlbridge/ModelItem.h"

#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/HalftoneStrokesTemplateData.h"

#include <QSet>

namespace {

// Deeper than any real layer tree; a damaged tree that holds itself stops here.
constexpr int maxTreeDepth = 256;

// Every bit of the mask must be set: with mask 6, code 7 passes and code 4 does not. Code 0, which
// an item without an object reports, fails for any non-zero mask.
bool hasFamily(quint32 code, quint32 mask)
{
    return (code & mask) == mask;
}

// The row toggles write without an undo entry, but the document has changed all the same: the
// close of the window must still ask to save it.
void markModelModified()
{
    if (vGLWidget *canvas = vEnvironment::instance()->glWidget())
        canvas->setModified(true);
}

} // namespace

ModelItem::ModelItem() = default;

// The root, at level 0, starts open and every deeper item starts closed. A parent that is not a
// ModelItem leaves parentModelItem null, which is how the upward walks recognise the root.
ModelItem::ModelItem(const vxGraphics &object, int level, QObject *parent)
    : QObject(parent), itemObject(object), depth(level), closed(level > 0),
      parentModelItem(qobject_cast<ModelItem *>(parent))
{
    // The watcher is copied once, here, so it has to be set on the root before the first child is
    // made; setting it later does not reach existing items.
    if (parentModelItem)
        foldWatcher = parentModelItem->foldWatcher;
}

// Cached child items are QObject children of this item and are deleted by the QObject destructor;
// the map owns nothing.
ModelItem::~ModelItem() = default;

quint32 ModelItem::classId() const
{
    return itemObject ? itemObject->classId() : 0u;
}

bool ModelItem::setSelectedFlag(bool on)
{
    if (selected == on)
        return false;
    selected = on;
    emit selectedChanged();
    return true;
}

ModelItem *ModelItem::findItem(quint32 objectId)
{
    if (itemObject && itemObject->objectId() == objectId)
        return this;
    for (ModelItem *child : qAsConst(children)) {
        if (ModelItem *found = child->findItem(objectId))
            return found;
    }
    return nullptr;
}

void ModelItem::cutLoose()
{
    // The loop runs over a copy, so this item's own map is already empty while the children are
    // cut loose.
    const QMap<quint32, ModelItem *> cached = children;
    children.clear();
    for (ModelItem *child : cached)
        child->cutLoose();
    parentModelItem = nullptr;
    foldWatcher = nullptr;
    itemObject.reset();
}

void ModelItem::releaseGoneChildren()
{
    if (children.isEmpty())
        return;
    // The count is 0 when the object can hold no children, and then every cached child is
    // released. The object is not touched through the cast in that case.
    const int count = itemsCount();
    QSet<quint32> present;
    present.reserve(count);
    const auto *base = static_cast<const GraphicsBaseData *>(itemObject.data());
    for (int i = 0; i < count; ++i) {
        if (const vxGraphics child = base->childAt(i))
            present.insert(child->objectId());
    }
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        if (it.value()->itemObject && !present.contains(it.key()))
            it.value()->releaseObjects();
    }
}

void ModelItem::releaseObjects()
{
    itemObject.reset();
    for (ModelItem *child : qAsConst(children))
        child->releaseObjects();
}

int ModelItem::objectType()
{
    return int(classId());
}

int ModelItem::objectId()
{
    return itemObject ? int(itemObject->ensureObjectId()) : 0;
}

int ModelItem::level()
{
    return depth;
}

QString ModelItem::caption()
{
    if (!itemObject)
        return QStringLiteral("null");
    if (!itemObject->caption.isEmpty())
        return itemObject->caption;
    return defaultCaption(itemObject->classId());
}

void ModelItem::setCaption(QString text)
{
    if (!itemObject)
        return;
    if (itemObject->caption != text) {
        // The render pass may read captions (progress texts, PostScript layer names).
        DocumentGuard::Hold hold(DocumentGuard::Read);
        itemObject->caption = text;
        itemObject->markChanged();
        markModelModified();
    }
    emit previewChanged();
}

bool ModelItem::isSelected()
{
    return selected;
}

bool ModelItem::hasItems()
{
    return itemsCount() > 0;
}

int ModelItem::itemsCount()
{
    // The cast below relies on this test: only sections and free meshes are read as holders of
    // children.
    if (!isSection() && !isFreemesh())
        return 0;
    return static_cast<GraphicsBaseData *>(itemObject.data())->childCount();
}

ModelItem *ModelItem::itemAt(int index)
{
    if (index < 0 || index >= itemsCount())
        return nullptr;
    const vxGraphics child = static_cast<GraphicsBaseData *>(itemObject.data())->childAt(index);
    if (!child)
        return nullptr;
    const quint32 id = child->ensureObjectId();
    // The brackets insert a null entry for an unknown id, and the reference lets the new item fill
    // it in place. Because the key is the id and not the index, a reordered child keeps its item
    // and fold state. An item emptied by releaseGoneChildren gets its object back here; its own
    // children get theirs when they are asked for in turn.
    ModelItem *&item = children[id];
    if (!item)
        item = new ModelItem(child, depth + 1, this);
    else if (!item->itemObject)
        item->itemObject = child;
    return item;
}

ModelItem *ModelItem::parentItem()
{
    return parentModelItem;
}

bool ModelItem::isSection()
{
    return hasFamily(classId(), ClassIds::SectionFamily);
}

bool ModelItem::isFreemesh()
{
    return classId() == ClassIds::FreeMesh;
}

bool ModelItem::isTemplate()
{
    return hasFamily(classId(), ClassIds::TemplateFamily);
}

bool ModelItem::isCloneStrokes()
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(itemObject);
    return t && t->is_clone_strokes;
}

QColor ModelItem::color()
{
    if (const StrokesTemplateData *t = StrokesTemplateData::fromHandle(itemObject))
        return QColor::fromRgba(t->strokeColor());
    return QColor(Qt::black);
}

// The darker the stroke, the lighter the result, between 10 and 240. Black has grey 0 and gives
// 230 + 10 = 240; white gives 10; (200, 30, 10) averages to 80 and gives 167.
QColor ModelItem::contrastingBackColor(QColor strokeColor)
{
    const int grey = (strokeColor.red() + strokeColor.green() + strokeColor.blue()) / 3;
    const int lightness = int(230 * (255 - grey) / 255.0 + 10);
    QColor hsl = QColor(grey, grey, grey).toHsl();
    hsl.setHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, 255);
    return hsl.toRgb();
}

QColor ModelItem::backColor()
{
    if (const StrokesTemplateData *t = StrokesTemplateData::fromHandle(itemObject))
        return contrastingBackColor(QColor::fromRgba(t->strokeColor()));
    return DocumentData::backgroundColor();
}

bool ModelItem::isClosed()
{
    return closed;
}

// Changes this branch only and tells the watcher, without the itemExpanded and itemClosed signals
// that expand and close emit.
void ModelItem::setClosed(bool on)
{
    if (closed == on)
        return;
    closed = on;
    foldChangedHere();
}

void ModelItem::foldChangedHere()
{
    if (foldWatcher)
        foldWatcher->foldChanged(this);
}

// Looks at the ancestors' fold state, not the item's own: a closed item can itself be on show. The
// root and its direct children always count as shown, even when the root is closed.
bool ModelItem::isShown()
{
    // Iterative: the parent links of items always end at the root.
    for (ModelItem *item = this; item; item = item->parentModelItem) {
        if (item->depth <= 1 || !item->parentModelItem)
            return true;
        if (item->parentModelItem->closed)
            return false;
    }
    return true;
}

// Opens this item and all its ancestors, and returns whether any of them was closed. An open item
// under a closed parent therefore announces itself too, since its rows come back on show.
bool ModelItem::expand()
{
    bool opened = closed;
    closed = false;
    // The recursive call stands alone on the right of |=, so it runs even when this item was
    // closed; a short-circuiting || would leave the ancestors folded.
    if (parentModelItem)
        opened |= parentModelItem->expand();
    // The ancestors were told first: the rows they show already take this branch as open.
    if (opened) {
        foldChangedHere();
        emit itemExpanded();
    }
    return opened;
}

// Items below keep their own fold state, so reopening this branch shows them as they were.
bool ModelItem::close()
{
    if (closed)
        return false;
    closed = true;
    foldChangedHere();
    emit itemClosed();
    return true;
}

bool ModelItem::isVisible()
{
    if (!itemObject)
        return false;
    for (ModelItem *item = parentModelItem; item; item = item->parentModelItem) {
        if (item->itemObject && !item->itemObject->visible)
            return false;
    }
    return itemObject->visible;
}

// Descendants are told although their own flag is unchanged, because isVisible also depends on
// every ancestor. The walk uses itemAt, so it makes items that were not cached yet.
void ModelItem::announceVisibleBelow(int level)
{
    if (level > maxTreeDepth)
        return;
    const int count = itemsCount();
    for (int i = 0; i < count; ++i) {
        ModelItem *child = itemAt(i);
        if (!child)
            continue;
        emit child->visibleChanged();
        emit vEnvironment::instance()->visibleChanged();
        child->announceVisibleBelow(level + 1);
    }
}

void ModelItem::setVisible(bool on)
{
    if (!itemObject)
        return;
    {
        // The inner block ends the hold before the signals go out, so directly connected receivers
        // run without it.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        itemObject->visible = on;
        itemObject->markChanged();
    }
    markModelModified();
    emit visibleChanged();
    emit vEnvironment::instance()->visibleChanged();
    announceVisibleBelow(depth + 1);
    emit vEnvironment::instance()->updateWorkspace();
}

void ModelItem::requestEditCaption()
{
    emit editCaptionRequest();
}

bool ModelItem::isLocked()
{
    return itemObject && itemObject->isLocked();
}

void ModelItem::lockBelow(bool on, int level)
{
    if (!itemObject || level > maxTreeDepth)
        return;
    itemObject->locked = on;
    itemObject->markChanged();
    // A parent cannot stay locked above an unlocked child, so unlocking clears the parent's flag
    // as well.
    if (!on && parentModelItem && parentModelItem->itemObject) {
        parentModelItem->itemObject->locked = false;
        parentModelItem->itemObject->markChanged();
    }
    for (ModelItem *child : qAsConst(children))
        child->lockBelow(on, level + 1);
    emit previewChanged();
}

void ModelItem::setLocked(bool on)
{
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        // Level 0 makes the depth limit count from this item, not from the root.
        lockBelow(on, 0);
    }
    if (itemObject)
        markModelModified();
}

bool ModelItem::isPinnedMask()
{
    const StrokesGroupData *g = StrokesGroupData::fromHandle(itemObject);
    return g && g->joined_mask;
}

void ModelItem::setPinnedMask(bool pinned)
{
    StrokesGroupData *g = StrokesGroupData::fromHandle(itemObject);
    if (!g)
        return;
    // Sent before the hold is taken; the transform passed on below is read afterwards and so
    // includes what direct receivers changed.
    emit vEnvironment::instance()->applyTransform();
    {
        // Re-joining re-maps the raster mask the render thread reads.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        g->setTransform(g->transform());
        g->setJoinedMask(pinned);
    }
    markModelModified();
    emit previewChanged();
}

bool ModelItem::isMaskTransparent()
{
    if (isSection())
        return LrSectionData::isTransparent(itemObject);
    const StrokesGroupData *g = StrokesGroupData::fromHandle(itemObject);
    return g && g->is_transparent;
}

void ModelItem::setMaskTransparent(bool transparent)
{
    if (!itemObject)
        return;
    if (isSection()) {
        // Flags every strokes group of the section for a full render.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        LrSectionData::setTransparent(itemObject, transparent);
    } else if (StrokesGroupData *g = StrokesGroupData::fromHandle(itemObject)) {
        if (g->is_transparent != transparent) {
            DocumentGuard::Hold hold(DocumentGuard::Edit);
            g->is_transparent = transparent;
            // The stale marks are set under the same hold as the flag, so a later pass finds them
            // together.
            g->maskDirty = true;
            g->maskOverlayStale = true;
            g->invalidate(Invalidation::ContinuityLevel);
        }
    }
    markModelModified();
    emit previewChanged();
}

const GraphicsGroupData *ModelItem::cellShapes() const
{
    return HalftoneStrokesTemplateData::cellShapes(itemObject).as<GraphicsGroupData>();
}

int ModelItem::halftoneItemsCount()
{
    const GraphicsGroupData *shapes = cellShapes();
    return shapes ? shapes->childCount() : 0;
}

int ModelItem::halftoneItemIdAt(int index)
{
    const GraphicsGroupData *shapes = cellShapes();
    if (!shapes || index < 0 || index >= shapes->childCount())
        return 0;
    const vxGraphics &shape = shapes->childAt(index);
    return shape ? int(shape->ensureObjectId()) : 0;
}

void ModelItem::removeHalftoneItem(int index)
{
    // An object that is not a halftone template counts 0 shapes, so every index is refused here.
    if (index < 0 || index >= halftoneItemsCount())
        return;
    {
        // A running pass reads the shape list; it is cancelled before the list shrinks.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        HalftoneStrokesTemplateData::removeCellShape(itemObject, index);
    }
    markModelModified();
}

bool ModelItem::isFusionOfTemplates()
{
    return isSection() && LrSectionData::fusionOfTemplates(itemObject);
}

void ModelItem::setFusionOfTemplates(bool fusion)
{
    if (!isSection())
        return;
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        LrSectionData::setFusionOfTemplates(itemObject, fusion);
    }
    markModelModified();
    emit previewChanged();
    emit vEnvironment::instance()->updateWorkspace();
}

int ModelItem::pageMode()
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(itemObject);
    return t ? t->page_b : -1;
}

void ModelItem::setPageMode(int mode)
{
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(itemObject);
    if (!t)
        return;
    if (t->page_b != mode) {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        t->page_b = mode;
        t->baseDirty = true;
        t->markChanged();
        markModelModified();
    }
    emit previewChanged();
    emit vEnvironment::instance()->updateWorkspace();
}

bool ModelItem::gathersEnabled()
{
    if (isFreemesh())
        return FreeMeshData::gathersEnabled(itemObject);
    // A template has no gathers flag of its own: it answers with that of the free mesh it sits in,
    // and false under any other parent.
    if (isTemplate()) {
        const vxGraphics &parent = static_cast<GraphicsBaseData *>(itemObject.data())->parent();
        return parent && parent->classId() == ClassIds::FreeMesh &&
               FreeMeshData::gathersEnabled(parent);
    }
    return false;
}

void ModelItem::setGathersEnabled(bool enabled)
{
    if (!isFreemesh())
        return;
    if (FreeMeshData::gathersEnabled(itemObject) != enabled) {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        FreeMeshData::setGathersEnabled(itemObject, enabled);
        markModelModified();
    }
    gatherChanged(itemObject);
}

void ModelItem::gatherChanged(const TGraphicsBase &object)
{
    if (!itemObject || object != itemObject)
        return;
    // Templates below take their answer from this mesh, so their previews change with it.
    for (ModelItem *child : qAsConst(children))
        emit child->previewChanged();
    emit previewChanged();
}
