/*
 * Works out where objects may go in the layer tree and turns button presses into requests. Moves,
 * new sections and removal are only passed on, while addTemplate builds its object and pushes the
 * undo command itself. buttonStates and movePosition apply the same index tests, so a change to
 * one has to be made in the other, or an enabled button would ask for a refused move. The last
 * functions place the template chooser on the screen.
 */
#include "panels/LayerPanelOps.h"

#include "canvas/vGLWidget.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "panels/TemplatesList.h"
#include "project/UndoCommands.h"
#include "qmlbridge/ObjectRegistry.h"
#include "strokes/PropertyIds.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QVBoxLayout>
#include <QWidget>

namespace LayerPanelOps {

namespace {

// The group that holds the object among its siblings; null for the model's root, whose parent
// is the document and no place to move or remove it in.
vxGraphics groupParentOf(const vxGraphics &object)
{
    const vxGraphics parent = parentOf(object);
    return groupOf(parent) ? parent : vxGraphics();
}

// The object's own source picture, else the nearest enclosing section's, else the document's.
vxGraphics inheritedSourcePict(const vxGraphics &section)
{
    QSet<const GraphicsData *> seen;
    for (vxGraphics o = section; o && !seen.contains(o.data()); o = parentOf(o)) {
        seen.insert(o.data());
        if (isSection(o)) {
            if (const auto *data = dynamic_cast<const LrSectionData *>(o.data())) {
                if (data->ownSourcePict())
                    return data->ownSourcePict();
                continue;
            }
        }
        if (o->classId() == ClassIds::Document)
            return DocumentData::docPict(o);
        // A section without a picture passes the search on to its parent, but anything that is
        // neither a section nor the document ends it, so a picture beyond such a parent is not
        // inherited.
        return vxGraphics();
    }
    return vxGraphics();
}

} // namespace

int movePosition(Move move, int index, int count)
{
    if (index < 0 || index >= count)
        return -1;
    // The answer is the child count less the target slot. Slots are counted with the object still
    // in place, which is why OneUp aims two past its index. For index 2 of 5 the four answers are
    // 5, 4, 1 and 0, that is slots 0, 1, 4 and 5. A possible move never gives a negative number,
    // so -1 is free to mean none.
    switch (move) {
    case Move::SendToBack:
        return index > 0 ? count : -1;
    case Move::OneDown:
        return index > 0 ? count - index + 1 : -1;
    case Move::OneUp:
        return index < count - 1 ? count - index - 2 : -1;
    case Move::SendToFront:
        return index < count - 1 ? 0 : -1;
    }
    return -1;
}

QString moveText(Move move)
{
    switch (move) {
    case Move::SendToBack:
        return QStringLiteral("Send to Back");
    case Move::OneDown:
        return QStringLiteral("Move down");
    case Move::OneUp:
        return QStringLiteral("Move up");
    case Move::SendToFront:
        return QStringLiteral("Send to Front");
    }
    return QString();
}

bool requestMove(vGLWidget *canvas, Move move, const QString &text)
{
    if (!canvas)
        return false;
    const vxGraphics selection = canvas->selectionGroup(false);
    GraphicsGroupData *group = groupOf(selection);
    if (!group || group->childCount() == 0)
        return false;
    const vxGraphics object = group->childAt(0);
    const vxGraphics parent = groupParentOf(object);
    if (!object || !parent)
        return false;
    const int count = baseOf(parent)->childCount();
    const int position = movePosition(move, baseOf(parent)->indexOf(object), count);
    if (position < 0)
        return false;
    emit vEnvironment::instance()->requestReorder(parent, {object}, position, text);
    return true;
}

bool requestMove(vGLWidget *canvas, Move move)
{
    return requestMove(canvas, move, moveText(move));
}

void requestCreateSection()
{
    emit vEnvironment::instance()->requestCreateSection();
}

void requestRemove()
{
    requestRemoveSelected();
}

bool templatePlace(const vxGraphics &selected, TemplatePlace &out)
{
    vxGraphics group = selected;
    int index = 0;
    if (isTemplate(group)) {
        const vxGraphics parent = parentOf(group);
        // A template at index 3 gives 2, and one at index 0 gives -1, which appends.
        index = (parent ? baseOf(parent)->indexOf(group) : -1) - 1;
        group = parent;
    }
    if (!isStrokesGroup(group))
        return false;
    out.group = group;
    out.index = index < 0 ? -1 : index;
    return true;
}

int newTemplateAngle(const vxGraphics &group)
{
    // AngleFinder's own walk (accept) recurses and would not end in a group that holds itself;
    // this one offers the same objects in the same order, each once.
    AngleFinder finder;
    QSet<const GraphicsData *> seen;
    QList<vxGraphics> stack;
    if (group)
        stack.append(group);
    while (!stack.isEmpty()) {
        const vxGraphics object = stack.takeLast();
        if (!object || seen.contains(object.data()))
            continue;
        seen.insert(object.data());
        finder.visit(object);
        const GraphicsBaseData *base = baseOf(object);
        // Pushed last to first, because takeLast then hands out the first child next: children A
        // and B go in as B, A and are visited as A, B.
        for (int i = base->childCount() - 1; i >= 0; --i)
            stack.append(base->childAt(i));
    }
    return finder.candidates.isEmpty() ? 45 : finder.candidates.first();
}

vxGraphics addTemplate(vGLWidget *canvas, quint32 kind)
{
    if (!canvas || !canvas->hasSingleSelection())
        return vxGraphics();
    TemplatePlace place;
    if (!templatePlace(canvas->firstSelected(), place))
        return vxGraphics();
    const vxGraphics made = createGraphicsObject(kind);
    if (!isTemplate(made))
        return vxGraphics();
    // A template for an empty group, or one without an angle property, keeps what the factory gave
    // it. The angle is set before the template joins the document, so it needs no undo step of its
    // own.
    if (baseOf(place.group)->childCount() > 0 &&
        baseOf(made)->propertyIds().contains(int(PropertyIds::Angle))) {
        int angle = 45;
        {
            // The hold covers the walk alone and ends with this block, before the undo command is
            // pushed.
            DocumentGuard::Hold hold(DocumentGuard::Read);
            angle = newTemplateAngle(place.group);
        }
        made->setDoubleProperty(PropertyIds::Angle, angle);
    }
    QString caption = made->caption;
    if (caption.isEmpty())
        caption = defaultCaption(made->classId());
    canvas->pushUndoCommand(new commAddToModel(QStringLiteral("Add %1").arg(caption), place.index,
                                               place.group, made, canvas),
                            true);
    auto *hub = vEnvironment::instance();
    emit hub->updateWorkspace();
    emit hub->startRender();
    return made;
}

// Follows parentOf rather than groupParentOf, so the document's own flag counts too. A null object
// has nothing hidden above it and answers true.
bool visibleInTree(const vxGraphics &object)
{
    QSet<const GraphicsData *> seen;
    for (vxGraphics o = object; o; o = parentOf(o)) {
        if (seen.contains(o.data()) || !o->visible)
            return false;
        seen.insert(o.data());
    }
    return true;
}

QList<vxGraphics> distinctObjects(const QList<vxGraphics> &objects)
{
    QList<vxGraphics> out;
    QSet<const GraphicsData *> seen;
    for (const vxGraphics &o : objects) {
        if (o && !seen.contains(o.data())) {
            seen.insert(o.data());
            out.append(o);
        }
    }
    return out;
}

// The tests run from wide to narrow, and each early return keeps just what was granted before it.
// Remove is settled first, so a hidden object can still be removed.
ButtonStates buttonStates(const QList<vxGraphics> &selected, bool hiddenDisables)
{
    ButtonStates states;
    const QList<vxGraphics> objects = distinctObjects(selected);
    if (objects.isEmpty())
        return states;
    states.removeObject = true;
    if (objects.size() > 1)
        return states;
    const vxGraphics object = objects.first();
    const vxGraphics parent = groupParentOf(object);
    if (!parent)
        states.removeObject = false;
    if (hiddenDisables && (!object->visible || (parent && !visibleInTree(parent))))
        return states;
    states.createSection = isSection(object) && inheritedSourcePict(object);
    if (parent) {
        // Of four children, index 0 can only go up or to the front and index 3 only down or to the
        // back; an only child gets no moves. A negative index grants none either.
        const int k = baseOf(parent)->indexOf(object);
        const int n = baseOf(parent)->childCount();
        states.sendToBack = states.oneDown = k > 0;
        states.oneUp = states.sendToFront = k >= 0 && k < n - 1;
        if (isFreeMesh(object) || isTemplate(object)) {
            // Overrides the section test above, so this has to come after it.
            states.createSection = false;
            states.createTemplate = true;
        }
    }
    return states;
}

QRect clampInside(const QRect &rect, const QRect &area, int margin)
{
    // The right and bottom of a QRect are its last pixels. In an area of 1000 by 800 at (0, 0)
    // with margin 10, inner ends at 989 across, so a rect 200 wide at x = 950 moves to x = 790.
    // The size stays, so a rect larger than inner still reaches past one side.
    const QRect inner = area.adjusted(margin, margin, -margin, -margin);
    QRect r = rect;
    if (inner.contains(r))
        return r;
    if (r.left() < inner.left())
        r.moveLeft(inner.left());
    else if (r.right() > inner.right())
        r.moveRight(inner.right());
    if (r.bottom() > inner.bottom())
        r.moveBottom(inner.bottom());
    else if (r.top() < inner.top())
        r.moveTop(inner.top());
    return r;
}

QRect availableScreenArea(const QPoint &globalPoint)
{
    QScreen *screen = QGuiApplication::screenAt(globalPoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without a screen the answer is a null rectangle, which showChooserPopup takes as a sign not
    // to clamp.
    return screen ? screen->availableGeometry() : QRect();
}

QWidget *makeChooserPopup(QWidget *owner, TemplatesList **list)
{
    auto *popup = new QWidget(owner, Qt::Popup | Qt::FramelessWindowHint |
                                         Qt::NoDropShadowWindowHint);
    popup->setObjectName(QStringLiteral("templatesPopup"));
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(2, 2, 2, 2);
    // The popup owns the chooser, so the pointer handed out through list is good only while the
    // popup lives.
    auto *chooser = new TemplatesList(popup);
    layout->addWidget(chooser);
    if (list)
        *list = chooser;
    return popup;
}

void showChooserPopup(QWidget *popup, const QPoint &globalTopLeft, const QSize &size)
{
    if (!popup)
        return;
    QRect rect(globalTopLeft, size);
    const QRect area = availableScreenArea(globalTopLeft);
    if (area.isValid())
        rect = clampInside(rect, area);
    popup->setGeometry(rect);
    popup->show();
    popup->activateWindow();
}

} // namespace LayerPanelOps
