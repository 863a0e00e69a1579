#pragma once

#include "project/CurveCommands.h"
#include "project/MeshCommands.h"

#include <QRectF>

struct PencilEditRequest;

// Makes a form's outline the given rectangle (in the form's own coordinates) while the curves of
// its free-curve templates keep their place on the page: they are stored in the unit square of
// the form, so each is mapped from the old square into the new one. The grid and the curves are
// recorded before and after the first redo; later redos and undos read the records back.
class commGrowForm : public UndoCommandFrame
{
public:
    commGrowForm(const QString &text, const vxGraphics &mesh, const QRectF &rect,
                 vGLWidget *canvas, QUndoCommand *parent = nullptr);
    ~commGrowForm() override;

protected:
    void redoChange() override;
    void undoChange() override;

private:
    void refresh() const;

    vxGraphics mesh;
    QRectF rect;
    GridSnapshot gridBefore;
    GridSnapshot gridAfter;
    QVector<vxGraphics> curves;
    QList<CurveState> curvesBefore;
    QList<CurveState> curvesAfter;
    bool done = false;
};

// Records a pencil stroke or polyline as one undo step (the canvas services' pencilEdit): the
// form made ("create form") and its template, the form grown round the curve, then the curve
// added or the template curve redrawn; or, for a finished polyline, the growth added to the
// step that added its curve while that step is still the last one done. Fills in the answers.
void recordPencilEdit(PencilEditRequest &request, vGLWidget *canvas);
