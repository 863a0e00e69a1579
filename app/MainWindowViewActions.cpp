// The View, Window, Tools, Strokes, Mask and Actions menus' commands.

#include "app/MainWindow.h"

#include "app/ColorIndexDialog.h"
#include "app/MainWindowForm.h"
#include "app/ToolbarForm.h"
#include "canvas/SelectionToolData.h"
#include "canvas/vGLWidget.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "project/UndoCommands.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/vDataProvider.h"
#include "qmlbridge/vDataServer.h"

#include <QAction>
#include <QDockWidget>
#include <QSettings>
#include <QStackedWidget>

namespace {

// Compared as a whole value, whereas strokesGroupBit is tested as a single bit.
constexpr quint32 sectionCode = 0x1000182u;
constexpr quint32 strokesGroupBit = 0x4000u;

void refreshCanvas(vGLWidget *canvas)
{
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
}

} // namespace

// Goes through the hub and comes back to _zoom_in, which calls the canvas. Zoom to Fit and Zoom to
// Selected call the canvas directly.
void MainWindow::on_actionZoom_In_triggered()
{
    emit vEnvironment::instance()->zoomIn();
}

void MainWindow::on_actionZoom_Out_triggered()
{
    emit vEnvironment::instance()->zoomOut();
}

void MainWindow::on_actionZoom_to_Fit_triggered()
{
    canvas->zoomToFit();
}

void MainWindow::on_actionZoom_to_Selected_triggered()
{
    canvas->zoomToSelected();
}

void MainWindow::on_actionBounds_triggered(bool checked)
{
    emit vEnvironment::instance()->showBounds(checked);
}

// Sets the canvas flag directly, without the hub's showSelection signal; _show_selection does the
// same work for other emitters.
void MainWindow::on_actionSelection_triggered(bool checked)
{
    canvas->setShowSelection(checked);
    refreshCanvas(canvas);
}

void MainWindow::on_actionSource_triggered(bool)
{
    const vxGraphics model = canvas->model();
    if (model) {
        // Switching the source picture in either direction also shows the model again if it was
        // hidden.
        model->visible = true;
        model->markChanged();
    }
    // The new state comes from the field and not from the action's checked flag, and the mark is
    // then set from the field, so the two cannot drift apart.
    setSourceImageVisible(!sourceImageVisible);
    ui->actionSource->setChecked(sourceImageVisible);
}

void MainWindow::on_actionStrokes_triggered(bool)
{
    projectHandler->toggleStrokes();
    // Read after the toggle, so the mark shows what the model now holds; without a model it is
    // cleared.
    const vxGraphics model = canvas->model();
    ui->actionStrokes->setChecked(model && model->visible);
}

void MainWindow::on_actionStrong_triggered()
{
    projectHandler->setSourceOverlayStrong();
}

void MainWindow::on_actionMiddle_triggered()
{
    projectHandler->setSourceOverlayMiddle();
}

void MainWindow::on_actionLight_triggered()
{
    projectHandler->setSourceOverlayLight();
}

void MainWindow::on_actionTop_of_all_triggered(bool)
{
    setSourceImageVisible(!sourceImageVisible);
}

void MainWindow::on_actionProperties_triggered(bool checked)
{
    propertiesDock->setVisible(checked);
}

void MainWindow::on_actionLayers_triggered(bool checked)
{
    layersDock->setVisible(checked);
}

void MainWindow::on_actionHistory_triggered(bool checked)
{
    historyDock->setVisible(checked);
}

void MainWindow::on_actionPreview_triggered(bool checked)
{
    previewDock->setVisible(checked);
}

void MainWindow::on_actionTemplate_properties_triggered(bool checked)
{
    advancedDock->setVisible(checked);
}

void MainWindow::on_actionZoomToolbar_triggered(bool checked)
{
    QSettings organisation("tessarin_config", "");
    // Written to the settings so that the choice outlasts this run.
    organisation.setValue("show_zoom_toolbar", checked);
    toolColumn->setZoomButtonsVisible(checked);
}

void MainWindow::on_actionTransformTopBar_triggered(bool checked)
{
    toolColumn->setTransformBarVisible(checked);
    // Equal minimum and maximum pin the dock's height, 86 with the transform bar and 50 without
    // it, so it cannot be dragged to another size.
    const int height = checked ? 86 : 50;
    toolColumnDock->setMinimumHeight(height);
    toolColumnDock->setMaximumHeight(height);
}

void MainWindow::on_actionSelectorTool_triggered()
{
    // A deliberate choice of the selector drops any remembered tool.
    // on_actionTransform_Image_triggered calls this slot itself, so it has to set toolToRestore
    // afterwards.
    toolToRestore = -1;
    canvas->setActiveTool(vxGraphics(new SelectionToolData(canvas)));
}

void MainWindow::on_actionRender_triggered()
{
    // Only an explicit Render regenerates everything; the flag is put back so the automatic
    // renders that follow stay partial.
    auto *hub = vEnvironment::instance();
    // The earlier value is put back, not plain false: a full render that was already pending stays
    // pending.
    const bool saved = hub->renderAllPending();
    hub->setRenderAllPending(true);
    projectHandler->doStartRendering(false);
    hub->setRenderAllPending(saved);
}

void MainWindow::on_actionForm_Preview_triggered()
{
    projectHandler->doStartRendering(true);
}

void MainWindow::on_actionAuto_triggered(bool checked)
{
    projectHandler->setAutoRender(checked);
}

// Groups the selection only if each object in it qualifies; a single unsuitable one cancels the
// whole command before anything is changed.
void MainWindow::on_actionGroup_triggered()
{
    const vxGraphics selection = canvas->selectionGroup(false);
    const auto *group = selection ? selection.as<GraphicsGroupData>() : nullptr;
    if (!group || group->childCount() == 0)
        return;
    QList<TGraphicsBase> objects;
    for (int i = 0; i < group->childCount(); ++i) {
        const vxGraphics object = group->childAt(i);
        const quint32 code = object->classId();
        // Both tests are needed. The section code 0x1000182 does not contain bit 0x4000, so a
        // section would fail the first test and passes only through the second.
        if (!(code & strokesGroupBit) && code != sectionCode)
            return;
        objects.append(object);
    }
    canvas->pushUndoCommand(new commGroupObjects(QStringLiteral("Group"), objects, canvas), true);
    emit vEnvironment::instance()->transactionFinished();
}

void MainWindow::on_actionUngroup_triggered()
{
    if (!canvas->hasSingleSelection())
        return;
    const vxGraphics section = canvas->firstSelected();
    // Takes the exact section code only; an object that merely has the strokes group bit can be
    // grouped but not ungrouped here.
    if (!section || section->classId() != sectionCode)
        return;
    canvas->pushUndoCommand(new commUngroupObjects(QStringLiteral("Ungroup"), section, canvas),
                            true);
    emit vEnvironment::instance()->transactionFinished();
}

void MainWindow::on_actionFusion_Of_Templates_triggered(bool checked)
{
    projectHandler->setFusionOfTemplates(checked);
}

void MainWindow::on_actionLocal_triggered(bool checked)
{
    dataServer->doAction(vDataServer::MaskTransparent, checked);
    // The selection itself is the same. The signal follows doAction so that its listeners run
    // after the value has changed.
    emit vEnvironment::instance()->selectionChanged();
}

void MainWindow::on_actionPin_To_Form_triggered(bool checked)
{
    dataServer->doAction(vDataServer::PinSelected, checked);
    emit vEnvironment::instance()->selectionChanged();
}

void MainWindow::on_actionIndexed_Color_triggered()
{
    ColorIndexDialog dialog(this);
    dialog.exec();
}

// Stops the render first, then returns to the remembered tool if there is one.
void MainWindow::on_actionCancel_triggered()
{
    projectHandler->breakRender();
    if (toolToRestore > 0) {
        // The value is copied and cleared before the switch, so slots that run during the tool
        // change find nothing left to restore.
        const int tool = toolToRestore;
        toolToRestore = -1;
        canvas->setToolByType(tool);
    }
}

void MainWindow::on_actionAdvanced_controls_triggered(bool checked)
{
    // The mode is 2 for advanced controls and 1 otherwise. It is set before viewModeChanged so
    // that receivers can read the new one.
    vDataProvider::setControlViewMode(checked ? 2 : 1);
    emit vEnvironment::instance()->viewModeChanged();
}

void MainWindow::on_actionShow_bounds_triggered(bool checked)
{
    canvas->setShowBounds(checked);
    refreshCanvas(canvas);
}

void MainWindow::on_actionWizard_triggered()
{
    // The flag is true while the first page, index 0, is on show.
    emit vEnvironment::instance()->actionWizardRequest(ui->stackedWidget->currentIndex() == 0);
}

void MainWindow::on_actionParameters_Selection_triggered(bool checked)
{
    canvas->setParametersSelection(checked);
}
