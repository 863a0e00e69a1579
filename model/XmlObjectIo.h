#pragma once

#include "model/XmlIoContext.h"

#include <QString>

class QDomDocument;
class QDomElement;

// Makes an element for the object under the tag (not attached; the caller appends it). With a
// context, an object already written becomes a reference ("href_id").
void writeGraphicsObject(const vxGraphics &object, QDomElement &element, const QString &tag,
                         QDomDocument &document, XmlIoContext *context);
void writeObjectReference(const vxGraphics &object, QDomElement &element, const QString &tag,
                          QDomDocument &document, XmlIoContext *context, bool assignId);
// Reads one object element; null on any failure.
vxGraphics readGraphicsObject(const QDomElement &element, XmlIoContext *context);

// A child that a reader drops from a group: its link to the group is cut and, when nothing else
// holds it, its sub-tree is taken apart so that it is freed.
void releaseDroppedChild(vxGraphics child, const GraphicsData *group);

// Deep copies through XML: objects shared inside the copy stay shared, nothing is shared with
// the source.
vxGraphics cloneObject(const vxGraphics &object);
vxGraphics cloneObjectByType(const vxGraphics &object);
