#pragma once

#include <QVector>

// The stretches of a stroke that survive the cuts of the engraving passes, in the stroke's curve
// parameter: the bounds start0, end0, start1, end1, ... of sorted, disjoint closed intervals.
// A plain implicitly shared value; the empty vector is the empty set.
//
// The operations keep the set sorted and disjoint as long as their inputs are. A set with an odd
// number of bounds is malformed: the operations that change a set drop its dangling last bound
// first, and the walks never read past the last complete pair.
using IntervalSet = QVector<double>;

// A new set holding the single interval [a, b], stored in that order.
IntervalSet makeInterval(double a, double b);

// Adds [s, e] (s <= e expected), merging every interval it touches or overlaps.
void intervalsUnite(IntervalSet &set, double s, double e);

// Unites every interval of `other`, in its order, each pair first ordered to [min, max].
void intervalsUniteAll(IntervalSet &set, const IntervalSet &other);

// Removes [s, e]; intervals that stick out of the cut by less than 0.01 on both sides go whole.
void intervalsSubtract(IntervalSet &set, double s, double e);

// Subtracts every interval of `other`, in its order, each pair first ordered to [min, max].
void intervalsSubtractAll(IntervalSet &set, const IntervalSet &other);

// Intersection with [a, b]. An interval that only touches [a, b] at one end point is kept whole.
void intervalsClip(IntervalSet &set, double a, double b);

// `set` becomes the intersection of `set` and `other`; an empty `other` empties `set`.
void intervalsIntersect(IntervalSet &set, const IntervalSet &other);

// True when x lies in one of the intervals, both ends included.
bool intervalsContain(const IntervalSet &set, double x);

// Removes every interval and every gap whose length is <= length.
void intervalsDropShort(IntervalSet &set, double length);

// A new set with every bound mapped linearly from [a, b] onto [c, d]; a must differ from b.
IntervalSet intervalsRemap(const IntervalSet &set, double a, double b, double c, double d);
