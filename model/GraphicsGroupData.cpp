/*
 * Holds an ordered list of child handles and passes on to them what is asked of the group: update
 * phases, painting, drawing, hit tests, input events and transforms. List order is stacking order,
 * so painting runs first to last and hit testing last to first. setTransform works a transform
 * into the children and leaves the group's own at identity. The editing methods mark the group
 * changed for the next update pass; insertChild and appendChild also set the child's parent, while
 * insert and append leave it alone. Thread-local state here guards the measuring of extents and
 * steers drawing in splits and parts.
 */
#include "model/GraphicsGroupData.h"

#include "model/DrawParts.h"
#include "model/DrawSplit.h"

#include "model/ObjectFactory.h"

#include <QOpenGLContext>
#include <QPainter>
#include <QtDebug>

#include <GL/gl.h>

#include <algorithm>

GraphicsGroupData::GraphicsGroupData() = default;

GraphicsGroupData::~GraphicsGroupData()
{
    // Children may live on through other handles, so they are told before the list goes. qAsConst
    // keeps the loop from detaching a vector that a structure snapshot may share.
    for (const vxGraphics &child : qAsConst(children)) {
        if (child)
            child.as<GraphicsBaseData>()->aboutToBeRemoved();
    }
}

vxGraphics GraphicsGroupData::create()
{
    return vxGraphics(new GraphicsGroupData);
}

// The listed objects keep whatever parent they had; setChildrenParent is the call that changes it.
vxGraphics GraphicsGroupData::create(const QVector<vxGraphics> &list)
{
    vxGraphics group(new GraphicsGroupData);
    group.as<GraphicsGroupData>()->append(list);
    return group;
}

bool GraphicsGroupData::accept(vxObjectAcceptor *visitor)
{
    if (visitor->visit(vxGraphics(this)))
        return true;
    // The flag serves one group only. Left set, it would also shut the walk out of the next group.
    if (visitor->skipChildren) {
        visitor->skipChildren = false;
        return false;
    }
    for (int i = 0; i < children.size(); ++i) {
        // Copy: a visitor may change the child list while it is walked.
        const vxGraphics child = children.at(i);
        if (child && child->accept(visitor))
            return true;
    }
    return false;
}

// The loop does not stop at the first updated child: results false, true, false still visit the
// third. A child left out would stay Clean, and postUpdateObject would then file it as Unchanged
// without its update.
bool GraphicsGroupData::update()
{
    bool any = false;
    for (const vxGraphics &child : qAsConst(children)) {
        if (updateObject(child))
            any = true;
    }
    return any;
}

// Reached only when this group ended phase 1 in Updated, which one updated child is enough to
// bring about. endUpdate has no such condition, so it resets the children of unchanged groups as
// well.
void GraphicsGroupData::postUpdate()
{
    for (const vxGraphics &child : qAsConst(children))
        postUpdateObject(child);
}

void GraphicsGroupData::endUpdate()
{
    for (const vxGraphics &child : qAsConst(children))
        endUpdateObject(child);
}

void GraphicsGroupData::dispose()
{
    for (const vxGraphics &child : qAsConst(children)) {
        if (child)
            child->dispose();
    }
    if (displayList != 0) {
        // glDeleteLists acts on the current context, so it is called only when there is one.
        if (QOpenGLContext::currentContext())
            glDeleteLists(displayList, 1);
        displayList = 0;
    }
    // A child's parentHandle is a counted handle just like the entries in children, so parent and
    // child can keep each other alive. Emptying the list and dropping the group's own parent
    // breaks such rings.
    clear();
    parentHandle.reset();
}

void GraphicsGroupData::paint(QPainter &painter, const PaintContext &context)
{
    for (const vxGraphics &child : qAsConst(children)) {
        if (!child) {
            qWarning() << "base.isNull()" << typeName(0);
            continue;
        }
        if (!child->visible)
            continue;
        auto *base = child.as<GraphicsBaseData>();
        // A child added by append may have a parent other than this group, so that parent's
        // visibility is asked for as well.
        if (base->parent() && !isVisibleInTree(base->parent()))
            continue;
        // The whole painter state is saved, so pens, clips and the transform set by one child do
        // not reach the next.
        painter.save();
        painter.setTransform(base->transform(), true);
        base->paint(painter, context);
        painter.restore();
    }
}

// mapRect gives the upright box around the mapped corners, so a 10 by 10 child turned by 45
// degrees counts as about 14.1 by 14.1. Boxes (0, 0, 10, 10) and (20, 5, 10, 10) unite to (0, 0,
// 30, 15). united ignores a null rectangle, so a child without extent adds nothing.
void ChildrenExtent::add(const vxGraphics &child)
{
    if (!child)
        return;
    auto *base = child.as<GraphicsBaseData>();
    const QRectF r = base->transform().mapRect(base->boundingRect());
    result = first ? r : result.united(r);
    first = false;
}

namespace {

// The groups whose extent this thread is measuring, outermost first. Groups from damaged files
// may hold themselves (directly or further down) or nest thousands deep: a group met again inside
// its own measure adds nothing, and the measure goes no deeper than the bound, so it never loops
// or runs the stack out. A legitimate document is far shallower.
constexpr int maxMeasureDepth = 512;
thread_local const GraphicsGroupData *measuring[maxMeasureDepth];
// Slots 0 to measuringDepth - 1 are in use; what lies above is left over and not read.
thread_local int measuringDepth = 0;

} // namespace

QRectF GraphicsGroupData::boundingRect() const
{
    const GraphicsGroupData *const *begin = measuring;
    const GraphicsGroupData *const *end = begin + measuringDepth;
    // The depth test also guards the write below, whose last valid index is 511. For a group
    // holding itself and a 10 by 10 child, the inner call finds the group listed and answers an
    // empty rectangle, so the result is the child's box.
    if (measuringDepth == maxMeasureDepth || std::find(begin, end, this) != end)
        return QRectF();
    measuring[measuringDepth++] = this;
    ChildrenExtent extent;
    for (const vxGraphics &child : children)
        extent.add(child);
    --measuringDepth;
    return extent.rect();
}

namespace {
// Kept per thread, so drawing on one thread does not see another's split or parts. Only the
// pointers are stored: whoever sets one must keep the object alive until it is replaced or
// cleared.
thread_local const DrawSplit *splitUnderWay = nullptr;
thread_local DrawParts *partsUnderWay = nullptr;
} // namespace

DrawParts *DrawParts::current()
{
    return partsUnderWay;
}

void DrawParts::setCurrent(DrawParts *parts)
{
    partsUnderWay = parts;
}

const DrawSplit *DrawSplit::current()
{
    return splitUnderWay;
}

void DrawSplit::setCurrent(const DrawSplit *split)
{
    splitUnderWay = split;
}

// Children share one context and one painter, so the highlight flag, the transform and the current
// split are put back after use.
void GraphicsGroupData::draw(DrawContext &context)
{
    const bool highlight = context.highlight;
    context.highlight = highlight || selected;
    for (const vxGraphics &child : qAsConst(children)) {
        if (!child) {
            qWarning() << "base.isNull()" << typeName(0);
            continue;
        }
        if (!child->visible)
            continue;
        const DrawSplit *split = DrawSplit::current();
        if (split) {
            // Below a moving object, or beside the way to one, the whole subtree is one side's.
            const bool moving = split->moving.contains(child.data());
            // A child in moving is drawn only on the moving side, and one in neither set only on
            // the other side. A child in holders is entered on both sides with the split still in
            // force, so that its own children are sorted the same way.
            if (moving || !split->holders.contains(child.data())) {
                if (moving != split->movingSide)
                    continue;
                // The side is settled for the whole subtree; with no split current, nested groups
                // draw all of it without asking again.
                DrawSplit::setCurrent(nullptr);
            }
        }
        auto *base = child.as<GraphicsBaseData>();
        // A child that draws in parts is entered without asking, since its own children are
        // counted one by one. The split may have been cleared just above, so it must be put back
        // before moving on.
        if (!base->drawsInParts() && !DrawParts::admits(0)) {
            DrawSplit::setCurrent(split);
            continue;
        }
        if (!base->transform().isIdentity() && context.painter) {
            const QTransform saved = context.painter->transform();
            context.painter->setTransform(base->transform(), true);
            base->draw(context);
            context.painter->setTransform(saved);
        } else {
            base->draw(context);
        }
        DrawSplit::setCurrent(split);
    }
    context.highlight = highlight;
}

// A miss returns the tolerance itself, which hitTest in an enclosing group takes as no hit because
// it accepts only smaller distances.
double GraphicsGroupData::distanceTo(const QPointF &point, double tolerance) const
{
    HitRecord record;
    record.distance = tolerance;
    if (const_cast<GraphicsGroupData *>(this)->hitTest(point, record))
        return record.distance;
    return tolerance;
}

// The nearest child wins, and best shrinks as closer ones turn up. With a tolerance of 5, a top
// child at 3 loses to a lower one at 2 but wins against a lower one at 3, because the comparison
// is strict and the top is tried first. On a miss the group writes nothing to the record.
bool GraphicsGroupData::hitTest(const QPointF &point, HitRecord &record)
{
    double best = record.distance;
    vxGraphics candidate;
    QTransform candidateTransform;
    for (int i = children.size() - 1; i >= 0; --i) {
        const vxGraphics child = children.at(i);
        if (!child || !child->visible || child->isLocked() || !child->editable)
            continue;
        auto *base = child.as<GraphicsBaseData>();
        const QTransform &t = base->transform();
        const QPointF local = t.isIdentity() ? point : t.inverted().map(point);
        // A cheap rejection before the distance is worked out. An empty rectangle contains no
        // point, so an object that keeps the default boundingRect is not hit.
        if (!base->boundingRect().contains(local))
            continue;
        // Such a child fills the record with the object hit inside it, not with itself, and its
        // first hit ends the search.
        if (base->descendsOnHitTest()) {
            if (base->hitTest(local, record))
                return true;
            continue;
        }
        const double d = base->distanceTo(local, best);
        if (d < best) {
            best = d;
            candidate = child;
            candidateTransform = record.transform * t;
        }
    }
    if (!candidate)
        return false;
    record.object = candidate;
    record.transform = candidateTransform;
    record.distance = best;
    return true;
}

// Goes one level deeper each time the filter refuses a hit. With a curve inside a group inside
// this one and a filter that wants curves, the first round finds the inner group, and the second
// tests that group's children and finds the curve.
bool GraphicsGroupData::hitTestFiltered(const QPointF &point, HitRecord &record,
                                        const HitFilter &filter)
{
    vxGraphics current(this);
    QTransform accumulated;
    for (;;) {
        const QPointF local = accumulated.inverted().map(point);
        // A record of its own for each round keeps refused hits out of the caller's record and
        // starts again from the caller's tolerance.
        HitRecord fresh;
        fresh.distance = record.distance;
        if (!current.as<GraphicsBaseData>()->hitTest(local, fresh))
            return false;
        if (filter(fresh)) {
            record = fresh;
            return true;
        }
        // A hit on the object itself cannot lead any deeper.
        if (fresh.object == current)
            return false;
        current = fresh.object;
        // The deeper transform comes first in the product, as points leave the innermost
        // coordinates first; its inverse then brings the point down to the current object.
        accumulated = current.as<GraphicsBaseData>()->transform() * accumulated;
    }
}

bool GraphicsGroupData::findChild(vxGraphics &out, const ChildPredicate &predicate) const
{
    for (const vxGraphics &child : children) {
        if (child && predicate(child)) {
            out = child;
            return true;
        }
    }
    return false;
}

void GraphicsGroupData::fitTo(const QRectF &rect)
{
    fitExtentTo(boundingRect(), rect);
}

void GraphicsGroupData::fitExtentTo(const QRectF &extent, const QRectF &rect)
{
    QTransform t;
    // quadToQuad fails when no mapping exists, and the children then stay as they are. Extent (0,
    // 0, 10, 10) fitted to (20, 0, 20, 40) doubles x and adds 20, and multiplies y by 4.
    if (QTransform::quadToQuad(rectCorners(extent), rectCorners(rect), t))
        setTransform(t);
}

void GraphicsGroupData::rotate(const QPointF &centre, double angle)
{
    for (const vxGraphics &child : qAsConst(children)) {
        if (child)
            child.as<GraphicsBaseData>()->rotate(centre, angle);
    }
    markChanged();
}

// Adds to what the children have instead of replacing it: a scale by 2 set twice gives 4. The
// child's own transform applies first, so one shifted by 10 ends up shifted by 20 after a scale by
// 2. A nested group hands the product on to its children in the same way.
void GraphicsGroupData::setTransform(const QTransform &transform)
{
    objectTransform.reset();
    for (const vxGraphics &child : qAsConst(children)) {
        if (!child)
            continue;
        auto *base = child.as<GraphicsBaseData>();
        base->setTransform(base->transform() * transform);
    }
    markChanged();
}

// The child is told while it is still in the list and still has its parent. Unlike remove, this
// also clears the parent.
void GraphicsGroupData::removeChild(const vxGraphics &child)
{
    if (child)
        child.as<GraphicsBaseData>()->aboutToBeRemoved();
    children.removeOne(child);
    markChanged();
    if (child)
        setParent(child, vxGraphics());
}

int GraphicsGroupData::indexOf(const vxGraphics &child) const
{
    return children.indexOf(child);
}

void GraphicsGroupData::insertChild(int index, const vxGraphics &child)
{
    insert(index, child);
    if (child)
        setParent(child, vxGraphics(this));
}

void GraphicsGroupData::appendChild(const vxGraphics &child)
{
    children.append(child);
    markChanged();
    if (child)
        setParent(child, vxGraphics(this));
}

// The group is asked first, so one that accepts the event hides its children from it. Children are
// reached only through their find method, whose base version answers false, so a leaf that wants
// events below a group must override that as well as the accepts method.
template <class Accepts, class Find>
static bool findTarget(GraphicsGroupData *group, const QVector<vxGraphics> &children,
                       Accepts accepts, Find find, vxGraphics &out)
{
    if (accepts(group)) {
        out = vxGraphics(group);
        return true;
    }
    for (const vxGraphics &child : children) {
        if (child && find(child.as<GraphicsBaseData>(), out))
            return true;
    }
    return false;
}

bool GraphicsGroupData::findDragTarget(const vCanvasEvent &event, vxGraphics &out)
{
    return findTarget(
        this, children, [&](GraphicsBaseData *o) { return o->acceptsDrag(event); },
        [&](GraphicsBaseData *o, vxGraphics &r) { return o->findDragTarget(event, r); }, out);
}

bool GraphicsGroupData::findClickTarget(const vCanvasEvent &event, vxGraphics &out)
{
    return findTarget(
        this, children, [&](GraphicsBaseData *o) { return o->acceptsClick(event); },
        [&](GraphicsBaseData *o, vxGraphics &r) { return o->findClickTarget(event, r); }, out);
}

bool GraphicsGroupData::findDoubleClickTarget(const vCanvasEvent &event, vxGraphics &out)
{
    return findTarget(
        this, children, [&](GraphicsBaseData *o) { return o->acceptsDoubleClick(event); },
        [&](GraphicsBaseData *o, vxGraphics &r) { return o->findDoubleClickTarget(event, r); },
        out);
}

bool GraphicsGroupData::findHoverTarget(const vCanvasEvent &event, vxGraphics &out)
{
    return findTarget(
        this, children, [&](GraphicsBaseData *o) { return o->acceptsHover(event); },
        [&](GraphicsBaseData *o, vxGraphics &r) { return o->findHoverTarget(event, r); }, out);
}

bool GraphicsGroupData::keyPressed(QKeyEvent *event)
{
    for (const vxGraphics &child : qAsConst(children)) {
        if (child && child.as<GraphicsBaseData>()->keyPressed(event))
            return true;
    }
    return false;
}

// The snapshot's handles keep children alive that are removed later. Nested groups are filed by
// object id, which is handed out here if a group has none yet.
GroupStructure GraphicsGroupData::structure()
{
    GroupStructure snapshot(new GroupStructureData);
    snapshot->children = children;
    for (const vxGraphics &child : qAsConst(children)) {
        if (GraphicsGroupData *group = groupOf(child))
            snapshot->nested.insert(child->ensureObjectId(), group->structure());
    }
    return snapshot;
}

// Puts back membership and order only. If C was moved out of G, turning [A, G] with G = [B, C]
// into [A, G, C] with G = [B], both lists return to what they were. A nested group without an
// entry keeps its present list.
void GraphicsGroupData::restoreStructure(const GroupStructure &snapshot)
{
    if (!snapshot)
        return;
    children = snapshot->children;
    for (const vxGraphics &child : qAsConst(children)) {
        GraphicsGroupData *group = groupOf(child);
        if (!group)
            continue;
        auto it = snapshot->nested.constFind(child->ensureObjectId());
        if (it != snapshot->nested.constEnd())
            group->restoreStructure(it.value());
    }
}

void GraphicsGroupData::append(const vxGraphics &child)
{
    children.append(child);
    markChanged();
}

void GraphicsGroupData::append(const QVector<vxGraphics> &list)
{
    children += list;
    markChanged();
}

// Any index is accepted: with three children, -1 puts the child in front, 1 puts it second, and 3
// or 9 puts it at the end.
void GraphicsGroupData::insert(int index, const vxGraphics &child)
{
    if (index < 0)
        children.prepend(child);
    else if (index < children.size())
        children.insert(index, child);
    else
        children.append(child);
    markChanged();
}

bool GraphicsGroupData::remove(const vxGraphics &child)
{
    if (child)
        child.as<GraphicsBaseData>()->aboutToBeRemoved();
    const bool found = children.removeOne(child);
    markChanged();
    return found;
}

void GraphicsGroupData::removeAt(int index)
{
    if (index < 0 || index >= children.size())
        return;
    if (children.at(index))
        children.at(index).as<GraphicsBaseData>()->aboutToBeRemoved();
    children.removeAt(index);
    markChanged();
}

// All children are told before the list is emptied, so each still finds its siblings in place.
// Their parents are left as they are.
void GraphicsGroupData::clear()
{
    for (const vxGraphics &child : qAsConst(children)) {
        if (child)
            child.as<GraphicsBaseData>()->aboutToBeRemoved();
    }
    children.clear();
    markChanged();
}

bool GraphicsGroupData::contains(const vxGraphics &child) const
{
    return children.contains(child);
}

void GraphicsGroupData::setChildrenParent(const vxGraphics &parent)
{
    for (const vxGraphics &child : qAsConst(children)) {
        if (child)
            setParent(child, parent);
    }
}

// Direct children are all compared before any group is entered, so a match here wins over one
// inside an earlier child group. After that each group is searched to its full depth before the
// next. out is written only on success.
bool GraphicsGroupData::findByCaption(const QString &caption, vxGraphics &out) const
{
    for (const vxGraphics &child : children) {
        if (child && child->caption == caption) {
            out = child;
            return true;
        }
    }
    for (const vxGraphics &child : children) {
        const GraphicsGroupData *group = groupOf(child);
        if (group && group->findByCaption(caption, out))
            return true;
    }
    return false;
}

bool GraphicsGroupData::hasSelectedDescendant() const
{
    for (const vxGraphics &child : children) {
        // A hidden child hides its whole subtree, so a selection below it does not count.
        if (!child || !child->visible)
            continue;
        if (child->selected)
            return true;
        const GraphicsGroupData *group = groupOf(child);
        if (group && group->hasSelectedDescendant())
            return true;
    }
    return false;
}

// Null entries are passed over, and an empty list answers false.
bool anyDescendantOf(const QVector<vxGraphics> &objects, const vxGraphics &ancestor)
{
    for (const vxGraphics &object : objects) {
        if (object && object.as<GraphicsBaseData>()->isDescendantOf(ancestor))
            return true;
    }
    return false;
}
