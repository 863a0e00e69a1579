#pragma once

#include "curves/CurveData.h"
#include "templates/FreeStrokesTemplateData.h"

#include <QColor>
#include <QVector>

#include <cmath>

// Free templates for the render benchmark's A4 page: drawn curves in unit-square coordinates of
// a page-wide mesh.
namespace FreeStrokesPage {

// An S across the page at height `v` (unit square), swinging `swing` up and down, from u = `from`
// to u = `to`.
inline vxGraphics sCurve(double v, double swing, double from = 0.0, double to = 1.0,
                         int points = 60)
{
    QVector<QPointF> nodes;
    for (int i = 0; i <= points; ++i) {
        const double u = from + (to - from) * i / points;
        nodes.append(QPointF(u, v + swing * std::sin(2.0 * M_PI * (u - from) / (to - from))));
    }
    return CurveData::fromPoints(nodes, false, Qt::red, QColor(0, 0, 0, 0));
}

// A free template with the given curves, generator and interval (millimetres).
inline vxGraphics freeTemplate(int typeConv, const QVector<vxGraphics> &curves,
                               double intervalMm = 0.5)
{
    const vxGraphics made = FreeCurveStrokesTemplateData::create();
    FreeStrokesTemplateData *t = FreeStrokesTemplateData::of(made);
    t->type_conv = typeConv;
    t->interval = intervalMm * FreeStrokesTemplateData::PointsPerMm;
    t->addTemplateCurves(curves);
    return made;
}

// Two page-wide S-shaped guides near the top of the page, 126 points apart (the canvas tests
// look at the top left of the page).
inline QVector<vxGraphics> twoGuides(double from = 0.0, double to = 1.0)
{
    return {sCurve(0.05, 0.02, from, to), sCurve(0.2, 0.02, from, to)};
}

// Five short drawn curves spread over the page, for the contour lines.
inline QVector<vxGraphics> fiveDrawings()
{
    QVector<vxGraphics> out;
    const QPointF centres[5] = {{0.25, 0.2}, {0.75, 0.25}, {0.5, 0.5}, {0.3, 0.8}, {0.7, 0.75}};
    for (const QPointF &c : centres) {
        QVector<QPointF> nodes;
        for (int i = 0; i <= 12; ++i) {
            const double a = 2.0 * M_PI * i / 16.0;
            nodes.append(c + QPointF(0.06 * std::cos(a), 0.04 * std::sin(a)));
        }
        out.append(CurveData::fromPoints(nodes, false, Qt::red, QColor(0, 0, 0, 0)));
    }
    return out;
}

} // namespace FreeStrokesPage
