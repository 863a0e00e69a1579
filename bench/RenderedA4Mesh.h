#pragma once

#include "bench/BenchPage.h"
#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

// The render benchmark's A4 page as a free mesh: two linear templates at 0.5 mm, across and
// along, over the photo-like picture, rendered at the page's 300 dpi. `rect` is the part of the
// page the mesh covers. The export benchmark and the Ghostscript comparison write this page.
inline vxGraphics renderedA4Mesh(const QRectF &rect = BenchPage::PageRect)
{
    using namespace BenchPage;
    const vxGraphics mesh = FreeMeshData::create(rect);
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    m->setSourcePicture(PictData::create(photoLikeImage(), PixelsWide / PageRect.width(),
                                         PixelsHigh / PageRect.height()));
    for (const double angle : {0.0, 90.0}) {
        const vxGraphics t = LinearStrokesTemplateData::create();
        LinearStrokesTemplateData::of(t)->interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
        LinearStrokesTemplateData::of(t)->angle = angle;
        m->appendChild(t);
    }
    StrokesRenderContext context;
    context.requestFlags = 47;
    context.pixelsPerPoint = PixelsPerPoint;
    m->render(context);
    return mesh;
}
