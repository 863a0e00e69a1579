#pragma once

#include "model/GraphicsGroupData.h"
#include "project/ProjectFileWriter.h"
#include "project/UndoSnapshot.h"

// The document as the project writer prints it, without the "selected" flags (undo puts
// selections back by its own rules), so that two states compare byte for byte.
inline QString canonicalXml(const vxGraphics &document)
{
    // Objects that have no number yet get one now, so that a number a command gave an object on
    // its way does not show as a difference.
    for (const vxGraphics &object : subtreeObjects(document))
        object->ensureObjectId();
    CanonicalXmlOptions options;
    options.omitSelected = true;
    return canonicalObjectXml(document, options);
}
