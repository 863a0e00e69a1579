#pragma once

#include "curves/CurveData.h"

// The rounded-rectangle mask of older meshes. Nothing draws it as a rectangle any more: it is
// kept so that those files still read, and from then on it is a plain curve under its own code.
class MeshRndRoundedRectMaskData : public CurveData
{
public:
    static vxGraphics create() { return vxGraphics(new MeshRndRoundedRectMaskData); }

    quint32 classId() const override { return 0x01002406u; }
    GraphicsData *newInstance() const override { return new MeshRndRoundedRectMaskData; }
};
