#pragma once

#include "templates/CircleStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "templates/PeanoStrokesTemplateData.h"
#include "templates/RadialStrokesTemplateData.h"
#include "templates/SigmoidStrokesTemplateData.h"
#include "templates/SpiralStrokesTemplateData.h"

#include <QString>
#include <QVector>

// The template kinds drawn from a formula as the benchmarks and the end-to-end checks lay them
// on the A4 page: one page-wide template each, 0.5 mm apart (the wave with amplitudes of 5 pt and
// 20 wave lengths), beside the linear kind they are measured against.
namespace FormulaKindsPage {

enum Kind { Linear, Wave, Circle, Spiral, RadialFixed, RadialAutomatic, Peano, KindCount };

inline const char *kindName(int kind)
{
    static const char *const names[KindCount] = {"linear", "wave",          "circle", "spiral",
                                                 "radial", "radial_automatic", "peano"};
    return kind >= 0 && kind < KindCount ? names[kind] : "";
}

inline vxGraphics makeTemplate(int kind, int peanoDepth = 8)
{
    const double interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
    vxGraphics made;
    switch (kind) {
    case Linear:
        made = LinearStrokesTemplateData::create();
        break;
    case Wave: {
        made = SigmoidStrokesTemplateData::create();
        auto *w = SigmoidStrokesTemplateData::of(made);
        w->amplitude_start = w->amplitude_end = 5.0;
        w->period = 20.0;
        w->phase = 0.0;
        break;
    }
    case Circle:
        made = CircleStrokesTemplateData::create();
        break;
    case Spiral:
        made = SpiralStrokesTemplateData::create();
        break;
    case RadialFixed:
    case RadialAutomatic:
        made = RadialStrokesTemplateData::create();
        RadialStrokesTemplateData::of(made)->autoMode = kind == RadialAutomatic;
        break;
    case Peano:
        made = PeanoStrokesTemplateData::create();
        PeanoStrokesTemplateData::of(made)->peanoDepth = peanoDepth;
        return made;
    default:
        return made;
    }
    static_cast<LinearStrokesTemplateData *>(StrokesTemplateData::fromHandle(made))->interval =
        interval;
    return made;
}

} // namespace FormulaKindsPage
