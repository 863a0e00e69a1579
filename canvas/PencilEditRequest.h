#pragma once

#include "model/vxGraphics.h"

#include <QRectF>
#include <QString>

class QUndoCommand;

// What the pencil asks the layers above the canvas to record as one undo step: everything one
// stroke or one polyline changes (a new form, a new free-curve template in it, the form grown
// round the curve, the curve added or a template curve redrawn). The tool fills it and hands it
// to the canvas services (CanvasServices::pencilEdit), which push the step and fill in the
// answers. GUI thread only.
struct PencilEditRequest
{
    enum Kind {
        AddCurve,  // curve joins templ
        EditCurve, // editedCurve is redrawn with curve from `from` to `to`
        GrowForm,  // the form of an earlier step grows (a finished polyline)
    };
    Kind kind = AddCurve;
    QString text;

    // The form: made and put into layer when newMesh, else an existing one.
    vxGraphics layer;
    vxGraphics mesh;
    bool newMesh = false;
    // The template: made and appended to the mesh when newTemplate.
    vxGraphics templ;
    bool newTemplate = false;
    // The rectangle (in the mesh's own coordinates) the form becomes before the curve is added,
    // every template curve keeping its place on the page; null: the form stays as it is.
    QRectF grownForm;

    // The drawn curve in the mesh's own coordinates; the step maps it into the unit square of
    // the form as it is after the growth.
    vxGraphics curve;
    vxGraphics editedCurve;
    double from = 0.0;
    double to = -1.0; // −1: the edited curve continues with the drawn piece
    // Whether a curve control opens on an added curve.
    bool showControl = true;

    // GrowForm: the step to extend when it is still the last one done.
    const QUndoCommand *step = nullptr;

    // Answers.
    bool pushed = false;
    const QUndoCommand *pushedStep = nullptr;
    vxGraphics unitCurve; // the curve as it joined the template (unit coordinates)
};
