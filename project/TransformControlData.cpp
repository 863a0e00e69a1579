/*
 * Puts a frame with handles around the selected objects and lets drags move, scale, rotate or
 * distort them as a preview, committed later as one undo step. The selection becomes a group whose
 * objects store their starting transforms. Each drag step changes the frame's quad, and applyFrame
 * restores the starts and applies the map from the starting quad to the current one. That map
 * stays pending until _apply_changes pushes it or cancelTransform drops it. Hit tests set the zone
 * that drawing, cursors and drags read, so acceptsDrag has to run before dragStarted.
 */
#include "project/TransformControlData.h"

#include "canvas/CanvasLiveMove.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/FiniteValues.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PreviewedEdits.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "project/UndoCommands.h"
#include "strokes/StrokesGroupData.h"

#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <mutex>

// Outside any namespace: the resources' initialisers are global functions.
static void initFrameResources()
{
    // Resources compiled into a static library can be dropped by the linker unless their
    // initialisers are called explicitly.
    Q_INIT_RESOURCE(frame);
    Q_INIT_RESOURCE(controls);
}

namespace {

constexpr quint32 ModelBits = 0x01000000u;
// One name for every frame: storing again under it overwrites the start an object had before.
const QString InitialTransform = QStringLiteral("ini_transform");

// Direction of a vector in radians, as the rotation measures it.
double direction(const QPointF &v)
{
    // Handled apart because the quotient below would divide by zero. A null vector also ends here
    // and gives -pi/2.
    if (v.x() == 0.0)
        return v.y() > 0.0 ? M_PI / 2 : -M_PI / 2;
    // atan covers only the right half-plane, so vectors pointing left get half a turn more. For
    // (-1, 1) it returns -pi/4, which becomes 3pi/4. Results run from -pi/2 up to, but not
    // including, 3pi/2.
    const double a = std::atan(v.y() / v.x());
    return v.x() < 0.0 ? a + M_PI : a;
}

double frameDistanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    // A segment of no length takes t = 0, so the distance is measured to `a` instead of dividing
    // by zero.
    double t = len2 > 0.0 ? ((p - a).x() * d.x() + (p - a).y() * d.y()) / len2 : 0.0;
    // Clamping makes points beyond an end measure to that end: for (0,0)-(10,0) and p = (13,4), t
    // falls from 1.3 to 1 and the distance is 5.
    t = qBound(0.0, t, 1.0);
    return QLineF(p, a + t * d).length();
}

// Clears "may rotate" and "may distort" when a section with a source picture is among the
// objects: a source picture is only ever scaled and moved.
class OperationsValidator : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override
    {
        // Tested before sections, so a strokes group is left without a look at its content.
        if (hasBits(object, ClassIds::StrokesGroupFamily)) {
            skipChildren = true;
            return false;
        }
        // The flags only ever go from true to false, so one such section limits the frame for the
        // whole selection.
        if (hasBits(object, ClassIds::SectionFamily)) {
            vxGraphics picture;
            if (LrSectionData::sourcePict(object, picture, false) && picture)
                rotate = distort = false;
        }
        return false;
    }
    bool rotate = true;
    bool distort = true;
};

// Pointers to the elements of `cursors` are handed out and compared by address, so the vector must
// not change once it is filled.
struct FrameImages
{
    QImage corner, cornerHover, middle, middleHover, centre, centreHover;
    std::vector<QCursor> cursors;
};

// Loaded once, at the first call. QPixmap and QCursor need a running QGuiApplication, so no call
// may come before it exists.
const FrameImages &frameImages()
{
    static FrameImages images;
    static std::once_flag once;
    std::call_once(once, [] {
        initFrameResources();
        auto load = [](const char *name) {
            QImage image(QStringLiteral(":/images/resources/%1.png").arg(QLatin1String(name)));
            if (image.isNull()) {
                // Without its picture a handle is still a visible square.
                image = QImage(10, 10, QImage::Format_ARGB32);
                image.fill(Qt::white);
                QPainter p(&image);
                p.setPen(Qt::black);
                p.drawRect(0, 0, 9, 9);
            }
            return image;
        };
        images.corner = load("size_square");
        images.cornerHover = load("size_square_h");
        images.middle = load("size_circle");
        images.middleHover = load("size_circle_h");
        images.centre = load("size_center");
        images.centreHover = load("size_center_h");
        // The position in this list is the cursor's number, so the order must match the cursor
        // constants. The four resize arrows and the eight rotation arrows must each stay together
        // and in this order, because cursorForZone adds an offset to ResizeCursor0 and
        // RotateCursor0.
        const char *names[] = {"arrow_move",
                               "shear",
                               "arrow_circle_045_left",
                               "arrow_resize_vert",
                               "arrow_resize_045",
                               "arrow_resize_horz",
                               "arrow_resize_135",
                               nullptr,
                               "arrow_rotate_right",
                               "arrow_rotate_top_right",
                               "arrow_rotate_top",
                               "arrow_rotate_top_left",
                               "arrow_rotate_left",
                               "arrow_rotate_bottom_left",
                               "arrow_rotate_bottom",
                               "arrow_rotate_bottom_right"};
        for (const char *name : names) {
            // The null entry keeps a place for the plain arrow; without it every rotation cursor
            // would move down by one.
            if (!name) {
                images.cursors.emplace_back(Qt::ArrowCursor);
                continue;
            }
            const QPixmap pixmap(QStringLiteral(":/cursors/%1.png").arg(QLatin1String(name)));
            images.cursors.emplace_back(pixmap.isNull() ? QCursor(Qt::ArrowCursor)
                                                        : QCursor(pixmap, 7, 7));
        }
    });
    return images;
}

} // namespace

// Out-of-range kinds are clamped to the first or last cursor rather than making at() throw.
const QCursor &TransformControlData::frameCursor(int kind)
{
    const FrameImages &images = frameImages();
    return images.cursors.at(std::size_t(qBound(0, kind, int(images.cursors.size()) - 1)));
}

TransformControlData::TransformControlData(vGLWidget *canvas) : AbstractToolData(canvas)
{
    // Loads the pictures now, so the first hover or paint does not have to.
    frameImages();
    visible = false;
    connect(hub(), &vEnvironment::selectionChangedDetails, this,
            &TransformControlData::_selection_changed);
    // Both signals lead to the same slot. If they come in a row, the second finds nothing pending
    // and does nothing.
    connect(hub(), &vEnvironment::applyTransform, this, &TransformControlData::_apply_changes);
    connect(hub(), &vEnvironment::applyChanges, this, &TransformControlData::_apply_changes);
    connect(hub(), &vEnvironment::cancelChanges, this, &TransformControlData::cancelTransform);
}

TransformControlData::~TransformControlData()
{
    // The registered cancel callback captures `this`, so it must not outlive the frame.
    clearPreviewedEdit(this);
}

void TransformControlData::setPending(const QTransform &transform)
{
    // Changes to the pending map go through here, which keeps the registered preview in step with
    // it: registered while a change is pending, withdrawn when an identity is set.
    pending = transform;
    if (hasPendingTransform())
        setPreviewedEdit(this, [this] { cancelTransform(); });
    else
        clearPreviewedEdit(this);
}

vxGraphics TransformControlData::create(vGLWidget *canvas)
{
    return vxGraphics(new TransformControlData(canvas));
}

TransformControlData *TransformControlData::of(const vxGraphics &object)
{
    // The class id is what makes the static_cast valid; null and other tools give null.
    if (!object || object->classId() != TransformFrameControl)
        return nullptr;
    return static_cast<TransformControlData *>(AbstractToolData::of(object));
}

void TransformControlData::dispose()
{
    // A frame that goes away with a change pending takes the preview off: no object is left
    // half-transformed outside the undo history.
    if (hasPendingTransform())
        restoreInitialTransforms();
    // Comes after the restore, since the pending map is what tells that one is due. The group is
    // released later still, because the restore walks its objects.
    setPending(QTransform());
    disconnect(hub(), nullptr, this, nullptr);
    group.reset();
    AbstractToolData::dispose();
}

void TransformControlData::aboutToBeRemoved()
{
    // Off the canvas the frame is done with: whoever still holds it, it must not commit, cancel
    // or save starting transforms for another frame's objects (they share "ini_transform").
    if (hasPendingTransform()) {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        restoreInitialTransforms();
    }
    setPending(QTransform());
    disconnect(hub(), nullptr, this, nullptr);
}

QList<TGraphicsBase> TransformControlData::objects() const
{
    // Returns a copy of the list, so callers can go through it while the group changes, and an
    // empty one while no group is set.
    if (!group)
        return {};
    return group.as<GraphicsGroupData>()->childList().toList();
}

double TransformControlData::scale() const
{
    const vGLWidget *c = canvas();
    const double s = c ? c->viewScale() : 1.0;
    // The result is always finite and above zero, so callers may divide screen pixels by it.
    return std::isfinite(s) && s > 0.0 ? s : 1.0;
}

// Objects --------------------------------------------------------------------------------------

bool TransformControlData::setObjects(const QList<TGraphicsBase> &list)
{
    // Returns whether there is a frame to show; callers in this code assign that to `visible`. The
    // group is replaced in any case, also by an empty one.
    group = GraphicsGroupData::create(list.toVector());
    postUpdateObject(group);
    rotationAllowed = distortionAllowed = true;
    if (list.isEmpty()) {
        rotationAllowed = distortionAllowed = false;
        setPending(QTransform());
        return false;
    }
    OperationsValidator validator;
    group->accept(&validator);
    rotationAllowed = validator.rotate;
    distortionAllowed = validator.distort;
    // The objects must carry no preview at this point, or the previewed state would become the
    // start that a cancel returns to. Commit and cancel therefore restore before they get here.
    storeInitialTransforms();

    QRectF bounds = baseOf(group)->boundingRect();
    // Infinite or NaN bounds cannot make a frame, and false keeps it hidden.
    if (!std::isfinite(bounds.x()) || !std::isfinite(bounds.y()) ||
        !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()))
        return false;
    // A straight line has no quad map, and a frame a few pixels across is all edge and handle
    // zones, where a move drag scales: the frame keeps a side of at least MinFramePixels on
    // screen about its centre, so that it can still move, rotate and scale the other way.
    const QPointF middle = bounds.center();
    // The minimum is converted from screen pixels to scene units, so it shrinks as the view zooms
    // in, but not below one unit.
    const double least = std::max(1.0, MinFramePixels / scale());
    if (bounds.width() < least) {
        // setLeft keeps the right edge and so alters the width, which is why setWidth follows. A
        // vertical line at x = 50 with a minimum of 8 gets left 46 and width 8.
        bounds.setLeft(middle.x() - least / 2);
        bounds.setWidth(least);
    }
    if (bounds.height() < least) {
        bounds.setTop(middle.y() - least / 2);
        bounds.setHeight(least);
    }
    initialBounds = bounds;
    geometry.setRect(bounds);
    // The fixed source of every map applyFrame computes until the next setObjects.
    startQuad = geometry.polygon();
    setPending(QTransform());
    return true;
}

bool TransformControlData::updateFromSelection()
{
    vGLWidget *c = canvas();
    QList<TGraphicsBase> list;
    if (c) {
        const vxGraphics selected = c->selectionGroup(true);
        const vxGraphics model = c->model();
        if (selected) {
            for (const vxGraphics &object : selected.as<GraphicsGroupData>()->childList()) {
                if (!object || object == model)
                    continue;
                vxGraphics taken = object;
                // A selected template stands for its strokes group. Two templates of one group
                // give a single entry, as the contains test below drops the repeat.
                if (hasBits(object, ClassIds::TemplateFamily))
                    taken = baseOf(object)->parent();
                if (!taken || taken == model || list.contains(taken))
                    continue;
                if (hasBits(taken, ClassIds::StrokesGroupFamily)) {
                    const StrokesGroupData *strokes = StrokesGroupData::fromHandle(taken);
                    // Groups with moving switched off stay out of the frame, even when they were
                    // reached through a template.
                    if (strokes && !strokes->enbl_move)
                        continue;
                }
                list.append(taken);
            }
        }
    }
    // Also called with an empty list, which clears the pending map and makes the frame hide.
    return setObjects(list);
}

void TransformControlData::storeInitialTransforms()
{
    for (const vxGraphics &object : objects()) {
        if (object)
            baseOf(object)->storeNamedTransform(InitialTransform);
    }
}

void TransformControlData::restoreInitialTransforms()
{
    for (const vxGraphics &object : objects()) {
        if (object)
            baseOf(object)->restoreNamedTransform(InitialTransform);
    }
}

bool TransformControlData::applyFrame()
{
    QTransform map;
    // A quad with no map, such as a collapsed one, leaves the objects in their last preview and
    // the pending map unchanged.
    if (!geometry.mapFrom(startQuad, map))
        return false;
    setPending(map);
    // Each step starts again from the stored transforms, so steps do not add up: dragging to 10
    // and then to 25 moves the object by 25, not 35. The object's own transform comes first in the
    // product and the frame's map second.
    restoreInitialTransforms();
    for (const vxGraphics &object : objects()) {
        if (object)
            baseOf(object)->changeTransform(baseOf(object)->transform() * map);
    }
    return true;
}

// Commit and cancel ----------------------------------------------------------------------------

void TransformControlData::_apply_changes()
{
    // Nothing pending means no undo step, so the slot can be called at any time.
    if (!hasPendingTransform())
        return;
    QString verb;
    // type() names the most complex part of the map, so a rotation with uniform scaling reads
    // "rotate". A pure move has no case of its own and becomes "transform".
    switch (pending.type()) {
    case QTransform::TxScale:
        verb = QStringLiteral("scale");
        break;
    case QTransform::TxRotate:
        verb = QStringLiteral("rotate");
        break;
    case QTransform::TxShear:
        verb = QStringLiteral("shear");
        break;
    case QTransform::TxProject:
        verb = QStringLiteral("projection");
        break;
    default:
        verb = QStringLiteral("transform");
        break;
    }
    const QList<TGraphicsBase> list = objects();
    const QString text = list.size() == 1
                             ? QStringLiteral("%1 '%2'").arg(verb, list.first()->caption)
                             : QStringLiteral("%1 objects").arg(verb);
    visible = false;
    // A copy, because setPending below resets the member before the command is built.
    const QTransform transform = pending;
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    // The preview comes off by restoring the saved transforms, not by the inverse: an inverse
    // drifts, and a free mesh would bake a near-identity into its geometry.
    restoreInitialTransforms();
    // Cleared before the push: should the push lead back into this slot, it finds nothing pending
    // and does not commit twice.
    setPending(QTransform());
    // Held here: the push may make the canvas drop this control.
    const vxGraphics keep(this);
    if (vGLWidget *c = canvas())
        c->pushUndoCommand(new commApplyTransform(text, list, transform, c), false);
    // Builds a fresh frame around the moved objects, with new starting transforms and an upright
    // rectangle.
    visible = updateFromSelection();
}

void TransformControlData::cancelTransform()
{
    if (!hasPendingTransform())
        return;
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        restoreInitialTransforms();
    }
    // Cleared before the frame may leave the canvas, so aboutToBeRemoved would find nothing left
    // to restore.
    setPending(QTransform());
    // Such a frame takes itself off the canvas instead of forming again around the selection.
    if (leavesOnCancel) {
        visible = false;
        // Held here: off the canvas, the frame may have no other owner.
        const vxGraphics keep(this);
        if (vGLWidget *c = canvas(); c && c->isControl(keep))
            c->removeControl(keep);
        return;
    }
    visible = updateFromSelection();
}

void TransformControlData::_selection_changed(vxGraphics, bool)
{
    // Commits first, while `group` still holds the objects the pending change was made on;
    // updateFromSelection then replaces the group.
    _apply_changes();
    visible = updateFromSelection();
}

void TransformControlData::_transform_data_changed(TransformFrame frame)
{
    // A frame set from outside takes the same way as a drag step, so it too is a preview until
    // committed.
    geometry = frame;
    applyFrame();
}

// Update protocol ------------------------------------------------------------------------------

bool TransformControlData::update()
{
    return updateObject(group);
}

void TransformControlData::endUpdate()
{
    endUpdateObject(group);
}

// Hover ----------------------------------------------------------------------------------------

bool TransformControlData::hitZone(const QPointF &p)
{
    // Zones are tried in a fixed order and the first hit wins: handles, edges, centre, inside,
    // then the rotation band. Handles lie on the edges and the centre lies inside, so testing the
    // larger zones first would hide the smaller ones. A miss leaves the code at 0.
    zoneCode = 0;
    if (!isFinite(p))
        return false;
    const double s = scale();
    const TransformFrame &f = geometry;
    // Four screen pixels to each side, whatever the zoom: at scale 2 that is 2 scene units. It is
    // slightly less than the 5 pixels drawn.
    const double half = 4.0 / s;
    for (int code : {FrameTopLeft, FrameTopMiddle, FrameTopRight, FrameBottomLeft,
                     FrameBottomMiddle, FrameBottomRight, FrameLeftMiddle, FrameRightMiddle}) {
        const QPointF h = f.handlePosition(code);
        if (std::abs(p.x() - h.x()) <= half && std::abs(p.y() - h.y()) <= half) {
            zoneCode = code;
            return true;
        }
    }
    const double tolerance = 4.0 / s;
    const struct
    {
        int code;
        QPointF a, b;
    } edges[] = {{FrameLeft, f.topLeft, f.bottomLeft},
                 {FrameRight, f.topRight, f.bottomRight},
                 {FrameTop, f.topLeft, f.topRight},
                 {FrameBottom, f.bottomLeft, f.bottomRight}};
    for (const auto &edge : edges) {
        if (nearSegment(edge.a, edge.b, p, tolerance)) {
            zoneCode = edge.code;
            // Remembers where along the edge the pointer is. Later hits on other zones leave the
            // value alone, and dragStarted passes it to the geometry.
            edgeAt = projectionParameter(edge.a, edge.b, p);
            return true;
        }
    }
    const QPointF c = f.centre;
    if (std::abs(p.x() - c.x()) <= half && std::abs(p.y() - c.y()) <= half) {
        zoneCode = FrameCentre;
        return true;
    }
    if (f.polygon().containsPoint(p, Qt::WindingFill)) {
        zoneCode = FrameInside;
        return true;
    }
    if (rotationAllowed) {
        // The band is 30 screen pixels wide, 15 scene units at scale 2. Points inside the quad
        // were caught above, so it takes effect only outside the frame.
        const double band = 30.0 / s;
        for (const auto &edge : edges) {
            if (frameDistanceToSegment(p, edge.a, edge.b) < band) {
                zoneCode = FrameRotate;
                return true;
            }
        }
    }
    return false;
}

const QCursor *TransformControlData::cursorForZone(const vCanvasEvent &event) const
{
    const FrameImages &images = frameImages();
    const TransformFrame &f = geometry;
    switch (zoneCode) {
    case FrameInside:
        return &images.cursors[MoveCursor];
    case FrameRotate: {
        const QPointF p = event.scenePos();
        // At the centre itself there is no direction to choose an arrow by.
        if (p == f.centre)
            return &images.cursors[RotationCursor];
        // QLineF::angle counts counter-clockwise from the right in degrees, in steps of 45 here:
        // 100 gives 2, the top arrow. 350 rounds to 8, which is the right arrow again, hence the
        // wrap to 0.
        int n = int(std::round(QLineF(f.centre, p).angle() / 45.0));
        if (n == 8)
            n = 0;
        return &images.cursors[std::size_t(RotateCursor0 + qBound(0, n, 7))];
    }
    case FrameCentre:
        return &images.cursors[ArrowCursor];
    default:
        break;
    }
    if (event.modifiers() & Qt::ControlModifier)
        return &images.cursors[ShearCursor];
    // `v` runs along the dragged side, or for a corner along the diagonal between its two
    // neighbours, and the resize arrow is perpendicular to it. This way the arrow follows a
    // rotated frame. The fallback serves when `v` has no length.
    QPointF v;
    int fallback = 0;
    switch (zoneCode) {
    case FrameTop:
    case FrameTopMiddle:
        v = f.topRight - f.topLeft;
        break;
    case FrameBottom:
    case FrameBottomMiddle:
        v = f.bottomLeft - f.bottomRight;
        break;
    case FrameLeft:
    case FrameLeftMiddle:
        v = f.topLeft - f.bottomLeft;
        fallback = 2;
        break;
    case FrameRight:
    case FrameRightMiddle:
        v = f.bottomRight - f.topRight;
        fallback = 2;
        break;
    case FrameTopLeft:
        v = f.topRight - f.bottomLeft;
        fallback = 3;
        break;
    case FrameTopRight:
        v = f.bottomRight - f.topLeft;
        fallback = 1;
        break;
    case FrameBottomLeft:
        v = f.topLeft - f.bottomRight;
        fallback = 1;
        break;
    case FrameBottomRight:
        v = f.bottomLeft - f.topRight;
        fallback = 3;
        break;
    default:
        break;
    }
    int number = fallback;
    if (!v.isNull()) {
        // Picks among vertical 0, 45 degrees 1, horizontal 2 and 135 degrees 3; within about 11.5
        // degrees of an axis the straight arrow is used. On an upright frame the top edge has
        // normal (0, -1) and gives 0. A square's top left corner has both parts negative, so their
        // product is positive and gives 3.
        const QLineF n = QLineF(QPointF(), v).normalVector().unitVector();
        const double nx = n.dx(), ny = n.dy();
        if (std::abs(nx) < 0.2)
            number = 0;
        else if (std::abs(ny) < 0.2)
            number = 2;
        else
            number = nx * ny > 0 ? 3 : 1;
    }
    return &images.cursors[std::size_t(ResizeCursor0 + number)];
}

void TransformControlData::showCursor(const QCursor *cursor)
{
    // Compares addresses in the shared cursor list, so the canvas is told only when the cursor
    // really changes.
    if (!cursor || cursor == remembered)
        return;
    remembered = cursor;
    ++cursorsSet;
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(*cursor);
}

bool TransformControlData::acceptsHover(const vCanvasEvent &event)
{
    const bool wasOver = hover;
    const int previousZone = zoneCode;
    hover = visible && hitZone(event.scenePos());
    if (hover) {
        showCursor(cursorForZone(event));
    } else {
        // Acts only at the moment of leaving, so the cursor is not overwritten on every move
        // outside the frame.
        if (wasOver && remembered) {
            if (vGLWidget *c = canvas())
                c->setCanvasCursor(savedCursor);
        }
        // Forgotten so that the next entry sets the cursor again, even when it is the same one.
        remembered = nullptr;
    }
    // Asks for a repaint when the highlighted zone changes, not on every pointer move.
    if (zoneCode != previousZone)
        emit hub()->updateWorkspace();
    return hover;
}

void TransformControlData::hoverEntered(const vCanvasEvent &)
{
    emit hub()->updateWorkspace();
}

void TransformControlData::hoverLeft(const vCanvasEvent &)
{
    hover = false;
    zoneCode = 0;
    emit hub()->updateWorkspace();
}

void TransformControlData::toolActivated()
{
    // The cursor to return to, both when the pointer leaves the frame and when the tool is
    // switched off.
    if (vGLWidget *c = canvas())
        savedCursor = c->canvasCursor();
    emit hub()->transformActivated();
}

void TransformControlData::toolDeactivated()
{
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(savedCursor);
    emit hub()->transformDeactivated();
}

// Drag -----------------------------------------------------------------------------------------

bool TransformControlData::acceptsDrag(const vCanvasEvent &event)
{
    lastPosition = event.lastScenePos();
    // The zone under the press: the pointer may not have moved since the last drag ended,
    // which cleared the zone.
    hover = visible && hitZone(lastPosition);
    return hover;
}

void TransformControlData::dragStarted(const vCanvasEvent &event)
{
    // The canvas starts a drag at the first move after the press: the press is the event
    // before, and the first step then moves by the whole way from it.
    lastPosition = pressPosition = event.lastScenePos();
    // The press may come before any hover of this zone; the edge parameter of a hover is kept
    // for the distortion of an edge.
    geometry.edgeParameter = edgeAt;
    geometry.beginOperation(zoneCode, lastPosition, scale());
    if (zoneCode == FrameRotate) {
        // The centre at the press is kept as the pivot, so every angle of this drag is measured
        // about the same point.
        pivot = geometry.centre;
        angleAtStart = direction(pressPosition - pivot);
        angleNow = 0.0;
    }
    // Paired with CanvasLiveMove::end in dragFinished.
    if (vGLWidget *c = canvas())
        CanvasLiveMove::begin(c, objects());
    emit hub()->needRenderRequest(initialBounds);
}

void TransformControlData::dragFrame(const QPointF &point, bool alt, bool shift, bool distort,
                                     bool meta)
{
    if (!isFinite(point))
        return;
    switch (zoneCode) {
    case FrameCentre:
        geometry.centre = point;
        break;
    case FrameInside: {
        // Moving works in increments, so lastPosition has to follow. From a press at x = 10,
        // points at 15 and 22 give steps of 5 and 7, 12 in all.
        const QPointF delta = point - lastPosition;
        lastPosition = point;
        geometry.topLeft += delta;
        geometry.topRight += delta;
        geometry.bottomLeft += delta;
        geometry.bottomRight += delta;
        geometry.centre += delta;
        break;
    }
    case FrameRotate: {
        double angle = direction(point - pivot) - angleAtStart;
        // Turns of less than about 1.7 degrees count as none, so the starting angle is easy to
        // find again.
        if (std::abs(angle) < 0.03)
            angle = 0.0;
        if (meta) {
            const double degrees = angle * 180.0 / M_PI;
            // Snaps to multiples of 15 degrees: 37 / 15 rounds to 2 and gives 30.
            angle = std::round(degrees / 15.0) * 15.0 * M_PI / 180.0;
        }
        angleNow = angle;
        // The angle is the whole turn since the press, not the step since the last move.
        geometry.rotateBy(angle);
        break;
    }
    case 0:
        // No zone is being dragged, so the frame and the preview stay as they are.
        return;
    default:
        if (distort) {
            geometry.distortTo(point, alt, shift, meta);
            showCursor(&frameCursor(ShearCursor));
        } else {
            geometry.scaleTo(point, alt, shift, meta);
            if (remembered) {
                for (int k = 0; k < 4; ++k) {
                    // The address test works because showCursor keeps a pointer into the same list
                    // that frameCursor returns from.
                    if (remembered == &frameCursor(ResizeCursor0 + k) && canvas())
                        canvas()->setCanvasCursor(*remembered);
                }
            }
        }
        break;
    }
    applyFrame();
}

void TransformControlData::dragMoved(const vCanvasEvent &event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    // Control distorts only where the selection permits it; otherwise the same drag scales.
    dragFrame(event.scenePos(), m & Qt::AltModifier, m & Qt::ShiftModifier,
              (m & Qt::ControlModifier) && distortionAllowed, m & Qt::MetaModifier);
    if (vGLWidget *c = canvas())
        c->validateObjects();
    emit hub()->updateWorkspace();
    emit hub()->transformChanged();
}

void TransformControlData::dragFinished(const vCanvasEvent &)
{
    // The pending map survives the end of a drag and nothing is committed here. A move followed by
    // a rotation therefore builds on the same starting quad and becomes one undo step.
    zoneCode = 0;
    if (vGLWidget *c = canvas()) {
        CanvasLiveMove::end(c);
        c->validateObjects();
    }
    emit hub()->updateWorkspace();
    emit hub()->transformChanged();
}

// Drawing --------------------------------------------------------------------------------------

void TransformControlData::draw(DrawContext &context)
{
    QPainter *painter = context.painter;
    if (!painter || !visible)
        return;
    // Read before resetTransform wipes it; the outline and the handles are both mapped with it by
    // hand.
    const QTransform toWidget = painter->transform();
    painter->save();
    QPen pen(colour);
    pen.setWidthF(2.0);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Applies to the outline only, since the restore below brings back the previous opacity before
    // the handles are drawn.
    painter->setOpacity(0.4);
    QPainterPath outline;
    const TransformFrame &f = geometry;
    outline.moveTo(f.topLeft);
    outline.lineTo(f.topRight);
    outline.lineTo(f.bottomRight);
    outline.lineTo(f.bottomLeft);
    outline.lineTo(f.topLeft);
    painter->resetTransform();
    painter->drawPath(toWidget.map(outline));
    painter->restore();

    // Handles are 10 x 10 screen pixels at any zoom.
    const FrameImages &images = frameImages();
    painter->save();
    painter->resetTransform();
    for (int code :
         {FrameTopLeft, FrameTopMiddle, FrameTopRight, FrameBottomLeft, FrameBottomMiddle,
          FrameBottomRight, FrameLeftMiddle, FrameRightMiddle, FrameCentre}) {
        // The zone code alone is not enough: a handle is highlighted only while the pointer is
        // over the frame.
        const bool hot = hover && code == zoneCode;
        const QImage *image;
        if (code == FrameCentre)
            image = hot ? &images.centreHover : &images.centre;
        else if (code == FrameTopLeft || code == FrameTopRight || code == FrameBottomLeft ||
                 code == FrameBottomRight)
            image = hot ? &images.cornerHover : &images.corner;
        else
            image = hot ? &images.middleHover : &images.middle;
        const QPointF at = toWidget.map(f.handlePosition(code));
        // Centred on the mapped position: a handle at (100, 60) fills 95 to 105 by 55 to 65.
        // Positions that do not map to finite numbers are skipped.
        if (isFinite(at))
            painter->drawImage(QRectF(at.x() - 5.0, at.y() - 5.0, 10.0, 10.0), *image);
    }
    painter->restore();
}
