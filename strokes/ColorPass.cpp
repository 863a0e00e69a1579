#include "curves/GraphFuncData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

void StrokesTemplateData::applyColor(StrokesRenderContext &, const QVector<vxGraphics> &strokes)
{
    // A stroke is drawn as a filled outline: the fill is the visible colour of the line.
    QColor pen;
    QColor brush;
    switch (color_mode) {
    case 0:
        pen = QColor(0, 0, 0, 0);
        brush = QColor(0, 0, 0);
        break;
    case 1:
        pen = QColor(0, 0, 0, 0);
        brush = QColor(255, 255, 255);
        break;
    case 2:
        pen = QColor(0, 0, 0);
        brush = QColor::fromRgb(color | 0xff000000u);
        break;
    default:
        return;
    }
    for (const vxGraphics &stroke : strokes) {
        GraphFuncData::setPenColor(stroke, pen);
        GraphFuncData::setBrushColor(stroke, brush);
    }
}
