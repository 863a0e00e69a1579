#pragma once

#include "model/ClassIds.h"
#include "model/GraphicsBaseData.h"
#include "model/vxGraphics.h"

// Tests on a handle's type code and the cast to the shared base that most folders need. They live
// here once: files compiled together as one unit cannot each keep a copy of their own.

// A null handle belongs to no family.
inline bool hasBits(const vxGraphics &object, quint32 bits)
{
    return object && (object->classId() & bits) == bits;
}

// Every document object derives from GraphicsBaseData.
inline GraphicsBaseData *baseOf(const vxGraphics &object)
{
    return object.as<GraphicsBaseData>();
}

// The group holding the object; null for the root and for a null handle.
inline vxGraphics parentOf(const vxGraphics &object)
{
    return object ? baseOf(object)->parent() : vxGraphics();
}

// A plain or a big picture.
inline bool isPicture(const vxGraphics &object)
{
    return object && (object->classId() & ~1u) == ClassIds::Pict;
}
