#pragma once

#include "model/vEnvironment.h"

// Stands in for the canvas with an installed document.
class DocumentCanvas : public vCanvasLink
{
public:
    vxGraphics document() const override { return doc; }
    vxGraphics model() const override { return vxGraphics(); }
    vxGraphics firstSelected() const override { return vxGraphics(); }
    bool hasSingleSelection() override { return false; }
    vxGraphics doc;
};
