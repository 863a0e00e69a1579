/*
 * Creates the node objects and reads their fields from the binary stream. The Bezier and spline
 * readers run the NodeXYData reader first, because its byte and point lead the record, and then
 * read what their own kind adds.
 */
#include "curves/NodeXYData.h"

#include "model/ObjStreamReader.h"

vxGraphics NodeXYData::create()
{
    return vxGraphics(new NodeXYData);
}

vxGraphics NodeXYData::create(double x, double y)
{
    auto *node = new NodeXYData;
    node->x = x;
    node->y = y;
    return vxGraphics(node);
}

bool NodeXYData::readStream(ObjStreamReader &reader)
{
    float fx = 0.0f;
    float fy = 0.0f;
    // The chain reads in record order and stops at the first failure; the locals leave x and y
    // untouched in that case.
    if (!reader.readByte(unused) || !reader.readFloat(fx) || !reader.readFloat(fy))
        return false;
    x = fx;
    y = fy;
    return true;
}

// Both controls exist from construction, so a node that was never read has them at (0, 0).
BzNodeData::BzNodeData() : control1(NodeXYData::create()), control2(NodeXYData::create()) {}

vxGraphics BzNodeData::create()
{
    return vxGraphics(new BzNodeData);
}

void BzNodeData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    NodeXYData::forEachOwned(visit);
    visit(control1);
    visit(control2);
}

bool BzNodeData::readStream(ObjStreamReader &reader)
{
    if (!NodeXYData::readStream(reader))
        return false;
    return reader.readObject(control1) && reader.readObject(control2);
}

vxGraphics SplNodeData::create()
{
    return vxGraphics(new SplNodeData);
}

bool SplNodeData::readStream(ObjStreamReader &reader)
{
    if (!NodeXYData::readStream(reader))
        return false;
    // The floats must still be consumed, or the next read would start inside this node.
    for (int i = 0; i < 4; ++i) {
        float dropped = 0.0f;
        if (!reader.readFloat(dropped))
            return false;
    }
    return true;
}
