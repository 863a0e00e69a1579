/*
 * Reads an object's property by id, tolerating a null handle.
 */
#include "meshes/MeshCurveOperations.h"

#include "model/GraphicsData.h"

QVariant objectProperty(const vxGraphics &object, quint32 id, const QVariant &fallback)
{
    if (!object)
        return fallback;
    return object->property(id, fallback);
}
