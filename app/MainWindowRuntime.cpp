/*
 * Switches the window between the welcome page, index 0 of the stack, and the workspace, index 1,
 * and keeps actions, ticks, title and status labels in step with the canvas. The centre is
 * _validate_actions: it starts from a disabled state, takes one snapshot of the selection and
 * enables what that allows. On the way it stores the object and parent that the moves among
 * siblings use later. Where a render pass may be holding the tree, the code does not wait: it
 * works with the selection last gathered, or tries again by timer.
 */
#include "app/MainWindow.h"

#include "app/CnetralGlWidget.h"
#include "app/MainWindowForm.h"
#include "app/ToolbarForm.h"
#include "app/WelcomePage.h"
#include "canvas/AbstractToolData.h"
#include "canvas/vGLWidget.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "presets/vGalleriesManager.h"
#include "project/CurveCommands.h"
#include "project/HistoryWidget.h"
#include "project/vProjectHandler.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

namespace {

const char *const ProductText = "Tessarin 2";
// How often the window looks again whether a pass has stepped out of the tree.
constexpr int ShownPageRetryMs = 50;

// A family is a set of bits that must all be present in the class id; an id that shares only some
// of them does not belong. Null belongs to no family.
bool ofFamily(const vxGraphics &object, quint32 mask)
{
    return object && (object->classId() & mask) == mask;
}

const QLatin1String Organisation("tessarin_config");
const QLatin1String UserInterfaceStore("project_config");

// Writes to the same store that _show_workspace reads, so a key must be spelled alike in both
// places. The settings object lives for this one statement.
void writeUserSetting(const QString &key, const QVariant &value)
{
    QSettings(Organisation, UserInterfaceStore).setValue(key, value);
}

// What decides the enabled actions beyond the page: computed once per check.
struct SelectionFacts
{
    QList<vxGraphics> selected;
    vxGraphics one; // the single selected object, null unless exactly one
    bool oneStrokes = false;
    bool oneSection = false;
    bool oneTemplate = false;
};

// Reads the selection group as it stands and gathers nothing itself, so the caller must refresh
// the selection first. Without a group the cast gives null and the list stays empty. With none or
// several objects selected, the single object stays null and the three flags stay false.
SelectionFacts selectionFacts(vGLWidget *canvas)
{
    SelectionFacts facts;
    const vxGraphics group = canvas->selectionGroup(false);
    if (const auto *children = dynamic_cast<GraphicsGroupData *>(group.data()))
        facts.selected = children->childList().toList();
    if (facts.selected.size() != 1)
        return facts;
    facts.one = facts.selected.first();
    facts.oneStrokes = ofFamily(facts.one, ClassIds::StrokesGroupFamily);
    facts.oneSection = ofFamily(facts.one, ClassIds::SectionFamily);
    facts.oneTemplate = ofFamily(facts.one, ClassIds::TemplateFamily);
    return facts;
}

// The project's first pass may already be inside the tree, for seconds on a large page: the
// window comes up at once, and the page is marked shown once the pass has stepped out of the tree
// (at the latest when it ends).
void markShownWhenFree(QObject *window, const vxGraphics &document)
{
    DocumentGuard &guard = DocumentGuard::instance();
    // Asks for the tree without waiting, so the interface never blocks here. A successful try must
    // be matched by the release below, which is why nothing may return in between.
    if (!guard.tryHold(false, 0)) {
        // The window is the timer's context: if it is destroyed first, the retry is dropped. The
        // document's handle is copied into the lambda, because the caller's reference is gone by
        // the time the timer fires.
        QTimer::singleShot(ShownPageRetryMs, window,
                           [window, document] { markShownWhenFree(window, document); });
        return;
    }
    document->visible = true;
    document->markChanged();
    guard.release();
}

} // namespace

void MainWindow::_show_welcome()
{
    ui->stackedWidget->setCurrentIndex(0);
    ui->statusBar->hide();
    // The two containers may not exist yet: _show_workspace has the panels built when it is first
    // entered. The docks below are used without such a test and must already be there.
    for (QWidget *widget : {propertiesContainer, layersContainer})
        if (widget)
            widget->hide();
    for (QDockWidget *dock :
         {propertiesDock, layersDock, historyDock, toolColumnDock, previewDock, advancedDock})
        dock->hide();
    _disable_actions();
    canvas->setModified(false);
    ui->welcomePage->setVisible(true);
    vGalleriesManager::instance()->setDocksVisible(false);
}

void MainWindow::_show_workspace()
{
    // Already in the workspace, nothing below may run again: it would build the panels anew, reset
    // the zoom and put the docks back to their stored state.
    if (ui->stackedWidget->currentIndex() == 1)
        return;
    ui->stackedWidget->setCurrentIndex(1);
    QSettings store(Organisation, UserInterfaceStore);
    ui->statusBar->setVisible(storedSwitch(store, QStringLiteral("statusbar_visible"), false));

    if (const vxGraphics document = canvas->document())
        markShownWhenFree(this, document);
    canvas->zoomToFit();

    // The panels have to be built before the docks are given their widgets in the next lines.
    buildQmlPanels();
    propertiesDock->setWidget(propertiesContainer);
    layersDock->setWidget(layersContainer);
    historyDock->setWidget(historyView);
    propertiesContainer->show();
    layersContainer->show();
    toolColumnDock->show();
    layersDock->show();
    propertiesDock->show();

    // These three docks follow the user's stored choice, while the tools, layers and properties
    // docks are shown on each entry.
    previewDock->setVisible(storedSwitch(store, QStringLiteral("show_preview"), false));
    historyDock->setVisible(storedSwitch(store, QStringLiteral("show_history"), false));
    advancedDock->setVisible(storedSwitch(store, QStringLiteral("show_advanced"), false));

    toolColumn->setTransformBarVisible(true);
    projectHandler->setSourceOverlayStrong();

    _update_status_bar();
    // The actions are worked out a little later, once control is back in the event loop; until
    // then they stay as they were last set.
    QTimer::singleShot(200, this, SLOT(_validate_actions()));

    // The environment is told of the selection as it is on entry: the object itself when exactly
    // one is selected, otherwise a null handle, so that no earlier group stays in force.
    if (canvas->hasSingleSelection())
        vEnvironment::instance()->setSelectionGroup(canvas->firstSelected(), true);
    else
        vEnvironment::instance()->setSelectionGroup(vxGraphics(), false);

    vGalleriesManager::instance()->setDocksVisible(true);
    // Lifts any limit on the width, so the user can drag these docks as wide as they like.
    for (QDockWidget *dock : {propertiesDock, layersDock, historyDock})
        dock->setMaximumWidth(QWIDGETSIZE_MAX);
}

// Takes the ticks from what is really on screen, so it has to run after docks are shown or hidden.
// A dock also counts as not visible while the window itself is hidden. The argument is not used.
void MainWindow::_update_menu(bool)
{
    ui->actionLayers->setChecked(layersDock->isVisible());
    ui->actionProperties->setChecked(propertiesDock->isVisible());
    ui->actionHistory->setChecked(historyDock->isVisible());
    ui->actionPreview->setChecked(previewDock->isVisible());
    ui->actionTemplate_properties->setChecked(advancedDock->isVisible());
    ui->actionZoomToolbar->setChecked(toolColumn->isZoomButtonsVisible());
}

void MainWindow::_update_status_bar()
{
    // Passes the strip's present state back in, so that refreshing the labels neither opens nor
    // closes the room kept for progress.
    layoutStatusBar(progressStrip->isVisible());
    const QString mark = canvas->isModified() ? QStringLiteral("*") : QString();
    const QString name = vProjectHandler::currentProjectFileName();
    const QString product = QLatin1String(ProductText);
    // While a project is being read the window is titled as a new project even if a name is
    // already known, and the path and resolution stay blank.
    if (name.isEmpty() || readingProject) {
        // The numbers in the pattern need not be consecutive: this form of arg gives its arguments
        // to the markers in rising order, so %3 receives the mark. It also replaces all markers in
        // one go, so a percent sign in a file name below is not taken for a marker.
        setWindowTitle(QStringLiteral("%1 - [new project]%3").arg(product, mark));
        pathLabel->setText(QString());
        resolutionLabel->setText(QString());
    } else {
        setWindowTitle(QStringLiteral("%1- %3%4").arg(product, name, mark));
        // Shortened in the middle to the label's present width, which keeps the start of the path
        // and the file name readable. The text is not cut anew when the label is resized, only at
        // the next call.
        pathLabel->setText(pathLabel->fontMetrics().elidedText(
            vProjectHandler::currentProjectFilePath(), Qt::ElideMiddle, pathLabel->width()));
    }

    const vxGraphics document = canvas->document();
    if (document && !readingProject) {
        const vxGraphics picture = DocumentData::docPict(document);
        const QSize pixels = PictData::image(picture).size();
        const QSizeF page = DocumentData::size(document);
        resolutionLabel->setText(QStringLiteral("%1x%2px, %3x%4mm, %5dpi")
                                     .arg(pixels.width())
                                     .arg(pixels.height())
                                     .arg(page.width(), 0, 'g')
                                     .arg(page.height(), 0, 'g')
                                     .arg(DocumentData::dpi(document), 0, 'f', 0));
    } else {
        resolutionLabel->setText(QString());
    }

    // Every finished edit comes here; rewriting the settings store for an unchanged path cost
    // more than the edit itself.
    const QString path = vProjectHandler::currentProjectFilePath();
    // The flag makes the first call build the menu whatever recentFilesPath holds; without it, a
    // start with an empty path could look unchanged and leave the menu unbuilt.
    if (!recentFilesListed || path != recentFilesPath) {
        recentFilesListed = true;
        recentFilesPath = path;
        projectHandler->updateRecentFiles();
        projectHandler->buildRecentFilesMenu(ui->menuRecent_files);
    }
}

void MainWindow::_disable_actions()
{
    // The base state that _validate_actions builds on. An action that is only ever enabled under a
    // condition there needs an entry here, or it would stay enabled after the condition has
    // passed.
    const QList<QAction *> actions = {
        ui->actionGroup,
        ui->actionUngroup,
        ui->actionApply,
        ui->actionCancel,
        ui->actionDelete,
        ui->actionTransform,
        ui->actionFrame_Control,
        ui->actionTransform_Image,
        ui->actionShow_Rulers,
        ui->actionRender,
        ui->actionApply_to_files,
        ui->actionIndexed_Color,
        ui->actionClear_All,
        ui->actionCut,
        ui->actionDuplicate,
        ui->actionDuplicate_to_Back,
        ui->actionPaste,
        ui->actionPaste_in_Back,
        ui->actionPaste_in_Front,
        ui->actionSelect_All,
        ui->actionForm_creator,
        ui->actionPencil,
        ui->actionMask_Painter,
        ui->actionLasso_mask_tool,
        ui->actionVectorMask,
        ui->actionFilling_mask_tool,
        ui->actionWizard,
        ui->actionUndo,
        ui->actionRedo,
        ui->actionZoom_In,
        ui->actionZoom_Out,
        ui->actionZoom_to_Fit,
        ui->actionZoom_to_Selected,
        ui->actionBring_Forward,
        ui->actionBring_to_Front,
        ui->actionSend_Backward,
        ui->actionSend_to_Back,
        ui->actionSave,
        ui->actionSave_As,
        ui->actionImport,
        ui->actionExport,
        ui->actionClone_Strokes,
        ui->actionClone_to_Form,
        ui->actionCopy,
        ui->actionCopy_AICB,
        ui->actionProperties,
        ui->actionLayers,
        ui->actionHistory,
        ui->actionPreview,
        ui->actionEdges,
        ui->actionZoomToolbar,
        ui->actionForm_Preview,
        ui->actionAuto,
        ui->actionNew_section,
        ui->actionNew_strokes,
        ui->actionCreate_preset,
        ui->actionNew_Gallery,
        ui->actionOpen_Gallery,
        ui->actionFusion_Of_Templates,
        ui->actionSave_Image,
        ui->actionReverse_Curve,
        ui->actionConvert_to_Handmade,
    };
    for (QAction *action : actions)
        action->setEnabled(false);
    // The tick goes too, since _validate_actions sets it again only for a single selected section.
    ui->actionFusion_Of_Templates->setChecked(false);
    for (QMenu *menu :
         {ui->menuArrange, ui->menuMask_2, ui->menuBatch, ui->menuForms, ui->menuTools,
          ui->menuStrokes, ui->menuEdit, ui->menuView, ui->menuSource_Image})
        menu->setEnabled(false);
}

// Remembers the object and its parent for _move_up, _move_down and reorderIndex. A null argument
// returns false and leaves the earlier pair in place; the four order actions then stay disabled.
// An object without a parent is stored but also gives false, as it has no siblings to move among.
bool MainWindow::captureReorderTarget(const vxGraphics &single)
{
    if (!single)
        return false;
    reorderObject = single;
    reorderParent = reorderObject ? reorderObject.as<GraphicsBaseData>()->parent() : vxGraphics();
    return bool(reorderParent);
}

// Works from nothing enabled towards what the document, the selection and the controls permit, so
// it can be called at any time and as often as needed. On the welcome page it stops after
// disabling.
void MainWindow::_validate_actions()
{
    _disable_actions();
    if (ui->stackedWidget->currentIndex() == 0)
        return;

    for (QMenu *menu : {ui->menuTools, ui->menuStrokes, ui->menuEdit, ui->menuView})
        menu->setEnabled(true);
    for (QAction *action :
         {ui->actionProperties, ui->actionLayers, ui->actionHistory, ui->actionZoomToolbar,
          ui->actionPreview, ui->actionEdges, ui->actionNew_section, ui->actionCreate_preset,
          ui->actionNew_Gallery, ui->actionOpen_Gallery, ui->actionForm_Preview, ui->actionAuto,
          ui->actionWizard, ui->actionZoom_In, ui->actionZoom_Out, ui->actionZoom_to_Fit,
          ui->actionZoom_to_Selected})
        action->setEnabled(true);
    ui->actionUndo->setEnabled(canvas->canUndo());
    ui->actionRedo->setEnabled(canvas->canRedo());

    const vxGraphics document = canvas->document();
    for (QAction *action :
         {ui->actionForm_creator, ui->actionPencil, ui->actionMask_Painter,
          ui->actionLasso_mask_tool, ui->actionVectorMask, ui->actionFilling_mask_tool,
          ui->actionRuler, ui->actionShow_Rulers, ui->actionRender, ui->actionImport,
          ui->actionSave, ui->actionSave_As, ui->actionExport})
        action->setEnabled(bool(document));
    const vxGraphics model = canvas->model();
    // The model is tested before its children are counted, because there may be none.
    ui->actionSelect_All->setEnabled(model && model.as<GraphicsBaseData>()->childCount() > 0);
    const bool canPaste = vProjectHandler::canPaste();
    ui->actionPaste->setEnabled(canPaste);

    // A pass keeps the tree until its template is done, seconds on a large page: the window does
    // not wait for it, the actions then follow the selection as the canvas last gathered it.
    canvas->accumulateSelectionIfFree();
    // Must come after the selection has been gathered above, or the facts would describe an
    // earlier selection.
    const SelectionFacts facts = selectionFacts(canvas);
    const bool any = !facts.selected.isEmpty();
    bool groupable = any;
    for (const vxGraphics &object : facts.selected) {
        const quint32 code = object ? object->classId() : 0;
        // Each object must carry the 0x4000 bit or be a section layer, and one that does neither
        // blocks grouping for all. An id of 0x01004101 has the bit, 0x0100110a does not. A null
        // entry counts as code 0.
        if (!(code & 0x4000u) && code != ClassIds::SectionLayer)
            groupable = false;
    }
    ui->actionGroup->setEnabled(groupable);
    for (QAction *action : {ui->actionClear_All, ui->actionApply, ui->actionCancel,
                            ui->actionDelete, ui->actionCopy, ui->actionCopy_AICB, ui->actionCut})
        action->setEnabled(any);
    for (QMenu *menu : {ui->menuMask_2, ui->menuBatch, ui->menuForms})
        menu->setEnabled(any);

    // These two are not in the list that _disable_actions goes through, so their state and ticks
    // are cleared here before the selection decides on them.
    ui->actionLocal->setEnabled(false);
    ui->actionLocal->setChecked(false);
    ui->actionPin_To_Form->setEnabled(false);
    ui->actionPin_To_Form->setChecked(false);

    // Not the same as any: several selected objects allow Copy or Delete, but the commands below
    // need exactly one object to work on.
    const bool one = bool(facts.one);
    // The batch works on the whole document; a template stands for its group here.
    ui->actionApply_to_files->setEnabled(facts.oneStrokes || facts.oneTemplate);
    ui->actionIndexed_Color->setEnabled(facts.oneStrokes);
    ui->menuArrange->setEnabled(one);
    ui->actionDuplicate->setEnabled(one);
    ui->actionDuplicate_to_Back->setEnabled(one);
    ui->actionFrame_Control->setEnabled(one);
    ui->actionSave_Image->setEnabled(facts.oneSection);
    ui->actionUngroup->setEnabled(facts.oneSection);
    ui->actionNew_strokes->setEnabled(facts.oneStrokes);
    // Pasting in front or behind needs an object to paste beside as well as something to paste;
    // plain Paste needs only the latter.
    ui->actionPaste_in_Back->setEnabled(one && canPaste);
    ui->actionPaste_in_Front->setEnabled(one && canPaste);
    ui->actionLocal->setEnabled(facts.oneSection || facts.oneStrokes);
    ui->actionPin_To_Form->setEnabled(facts.oneStrokes);

    const StrokesTemplateData *templ =
        facts.oneTemplate ? StrokesTemplateData::fromHandle(facts.one) : nullptr;
    // The pointer is null unless a single template is selected. A template that is itself a clone
    // cannot be cloned again.
    ui->actionClone_Strokes->setEnabled(templ && !templ->is_clone_strokes);
    ui->actionConvert_to_Handmade->setEnabled(facts.oneTemplate);
    ui->menuSource_Image->setEnabled(facts.oneTemplate);
    // Cloning needs the curve being edited: a curve control on a curve of the selected free-curve
    // template.
    bool curveOfTemplate = false;
    if (facts.oneTemplate && facts.one->classId() == 0x0100110au) {
        for (const vxGraphics &control :
             canvas->controlsOfType(AbstractToolData::CurveNodesControl)) {
            const vxGraphics curve = curveOfControl(control);
            if (curve && curve.as<GraphicsBaseData>()->parent() == facts.one)
                curveOfTemplate = true;
        }
    }
    ui->actionClone_to_Form->setEnabled(curveOfTemplate);
    ui->actionReverse_Curve->setEnabled(one &&
                                        canvas->hasControl(AbstractToolData::CurveNodesControl));

    if (facts.oneSection) {
        vxGraphics ownPicture;
        // Both the call's result and the handle it fills are tested, so the action opens only when
        // there is a picture to transform.
        ui->actionTransform_Image->setEnabled(
            LrSectionData::sourcePict(facts.one, ownPicture, false) && ownPicture);
        ui->actionFusion_Of_Templates->setEnabled(true);
        ui->actionFusion_Of_Templates->setChecked(LrSectionData::fusionOfTemplates(facts.one));
        ui->actionLocal->setChecked(LrSectionData::isTransparent(facts.one));
    } else if (facts.oneStrokes) {
        // If the handle yields no group, both ticks simply stay cleared, as set above.
        if (const StrokesGroupData *group = StrokesGroupData::fromHandle(facts.one)) {
            ui->actionLocal->setChecked(group->is_transparent);
            ui->actionPin_To_Form->setChecked(group->joined_mask);
        }
    }

    if (captureReorderTarget(facts.one)) {
        const auto *parent = reorderParent.as<GraphicsBaseData>();
        const int position = indexInParent(reorderObject);
        // The last child is the front one. Of 3 children, the one at position 2 can only go back
        // and the one at 0 only forward, while an only child is both front and back, so all four
        // moves stay off.
        const bool front = position == parent->childCount() - 1;
        ui->actionSend_Backward->setEnabled(position > 0);
        ui->actionSend_to_Back->setEnabled(position > 0);
        ui->actionBring_Forward->setEnabled(!front);
        ui->actionBring_to_Front->setEnabled(!front);
    }

    ui->actionTransform->setEnabled(any);
    // Cancel also serves to stop rendering, so it is enabled for a running or armed render even
    // when nothing is selected.
    if (vEnvironment::instance()->renderingAnnounced() || projectHandler->renderThread().isArmed())
        ui->actionCancel->setEnabled(true);
    // The edge commands insert beside the edge under the curve control.
    const bool edgeControl = canvas->hasControl(AbstractToolData::CurveNodesControl);
    for (QAction *action : {ui->actionInsert_Edge_Above, ui->actionInsert_Edge_Under,
                            ui->actionInsert_Edge_Left, ui->actionInsert_Edge_Right})
        action->setEnabled(edgeControl);

    // The ticks come last, and the transform bar's is set separately because _update_menu leaves
    // it out.
    _update_menu(false);
    ui->actionTransformTopBar->setChecked(toolColumn->isTransformBarVisible());
}

void MainWindow::on_actionShow_Rulers_triggered(bool checked)
{
    // The argument is the state after the click, so it can be shown and stored as it is.
    centralGlHolder->showRulers(checked);
    writeUserSetting(QStringLiteral("rulers_visible"), checked);
}

void MainWindow::on_actionShow_Status_Bar_triggered(bool checked)
{
    // Stored as well as applied, because _show_workspace sets the bar from this key each time the
    // workspace is entered.
    writeUserSetting(QStringLiteral("statusbar_visible"), checked);
    ui->statusBar->setVisible(checked);
}
