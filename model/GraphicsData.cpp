/*
 * Keeps document objects alive by a count inside each object, supplies default answers for their
 * classes to override, and drives the three-phase update. A vxGraphics handle adds one to the
 * count, and the last to let go deletes the object. An update pass takes updateState out of Clean
 * or Changed, then back to Clean in its last phase; the states between tell a second visit that
 * the work is done. Of the typed properties only doubles are stored here.
 */
#include "model/GraphicsData.h"

#include <QAtomicInteger>

#include <atomic>

namespace {
// The serial is handed out on any thread that first needs an id (GUI, render, reader), so the
// counter is atomic: two objects must never share an id.
QAtomicInteger<quint32> objectIdCounter(0);
// Only counted: no ordering with anything else is needed, so the cost is one uncontended add.
std::atomic<int> liveObjects{0};
} // namespace

vxGraphics::vxGraphics(GraphicsData *object) noexcept : d(object)
{
    if (d)
        d->ref.ref();
}

vxGraphics::vxGraphics(const vxGraphics &other) noexcept : d(other.d)
{
    if (d)
        d->ref.ref();
}

vxGraphics::~vxGraphics()
{
    release();
}

void vxGraphics::release() noexcept
{
    if (d && !d->ref.deref())
        delete d;
}

vxGraphics &vxGraphics::operator=(const vxGraphics &other) noexcept
{
    return *this = other.d;
}

vxGraphics &vxGraphics::operator=(GraphicsData *object) noexcept
{
    if (object == d)
        return *this;
    // Reference the new object before releasing the old one: the old one may own the new one.
    if (object)
        object->ref.ref();
    GraphicsData *old = std::exchange(d, object);
    if (old && !old->ref.deref())
        delete old;
    return *this;
}

vxGraphics &vxGraphics::operator=(vxGraphics &&other) noexcept
{
    if (this != &other) {
        // The inner exchange empties other before d takes its pointer, so nothing is added to the
        // count. If both handles held the same object, its count drops from 2 to 1 and this handle
        // keeps it.
        GraphicsData *old = std::exchange(d, std::exchange(other.d, nullptr));
        if (old && !old->ref.deref())
            delete old;
    }
    return *this;
}

GraphicsData::GraphicsData()
{
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}

GraphicsData::~GraphicsData()
{
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

int GraphicsData::liveCount()
{
    return liveObjects.load(std::memory_order_relaxed);
}

// The object must already be held by a handle: from a count of 0 the temporary one here would
// raise it to 1, drop it back to 0 and delete the object.
bool GraphicsData::accept(vxObjectAcceptor *visitor)
{
    return visitor->visit(vxGraphics(this));
}

int GraphicsData::intProperty(quint32, int defaultValue) const
{
    return defaultValue;
}

void GraphicsData::setIntProperty(quint32, int) {}

bool GraphicsData::boolProperty(quint32, bool defaultValue) const
{
    return defaultValue;
}

double GraphicsData::doubleProperty(quint32 id, double defaultValue) const
{
    if (doubleProperties.isEmpty())
        return defaultValue;
    return doubleProperties.value(id, defaultValue);
}

void GraphicsData::setDoubleProperty(quint32 id, double value)
{
    doubleProperties.insert(id, value);
}

void GraphicsData::setBoolProperty(quint32, bool) {}

bool GraphicsData::link(quint32, vxGraphics &) const
{
    return false;
}

void GraphicsData::setLink(quint32, const vxGraphics &) {}

int GraphicsData::removeLink(quint32)
{
    return 0;
}

QVariant GraphicsData::property(quint32, const QVariant &defaultValue) const
{
    return defaultValue;
}

void GraphicsData::setProperty(quint32, const QVariant &) {}

bool GraphicsData::update()
{
    return updateState == UpdateUpdated;
}

void GraphicsData::setSelected(const vxGraphics &object, bool selected)
{
    if (!object || object->selected == selected)
        return;
    object->selected = selected;
    object->markChanged();
}

bool GraphicsData::isSelected(const vxGraphics &object)
{
    return object && object->selected;
}

QString GraphicsData::captionOf(const vxGraphics &object)
{
    return object ? object->caption : QStringLiteral("null");
}

quint32 GraphicsData::ensureObjectId()
{
    // Zero means no id yet. The counter starts at 0 and one is added to what it returns, so the
    // first id is 1.
    if (object_id == 0)
        object_id = objectIdCounter.fetchAndAddOrdered(1) + 1;
    return object_id;
}

QVariant GraphicsData::dynamicProperty(const char *name) const
{
    return dynamicProperties.value(QByteArray(name));
}

void GraphicsData::setDynamicProperty(const char *name, const QVariant &value)
{
    if (value.isValid())
        dynamicProperties.insert(QByteArray(name), value);
    else
        dynamicProperties.remove(QByteArray(name));
}

bool updateObject(const vxGraphics &object)
{
    if (!object)
        return false;
    switch (object->updateState) {
    case UpdateClean:
        object->updateState = object->update() ? UpdateUpdated : UpdateUnchanged;
        break;
    case UpdateChanged:
        // The result is ignored: an object marked changed counts as updated even when update()
        // answers false, and its group learns of it that way.
        object->update();
        object->updateState = UpdateUpdated;
        break;
    default:
        break;
    }
    return object->updateState == UpdateUpdated;
}

void postUpdateObject(const vxGraphics &object)
{
    if (!object)
        return;
    if (object->updateState == UpdateClean) {
        object->updateState = UpdateUnchanged;
    } else if (object->updateState == UpdateUpdated) {
        object->postUpdate();
        object->updateState = UpdatePostUpdated;
    }
}

// endUpdate runs whatever the state, and unchanged objects return to Clean too: one left in
// Unchanged would be passed over by updateObject in the next pass.
void endUpdateObject(const vxGraphics &object)
{
    if (!object)
        return;
    object->endUpdate();
    object->updateState = UpdateClean;
}

// Each phase finishes for all roots before the next begins. An object under two roots is updated
// once and the second root still finds it in Updated; ending root by root would reset it to Clean
// in between.
void validateObjects(std::initializer_list<vxGraphics> roots)
{
    for (const vxGraphics &root : roots)
        updateObject(root);
    for (const vxGraphics &root : roots)
        postUpdateObject(root);
    for (const vxGraphics &root : roots)
        endUpdateObject(root);
}

bool vxObjectAcceptor::visit(const vxGraphics &)
{
    return false;
}
