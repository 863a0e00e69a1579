#pragma once

#include <QPointF>
#include <QVector>
#include <QtGlobal>

// One node of a curve. The low three bits of the state give the node's kind; the bits above are
// flags that the editing code, the joining code and the free-mesh form keep on a node.
struct CurveNode
{
    double x = 0.0;
    double y = 0.0;
    qint32 state = 0;

    CurveNode() = default;
    CurveNode(double px, double py, qint32 nodeState) : x(px), y(py), state(nodeState) {}
    CurveNode(const QPointF &p, qint32 nodeState) : x(p.x()), y(p.y()), state(nodeState) {}

    QPointF point() const { return QPointF(x, y); }
    void setPoint(const QPointF &p)
    {
        x = p.x();
        y = p.y();
    }
    int kind() const { return state & 7; }
    // Kinds with bit 0 set lie on the curve and may start a line, Bezier or interior segment.
    bool onCurve() const { return (state & 1) != 0; }
};
Q_DECLARE_TYPEINFO(CurveNode, Q_PRIMITIVE_TYPE);

using CurveNodeList = QVector<CurveNode>;

namespace NodeKind {
constexpr int Anchor = 1;
constexpr int Spline = 3;
constexpr int BezierControl = 4;
constexpr int Interior = 5;
} // namespace NodeKind

namespace NodeFlag {
constexpr int Smooth = 0x8;
constexpr int Unnamed = 0x10;
constexpr int Pinned = 0x20;
constexpr int GridNode = 0x40;
} // namespace NodeFlag
