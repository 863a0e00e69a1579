/*
 * Evaluates a sampled curve by starting at the segment the last lookup walked to and stepping
 * towards the one around x. Appending only stores the point and widens the y range; the next
 * lookup sorts, since valueOnSegment() and the walk rely on ascending x.
 */
#include "curves/PiecewiseLinearFunction.h"

#include <algorithm>

void PiecewiseLinearFunction::clear()
{
    m_sorted = false;
    m_points.clear();
    m_cachedSegment = 0;
    m_minY = 999999;
    m_maxY = -999999;
}

void PiecewiseLinearFunction::append(const QPointF &point)
{
    m_points.append(point);
    m_sorted = false;
    if (point.y() < m_minY)
        m_minY = point.y();
    if (point.y() > m_maxY)
        m_maxY = point.y();
}

double PiecewiseLinearFunction::valueOnSegment(int k, double x) const
{
    const QPointF &a = m_points.at(k);
    const QPointF &b = m_points.at(k + 1);
    const double width = b.x() - a.x();
    // Two samples at the same x make a step; answer the first one's y instead of dividing by zero.
    if (width == 0)
        return a.y();
    // For x outside the segment this extrapolates: with (0, 10) and (4, 30), x = 1 gives 15 and x
    // = -1 gives 5.
    return (b.y() - a.y()) * (x - a.x()) / width + a.y();
}

double PiecewiseLinearFunction::value(double x)
{
    const int n = m_points.size();
    if (n == 0)
        return 0;
    if (n == 1)
        return m_points.at(0).y();

    if (!m_sorted) {
        std::sort(m_points.begin(), m_points.end(),
                  [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
        m_sorted = true;
    }

    const QPointF *points = m_points.constData();
    // The cached index is only a first guess, since sorting may have moved other points there. The
    // clamp keeps k + 1 a valid index.
    int k = std::min(std::max(m_cachedSegment, 0), n - 2);
    if (points[k].x() <= x && x <= points[k + 1].x())
        return valueOnSegment(k, x);
    if (x < points[0].x())
        return valueOnSegment(0, x);
    if (x > points[n - 1].x())
        return valueOnSegment(n - 2, x);

    // With points at x = 0, 10, 20, 30 and k = 0, x = 25 steps to k = 2.
    if (x > points[k].x()) {
        while (k < n - 2 && x > points[k + 1].x())
            ++k;
    } else {
        while (k > 0 && x < points[k].x())
            --k;
    }
    m_cachedSegment = k;
    return valueOnSegment(k, x);
}
