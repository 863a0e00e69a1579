#pragma once

#include "model/GraphicsBaseData.h"

#include <initializer_list>

// Objects a tool made for a step that never came to be (refused, or dropped by the stack as
// painting nothing) have no owner to take them apart, and their own parent links would keep
// them alive. Only what the tool itself made is passed here: an object of the document that an
// undo step removed has no parent either, and its step still needs it whole.
inline void dropUnplaced(std::initializer_list<vxGraphics> made)
{
    for (const vxGraphics &object : made) {
        auto *base = object ? dynamic_cast<GraphicsBaseData *>(object.data()) : nullptr;
        if (base && !base->parent())
            object->dispose();
    }
}
