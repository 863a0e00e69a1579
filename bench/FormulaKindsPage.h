#pragma once

#include "curves/CurveData.h"
#include "templates/CircleStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "templates/PeanoStrokesTemplateData.h"
#include "templates/RadialStrokesTemplateData.h"
#include "templates/SigmoidStrokesTemplateData.h"
#include "templates/SpiralStrokesTemplateData.h"

#include <QFile>
#include <QString>
#include <QTextStream>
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

// Writes the template's strokes, nodes and width samples, into `name`.txt under the folder the
// environment variable TESSARIN_BENCH_DUMP names (nothing when it is unset), so that two builds'
// output can be compared number for number.
inline void dumpStrokes(const StrokesTemplateData &t, const QString &name)
{
    const QString folder = qEnvironmentVariable("TESSARIN_BENCH_DUMP");
    if (folder.isEmpty() || !t.sourceCurves())
        return;
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    out.setRealNumberPrecision(17);
    for (const vxGraphics &curve : t.sourceCurves().as<GraphicsGroupData>()->childList()) {
        const CurveData *c = curve.as<CurveData>();
        out << "stroke " << c->nodeCount() << (c->closed ? " closed" : " open") << '\n';
        for (const CurveNode &node : c->nodes)
            out << node.x << ' ' << node.y << ' ' << (node.state & 7) << '\n';
        const vxGraphics &widths = c->widthFunction();
        if (isCurve(widths)) {
            const CurveData *w = widths.as<CurveData>();
            out << "widths " << w->nodeCount() << '\n';
            for (const CurveNode &node : w->nodes)
                out << node.x << ' ' << node.y << '\n';
        }
    }
}

} // namespace FormulaKindsPage
