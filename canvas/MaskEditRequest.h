#pragma once

#include "model/vxGraphics.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>

// What a canvas mask tool asks the layers above it to record as one undo step: a region painted
// into a form's raster mask map (or into a new form), or a curve added to a form's vector mask.
// The tool fills it and hands it to the canvas services (CanvasServices::maskEdit), which the
// project layer installs; that pushes the step and writes back what it made. GUI thread only.
struct MaskEditRequest
{
    enum Kind { RasterRegion, VectorCurve };
    Kind kind = RasterRegion;

    vxGraphics section;       // receives a new form
    vxGraphics form;          // the edited form; null for a new one
    vxGraphics sourceStrokes; // the strokes a new form is filled with
    // Raster region: the outline in document points, drawn with pen and brush into the map
    // through the picture transform (document points to picture pixels).
    QPainterPath path;
    QPen pen = QPen(Qt::NoPen);
    QBrush brush;
    QRectF pictureRect;
    QTransform pictureTransform;
    int mode = 1;
    bool growingAllowed = true;
    // Vector curve: the step's text and the curve.
    QString text;
    vxGraphics curve;
    // Whether the push announces itself (vGLWidget::pushUndoCommand's notify).
    bool notify = false;

    // Answers.
    bool pushed = false;
    vxGraphics result; // the edited or made form
};
