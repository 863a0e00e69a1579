#pragma once

#include "model/vEnvironment.h"

// Source picture settings of the property panels, put back when the test ends.
struct SourceImageState
{
    SourceImageState(bool visible, double opacity)
        : wasVisible(sourceImageVisible), oldOpacity(sourceImageOpacity)
    {
        sourceImageVisible = visible;
        sourceImageOpacity = opacity;
    }
    ~SourceImageState()
    {
        sourceImageVisible = wasVisible;
        sourceImageOpacity = oldOpacity;
    }
    bool wasVisible;
    double oldOpacity;
};
