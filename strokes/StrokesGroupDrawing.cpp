// Drawing of a strokes group: one OpenGL display list per template for the canvas, and painting
// with a QPainter for exports, previews and icons. Both draw every rendered stroke whole.

#include "strokes/StrokesGroupData.h"

#include "curves/CurveData.h"
#include "curves/CurveHandles.h"
#include "curves/CurveOutline.h"
#include "curves/CurveSegments.h"
#include "curves/CurveStepper.h"
#include "model/BandShare.h"
#include "model/FiniteValues.h"
#include "model/vEnvironment.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

std::atomic<bool> paintCancel{false};
// The cancel of the run that paints on this thread, if it has one of its own.
thread_local const std::atomic<bool> *runCancel = nullptr;
// The tree session of the run that paints on this thread, if it walks the tree in one.
thread_local DocumentGuard::Session *runSession = nullptr;

bool runCancelled()
{
    if (runCancel && runCancel->load(std::memory_order_acquire))
        return true;
    // A run holds the tree for as long as one object's paint takes, seconds for a dense page,
    // and every read of the GUI thread (a canvas paint, a close) would wait that long. It steps
    // out between strokes while the GUI thread waits for the tree and goes on once it is given
    // back; an edit meanwhile breaks the paint off.
    return runSession && !runSession->checkpoint();
}

// Names of display lists that their group let go of, by the GL context they belong to. A group
// lets go from wherever it happens to be (its destructor on the render thread, readXml on a
// reader thread, a removal with another context current), but GL may be called only on the GUI
// thread with the right context current: the names wait here for the next draw in their
// context. Each context gets a serial of its own, so a context created later at the address of
// a destroyed one never receives names that were meant for the old one; a context that goes
// away takes its lists with it and its waiting names are forgotten.
class ListGraveyard
{
public:
    // Never destroyed: groups held by process-wide handles let go of their lists at exit.
    static ListGraveyard &instance()
    {
        static auto *graveyard = new ListGraveyard;
        return *graveyard;
    }

    // GUI thread, `context` current: the serial of the context, registered on first use.
    quint64 track(QOpenGLContext *context)
    {
        QMutexLocker locker(&mutex);
        const auto it = serials.constFind(context);
        if (it != serials.constEnd())
            return it.value();
        const quint64 serial = ++lastSerial;
        serials.insert(context, serial);
        waiting.insert(serial, {});
        QObject::connect(
            context, &QOpenGLContext::aboutToBeDestroyed, context,
            [this, context] { forget(context); }, Qt::DirectConnection);
        return serial;
    }

    // Any thread.
    void bury(quint64 serial, quint32 list)
    {
        QMutexLocker locker(&mutex);
        const auto it = waiting.find(serial);
        if (it != waiting.end())
            it.value().append(list);
    }

    // GUI thread, the context of `serial` current: deletes what waits for it.
    void deleteWaiting(quint64 serial)
    {
        QVector<quint32> lists;
        {
            QMutexLocker locker(&mutex);
            const auto it = waiting.find(serial);
            if (it == waiting.end() || it.value().isEmpty())
                return;
            lists.swap(it.value());
        }
        for (quint32 list : qAsConst(lists))
            glDeleteLists(list, 1);
    }

private:
    void forget(QOpenGLContext *context)
    {
        QMutexLocker locker(&mutex);
        const quint64 serial = serials.take(context);
        waiting.remove(serial);
    }

    QMutex mutex;
    quint64 lastSerial = 0;
    QHash<QOpenGLContext *, quint64> serials;
    QHash<quint64, QVector<quint32>> waiting;
};

// Length (each segment measured by 5 chords) and segment count of a stroke, in one walk that
// writes nothing into the curve: painters on other threads read the same strokes.
struct StrokeExtent
{
    int segments = 0;
    double length = 0.0;

    explicit StrokeExtent(const CurveData &curve)
    {
        int index = 0;
        CubicSegment s;
        while (curve.nextSegment(index, s)) {
            length += s.length(5);
            ++segments;
        }
    }
    // NaN or infinite nodes measure as not drawable.
    bool drawable() const { return segments > 0 && length > 0.0 && std::isfinite(length); }
};

// Steps per segment of the walk along a stroke, with the outline builder's caps, so that lengths
// and node counts from damaged files neither overflow nor make a walk that never ends.
int walkSteps(const StrokeExtent &extent)
{
    const int steps = CurveOutlineBuilder::stepsPerSegment(extent.length, extent.segments);
    return std::min(steps, std::max(1, CurveOutlineBuilder::MaxStepsPerCurve / extent.segments));
}

// The width function a stroke is drawn with: in effect, a curve, and with at least one node (a
// function without nodes gives no width anywhere, and the stroke is drawn as a plain line).
const CurveData *widthFunctionOf(const CurveData &stroke)
{
    if (!stroke.hasWidthFunction() || !isCurve(stroke.widthFunction()))
        return nullptr;
    const auto *function = stroke.widthFunction().as<CurveData>();
    return function->nodes.isEmpty() ? nullptr : function;
}

// The width function read at curve parameters of the walk: (side offset, full width). A function
// of one node has that node's value everywhere.
class WalkWidthReader
{
public:
    explicit WalkWidthReader(const CurveData &function) : evaluator(function.segments())
    {
        if (evaluator.count == 0)
            constant = function.nodes.first().point();
    }

    int segments() const { return evaluator.count; }
    QPointF at(double t)
    {
        return evaluator.count > 0 ? evaluator.pointAt(std::min(t, double(evaluator.count)))
                                   : constant;
    }

private:
    CurveSegments evaluator;
    QPointF constant;
};

// The point before the first one of a walk: the walk's second point reflected through its first,
// so the first step has the direction of the curve there.
QPointF pointBeforeWalk(const CurveData &curve, int steps)
{
    CurveStepper walk(curve, steps);
    if (!walk.next())
        return QPointF();
    const QPointF first = walk.point;
    if (!walk.next())
        return first;
    return 2.0 * first - walk.point;
}

// One stroke into the current display list: a line strip, or with a width function a triangle
// strip whose sides follow the width and the side offset.
void drawStrokeGL(const CurveData &stroke)
{
    const StrokeExtent extent(stroke);
    if (!extent.drawable())
        return;
    const int steps = walkSteps(extent);
    const QColor colour = stroke.brushColor();
    glColor3f(GLfloat(colour.redF()), GLfloat(colour.greenF()), GLfloat(colour.blueF()));

    CurveStepper walk(stroke, steps);
    const CurveData *function = widthFunctionOf(stroke);
    if (!function) {
        glBegin(GL_LINE_STRIP);
        while (walk.next())
            glVertex2d(walk.point.x(), walk.point.y());
        glEnd();
        return;
    }

    WalkWidthReader width(*function);
    const double widthStep = double(width.segments()) / (double(extent.segments) * steps);
    QPointF previous = pointBeforeWalk(stroke, steps);
    int k = 0;
    glBegin(GL_TRIANGLE_STRIP);
    while (walk.next()) {
        const QPointF p = walk.point;
        const QPointF d = previous - p;
        const double length = std::hypot(d.x(), d.y());
        if (length == 0.0)
            continue;
        const QPointF w = width.at(k * widthStep);
        ++k;
        previous = p;
        const QPointF unit(-d.y() / length, d.x() / length);
        const double half = w.y() / 2.0;
        const QPointF left = p + (w.x() + half) * unit;
        const QPointF right = p - (half - w.x()) * unit;
        if (!isFinite(left) || !isFinite(right))
            continue;
        glVertex2d(left.x(), left.y());
        glVertex2d(right.x(), right.y());
    }
    glEnd();
}

// A visible child that is selected, or holds a selected descendant.
bool holdsSelection(const vxGraphics &object)
{
    if (!object || !object->visible)
        return false;
    if (object->selected)
        return true;
    if (!isGroupFamily(object))
        return false;
    for (const vxGraphics &child : object.as<GraphicsGroupData>()->childList()) {
        if (holdsSelection(child))
            return true;
    }
    return false;
}

} // namespace

// Display lists ---------------------------------------------------------------------------------

void StrokesGroupData::deleteDisplayList(quint32 key)
{
    const auto it = displayLists.find(key);
    if (it == displayLists.end())
        return;
    if (it.value() != 0)
        ListGraveyard::instance().bury(listContext, it.value());
    displayLists.erase(it);
}

void StrokesGroupData::deleteAllDisplayLists()
{
    ListGraveyard &graveyard = ListGraveyard::instance();
    for (quint32 list : qAsConst(displayLists)) {
        if (list != 0)
            graveyard.bury(listContext, list);
    }
    displayLists.clear();
}

quint32 StrokesGroupData::displayListOf(const vxGraphics &templ) const
{
    return templ ? displayLists.value(templ->objectId(), 0) : 0;
}

bool StrokesGroupData::enterListContext(bool &contextChanged)
{
    contextChanged = false;
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (!current)
        return false;
    ListGraveyard &graveyard = ListGraveyard::instance();
    const quint64 serial = graveyard.track(current);
    if (serial != listContext) {
        // The names mean nothing in this context: they wait for their own, and every template
        // is recorded here anew.
        deleteAllDisplayLists();
        listContext = serial;
        indexChildren();
        contextChanged = true;
    }
    graveyard.deleteWaiting(serial);
    return true;
}

void StrokesGroupData::recordTemplate(StrokesTemplateData &templ, quint32 list)
{
    glNewList(list, GL_COMPILE);
    const int count = templ.strokesCount();
    if (templ.drawMode == 2) {
        // A stroke of negative signed area only marks the stencil: it hides the pixels it
        // covers from the template's positive strokes. Strokes of area 0 are drawn by neither.
        glEnable(GL_STENCIL_TEST);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glStencilFunc(GL_NEVER, 1, 1);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        for (int i = 0; i < count; ++i) {
            const CurveData *stroke = curveOf(templ.strokeAt(i));
            if (stroke && stroke->signedArea() < 0.0)
                drawStrokeGL(*stroke);
        }
        glStencilFunc(GL_NOTEQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        for (int i = 0; i < count; ++i) {
            const CurveData *stroke = curveOf(templ.strokeAt(i));
            if (stroke && stroke->signedArea() > 0.0)
                drawStrokeGL(*stroke);
        }
        glDisable(GL_STENCIL_TEST);
    } else {
        for (int i = 0; i < count; ++i) {
            if (const CurveData *stroke = curveOf(templ.strokeAt(i)))
                drawStrokeGL(*stroke);
        }
    }
    glEndList();
}

void StrokesGroupData::recordDisplayLists()
{
    bool contextChanged = false;
    if (!enterListContext(contextChanged))
        return;
    QSet<quint32> present;
    present.reserve(children.size());
    for (int i = 0; i < children.size(); ++i) {
        StrokesTemplateData *t = templateAt(i);
        if (!t)
            continue;
        t->changeTransform(QTransform());
        const quint32 key = t->ensureObjectId();
        present.insert(key);
        auto it = displayLists.find(key);
        if (it != displayLists.end() && !dirtyChildSet.contains(key))
            continue;
        if (it == displayLists.end())
            it = displayLists.insert(key, glGenLists(1));
        dirtyChildSet.remove(key);
        if (it.value() != 0)
            recordTemplate(*t, it.value());
    }
    for (auto it = displayLists.begin(); it != displayLists.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        if (it.value() != 0)
            glDeleteLists(it.value(), 1);
        it = displayLists.erase(it);
    }
}

void StrokesGroupData::makeMissingIcons(const vxGraphics &object)
{
    if (StrokesGroupData *group = fromHandle(object)) {
        if (!group->cachedPreviewIcon())
            group->makePreviewIcon();
        return;
    }
    // The strokes of a template hold no groups.
    if (!object || StrokesTemplateData::fromHandle(object))
        return;
    const auto *base = dynamic_cast<const GraphicsBaseData *>(object.data());
    if (!base)
        return;
    for (int i = 0; i < base->childCount(); ++i)
        makeMissingIcons(base->childAt(i));
}

void StrokesGroupData::draw(DrawContext &context)
{
    if (!context.painter)
        return;
    bool contextChanged = false;
    context.painter->beginNativePainting();
    if (!enterListContext(contextChanged)) {
        context.painter->endNativePainting();
        return;
    }
    pushGLTransform(context.painter->transform());

    bool highlight = context.highlight || selected;
    for (int i = 0; i < children.size() && !highlight; ++i)
        highlight = holdsSelection(children.at(i));
    if (highlight)
        drawGLRect(boundingRect(), QColor(80, 80, 80, 80));

    if (rebuildDrawing || contextChanged) {
        rebuildDrawing = false;
        recordDisplayLists();
    }

    for (const vxGraphics &child : qAsConst(children)) {
        if (!child || !child->visible)
            continue;
        pushGLTransform(child.as<GraphicsBaseData>()->transform() * context.painter->transform());
        glCallList(displayLists.value(child->objectId(), 0));
        popGLTransform();
    }

    popGLTransform();
    context.painter->endNativePainting();
    if (!previewIconHandle)
        makePreviewIcon();
}

// Painting --------------------------------------------------------------------------------------

void StrokesGroupData::requestPaintCancel()
{
    paintCancel.store(true, std::memory_order_release);
}

void StrokesGroupData::clearPaintCancel()
{
    paintCancel.store(false, std::memory_order_release);
}

bool StrokesGroupData::paintCancelRequested()
{
    return paintCancel.load(std::memory_order_acquire);
}

void StrokesGroupData::setRunPaintCancel(const std::atomic<bool> *cancel)
{
    runCancel = cancel;
}

void StrokesGroupData::setRunPaintSession(DocumentGuard::Session *session)
{
    runSession = session;
}

bool StrokesGroupData::runPaintCancelled()
{
    return runCancelled();
}

namespace {

// Buffers of one painting, reused from stroke to stroke so that no outline point allocates.
struct PaintScratch
{
    CurveOutlineBuilder outline;
    QVector<QPointF> polyline;
};

// Device length of the pieces a stroke's fill is laid down in.
constexpr double FillPieceLength = 128.0;

// A stroke's outline as a builder left it, for the bands of a picture that it reaches.
struct BuiltOutline
{
    QVector<QPointF> left;
    QVector<QPointF> right;
    // Only where it is drawn: a translucent fill or an outline pen. Never drawn itself: see
    // pathOfOwn.
    QPainterPath path;
    double pageStep = 0.0;
};

// A copy of a path with data of its own. A painter keeps its converted form of a path inside
// the path's shared data, so a path whose data other threads hold must not be drawn.
QPainterPath pathOfOwn(const QPainterPath &path)
{
    QPainterPath own;
    own.setFillRule(path.fillRule());
    own.addPath(path);
    return own;
}

// Fills an outline from its pushed-out walk points (`path` is the same outline as a path). Qt's
// antialiased rasterizer starts a shape over each time its small cell pool runs out, which a
// stroke across a 300 dpi page makes it do again and again: one such outline costs milliseconds,
// a page of them many seconds. The fill is laid down instead in pieces of about FillPieceLength
// device pixels of the same walk points, each overlapping the next by one step so that no seam
// shows between them. Overlaps would show through a translucent brush: such strokes are filled
// in one piece.
void fillOutline(QPainter &painter, const QColor &colour, double pageStep, const QRectF &area,
                 const QVector<QPointF> &left, const QVector<QPointF> &right,
                 const QPainterPath &path, PaintScratch &scratch)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    const int n = left.size();
    if (colour.alpha() != 255 || n < 2) {
        painter.drawPath(path);
        return;
    }
    const double deviceStep = pageStep * std::sqrt(std::abs(painter.transform().determinant()));
    const int piece = deviceStep * n <= FillPieceLength || !(deviceStep > 0.0)
                          ? n
                          : std::max(4, int(FillPieceLength / deviceStep));
    QVector<QPointF> &polygon = scratch.polyline;
    const QTransform &toDevice = painter.transform();
    for (int a = 0; a < n - 1; a += piece) {
        const int b = std::min(n - 1, a + piece + 1);
        polygon.clear();
        for (int i = a; i <= b; ++i)
            polygon.append(left.at(i));
        for (int i = b; i >= a; --i)
            polygon.append(right.at(i));
        // Pieces outside the picture (most of a long stroke across a band) are passed over
        // before the rasterizer takes each of their points.
        if (!area.isNull()) {
            double x0 = polygon.first().x(), x1 = x0, y0 = polygon.first().y(), y1 = y0;
            for (const QPointF &p : qAsConst(polygon)) {
                x0 = std::min(x0, p.x());
                x1 = std::max(x1, p.x());
                y0 = std::min(y0, p.y());
                y1 = std::max(y1, p.y());
            }
            const QRectF reached = toDevice.mapRect(QRectF(x0, y0, x1 - x0, y1 - y0));
            if (!reached.adjusted(-2, -2, 2, 2).intersects(area))
                continue;
        }
        painter.drawPolygon(polygon.constData(), polygon.size());
    }
}

// The path of a closed stroke through its own segments; the curve's cached path is not used,
// since filling it would write into a curve that other threads read.
QPainterPath closedPath(const CurveData &stroke)
{
    QPainterPath path;
    int index = 0;
    CubicSegment s;
    bool first = true;
    while (stroke.nextSegment(index, s)) {
        if (first) {
            path.moveTo(s.startPoint());
            first = false;
        }
        path.cubicTo(s.control1(), s.control2(), s.endPoint());
    }
    path.closeSubpath();
    return path;
}

// Qt 5's QPen(colour) is one unit wide in the painter's coordinates, which would add a point of
// width to every stroke: the outline is one device pixel, as on the canvas.
QPen hairlinePen(const QColor &colour)
{
    QPen pen(colour, 1.0);
    pen.setCosmetic(true);
    return pen;
}

// Bounding rectangle of a stroke without writing the curve's bounds cache.
QRectF strokeBounds(const CurveData &stroke)
{
    QRectF bounds;
    int index = 0;
    CubicSegment s;
    while (stroke.nextSegment(index, s))
        bounds = bounds.isNull() ? s.bounds() : bounds.united(s.bounds());
    return bounds;
}

// How far a stroke's outline reaches beside its centre line: half its width plus the side offset
// of the width function, the widest anywhere, with half again for curved or fitted outlines.
double outlineReach(const CurveData &stroke)
{
    const CurveData *function = widthFunctionOf(stroke);
    if (!function)
        return 0.0;
    double reach = 0.0;
    for (const CurveNode &node : function->nodes)
        reach = std::max(reach, std::abs(node.x) + std::abs(node.y) / 2.0);
    return 1.5 * reach;
}

// The part of the device a painter reaches, for passing over strokes outside it: a picture's
// rectangle; null (nothing passed over) on other devices.
QRectF paintArea(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return QRectF();
    return QRectF(0, 0, device->width(), device->height());
}

// Where a stroke's ink may lie: its bounds, and how far its outline reaches beyond them.
struct StrokeReach
{
    QRectF bounds;
    double reach = 0.0;
};

StrokeReach strokeReach(const CurveData &stroke)
{
    return {strokeBounds(stroke), outlineReach(stroke)};
}

// `known`: the stroke's reach when the caller has it (the bands of a picture share it).
void paintStroke(QPainter &painter, const CurveData &stroke, const PaintContext &context,
                 const QRectF &area, PaintScratch &scratch, const StrokeReach *known)
{
    // The bands of a picture painted in bands that the stroke reaches; 1 when it is not.
    int bandsReached = 1;
    if (context.scale != 1.0 || !area.isNull()) {
        const QRectF bounds = known ? known->bounds : strokeBounds(stroke);
        const QRectF device = painter.transform().mapRect(bounds);
        // Thumbnails leave out what covers less than two device pixels. A line is at least one
        // pixel thick: a bare width x height would drop every horizontal or vertical stroke,
        // however long.
        if (context.scale != 1.0 &&
            !(std::max(device.width(), 1.0) * std::max(device.height(), 1.0) >= 2.0))
            return;
        // A stroke wholly outside the picture (another band of a page painted in bands) costs
        // its outline for nothing. Two pixels of margin cover antialiasing and hairline pens.
        // A straight stroke along an axis has bounds of no height or no width: they still say
        // where it lies.
        if (!area.isNull() && !bounds.isNull()) {
            const double reach = known ? known->reach : outlineReach(stroke);
            const QRectF reached =
                reach > 0.0 ? painter.transform().mapRect(
                                  bounds.adjusted(-reach, -reach, reach, reach))
                            : device;
            if (std::isfinite(reached.width()) && std::isfinite(reached.height())) {
                if (!reached.adjusted(-2, -2, 2, 2).intersects(area))
                    return;
                if (context.bandShare)
                    bandsReached = context.bandShare->bandsReaching(
                        reached.top() + context.bandTop, reached.bottom() + context.bandTop);
            }
        }
    }
    const CurveData *function = widthFunctionOf(stroke);
    // An opaque stroke without outline pen is filled from the walk points alone: its side
    // curves and outline path would be made for nothing. Thumbnails (scale below 1) take the
    // straight outline of the same walk.
    const bool pointsOnly = stroke.brushColor().alpha() == 255 && stroke.penColor().alpha() == 0;
    // Builds the outline into the scratch's builder; false when there is nothing to fill. The
    // page length of a walk step goes into `pageStep`.
    const auto build = [&](double &pageStep) {
        const StrokeExtent extent(stroke);
        if (!extent.drawable())
            return false;
        const int scaled = CurveOutlineBuilder::scaledSteps(walkSteps(extent), context.scale);
        const bool built =
            pointsOnly            ? scratch.outline.walk(stroke, *function, scaled)
            : context.scale < 1.0 ? scratch.outline.buildPolygon(stroke, *function, scaled)
                                  : scratch.outline.build(stroke, *function, scaled,
                                                          context.fitStrokeOutlines);
        if (built)
            pageStep =
                extent.length / (double(extent.segments) * scratch.outline.stepsUsed());
        return built;
    };
    if (function) {
        // Walked once for all the bands it crosses: each band fills only the pieces in its rows,
        // and the walk is the same whichever band makes it.
        std::shared_ptr<const BuiltOutline> shared;
        const QVector<QPointF> *left = &scratch.outline.leftPoints();
        const QVector<QPointF> *right = &scratch.outline.rightPoints();
        QPainterPath path;
        double pageStep = 0.0;
        if (bandsReached > 1) {
            shared = context.bandShare->take<BuiltOutline>(
                &stroke, bandsReached, [&]() -> std::shared_ptr<const BuiltOutline> {
                    double step = 0.0;
                    if (!build(step))
                        return nullptr;
                    auto made = std::make_shared<BuiltOutline>();
                    // Copies of their own: the builder's buffers go on to the next stroke.
                    made->left = QVector<QPointF>(left->constBegin(), left->constEnd());
                    made->right = QVector<QPointF>(right->constBegin(), right->constEnd());
                    if (!pointsOnly)
                        made->path = pathOfOwn(scratch.outline.outline());
                    made->pageStep = step;
                    return made;
                });
            if (!shared)
                return;
            left = &shared->left;
            right = &shared->right;
            if (!shared->path.isEmpty())
                path = pathOfOwn(shared->path);
            pageStep = shared->pageStep;
        } else {
            if (!build(pageStep))
                return;
            path = scratch.outline.outline();
        }
        fillOutline(painter, stroke.brushColor(), pageStep, area, *left, *right, path, scratch);
        if (stroke.penColor().alpha() != 0) {
            painter.setPen(hairlinePen(stroke.penColor()));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
        return;
    }
    const StrokeExtent extent(stroke);
    if (!extent.drawable())
        return;
    const int steps = walkSteps(extent);
    if (stroke.closed) {
        painter.setPen(hairlinePen(stroke.penColor()));
        painter.setBrush(QBrush(stroke.brushColor(), Qt::SolidPattern));
        painter.drawPath(closedPath(stroke));
        return;
    }
    // An open line has no inside: a brush would fill between its ends.
    scratch.polyline.clear();
    CurveStepper walk(stroke, steps);
    while (walk.next())
        scratch.polyline.append(walk.point);
    if (scratch.polyline.size() < 2)
        return;
    painter.setPen(hairlinePen(stroke.penColor()));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(scratch.polyline.constData(), scratch.polyline.size());
}

} // namespace

void StrokesGroupData::paint(QPainter &painter, const PaintContext &context)
{
    // An export neither heeds nor clears the flag: running while the wizard breaks off its
    // preview, it must not lose strokes and still report success.
    const bool cancellable = !context.ignoreCancel;
    if (cancellable)
        paintCancel.store(false, std::memory_order_release);
    PaintScratch scratch;
    const QRectF area = paintArea(painter);
    for (int i = 0; i < children.size(); ++i) {
        StrokesTemplateData *t = templateAt(i);
        if (!t)
            continue;
        if (!context.progressTitle.isEmpty())
            vEnvironment::instance()->reportProgress(context.progressTitle, 99);
        // As on the canvas: a template moved since its last render shows where it was moved to.
        painter.save();
        painter.setTransform(t->transform(), true);
        const int count = t->strokesCount();
        // Every band of a picture painted in bands passes over every stroke by its reach:
        // measured once, by the bands together.
        const std::vector<StrokeReach> *reaches =
            context.bandShare && !area.isNull()
                ? &context.bandShare->table<StrokeReach>(t, count,
                                                         [t](int k) {
                                                             const CurveData *stroke =
                                                                 curveOf(t->strokeAt(k));
                                                             return stroke ? strokeReach(*stroke)
                                                                           : StrokeReach();
                                                         })
                : nullptr;
        for (int k = 0; k < count; ++k) {
            if (const CurveData *stroke = curveOf(t->strokeAt(k)))
                paintStroke(painter, *stroke, context, area, scratch,
                            reaches ? &(*reaches)[size_t(k)] : nullptr);
            if (cancellable && (paintCancel.load(std::memory_order_acquire) || runCancelled()))
                break;
        }
        painter.restore();
    }
}
