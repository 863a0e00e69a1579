// The edit operations of the project handler behind the Edit and Object actions: delete, remove
// curve nodes, select all, the curve and transform controls, strokes clones; and the selection
// reactions that put allocation markers on free-curve templates and ask template plug-ins for
// their widgets.

#include "project/vProjectHandler.h"

#include "canvas/AbstractToolData.h"
#include "canvas/SelectionToolData.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LogCategories.h"
#include "model/PluginInterfaces.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "model/vPluginsManager.h"
#include "project/AllocationControlData.h"
#include "project/CurveControlData.h"
#include "project/TransformControlData.h"
#include "project/UndoCommands.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/CustomTemplateData.h"
#include "templates/FreeStrokesTemplateData.h"

#include <QWidget>

namespace {

// Selects every strokes group and form of a tree that is not selected yet; never stops.
class phSelector : public vxObjectAcceptor
{
public:
    explicit phSelector(vGLWidget *canvas) : canvas(canvas) {}
    bool visit(const vxGraphics &object) override
    {
        if (hasBits(object, ClassIds::StrokesGroupFamily) && !object->selected) {
            canvas->setSelected(object, true, false);
            changed = true;
        }
        return false;
    }
    vGLWidget *canvas;
    bool changed = false;
};

// The map from the form's unit square, where template curves live, to the form.
QTransform unitToForm(const vxGraphics &form)
{
    const FreeMeshData *mesh = FreeMeshData::fromHandle(form);
    QTransform unit;
    // A default QTransform is the identity, so without a free mesh or a unit-square map the
    // callers go on with template coordinates unchanged.
    if (!mesh || !mesh->fromUnitSquareTransform(unit))
        return QTransform();
    return unit;
}

} // namespace

// Call this once per handler: Qt keeps duplicate connections, so a second call would make each of
// these signals run its slot twice.
void vProjectHandler::connectEditActions()
{
    vEnvironment *env = hub();
    connect(env, &vEnvironment::cloneStrokes, this, &vProjectHandler::cloneStrokes);
    connect(env, &vEnvironment::removeSelected, this, &vProjectHandler::deleteSelected);
    connect(env, &vEnvironment::removeCurveControl, this, &vProjectHandler::removeCurveControl);
    connect(env, &vEnvironment::selectionChanged, this, &vProjectHandler::_selection_changed);
    connect(env, &vEnvironment::addLayer, this, &vProjectHandler::_add_layer);
    connect(env, &vEnvironment::addForm, this, &vProjectHandler::_add_form);
    connect(env, &vEnvironment::addTemplate, this, &vProjectHandler::_add_template);
}

void vProjectHandler::_add_layer()
{
    vxGraphics target;
    if (glWidget && glWidget->targetGroup(target))
        createLayer(target);
}

void vProjectHandler::_add_form()
{
    vxGraphics target;
    if (!glWidget || !glWidget->targetGroup(target))
        return;
    // The new form is sized by the bounding rectangle of the whole document, so without a document
    // none is created.
    const vxGraphics document = glWidget->document();
    if (document)
        createForm(target, baseOf(document)->boundingRect(), true, true);
}

void vProjectHandler::_add_template()
{
    if (!glWidget || !glWidget->hasSingleSelection())
        return;
    const vxGraphics object = glWidget->firstSelected();
    if (hasBits(object, ClassIds::StrokesGroupFamily) || hasBits(object, ClassIds::TemplateFamily))
        addTemplate(object);
}

// Pushes the deletion as one undo step, then drops the editing controls and asks for a full
// render. An empty selection ends it before any command exists.
void vProjectHandler::deleteSelected()
{
    vGLWidget *c = glWidget;
    if (!c)
        return;
    const vxGraphics selection = c->selectionGroup(false);
    const GraphicsGroupData *group = groupOf(selection);
    if (!group || group->childList().isEmpty())
        return;
    const QVector<vxGraphics> &objects = group->childList();
    // One selected object captioned Sky gives the step text "delete 'Sky'"; two or more give
    // "delete selected".
    const QString text = objects.size() == 1
                             ? QStringLiteral("delete '%1'").arg(objects.first()->caption)
                             : QStringLiteral("delete selected");
    auto *command = new commDelete(text, selection, c);
    // Until it is pushed the command belongs to this method, so an empty one is freed here, and
    // neither an undo step nor a signal follows.
    if (command->isEmpty()) {
        delete command;
        return;
    }
    c->pushUndoCommand(command, true);
    emit hub()->transactionFinished();
    emit hub()->selectedRemoved();
    // Controls are removed after the deletion because they may be attached to objects that have
    // just left the tree.
    for (const quint32 id : {AbstractToolData::TransformFrameControl,
                             AbstractToolData::CurveNodesControl,
                             AbstractToolData::AllocationControl})
        c->removeControls(int(id));
    // The flag is set before the signal, so a directly connected slot already finds it set when
    // startRender arrives.
    hub()->setRenderAllPending(true);
    emit hub()->startRender();
}

// Works in two stages: selected nodes are removed first, and only when that reports false is the
// whole curve removed. After a node removal the control stays open for further edits; after a
// curve removal the controls of this kind are closed.
void vProjectHandler::removeCurveControl()
{
    vGLWidget *c = glWidget;
    vxGraphics control;
    if (!c || !c->findControl(int(AbstractToolData::CurveNodesControl), control))
        return;
    if (CurveControlData::removeSelectedNodes(control)) {
        emit hub()->updateWorkspace();
        emit hub()->startRender();
    } else if (CurveControlData::removeCurve(control)) {
        c->removeControl(control);
        c->validateObjects();
        emit hub()->updateWorkspace();
        c->removeControls(int(AbstractToolData::CurveNodesControl));
        hub()->setRenderAllPending(true);
        emit hub()->startRender();
    }
}

void vProjectHandler::selectAll()
{
    vGLWidget *c = glWidget;
    if (!c)
        return;
    // The walk starts at the document's model; without one nothing new is selected, but the hub is
    // still handed the current selection below.
    const vxGraphics root = DocumentData::model(c->document());
    if (root) {
        phSelector selector(c);
        root->accept(&selector);
    }
    emit hub()->updateWorkspace();
    // The group is collected after the walk, so it includes what the visitor has just selected.
    hub()->setSelectionGroup(c->selectionGroup(false), true);
}

// Opens node editing on the outline of the selected form. Switching it off goes through
// applyTransform, the same exit that showTransformControl uses.
void vProjectHandler::showCurveControl(bool on)
{
    vGLWidget *c = glWidget;
    if (!on) {
        applyTransform();
        return;
    }
    if (!c || !c->hasSingleSelection())
        return;
    vxGraphics form = c->firstSelected();
    // A selected template stands for the form that holds it, so the control opens on its parent.
    if (hasBits(form, ClassIds::TemplateFamily))
        form = baseOf(form)->parent();
    const FreeMeshData *mesh = FreeMeshData::fromHandle(form);
    // The mesh test comes first, so form is dereferenced only once a mesh was obtained from it.
    // The class id is then compared exactly, which turns away other kinds that also convert to
    // FreeMeshData.
    if (!mesh || form->classId() != ClassIds::FreeMesh)
        return;
    c->removeControls(int(AbstractToolData::TransformFrameControl));
    c->setActiveTool(SelectionToolData::create(c));
    for (const quint32 id : {AbstractToolData::TransformFrameControl,
                             AbstractToolData::CurveNodesControl,
                             AbstractToolData::AllocationControl})
        c->removeControls(int(id));
    // The outline is a copy: the control moves the boundary-edge nodes each outline node
    // stands for, so its edits reach the form.
    const vxGraphics control = CurveControlData::create(c);
    CurveControlData::setCurve(control, mesh->outline(), QTransform());
    GraphicsBaseData::setParent(control, form);
    CurveControlData::of(control)->setOutlineOf(form);
    // Added last, when curve, parent and outline link are in place, so the canvas and the
    // validation that follows meet a complete control.
    c->addControl(control);
    c->validateObjects();
    emit hub()->updateWorkspace();
    c->setProperty("mouse_dlt", QPointF(0, 0));
}

// Puts a transform frame around the current selection. An existing frame is kept: a repeated call
// returns early instead of stacking a second one.
void vProjectHandler::showTransformControl(bool on)
{
    if (!on) {
        applyTransform();
        return;
    }
    vGLWidget *c = glWidget;
    if (!c || c->hasControl(int(AbstractToolData::TransformFrameControl)) ||
        !c->accumulateSelection())
        return;
    const vxGraphics top = c->selectionGroup(true);
    // This reference points into the child list of top, so top has to stay alive for as long as
    // chosen is read.
    const QVector<vxGraphics> &chosen = top.as<GraphicsGroupData>()->childList();
    // When the first entry is the model itself, the root of the tree is selected and no frame is
    // made.
    if (chosen.isEmpty() || chosen.first() == c->model())
        return;
    c->setActiveTool(SelectionToolData::create(c));
    // Node and allocation controls go before the frame is created, so they are not left on the
    // canvas beside it.
    c->removeControls(int(AbstractToolData::CurveNodesControl));
    c->removeControls(int(AbstractToolData::AllocationControl));
    const vxGraphics frame = TransformControlData::create(c);
    TransformControlData *control = TransformControlData::of(frame);
    // On false the new frame is never handed to the canvas and is dropped with its handle; the
    // tool change and the removals above remain in effect.
    if (control->updateFromSelection()) {
        control->visible = true;
        c->addControl(frame);
        c->validateObjects();
        emit hub()->updateWorkspace();
    }
    c->setProperty("mouse_dlt", QPointF(0, 0));
}

// Makes a clone of the selected template's strokes beside it, under the same parent, and leaves
// the clone selected with a transform frame ready for moving it.
void vProjectHandler::cloneStrokes()
{
    vGLWidget *c = glWidget;
    if (!c || !c->hasSingleSelection())
        return;
    const vxGraphics templ = c->firstSelected();
    const StrokesTemplateData *source = StrokesTemplateData::fromHandle(templ);
    // Only a template has strokes to clone; anything else changes nothing.
    if (!source || !hasBits(templ, ClassIds::TemplateFamily))
        return;
    const vxGraphics clone = source->makeStrokesClone();
    if (!clone)
        return;
    // Caption and invalidation are applied before the push, so the clone enters the tree already
    // named and marked for rebuilding.
    clone->caption = QStringLiteral("Clone");
    clone->markChanged();
    StrokesTemplateData::invalidateHandle(clone, 1);
    c->pushUndoCommand(
        new commAddToModel(QStringLiteral("Clone Strokes"), baseOf(templ)->parent(), clone, c),
        true);
    // The clone has to be selected before showTransformControl runs, because that method builds
    // its frame from the selection.
    c->selectObjects({clone}, true);
    emit hub()->transactionFinished();
    emit hub()->itemsAdded();
    showTransformControl(true);
}

// Selection reactions --------------------------------------------------------------------------

namespace {

// A plug-in runs in our process: whatever it throws stops at the call, and counts as no widget.
QWidget *pluginWidgetFor(ICustomTemplatePlugin *plugin, ICustomTemplateObject *object)
{
    try {
        return plugin->widget(object);
    } catch (...) {
        qCWarning(lcProject, "A template plug-in threw when asked for its widget.");
        return nullptr;
    }
}

} // namespace

// Looks only at the first selected object and takes one of three routes: a free-curve template
// gets markers, a form gets markers for its free-curve children and passes a plug-in child on, and
// other objects go straight to the plug-in lookup.
void vProjectHandler::_selection_changed()
{
    vGLWidget *c = glWidget;
    if (!c)
        return;
    // Cleared before the selection is examined, so selecting nothing, or an object without
    // markers, also leaves none behind.
    c->removeControls(int(AbstractToolData::AllocationControl));
    // Without a plug-in template in the selection, the plug-in remembered from an earlier one is
    // asked for its general widget.
    const auto askRememberedPlugin = [this] {
        if (templatePlugin)
            pluginWidget = pluginWidgetFor(templatePlugin, nullptr);
    };
    vxGraphics object = c->firstSelected();
    if (!object) {
        askRememberedPlugin();
        return;
    }
    if (object->classId() == ClassIds::FreeCurveTemplate) {
        // The property defaults to 0, so a template that never had it set gets no markers. The
        // unit map comes from the parent, the form whose square the curves are drawn in.
        if (object->intProperty(FreeStrokesTemplateData::TypeConvId, 0) == 1)
            _create_allocation_controls(object, unitToForm(baseOf(object)->parent()));
        askRememberedPlugin();
        return;
    }
    if (object->classId() == ClassIds::FreeMesh) {
        // Computed once, since the children share this form and therefore the same map.
        const QTransform unit = unitToForm(object);
        vxGraphics pluginChild;
        for (const vxGraphics &child : groupOf(object)->childList()) {
            if (!child)
                continue;
            // Markers were removed above, once: a later child without them must not take away
            // those of the children before it.
            if (child->classId() == ClassIds::FreeCurveTemplate &&
                child->intProperty(FreeStrokesTemplateData::TypeConvId, 0) == 1)
                _create_allocation_controls(child, unit);
            // The last match wins: with plug-in templates as the second and fourth child, the
            // fourth is used.
            if (vPluginsManager::isPluginTemplateCode(child->classId()))
                pluginChild = child;
        }
        if (!pluginChild) {
            askRememberedPlugin();
            return;
        }
        // From here on a form is handled as if its plug-in child had been selected directly.
        object = pluginChild;
    }
    // Assigned for ordinary kinds too, so this lookup replaces the plug-in remembered from an
    // earlier selection.
    templatePlugin = vPluginsManager::instance()->pluginForType(object->classId());
    if (templatePlugin && vPluginsManager::isPluginTemplateCode(object->classId())) {
        pluginWidget =
            pluginWidgetFor(templatePlugin, CustomTemplateData::templateObject(object));
        // Null means that the plug-in offered no widget or threw while being asked.
        if (pluginWidget)
            pluginWidget->setEnabled(true);
    }
}

// Adds one marker control for each curve of the template, placed through the given map. It doesn't
// remove existing markers first when the property is 1, which lets a form collect markers from
// several children in successive calls.
void vProjectHandler::_create_allocation_controls(vxGraphics tmpl, QTransform transform)
{
    vGLWidget *c = glWidget;
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(tmpl);
    // Templates flagged as clone strokes get no markers. The null test on t precedes the use of
    // tmpl, so an unsuitable handle ends here.
    if (!c || !t || tmpl->classId() != ClassIds::FreeCurveTemplate || t->is_clone_strokes)
        return;
    if (tmpl->intProperty(FreeStrokesTemplateData::TypeConvId, 0) == 1) {
        // The handle is kept in a local for the whole loop because group is a plain pointer into
        // the object it holds.
        const vxGraphics curves = t->templateCurves();
        if (const GraphicsGroupData *group = groupOf(curves)) {
            for (const vxGraphics &curve : group->childList()) {
                const vxGraphics control = AllocationControlData::create(c);
                AllocationControlData::setTemplateCurve(control, curve, transform);
                c->addControl(control);
            }
        }
    } else {
        // This clears the markers of the whole canvas, not just those of tmpl, so callers that
        // loop over templates must check the property beforehand.
        c->removeControls(int(AbstractToolData::AllocationControl));
    }
    // Runs once after the loop, so a template with ten curves costs one validation and one
    // workspace update, not ten.
    c->validateObjects();
    emit hub()->updateWorkspace();
}
