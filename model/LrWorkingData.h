#pragma once

#include "model/TLayerData.h"

// The plain working layer; files of older versions name it "SourceLayer".
class LrWorkingData : public TLayerData
{
public:
    LrWorkingData();
    ~LrWorkingData() override;

    static vxGraphics create();

    quint32 classId() const override { return 0x01000181u; }
    GraphicsData *newInstance() const override { return new LrWorkingData; }
};
