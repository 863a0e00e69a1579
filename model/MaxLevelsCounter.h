#pragma once

#include "model/GraphicsData.h"

// Counts the template levels below an object: the largest number of templates of any strokes
// group (or free mesh) in the tree. A section layer with fusion of templates passes over its
// content once per level; the PostScript writer writes level by level too.
//
// Strokes groups live above this folder; they are known here by their family code, and their
// templates are their children.
class MaxLevelsCounter : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override;

    // Walks the tree of the object and answers the level count (0 without strokes groups).
    static int count(GraphicsData &object);

    int levels = 0;
};
