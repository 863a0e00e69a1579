#pragma once

#include "model/vxGraphics.h"

#include <QString>

class GraphicsData;
using GraphicsCreator = GraphicsData *(*)();

// The kinds above the document model (curves, strokes groups, templates, meshes) give the factory
// their creators at start-up, so that this folder needs to know none of them. A later call for
// the same code replaces the creator.
void registerGraphicsCreator(quint32 code, GraphicsCreator create);
template <class T> GraphicsData *makeGraphicsObject()
{
    return new T;
}

// A new empty object of the class registered for the code; codes the table does not know go to
// the plug-in manager (null when no plug-in answers them either).
vxGraphics createGraphicsObject(quint32 code);
// What a reader makes of a code: the same, and for a plug-in template whose plug-in is missing an
// inert stand-in that writes its element back unchanged, so that opening and saving a project
// loses nothing. Only readers want the stand-in: a kind change or a clone must not get one.
vxGraphics createGraphicsObjectForReading(quint32 code);
// The element tag written for a child object of this code.
QString typeName(quint32 code);
QString typeNameOf(const vxGraphics &object);
// The caption given to a newly made object of this code.
QString defaultCaption(quint32 code);

bool isSection(const vxGraphics &object);
bool isTemplate(const vxGraphics &object);
bool isStrokesGroup(const vxGraphics &object);
bool isFreeMesh(const vxGraphics &object);
