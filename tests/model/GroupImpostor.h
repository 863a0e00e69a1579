#pragma once

#include "model/GraphicsGroupData.h"

// An object whose type code carries the group family bit 0x100 but which is no group, as a
// plug-in object or a damaged file's type code can be. Its members mirror a group's at the
// front, so that code taking it for a group would find `hidden` where a group keeps its children.
class GroupImpostor : public GraphicsBaseData
{
public:
    static constexpr quint32 Code = 0x01FF0100u;
    quint32 classId() const override { return Code; }
    void dispose() override { hidden.clear(); }

    quint32 displayList = 0;
    bool rebuildDrawing = true;
    bool dissolveOnStreamRead = false;
    QVector<vxGraphics> hidden;
};
