#pragma once

#include "curves/CubicSegment.h"

#include <QPointF>

// Distance from p to the segment by a coarse-to-fine search: samples at steps of 0.1, then of a
// tenth of that around the best one, while the step is at least `precision`; ties go to the later
// sample. u and nearest receive the best sample.
double nearestPoint(const CubicSegment &segment, const QPointF &p, double &u, QPointF &nearest,
                    double precision);

// Distance from p to the straight segment a–b.
double distanceToChord(const QPointF &p, const QPointF &a, const QPointF &b);
