// The Tools menu's canvas tools, the source-picture transformation and the two Edit commands that
// turn a template's strokes into hand-made curves.
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"

#include "canvas/AbstractToolData.h"
#include "canvas/FillerToolData.h"
#include "canvas/FormCreatorToolData.h"
#include "canvas/MaskLassoToolData.h"
#include "canvas/PencilToolData.h"
#include "canvas/RulerToolData.h"
#include "canvas/SelectionToolData.h"
#include "canvas/vGLWidget.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/vEnvironment.h"
#include "project/TransformControlData.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/vDataServer.h"

#include <QAction>
#include <QDockWidget>
#include <QTimer>

void MainWindow::on_actionPencil_triggered(bool checked)
{
    toolToRestore = -1;
    if (checked)
        canvas->setActiveTool(PencilToolData::create(canvas));
}

void MainWindow::chooseLasso(int mode)
{
    // The lasso reads the mode when it commits; the selector in between lets a lasso already
    // active start afresh under the other mode.
    canvas->setActiveTool(SelectionToolData::create(canvas));
    vEnvironment::instance()->setLassoMode(mode);
    toolToRestore = -1;
    canvas->setActiveTool(MaskLassoToolData::create(canvas));
}

void MainWindow::on_actionLasso_mask_tool_triggered()
{
    chooseLasso(1);
}

void MainWindow::on_actionVectorMask_triggered(bool)
{
    chooseLasso(2);
}

void MainWindow::on_actionFilling_mask_tool_triggered(bool)
{
    toolToRestore = -1;
    canvas->setActiveTool(FillerToolData::create(canvas));
}

void MainWindow::on_actionForm_creator_triggered()
{
    toolToRestore = -1;
    canvas->setActiveTool(FormCreatorToolData::create(canvas));
    dataServer->buildDefaultControls();
    propertiesDock->setWindowTitle(tr("Properties*"));
}

void MainWindow::on_actionRuler_triggered(bool)
{
    toolToRestore = -1;
    canvas->setActiveTool(RulerToolData::create(canvas));
}

void MainWindow::on_actionClone_to_Form_triggered()
{
    projectHandler->cloneToForm();
}

void MainWindow::on_actionConvert_to_Handmade_triggered()
{
    projectHandler->convertToHandmade();
}

void MainWindow::on_actionTransform_Image_triggered(bool checked)
{
    if (!checked) {
        projectHandler->applyTransform();
        return;
    }
    if (canvas->hasControl(AbstractToolData::TransformFrameControl) || transformedPicture)
        return;
    vxGraphics section;
    const vxGraphics model = canvas->model();
    if (!canvas->targetGroup(section) || !section || section == model)
        return;
    vxGraphics picture;
    if (!LrSectionData::sourcePict(section, picture, false) || !picture)
        return;

    const auto *active = dynamic_cast<AbstractToolData *>(canvas->activeTool().data());
    const int before = active ? active->QObject::property("tool_type").toInt() : -1;
    ui->actionTransform_Image->setChecked(true);
    on_actionSelectorTool_triggered();
    toolToRestore = before;
    canvas->removeControls(AbstractToolData::CurveNodesControl);

    transformedPicture = picture;
    pictureTransformSection = section;
    lockedForPictureTransform.clear();
    {
        emit vEnvironment::instance()->breakRender();
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        GraphicsGroupData *top = model.as<GraphicsGroupData>();
        // Only the picture answers the pointer while it is moved; what was unlocked is unlocked
        // again afterwards, what the user locked stays locked.
        for (const vxGraphics &child : top->childList()) {
            if (!child || child->locked)
                continue;
            child->locked = true;
            child->markChanged();
            lockedForPictureTransform.append(child);
        }
        // Shown and moved among the model's children; it stays the section's picture.
        top->append(transformedPicture);
    }

    const vxGraphics frame = TransformControlData::create(canvas);
    TransformControlData *control = TransformControlData::of(frame);
    // Escape takes the move back and ends the transformation in one: kept, the frame would
    // turn to the selected layer, and a drag would move the layer instead of its picture.
    control->setLeavesOnCancel(true);
    // A frame starts hidden until it has objects to stand round.
    frame->visible = control->setObjects({transformedPicture});
    canvas->addControl(frame);
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
    canvas->setProperty("mouse_dlt", QPointF(0, 0));
}

void MainWindow::finishPictureTransform()
{
    if (!transformedPicture || canvas->hasControl(AbstractToolData::TransformFrameControl))
        return;
    const vxGraphics picture = transformedPicture;
    transformedPicture.reset();
    {
        emit vEnvironment::instance()->breakRender();
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        if (const vxGraphics model = canvas->model())
            model.as<GraphicsGroupData>()->remove(picture);
        for (const vxGraphics &child : qAsConst(lockedForPictureTransform)) {
            child->locked = false;
            child->markChanged();
        }
        // The section's whole picture changed place: its templates read it anew.
        if (pictureTransformSection)
            pictureTransformSection->markChanged();
    }
    lockedForPictureTransform.clear();
    pictureTransformSection.reset();
    ui->actionTransform_Image->setChecked(false);
    if (toolToRestore > 0) {
        const int tool = toolToRestore;
        toolToRestore = -1;
        canvas->setToolByType(tool);
    }
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
    vEnvironment::instance()->setRenderAllPending(true);
    emit vEnvironment::instance()->startRender();
}
