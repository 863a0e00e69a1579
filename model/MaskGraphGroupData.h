#pragma once

#include "model/GraphicsGroupData.h"

// The group in which a strokes group keeps the curves its raster mask map is painted from. Its
// extra values come only from the older object stream (nothing in the XML) and are kept so that
// such a file reads whole.
class MaskGraphGroupData : public GraphicsGroupData
{
public:
    MaskGraphGroupData();
    ~MaskGraphGroupData() override;

    static vxGraphics create();

    quint32 classId() const override { return 0x01000103u; }
    GraphicsData *newInstance() const override { return new MaskGraphGroupData; }
    int intProperty(quint32 id, int defaultValue) const override;
    bool boolProperty(quint32 id, bool defaultValue) const override;
    bool readStream(ObjStreamReader &reader) override;

    vxGraphics streamObject;
    bool flag1 = false;
    qint32 count1 = 0;
    bool flag2 = false;
    qint32 count2 = 0;
};
