#include "model/MaxLevelsCounter.h"

#include "model/ClassIds.h"
#include "model/GraphicsBaseData.h"

#include <algorithm>

bool MaxLevelsCounter::visit(const vxGraphics &object)
{
    if (!object)
        return false;
    const quint32 family = ClassIds::StrokesGroupFamily;
    const bool strokesGroup = (object->classId() & family) == family;
    if (strokesGroup)
        levels = std::max(levels, object.as<GraphicsBaseData>()->childCount());
    // The children of a strokes group are its templates: nothing below them holds strokes
    // groups. Assigned on every visit: a leaf does not clear the flag as a group does, and a flag
    // left over would keep the walk out of the next group.
    skipChildren = strokesGroup;
    return false;
}

int MaxLevelsCounter::count(GraphicsData &object)
{
    MaxLevelsCounter counter;
    object.accept(&counter);
    return counter.levels;
}
