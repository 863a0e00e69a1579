// Random histories: thousands of random edits of every command class, with undos and redos in
// between, must come back to the first state byte for byte when all is undone, and to the last
// when all is redone.
#include "CanonicalXml.h"
#include "EditCommandsFixture.h"
#include "UndoFixture.h"

#include "model/DocumentGuard.h"
#include "project/CurveCommands.h"
#include "project/MaskCommands.h"
#include "project/MeshCommands.h"
#include "project/TemplateCommands.h"
#include "project/UndoCommands.h"
#include "strokes/vStrokesProcessor.h"
#include "templates/CircleStrokesTemplateData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Every bit of the mask must be set, so the test covers a family of classes: 0x01001101 and
// 0x01001103 both pass, while 0x01004101 keeps only 0x01000100 under the mask and fails.
bool isTemplateObject(const vxGraphics &o)
{
    return o && (o->classId() & 0x01001100u) == 0x01001100u;
}
// The free mesh class 0x01004101 passes as well, so a step that asks for this family may get a
// form. Sections (0x01000182) and curves (0x01002400) lack the 0x4000 bit and fail.
bool isStrokesFamily(const vxGraphics &o)
{
    return o && (o->classId() & 0x01004100u) == 0x01004100u;
}
bool isSectionObject(const vxGraphics &o)
{
    return o && o->classId() == 0x01000182u;
}
bool isFreeMeshObject(const vxGraphics &o)
{
    return o && o->classId() == 0x01004101u;
}
bool isCurveObject(const vxGraphics &o)
{
    return o && o->classId() == 0x01002400u;
}

// Kinds 0 to 11 are the structure and property edits, 12 to 26 the curve, mask and mesh edits,
// 27 and 28 the template changes.
constexpr int KindCount = 29;

// Makes one random move per call to step: an undo, a redo or a new command built from what the
// tree holds at that moment. All choices come from one seeded engine through pick, so a seed
// repeats its history, and adding or reordering a call to pick changes the histories that existing
// seeds give. Canvas and document are held by reference and must outlive the object.
class RandomHistory
{
public:
    RandomHistory(UndoCanvas &canvas, UndoDocument &doc, quint32 seed)
        : canvas(canvas), doc(doc), random(seed)
    {}

    // Every object of the model's tree except the model, in tree order.
    QList<vxGraphics> treeObjects() const
    {
        QList<vxGraphics> out;
        collect(doc.model, out);
        out.removeFirst();
        return out;
    }

    // Rolls below 18 undo and rolls from 18 to 25 redo. A low roll with nothing to undo goes on to
    // the redo test, so roll 10 on a fully undone stack redoes; when neither is possible the step
    // becomes an edit. An edit that finds no fitting object returns without a push, so a step may
    // leave the stack as it was.
    void step()
    {
        const int roll = pick(100);
        if (roll < 18 && canvas->canUndo()) {
            canvas->undo();
            ++undos;
            return;
        }
        if (roll < 26 && canvas->canRedo()) {
            canvas->redo();
            ++redos;
            return;
        }
        int kind = pick(KindCount);
        lastKind = kind;
        // The tree keeps a working size: deletes give way to adds while it is small.
        const int size = treeObjects().size();
        // With 29 objects a delete turns into an add, and with 121 an add turns into a delete;
        // from 30 to 120 the roll stands.
        if (kind == 3 && size < 30)
            kind = 2;
        else if (kind == 2 && size > 120)
            kind = 3;
        ++kinds[kind];
        switch (kind) {
        case 0:
            setProperty();
            break;
        case 1:
            editProperties();
            break;
        case 2:
            addToModel();
            break;
        case 3:
            deleteObjects();
            break;
        case 4:
            groupObjects();
            break;
        case 5:
            ungroup();
            break;
        case 6:
            reorder();
            break;
        case 7:
            changeObject();
            break;
        case 8:
            changeTransformation();
            break;
        case 9:
            applyTransform();
            break;
        case 10:
            changeSourcePict();
            break;
        case 11:
            alignMacro();
            break;
        case 27:
            changeTemplates();
            break;
        case 28:
            changeTemplateKind();
            break;
        // Kinds 12 to 26 arrive here. A new kind needs a larger KindCount and a case of its own,
        // or it ends in the default branch of editCommand.
        default:
            editCommand(kind);
            break;
        }
    }

    int undos = 0;
    int redos = 0;
    int lastKind = -1;
    int kinds[KindCount] = {};
    int singularLaterChildren = 0; // singular children of macros after the first child

private:
    // Goes depth first and stops at a template, whose own children, drawn strokes and free curves
    // among them, are not offered to the steps as tree objects. templateCurves reaches the free
    // curves separately. An object for which groupOf gives null counts as a leaf.
    static void collect(const vxGraphics &object, QList<vxGraphics> &out)
    {
        out.append(object);
        if (isTemplateObject(object))
            return;
        if (const GraphicsGroupData *group = groupOf(object)) {
            for (const vxGraphics &child : group->childList())
                collect(child, out);
        }
    }

    // Gives 0 to n - 1. For n of zero or less it gives 0 without using up a random number; that is
    // no valid index into an empty list, so callers test for empty first.
    int pick(int n) { return n <= 0 ? 0 : int(random() % quint32(n)); }

    template <class Pred> QList<vxGraphics> objectsWhere(Pred pred) const
    {
        QList<vxGraphics> out;
        for (const vxGraphics &o : treeObjects()) {
            if (pred(o))
                out.append(o);
        }
        return out;
    }

    // Gives a null handle when nothing fits; the callers return or fall back on the model, except
    // where a null argument is itself a case to try.
    template <class Pred> vxGraphics anyWhere(Pred pred)
    {
        const QList<vxGraphics> list = objectsWhere(pred);
        return list.isEmpty() ? vxGraphics() : list.at(pick(list.size()));
    }

    // Takes its own copy of the list and removes what it draws, so no entry is drawn twice. With
    // most at 3 it asks for one to three and stops early when the list runs out; an empty list
    // gives an empty result.
    QList<vxGraphics> someOf(QList<vxGraphics> list, int most)
    {
        QList<vxGraphics> out;
        const int n = 1 + pick(most);
        for (int i = 0; i < n && !list.isEmpty(); ++i)
            out.append(list.takeAt(pick(list.size())));
        return out;
    }

    // A value on a 1/64 grid, so every transform below maps it exactly.
    double gridValue(int low, int high) { return low + pick((high - low) * 64) / 64.0; }

    void push(QUndoCommand *command) { canvas->pushUndoCommand(command, pick(2) == 0); }

    // New templates for one or two strokes groups; the given templates stay outside the tree.
    void changeTemplates()
    {
        const QList<vxGraphics> groups = someOf(objectsWhere(isStrokesFamily), 2);
        if (groups.isEmpty())
            return;
        QList<vxGraphics> templates;
        // Zero to two templates, so an empty list is one of the cases: the groups are then given
        // no new template at all.
        const int n = pick(3);
        for (int i = 0; i < n; ++i) {
            templates.append(pick(2) ? linearTemplate(gridValue(1, 12), pick(4) * 30.0)
                                     : CircleStrokesTemplateData::create());
        }
        push(new commChangeTemplates(QStringLiteral("change templates"), groups, templates,
                                     canvas.get()));
    }

    // Some templates to the linear or the circle kind; those of that kind already stay.
    void changeTemplateKind()
    {
        const QList<vxGraphics> templates = someOf(objectsWhere(isTemplateObject), 3);
        if (templates.isEmpty())
            return;
        if (pick(2))
            canvas->selectObjects(templates.mid(0, 1), false);
        const quint32 kind = pick(2) ? 0x01001101u : 0x01001103u;
        push(new commChangeTypeTemplates(QStringLiteral("change templates"), templates, kind,
                                         canvas.get()));
    }

    void setProperty()
    {
        const QList<vxGraphics> templates = someOf(objectsWhere(isTemplateObject), 3);
        if (templates.isEmpty())
            return;
        switch (pick(3)) {
        case 0:
            push(new commSetProperty(QStringLiteral("edit interval"),
                                     LinearStrokesTemplateData::IntervalId, gridValue(1, 12),
                                     templates, canvas.get()));
            break;
        case 1:
            push(new commSetProperty(QStringLiteral("edit angle"),
                                     LinearStrokesTemplateData::AngleId, double(pick(360)),
                                     templates, canvas.get()));
            break;
        default:
            push(new commSetProperty(QStringLiteral("edit color mode"), 0x11000040u, pick(3),
                                     templates, canvas.get()));
            break;
        }
    }

    // What an editor does to objects after the push of a recording command.
    void editByHand(const vxGraphics &object)
    {
        object->caption = QStringLiteral("edited %1").arg(pick(1000));
        if (isTemplateObject(object))
            object->setDoubleProperty(LinearStrokesTemplateData::IntervalId, gridValue(1, 12));
        else if (pick(2))
            object->visible = !object->visible;
        // The first child goes and a new one is added at the end, so the count stays the same
        // while contents and order differ. An undo has to bring back the removed template in its
        // old place, not merely the right number.
        if (isStrokesFamily(object) && groupOf(object)->childCount() > 0 && pick(2)) {
            // Structure changes inside a recorded object: a template goes, another comes.
            base(object)->removeChild(groupOf(object)->childAt(0));
            base(object)->appendChild(linearTemplate(gridValue(1, 9), 15.0));
        }
        object->markChanged();
    }

    // storeUndoData comes before the edits, which are made by hand once the step is recorded.
    // Unlike in changeObject, nothing here tells the command when the edits are finished, so it
    // has to find the later state by itself before it can redo.
    void editProperties()
    {
        static const int codes[] = {0, 10, 11, 13, 14, 15, 16, 17};
        const int code = codes[pick(8)];
        QList<vxGraphics> objects =
            code == 16 ? someOf(objectsWhere(isTemplateObject), 2)
                       : someOf(objectsWhere([](const vxGraphics &o) {
                                    return isTemplateObject(o) || isStrokesFamily(o) || isSectionObject(o);
                                }),
                                2);
        if (objects.isEmpty())
            return;
        storeUndoData(canvas.get(), QStringLiteral("Edit break"), code, objects);
        const QList<vxGraphics> changed = code == 16 ? QList<vxGraphics>() : objects;
        for (const vxGraphics &o : changed)
            editByHand(o);
        // For code 16 the step is given templates, but the edit goes to the form that holds them,
        // so the recording has to cover the parent too. Two templates of one form edit it twice
        // within the same step.
        if (code == 16) {
            for (const vxGraphics &t : objects) {
                const vxGraphics form = base(t)->parent();
                if (form && form->classId() == 0x01004101u)
                    editByHand(form);
            }
        }
    }

    void addToModel()
    {
        if (pick(2)) {
            // A template, given its strokes group, its form or a template's place.
            const vxGraphics parent =
                anyWhere([](const vxGraphics &o) { return isStrokesFamily(o) || isTemplateObject(o); });
            if (!parent)
                return;
            const vxGraphics holder = isTemplateObject(parent) ? base(parent)->parent() : parent;
            // Runs from -1 to the child count plus 1. With two children, pick(5) - 1 gives -1 to
            // 3, so the command also gets places before the first and beyond the last child.
            const int index = holder ? pick(groupOf(holder)->childCount() + 3) - 1 : -1;
            push(new commAddToModel(QStringLiteral("Add Linear"), index, parent,
                                    linearTemplate(gridValue(2, 8), double(pick(180))),
                                    canvas.get()));
            return;
        }
        const vxGraphics section = pick(3) ? anyWhere(isSectionObject) : doc.model;
        const vxGraphics target = section ? section : doc.model;
        vxGraphics object;
        switch (pick(3)) {
        case 0:
            object = namedSection(QStringLiteral("added"));
            break;
        case 1: {
            object = FreeMeshData::create(QRectF(gridValue(0, 40), gridValue(0, 30), 16, 16));
            base(object)->appendChild(linearTemplate(3.0, 10.0));
            break;
        }
        default:
            object = CurveData::fromLine(QLineF(gridValue(0, 20), 1, 30, gridValue(0, 20)),
                                         Qt::black, QColor(0, 0, 0, 0));
            break;
        }
        const int index = pick(groupOf(target)->childCount() + 3) - 1;
        push(
            new commAddToModel(QStringLiteral("Create Form"), index, target, object, canvas.get()));
    }

    // The objects come from the whole tree, so the canvas may be asked to select an object
    // together with one of its descendants, and the undo has to give back whatever the delete
    // took.
    void deleteObjects()
    {
        const QList<vxGraphics> objects = someOf(treeObjects(), 3);
        if (objects.isEmpty())
            return;
        canvas->selectObjects(objects, false);
        auto *command = new commDelete(QStringLiteral("delete selected"),
                                       canvas->selectionGroup(false), canvas.get());
        // A command that is never pushed has no stack to own it, so it is deleted here.
        if (command->isEmpty()) {
            delete command;
            return;
        }
        canvas->pushUndoCommand(command, true);
    }

    void groupObjects()
    {
        const vxGraphics parent = pick(2) ? doc.model : anyWhere(isSectionObject);
        if (!parent)
            return;
        QList<vxGraphics> candidates;
        // Only direct children of one parent are offered, so the objects to be grouped share their
        // parent. Plain curves are left out.
        for (const vxGraphics &c : groupOf(parent)->childList()) {
            if (isStrokesFamily(c) || isSectionObject(c))
                candidates.append(c);
        }
        const QList<vxGraphics> objects = someOf(candidates, 3);
        if (objects.isEmpty())
            return;
        canvas->unselectAll(false);
        push(new commGroupObjects(QStringLiteral("Group"), objects, canvas.get()));
    }

    void ungroup()
    {
        const vxGraphics layer = anyWhere(isSectionObject);
        if (layer)
            push(new commUngroupObjects(QStringLiteral("Ungroup"), layer, canvas.get()));
    }

    void reorder()
    {
        if (pick(3) == 0) {
            // Templates within their strokes group.
            const vxGraphics group = anyWhere(isStrokesFamily);
            if (!group || groupOf(group)->childCount() == 0)
                return;
            const QList<vxGraphics> objects = someOf(groupOf(group)->childList().toList(), 2);
            push(new commReorderObjects(QStringLiteral("Bring Forward"), group, objects,
                                        pick(groupOf(group)->childCount() + 1), canvas.get()));
            return;
        }
        const vxGraphics target = pick(3) ? anyWhere(isSectionObject) : doc.model;
        if (!target)
            return;
        // Leaves out what cannot move to the target: templates, objects whose parent is outside
        // the group family, the target itself and its ancestors, which would otherwise end up
        // inside their own descendant, and curves that lie directly in a strokes group.
        QList<vxGraphics> movable = objectsWhere([&](const vxGraphics &o) {
            return !isTemplateObject(o) && !(base(o)->parent() && !isGroupFamily(base(o)->parent())) &&
                   (isStrokesFamily(o) || isSectionObject(o) || groupOf(o) ||
                    o->classId() == 0x01002400u) &&
                   o != target && !base(target)->isDescendantOf(o) &&
                   !(o->classId() == 0x01002400u && isStrokesFamily(base(o)->parent()));
        });
        // Curves stay inside plain groups and sections.
        const QList<vxGraphics> objects = someOf(movable, 2);
        if (objects.isEmpty())
            return;
        // Never an object together with one of its own ancestors.
        for (const vxGraphics &a : objects) {
            for (const vxGraphics &b : objects) {
                if (a != b && base(a)->isDescendantOf(b))
                    return;
            }
        }
        push(new commReorderObjects(QStringLiteral("Insert to"), target, objects,
                                    pick(groupOf(target)->childCount() + 1), canvas.get()));
    }

    void changeObject()
    {
        const vxGraphics object = anyWhere([](const vxGraphics &o) { return bool(o); });
        if (!object)
            return;
        auto *command =
            new commChangeObject(QStringLiteral("convert to handmade"), object, canvas.get());
        // The constructor above took the state before the edit and storeAfterState takes the one
        // after it, so the three steps keep this order; the push then finds both states complete.
        editByHand(object);
        command->storeAfterState();
        push(command);
    }

    // Uses only factors of 0, 0.5, 1 and 2, whole shifts and quarter turns, which binary floating
    // point applies to grid values without rounding: 12.25 halves to 6.125 and doubles back. The
    // final comparison is byte for byte, so a single rounded digit would fail it. The scale by 0
    // has no inverse and can be undone only from a recording.
    QTransform exactTransform()
    {
        switch (pick(7)) {
        case 0:
            return QTransform::fromTranslate(pick(41) - 20, pick(41) - 20);
        case 1:
            return QTransform::fromScale(-1, 1);
        case 2:
            return QTransform::fromScale(1, -1);
        case 3:
            return pick(2) ? QTransform::fromScale(2, 2) : QTransform::fromScale(0.5, 0.5);
        case 4:
            return QTransform().rotate(90.0 * (1 + pick(3)));
        case 5:
            // Singular: "Edit width" 0.
            return QTransform::fromScale(0, 1);
        default:
            // The shift comes first, then the mirroring: with a shift of 3, x = 5 goes to -8.
            // Applied twice it gives back x, so this transform is its own inverse.
            return QTransform::fromTranslate(pick(9) - 4, 0) * QTransform::fromScale(-1, 1);
        }
    }

    // Up to two objects, neither templates nor plain curves. Nothing keeps an object and its
    // ancestor apart here, so one command may be asked to transform a section and a form inside
    // it.
    QList<vxGraphics> transformable()
    {
        return someOf(objectsWhere([](const vxGraphics &o) {
                          return !isTemplateObject(o) && o->classId() != 0x01002400u;
                      }),
                      2);
    }

    void changeTransformation()
    {
        const QTransform transform = exactTransform();
        const QList<vxGraphics> objects = transformable();
        if (!objects.isEmpty())
            push(new commChangeTransformation(QStringLiteral("Edit X"), objects, transform,
                                              canvas.get()));
    }

    void applyTransform()
    {
        const QTransform transform = exactTransform();
        const QList<vxGraphics> objects = transformable();
        if (!objects.isEmpty())
            push(new commApplyTransform(QStringLiteral("rotate objects"), objects, transform,
                                        canvas.get()));
    }

    void changeSourcePict()
    {
        const vxGraphics section = anyWhere(isSectionObject);
        if (!section)
            return;
        const vxGraphics pictures[] = {doc.shared, doc.other, gradientPicture(16, 16, pick(255))};
        push(new commChangeSourcePict(QStringLiteral("Replace Source"), section, pictures[pick(3)],
                                      canvas.get()));
    }

    // The children of a macro are all made before the first of them runs; here they share
    // objects, and singular ones ("Edit width" 0) come after others.
    void alignMacro()
    {
        const QList<vxGraphics> objects = transformable();
        if (objects.isEmpty())
            return;
        // Children made with the macro as their parent belong to it, so no pointers to them are
        // kept. Qt redoes them in the order they were made and undoes them in reverse.
        auto *macro = new QUndoCommand(QStringLiteral("Horizontal align"));
        const int children = 1 + pick(3);
        for (int i = 0; i < children; ++i) {
            const QList<vxGraphics> some = pick(2) ? objects : someOf(objects, objects.size());
            const int roll = pick(4);
            const QTransform transform =
                roll == 0   ? QTransform::fromScale(0, 1)
                : roll == 1 ? exactTransform()
                            : QTransform::fromTranslate(pick(21) - 10, 0);
            // From the second child on, what a child saw when it was made need not be what it runs
            // on. If the first shifts by 5 and the second flattens, undoing the second must return
            // the shifted state. runHistory checks that this case came up.
            if (!transform.isInvertible() && i > 0)
                ++singularLaterChildren;
            if (pick(2))
                new commChangeTransformation(QString(), some, transform, canvas.get(), macro);
            else
                new commApplyTransform(QString(), some, transform, canvas.get(), macro);
        }
        canvas->pushUndoCommand(macro, true);
    }

    // The curve, mask and mesh edits -------------------------------------------------------------

    QList<vxGraphics> freeCurveTemplates() const
    {
        return objectsWhere(
            [](const vxGraphics &o) { return FreeCurveTemplate::isFreeCurveTemplate(o); });
    }

    // Template curves are missing from treeObjects, since collect stops at templates, so the curve
    // steps get them from here.
    QList<vxGraphics> templateCurves() const
    {
        QList<vxGraphics> out;
        for (const vxGraphics &t : freeCurveTemplates())
            out += FreeCurveTemplate::curves(t).toList();
        return out;
    }

    // Plain curves of the tree and template curves (whose strokes a change refreshes).
    vxGraphics anyCurve()
    {
        QList<vxGraphics> list = objectsWhere(isCurveObject) + templateCurves();
        return list.isEmpty() ? vxGraphics() : list.at(pick(list.size()));
    }

    // Coordinates run from low up to, but not including, high in steps of 1/64: for 0 to 1 they
    // are 0/64 to 63/64. Points are drawn independently, so two may coincide, and a count of 1
    // gives a curve made from a single point.
    vxGraphics gridCurve(int points, bool closed, double low, double high)
    {
        QVector<QPointF> list;
        for (int i = 0; i < points; ++i)
            list.append(QPointF(low + pick(int((high - low) * 64)) / 64.0,
                                low + pick(int((high - low) * 64)) / 64.0));
        return CurveData::fromPoints(list, closed, Qt::black, QColor(0, 0, 0, 0));
    }

    vxGraphics squareCurve(double x, double y, double side)
    {
        return CurveData::fromRect(QRectF(x, y, side, side), Qt::black, QColor(0, 0, 0, 0));
    }

    // Each node moves with even chance by up to 4/64 along each axis, so a step may leave all of
    // them where they were. The nodes are written in place, which is why refresh and markChanged
    // follow by hand.
    void moveNodesByHand(const vxGraphics &curve)
    {
        CurveData *c = curve.as<CurveData>();
        for (CurveNode &node : c->nodes) {
            if (pick(2))
                node.setPoint(node.point() + QPointF(pick(9) - 4, pick(9) - 4) / 64.0);
        }
        c->refresh();
        curve->markChanged();
    }

    // Each case first looks for what its command works on and returns without a push when there is
    // none. Several of the ranges include places that do not exist, so the commands have to cope
    // with such input and still undo to the same state.
    void editCommand(int kind)
    {
        switch (kind) {
        case 12: {
            const vxGraphics curve = anyCurve();
            if (!curve)
                return;
            // For a curve of four nodes the index runs from -1 to 5, and so takes in places before
            // the first and after the last node.
            const int n = curve.as<CurveData>()->nodeCount();
            push(new commAddNode(QStringLiteral("Add node"), curve, pick(n + 3) - 1,
                                 CurveNode(gridValue(0, 40), gridValue(0, 40), 1), canvas.get()));
            break;
        }
        case 13: {
            const vxGraphics curve = anyCurve();
            if (!curve)
                return;
            // With two segments, numbered 0 and 1, the pick gives 0 to 3, so missing segments are
            // asked for too. The parameter takes 0, 0.25, 0.5, 0.75 or 1, which includes both ends
            // of its range.
            const int segments = curve.as<CurveData>()->segments().size();
            push(new commDivideSeg(QStringLiteral("Add node"), curve, pick(segments + 2),
                                   pick(5) / 4.0, canvas.get()));
            break;
        }
        case 14: {
            const vxGraphics curve = anyCurve();
            if (!curve)
                return;
            const bool smooth = pick(2);
            push(new commSmoothNode(smooth ? QStringLiteral("Smooth node")
                                           : QStringLiteral("Unsmooth node"),
                                    curve, pick(curve.as<CurveData>()->nodeCount() + 1), smooth,
                                    canvas.get()));
            break;
        }
        case 15: {
            QList<vxGraphics> curves;
            const int count = 1 + pick(2);
            for (int i = 0; i < count; ++i) {
                const vxGraphics c = anyCurve();
                if (c && !curves.contains(c))
                    curves.append(c);
            }
            if (curves.isEmpty())
                return;
            auto *command =
                curves.size() == 1
                    ? new commChangeCurve(QStringLiteral("Move nodes"), curves.first(), canvas.get())
                    : new commChangeCurve(QStringLiteral("Move curves"), curves, canvas.get());
            // The command was made from the curves as they were, so the nodes move only after that
            // and before the push. No call stores the later state here; the command has to get it
            // from the curves.
            for (const vxGraphics &c : curves)
                moveNodesByHand(c);
            push(command);
            break;
        }
        case 16: {
            const QList<vxGraphics> curves = templateCurves();
            if (curves.isEmpty())
                return;
            const vxGraphics curve = curves.at(pick(curves.size()));
            const int segments = curve.as<CurveData>()->segments().size();
            // In quarter steps along the curve: with two segments, pick(9) / 4 gives 0 to 2. The
            // end is -1 or lies 0 to 1.75 further on, so the span may be empty or reach beyond the
            // last segment.
            const double from = pick(segments * 4 + 1) / 4.0;
            const double to = pick(2) ? -1.0 : from + pick(8) / 4.0;
            push(new commEditCurveTmpl(QStringLiteral("edit curve"), curve,
                                       gridCurve(2 + pick(3), false, 0, 1), from, to,
                                       base(curve)->parent()));
            break;
        }
        case 17: {
            const QList<vxGraphics> templates = freeCurveTemplates();
            if (templates.isEmpty())
                return;
            const vxGraphics templ = templates.at(pick(templates.size()));
            // Some curves under controls, as the curve control leaves them.
            const QList<vxGraphics> curves = templateCurves();
            // Controls left from an earlier step go first; zero to two new ones follow, on curves
            // of any free-curve template and not just the one that gets the new curves.
            canvas->removeControls(CurveControlClassId);
            for (int i = pick(3); i > 0 && !curves.isEmpty(); --i)
                canvas->addControl(FreeCurveTestKind::makeControl(
                    canvas.get(), curves.at(pick(curves.size())), QTransform()));
            if (pick(2)) {
                push(new commAddCurveToFreeTmpl(QStringLiteral("pencil"),
                                                gridCurve(1 + pick(4), false, 0, 1), templ,
                                                canvas.get(), true));
            } else {
                QList<vxGraphics> list;
                for (int i = 1 + pick(3); i > 0; --i)
                    list.append(gridCurve(2 + pick(3), false, 0, 1));
                push(new commAddCurveToFreeTmpl(QStringLiteral("Clone curves"), list, templ,
                                                canvas.get(), true));
            }
            break;
        }
        case 18: {
            const QList<vxGraphics> curves = templateCurves();
            if (curves.isEmpty())
                return;
            const vxGraphics curve = curves.at(pick(curves.size()));
            push(new commRemoveCurveFromFreeTmpl(QStringLiteral("remove curve"), curve,
                                                 base(curve)->parent(), canvas.get()));
            break;
        }
        case 19: {
            // A disc painted into a form's map, or a new form in a section.
            const vxGraphics form = pick(4) ? anyWhere(isFreeMeshObject) : vxGraphics();
            // The form is null when pick(4) gives 0 or the tree has none; the command then depends
            // on the section. With both missing there is nothing to paint into.
            const vxGraphics section = anyWhere(isSectionObject);
            if (!form && !section)
                return;
            QPainterPath path;
            path.addEllipse(QPointF(pick(64), pick(48)), 2 + pick(6), 2 + pick(6));
            static const int modes[] = {1, 2, 3, 4};
            const int mode = modes[pick(4)];
            const bool white = mode == 2;
            const vxGraphics source = pick(2) ? anyWhere(isTemplateObject) : anyWhere(isStrokesFamily);
            auto *command = new commEditMask(
                section, form, source, path, QPen(Qt::NoPen),
                QBrush(white ? Qt::white : Qt::black), QRectF(), QTransform(), mode, pick(3) > 0,
                canvas.get());
            push(command);
            break;
        }
        case 20: {
            const vxGraphics form = anyWhere(isFreeMeshObject);
            if (!form)
                return;
            StrokesGroupData *g = StrokesGroupData::fromHandle(form);
            // Taken before setMaskMap below replaces the map. QImage shares its pixels until one
            // copy is written to, so this copy keeps the old picture without duplicating it.
            const QImage beforeImage = g->maskMap;
            const QRect beforeRect = g->mask_map_rect.toRect();
            QImage afterImage(8 + pick(8), 8 + pick(8), QImage::Format_ARGB32);
            afterImage.fill(pick(2) ? 0xffffffffu : 0xff000000u);
            const QRect afterRect(pick(20), pick(20), afterImage.width(), afterImage.height());
            // Both pictures and both rectangles are handed over here, so the new map can be set on
            // the form before the push.
            auto *command =
                new commStoreMask(QStringLiteral("Invert"), beforeRect, beforeImage, afterRect,
                                  afterImage, form, canvas.get());
            g->setMaskMap(afterImage, QRectF(afterRect));
            push(command);
            break;
        }
        case 21: {
            static const int modes[] = {1, 2, 3, 4, 10};
            const int mode = modes[pick(5)];
            const vxGraphics form = pick(3) ? anyWhere(isFreeMeshObject) : vxGraphics();
            const vxGraphics section = anyWhere(isSectionObject);
            if (!form && !section)
                return;
            const vxGraphics curve =
                mode == 10 ? gridCurve(3, false, 0, 60) : squareCurve(pick(50), pick(40), 4 + pick(12));
            if (mode == 3 && pick(2)) {
                // The second entry is a closed curve of one point, which encloses no area; the
                // command has to take it along with an ordinary square.
                QList<vxGraphics> list{squareCurve(pick(50), pick(40), 6), gridCurve(1, true, 0, 9)};
                push(new commEditVectorMask(QStringLiteral("paste mask"), list, mode, section,
                                            form, canvas.get()));
            } else {
                push(new commEditVectorMask(mode == 10 ? QStringLiteral("Add wrinckle")
                                                       : QStringLiteral("Edit mask"),
                                            curve, mode, section, form, canvas.get()));
            }
            break;
        }
        case 22: {
            const QList<vxGraphics> forms = objectsWhere([](const vxGraphics &o) {
                return isFreeMeshObject(o) && StrokesGroupData::fromHandle(o)->hasCurves();
            });
            if (forms.isEmpty())
                return;
            const vxGraphics form = forms.at(pick(forms.size()));
            // A reference into the form's own list, which the command changes; it may be read for
            // the arguments but not after the push.
            const QVector<vxGraphics> &curves = StrokesGroupData::fromHandle(form)->curves();
            push(new commRemoveCurveFromVectorMask(QStringLiteral("remove vector mask"),
                                                   curves.at(pick(curves.size())), form,
                                                   canvas.get()));
            break;
        }
        case 23: {
            const vxGraphics mesh = anyWhere(isFreeMeshObject);
            if (!mesh)
                return;
            const FreeMeshData *m = FreeMeshData::fromHandle(mesh);
            const QVector<vxGraphics> edges = m->rowEdges + m->columnEdges;
            static const char *const titles[] = {"insert edge above", "insert edge under",
                                                 "insert edge to left", "insert edge to right"};
            // The same number picks the side and its title. Side and edge are drawn independently,
            // so a row edge may be paired with left or right and a column edge with above or
            // under.
            const int side = pick(4);
            push(new commInsertEdge(QLatin1String(titles[side]), side,
                                    edges.at(pick(edges.size())), mesh, canvas.get()));
            break;
        }
        case 24: {
            const vxGraphics mesh = anyWhere(isFreeMeshObject);
            if (!mesh)
                return;
            const FreeMeshData *m = FreeMeshData::fromHandle(mesh);
            const QVector<vxGraphics> edges = m->rowEdges + m->columnEdges;
            push(new commRemoveEdgeFromMesh(QStringLiteral("remove edge"),
                                            edges.at(pick(edges.size())), mesh, canvas.get()));
            break;
        }
        case 25: {
            const vxGraphics mesh = anyWhere(isFreeMeshObject);
            if (!mesh)
                return;
            const QRectF rect(gridValue(0, 30), gridValue(0, 30), 8 + pick(30), 8 + pick(30));
            push(new commApplyFormData(QStringLiteral("Change form"), mesh,
                                       gridForm(rect, 1 + pick(3), 1 + pick(3), pick(3) == 0),
                                       QStringLiteral("rings=%1").arg(pick(9)), QTransform(),
                                       0x7e570001, canvas.get()));
            break;
        }
        // Kind 26 arrives here. The fixture's form starts with two wrinkles and mode 10 of the
        // vector mask step can bring more; while no form has one, the step does nothing.
        default: {
            const QList<vxGraphics> forms = objectsWhere([](const vxGraphics &o) {
                return isFreeMeshObject(o) && !StrokesGroupData::fromHandle(o)->wrinkles.isEmpty();
            });
            if (forms.isEmpty())
                return;
            const vxGraphics form = forms.at(pick(forms.size()));
            const QList<vxGraphics> &wrinkles = StrokesGroupData::fromHandle(form)->wrinkles;
            push(new commRemoveWrinkles(QStringLiteral("remove wrinckles"),
                                        wrinkles.at(pick(wrinkles.size())), form, canvas.get()));
            break;
        }
        }
    }

    UndoCanvas &canvas;
    UndoDocument &doc;
    std::mt19937 random;
};

// Where two canonical texts part, with some context, or empty when they are equal.
std::string firstDifference(const QString &actual, const QString &expected)
{
    if (actual == expected)
        return std::string();
    if (qEnvironmentVariableIsSet("TESSARIN_UNDO_DUMP")) {
        QFile a(QStringLiteral("/tmp/undo_got.xml")), e(QStringLiteral("/tmp/undo_expected.xml"));
        if (a.open(QIODevice::WriteOnly) && e.open(QIODevice::WriteOnly)) {
            a.write(actual.toUtf8());
            e.write(expected.toUtf8());
        }
    }
    // Stops at the first unequal character, or at the end of the shorter text when one begins the
    // other. The excerpt covers 400 characters before that point and 200 from it: a difference at
    // 1000 shows 600 to 1199, one at 100 shows 0 to 299.
    int at = 0;
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
        ++at;
    const int from = qMax(0, at - 400);
    // The two excerpts go into one arg call, which fills both places at once; with separate calls
    // a percent sign and digit inside the first text would be taken for a place marker.
    return QStringLiteral("at character %1:\n  got:      ...%2\n  expected: ...%3")
        .arg(at)
        .arg(actual.mid(from, at - from + 200), expected.mid(from, at - from + 200))
        .toStdString();
}

// What the curve, mask and mesh edits work on: a 3 × 3 form with a free-curve template, wrinkles
// and a vector mask, inside the section that has a picture.
void addEditFixtures(UndoDocument &doc, UndoCanvas &canvas)
{
    const vxGraphics mesh = gridMesh(QRectF(4, 4, 48, 36), 3, 3);
    mesh->caption = QStringLiteral("mesh c");
    base(mesh)->appendChild(FreeCurveTestKind::programTemplateWithCurves(
        {{QPointF(0.125, 0.25), QPointF(0.5, 0.75), QPointF(0.875, 0.25)},
         {QPointF(0.25, 0.5), QPointF(0.75, 0.5)},
         {QPointF(0.125, 0.875), QPointF(0.5, 0.625), QPointF(0.625, 0.875),
          QPointF(0.875, 0.5)}}));
    StrokesGroupData *g = StrokesGroupData::fromHandle(mesh);
    g->addWrinkle(CurveData::fromPoints({QPointF(8, 8), QPointF(20, 12)}, false, Qt::green,
                                        QColor(0, 0, 0, 0)));
    g->addWrinkle(CurveData::fromPoints({QPointF(10, 30), QPointF(30, 20), QPointF(40, 36)}, false,
                                        Qt::green, QColor(0, 0, 0, 0)));
    g->addCurve(CurveData::fromRect(QRectF(6, 6, 20, 20), Qt::black, QColor(0, 0, 0, 0)));
    // Appended directly and not through a command, so the form belongs to the start state and no
    // undo takes it out. Hence the fixtures have to be in place before the start text is taken.
    base(doc.outer)->appendChild(mesh);
    canvas->validateObjects();
}

quint32 seedFromEnvironment(quint32 fallback)
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("TESSARIN_UNDO_SEED").toUInt(&ok);
    return ok ? seed : fallback;
}

// A shorter or longer history than the test's own: TESSARIN_UNDO_STEPS=<steps>.
int stepsFromEnvironment(int fallback)
{
    bool ok = false;
    const int steps = qEnvironmentVariable("TESSARIN_UNDO_STEPS").toInt(&ok);
    return ok && steps > 0 ? steps : fallback;
}

// Takes the canonical text of the start, makes the steps, takes the text of the end, then undoes
// everything and compares with the start, and redoes up to the end index and compares with the
// end. Two environment switches add checks on the way: stepwise tests each step that raises the
// stack index at once, and locate compares the state after an undo or redo with the one a push
// left at that index.
void runHistory(quint32 seed, int steps)
{
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << " (TESSARIN_UNDO_SEED=" << seed << " repeats it)");
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    addEditFixtures(doc, canvas);
    const QString start = canonicalXml(canvas->document());
    RandomHistory history(canvas, doc, seed);
    // Finding a fault: every step is undone and redone at once and compared.
    const bool stepwise = qEnvironmentVariableIsSet("TESSARIN_UNDO_STEPWISE");
    // Finding the step that a whole undo or redo walk gets wrong: the state each push left, by
    // stack index, compared after every later undo and redo, in the history and in the walks.
    // The curve objects must be the same ones too: steps higher on the stack hold them.
    const bool locate = qEnvironmentVariableIsSet("TESSARIN_UNDO_LOCATE");
    auto curveObjects = [&] {
        QVector<const void *> out;
        // Collects addresses, not contents: the pointers are only compared, in the order
        // subtreeObjects gives. A curve rebuilt by an undo could read the same in the text but
        // would show up here.
        for (const vxGraphics &o : subtreeObjects(canvas->document())) {
            if (isCurveObject(o))
                out.append(o.data());
        }
        return out;
    };
    // Entry k is the state with k commands done, so entry 0 is the start, before the first push.
    QVector<QString> pushed{start};
    QVector<QVector<const void *>> pushedCurves{curveObjects()};
    auto matchesPushed = [&](const std::string &what) {
        const int at = canvas->undoStack()->index();
        const std::string difference =
            firstDifference(canonicalXml(canvas->document()), pushed.value(at));
        if (difference.empty() && curveObjects() == pushedCurves.value(at))
            return true;
        ADD_FAILURE() << what << " to index " << at << ": "
                      << (difference.empty() ? "other curve objects than the push left"
                                             : difference);
        return false;
    };
    for (int i = 0; i < steps; ++i) {
        // States are compared as the canvas's undo and redo leave them: validated.
        if (stepwise)
            canvas->validateObjects();
        const QString before = stepwise ? canonicalXml(canvas->document()) : QString();
        const int index = canvas->undoStack()->index();
        const int moves = history.undos + history.redos;
        history.step();
        // True when the step neither undid nor redid, which includes an edit that found nothing
        // and pushed nothing.
        const bool pushedStep = moves == history.undos + history.redos;
        // The canvas brings the objects up to date before the next input can reach it, as its
        // undo and redo do at once: a redo walk then meets the states the history went through.
        if (pushedStep)
            canvas->validateObjects();
        if (locate && pushedStep) {
            const int at = canvas->undoStack()->index();
            // A push drops the undone commands above it, and their states must go too. With ten
            // commands undone to six, a push leaves a count of 7: the lists shrink to 8 entries
            // and entry 7 is written anew.
            pushed.resize(canvas->undoStack()->count() + 1);
            pushedCurves.resize(pushed.size());
            pushed[at] = canonicalXml(canvas->document());
            pushedCurves[at] = curveObjects();
        } else if (locate) {
            const int at = canvas->undoStack()->index();
            const bool undid = at < index;
            // QUndoStack numbers commands from 0. Going from index 5 to 4 undid command 4, which
            // is the new index; going from 4 to 5 redid command 4, the new index less 1.
            const std::string what =
                "step " + std::to_string(i) + ", " + (undid ? "undoing '" : "redoing '") +
                canvas->undoStack()->text(undid ? at : at - 1).toStdString() + "'";
            if (!matchesPushed(what))
                return;
        }
        // An index one higher means a push or a redo; only then is there a step that can be undone
        // and redone against the two texts. After an undo, or an edit that pushed nothing, the
        // loop moves on.
        if (!stepwise || canvas->undoStack()->index() != index + 1)
            continue;
        canvas->validateObjects();
        const QString after = canonicalXml(canvas->document());
        canvas->undo();
        const std::string undone = firstDifference(canonicalXml(canvas->document()), before);
        canvas->redo();
        const std::string redone = firstDifference(canonicalXml(canvas->document()), after);
        if (!undone.empty() || !redone.empty()) {
            ADD_FAILURE() << "step " << i << " (" << canvas->undoStack()->text(index).toStdString()
                          << "): undo " << undone << "\nredo " << redone;
            return;
        }
    }
    canvas->validateObjects();
    const QString end = canonicalXml(canvas->document());
    const int endIndex = canvas->undoStack()->index();
    if (qEnvironmentVariableIsSet("TESSARIN_UNDO_VERBOSE")) {
        qInfo("last step kind %d, stack index %d of %d, top '%s'", history.lastKind,
              canvas->undoStack()->index(), canvas->undoStack()->count(),
              qPrintable(canvas->undoStack()->text(canvas->undoStack()->index() - 1)));
        QStringList counts;
        for (int kind : history.kinds)
            counts << QString::number(kind);
        qInfo("objects at the end: %d, undos %d, redos %d, commands by kind: %s",
              int(history.treeObjects().size()), history.undos, history.redos,
              qPrintable(counts.join(QLatin1Char(' '))));
    }

    int undone = 0;
    while (canvas->canUndo()) {
        const std::string what =
            "undo walk, undoing '" +
            canvas->undoStack()->text(canvas->undoStack()->index() - 1).toStdString() + "'";
        canvas->undo();
        ++undone;
        if (locate && !matchesPushed(what))
            return;
    }
    const QString undoneAll = canonicalXml(canvas->document());
    EXPECT_EQ(firstDifference(undoneAll, start), "") << "after " << undone << " undos";
    // Undone steps at the end stay undone: the end state is the one at the end index.
    while (canvas->undoStack()->index() < endIndex) {
        const std::string what =
            "redo walk, redoing '" +
            canvas->undoStack()->text(canvas->undoStack()->index()).toStdString() + "'";
        canvas->redo();
        if (locate && !matchesPushed(what))
            return;
    }
    const QString redoneAll = canonicalXml(canvas->document());
    EXPECT_EQ(firstDifference(redoneAll, end), "");
    // Short runs (TESSARIN_UNDO_STEPS) may miss a kind of step by chance.
    if (steps < 1000)
        return;
    EXPECT_GT(history.undos, 0);
    EXPECT_GT(history.redos, 0);
    // With 10000 steps about 74 in 100 or more make an edit, some 7400 over 29 kinds or roughly
    // 255 each, so a kind that never came up points to the choice in step and not to chance.
    for (int kind = 0; kind < KindCount; ++kind)
        EXPECT_GT(history.kinds[kind], 0) << "command kind " << kind << " never ran";
    EXPECT_GT(history.singularLaterChildren, 0);
}

} // namespace

TEST(UndoRandomHistory, TenThousandStepsUndoToTheStartAndRedoToTheEnd)
{
    const quint32 seed = seedFromEnvironment(std::random_device()());
    runHistory(seed, stepsFromEnvironment(10000));
}

// A thousand random commands pushed, undone and redone while the render thread renders the page
// over and over: each step, with the edits its creator makes before the push, runs under the
// document guard as the canvas's input handling does. Meant to be run under ThreadSanitizer.
TEST(UndoRandomHistory, AThousandCommandsWhileTheRenderThreadRendersInALoop)
{
    const quint32 seed = seedFromEnvironment(std::random_device()());
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    addEditFixtures(doc, canvas);
    vStrokesProcessor processor;
    processor.start();
    // Counted on the GUI thread: the end of a pass is announced from the render thread.
    QObject receiver;
    // Plain variables are enough for the count and the flag: the queued slot runs on the
    // receiver's thread, while that thread handles events, and never alongside this function's own
    // code.
    int finished = 0;
    bool looping = false;
    QObject::connect(
        vEnvironment::instance(), &vEnvironment::renderingFinished, &receiver,
        [&](bool) {
            ++finished;
            if (looping)
                processor.onStartRendering(false);
        },
        Qt::QueuedConnection);
    auto renderAll = [&] {
        // Waits for the count to rise, handling events meanwhile, since the queued slot that
        // raises it runs only then. After 20 seconds it gives up and returns false, so a stalled
        // renderer fails the test instead of hanging it.
        const int before = finished;
        processor.onStartRendering(false);
        QElapsedTimer waited;
        waited.start();
        while (finished == before && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return finished > before;
    };
    ASSERT_TRUE(renderAll());
    // A pass writes what it derives into the objects: the states compared are the ones a
    // finished pass leaves.
    const QString start = canonicalXml(canvas->document());

    RandomHistory history(canvas, doc, seed);
    looping = true;
    const int passesBefore = finished;
    processor.onStartRendering(false);
    const int steps = stepsFromEnvironment(1000);
    for (int i = 0; i < steps; ++i) {
        {
            // The hold ends with this block, before events are handled, so the render thread can
            // get at the document between two steps. Validation stays inside the hold because it
            // brings the objects up to date and so may write to them.
            DocumentGuard::Hold hold(DocumentGuard::Edit);
            history.step();
            canvas->validateObjects();
        }
        // Delivers the queued end of a pass, which starts the next one; without it the loop would
        // stand still after its first pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    looping = false;
    // Passes ran between the steps, not only before and after them.
    EXPECT_GT(finished, passesBefore);
    while (canvas->canUndo())
        canvas->undo();
    ASSERT_TRUE(renderAll());
    // The render thread is stopped before the text is taken, so no pass writes to the objects
    // while they are read.
    processor.stop();
    EXPECT_EQ(firstDifference(canonicalXml(canvas->document()), start), "");
}

// A soak run over many seeds: TESSARIN_UNDO_SOAK=<number of histories>.
TEST(UndoRandomHistory, Soak)
{
    bool ok = false;
    const int runs = qEnvironmentVariable("TESSARIN_UNDO_SOAK").toInt(&ok);
    if (!ok || runs <= 0)
        GTEST_SKIP() << "set TESSARIN_UNDO_SOAK to run";
    std::random_device device;
    // Stops after the first history that fails, whose trace names the seed. The seeds come
    // straight from the device and the length is fixed, so the seed and step variables have no
    // effect here.
    for (int i = 0; i < runs && !testing::Test::HasFailure(); ++i)
        runHistory(device(), 10000);
}
