#include "model/TLayerData.h"

#include "model/ClassIds.h"
#include "model/ObjectFactory.h"

namespace {

bool isLayerFamily(const vxGraphics &object)
{
    return object && (object->classId() & ClassIds::LayerFamily) == ClassIds::LayerFamily;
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
    return isLayerFamily(layer) && layer.as<TLayerData>()->active;
}

void TLayerData::setActive(const vxGraphics &layer, bool active)
{
    if (!isLayerFamily(layer))
        return;
    auto *data = layer.as<TLayerData>();
    if (data->active == active)
        return;
    data->active = active;
    data->markChanged();
}

void TLayerData::clearActive(const vxGraphics &layer)
{
    if (!isLayerFamily(layer))
        return;
    setActive(layer, false);
    for (const vxGraphics &child : layer.as<TLayerData>()->childList()) {
        if (isLayerFamily(child))
            clearActive(child);
    }
}

bool TLayerData::findSelectionLayer(const vxGraphics &layer, vxGraphics &out)
{
    if (!isLayerFamily(layer))
        return false;
    if (layer->selected) {
        out = layer;
        return true;
    }
    const QVector<vxGraphics> &children = layer.as<TLayerData>()->childList();
    for (int i = children.size() - 1; i >= 0; --i) {
        const vxGraphics &child = children.at(i);
        if (isLayerFamily(child) && findSelectionLayer(child, out))
            return true;
    }
    for (const vxGraphics &child : children) {
        if (!child || isSection(child))
            continue;
        if (child->selected ||
            (isGroupFamily(child) && child.as<GraphicsGroupData>()->hasSelectedDescendant())) {
            out = layer;
            return true;
        }
    }
    return false;
}
