#pragma once

#include "model/GraphicsBaseData.h"
#include "model/ObjectFactory.h"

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

inline vxGraphics parentOf(const vxGraphics &object)
{
    const GraphicsBaseData *b = base(object);
    return b ? b->parent() : vxGraphics();
}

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

inline bool hasBits(const vxGraphics &object, quint32 mask)
{
    return object && (object->classId() & mask) == mask;
}

// isSection, isStrokesGroup, isTemplate and isFreeMesh come from model/ObjectFactory.h.
inline bool isGroupKind(const vxGraphics &o) { return hasBits(o, 0x00000100u); }

// Calls visit for each ancestor of the object, nearest first, until visit answers false, the root
// is passed, or the bound is reached. Answers false when visit stopped the walk.
template <class Visit> bool forEachAncestor(const vxGraphics &object, Visit visit)
{
    vxGraphics p = parentOf(object);
    for (int steps = 0; p && steps < maxAncestorSteps; ++steps) {
        if (!visit(p))
            return false;
        p = parentOf(p);
    }
    return true;
}

} // namespace LayerListTree
