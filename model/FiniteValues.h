#pragma once

#include <QPointF>

#include <cmath>

// A value read from a file or typed, or the fallback when it is infinite or NaN.
inline double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// A point whose both coordinates are finite.
inline bool isFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}
