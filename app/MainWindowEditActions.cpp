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

void MainWindow::on_actionInsert_Bottom_triggered()
{
    if (!canvas->hasSingleSelection())
        return;
    const vxGraphics selected = canvas->firstSelected();
    if (!selected || selected->classId() != 0x01004101u)
        return;
    FreeMeshData *mesh = FreeMeshData::fromHandle(selected);
    if (!mesh)
        return;
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    // One more step along the last segment of every column edge makes the new row.
    const vxGraphics row = CurveData::create();
    CurveData *rowData = row.as<CurveData>();
    for (const vxGraphics &edge : FreeMeshData::columnEdgesOf(selected)) {
        CurveData *column = isCurve(edge) ? edge.as<CurveData>() : nullptr;
        if (!column || column->nodes.size() < 2)
            continue;
        const QPointF last = column->nodes.last().point();
        const QPointF before = column->nodes.at(column->nodes.size() - 2).point();
        const CurveNode added(2 * last - before, 0x41);
        column->nodes.append(added);
        column->refresh();
        edge->markChanged();
        rowData->nodes.append(added);
    }
    rowData->refresh();
    GraphicsBaseData::setParent(row, selected);
    FormCalculator *form = FreeMeshData::formCalculator(selected);
    form->rowEdges.append(row);
    ++form->rows;
    form->rebuildNodeIndex();
    form->invalidateCell();
    mesh->refreshBounds();
    mesh->invalidate(1);
    mesh->markChanged();
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
    emit vEnvironment::instance()->startRender();
}
