/*
 * Edits curves through undoable commands and keeps the curve list of free-curve templates. Most
 * commands take a CurveState before a curve changes and write it back on undo; the commands that
 * add or remove curves go through the FreeCurveTemplate functions, which also set the parent link
 * and invalidate the template. Stroke building and curve controls are reached through function
 * pointers registered at run time, so the code has to work while they are unset. Commands hold
 * handles to their curves and templates, and their destructors pass these to one common release
 * function.
 */
#include "project/CurveCommands.h"

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/CurveJoining.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/GraphicsGroupData.h"
#include "model/XmlIoContext.h"
#include "model/vEnvironment.h"
#include "strokes/StrokeVertexArrays.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QSet>

#include <cmath>
#include <utility>

namespace {

// Both registrations start out unset and are shared by everything in this file, so each use tests
// the pointer before calling it.
FreeCurveTemplate::StrokesBuilder strokesBuilder = nullptr;
CurveControlHooks controlHooks;

// Gives null for an empty handle as well as for an object of another class, so callers need only
// one test before touching nodes.
CurveData *curveData(const vxGraphics &object)
{
    return object && object->classId() == 0x01002400u ? object.as<CurveData>() : nullptr;
}

// Null when the handle is no strokes template or has no curve group; the functions below take that
// as "nothing to do".
GraphicsGroupData *templateCurveGroup(const vxGraphics &templ)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    return t ? groupOf(t->templateCurves()) : nullptr;
}

void releaseAll(QVector<vxGraphics> held)
{
    releaseDetachedObjects(std::move(held));
}

} // namespace

// Template curves ---------------------------------------------------------------------------------

namespace FreeCurveTemplate {

// The class id alone is not enough: a template whose curve group is missing is refused too, so a
// true answer means curves can be listed and added.
bool isFreeCurveTemplate(const vxGraphics &object)
{
    return object && object->classId() == 0x0100110au && templateCurveGroup(object);
}

QVector<vxGraphics> curves(const vxGraphics &templ)
{
    const GraphicsGroupData *group = templateCurveGroup(templ);
    return group ? group->childList() : QVector<vxGraphics>();
}

// Gives -1 when the curve is not in the template, which the add command uses to tell whether an
// insertion was accepted.
int indexOf(const vxGraphics &templ, const vxGraphics &curve)
{
    return curves(templ).indexOf(curve);
}

// Refuses a curve with fewer than two nodes or one already in the group, and changes nothing then.
// Callers that need to know the outcome must ask indexOf afterwards.
void insertCurve(const vxGraphics &templ, int index, const vxGraphics &curve, bool recolor)
{
    GraphicsGroupData *group = templateCurveGroup(templ);
    const CurveData *c = curveData(curve);
    if (!group || !c || c->nodeCount() < 2 || group->contains(curve))
        return;
    if (recolor)
        GraphFuncData::setPenColor(curve, Qt::red);
    // An index equal to the child count is still valid and inserts at the end. With 3 curves, 0 to
    // 3 are positions, while -1 or 4 appends.
    if (index < 0 || index > group->childCount())
        group->append(curve);
    else
        group->insert(index, curve);
    // The parent is the template, not the group that lists the curve; code that starts from a
    // curve finds its template through this link.
    GraphicsBaseData::setParent(curve, templ);
    curve->markChanged();
    StrokesTemplateData::invalidateHandle(templ, 1);
}

void addCurve(const vxGraphics &templ, const vxGraphics &curve)
{
    insertCurve(templ, -1, curve);
}

// Bulk form of addCurve with the same acceptance rules, but the group is extended and the template
// invalidated once for the whole list.
void addCurves(const vxGraphics &templ, const QVector<vxGraphics> &curves)
{
    GraphicsGroupData *group = templateCurveGroup(templ);
    if (!group)
        return;
    // Membership is tested by object address in a set, so a long list does not search the group
    // again for each curve.
    QSet<const void *> present;
    present.reserve(group->childCount() + curves.size());
    for (const vxGraphics &child : group->childList())
        present.insert(child.data());
    QVector<vxGraphics> added;
    added.reserve(curves.size());
    for (const vxGraphics &curve : curves) {
        const CurveData *c = curveData(curve);
        if (!c || c->nodeCount() < 2 || present.contains(curve.data()))
            continue;
        // Accepted curves join the set at once, so a curve named twice in the list is added only
        // once.
        present.insert(curve.data());
        GraphFuncData::setPenColor(curve, Qt::red);
        GraphicsBaseData::setParent(curve, templ);
        curve->markChanged();
        added.append(curve);
    }
    if (added.isEmpty())
        return;
    group->append(added);
    StrokesTemplateData::invalidateHandle(templ, 1);
}

void removeCurve(const vxGraphics &templ, const vxGraphics &curve)
{
    GraphicsGroupData *group = templateCurveGroup(templ);
    // The parent link is cleared only after the group really gave the curve up; a curve that
    // belongs elsewhere keeps its parent.
    if (!group || !curve || !group->remove(curve))
        return;
    GraphicsBaseData::setParent(curve, vxGraphics());
    StrokesTemplateData::invalidateHandle(templ, 1);
}

void setStrokesBuilder(StrokesBuilder builder)
{
    strokesBuilder = builder;
}

// Rebuilds in a fixed order: strokes first, then the change marks on template and group, then the
// vertex arrays, which are built from the template.
void refreshStrokes(const vxGraphics &templ)
{
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    if (!t)
        return;
    // Without a registered builder the strokes stay as they are, but the marks and the vertex
    // arrays are still renewed.
    if (strokesBuilder)
        strokesBuilder(templ, true);
    t->markChanged();
    if (StrokesGroupData *group = StrokesGroupData::fromHandle(t->parent())) {
        group->invalidate(1);
        group->markChildRendered(templ);
    }
    // The canvas shows the restored curve at once: the arrays are built here and stored whole
    // under the store's lock, the same hand-over the render thread uses after a pass.
    StrokeVertexArrays::buildInto(StrokeVertexArrayStore::shared(), templ,
                                  StrokeVertexArrays::canvasPixelsPerMm());
}

} // namespace FreeCurveTemplate

// Gives an empty handle for a missing control, a control of another kind, or when no hook is
// registered, so callers test only the result.
vxGraphics curveOfControl(const vxGraphics &control)
{
    if (!control || control->classId() != quint32(CurveControlClassId) || !controlHooks.curveOf)
        return vxGraphics();
    return controlHooks.curveOf(control);
}

void setCurveControlHooks(const CurveControlHooks &hooks)
{
    controlHooks = hooks;
}

// Curve states ------------------------------------------------------------------------------------

void CurveState::record(const vxGraphics &curve)
{
    // A fresh document drops whatever an earlier record left, so one state can be recorded again.
    document = QDomDocument();
    element = document.createElement(QStringLiteral("curve"));
    document.appendChild(element);
    if (!curve)
        return;
    XmlIoContext context;
    // Exact doubles: the plain node list rounds coordinates, and undo must give them back as
    // they were.
    context.compressCurves = 2;
    context.writePictures = 0;
    context.writeRendered = 0;
    context.writePreviewIcons = 0;
    const CurveData *c = curveData(curve);
    if (c) {
        // The node list is kept by value and shared until the curve's next node edit: a record
        // then costs the attributes, not the nodes.
        nodes = c->nodes;
        // Names the curve whose node list the writer leaves out, since the nodes are already held
        // in the member beside the XML.
        context.curveWithoutNodes = c;
    }
    curve->writeXml(element, document, &context);
}

// Attributes come from the XML and nodes from the kept list. A state that was never recorded has a
// null element and leaves the curve alone.
void CurveState::restore(const vxGraphics &curve, bool rereadReferenced) const
{
    if (!curve || element.isNull())
        return;
    XmlIoContext context;
    context.rereadReferenced = rereadReferenced ? 1 : 0;
    curve->readXml(element, &context);
    if (CurveData *c = curveData(curve)) {
        // The nodes must be set after readXml, because the recorded XML does not carry them, and
        // before refresh, which has to work on the final list.
        c->nodes = nodes;
        c->refresh();
    }
    curve->markChanged();
}

// commAddNode -------------------------------------------------------------------------------------

commAddNode::commAddNode(const QString &text, const vxGraphics &curve, int index,
                         const CurveNode &node, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), curve(curve), node(node), index(index)
{}

commAddNode::~commAddNode()
{
    releaseAll({std::exchange(curve, vxGraphics())});
}

void commAddNode::redoChange()
{
    CurveData *c = curveData(curve);
    if (!c)
        return;
    // Recorded on the first redo only, and before the checks below, so undo has a state to restore
    // even when the insertion is refused.
    if (before.isEmpty())
        before.record(curve);
    // A position outside the list or a point that is no number would leave a broken curve.
    if (index < 0 || index > c->nodes.size() || !std::isfinite(node.x) || !std::isfinite(node.y))
        return;
    // The position may equal the node count: with 4 nodes, index 4 adds the new node at the end.
    c->nodes.insert(index, node);
    c->refresh();
    curve->markChanged();
}

void commAddNode::undoChange()
{
    before.restore(curve);
}

// commDivideSeg -----------------------------------------------------------------------------------

commDivideSeg::commDivideSeg(const QString &text, const vxGraphics &curve, int segment, double t,
                             vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), curve(curve), segment(segment), t(t)
{}

commDivideSeg::~commDivideSeg()
{
    releaseAll({std::exchange(curve, vxGraphics())});
}

void commDivideSeg::redoChange()
{
    CurveData *c = curveData(curve);
    if (!c)
        return;
    if (before.isEmpty())
        before.record(curve);
    // The segments are read before any change, as both the range check and the choice between line
    // and curve depend on the undivided curve.
    const CubicSegmentList list = c->segments();
    // A curve without segments has nothing to divide; the index would become -1.
    if (list.isEmpty() || segment < 0 || !(t >= 0.0 && t <= 1.0))
        return;
    // A segment past the end means the last one: with 3 segments, 5 becomes 2. The member itself
    // is changed, so later redos use the corrected index.
    if (segment >= list.size())
        segment = list.size() - 1;
    // A straight segment is not split but turned into a curved one, and t plays no part in that.
    if (list.at(segment).kind == CubicSegment::Line) {
        c->makeSegmentCurved(segment);
    } else {
        c->splitSegment(segment, t);
        // The split changes the segment list, so it is read again. The second half now sits at
        // segment + 1, and its start node, the new joint, is marked smooth: dividing segment 1
        // marks the first node of segment 2.
        const CubicSegmentList after = c->segments();
        if (segment + 1 < after.size()) {
            const int first = after.at(segment + 1).index;
            if (first >= 0 && first < c->nodes.size())
                c->nodes[first].state |= NodeFlag::Smooth;
        }
    }
    c->refresh();
    curve->markChanged();
}

void commDivideSeg::undoChange()
{
    before.restore(curve);
}

// commSmoothNode ----------------------------------------------------------------------------------

commSmoothNode::commSmoothNode(const QString &text, const vxGraphics &curve, int index, bool smooth,
                               vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), curve(curve), index(index), smooth(smooth)
{
    // The state is taken at construction, so the command must be created while the curve is still
    // as undo should leave it.
    before.record(curve);
}

commSmoothNode::~commSmoothNode()
{
    releaseAll({std::exchange(curve, vxGraphics())});
}

void commSmoothNode::redoChange()
{
    CurveData *c = curveData(curve);
    if (!c)
        return;
    // smoothNode wraps indexes around a closed curve; one past the list is no node of it.
    if (index >= 0 && index < c->nodes.size()) {
        c->smoothNode(index, smooth);
        c->refresh();
        curve->markChanged();
    }
    // Asks for a render even when the index was refused and nothing changed.
    emit vEnvironment::instance()->startRender();
}

void commSmoothNode::undoChange()
{
    before.restore(curve);
    emit vEnvironment::instance()->startRender();
}

// commChangeCurve ---------------------------------------------------------------------------------

commChangeCurve::commChangeCurve(const QString &text, const QList<TGraphicsBase> &list,
                                 vGLWidget *canvas)
    : UndoCommandFrame(text, canvas)
{
    // Must run before the caller edits the curves, since these records are what undo restores.
    // Empty handles are skipped in both lists, so entry i of one always belongs to entry i of the
    // other.
    for (const vxGraphics &curve : list) {
        if (!curve)
            continue;
        curves.append(curve);
        beforeList.append(CurveState());
        beforeList.last().record(curve);
    }
}

commChangeCurve::commChangeCurve(const QString &text, const vxGraphics &curve, vGLWidget *canvas)
    : commChangeCurve(text, QList<TGraphicsBase>{curve}, canvas)
{}

commChangeCurve::~commChangeCurve()
{
    // The handles move to a local list and the member is cleared first, so the command no longer
    // holds them when they are released.
    QVector<vxGraphics> held = curves.toVector();
    curves.clear();
    releaseAll(std::move(held));
}

void commChangeCurve::redoChange()
{
    if (!afterTaken) {
        // The creator changed the curves before the push: the first redo only records them.
        for (const vxGraphics &curve : qAsConst(curves)) {
            afterList.append(CurveState());
            afterList.last().record(curve);
        }
        afterTaken = true;
        return;
    }
    // From the second redo on, the curves are set to the recorded result, without repeating the
    // edit that made it.
    restore(afterList);
}

void commChangeCurve::undoChange()
{
    restore(beforeList);
}

void commChangeCurve::restore(const QList<CurveState> &states)
{
    for (int i = 0; i < curves.size() && i < states.size(); ++i)
        states.at(i).restore(curves.at(i));
    if (curves.isEmpty())
        return;
    // Taken after all curves are restored, so the strokes are rebuilt from the final nodes. The
    // rebuild covers one template, the parent of the last curve.
    const vxGraphics parent = baseOf(curves.last())->parent();
    if (FreeCurveTemplate::isFreeCurveTemplate(parent))
        FreeCurveTemplate::refreshStrokes(parent);
    // Grid edges of a form: the form's cached cell and bounds come from them.
    for (const vxGraphics &curve : qAsConst(curves)) {
        FreeMeshData *mesh = FreeMeshData::fromHandle(baseOf(curve)->parent());
        if (!mesh)
            continue;
        mesh->invalidateCell();
        mesh->refreshBounds();
        mesh->invalidate(1);
        mesh->markChanged();
    }
}

// commEditCurveTmpl -------------------------------------------------------------------------------

commEditCurveTmpl::commEditCurveTmpl(const QString &text, const vxGraphics &curve,
                                     const vxGraphics &piece, double from, double to,
                                     const vxGraphics &templ)
    : UndoCommandFrame(text, nullptr), curve(curve), piece(piece), from(from), to(to),
      templ(templ)
{
    // Recorded before the first redo joins the piece; each redo relies on undo having brought the
    // curve back to this state.
    before.record(curve);
}

commEditCurveTmpl::~commEditCurveTmpl()
{
    releaseAll({std::exchange(curve, vxGraphics()), std::exchange(piece, vxGraphics()),
                std::exchange(templ, vxGraphics())});
}

void commEditCurveTmpl::redoChange()
{
    CurveData *c = curveData(curve);
    const CurveData *p = curveData(piece);
    if (!c || !p || !std::isfinite(from) || !std::isfinite(to))
        return;
    // The joining code may turn the piece round in place; every redo works on a fresh copy so
    // that the second redo gives what the first gave.
    const vxGraphics copy = p->clone();
    // The end value picks the operation: from 1 to 2.5 replaces that range by the piece, while an
    // end of 0 or less continues the curve with the piece at the start value.
    if (to > 0.0)
        replaceRange(curve, copy, from, to);
    else
        continueWith(curve, copy, from);
    c->refresh();
    StrokesTemplateData::invalidateHandle(templ, 1);
}

void commEditCurveTmpl::undoChange()
{
    // Unlike the other commands, this one asks for referenced objects to be read again as well.
    before.restore(curve, true);
    StrokesTemplateData::invalidateHandle(templ, 1);
}

// commAddCurveToFreeTmpl --------------------------------------------------------------------------

commAddCurveToFreeTmpl::commAddCurveToFreeTmpl(const QString &text,
                                               const QList<TGraphicsBase> &list,
                                               const vxGraphics &templ, vGLWidget *canvas,
                                               bool showControls)
    : UndoCommandFrame(text, canvas), templ(templ), curves(list), showControls(showControls)
{
    // Without a canvas there are no controls to remember, and both control lists stay empty.
    if (!canvas)
        return;
    for (const vxGraphics &control : canvas->controlsOfType(CurveControlClassId)) {
        const vxGraphics curve = controlHooks.curveOf ? controlHooks.curveOf(control) : vxGraphics();
        if (!curve)
            continue;
        // Keeps the curves that have a control now, with their state, so that undo can show the
        // controls again and both directions can reset those curves.
        controlCurves.append(curve);
        controlSnapshots.append(CurveState());
        controlSnapshots.last().record(curve);
    }
}

commAddCurveToFreeTmpl::commAddCurveToFreeTmpl(const QString &text, const vxGraphics &curve,
                                               const vxGraphics &templ, vGLWidget *canvas,
                                               bool showControls)
    : commAddCurveToFreeTmpl(text, QList<TGraphicsBase>{curve}, templ, canvas, showControls)
{}

commAddCurveToFreeTmpl::~commAddCurveToFreeTmpl()
{
    // Added curves, control curves and the template are released in one call, after the members
    // have let go of them.
    QVector<vxGraphics> held = curves.toVector() + controlCurves.toVector();
    held << templ;
    curves.clear();
    controlCurves.clear();
    templ.reset();
    releaseAll(std::move(held));
}

void commAddCurveToFreeTmpl::restoreControlCurves()
{
    for (int i = 0; i < controlCurves.size() && i < controlSnapshots.size(); ++i)
        controlSnapshots.at(i).restore(controlCurves.at(i));
}

// Shows nothing unless controls were asked for, a canvas and the maker hook exist, and the
// template sits in a form that yields a unit square transform.
void commAddCurveToFreeTmpl::showControlFor(const vxGraphics &curve)
{
    if (!showControls || !canvas || !controlHooks.make)
        return;
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(templ);
    const FreeMeshData *mesh = t ? FreeMeshData::fromHandle(t->parent()) : nullptr;
    QTransform transform;
    if (!mesh || !mesh->fromUnitSquareTransform(transform))
        return;
    const vxGraphics control = controlHooks.make(canvas, curve, transform);
    if (!control)
        return;
    // The control gets the form as its parent, not the template or the curve it edits.
    GraphicsBaseData::setParent(control, t->parent());
    canvas->addControl(control);
}

void commAddCurveToFreeTmpl::redoChange()
{
    // Old controls go before the curves they edit are reset and new ones are made.
    if (canvas)
        canvas->removeControls(CurveControlClassId);
    restoreControlCurves();
    for (const vxGraphics &curve : qAsConst(curves)) {
        if (!curve)
            continue;
        if (index < 0)
            FreeCurveTemplate::addCurve(templ, curve);
        else
            FreeCurveTemplate::insertCurve(templ, index, curve);
        // The insertion may have been refused, for example for a curve with one node; a control is
        // made only for a curve that is in the template.
        if (FreeCurveTemplate::indexOf(templ, curve) >= 0)
            showControlFor(curve);
    }
}

void commAddCurveToFreeTmpl::undoChange()
{
    for (const vxGraphics &curve : qAsConst(curves))
        FreeCurveTemplate::removeCurve(templ, curve);
    // Controls made by redo point at curves just taken out, so they are removed before those for
    // the earlier curves are made.
    if (canvas)
        canvas->removeControls(CurveControlClassId);
    for (const vxGraphics &curve : qAsConst(controlCurves))
        showControlFor(curve);
    restoreControlCurves();
}

// commRemoveCurveFromFreeTmpl ---------------------------------------------------------------------

commRemoveCurveFromFreeTmpl::commRemoveCurveFromFreeTmpl(const QString &text,
                                                         const vxGraphics &curve,
                                                         const vxGraphics &templ,
                                                         vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), templ(templ), curve(curve)
{}

commRemoveCurveFromFreeTmpl::~commRemoveCurveFromFreeTmpl()
{
    releaseAll({std::exchange(curve, vxGraphics()), std::exchange(templ, vxGraphics())});
}

void commRemoveCurveFromFreeTmpl::redoChange()
{
    // The position is looked up at each redo, before the removal, because afterwards it could no
    // longer be found.
    index = FreeCurveTemplate::indexOf(templ, curve);
    FreeCurveTemplate::removeCurve(templ, curve);
    emit vEnvironment::instance()->startRender();
}

void commRemoveCurveFromFreeTmpl::undoChange()
{
    // The curve returns to its old place, so one removed from position 2 is at 2 again. Passing
    // false keeps its pen colour, which insertion otherwise sets to red.
    FreeCurveTemplate::insertCurve(templ, index, curve, false);
    emit vEnvironment::instance()->startRender();
}
