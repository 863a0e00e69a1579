/*
 * Finds the form behind the first selected object and reports whether its mask has an opaque
 * corner.
 */
#include "canvas/SelectedMask.h"

#include "model/vEnvironment.h"
#include "model/GraphicsGroupData.h"
#include "strokes/StrokesGroupData.h"

bool selectedMaskCornerOpaque(vCanvasLink *canvas, bool *found)
{
    *found = false;
    if (!canvas)
        return false;
    const vxGraphics selection = canvas->selectionGroup(false);
    const GraphicsGroupData *group = selection ? selection.as<GraphicsGroupData>() : nullptr;
    if (!group || group->childList().isEmpty())
        return false;
    vxGraphics object = group->childList().first();
    // The whole pattern is compared: 0x1001100 and 0x1004100 share the bits 0x1000100, so a
    // nonzero test would mix up the two kinds.
    if (object && (object->classId() & 0x1001100u) == 0x1001100u)
        object = object.as<GraphicsBaseData>()->parent();
    if (!object || (object->classId() & 0x1004100u) != 0x1004100u)
        return false;
    const StrokesGroupData *strokes = StrokesGroupData::fromHandle(object);
    if (!strokes)
        return false;
    *found = true;
    return strokes->maskMapCornerOpaque();
}
