#pragma once

#include <QPointF>
#include <QVector>

// y(x) given by sample points appended in any order: linear between neighbouring points, and
// extrapolated with the first or last segment outside the sampled range.
//
// Lookups sort the points when appends have come since the last lookup and remember the segment
// they used, because callers walk along x in small steps; a lookup therefore changes the object
// and one function must not be read by two threads at once.
class PiecewiseLinearFunction
{
public:
    PiecewiseLinearFunction() = default;

    void clear();
    void append(const QPointF &point);

    // True once two points with different y have been appended.
    bool isValid() const { return m_maxY > m_minY; }

    int count() const { return m_points.size(); }
    double minY() const { return m_minY; }
    double maxY() const { return m_maxY; }

    // 0 without points, the only point's y with one point.
    double value(double x);
    double operator()(double x) { return value(x); }

private:
    double valueOnSegment(int k, double x) const;

    bool m_sorted = false;
    QVector<QPointF> m_points;
    int m_cachedSegment = 0;
    // Inverted so that the first appended point sets both ends.
    double m_minY = 999999;
    double m_maxY = -999999;
};
