#pragma once

#include "model/GraphicsData.h"

#include <QVector>

// Parent links are handles, so a tree that a test made and never installed anywhere keeps itself
// alive: the test takes it apart when it ends, as an owner in the program does.
struct TreeDisposer
{
    QVector<vxGraphics> roots;

    ~TreeDisposer()
    {
        for (const vxGraphics &root : qAsConst(roots)) {
            if (root)
                root->dispose();
        }
    }
};
