// Traced areas over the cells page, rendered by the render thread and drawn by the canvas as
// tessellated compound paths, against a QPainter painting of the same mesh: the areas and their
// holes must come out alike on screen and on paper.

#include "tests/templates/ScreenAgainstPainter.h"

#include "TracingFixtures.h"

#include "templates/TracedAreaTemplateData.h"

TEST(TracedAreaScreen, PassDrawsWhatThePainterPaints)
{
    const vxGraphics templ = TracedAreaTemplateData::create();
    TracedAreaTemplateData::of(templ)->setContinuityLimits(128, 255);
    // The discs, rings and frames under the view fill far more of it than the default share.
    ScreenAgainstPainter::expectCanvasDrawsWhatThePainterPaints(
        templ, QStringLiteral("traced_area_cells"), 1140 * 760 / 8,
        Tracing::CellsPicture::make().image);
}
