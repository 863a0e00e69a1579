#pragma once

#include "meshes/FreeMeshData.h"

#include <QTransform>

#include <cmath>

// The map from a form's corners onto its unit square, false when the corners make no quad (a
// form scaled to no width, a ring whose rows close on themselves, corners that are no numbers).
// Template curves live in the unit square; put into a form without this map they would have no
// place on the page, so the callers leave such a form's curves alone.
inline bool unitSquareMapOf(const FreeMeshData *mesh, QTransform &toUnit)
{
    QTransform fromUnit;
    if (!mesh || !mesh->fromUnitSquareTransform(fromUnit))
        return false;
    bool invertible = false;
    const QTransform inverse = fromUnit.inverted(&invertible);
    if (!invertible)
        return false;
    const double m[] = {inverse.m11(), inverse.m12(), inverse.m13(), inverse.m21(), inverse.m22(),
                        inverse.m23(), inverse.m31(), inverse.m32(), inverse.m33()};
    for (double v : m) {
        if (!std::isfinite(v))
            return false;
    }
    toUnit = mesh->toUnitSquareTransform();
    return true;
}

inline bool unitSquareMapOf(const vxGraphics &mesh, QTransform &toUnit)
{
    return unitSquareMapOf(FreeMeshData::fromHandle(mesh), toUnit);
}
