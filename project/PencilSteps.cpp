/*
 * Turns a pencil request into undo steps on the canvas's stack, with the curves stored in
 * unit-square coordinates of their form. recordPencilEdit checks the request, maps the drawn curve
 * and pushes the changes as one macro, then writes the answers back into the request. An outline
 * grows through commGrowForm, which does its computing on the first redo and from then on restores
 * recorded states. Order matters throughout: the old outline's map is needed before the outline
 * changes, and the growth has to come before the new curve.
 */
#include "project/PencilSteps.h"

#include "canvas/PencilEditRequest.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "project/UnitSquareMap.h"
#include "model/DocumentGuard.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/FreeStrokesTemplateData.h"

#include <QUndoStack>

#include <cmath>

namespace {

// The curves of every free-curve template of the form: a new outline moves them all.
QVector<vxGraphics> templateCurvesOf(const vxGraphics &mesh)
{
    QVector<vxGraphics> out;
    const GraphicsGroupData *group = groupOf(mesh);
    if (!group)
        return out;
    // Only direct children are looked at; a mesh that is not a group gives an empty list, and a
    // growth then changes the grid alone.
    for (const vxGraphics &child : group->childList()) {
        if (FreeStrokesTemplateData::isFreeCurveTemplate(child))
            out += FreeCurveTemplate::curves(child);
    }
    return out;
}

bool usablePencilCurve(const vxGraphics &curve)
{
    const CurveData *c = curve.as<CurveData>();
    if (!c || c->nodeCount() < 2)
        return false;
    // One NaN or infinite coordinate rejects the whole curve, before it can be mapped and stored.
    for (const CurveNode &node : c->nodes) {
        if (!std::isfinite(node.x) || !std::isfinite(node.y))
            return false;
    }
    return true;
}

// A default QRectF has zero width and fails here, so a request whose grownForm was left unset
// counts as one without growth.
bool usableRect(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

// The unit-square map of a form whose outline is the rectangle.
QTransform unitMapOf(const QRectF &rect)
{
    // A temporary form is built from the rectangle, so the map is known while the real form still
    // has its old outline.
    return FreeMeshData::toUnitSquareTransform(FreeMeshData::create(rect));
}

} // namespace

commGrowForm::commGrowForm(const QString &text, const vxGraphics &mesh, const QRectF &rect,
                           vGLWidget *canvas, QUndoCommand *parent)
    : UndoCommandFrame(text, canvas, parent), mesh(mesh), rect(rect)
{}

commGrowForm::~commGrowForm()
{
    // The handles are gathered in a local list and the members emptied first, so that this command
    // no longer holds the objects when the list is handed over for release.
    QVector<vxGraphics> held = curves;
    held << mesh;
    curves.clear();
    mesh.reset();
    gridBefore.takeHandles(held);
    gridAfter.takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

void commGrowForm::refresh() const
{
    if (StrokesGroupData *g = StrokesGroupData::fromHandle(mesh))
        g->invalidate(1);
    mesh->markChanged();
}

void commGrowForm::redoChange()
{
    // Returning here leaves done false, which makes a following undo a no-op too.
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    if (!m || !usableRect(rect))
        return;
    if (done) {
        gridAfter.restore(mesh);
        for (int i = 0; i < curves.size() && i < curvesAfter.size(); ++i)
            curvesAfter.at(i).restore(curves.at(i));
        refresh();
        return;
    }
    gridBefore.record(mesh);
    curves = templateCurvesOf(mesh);
    for (const vxGraphics &curve : qAsConst(curves)) {
        curvesBefore.append(CurveState());
        curvesBefore.last().record(curve);
    }
    // Curves of a form without a unit-square map had no place on the page: they keep their
    // unit coordinates in the grown form.
    QTransform toOld;
    bool invertible = false;
    // Taken before resetForm, since the old outline is gone afterwards. Without a map toOld is
    // never inverted and invertible stays false.
    const QTransform fromOld =
        unitSquareMapOf(m, toOld) ? toOld.inverted(&invertible) : QTransform();
    m->resetForm(rect);
    QTransform toNew;
    invertible = invertible && unitSquareMapOf(m, toNew);
    // Qt applies the left factor first: old unit square to page, then page to new unit square.
    // With the left edge fixed and the width going from 100 to 200, a point at 0.5 lies at 50 on
    // the page and becomes 0.25.
    const QTransform move = fromOld * toNew;
    for (const vxGraphics &curve : qAsConst(curves)) {
        if (invertible)
            curve.as<CurveData>()->setTransform(move);
        // Recorded even when the curve was not moved, so that curvesAfter stays parallel to curves
        // and a redo can pair them by index.
        curvesAfter.append(CurveState());
        curvesAfter.last().record(curve);
    }
    gridAfter.record(mesh);
    done = true;
    refresh();
}

void commGrowForm::undoChange()
{
    if (!done)
        return;
    gridBefore.restore(mesh);
    for (int i = 0; i < curves.size() && i < curvesBefore.size(); ++i)
        curvesBefore.at(i).restore(curves.at(i));
    refresh();
}

void recordPencilEdit(PencilEditRequest &request, vGLWidget *canvas)
{
    // Cleared first, so each early return below reports that nothing was pushed.
    request.pushed = false;
    request.pushedStep = nullptr;
    if (!canvas || !FreeMeshData::fromHandle(request.mesh) ||
        !FreeStrokesTemplateData::isFreeCurveTemplate(request.templ))
        return;
    QUndoStack *stack = canvas->undoStack();
    const QString text = request.text.toLower();

    if (request.kind == PencilEditRequest::GrowForm) {
        if (!usableRect(request.grownForm))
            return;
        // The stack's index counts the commands that are done: with three commands and one undone
        // it is 2, and command(1) is the last done. An undone step therefore never matches
        // request.step.
        const QUndoCommand *last = stack->index() > 0 ? stack->command(stack->index() - 1)
                                                      : nullptr;
        if (last && last == request.step) {
            // The polyline's step is still the last one done: the growth becomes part of it, so
            // one undo takes the whole polyline back.
            auto *grow = new commGrowForm(text, request.mesh, request.grownForm, canvas,
                                          const_cast<QUndoCommand *>(last));
            // A child attached to a command already on the stack is not run by the stack, so its
            // first redo and the modified mark are done by hand. The parent owns the child and
            // undoes it before its earlier children.
            grow->redo();
            canvas->setModified(true);
            request.pushedStep = last;
        } else {
            canvas->pushUndoCommand(
                new commGrowForm(text, request.mesh, request.grownForm, canvas), false);
            request.pushedStep = stack->command(stack->index() - 1);
        }
        request.pushed = true;
        return;
    }

    if (!usablePencilCurve(request.curve))
        return;
    if (request.newMesh && (!request.layer || !usableRect(request.grownForm)))
        return;
    if (request.kind == PencilEditRequest::EditCurve &&
        (!usablePencilCurve(request.editedCurve) || !std::isfinite(request.from) ||
         !std::isfinite(request.to)))
        return;
    // A new form needs no growth step: it takes the rectangle directly, before it is added to the
    // layer.
    const bool grow = !request.newMesh && usableRect(request.grownForm);

    // The drawn curve into the unit square of the form as it will be. A form that keeps its
    // outline and has no unit-square map has no place for it: nothing is drawn.
    QTransform toUnit;
    if (grow)
        toUnit = unitMapOf(request.grownForm);
    else if (!request.newMesh && !unitSquareMapOf(request.mesh, toUnit))
        return;
    if (request.newMesh) {
        FreeMeshData::resetForm(request.mesh, request.grownForm);
        if (!unitSquareMapOf(request.mesh, toUnit))
            return;
    }
    // Changes the request's curve in place. The returns all lie above beginMacro, so a rejected
    // request cannot leave a macro open.
    request.curve.as<CurveData>()->setTransform(toUnit);

    // One step: the macro is a plain command whose children run in order and undo in reverse,
    // and a finished polyline may add its growth to it later.
    stack->beginMacro(text);
    if (request.newMesh)
        canvas->pushUndoCommand(
            new commAddToModel(QStringLiteral("create form"), request.layer, request.mesh, canvas),
            false);
    if (request.newTemplate)
        canvas->pushUndoCommand(
            new commAddToModel(QStringLiteral("add template"), request.mesh, request.templ, canvas),
            false);
    // Must precede the curve step: the growth remaps the curves it finds in the templates, and the
    // drawn curve is already in the grown form's unit square, so it would be mapped twice.
    if (grow)
        canvas->pushUndoCommand(new commGrowForm(QStringLiteral("grow form"), request.mesh,
                                                 request.grownForm, canvas),
                                false);
    if (request.kind == PencilEditRequest::EditCurve)
        canvas->pushUndoCommand(new commEditCurveTmpl(text, request.editedCurve, request.curve,
                                                      request.from, request.to, request.templ),
                                false);
    else
        canvas->pushUndoCommand(new commAddCurveToFreeTmpl(text, request.curve, request.templ,
                                                           canvas, request.showControl),
                                false);
    stack->endMacro();
    // After endMacro the whole macro is one command on the stack. A later GrowForm request
    // carrying this pointer as its step can add its growth to it.
    request.pushedStep = stack->command(stack->index() - 1);
    request.unitCurve = request.kind == PencilEditRequest::EditCurve ? request.editedCurve
                                                                      : request.curve;
    request.pushed = true;
}
