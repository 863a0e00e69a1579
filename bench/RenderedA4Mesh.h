#pragma once

#include "bench/BenchPage.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QVector>

// The render benchmark's A4 page as a free mesh over the photo-like picture, with the given
// templates, not yet rendered. `rect` is the part of the page the mesh covers.
inline vxGraphics a4MeshWith(const QVector<vxGraphics> &templates,
                             const QRectF &rect = BenchPage::PageRect)
{
    using namespace BenchPage;
    const vxGraphics mesh = FreeMeshData::create(rect);
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    m->setSourcePicture(PictData::create(photoLikeImage(), PixelsWide / PageRect.width(),
                                         PixelsHigh / PageRect.height()));
    for (const vxGraphics &t : templates)
        m->appendChild(t);
    return mesh;
}

// A full render of the mesh at the page's 300 dpi, as the render thread runs it.
inline void renderA4Mesh(const vxGraphics &mesh)
{
    StrokesRenderContext context;
    context.requestFlags = 47;
    context.pixelsPerPoint = BenchPage::PixelsPerPoint;
    FreeMeshData::fromHandle(mesh)->render(context);
}

// The render benchmark's A4 page as a free mesh: two linear templates at 0.5 mm, across and
// along, over the photo-like picture, rendered at the page's 300 dpi. `rect` is the part of the
// page the mesh covers. The export benchmark and the Ghostscript comparison write this page.
inline vxGraphics renderedA4Mesh(const QRectF &rect = BenchPage::PageRect)
{
    QVector<vxGraphics> templates;
    for (const double angle : {0.0, 90.0}) {
        const vxGraphics t = LinearStrokesTemplateData::create();
        LinearStrokesTemplateData::of(t)->interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
        LinearStrokesTemplateData::of(t)->angle = angle;
        templates.append(t);
    }
    const vxGraphics mesh = a4MeshWith(templates, rect);
    renderA4Mesh(mesh);
    return mesh;
}

// The length of the template's strokes in metres.
inline double strokeMetres(const StrokesTemplateData &t)
{
    double points = 0.0;
    for (const vxGraphics &curve : t.sourceCurves().as<GraphicsGroupData>()->childList())
        points += curve.as<CurveData>()->length(5);
    return points / 72.0 * 0.0254;
}

// Nodes of the strokes on the form: what the passes after generation walk.
inline double strokeNodes(const StrokesTemplateData &t)
{
    double n = 0.0;
    for (const vxGraphics &curve : t.sourceCurves().as<GraphicsGroupData>()->childList())
        n += curve.as<CurveData>()->nodeCount();
    return n;
}
