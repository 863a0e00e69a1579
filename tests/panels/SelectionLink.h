#pragma once

#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"

#include <QVector>

// A canvas link whose selection the test sets: the panels ask it what is selected.
class SelectionLink : public vCanvasLink
{
public:
    vxGraphics document() const override { return vxGraphics(); }
    vxGraphics model() const override { return vxGraphics(); }
    vxGraphics firstSelected() const override { return selected.value(0); }
    bool hasSingleSelection() override { return selected.size() == 1; }
    vxGraphics selectionGroup(bool) override { return GraphicsGroupData::create(selected); }

    QVector<vxGraphics> selected;
};
