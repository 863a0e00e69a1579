#pragma once

#include "model/TLayerData.h"

// A layer of the maker's earlier product, met only in its older object stream. It carries that
// product's per-layer raster-mask settings: reading it hands them to every strokes group inside,
// and the group that reads it then takes its children in its place (dissolveOnStreamRead), so no
// such layer is left in a document.
//
// It lives beside the strokes groups it writes to; objects read from a stream belong to the
// reading thread alone until the reader hands the tree over.
class OrvexLayerData : public TLayerData
{
public:
    OrvexLayerData();
    ~OrvexLayerData() override;

    static vxGraphics create();

    quint32 classId() const override { return 0x01000184u; }
    GraphicsData *newInstance() const override { return new OrvexLayerData; }
    bool readStream(ObjStreamReader &reader) override;
};
