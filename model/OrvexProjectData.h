#pragma once

#include "model/LrWorkingData.h"

// The root of a project of the maker's earlier product, read from the older object stream: a
// working layer that draws as a plain group and lets hit tests reach into its children.
class OrvexProjectData : public LrWorkingData
{
public:
    OrvexProjectData();
    ~OrvexProjectData() override;

    static vxGraphics create();

    quint32 classId() const override { return 0x01000110u; }
    GraphicsData *newInstance() const override { return new OrvexProjectData; }
    bool descendsOnHitTest() const override { return true; }
};
