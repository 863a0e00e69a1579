#pragma once

#include "model/ClassIds.h"

#include <QtGlobal>

#include <limits>

// How many nodes the images of one template's source curves may hold on the form. Every later
// pass works per mapped node, and a million of them cost a render about a second: the kinds drawn
// from numbers alone (spacing, period, depth, drawn curves) keep their generation within this for
// the values a user types, and values from damaged or hand-made files meet it instead of running
// for minutes. The kinds that trace a picture keep what they trace within it too (a picture of
// noise or a strip twenty thousand pixels long is no longer than a photograph); plug-ins are
// bound by the path elements they hand over and have no bound here.
namespace MappedNodeBudget {

constexpr qint64 MaxPerTemplate = 1000000;

constexpr qint64 of(quint32 kind)
{
    switch (kind) {
    case ClassIds::LinearTemplate:
    case ClassIds::SigmoidTemplate:
    case ClassIds::CircleTemplate:
    case ClassIds::RadialTemplate:
    case ClassIds::SpiralTemplate:
    case ClassIds::PeanoTemplate:
    case ClassIds::FreeCurveTemplate:
    case ClassIds::OutlinesTemplate:
    case ClassIds::TracedAreaTemplate:
        return MaxPerTemplate;
    default:
        return std::numeric_limits<qint64>::max();
    }
}

} // namespace MappedNodeBudget
