/*
 * Runs the new-project wizard and turns its answers into a new document or into an addition to the
 * open one. The wizard comes from a maker registered beforehand; without one a request ends with a
 * log line. A new document is set on the canvas directly, while a form built from a preset goes in
 * through an undo command. The view, active layer and rendering are brought up to date last, once
 * the content is in place.
 */
#include "project/NewProjectWizard.h"
#include "project/UndoCommands.h"
#include "project/vProjectHandler.h"

#include "canvas/SelectionToolData.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/AppLog.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"

namespace {

// A static inside the function exists from its first use, so a maker can be registered at any
// point of start-up. Until then it tests false.
NewProjectWizardMaker &registeredMaker()
{
    static NewProjectWizardMaker maker;
    return maker;
}

const QString WizardCommandText = QStringLiteral("Created with Wizard");

// The page in points.
QRectF pageRect(const QSizeF &sizeMm)
{
    return QRectF(0, 0, sizeMm.width() * DocumentData::PointsPerMm,
                  sizeMm.height() * DocumentData::PointsPerMm);
}

// A form over the page holding the preset's templates, masked to the page, with the wizard's
// multipliers baked into the templates.
vxGraphics formFromWizard(vNewProjectWizard &wizard, const QRectF &page)
{
    // The order matters: the templates must be in the form, and the multipliers set, before
    // applyMultipliers works them into the templates.
    const vxGraphics form = FreeMeshData::create(page);
    StrokesGroupData *strokes = StrokesGroupData::fromHandle(form);
    strokes->addTemplates(wizard.presetTemplates().toVector(), false);

    const vxGraphics outline = CurveData::fromRect(page, Qt::black, QColor(0, 0, 0, 0));
    strokes->setMaskPicture(GraphicsGroupData::create({outline}));
    // The mask is marked for a rebuild only when the flag really changes.
    if (strokes->is_transparent) {
        strokes->is_transparent = false;
        strokes->maskDirty = true;
        strokes->invalidate(8);
    }
    strokes->setMaskEnabled(true);

    // Without a strokes group from the wizard the form keeps the multipliers it was created with,
    // and those are applied below.
    if (const StrokesGroupData *chosen = StrokesGroupData::fromHandle(wizard.strokesGroup())) {
        strokes->setIntervalMul(chosen->interval_mul);
        strokes->setThicknessMul(chosen->thickness_mul);
        strokes->setRotationMul(chosen->rotation_mul);
    }
    strokes->applyMultipliers();
    return form;
}

} // namespace

void setNewProjectWizardMaker(NewProjectWizardMaker maker)
{
    // Replaces the maker set before; an empty one leaves the program without a wizard.
    registeredMaker() = std::move(maker);
}

std::unique_ptr<vNewProjectWizard> makeNewProjectWizard(bool newProject)
{
    // Null when no maker is registered, and a maker's own result is passed on as it is, so the
    // caller has to test it.
    const NewProjectWizardMaker &maker = registeredMaker();
    return maker ? maker(newProject) : nullptr;
}

void vProjectHandler::_action_wizard_request(bool new_project)
{
    // A null image means that none was given: the wizard then starts without a preset picture.
    _action_wizard_exec(new_project, QImage());
}

void vProjectHandler::_action_wizard_exec(bool new_project, QImage image)
{
    if (!glWidget)
        return;
    vEnvironment *env = vEnvironment::instance();
    breakRender();
    emit env->transactionFinished();
    glWidget->setActiveTool(SelectionToolData::create(glWidget));

    // Adding to a project needs one to add to: without a document or its page picture the
    // wizard makes a new project instead.
    const vxGraphics current = glWidget->document();
    // The changed flag counts to the end of the method: the title, the overshadow and the start of
    // rendering all follow it.
    if (!new_project && !DocumentData::docPict(current))
        new_project = true;

    // A file dropped on the wizard is the wizard's: this handler's application-wide filter
    // would otherwise take it first. Given back when the wizard is gone.
    struct DropsOff
    {
        explicit DropsOff(bool &enabled) : enabled(enabled), was(enabled) { enabled = false; }
        // Puts back the earlier value rather than true, so drops that were already off stay off.
        ~DropsOff() { enabled = was; }
        bool &enabled;
        bool was;
    } dropsOff(fileDropsEnabled);
    // Declared after dropsOff and so destroyed before it on every return: the drops come back only
    // once the wizard is gone.
    std::unique_ptr<vNewProjectWizard> wizard = makeNewProjectWizard(new_project);
    if (!wizard) {
        appendLog(QStringLiteral("No new-project wizard is registered."));
        return;
    }
    if (!image.isNull())
        wizard->setImage(image);
    if (!new_project) {
        wizard->setProjectParams(DocumentData::size(current), int(DocumentData::dpi(current)),
                                 !image.isNull());
    }
    if (new_project) {
        wizard->setTitle(QStringLiteral("New project"));
        emit env->showOvershadow(false);
    }
    // On cancel the document has not been touched; only the overshadow shown above for a new
    // project has to be hidden again.
    if (!wizard->run()) {
        if (new_project)
            emit env->hideOvershadow();
        return;
    }

    const vxGraphics placed = wizard->placedPicture();
    const QSizeF sizeMm = wizard->projectSize();
    const int dpi = wizard->projectResolution();
    const bool imageChosen = wizard->isImageChosen();
    // Asked again after the run, because the wizard's answer may differ from the request: one
    // opened to add to a project can end in a new one. From here makeNew decides what is built,
    // while new_project still decides whether rendering starts.
    const bool makeNew = wizard->isNewProject() || !DocumentData::docPict(glWidget->document());
    if (makeNew) {
        const vxGraphics document = DocumentData::create(sizeMm, dpi);
        // The wizard refuses such a page; a page without a picture would leave nothing to
        // render on.
        if (!isPictData(placed) || !DocumentData::docPict(document)) {
            // Its model holds it as its parent.
            document->dispose();
            appendLog(QStringLiteral("The wizard's page (%1 x %2 mm at %3 dpi) cannot be made.")
                          .arg(sizeMm.width())
                          .arg(sizeMm.height())
                          .arg(dpi));
            if (new_project)
                emit env->hideOvershadow();
            return;
        }
        DocumentData::setSingleWorkspace(document, !imageChosen);
        // Set only after the checks above, so a page that cannot be made leaves the open document
        // on the canvas.
        glWidget->setDocument(document);
        {
            // The hold ends with this block, before the overlay is changed.
            DocumentGuard::Hold hold(DocumentGuard::Edit);
            placed->caption = QStringLiteral("__is_empty");
            placed->markChanged();
            DocumentData::addImage(document, placed);
        }
        setSourceOverlayStrong();
    }

    // Read again, since `current` may be the document that was just replaced.
    const vxGraphics document = glWidget->document();
    const vxGraphics model = DocumentData::model(document);
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        model->expanded = true;
    }

    if (wizard->preset()) {
        const vxGraphics form = formFromWizard(*wizard, pageRect(sizeMm));
        if (!makeNew) {
            vxGraphics target;
            QUndoCommand *command = nullptr;
            // The form joins the target group only when no new image was chosen. With an image, or
            // without a target, it gets a layer of its own with the placed picture as its source.
            if (glWidget->targetGroup(target) && !imageChosen) {
                command = new commAddToModel(WizardCommandText, target, form, glWidget);
            } else {
                const vxGraphics layer = LrSectionData::create(QStringLiteral("Layer"));
                LrSectionData::setSourcePict(layer, DocumentData::pictureOnPage(document, placed));
                // The form is put into the layer before the command is made, so a single undo
                // takes both away.
                layer.as<GraphicsBaseData>()->appendChild(form);
                command = new commAddToModel(WizardCommandText, model, layer, glWidget);
            }
            glWidget->pushUndoCommand(command, true);
            // Selected after the push, because the form is part of the document only once the
            // command has run.
            glWidget->selectObjects({form}, true);
        } else {
            // Undoing this takes the form out of the model; the new document stays, as it was set
            // outside the command.
            glWidget->pushUndoCommand(new commAddToModel(WizardCommandText, model, form, glWidget),
                                      true);
            env->setModel(model);
            emit env->updateCompositions();
            env->setSelectionGroup(vxGraphics(), false);
            emit env->zoomToFit();
        }
    } else {
        // Without a preset there is no form to add, so nothing goes on the undo stack and only the
        // view is brought up to date.
        env->setModel(model);
        emit env->updateCompositions();
        env->setSelectionGroup(vxGraphics(), false);
        emit env->zoomToFit();
        setSourceOverlayStrong();
    }

    glWidget->setActiveLayer(model);
    glWidget->validateObjects();
    // Also reached when adding to a project, where this method did not show the overshadow.
    emit env->hideOvershadow();
    emit env->showWorkspaceRequest();
    if (new_project)
        doStartRendering(false);
}
