#pragma once

#include "model/GraphicsData.h"

#include <QImage>
#include <QList>
#include <QSize>

// Small services that lists, menus and panels share. GUI thread only.

// Files the object under its object id (numbering it on first use) in the process-wide registry
// and returns the id; lists and menus then carry the object as that number. 0 for a null handle.
// An entry holds a reference, so a registered object lives until the process ends.
quint32 registerObject(const vxGraphics &object);
// The registered object of an id, null when none. A lookup never adds an entry.
vxGraphics objectById(quint32 id);

// The property ids of an object (for a strokes template the eight group codes, then its
// parameter ids). The handle must not be null.
QList<int> propertyIdsOf(const vxGraphics &object);

// Hub requests on behalf of tools, forms and panels.
void requestStartRender();
void requestRemoveSelected();
void emitSetSelectedRequest(const vxGraphics &object, bool selected, bool notify);

// Draws the object into a new transparent image of the given size, its bounding rectangle grown
// by 2 units each way mapped onto the image from the top left. Null image for an empty size.
QImage renderThumbnail(const vxGraphics &object, const QSize &size);

// Candidate angles of a new strokes template that none of the group's templates uses yet.
class AngleFinder : public vxObjectAcceptor
{
public:
    ~AngleFinder() override = default;
    bool visit(const vxGraphics &object) override;
    QList<int> candidates{45, -45, 15, -15, 35, -35, 0, 90};
};

// The first candidate angle that no template inside the group uses; 45 when all are used.
int defaultTemplateAngle(const vxGraphics &group);
