#pragma once

#include "meshes/FreeMeshData.h"

// A free mesh from older files that also carried two curves and a few numbers of its own. Nothing
// but the older-stream reader fills them, and the XML form does not keep them.
class CurlMeshData : public FreeMeshData
{
public:
    CurlMeshData();
    ~CurlMeshData() override;

    static vxGraphics create();

    quint32 classId() const override { return 0x01000102u; }
    // Copies and undo snapshots read the XML into a new instance: it must stay a curl mesh.
    GraphicsData *newInstance() const override { return new CurlMeshData; }
    bool readStream(ObjStreamReader &reader) override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;

    vxGraphics legacyCurve1;
    vxGraphics spareHandle;
    qint32 legacyValue1 = 0;
    qint32 legacyValue2 = 0;
    qint32 legacyValue3 = 0;
    vxGraphics legacyCurve2;
};
