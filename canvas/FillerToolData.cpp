/*
 * Turns a click on the canvas into an edit of a form's raster mask, or into a new form.
 * chooseTarget has to run first: it stores the section, form and picture the click works on.
 * clicked maps the point into picture pixels, floods a blurred copy, traces the marked pixels into
 * fitted curves in document coordinates and hands the path to the maskEdit service. The key
 * handlers change the cursor only; clicked reads the modifiers from its own event, and both go
 * through fillMode, so cursor and edit follow one rule.
 */
#include "canvas/FillerToolData.h"

#include "canvas/CanvasServices.h"
#include "canvas/MaskEditRequest.h"
#include "canvas/UnplacedObjects.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/CurveFitter.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/ImageBlur.h"
#include "model/ImageConvolutionIteratorData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/PictureMeasure.h"
#include "model/ScanlinesQImage.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "templates/ContursAccumulator.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int BlurRadius = 4;
constexpr quint32 Off = 0xFFFFFFFFu; // outside the region: an "on" pixel for the tracer
constexpr quint32 Region = 0xFF000000u;

vxGraphics findSection(vxGraphics object)
{
    // The search starts with the object itself and climbs the parents. The bound ends the walk if
    // the parent chain ever loops; the result is then null, as it is when the top is reached.
    for (int depth = 0; object && depth < 10000; ++depth) {
        if (isSection(object))
            return object;
        object = baseOf(object)->parent();
    }
    return {};
}

QCursor fillCursorNamed(const QString &name)
{
    // The bucket's spout is the hot spot.
    const QCursor loaded = AbstractToolData::loadCursor(name, true, false);
    const QPixmap pixmap = loaded.pixmap();
    return pixmap.isNull() ? loaded : QCursor(pixmap, 14, 22);
}

bool isIdentity(const QTransform &t)
{
    return t.isIdentity();
}

} // namespace

FillerToolData::FillerToolData(vGLWidget *canvas)
    : AbstractToolData(canvas), fillCursor(fillCursorNamed(QStringLiteral("fill_cursor"))),
      solidCursor(fillCursorNamed(QStringLiteral("fill_solid_cursor"))),
      holeCursor(fillCursorNamed(QStringLiteral("fill_hole_cursor"))),
      removeCursor(fillCursorNamed(QStringLiteral("fill_remove_cursor")))
{
    QObject::setProperty("tool_type", int(FillTool));
    setToolCursor(fillCursor);
}

FillerToolData::~FillerToolData() = default;

vxGraphics FillerToolData::create(vGLWidget *canvas)
{
    return vxGraphics(new FillerToolData(canvas));
}

FillerToolData *FillerToolData::of(const vxGraphics &object)
{
    return dynamic_cast<FillerToolData *>(object.data());
}

void FillerToolData::dispose()
{
    self.reset();
    section.reset();
    target.reset();
    picture.reset();
    GraphicsBaseData::dispose();
}

void FillerToolData::holdSelf()
{
    self = vxGraphics(this);
}

void FillerToolData::dropSelf()
{
    self.reset();
}

void FillerToolData::toolActivated()
{
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(fillCursor);
}

int FillerToolData::tolerance()
{
    // This test comes first because clamp passes NaN through and turning NaN into an int is
    // undefined. Infinities take 50 as well. Finite values are clamped and then cut, so 12.7 gives
    // 12 and 150 gives 99.
    if (!std::isfinite(bucketTolerance))
        return 50;
    return int(std::clamp(bucketTolerance, 0.0, 99.0));
}

vxGraphics FillerToolData::selectedMesh() const
{
    vGLWidget *c = canvas();
    if (!c || !c->hasSingleSelection())
        return {};
    vxGraphics object = c->firstSelected();
    if (object && isTemplate(object))
        object = baseOf(object)->parent();
    return object && object->classId() == ClassIds::FreeMesh ? object : vxGraphics();
}

int FillerToolData::fillMode(bool alt, bool shift) const
{
    // With no form there is no mask to edit: Shift does nothing and Alt alone still makes a new
    // form. With a form, the test for both keys has to precede the single ones, or Alt would take
    // Alt+Shift and paint a hole.
    if (!selectedMesh())
        return shift ? NoFill : NewForm;
    if (alt && shift)
        return ClearMask;
    if (alt)
        return PaintHole;
    if (shift)
        return PaintSolid;
    return NewForm;
}

QCursor FillerToolData::cursorFor(int mode) const
{
    switch (mode) {
    case PaintSolid:
        return solidCursor;
    case PaintHole:
        return holeCursor;
    case ClearMask:
        return removeCursor;
    default:
        return fillCursor;
    }
}

bool FillerToolData::chooseTarget(const vCanvasEvent &)
{
    vGLWidget *c = canvas();
    if (!c)
        return false;
    // The mask is switched on by the edit's own step, not here: a click that fills nothing
    // must leave the form as it was.
    if (const vxGraphics form = selectedMesh()) {
        const StrokesGroupData *strokes = StrokesGroupData::fromHandle(form);
        target = form;
        // picture may end up null here and the click is accepted all the same; clicked then stops
        // at pictureTransform.
        picture = strokes ? strokes->findSourcePicture() : vxGraphics();
        section = findSection(form);
        selectNew = false;
        return true;
    }
    const vxGraphics start = c->hasSingleSelection() ? c->firstSelected() : c->model();
    const vxGraphics found = findSection(start);
    if (!found)
        return false;
    section = found;
    // The picture the section's strokes sample, which is the page's composite only when no
    // section up the tree brings a picture of its own: flooding the composite under a section
    // with its own picture floods the white page and makes a page-sized form wherever the user
    // clicked.
    if (!LrSectionData::samplingPict(section, picture))
        picture = DocumentData::docPict(c->document());
    selectNew = true;
    target.reset();
    return true;
}

bool FillerToolData::pictureTransform(QTransform &out) const
{
    if (!picture)
        return false;
    const QImage &image = PictData::image(picture);
    if (image.isNull())
        return false;
    const GraphicsBaseData *base = baseOf(picture);
    const QPolygonF placed = base->transformUpTo(vxGraphics()).map(QPolygonF(base->boundingRect()));
    const QRectF pixels(QPointF(0, 0), QSizeF(image.size()));
    if (placed.size() < 4)
        return false;
    QPolygonF quad = placed;
    // A polygon made from a rectangle repeats its first corner as a fifth point, while quadToQuad
    // wants exactly four. Corners pair up in order, so with a 200 by 100 image shown at (10, 10)
    // in a 100 by 50 rectangle, the document point (60, 35) becomes pixel (100, 50).
    quad.resize(4);
    return QTransform::quadToQuad(quad, QPolygonF(pixels).mid(0, 4), out);
}

bool FillerToolData::floodFill(QImage &image, int low, int high, const QPoint &seed, qint64 *marked)
{
    const int w = image.width();
    const int h = image.height();
    if (marked)
        *marked = 0;
    // Rows are read as 32-bit words, so other depths are refused, and below three pixels a side
    // there is no interior inside the frame. marked is already 0 by then, so a refused call
    // reports none.
    if (w < 3 || h < 3 || image.depth() != 32)
        return false;
    // Its neighbours are never read: a seed on the frame or outside it would read outside the
    // image, so it fills nothing.
    if (seed.x() < 1 || seed.y() < 1 || seed.x() >= w - 1 || seed.y() >= h - 1)
        return false;
    // The alpha byte becomes the mark, so that the flood needs no image of its own.
    for (int y = 0; y < h; ++y) {
        quint32 *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        if (y == 0 || y == h - 1) {
            std::fill(row, row + w, Off);
            continue;
        }
        row[0] = Off;
        row[w - 1] = Off;
        // Without this a pixel that was transparent in the source would count as marked already.
        // The colour bytes stay, as the brightness test still needs them.
        for (int x = 1; x < w - 1; ++x)
            row[x] |= 0xFF000000u;
    }

    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // The seed is queued unmarked and gets its mark only when a marked neighbour reaches back to
    // it, provided its own brightness is in range.
    std::vector<QPoint> current{seed};
    std::vector<QPoint> next;
    qint64 count = 0;
    static constexpr int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    while (!current.empty()) {
        next.clear();
        for (const QPoint &p : current) {
            // Frame pixels are white and can be marked when high reaches 255, but they must not
            // spread, since some of their neighbours lie outside the image. With brightness 240
            // and tolerance 50, high is 290 and the flood can run onto the frame.
            if (p.x() < 1 || p.y() < 1 || p.x() >= w - 1 || p.y() >= h - 1)
                continue;
            for (int k = 0; k < 8; ++k) {
                const int x = p.x() + dx[k];
                const int y = p.y() + dy[k];
                quint32 &pixel = reinterpret_cast<quint32 *>(bits + y * stride)[x];
                if (isMarked(pixel))
                    continue;
                const int v = brightness(pixel);
                if (v < low || v > high)
                    continue;
                // Marking before queueing keeps a pixel from being queued twice, which is also
                // what ends the flood.
                pixel &= 0x00FFFFFFu;
                next.push_back(QPoint(x, y));
                ++count;
            }
        }
        current.swap(next);
    }
    if (marked)
        *marked = count;
    // A seed in range with one matching neighbour gives 2, the neighbour and then the seed itself;
    // with no matching neighbour the count is 0.
    return count > 1;
}

bool FillerToolData::traceRegion(const QPointF &documentPoint, QPainterPath &path, int tol)
{
    QTransform toPixels;
    if (!pictureTransform(toPixels) || !toPixels.isInvertible())
        return false;
    const QImage &source = PictData::image(picture);
    if (source.isNull() || !withinPictureBounds(source.size()))
        return false;
    // Seed and contours go through the same map as the edit: for a picture with a transform of
    // its own the document point and the region land where the picture is shown.
    const QPointF seedPoint = toPixels.map(documentPoint);
    // Bounded before rounding, so the conversion to int cannot overflow.
    if (!std::isfinite(seedPoint.x()) || !std::isfinite(seedPoint.y()) ||
        std::abs(seedPoint.x()) > 1e9 || std::abs(seedPoint.y()) > 1e9)
        return false;
    const QPoint seed(int(std::lround(seedPoint.x())), int(std::lround(seedPoint.y())));
    if (seed.x() < 1 || seed.y() < 1 || seed.x() >= source.width() - 1 ||
        seed.y() >= source.height() - 1)
        return false;

    // The blurred copy is the one image besides the picture: it is flooded, then rewritten in
    // place as the region the tracer walks.
    QImage region = blurImage(source, source.rect(), BlurRadius, false);
    if (region.isNull())
        return false;
    // Read from the blurred copy, since that is what the flood compares against. A value of 120
    // with tolerance 50 accepts 70 to 170; limits below 0 or above 255 need no clamping because
    // brightness stays within 0 to 255.
    const int v =
        brightness(reinterpret_cast<const quint32 *>(region.constScanLine(seed.y()))[seed.x()]);
    const int low = v - tol;
    const int high = v + tol;
    if (!floodFill(region, low, high, seed))
        return false;

    const int w = region.width();
    const int h = region.height();
    for (int y = 0; y < h; ++y) {
        quint32 *row = reinterpret_cast<quint32 *>(region.scanLine(y));
        // A contour must close inside the image: the frame stays outside the region.
        const bool frameRow = y == 0 || y == h - 1;
        for (int x = 0; x < w; ++x)
            row[x] = (isMarked(row[x]) && !frameRow && x > 0 && x < w - 1) ? Region : Off;
    }

    const QTransform toDocument = toPixels.inverted();
    ScanlinesQImage rows(region);
    ImageConvolutionIteratorData tracer(&rows);
    ContursAccumulator accumulator;
    CurveFitter fitter;
    QPoint position(0, 0);
    // Bounds the loop should the tracer keep finding outlines: a 100 by 80 image allows 2001
    // rounds, and rounds that end in continue count too.
    const qint64 maxContours = qint64(w) * h / 4 + 1;
    for (qint64 n = 0; n < maxContours && tracer.findContourStart(position); ++n) {
        accumulator.clear();
        if (!tracer.traceContour(position, 1, &accumulator)) {
            // An outline the tracer gave up on must not be found again.
            reinterpret_cast<quint32 *>(region.scanLine(position.y() + 1))[position.x() + 1] =
                ImageConvolutionIteratorData::markValue(1);
            continue;
        }
        fitter.setPoints(accumulator.points);
        const vxGraphics curve = fitter.fit(2.0, 2);
        CurveData *fitted = curve.as<CurveData>();
        // Outlines of two nodes or fewer are dropped, so the function can return true with nothing
        // added to path.
        if (!fitted || fitted->nodeCount() <= 2)
            continue;
        fitted->setClosed(true);
        path.addPath(toDocument.map(fitted->path()));
    }
    path.setFillRule(Qt::OddEvenFill);
    return true;
}

void FillerToolData::clicked(const vCanvasEvent &event)
{
    vGLWidget *c = canvas();
    QTransform toPixels;
    if (!c || !pictureTransform(toPixels))
        return;
    const int mode =
        fillMode(event.modifiers() & Qt::AltModifier, event.modifiers() & Qt::ShiftModifier);
    if (mode == NoFill)
        return;
    QPainterPath path;
    // Runs for ClearMask too, although its path is thrown away below: a click that finds no region
    // leaves the mask uncleared.
    if (!traceRegion(event.scenePos(), path, tolerance()))
        return;

    QColor colour(Qt::black);
    vxGraphics form = target;
    bool select = selectNew;
    switch (mode) {
    case PaintHole:
        colour = Qt::white;
        select = false;
        break;
    case NewForm:
        form.reset();
        select = true;
        break;
    case ClearMask:
        path = QPainterPath();
        select = false;
        break;
    default:
        break;
    }
    const CanvasServices &services = canvasServices();
    // Tested before the default strokes are copied, so this return leaves no copy to dispose of.
    if (!services.maskEdit)
        return;
    MaskEditRequest request;
    request.section = section;
    request.form = form;
    // A copy of the default strokes: a new form must not share the hub's own object.
    request.sourceStrokes = vEnvironment::instance()->newDefaultStrokes();
    request.path = path;
    request.brush = QBrush(colour, Qt::SolidPattern);
    request.pictureRect = baseOf(picture)->boundingRect();
    request.pictureTransform = toPixels;
    request.mode = mode;
    request.growingAllowed = mode != ClearMask && !isIdentity(toPixels);
    request.notify = true;
    services.maskEdit(request, c);
    // The service answers through the request itself, in pushed and result, so both are read only
    // after the call. When nothing was pushed, the strokes copied above go to dropUnplaced.
    if (!request.pushed)
        dropUnplaced({request.sourceStrokes});
    const vxGraphics edited = request.result;
    if (!request.pushed || !edited)
        return;
    auto *hub = vEnvironment::instance();
    if (select) {
        c->unselectAll(false);
        c->selectObjects({edited}, true);
        emit hub->itemsAdded();
    }
    emit hub->transactionFinished();
    // Set before startRender is emitted, so that a directly connected slot finds the flag raised.
    hub->setRenderAllPending(true);
    emit hub->startRender();
}

bool FillerToolData::keyPressed(QKeyEvent *event)
{
    const Qt::KeyboardModifiers held = event->modifiers();
    if (!(held & (Qt::AltModifier | Qt::ShiftModifier)))
        return false;
    const int mode = fillMode(held & Qt::AltModifier, held & Qt::ShiftModifier);
    // Shift without a form leaves the cursor alone, yet the key still counts as handled.
    if (mode != NoFill) {
        if (vGLWidget *c = canvas())
            c->setCanvasCursor(cursorFor(mode));
    }
    return true;
}

void FillerToolData::keyReleased(QKeyEvent *event)
{
    // X11 reports a modifier key's release with the modifier still held.
    Qt::KeyboardModifiers held = event->modifiers();
    if (event->key() == Qt::Key_Alt)
        held &= ~Qt::AltModifier;
    if (event->key() == Qt::Key_Shift)
        held &= ~Qt::ShiftModifier;
    // What is still held decides: with a form selected, releasing Shift out of Alt+Shift goes from
    // the remove cursor to the hole cursor, and releasing Alt as well brings back the plain
    // bucket.
    const int mode = fillMode(held & Qt::AltModifier, held & Qt::ShiftModifier);
    if (mode != NoFill) {
        if (vGLWidget *c = canvas())
            c->setCanvasCursor(cursorFor(mode));
    }
}
