#pragma once

#include "model/GraphicsBaseData.h"

// Node objects of the older binary stream; they live only while a curve of that stream is read
// and hand their points over to it. They derive from the drawable base because the stream
// reader reads every record through its readStream.
class NodeXYData : public GraphicsBaseData
{
public:
    static vxGraphics create();
    static vxGraphics create(double x, double y);

    quint32 classId() const override { return 0x01000800u; }
    GraphicsData *newInstance() const override { return new NodeXYData; }
    // A byte (not used), then x and y as floats.
    bool readStream(ObjStreamReader &reader) override;

    quint8 unused = 0;
    double x = 0.0;
    double y = 0.0;
};

// A Bezier node: the node's point and the two controls that lead into it.
class BzNodeData : public NodeXYData
{
public:
    BzNodeData();
    static vxGraphics create();

    GraphicsData *newInstance() const override { return new BzNodeData; }
    // The node's fields, then the two controls as complete object records.
    bool readStream(ObjStreamReader &reader) override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;

    vxGraphics control1;
    vxGraphics control2;
};

// A spline node; its four further floats are read and dropped.
class SplNodeData : public NodeXYData
{
public:
    static vxGraphics create();

    GraphicsData *newInstance() const override { return new SplNodeData; }
    bool readStream(ObjStreamReader &reader) override;
};
