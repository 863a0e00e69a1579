// The Edit and Object actions that hand the document to the project handler's edit operations:
// delete, select all, the frame and transform controls, strokes clones, reversing the curve under
// edit and appending a row to a form.

#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "canvas/AbstractToolData.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"
#include "project/CurveControlData.h"
#include "project/vProjectHandler.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesTemplateData.h"

#include <QAction>

void MainWindow::deleteSelection()
{
    if (canvas->hasControl(int(AbstractToolData::CurveNodesControl)))
        projectHandler->removeCurveControl();
    else
        projectHandler->deleteSelected();
}

void MainWindow::on_actionSelect_All_triggered()
{
    projectHandler->selectAll();
}

void MainWindow::on_actionNew_section_triggered()
{
    vxGraphics layer;
    if (canvas->activeLayer(layer))
        projectHandler->createLayer(layer);
}

void MainWindow::on_actionFrame_Control_triggered(bool checked)
{
    ui->actionFrame_Control->setChecked(checked);
    toolToRestore = -1;
    projectHandler->showCurveControl(checked);
}

void MainWindow::on_actionTransform_triggered(bool checked)
{
    ui->actionTransform->setChecked(checked);
    toolToRestore = -1;
    projectHandler->showTransformControl(checked);
}

void MainWindow::on_actionClone_Strokes_triggered()
{
    projectHandler->cloneStrokes();
}

void MainWindow::on_actionReverse_Curve_triggered()
{
    vxGraphics control;
    if (!canvas->findControl(int(AbstractToolData::CurveNodesControl), control))
        return;
    const vxGraphics curve = CurveControlData::curve(control);
    CurveData *data = isCurve(curve) ? curve.as<CurveData>() : nullptr;
    if (!data)
        return;
    data->reverse();
    curve->markChanged();
    const vxGraphics parent = curve.as<GraphicsBaseData>()->parent();
    if (parent && (parent->classId() & 0x01001100u) == 0x01001100u)
        StrokesTemplateData::invalidateHandle(parent, 1);
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
    emit vEnvironment::instance()->startRender();
}

namespace {

// The single selected form, or null.
FreeMeshData *selectedForm(vGLWidget *canvas, vxGraphics &selected)
{
    if (!canvas->hasSingleSelection())
        return nullptr;
    selected = canvas->firstSelected();
    if (!selected || selected->classId() != 0x01004101u)
        return nullptr;
    return FreeMeshData::fromHandle(selected);
}

// One more step along the end segment of every edge that crosses the new one: after its last
// node, or before its first one at the start side. The added nodes, in the order of the crossing
// edges, make the new edge.
vxGraphics extendCrossingEdges(const QVector<vxGraphics> &crossing, bool atStart)
{
    const vxGraphics added = CurveData::create();
    CurveData *addedData = added.as<CurveData>();
    for (const vxGraphics &edge : crossing) {
        CurveData *curve = isCurve(edge) ? edge.as<CurveData>() : nullptr;
        if (!curve || curve->nodes.size() < 2)
            continue;
        const int last = curve->nodes.size() - 1;
        const QPointF end = curve->nodes.at(atStart ? 0 : last).point();
        const QPointF inner = curve->nodes.at(atStart ? 1 : last - 1).point();
        const CurveNode node(2 * end - inner, 0x41);
        if (atStart)
            curve->nodes.prepend(node);
        else
            curve->nodes.append(node);
        curve->refresh();
        edge->markChanged();
        addedData->nodes.append(node);
    }
    addedData->refresh();
    return added;
}

} // namespace

// Insert Above, Under and Left grow the form by one row or column of cells along its border. Like
// the row the Part gives Insert Above, none of them is an undo step (the Insert Edge actions are
// the undoable way), but each marks the document modified, so that closing asks before the
// grown form is lost.
void MainWindow::growSelectedForm(bool rowEdge, bool atStart)
{
    vxGraphics selected;
    FreeMeshData *mesh = selectedForm(canvas, selected);
    if (!mesh)
        return;
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    FormCalculator *form = FreeMeshData::formCalculator(selected);
    const vxGraphics edge =
        extendCrossingEdges(rowEdge ? form->columnEdges : form->rowEdges, atStart);
    GraphicsBaseData::setParent(edge, selected);
    QVector<vxGraphics> &edges = rowEdge ? form->rowEdges : form->columnEdges;
    if (atStart)
        edges.prepend(edge);
    else
        edges.append(edge);
    ++(rowEdge ? form->rows : form->columns);
    form->rebuildNodeIndex();
    form->invalidateCell();
    mesh->refreshBounds();
    mesh->invalidate(1);
    mesh->markChanged();
    canvas->setModified(true);
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
    emit vEnvironment::instance()->startRender();
}

void MainWindow::on_actionInsert_Bottom_triggered()
{
    growSelectedForm(true, false);
}

void MainWindow::on_actionInsert_Under_triggered()
{
    growSelectedForm(true, true);
}

void MainWindow::on_actionInsert_Left_triggered()
{
    growSelectedForm(false, true);
}
