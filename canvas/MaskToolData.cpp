/*
 * Runs a round brush for mask pictures: it gathers the pointer's path, shows it as a preview band
 * and hands the finished outline to the maskEdit service as a request. The selection and the Alt
 * and Shift keys give a mode number in brushMode(), which decides the cursor, the preview colours,
 * the picture painted and the paint colour. extendPreview() fills strokePoints for drags and
 * clicks alike; dragFinished() or clicked() then passes the result of strokeOutline() to commit().
 * With Ctrl a drag sets the brush width instead. In mode 6 a drag also builds a new mesh along the
 * stroke with ribbonForm().
 */
#include "canvas/MaskToolData.h"

#include "canvas/CanvasServices.h"
#include "canvas/MaskEditRequest.h"
#include "canvas/UnplacedObjects.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/ShapeData.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QKeyEvent>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

// The preview and cursor shapes hold their curves by parent links both ways: one let go
// without being taken apart would keep itself alive.
void disposeChildren(const vxGraphics &group)
{
    // The list is copied before clear() empties the group, so the loop walks its own copy and the
    // handles in it keep the children alive until each has been disposed.
    if (GraphicsGroupData *g = groupOf(group)) {
        const QVector<vxGraphics> children = g->childList();
        g->clear();
        for (const vxGraphics &child : children) {
            if (child)
                child->dispose();
        }
    }
}

// Builds a fresh QSettings on the same store at each call. QSettings cannot be copied, so the
// return relies on the object being constructed directly in the caller.
QSettings toolSettings()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
}

// Points of the open preview run; older points are frozen into runs of their own.
constexpr int PreviewRunLength = 24;

// The colours are written as alpha, red, green, blue: alpha 0xb4 (180 of 255) lets the picture
// show through the band. Modes 2 and 4 are grey, the others white.
QColor previewFill(int mode)
{
    return mode == 2 || mode == 4 ? QColor::fromRgba(0xb48f8f8fu) : QColor::fromRgba(0xb4ffffffu);
}

QColor previewPen(int mode)
{
    return mode == 2 || mode == 4 ? QColor(Qt::blue) : QColor(Qt::red);
}

// Joins the points from index `from` to the end with straight lines. A start index at or past the
// end gives an empty path, so an empty stroke needs no check by the caller.
QPainterPath polylinePath(const QVector<QPointF> &points, int from = 0)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (from >= points.size())
        return path;
    path.moveTo(points.at(from));
    for (int i = from + 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    return path;
}

// Outlines the path as a band with round ends and joins, then merges its overlaps with
// simplified(), so that a band that does not close on itself comes out as one loop. A threshold of
// 0 or less leaves the stroker's own setting.
QPainterPath roundBand(const QPainterPath &path, double width, double curveThreshold = -1)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    if (curveThreshold > 0)
        stroker.setCurveThreshold(curveThreshold);
    return stroker.createStroke(path).simplified();
}

} // namespace

MaskToolData::MaskToolData(vGLWidget *canvas, double givenWidth)
    : AbstractToolData(canvas), preview(GraphicsGroupData::create()),
      cursorHolder(GraphicsGroupData::create()), width(givenWidth)
{
    // A polygon of 100 points stands for the circle of radius 1; rebuildCursor() scales and shifts
    // it to the brush, so the sines are computed once.
    for (int i = 0; i < 100; ++i) {
        const QPointF p(std::sin(2 * M_PI * i / 100), std::cos(2 * M_PI * i / 100));
        if (i == 0)
            unitCircle.moveTo(p);
        else
            unitCircle.lineTo(p);
    }
    QObject::setProperty("tool_type", int(MaskBrushTool));
    QSettings settings = toolSettings();
    // The number stored as "mask_radius" is the full width of the brush: rebuildCursor() halves it
    // to get the circle's radius.
    width = boundedWidth(settings.value(QStringLiteral("mask_radius"), 10.0).toDouble());
    currentMode = settings.value(QStringLiteral("mask_tool_mode"), 2).toInt();
    connect(hub(), &vEnvironment::viewPointChanged, this, &MaskToolData::_view_point_changed);
    connect(hub(), &vEnvironment::selectionChangedDetails, this,
            &MaskToolData::_selection_changed);
    // Without a canvas only the hub's signals are connected; a tool can be built with a null
    // canvas.
    if (canvas)
        connect(canvas, &vGLWidget::viewPointChanged, this, &MaskToolData::_view_point_changed);
}

MaskToolData::~MaskToolData() = default;

vxGraphics MaskToolData::create(vGLWidget *canvas)
{
    return vxGraphics(new MaskToolData(canvas));
}

// Gives null when the handle is empty or holds an object of another type.
MaskToolData *MaskToolData::of(const vxGraphics &object)
{
    return dynamic_cast<MaskToolData *>(object.data());
}

// Drops the handles first, the tool's own among them, then takes apart what the preview and the
// cursor holder still contain. The frozen preview runs have no handle here and are reached only
// through the preview group.
void MaskToolData::dispose()
{
    self.reset();
    target.reset();
    maskPicture.reset();
    section.reset();
    openRun.reset();
    cursorObject.reset();
    disposeChildren(preview);
    disposeChildren(cursorHolder);
    GraphicsBaseData::dispose();
}

double MaskToolData::boundedWidth(double given)
{
    // Stored values are not trusted: a Ctrl-drag of length 0, a hand-edited store.
    if (!std::isfinite(given))
        return 10.0;
    // NaN has to be caught above, since std::clamp would return it unchanged. An infinite value
    // also becomes 10 there rather than MaxWidth.
    return std::clamp(given, MinWidth, MaxWidth);
}

// The tool holds a counted handle to itself, which keeps it alive until dropSelf() or dispose()
// resets it.
void MaskToolData::holdSelf()
{
    self = vxGraphics(this);
}

void MaskToolData::dropSelf()
{
    self.reset();
}

// With a mesh selected, Alt+Shift gives 4, Alt 2, Shift 1 and no key 3. Without one, Shift alone
// gives 6 and everything else 3, so modes 1, 2 and 4 occur only while a mesh is selected.
int MaskToolData::brushMode(bool alt, bool shift) const
{
    if (selectedMesh()) {
        if (alt && shift)
            return 4;
        if (alt)
            return 2;
        if (shift)
            return 1;
        return 3;
    }
    return shift && !alt ? 6 : 3;
}

// A selected template is replaced by its parent before the class test, so brushing with a template
// selected acts on the form that owns it. More than one selected object counts as none.
vxGraphics MaskToolData::selectedMesh() const
{
    vGLWidget *c = canvas();
    if (!c || !c->hasSingleSelection())
        return vxGraphics();
    vxGraphics object = c->firstSelected();
    if (StrokesTemplateData::fromHandle(object))
        object = baseOf(object)->parent();
    return object && object->classId() == 0x01004101u ? object : vxGraphics();
}

// Settles section, target, maskPicture and selectNew for the coming gesture. clicked() and
// commit() use what is left here, while dragFinished() chooses all but the section again. When it
// returns false, none of them has been changed.
bool MaskToolData::chooseTarget(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (!c || !c->document())
        return false;
    const int mode = brushMode(event.modifiers() & Qt::AltModifier,
                               event.modifiers() & Qt::ShiftModifier);
    const vxGraphics mesh = selectedMesh();
    vxGraphics found;
    if (!hub()->currentSection(found))
        return false;
    section = found;
    if (mesh && (mode == 1 || mode == 2)) {
        // The mask is switched on by the step that paints it, not here: a press that paints
        // nothing, or a step undone, leaves the form as it was.
        target = mesh;
        maskPicture = StrokesGroupData::sourcePicture(mesh);
        selectNew = false;
        return true;
    }
    // Modes 3, 4 and 6 work on the document's picture with no target form. selectNew is set for
    // mode 4 as well; clicked() and dragFinished() turn it off again for that mode.
    target.reset();
    maskPicture = DocumentData::docPict(c->document());
    selectNew = true;
    return true;
}

// Finds the map from scene coordinates to image pixels by matching the picture's four corners. For
// an unrotated picture at (10, 20), 100 wide and 50 high, with an image of 200 by 100 pixels,
// scene point (60, 45) lands on pixel (100, 50). Returns false without a picture, with a null
// image or when the corners allow no such map.
bool MaskToolData::pictureTransform(QTransform &out) const
{
    if (!maskPicture)
        return false;
    const QImage &image = PictData::image(maskPicture);
    if (image.isNull())
        return false;
    const QRectF rect = baseOf(maskPicture)->boundingRect();
    const QTransform up = baseOf(maskPicture)->transformUpTo(vxGraphics());
    QPolygonF from;
    // Both polygons must list the corners in the same order, top left, top right, bottom right,
    // bottom left; otherwise the painted stroke would come out mirrored or turned.
    from << up.map(rect.topLeft()) << up.map(rect.topRight()) << up.map(rect.bottomRight())
         << up.map(rect.bottomLeft());
    QPolygonF to;
    to << QPointF(0, 0) << QPointF(image.width(), 0) << QPointF(image.width(), image.height())
       << QPointF(0, image.height());
    return QTransform::quadToQuad(from, to, out);
}

// Draws the pointer anew as the brush circle plus a mark for the mode. It also stores the keys and
// sets currentMode from them and the selection, so each caller that passes false for both returns
// the cursor to its state without keys.
void MaskToolData::rebuildCursor(bool alt, bool shift)
{
    lastAlt = alt;
    lastShift = shift;
    currentMode = brushMode(alt, shift);
    // While the width is being changed the circle stays where the drag began, and only its size
    // follows the pointer.
    const QPointF centre = resizing ? dragStart : cursorPoint;
    const double r = width / 2;
    QPainterPath path = QTransform(r, 0, 0, r, centre.x(), centre.y()).map(unitCircle);
    const QRectF box = path.boundingRect();
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    vGLWidget *c = canvas();
    // The marks are divided by the zoom so that they keep their size on screen: at zoom 2 the arm
    // k is 1.5 scene units, which is again 3 on the screen. Without a canvas, or with a scale that
    // is not positive, 1 is used to keep the division valid.
    const double z = c && c->viewTransform().m11() > 0 ? c->viewTransform().m11() : 1.0;
    const double k = 3 / z;
    switch (currentMode) {
    // A plus sign at the corner (x + w, y) of the circle's box; modes 2 and 4 below draw only its
    // horizontal arms, a minus.
    case 1:
        for (const QPointF &to : {QPointF(x + w + k, y), QPointF(x + w - k, y),
                                  QPointF(x + w, y + k), QPointF(x + w, y - k)}) {
            path.moveTo(x + w, y);
            path.lineTo(to);
        }
        break;
    case 2:
    case 4:
        for (const QPointF &to : {QPointF(x + w + k, y), QPointF(x + w - k, y)}) {
            path.moveTo(x + w, y);
            path.lineTo(to);
        }
        break;
    case 3:
        // A double arrow across the circle, drawn only when the circle is more than 8 screen units
        // wide, as the 4-unit arrow heads would otherwise run into each other.
        if (resizing && w > 8 / z) {
            const double xr = x + w - 1, xl = x + 1, cy = y + h / 2, a = 4 / z;
            const QLineF lines[] = {{xr, cy, xl, cy},         {xr, cy, xr - a, cy - a},
                                    {xr, cy, xr - a, cy + a}, {xl, cy, xl + a, cy - a},
                                    {xl, cy, xl + a, cy + a}};
            for (const QLineF &line : lines) {
                path.moveTo(line.p1());
                path.lineTo(line.p2());
            }
        }
        break;
    case 6: {
        // Two mirrored cubic arcs that meet in the centre form a wave 20 screen units long,
        // whatever the brush width.
        const double cx = x + w / 2, cy = y + h / 2, L = 10 / z;
        path.moveTo(cx - L, cy);
        path.cubicTo(cx - L, cy - L, cx, cy - L, cx, cy);
        path.cubicTo(cx, cy + L, cx + L, cy + L, cx + L, cy);
        break;
    }
    default:
        break;
    }
    QColor pen = Qt::red;
    QColor fill(128, 128, 128, 128);
    if (currentMode == 1 || currentMode == 6)
        fill = QColor(128, 128, 128, 16);
    if (currentMode == 2 || currentMode == 4)
        pen = Qt::blue;
    QVector<vxGraphics> curves;
    CurveData::fromPainterPath(path, curves, currentMode != 6, pen, fill, 1.0);
    cursorObject = GraphicsGroupData::create(curves);
    // The previous cursor is still a child of the holder, so it is disposed here although
    // cursorObject already names the new one. The holder itself stays the same object, which lets
    // it remain a control of the canvas through each redraw.
    disposeChildren(cursorHolder);
    groupOf(cursorHolder)->appendChild(cursorObject);
    cursorHolder->markChanged();
}

void MaskToolData::moveCursorTo(const QPointF &point)
{
    cursorPoint = point;
    rebuildCursor(lastAlt, lastShift);
}

// Empties only what is shown. strokePoints is left alone, and dragFinished() depends on that: it
// clears the preview first and builds the outline from the points afterwards.
void MaskToolData::clearPreview()
{
    disposeChildren(preview);
    openRun.reset();
    openRunStart = 0;
    preview->markChanged();
}

// Adds one point to the stroke and redraws the last part of the band. This is the one place where
// strokePoints grows, so clicked() calls it too, though its preview is removed at once.
void MaskToolData::extendPreview(const QPointF &given, int mode)
{
    // Positions far off the page are held to the picture (and a brush width around it): what
    // lies beyond cannot be painted, and the outline stays of a size the painter can take.
    QPointF point = given;
    if (maskPicture) {
        const QRectF page = baseOf(maskPicture)
                                ->transformUpTo(vxGraphics())
                                .mapRect(baseOf(maskPicture)->boundingRect())
                                .adjusted(-width, -width, width, width);
        point = QPointF(std::clamp(point.x(), page.left(), page.right()),
                        std::clamp(point.y(), page.top(), page.bottom()));
    }
    // Tested after the clamping because NaN passes through std::clamp, while an infinite
    // coordinate has by then been held to the edge if there is a picture.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    GraphicsGroupData *group = groupOf(preview);
    if (restart) {
        // The spacing is fixed at the start of the stroke: a brush 40 wide keeps a point every 5
        // units.
        spacing = width / 8;
        strokePoints.clear();
        // The second point, 0.001 away, gives the stroker a segment of some length, so a press
        // without movement already yields a round dot.
        strokePoints << point << QPointF(point.x(), point.y() + 0.001);
        restart = false;
        disposeChildren(preview);
        openRun.reset();
        openRunStart = 0;
    } else {
        // Points closer than the spacing add nothing to a round band.
        if (QLineF(strokePoints.last(), point).length() < spacing)
            return;
        strokePoints << point;
        if (strokePoints.size() > MaxStrokePoints) {
            // A drag that goes on and on over the same place: every other point is let go and
            // the spacing doubles, so the stroke keeps its shape within a bounded size. The
            // runs already shown stay; a new run starts at the end.
            QVector<QPointF> thinned;
            thinned.reserve(strokePoints.size() / 2 + 2);
            for (int i = 0; i < strokePoints.size(); i += 2)
                thinned << strokePoints.at(i);
            // The newest point has to survive, as the next distance is measured from it. Of 9
            // points, indexes 0, 2, 4, 6 and 8 stay and the last is among them; of 10, index 9 is
            // added after 8.
            if (thinned.last() != strokePoints.last())
                thinned << strokePoints.last();
            strokePoints.swap(thinned);
            spacing *= 2;
            // Resetting the handle without disposing the shape is what freezes it: it stays a
            // child of the preview, and the replacement step below no longer finds it.
            openRun.reset();
            openRunStart = strokePoints.size() - 2;
        }
    }
    if (strokePoints.size() - openRunStart > PreviewRunLength) {
        // The open run is frozen as it stands; the next one starts at its last segment.
        openRun.reset();
        // At 25 points the run that showed points 0 to 23 is frozen and the next starts at index
        // 23, so the two share a point and the band has no gap. Each move thus strokes at most 24
        // points, however long the drag.
        openRunStart = strokePoints.size() - 2;
    }
    QPainterPath run = polylinePath(strokePoints, openRunStart);
    // Outlined at ten times the scale with a coarse threshold: smooth enough, and fast.
    const QTransform up = QTransform::fromScale(10, 10);
    QPainterPath outline = roundBand(up.map(run), 10 * width, 5);
    outline = QTransform::fromScale(0.1, 0.1).map(outline);
    QVector<vxGraphics> curves;
    CurveData::fromPainterPath(outline, curves, true, previewPen(mode), previewFill(mode), 1.0);
    const vxGraphics shape =
        ShapeData::create(curves, QPen(QBrush(previewPen(mode)), 0, Qt::SolidLine, Qt::SquareCap,
                                       Qt::BevelJoin),
                          QBrush(previewFill(mode), Qt::SolidPattern), 0.5);
    // An open run is replaced by its longer successor. After a freeze or a restart the handle is
    // null, so the new shape is simply added.
    if (openRun) {
        group->removeChild(openRun);
        openRun->dispose();
    }
    group->appendChild(shape);
    openRun = shape;
    preview->markChanged();
    emit hub()->updateWorkspace();
}

// Covers the whole stroke from strokePoints at the current width, in scene coordinates; commit()
// supplies the transform to pixels with it. The preview's runs play no part in the result.
QPainterPath MaskToolData::strokeOutline() const
{
    // Filled by the winding rule, the stroker's outline covers what its simplified form covers;
    // simplifying a long stroke that crosses itself many times costs far more than the fill.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(polylinePath(strokePoints));
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

// Returns true only if the service reports a pushed step. On false the form and source made for
// the call have found no place, and the caller must drop them.
bool MaskToolData::commit(int mode, const QPainterPath &outline, const QColor &colour,
                          const vxGraphics &form, const vxGraphics &source, bool notify)
{
    vGLWidget *c = canvas();
    QTransform transform;
    if (!c || !pictureTransform(transform))
        return false;
    MaskEditRequest request;
    request.section = section;
    request.form = form;
    request.sourceStrokes = source;
    request.path = outline;
    request.brush = QBrush(colour, Qt::SolidPattern);
    request.pictureRect = baseOf(maskPicture)->boundingRect();
    request.pictureTransform = transform;
    request.mode = mode;
    request.growingAllowed = true;
    request.notify = notify;
    // Keeps the tool alive through the push: a notified push announces the selection, and the
    // window may change tools on that.
    const vxGraphics keep(this);
    if (canvasServices().maskEdit)
        canvasServices().maskEdit(request, c);
    // The service fills in `pushed` and `result`. Selection, the finished transaction and the new
    // render follow only a step that was really pushed.
    if (!request.pushed)
        return false;
    if (selectNew && request.result) {
        c->selectObjects({request.result}, true);
        emit hub()->itemsAdded();
    }
    hub()->setRenderAllPending(true);
    emit hub()->transactionFinished();
    emit hub()->startRender();
    return true;
}

void MaskToolData::dragStarted(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    strokePoints.clear();
    clearPreview();
    if (c)
        c->addControl(preview);
    // Has to be set before extendPreview() below, which otherwise would measure the press against
    // the last point of a stroke that has just been cleared.
    restart = true;
    dragStart = event.lastScenePos();
    resizing = event.modifiers() & Qt::ControlModifier;
    // The band begins under the press, not at the first move that made the gesture a drag.
    if (!resizing)
        extendPreview(dragStart, brushMode(event.modifiers() & Qt::AltModifier,
                                           event.modifiers() & Qt::ShiftModifier));
    emit hub()->updateWorkspace();
    emit hub()->breakRender();
}

void MaskToolData::dragMoved(const vCanvasEvent &event)
{
    // The position in the view is kept beside the scene point, because _view_point_changed() has
    // to find the scene point again after a scroll or zoom.
    pointerPosition = event.pos();
    if (resizing) {
        const double d = QLineF(dragStart, event.scenePos()).length();
        // The distance from the start is the new radius and setRadius() takes the full width,
        // hence the factor 2: a drag of 15 units gives a brush 30 wide, within the limits. The
        // signal then carries that bounded width, cut to a whole number.
        setRadius(2 * d);
        emit hub()->maskToolRadiusChanged(int(width));
        return;
    }
    const bool alt = event.modifiers() & Qt::AltModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    lastAlt = alt;
    lastShift = shift;
    moveCursorTo(event.scenePos());
    extendPreview(event.scenePos(), brushMode(alt, shift));
}

void MaskToolData::dragFinished(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    clearPreview();
    if (c)
        c->removeControl(preview);
    if (resizing) {
        resizing = false;
        rebuildCursor(lastAlt, lastShift);
        return;
    }
    // There are no points if Ctrl was released during a resizing drag and no move followed, or if
    // the tool was deactivated in the middle of the drag.
    if (strokePoints.isEmpty() || !c)
        return;
    const bool alt = event.modifiers() & Qt::AltModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    // The keys held at the release decide, and they decide the target too.
    const int mode = brushMode(alt, shift);
    const vxGraphics mesh = selectedMesh();
    vxGraphics form;
    if (mesh && (mode == 1 || mode == 2)) {
        form = mesh;
        maskPicture = StrokesGroupData::sourcePicture(mesh);
        selectNew = false;
    } else {
        maskPicture = DocumentData::docPict(c->document());
        // In mode 4 the form stays null and the result is not selected; in modes 3 and 6 the
        // result becomes the selection.
        selectNew = mode != 4;
    }
    vxGraphics ribbon;
    // The ribbon is kept in a handle of its own because `form` may instead be a mesh already in
    // the document, which must not be dropped when the commit fails.
    if (mode == 6 && maskPicture)
        form = ribbon = ribbonForm(strokePoints, width);
    // Every mode paints the band black but the hole: a cleared map painted white would keep
    // nothing of the stroke.
    const QColor colour = mode == 2 ? QColor(Qt::white) : QColor(Qt::black);
    const vxGraphics source = hub()->newDefaultStrokes();
    if (!commit(mode, strokeOutline(), colour, form, source, false))
        dropUnplaced({ribbon, source});
    strokePoints.clear();
    restart = true;
}

void MaskToolData::clicked(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    clearPreview();
    if (c)
        c->removeControl(preview);
    restart = true;
    if (!c)
        return;
    const bool alt = event.modifiers() & Qt::AltModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    const int mode = brushMode(alt, shift);
    // Called for its effect on strokePoints: with restart set it leaves the two points of a dot,
    // which strokeOutline() turns into a disc of the brush width.
    extendPreview(event.scenePos(), mode);
    clearPreview();
    const QColor colour = mode == 2 ? QColor(Qt::white) : QColor(Qt::black);
    // The target was chosen by chooseTarget(), which used the same two modes to pick maskPicture.
    const vxGraphics form = (mode == 1 || mode == 2) ? target : vxGraphics();
    if (mode == 4)
        selectNew = false;
    const vxGraphics source = LinearStrokesTemplateData::create();
    // A click has no length to build a ribbon along, so mode 6 is committed as mode 3 with a null
    // form. Unlike the drag, this request asks to be notified.
    if (!commit(mode == 6 ? 3 : mode, strokeOutline(), colour, form, source, true))
        dropUnplaced({source});
    strokePoints.clear();
    restart = true;
}

void MaskToolData::mouseMoved(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    // The holder is added again if something has cleared the canvas controls since the tool was
    // activated.
    if (!c->isControl(cursorHolder))
        c->addControl(cursorHolder);
    pointerPosition = event.pos();
    lastAlt = event.modifiers() & Qt::AltModifier;
    lastShift = event.modifiers() & Qt::ShiftModifier;
    moveCursorTo(event.scenePos());
    emit hub()->updateWorkspace();
}

bool MaskToolData::keyPressed(QKeyEvent *key)
{
    const int k = key->key();
    // Any key other than Ctrl ends the resizing state, even one the method then leaves to the
    // caller by returning false.
    resizing = k == Qt::Key_Control;
    if (k != Qt::Key_Control && k != Qt::Key_Alt && k != Qt::Key_Shift)
        return false;
    // rebuildCursor() centres the circle on dragStart while resizing, so without this the cursor
    // would jump to where the last drag began.
    if (resizing)
        dragStart = cursorPoint;
    // The key itself is tested beside modifiers(), as the flags of a key event do not reliably
    // include the modifier that is just going down.
    rebuildCursor(k == Qt::Key_Alt || (key->modifiers() & Qt::AltModifier),
                  k == Qt::Key_Shift || (key->modifiers() & Qt::ShiftModifier));
    if (vGLWidget *c = canvas())
        c->validateObjects();
    emit hub()->updateWorkspace();
    return true;
}

// Whichever key is released, the cursor returns to the state without modifiers; the next mouse
// move reads the keys that are still held.
void MaskToolData::keyReleased(QKeyEvent *)
{
    resizing = false;
    rebuildCursor(false, false);
    if (vGLWidget *c = canvas())
        c->validateObjects();
    emit hub()->updateWorkspace();
}

// Takes the full width, not half of it. An unchanged value returns early, so a drag held at a
// limit neither writes the settings nor redraws at every move.
void MaskToolData::setRadius(double given)
{
    const double bounded = boundedWidth(given);
    if (bounded == width)
        return;
    toolSettings().setValue(QStringLiteral("mask_radius"), bounded);
    width = bounded;
    rebuildCursor(false, false);
    if (vGLWidget *c = canvas())
        c->validateObjects();
    emit hub()->updateWorkspace();
}

void MaskToolData::setMode(int mode)
{
    toolSettings().setValue(QStringLiteral("mask_tool_mode"), mode);
    currentMode = mode;
    rebuildCursor(false, false);
    if (vGLWidget *c = canvas())
        c->validateObjects();
    emit hub()->updateWorkspace();
}

void MaskToolData::_view_point_changed()
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    const QPoint rounded = pointerPosition.toPoint();
    // The pointer rests while the view moves under it, so its scene point is worked out again: at
    // zoom 2 without a shift, view position (100, 60) is scene point (50, 30).
    moveCursorTo(c->viewTransform().inverted().map(QPointF(rounded)));
}

// brushMode() depends on whether a mesh is selected, so the mark on the cursor can change without
// any key or mouse event.
void MaskToolData::_selection_changed(vxGraphics, bool)
{
    rebuildCursor(false, false);
    if (vGLWidget *c = canvas())
        c->validateObjects();
    emit hub()->updateWorkspace();
}

void MaskToolData::toolActivated()
{
    vGLWidget *c = canvas();
    if (!c)
        return;
    // The system pointer is hidden: the drawn cursor takes its place.
    QPixmap blank(1, 1);
    blank.fill(Qt::transparent);
    c->setCanvasCursor(QCursor(blank));
    // Controls are cleared before the cursor is added, or the cursor would be removed along with
    // them.
    c->clearControls();
    c->addControl(cursorHolder);
    rebuildCursor(false, false);
    target = selectedMesh();
}

void MaskToolData::toolDeactivated()
{
    // A tool replaced mid-drag (Space, Z) takes its preview away with its cursor.
    if (vGLWidget *c = canvas()) {
        if (c->isControl(preview))
            c->removeControl(preview);
        if (c->isControl(cursorHolder))
            c->removeControl(cursorHolder);
    }
    clearPreview();
    // The unfinished stroke is discarded without a commit, so a dragFinished() that still arrives
    // finds no points and returns.
    strokePoints.clear();
    restart = true;
    resizing = false;
    AbstractToolData::toolDeactivated();
}

// Ribbon form ------------------------------------------------------------------------------------

namespace {

double polylineLength(const QVector<QPointF> &points)
{
    double length = 0;
    for (int i = 1; i < points.size(); ++i)
        length += QLineF(points.at(i - 1), points.at(i)).length();
    return length;
}

// The point at arc length s along the polyline.
QPointF pointAtLength(const QVector<QPointF> &points, double s)
{
    for (int i = 1; i < points.size(); ++i) {
        const double l = QLineF(points.at(i - 1), points.at(i)).length();
        // Segments of no length are passed over, which avoids a division by zero. For (0,0),
        // (4,0), (4,6) and s = 7, the first segment uses up 4, and the remaining 3 of 6 gives
        // (4,3). A length beyond the end gives the last point; the list must not be empty.
        if (s <= l && l > 0)
            return points.at(i - 1) + (points.at(i) - points.at(i - 1)) * (s / l);
        s -= l;
    }
    return points.last();
}

// Returns segments + 1 points at equal arc lengths, both ends included; ribbonForm() counts on
// that number. `segments` must be at least 1.
QVector<QPointF> resampled(const QVector<QPointF> &points, int segments)
{
    QVector<QPointF> out;
    const double length = polylineLength(points);
    out.reserve(segments + 1);
    for (int i = 0; i <= segments; ++i)
        out << pointAtLength(points, length * i / segments);
    return out;
}

QPointF unitDirection(const QPointF &v)
{
    const double l = std::hypot(v.x(), v.y());
    // Coinciding points have no direction; (1, 0) stands in, so callers get a unit vector in that
    // case too.
    return l > 0 ? v / l : QPointF(1, 0);
}

double dot(const QPointF &a, const QPointF &b)
{
    return a.x() * b.x() + a.y() * b.y();
}

vxGraphics rectangularForm(const QRectF &bounds)
{
    return FreeMeshData::create(bounds);
}

} // namespace

// Builds a four-sided mesh along the stroke: a band somewhat wider than the brush is outlined, its
// round ends are cut off by two straight lines, and the two remaining sides are resampled into
// nodes. Whenever the outline does not divide into exactly two sides, a rectangle around it is
// returned instead.
vxGraphics MaskToolData::ribbonForm(const QVector<QPointF> &stroke, double w)
{
    // Points closer than a quarter width are let go (the press's dot among them): a kink that
    // small folds the band's outline back on itself.
    QVector<QPointF> points;
    for (const QPointF &p : stroke) {
        if (points.isEmpty() || QLineF(points.last(), p).length() > w / 4)
            points << p;
    }
    // All points lay within a quarter width of the first; the last one is added so that there is a
    // line to follow.
    if (points.size() == 1 && stroke.size() > 1)
        points << stroke.last();
    if (points.size() < 2)
        return rectangularForm(roundBand(polylinePath(stroke), w + 10).boundingRect());

    // The centreline goes on by a brush width beyond both ends, in the direction the stroke
    // leaves them (measured over half a brush step, so that a jitter at the end does not turn it).
    const double length = polylineLength(points);
    // For a width of 20 and a length of 100, h is 100 / 5 / 2 = 10. The minimum of 2 steps keeps h
    // to a quarter of the length at most, so a short stroke is not measured past its middle.
    const double h = length / std::max(2, int(length / w)) / 2;
    QVector<QPointF> centre = points;
    // Directions are measured on `points`, which stays unchanged, so moving the first end does not
    // affect the second. The painted round cap reaches half a width beyond the stroke, so an
    // extension of a whole width leaves it inside the cut lines.
    centre.first() += unitDirection(points.first() - pointAtLength(points, h)) * w;
    centre.last() += unitDirection(points.last() - pointAtLength(points, length - h)) * w;

    // The extra 10 leaves 5 units on each side: a brush 20 wide paints 10 from the centreline and
    // the form reaches 15.
    const QPainterPath outline = roundBand(polylinePath(centre), w + 10, 0.05);
    const QList<QPolygonF> loops = outline.toSubpathPolygons();
    // A stroke that closes on itself encloses a hole and so gives more than one loop, which has no
    // plain left and right side.
    if (loops.size() != 1)
        return rectangularForm(outline.boundingRect());

    // A moving average over five nodes, the ends kept: the cut lines follow the stroke's general
    // direction rather than its last wobble.
    QVector<QPointF> smooth = centre;
    for (int i = 1; i + 1 < centre.size(); ++i) {
        QPointF sum;
        int count = 0;
        // The window is shortened near the ends: with enough nodes, node 1 is the mean of nodes 0
        // to 3. The sums read `centre`, not the values already smoothed.
        for (int j = std::max(0, i - 2); j <= std::min(int(centre.size()) - 1, i + 2); ++j, ++count)
            sum += centre.at(j);
        smooth[i] = sum / count;
    }
    const QPointF S = smooth.first();
    const QPointF startDir = unitDirection(smooth.at(1) - S);
    const QPointF T = smooth.last();
    // Points back into the ribbon, as startDir does, so that a positive distance means inside for
    // both lines.
    const QPointF endDir = unitDirection(smooth.at(smooth.size() - 2) - T);
    // Inside the ribbon's sides: ahead of the start line and ahead of the end line.
    auto side = [&](const QPointF &p) {
        return std::min(dot(p - S, startDir), dot(p - T, endDir));
    };

    QPolygonF loop = loops.first();
    // The walk below wraps round by modulo, so a repeated closing point would only add a step of
    // no length.
    if (loop.size() > 1 && loop.first() == loop.last())
        loop.removeLast();
    const int count = loop.size();
    // Starting from an outside point ensures that no side is split between the end and the
    // beginning of the list.
    int firstOutside = -1;
    for (int i = 0; i < count && firstOutside < 0; ++i) {
        if (side(loop.at(i)) < 0)
            firstOutside = i;
    }
    if (firstOutside < 0)
        return rectangularForm(outline.boundingRect());
    // Walk the loop from an outside point: every run of inside points is one side, its ends cut
    // exactly on the start or end line.
    QVector<QVector<QPointF>> sides;
    QVector<QPointF> run;
    for (int step = 1; step <= count; ++step) {
        const QPointF a = loop.at((firstOutside + step - 1) % count);
        const QPointF b = loop.at((firstOutside + step) % count);
        const double fa = side(a), fb = side(b);
        if ((fa < 0) != (fb < 0)) {
            // The signs differ, so fa - fb cannot be zero. With fa = 6 and fb = -2 the cut lies at
            // 6 / 8, three quarters of the way from a to b.
            const QPointF crossing = a + (b - a) * (fa / (fa - fb));
            run << crossing;
            if (fb < 0) {
                sides << run;
                run.clear();
            }
        }
        // Comes after the crossing, so a run that enters begins with its cut point and then goes
        // on to b.
        if (fb >= 0)
            run << b;
    }
    // Exactly two sides are expected. A stroke that bends back across one of the cut lines gives
    // more runs and falls back to the rectangle.
    if (sides.size() != 2 || sides.at(0).size() < 2 || sides.at(1).size() < 2)
        return rectangularForm(outline.boundingRect());

    const QVector<QPointF> &A = sides.at(0);
    const QVector<QPointF> &B = sides.at(1);
    // One segment per half brush width, at least two: a side 105 long with a width of 20 gets 10
    // segments and so 11 nodes. Each side is counted by itself, as the outer side of a bend is
    // longer.
    const int n = std::max(2, int(polylineLength(A) / (w / 2)));
    const int k = std::max(2, int(polylineLength(B) / (w / 2)));
    CurveNodeList nodes;
    auto appendSide = [&nodes](const QVector<QPointF> &sidePoints) {
        for (int i = 0; i < sidePoints.size(); ++i) {
            const bool end = i == 0 || i == sidePoints.size() - 1;
            // The first and last node of a side are the form's corners, where it meets a cut line,
            // and get a different kind from those between.
            nodes << CurveNode(sidePoints.at(i), end ? 1 : 3);
        }
    };
    appendSide(resampled(A, n));
    appendSide(resampled(B, k));
    // Both sides were gathered in loop order, so B starts across the cut line from the end of A;
    // repeating the first node closes the form over the other cut.
    nodes << nodes.first();
    const vxGraphics formCurve = CurveData::fromNodes(nodes, false, Qt::black, Qt::transparent);
    const vxGraphics mesh = FreeMeshData::create();
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    // The node counts of the four sides in order, A, cut, B, cut, with corners counted twice; they
    // must agree with the nodes appended above. For n = 10 and k = 12 these are 11, 2, 13, 2, over
    // 25 nodes with the repeated one.
    if (!m || !m->setForm(formCurve, n + 1, 2, k + 1, 2))
        return rectangularForm(outline.boundingRect());
    return mesh;
}
