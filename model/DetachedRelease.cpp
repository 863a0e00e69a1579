#include "model/DetachedRelease.h"

#include "model/GraphicsGroupData.h"

#include <QHash>
#include <QSet>

namespace {

// The parts of the object's own tree that point back at it. They need not be its direct
// children: a free template keeps its curves in a group of its own, and the curves name the
// template as their parent, not the group. The walk stays out of parts that belong to another
// tree (a strokes source, a shared picture placed elsewhere).
QVector<vxGraphics> partsLinkedBack(const vxGraphics &object)
{
    QVector<vxGraphics> parts;
    auto *base = dynamic_cast<GraphicsBaseData *>(object.data());
    if (!base)
        return parts;
    // Most objects a step lets go of are strokes, with neither children nor parts: nothing to
    // walk, and no set to make for each of thousands of them.
    bool hasParts = false;
    if (const GraphicsGroupData *group = groupOf(object))
        hasParts = !group->childList().isEmpty();
    if (!hasParts)
        base->forEachOwned([&hasParts](const vxGraphics &part) { hasParts = hasParts || part; });
    if (!hasParts)
        return parts;
    QSet<const GraphicsData *> seen{object.data()};
    QVector<vxGraphics> pending{object};
    while (!pending.isEmpty()) {
        const vxGraphics node = pending.takeLast();
        auto visit = [&](const vxGraphics &part) {
            if (!part || seen.contains(part.data()))
                return;
            auto *partBase = dynamic_cast<GraphicsBaseData *>(part.data());
            if (!partBase)
                return;
            const vxGraphics parent = partBase->parent();
            if (parent == object) {
                seen.insert(part.data());
                parts.append(part);
                pending.append(part);
            } else if (!parent || seen.contains(parent.data())) {
                seen.insert(part.data());
                pending.append(part);
            }
        };
        if (const GraphicsGroupData *group = groupOf(node)) {
            for (const vxGraphics &child : group->childList())
                visit(child);
        }
        node.as<GraphicsBaseData>()->forEachOwned(visit);
    }
    return parts;
}

// Only the holder's one handle and the links of its own parts refer to the object.
bool heldOnlyBy(const vxGraphics &object, int holderHandles)
{
    return object->ref.loadRelaxed() == holderHandles + partsLinkedBack(object).size();
}

void cutLinksBack(const vxGraphics &object)
{
    const QVector<vxGraphics> parts = partsLinkedBack(object);
    for (const vxGraphics &part : parts)
        GraphicsBaseData::setParent(part, vxGraphics());
    // A part held by the object's slot and this list alone goes with the object; a sibling's
    // link to it (a strokes clone's source) goes with the sibling and counts as the slot's.
    QHash<const GraphicsData *, int> siblingLinks;
    for (const vxGraphics &part : parts) {
        part.as<GraphicsBaseData>()->forEachOwned([&](const vxGraphics &linked) {
            if (linked && linked != part && parts.contains(linked))
                ++siblingLinks[linked.data()];
        });
    }
    for (const vxGraphics &part : parts) {
        if (heldOnlyBy(part, 2 + siblingLinks.value(part.data())))
            cutLinksBack(part);
    }
}

} // namespace

void releaseDetachedObjects(QVector<vxGraphics> handles)
{
    // A step over a page of meshes hands in thousands of parentless objects (the strokes its
    // undo dropped): the repeats are found by a set, not by searching the list.
    QVector<vxGraphics> detached;
    QSet<const GraphicsData *> seen;
    for (const vxGraphics &object : qAsConst(handles)) {
        auto *base = object ? dynamic_cast<GraphicsBaseData *>(object.data()) : nullptr;
        if (base && !base->parent() && !seen.contains(object.data())) {
            seen.insert(object.data());
            detached.append(object);
        }
    }
    handles.clear();
    for (const vxGraphics &object : qAsConst(detached)) {
        if (heldOnlyBy(object, 1))
            cutLinksBack(object);
    }
}
