#pragma once

#include "model/vxGraphics.h"

#include <QVariant>

// The property `id` of any document object, or `fallback` for a null handle or an id the object
// does not know.
QVariant objectProperty(const vxGraphics &object, quint32 id, const QVariant &fallback);
