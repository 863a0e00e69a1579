#pragma once

#include "curves/CurveData.h"

// The curve a handle holds, or null for any other object.
inline CurveData *curveOf(const vxGraphics &object)
{
    return isCurve(object) ? object.as<CurveData>() : nullptr;
}
