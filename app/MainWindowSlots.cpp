// The window keeping in step with the rest of the program while it runs: rendering, selection,
// tools, display switches, the Background menu and the order commands.

#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "app/ToolbarForm.h"
#include "canvas/AbstractToolData.h"
#include "canvas/vGLWidget.h"
#include "model/GraphicsData.h"
#include "model/vEnvironment.h"
#include "project/UndoCommands.h"
#include "project/vProjectHandler.h"
#include "project/vProjectReader.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMenu>
#include <QTimer>

// The name carried by the signal is ignored. A render start only re-checks the actions, with the
// same call that a selection change makes.
void MainWindow::_rendering_begin(QString)
{
    _validate_actions();
}

void MainWindow::_rendering_progress(QString, int)
{
    layoutStatusBar(true);
    progressStrip->show();
    // Delivers the pending events at once, so the strip can repaint while a render keeps
    // reporting. Clicks and timers are handled here too, which means other slots of the window can
    // run before this call returns.
    QCoreApplication::processEvents();
}

// The flag is not looked at: the strip goes away whichever value the render ends with.
void MainWindow::_rendering_finished(bool)
{
    progressStrip->hide();
    _update_status_bar();
}

// A null object means that nothing is selected. The bool is ignored.
void MainWindow::_selection_changed(vxGraphics object, bool)
{
    _validate_actions();
    if (object.isNull()) {
        ui->actionFrame_Control->setChecked(false);
        // Forgets the remembered tool. -1 stands for none: on_actionCancel_triggered and
        // finishPictureTransform bring a tool back only when the value is above 0.
        toolToRestore = -1;
        propertiesDock->setWindowTitle(tr("Properties*"));
    } else {
        propertiesDock->setWindowTitle(tr("Properties  "));
    }
}

// Makes the check marks and the option panel follow the tool that is now active, whoever chose it.
// setChecked emits toggled but not triggered, so marking an action here does not run its
// on_..._triggered slot and choose the tool a second time.
void MainWindow::_tool_changed(vAbstractTool tool)
{
    ui->actionSelectorTool->setChecked(false);
    auto *base = dynamic_cast<AbstractToolData *>(tool.data());
    // A null tool, or one that is not an AbstractToolData, gives -1 and ends in the default
    // branch. A tool without the property would read as 0, because an invalid QVariant converts to
    // that.
    const int type = base ? base->QObject::property("tool_type").toInt() : -1;
    switch (type) {
    case AbstractToolData::SelectionTool:
        ui->actionSelectorTool->setChecked(true);
        break;
    case AbstractToolData::MaskBrushTool:
        ui->actionMask_Painter->setChecked(true);
        break;
    case AbstractToolData::FormCreatorTool:
        ui->actionForm_creator->setChecked(true);
        break;
    case AbstractToolData::PencilTool:
        ui->actionPencil->setChecked(true);
        break;
    case AbstractToolData::LassoMaskTool: {
        // One tool type serves two actions, so the mode decides which is checked: 1 for the lasso,
        // 2 for the vector mask. chooseLasso stores the mode before it activates the tool, and
        // this lookup relies on that order. With another mode both marks stay as they were.
        const int mode = vEnvironment::instance()->lassoMode();
        if (mode == 2) {
            ui->actionVectorMask->setChecked(true);
            ui->actionLasso_mask_tool->setChecked(false);
        } else if (mode == 1) {
            ui->actionVectorMask->setChecked(false);
            ui->actionLasso_mask_tool->setChecked(true);
        }
        break;
    }
    case AbstractToolData::RulerTool:
        ui->actionRuler->setChecked(true);
        break;
    case AbstractToolData::FillTool:
        ui->actionFilling_mask_tool->setChecked(true);
        break;
    default:
        break;
    }
    // A tool may have no options widget. The column is then cleared, so the previous tool's
    // options do not stay on show.
    QWidget *options = base ? base->optionsWidget() : nullptr;
    if (options)
        toolColumn->setToolOptions(options);
    else
        toolColumn->clearToolOptions();
}

// Serves the ordinary transform frame and the picture transformation alike. The second has its own
// action, which finishPictureTransform unchecks; that method returns without doing anything while
// a transform frame is still among the controls, hence the deferred call.
void MainWindow::_transform_deactivated()
{
    ui->actionTransform->setChecked(false);
    // The frame announces its end while still on the canvas: the picture goes back once it is off.
    if (transformedPicture)
        QTimer::singleShot(0, this, &MainWindow::finishPictureTransform);
}

void MainWindow::_standart_tool_request()
{
    // The switch runs from the event loop about 100 ms later, not inside the emitter's call.
    // Choosing the selector also clears toolToRestore.
    QTimer::singleShot(100, this, &MainWindow::on_actionSelectorTool_triggered);
}

// on_actionBounds_triggered arrives here through the hub, while on_actionShow_bounds_triggered
// does the same work directly. The flag is set first so that the validation and the workspace
// update that follow work with the new value.
void MainWindow::_show_bounds(bool on)
{
    canvas->setShowBounds(on);
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
}

void MainWindow::_show_selection(bool on)
{
    canvas->setShowSelection(on);
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
}

// The signal's argument is ignored; the marks are taken from the window's own fields and from the
// model, so those must be up to date before the signal is emitted.
void MainWindow::_source_visible_changed(bool)
{
    ui->actionSource->setChecked(sourceImageVisible);
    const vxGraphics model = canvas->model();
    // Without a model the strokes count as hidden.
    ui->actionStrokes->setChecked(model && model->visible);
    QAction *strength = ui->actionLight;
    // The tests run from the highest opacity down and the first match wins. An opacity of 0.7
    // fails the tests for 1.0 and 0.9, passes the one for 0.5 and checks Middle; anything below
    // 0.5 keeps Light.
    if (sourceImageOpacity == 1.0)
        strength = ui->actionTop_of_all;
    else if (sourceImageOpacity >= 0.9)
        strength = ui->actionStrong;
    else if (sourceImageOpacity >= 0.5)
        strength = ui->actionMiddle;
    strength->setChecked(true);
}

// Connected to transactionFinished, so the commands that emit it after an edit, such as grouping
// and reordering, get their refresh here.
void MainWindow::_update_ui()
{
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
    _update_status_bar();
}

void MainWindow::_update_source_images_menu(QList<TPict> pictures)
{
    // Kept even when the list is empty, so that no old pictures remain. The entries built below
    // carry positions in this list.
    sourcePictures = pictures;
    QMenu *menu = ui->menuBackground;
    // Deletes the entries the menu owns, so pointers to earlier actions must not be kept across an
    // update.
    menu->clear();
    if (pictures.isEmpty()) {
        menu->setEnabled(false);
        return;
    }
    menu->setEnabled(true);
    QAction *automatic = menu->addAction(tr("Auto"));
    automatic->setCheckable(true);
    // Each rebuild starts with Auto checked; an earlier choice of background is not carried over
    // to the new entries.
    automatic->setChecked(true);
    // 0 is reserved for Auto, which is why the pictures are numbered from 1.
    automatic->setData(0);
    int uncaptioned = 0;
    for (int j = 0; j < pictures.size(); ++j) {
        // Only pictures without a caption advance the counter. Captions "", "Sky", "" give the
        // entries "Image 0", "Sky", "Image 1", with data 1, 2 and 3.
        QString text = GraphicsData::captionOf(pictures.at(j));
        if (text.isEmpty())
            text = tr("Image %1").arg(uncaptioned++);
        QAction *entry = menu->addAction(text);
        entry->setCheckable(true);
        entry->setData(j + 1);
    }
}

// Carries out a reorder announced on the hub. The index is a position among the parent's children:
// _send_front passes 0 and _send_back the child count.
void MainWindow::_request_reorder(const TGraphicsBase &parent, const QList<TGraphicsBase> &objects,
                                  int index, const QString &title)
{
    // Nothing captured (no single selection when the menu was last checked): nothing to move.
    if (parent.isNull() || objects.isEmpty() || objects.constFirst().isNull())
        return;
    // The command is pushed before the signals go out, so their receivers run after the edit is
    // recorded. transactionFinished brings the window's own refresh through _update_ui, ahead of
    // the request to render.
    canvas->pushUndoCommand(new commReorderObjects(title, parent, objects, index, canvas), true);
    auto *hub = vEnvironment::instance();
    emit hub->transactionFinished();
    emit hub->itemsAdded();
    emit hub->startRender();
}

void MainWindow::_send_front()
{
    // The parent or object may be null here. The braces then still make a list of one null entry,
    // which _request_reorder turns away.
    emit vEnvironment::instance()->requestReorder(reorderParent, {reorderObject}, 0,
                                                  QStringLiteral("Bring to Front"));
}

void MainWindow::_send_back()
{
    // The count includes the object being moved, so it lies one past the last index: with four
    // children n is 4 while the last child is at 3. A null parent gives 0, and the request is
    // dropped by the receiver.
    const int n = reorderParent ? reorderParent.as<GraphicsBaseData>()->childCount() : 0;
    emit vEnvironment::instance()->requestReorder(reorderParent, {reorderObject}, n,
                                                  QStringLiteral("Send to Back"));
}

// The unit slots differ only in the code they pass: 1 here, 2 in _set_inch and 0 in _set_px. The
// setter is static, so the choice is not tied to this window.
void MainWindow::_set_mm()
{
    vEnvironment::setMeasurement(1);
}

void MainWindow::_set_inch()
{
    vEnvironment::setMeasurement(2);
}

void MainWindow::_set_px()
{
    vEnvironment::setMeasurement(0);
}

// Receives the hub's zoomIn, which the menu command emits. It has to call the canvas directly:
// emitting the signal from here would call this slot again without end.
void MainWindow::_zoom_in()
{
    canvas->zoomIn();
}

void MainWindow::_zoom_out()
{
    canvas->zoomOut();
}

void MainWindow::_zoom_to_fit()
{
    canvas->zoomToFit();
}

void MainWindow::_zoom_to_selected()
{
    canvas->zoomToSelected();
}

// Passes the request on through the hub; on_actionWizard_triggered emits the same signal with a
// flag taken from the page on show.
void MainWindow::requestWizard(bool newProject)
{
    emit vEnvironment::instance()->actionWizardRequest(newProject);
}

// Connected so that the hub's announcements have a receiver; the window has nothing to do for
// them.
void MainWindow::_apply_changes() {}
void MainWindow::_break_render_requaired() {}
void MainWindow::_command_executed() {}
void MainWindow::_update_masks() {}
void MainWindow::_before_tool_change() {}
void MainWindow::_object_changed(TGraphicsBase, QString) {}

// Must run once, after the form, the canvas and the project handler exist. A second call would
// double the connections and run each slot twice per signal, which would push two undo commands
// for one reorder. The connections end by themselves when the window or the sender is destroyed.
void MainWindow::connectCommandSlots()
{
    auto *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::renderingBegin, this, &MainWindow::_rendering_begin);
    connect(hub, &vEnvironment::renderingProgress, this, &MainWindow::_rendering_progress);
    connect(hub, &vEnvironment::renderingFinished, this, &MainWindow::_rendering_finished);
    connect(hub, &vEnvironment::selectionChangedDetails, this, &MainWindow::_selection_changed);
    connect(hub, &vEnvironment::applyChanges, this, &MainWindow::_apply_changes);
    connect(hub, &vEnvironment::transactionFinished, this, &MainWindow::_update_ui);
    connect(hub, &vEnvironment::contextMenuRequested, this, &MainWindow::_context_menu_requested);
    // Tied straight to the menu command's slot, so a request from the hub and a click take the
    // same path.
    connect(hub, &vEnvironment::requestCreateSection, this,
            &MainWindow::on_actionNew_section_triggered);
    connect(hub, &vEnvironment::contextMeasurementsMenuRequested, this,
            &MainWindow::_context_measurements_menu_requested);
    connect(hub, &vEnvironment::zoomToSelected, this, &MainWindow::_zoom_to_selected);
    connect(hub, &vEnvironment::zoomToFit, this, &MainWindow::_zoom_to_fit);
    connect(hub, &vEnvironment::zoomOut, this, &MainWindow::_zoom_out);
    connect(hub, &vEnvironment::zoomIn, this, &MainWindow::_zoom_in);
    connect(hub, &vEnvironment::breakRender, this, &MainWindow::_break_render_requaired);
    connect(hub, &vEnvironment::showBounds, this, &MainWindow::_show_bounds);
    connect(hub, &vEnvironment::showSelection, this, &MainWindow::_show_selection);
    connect(hub, &vEnvironment::requestReorder, this, &MainWindow::_request_reorder);
    connect(hub, &vEnvironment::changeSectionSourcePictRequest, this,
            &MainWindow::_change_section_src_pict_request);
    connect(hub, &vEnvironment::toolSelected, this, &MainWindow::_tool_changed);
    connect(hub, &vEnvironment::commandExecuted, this, &MainWindow::_command_executed);
    connect(hub, &vEnvironment::maskChanged, this, &MainWindow::_update_masks);
    connect(hub, &vEnvironment::inverseMaskRequest, this, &MainWindow::on_actionInvert_triggered);
    connect(hub, &vEnvironment::transformDeactivated, this, &MainWindow::_transform_deactivated);
    connect(hub, &vEnvironment::curveControlDeactivated, this,
            &MainWindow::_curve_control_deactivated);
    connect(hub, &vEnvironment::beforeToolChange, this, &MainWindow::_before_tool_change);
    connect(hub, &vEnvironment::standartToolRequest, this, &MainWindow::_standart_tool_request);
    connect(hub, &vEnvironment::openProjectRequest, this, &MainWindow::_read_project_request);
    connect(hub, &vEnvironment::showOvershadow, this, &MainWindow::_show_overshadow);
    connect(hub, &vEnvironment::hideOvershadow, this, &MainWindow::_hide_overshadow);
    connect(hub, &vEnvironment::sourceVisibleChanged, this, &MainWindow::_source_visible_changed);
    connect(hub, &vEnvironment::documentInstalled, this, &MainWindow::_document_installed);
    connect(hub, &vEnvironment::changeColorRequest, this, &MainWindow::_change_color_request);
    connect(hub, &vEnvironment::changeColorsRequest, this, &MainWindow::_change_colors_request);
    connect(projectHandler, &vProjectHandler::readingError, this,
            &MainWindow::_project_reader_error);
    connect(projectHandler, &vProjectHandler::readingStarted, this,
            &MainWindow::_project_reader_started);
    connect(projectHandler, &vProjectHandler::readingProgress, this,
            &MainWindow::_project_reader_progress);
    connect(projectHandler, &vProjectHandler::readingFinished, this,
            &MainWindow::_project_reader_finished);
    connect(projectHandler, &vProjectHandler::workProgress, this, &MainWindow::_work_progress);
    connect(projectHandler, &vProjectHandler::workFinished, this, &MainWindow::_work_finished);
    connect(projectHandler, &vProjectHandler::exported, this, &MainWindow::_exported);
    connect(hub, &vEnvironment::sourcesPictListChanged, this,
            &MainWindow::_update_source_images_menu);
    // Connected to the menu and not to its entries, because _update_source_images_menu replaces
    // the entries while this connection stays valid.
    connect(ui->menuBackground, &QMenu::triggered, this, &MainWindow::_background_menu_triggered);
    connect(hub, &vEnvironment::appendDockWidgetRequest, this,
            &MainWindow::_append_dock_widget_request);
    connect(hub, &vEnvironment::objectChanged, this, &MainWindow::_object_changed);
    connect(canvas, &vGLWidget::objectsArrived, this, &MainWindow::_objects_arrived);
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::_focus_changed);
    // Only the connection is made here; the timer is not started.
    connect(&overlayGeometryTimer, &QTimer::timeout, this,
            &MainWindow::_on_adjust_geometry_overshadow_timer);
}
