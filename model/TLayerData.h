#pragma once

#include "model/GraphicsGroupData.h"

// A group that structures a document. The canvas keeps one active layer; the flag is changed only
// through setActive and clearActive.
class TLayerData : public GraphicsGroupData
{
public:
    TLayerData();
    ~TLayerData() override;

    static vxGraphics create();

    quint32 classId() const override { return 0x01000180u; }
    GraphicsData *newInstance() const override { return new TLayerData; }

    static bool isActive(const vxGraphics &layer);
    static void setActive(const vxGraphics &layer, bool active);
    // Clears the flag on the layer and on every layer nested in it through layers.
    static void clearActive(const vxGraphics &layer);
    // The layer that new objects go to for the current selection: a selected nested layer found
    // from the end of the child list wins over the layer that directly holds a selected object.
    static bool findSelectionLayer(const vxGraphics &layer, vxGraphics &out);

    bool active = false;
};
