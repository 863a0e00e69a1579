#pragma once

#include "model/ClassFamilies.h"
#include "model/GraphicsBaseData.h"
#include "model/ObjectFactory.h"

#include <QSet>
#include <QVector>

// Tree access shared by the widget layers list and its rows. Documents come from files, so a
// parent chain may loop (a group that holds itself, two groups that hold each other) and a
// nesting may be thousands deep: every walk here is bounded or keeps a visited set.
namespace LayerListTree {

// More ancestors than any real document has; a parent chain that loops ends here.
constexpr int maxAncestorSteps = 1 << 16;

inline GraphicsBaseData *base(const vxGraphics &object)
{
    return object ? dynamic_cast<GraphicsBaseData *>(object.data()) : nullptr;
}

using ::parentOf;

inline int childObjectCount(const vxGraphics &group)
{
    const GraphicsBaseData *b = base(group);
    return b ? b->childCount() : 0;
}

inline vxGraphics childObjectAt(const vxGraphics &group, int index)
{
    const GraphicsBaseData *b = base(group);
    return b ? b->childAt(index) : vxGraphics();
}

using ::hasBits;

// isSection, isStrokesGroup, isTemplate and isFreeMesh come from model/ObjectFactory.h.
inline bool isGroupKind(const vxGraphics &o) { return hasBits(o, 0x00000100u); }

// The group that holds the object in the layer tree. The model's root section is held by the
// document, which is no layer: for the list the root has no parent.
inline vxGraphics layerParentOf(const vxGraphics &object)
{
    const vxGraphics p = parentOf(object);
    return isGroupKind(p) ? p : vxGraphics();
}

// Calls visit for each ancestor of the object in the layer tree, nearest first, until visit
// answers false, the root is passed, or the bound is reached. Answers false when visit stopped
// the walk.
template <class Visit> bool forEachAncestor(const vxGraphics &object, Visit visit)
{
    vxGraphics p = layerParentOf(object);
    for (int steps = 0; p && steps < maxAncestorSteps; ++steps) {
        if (!visit(p))
            return false;
        p = layerParentOf(p);
    }
    return true;
}

// Deepest nesting and largest count of objects below a row's object for which the row asks the
// object for a preview: drawing and measuring a group recurse through what it holds.
constexpr int maxPreviewDepth = 512;
constexpr int maxPreviewObjects = 1 << 20;

// Whether the objects below `object` form a plain tree within those bounds: no object met twice
// (a group that holds itself, or one object in two groups), no deeper nesting, no more objects.
// Iterative; visits at most maxPreviewObjects + 1 objects.
inline bool isPreviewSafe(const vxGraphics &object)
{
    if (!isGroupKind(object))
        return true;
    struct Entry
    {
        GraphicsBaseData *group;
        int depth;
    };
    QVector<Entry> pending{{base(object), 0}};
    QSet<const GraphicsData *> seen{object.data()};
    while (!pending.isEmpty()) {
        const Entry e = pending.takeLast();
        if (!e.group)
            continue;
        const int n = e.group->childCount();
        for (int i = 0; i < n; ++i) {
            const vxGraphics child = e.group->childAt(i);
            if (!child)
                continue;
            if (seen.contains(child.data()) || seen.size() > maxPreviewObjects)
                return false;
            seen.insert(child.data());
            if (isGroupKind(child)) {
                if (e.depth + 1 >= maxPreviewDepth)
                    return false;
                pending.append({base(child), e.depth + 1});
            }
        }
    }
    return true;
}

} // namespace LayerListTree
