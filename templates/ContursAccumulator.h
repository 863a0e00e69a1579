#pragma once

#include "model/ImageConvolutionIteratorData.h"

#include <QPointF>
#include <QVector>

// Collects the points of one traced contour as pixel centres. The tracer hands over its first
// point, every further point and the closing point; other kinds are not points of the outline.
// A caller clears it between contours and keeps its capacity.
class ContursAccumulator : public ConturIteratorReciver
{
public:
    void receive(qint64 x, qint64 y, int kind) override
    {
        if (kind != NextPoint && kind != FirstPoint && kind != ClosingPoint)
            return;
        // The tracer's coordinates are never negative; read as unsigned values they stay so.
        points.append(QPointF(double(quint64(x)) + 0.5, double(quint64(y)) + 0.5));
    }
    void clear() { points.resize(0); }

    QVector<QPointF> points;
};
