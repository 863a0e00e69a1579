#include "project/MaskCommands.h"

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/ImageRowBands.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "project/UnitSquareMap.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

void startRender()
{
    emit vEnvironment::instance()->startRender();
}

QList<TGraphicsBase> selectedObjects(vGLWidget *canvas)
{
    const vxGraphics group = canvas ? canvas->selectionGroup(false) : vxGraphics();
    return groupOf(group) ? groupOf(group)->childList().toList() : QList<TGraphicsBase>();
}

bool isTemplateKind(const vxGraphics &object)
{
    return object && (object->classId() & 0x01001100u) == 0x01001100u;
}

bool isStrokesKind(const vxGraphics &object)
{
    return object && (object->classId() & 0x01004100u) == 0x01004100u;
}

// The form's outline is an axis-parallel rectangle. The outline repeats every corner (the end of
// one side and the start of the next), so points equal to the one before are passed over.
bool isRectangularForm(const FreeMeshData *mesh)
{
    if (!mesh)
        return false;
    const vxGraphics outline = mesh->outline();
    QVector<QPointF> corners;
    for (const CurveNode &node : outline.as<CurveData>()->nodes) {
        const QPointF p = node.point();
        if (corners.isEmpty() || corners.last() != p)
            corners.append(p);
    }
    if (corners.size() > 1 && corners.first() == corners.last())
        corners.removeLast();
    if (corners.size() != 4)
        return false;
    const auto axisParallel = [](const QPointF &a, const QPointF &b) {
        return a.x() == b.x() || a.y() == b.y();
    };
    return axisParallel(corners[0], corners[1]) && axisParallel(corners[1], corners[2]) &&
           axisParallel(corners[2], corners[3]) && axisParallel(corners[3], corners[0]) &&
           corners[0] != corners[2] && corners[1] != corners[3];
}

bool finiteMaskPath(const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

// Fills a new form from the source strokes: copies, so that no template gets two parents.
void appendSourceStrokes(StrokesGroupData *form, const vxGraphics &source)
{
    if (isTemplateKind(source)) {
        form->appendChild(cloneObject(source));
    } else if (isStrokesKind(source)) {
        if (const GraphicsGroupData *group = groupOf(source))
            form->addTemplates(group->childList(), true);
    }
}

constexpr QRgb WhitePixel = 0xffffffffu;

bool allWhite(const QImage &image)
{
    const int width = image.width();
    for (int y = 0, height = image.height(); y < height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (std::any_of(row, row + width, [](QRgb p) { return p != WhitePixel; }))
            return false;
    }
    return true;
}

} // namespace

QImage paintMaskLocally(const vxGraphics &group, const QPainterPath &path, const QPen &pen,
                        const QBrush &brush, bool clear, QRect &placed)
{
    // What the rebuild keeps of a picture-sized painting is the part that is not white, widened
    // by a margin and cut to the picture. Where the map lies on whole pixels of a white fill, the
    // painting is done on that part alone: the map's rectangle joined with the outline's, widened
    // by the same margin. Anything else is left to the painting of the whole picture.
    const StrokesGroupData *g = StrokesGroupData::fromHandle(group);
    if (!g)
        return QImage();
    // Outside its rectangle a map hides the strokes, as white does; only a map not made yet
    // stands for the fill colour it will be made of.
    if (g->maskMap.isNull() && !clear && g->maskFillColor != WhitePixel)
        return QImage();
    const vxGraphics picture = g->findSourcePicture();
    if (!picture)
        return QImage();
    const QSize pictureSize = PictData::image(picture).size();
    const QRect pictureRect(QPoint(0, 0), pictureSize);
    if (pictureSize.isEmpty() ||
        (g->mask_resolution_dpi > 0 && PictData::dpi(picture) != g->mask_resolution_dpi))
        return QImage();
    const QImage &map = g->maskMap;
    QRect mapRect;
    if (!clear && !map.isNull()) {
        mapRect = g->mask_map_rect.toRect();
        if (map.format() != QImage::Format_ARGB32 || QRectF(mapRect) != g->mask_map_rect ||
            mapRect.size() != map.size() || !pictureRect.contains(mapRect))
            return QImage();
    }
    const double reach = (pen.style() == Qt::NoPen ? 0.0 : std::max(1.0, pen.widthF())) + 2.0;
    const QRectF drawn =
        path.controlPointRect().adjusted(-reach, -reach, reach, reach) & QRectF(pictureRect);
    const int margin = int(std::clamp<qint64>(2 * qint64(g->tolerance), 2,
                                              std::max(pictureSize.width(), pictureSize.height())));
    QRect region = mapRect;
    if (!drawn.isEmpty())
        region |= drawn.toAlignedRect();
    region = region.adjusted(-margin, -margin, margin, margin) & pictureRect;
    // The rebuild's margin is bounded by the map's size: a part smaller than the margin would
    // keep less than the whole picture does.
    if (region.isEmpty() || std::max(region.width(), region.height()) < margin)
        return QImage();
    QImage local(region.size(), QImage::Format_ARGB32);
    if (local.isNull())
        return QImage();
    local.fill(WhitePixel);
    if (!mapRect.isEmpty()) {
        const int bytes = mapRect.width() * int(sizeof(QRgb));
        for (int y = 0; y < mapRect.height(); ++y)
            std::memcpy(reinterpret_cast<QRgb *>(local.scanLine(mapRect.top() - region.top() + y)) +
                            (mapRect.left() - region.left()),
                        map.constScanLine(y), size_t(bytes));
    }
    {
        QPainter painter(&local);
        painter.translate(-region.left(), -region.top());
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.drawPath(path);
    }
    if (allWhite(local)) {
        // Nothing left to keep: the rebuild keeps the whole white picture.
        local = QImage(pictureSize, QImage::Format_ARGB32);
        if (local.isNull())
            return QImage();
        local.fill(WhitePixel);
        region = pictureRect;
    }
    placed = region;
    return local;
}

// FormSnapshot ------------------------------------------------------------------------------------

void FormSnapshot::record(const vxGraphics &form)
{
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    if (!g) {
        state.record(form);
        return;
    }
    maskMap = g->maskMap;
    maskRect = g->mask_map_rect;
    // The snapshot writes the map as a stand-in: the step keeps the image itself.
    state.record(form);
}

void FormSnapshot::restore(const vxGraphics &form) const
{
    // The snapshot puts back the built mask picture and a pending rebuild as they were: a
    // forced rebuild would fit a map that outgrew a replaced picture to it, and cut it.
    state.restore(form);
    if (StrokesGroupData *g = StrokesGroupData::fromHandle(form)) {
        g->maskMap = maskMap;
        g->mask_map_rect = maskRect;
        g->mask_changed = true;
        g->invalidate(8);
    }
}

QImage renderMaskImage(const vxGraphics &group)
{
    const StrokesGroupData *g = StrokesGroupData::fromHandle(group);
    if (!g)
        return QImage();
    const vxGraphics picture = g->findSourcePicture();
    if (!picture)
        return QImage();
    const QSize size = PictData::image(picture).size();
    if (size.isEmpty())
        return QImage();
    // The render lets no stroke through outside the map's rectangle, as a white map would; a
    // map not made yet is made of the fill colour.
    QImage image = filledArgbImage(size, g->maskMap.isNull() ? g->maskFillColor : WhitePixel);
    if (image.isNull())
        return QImage();
    if (!g->maskMap.isNull()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(g->mask_map_rect, g->maskMap);
    }
    return image;
}

// commEditMask ------------------------------------------------------------------------------------

commEditMask::commEditMask(const vxGraphics &section, const vxGraphics &form,
                           const vxGraphics &sourceStrokes, const QPainterPath &givenPath,
                           const QPen &pen, const QBrush &brush, const QRectF &,
                           const QTransform &transform, int mode, bool growingAllowed,
                           vGLWidget *canvas)
    : UndoCommandFrame(form ? QStringLiteral("edit mask") : QStringLiteral("create form"), canvas),
      section(section), target(form), sourceStrokes(sourceStrokes), pen(pen), brush(brush),
      transform(transform), mode(mode), growingAllowed(growingAllowed)
{
    // Outlines from tools and pastes: one that is no number paints nothing and makes no form.
    pathValid = finiteMaskPath(givenPath) && transform.isAffine() &&
                std::isfinite(transform.m11() + transform.m12() + transform.m21() +
                              transform.m22() + transform.dx() + transform.dy());
    if (!pathValid)
        return;
    path = transform.map(givenPath);
    const QRectF bounds = givenPath.boundingRect();
    rectangle = QRectF(bounds.x() - 1, bounds.y() - 1, bounds.width() + 2, bounds.height() + 2);
}

commEditMask::~commEditMask()
{
    // The child goes first: it holds the made form as its object.
    child.reset();
    QVector<vxGraphics> held{section, target, sourceStrokes};
    section.reset();
    target.reset();
    sourceStrokes.reset();
    before.takeHandles(held);
    after.takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

void commEditMask::fillNewForm()
{
    if (!target)
        target = FreeMeshData::create(rectangle);
    StrokesGroupData *g = StrokesGroupData::fromHandle(target);
    target->visible = false;
    target->markChanged();
    g->maskDirty = true;
    g->rebuildDrawing = true;
    target->markChanged();
    appendSourceStrokes(g, sourceStrokes);
    // A form that joins the section here gets its mask switched on once it is there: added with
    // the mask on, it would build a page-sized mask picture that the painting replaces at once.
    if (baseOf(target)->parent() || !section || child)
        g->setMaskEnabled(true);
    if (g->is_transparent) {
        g->is_transparent = false;
        g->maskDirty = true;
        g->mask_changed = true;
        g->invalidate(8);
    }
    g->maskFillColor = 0xffffffffu;
    // Only a form outside the document is added to the section; one already there is filled
    // inside this step and comes back by the step's own snapshot.
    if (!baseOf(target)->parent() && section && !child)
        child = std::make_unique<commAddToModel>(QStringLiteral("create form"), section, target,
                                                 canvas);
}

void commEditMask::growTo(const QRectF &given)
{
    FreeMeshData *m = FreeMeshData::fromHandle(target);
    if (!m)
        return;
    const QRectF bounds = m->boundingRect();
    if (bounds.contains(given))
        return;
    const QRectF rect =
        bounds.width() < 1 && bounds.height() < 1 ? given : given.united(bounds);
    // Curves of a form without a unit-square map had no place on the page: they keep their
    // unit coordinates.
    QTransform toOld;
    bool invertible = false;
    const QTransform fromOld =
        unitSquareMapOf(m, toOld) ? toOld.inverted(&invertible) : QTransform();
    m->resetForm(rect);
    QTransform toNew;
    if (!invertible || !unitSquareMapOf(m, toNew))
        return;
    // Template curves live in unit coordinates of the form: they are moved so that they keep
    // their place on the page while the form grows.
    for (const vxGraphics &member : m->childList()) {
        const StrokesTemplateData *t = StrokesTemplateData::fromHandle(member);
        if (!t || member->classId() != 0x0100110au || t->is_clone_strokes)
            continue;
        const GraphicsGroupData *curves = groupOf(t->templateCurves());
        if (!curves)
            continue;
        for (const vxGraphics &curve : curves->childList()) {
            baseOf(curve)->setTransform(fromOld * toNew);
            curve->markChanged();
            curve->update();
            curve->postUpdate();
        }
    }
}

void commEditMask::redoChange()
{
    if (!pathValid)
        return;
    const bool firstRedo = after.isEmpty();
    if (firstRedo && !prepared) {
        prepared = true;
        created = !target || !groupOf(target) || groupOf(target)->childCount() == 0;
        // An existing form filled inside this step comes back unfilled by this snapshot.
        if (target)
            before.record(target);
        if (created)
            fillNewForm();
        // Painting into a form's mask switches the mask on, inside this step: undo brings back
        // a form whose mask was off as it was.
        else if (StrokesGroupData *g = StrokesGroupData::fromHandle(target); g && !g->mask_enabled)
            g->setMaskEnabled(true);
    }
    StrokesGroupData *g = StrokesGroupData::fromHandle(target);
    if (!g)
        return;
    if (child) {
        child->redo();
        g->setMaskEnabled(true);
    }
    if (firstRedo) {
        QRect placed;
        QImage painted = paintMaskLocally(target, path, pen, brush, mode == 4, placed);
        if (painted.isNull()) {
            image = renderMaskImage(target);
            if (image.isNull())
                return; // no picture to paint the mask over
            // The rendered image serves this painting only: the step keeps the painted map.
            painted = std::exchange(image, QImage());
            placed = painted.rect();
            if (mode == 4)
                painted.fill(0xffffffffu);
            QPainter painter(&painted);
            painter.setPen(pen);
            painter.setBrush(brush);
            painter.drawPath(path);
        }
        FreeMeshData *m = FreeMeshData::fromHandle(target);
        const QRectF bounds = baseOf(target)->boundingRect();
        const bool rectangular = isRectangularForm(m);
        const bool reshape = created || (!bounds.contains(rectangle) && rectangular &&
                                         (mode == 1 || mode == 4));
        if (reshape) {
            if (growingAllowed && rectangular) {
                const QRectF goal = created ? rectangle : bounds.united(rectangle);
                growTo(goal);
                g->regenerateTemplates();
                g->invalidate(1);
                m->resetForm(goal);
            }
            target->visible = true;
            target->markChanged();
        }
        g->setMaskMapImage(painted);
        g->mask_map_rect = QRectF(placed);
        g->rebuildMaskPicture();
        after.record(target);
        return;
    }
    after.restore(target);
    g->invalidate(1);
    if (canvas)
        canvas->selectObjects({target}, false);
    startRender();
}

void commEditMask::undoChange()
{
    if (!pathValid)
        return;
    if (child) {
        child->undo();
        return;
    }
    if (!target || before.isEmpty())
        return;
    before.restore(target);
    StrokesGroupData::fromHandle(target)->invalidate(1);
    if (canvas)
        canvas->selectObjects({target}, false);
    startRender();
}

// commStoreMask -----------------------------------------------------------------------------------

commStoreMask::commStoreMask(const QString &text, const QRect &beforeRect,
                             const QImage &beforeImage, const QRect &afterRect,
                             const QImage &afterImage, const vxGraphics &group, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), group(group), beforeImage(beforeImage),
      afterImage(afterImage), beforeRect(beforeRect), afterRect(afterRect)
{
    selection = selectedObjects(canvas);
    const StrokesGroupData *g = StrokesGroupData::fromHandle(group);
    if (g && g->maskMap.cacheKey() == beforeImage.cacheKey() &&
        g->mask_map_rect.toRect() == beforeRect) {
        beforeState.record({group});
        beforeStateKept = true;
    }
}

commStoreMask::~commStoreMask()
{
    QVector<vxGraphics> held = selection.toVector();
    held << group;
    beforeState.takeHandles(held);
    selection.clear();
    group.reset();
    releaseDetachedObjects(std::move(held));
}

void commStoreMask::apply(const QImage &image, const QRect &rect, const PictureSlots *state)
{
    if (StrokesGroupData *g = StrokesGroupData::fromHandle(group))
        g->setMaskMap(image, QRectF(rect));
    if (state)
        state->restore();
    if (canvas) {
        canvas->validateObjects();
        canvas->selectObjects(selection, false);
    }
}

void commStoreMask::redoChange()
{
    apply(afterImage, afterRect, nullptr);
}

void commStoreMask::undoChange()
{
    apply(beforeImage, beforeRect, beforeStateKept ? &beforeState : nullptr);
}

// commEditVectorMask ------------------------------------------------------------------------------

commEditVectorMask::commEditVectorMask(const QString &text, const QList<TGraphicsBase> &list,
                                       int mode, const vxGraphics &section,
                                       const vxGraphics &form, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), section(section), target(form), mode(mode),
      curve(CurveData::create()), curves(list)
{
    original.record(curve);
    for (const vxGraphics &c : list) {
        listOriginals.append(CurveState());
        listOriginals.last().record(c);
    }
}

commEditVectorMask::commEditVectorMask(const QString &text, const vxGraphics &curve, int mode,
                                       const vxGraphics &section, const vxGraphics &form,
                                       vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), section(section), target(form), mode(mode), curve(curve)
{
    original.record(curve);
}

commEditVectorMask::~commEditVectorMask()
{
    child.reset();
    QVector<vxGraphics> held = curves.toVector() + before.curves + after.curves;
    held << section << target << curve;
    curves.clear();
    before.curves.clear();
    after.curves.clear();
    section.reset();
    target.reset();
    curve.reset();
    releaseDetachedObjects(std::move(held));
}

vxGraphics commEditVectorMask::maskOwner() const
{
    return target ? target : section;
}

namespace {

MaskCurveList *maskOf(const vxGraphics &owner)
{
    if (StrokesGroupData *g = StrokesGroupData::fromHandle(owner))
        return g;
    if (owner && owner->classId() == 0x01000182u)
        return LrSectionData::vectorMask(owner);
    return nullptr;
}

bool usableCurve(const vxGraphics &object)
{
    const CurveData *c = object && object->classId() == 0x01002400u ? object.as<CurveData>()
                                                                     : nullptr;
    if (!c || c->nodeCount() < 2)
        return false;
    for (const CurveNode &node : c->nodes) {
        if (!std::isfinite(node.x) || !std::isfinite(node.y))
            return false;
    }
    return true;
}

} // namespace

void commEditVectorMask::redoChange()
{
    if (child) {
        // A form this command made comes back with the mask its first redo gave it.
        child->redo();
        return;
    }
    if (mode == 3 && !target && section) {
        QRectF bounds = curve ? baseOf(curve)->boundingRect() : QRectF();
        for (const vxGraphics &c : qAsConst(curves)) {
            if (usableCurve(c))
                bounds = bounds.united(baseOf(c)->boundingRect());
        }
        target = FreeMeshData::create(bounds.adjusted(-10, -10, 10, 10));
        StrokesGroupData *g = StrokesGroupData::fromHandle(target);
        // The form takes copies of the fresh strokes, which nobody holds afterwards.
        if (const vxGraphics strokes = vEnvironment::instance()->newDefaultStrokes()) {
            appendSourceStrokes(g, strokes);
            strokes->dispose();
        }
        g->maskDirty = true;
        g->rebuildDrawing = true;
        target->markChanged();
        g->setMaskEnabled(false);
        if (!g->is_transparent) {
            g->is_transparent = true;
            g->maskDirty = true;
            g->mask_changed = true;
            g->invalidate(8);
        }
        g->maskFillColor = 0xffffffffu;
        child = std::make_unique<commAddToModel>(QStringLiteral("create form"), section, target,
                                                 canvas);
        child->redo();
    }
    const vxGraphics owner = maskOwner();
    MaskCurveList *mask = maskOf(owner);
    if (!mask)
        return;

    if (!before.isNull()) {
        original.restore(curve);
        for (int i = 0; i < curves.size() && i < listOriginals.size(); ++i)
            listOriginals.at(i).restore(curves.at(i));
    }
    before.record(owner, mask, QStringLiteral("before"));

    if (!after.isNull()) {
        after.restore(owner, mask);
        if (curve)
            GraphicsBaseData::setParent(curve, target);
        mask->maskChanged();
        owner->markChanged();
        startRender();
        return;
    }

    // A curve of fewer than two nodes or with a point that is no number bounds no area.
    const bool curveUsable = usableCurve(curve);
    switch (mode) {
    case 1:
        if (curveUsable)
            mask->uniteCurve(curve);
        break;
    case 2:
        if (curveUsable)
            mask->subtractCurve(curve);
        break;
    case 3: {
        QVector<vxGraphics> list;
        for (const vxGraphics &c : qAsConst(curves)) {
            if (usableCurve(c))
                list.append(c);
        }
        if (curveUsable)
            mask->addCurve(curve);
        if (!list.isEmpty())
            mask->addCurves(list);
        for (const vxGraphics &c : qAsConst(list))
            GraphicsBaseData::setParent(c, owner);
        break;
    }
    case 4:
        mask->clearCurves();
        break;
    case 10:
        if (StrokesGroupData *g = StrokesGroupData::fromHandle(target)) {
            if (curveUsable)
                g->addWrinkle(curve);
        }
        break;
    default:
        break;
    }
    if (curve)
        GraphicsBaseData::setParent(curve, target);
    // What the group's next update does anyway (close the curves, alternate nested ones, give
    // them the mask pen): done here, every redo leaves the same mask.
    if (StrokesGroupData *g = StrokesGroupData::fromHandle(owner))
        g->sortCurves();
    owner->markChanged();
    startRender();
}

void commEditVectorMask::undoChange()
{
    if (child) {
        child->undo();
        return;
    }
    const vxGraphics owner = maskOwner();
    MaskCurveList *mask = maskOf(owner);
    if (!mask || before.isNull())
        return;
    if ((mode == 1 || mode == 2) && after.isNull())
        after.record(owner, mask, QStringLiteral("after"));
    before.restore(owner, mask);
    StrokesGroupData *g = StrokesGroupData::fromHandle(owner);
    if (g && mode == 10) {
        g->wrinkles.removeAll(curve);
        g->invalidate(1);
    }
    mask->maskChanged();
    owner->markChanged();
    startRender();
}

void commEditVectorMask::MaskState::record(const vxGraphics &owner, MaskCurveList *mask,
                                           const QString &name)
{
    document = QDomDocument();
    element = document.createElement(name);
    document.appendChild(element);
    curves = mask->curves();
    XmlIoContext context;
    context.compressCurves = 2;
    for (const vxGraphics &c : qAsConst(curves))
        c->ensureObjectId();
    mask->writeCurvesXml(element, document, &context);
    if (StrokesGroupData *g = StrokesGroupData::fromHandle(owner)) {
        transparent = g->is_transparent;
        transparency = g->transsparency;
        joined = g->joined_mask;
    }
}

void commEditVectorMask::MaskState::restore(const vxGraphics &owner, MaskCurveList *mask) const
{
    XmlIoContext context;
    for (const vxGraphics &c : qAsConst(curves))
        context.objects.insert(c->objectId(), c);
    mask->readCurvesXml(element, &context, owner);
    if (StrokesGroupData *g = StrokesGroupData::fromHandle(owner)) {
        g->is_transparent = transparent;
        g->transsparency = transparency;
        g->joined_mask = joined;
    }
}

// commRemoveCurveFromVectorMask -------------------------------------------------------------------

commRemoveCurveFromVectorMask::commRemoveCurveFromVectorMask(const QString &text,
                                                             const vxGraphics &curve,
                                                             const vxGraphics &group,
                                                             vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), group(group), curve(curve)
{}

commRemoveCurveFromVectorMask::~commRemoveCurveFromVectorMask()
{
    QVector<vxGraphics> held{group, curve};
    group.reset();
    curve.reset();
    releaseDetachedObjects(std::move(held));
}

void commRemoveCurveFromVectorMask::redoChange()
{
    StrokesGroupData *g = StrokesGroupData::fromHandle(group);
    if (!g)
        return;
    QVector<vxGraphics> &list = g->curveList();
    index = list.indexOf(curve);
    if (index >= 0)
        list.removeAt(index);
    g->invalidate(1);
    startRender();
}

void commRemoveCurveFromVectorMask::undoChange()
{
    StrokesGroupData *g = StrokesGroupData::fromHandle(group);
    if (!g || !curve)
        return;
    QVector<vxGraphics> &list = g->curveList();
    if (index < 0 || index > list.size())
        list.append(curve);
    else
        list.insert(index, curve);
    g->invalidate(1);
    startRender();
}
