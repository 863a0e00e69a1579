#pragma once

#include "FreeCurveTestKind.h"
#include "UndoFixture.h"

#include "meshes/FreeMeshData.h"

// A generator's record of a rows × columns grid over a rectangle: straight edges with a node at
// every crossing, each crossing a grid node. In a ring the last column is the first one again:
// the rows hold a node for each of the other columns and repeat their first node at the end.
inline FormApplyData gridForm(const QRectF &rect, int rows, int columns, bool closed = false)
{
    FormApplyData data;
    data.closed = closed;
    data.rows = rows;
    data.columns = columns;
    data.center = rect.center();
    for (int i = 0; i <= rows; ++i) {
        FormCurveData edge;
        const double y = rect.top() + rect.height() * i / rows;
        const int distinct = closed ? columns : columns + 1;
        for (int j = 0; j < distinct; ++j) {
            edge.nodes.append(CurveNode(rect.left() + rect.width() * j / columns, y, 1));
            edge.gridNodes.append(j);
        }
        if (closed)
            edge.nodes.append(edge.nodes.first());
        data.rowCurves.append(edge);
    }
    for (int j = 0; j <= columns; ++j) {
        FormCurveData edge;
        const double x = rect.left() + rect.width() * j / columns;
        for (int i = 0; i <= rows; ++i) {
            edge.nodes.append(CurveNode(x, rect.top() + rect.height() * i / rows, 1));
            edge.gridNodes.append(i);
        }
        data.columnCurves.append(edge);
    }
    return data;
}

// A free mesh on a rows × columns grid.
inline vxGraphics gridMesh(const QRectF &rect, int rows, int columns)
{
    const vxGraphics mesh = FreeMeshData::create(rect);
    FreeMeshData::fromHandle(mesh)->applyFormData(gridForm(rect, rows, columns));
    return mesh;
}

inline int gridNodeCount(const vxGraphics &curve)
{
    int count = 0;
    for (const CurveNode &node : curve.as<CurveData>()->nodes)
        count += (node.state & NodeFlag::GridNode) != 0;
    return count;
}
