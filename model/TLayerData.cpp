/*
 * Keeps the active flag of layers and finds the layer that a selection belongs to. Handles are
 * resolved through layerOf first, and one that yields no layer reads as inactive, is left
 * unchanged or finds nothing. Clearing and searching recurse through child lists, and clearing
 * writes through setActive.
 */
#include "model/TLayerData.h"

#include "model/ClassIds.h"
#include "model/ObjectFactory.h"

namespace {

TLayerData *layerOf(const vxGraphics &object)
{
    return familyMember<TLayerData>(object, ClassIds::LayerFamily);
}

} // namespace

TLayerData::TLayerData() = default;
TLayerData::~TLayerData() = default;

vxGraphics TLayerData::create()
{
    return vxGraphics(new TLayerData);
}

bool TLayerData::isActive(const vxGraphics &layer)
{
    const TLayerData *data = layerOf(layer);
    return data && data->active;
}

void TLayerData::setActive(const vxGraphics &layer, bool active)
{
    TLayerData *data = layerOf(layer);
    // An unchanged flag returns early, so clearing a tree calls markChanged only on layers that
    // were active.
    if (!data || data->active == active)
        return;
    data->active = active;
    data->markChanged();
}

void TLayerData::clearActive(const vxGraphics &layer)
{
    const TLayerData *data = layerOf(layer);
    if (!data)
        return;
    setActive(layer, false);
    for (const vxGraphics &child : data->childList()) {
        // A layer inside a plain group is not reached and keeps its flag.
        if (layerOf(child))
            clearActive(child);
    }
}

bool TLayerData::findSelectionLayer(const vxGraphics &layer, vxGraphics &out)
{
    const TLayerData *data = layerOf(layer);
    if (!data)
        return false;
    if (layer->selected) {
        out = layer;
        return true;
    }
    const QVector<vxGraphics> &children = data->childList();
    // If children 0 and 2 are both selected layers, 2 is returned.
    for (int i = children.size() - 1; i >= 0; --i) {
        const vxGraphics &child = children.at(i);
        if (layerOf(child) && findSelectionLayer(child, out))
            return true;
    }
    // Reached only when no nested layer matched; a selection deep inside a plain group still
    // yields this layer.
    for (const vxGraphics &child : children) {
        if (!child || isSection(child))
            continue;
        const GraphicsGroupData *group = groupOf(child);
        if (child->selected || (group && group->hasSelectedDescendant())) {
            out = layer;
            return true;
        }
    }
    return false;
}
