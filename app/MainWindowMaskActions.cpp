// The Mask menu, the mask brush's tool action and the Insert Edge actions.
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/MaskModifyDialog.h"

#include "canvas/AbstractToolData.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"
#include "project/vProjectHandler.h"
#include "strokes/StrokesGroupData.h"

#include <QPainterPath>

#include <algorithm>

void MainWindow::on_actionMask_Painter_triggered()
{
    // Forgets any tool waiting to come back: applyTransformControl switches to toolToRestore when
    // it is above 0, and that would take the brush away again.
    toolToRestore = -1;
    canvas->setToolByType(AbstractToolData::MaskBrushTool);
}

void MainWindow::on_actionInvert_triggered()
{
    projectHandler->maskInvert();
    emit vEnvironment::instance()->maskChanged();
    emit vEnvironment::instance()->updateWorkspace();
}

// The same kind goes to the dialog and to the switch, so both must agree on it: 0 contracts, 1
// expands, any other value makes a border. A cancelled dialog returns before the handler is called
// and before any signal goes out.
void MainWindow::runMaskWidthCommand(int kind)
{
    MaskModifyDialog dialog(kind, nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int value = dialog.value();
    switch (kind) {
    case 0:
        projectHandler->maskContract(value);
        break;
    case 1:
        projectHandler->maskExpand(value);
        break;
    default:
        projectHandler->maskBorder(value);
        break;
    }
    emit vEnvironment::instance()->maskChanged();
    emit vEnvironment::instance()->updateWorkspace();
}

void MainWindow::on_actionContract_triggered()
{
    runMaskWidthCommand(0);
}

void MainWindow::on_actionExpand_triggered()
{
    runMaskWidthCommand(1);
}

void MainWindow::on_actionBorder_triggered()
{
    runMaskWidthCommand(2);
}

void MainWindow::on_actionAdd_Vector_2_triggered()
{
    if (!canvas->hasSingleSelection())
        return;
    const vxGraphics mesh = canvas->firstSelected();
    if (!mesh || mesh->classId() != 0x01004101u)
        return;
    StrokesGroupData *group = StrokesGroupData::fromHandle(mesh);
    if (!group)
        return;
    const QRectF r = mesh.as<GraphicsBaseData>()->boundingRect();
    // The margin is a tenth of the shorter side. For bounds of 200 by 100, m is 10: the ellipse
    // measures 180 by 80 and the rectangle inside it 120 by 20. Four margins on each side take 0.8
    // of the shorter side, so the rectangle cannot turn inside out.
    const double m = std::min(r.width(), r.height()) / 10;
    QPainterPath path;
    path.addEllipse(r.adjusted(m, m, -m, -m));
    path.addRect(r.adjusted(4 * m, 4 * m, -4 * m, -4 * m));
    QVector<vxGraphics> curves;
    CurveData::fromPainterPath(path, curves, true, Qt::red, QColor(0, 0, 0, 0), 1.0);
    {
        // Sent before the hold is asked for, because a running pass keeps the tree. The block ends
        // the hold before the canvas validates its objects and rendering starts again.
        emit vEnvironment::instance()->breakRender();
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        for (const vxGraphics &curve : curves)
            group->uniteCurve(curve);
        group->invalidate(1);
    }
    canvas->validateObjects();
    canvas->update();
    emit vEnvironment::instance()->startRender();
}

void MainWindow::on_actionInsert_Edge_Above_triggered()
{
    projectHandler->insertEdgeAbove();
}

void MainWindow::on_actionInsert_Edge_Under_triggered()
{
    projectHandler->insertEdgeUnder();
}

// Like the other three edge commands, this is enabled by _validate_actions only while a curve
// nodes control is on the canvas.
void MainWindow::on_actionInsert_Edge_Left_triggered()
{
    projectHandler->insertEdgeLeft();
}

void MainWindow::on_actionInsert_Edge_Right_triggered()
{
    projectHandler->insertEdgeRight();
}
