/*
 * Decides what a point touches in a free mesh: the mesh itself, a pixel of its preview icon, a
 * curve, or a grid edge. Inverse mapping quarters a rectangle of the unit square again and again
 * and follows the quarters whose mapped outline holds the point; it runs on a copy of the form, so
 * a const mesh stays unchanged. The curve searches pass one distance by reference, as the limit on
 * entry and as the distance found on success. The static overloads unwrap a handle and report a
 * miss, or an identity transform, when it is no free mesh.
 */
#include "meshes/FreeMeshData.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "model/PictData.h"

#include <QPolygonF>

#include <cmath>

namespace {

constexpr quint32 FreeCurvesKind = 0x0100110au;
// Bits tested in record.kinds, so one request can set both.
constexpr quint32 MaskKind = 2;
constexpr quint32 PictureKind = 4;
// Both coordinates of inverseMap's answer when no cell holds the point; it lies far outside the
// unit square, so it cannot be taken for a result.
constexpr double NotFound = 16777215.0;
// A search cell narrower than this is the answer.
constexpr double FinestCell = 1e-4;
// Outline tests one search may make. A sound form needs about four per halving (fourteen
// halvings reach the finest cell); a folded one could otherwise try every quarter at every depth.
constexpr int SearchBudget = 2000;

// The outline of a form, side after side: ten points on each.
QPolygonF formPolygon(FormCalculator &form)
{
    QPolygonF polygon;
    polygon.reserve(40);
    // Each side stops at 0.9 because its corner is the first point of the next side; no corner
    // appears twice and the 40 reserved points are exact.
    for (int a = 0; a < 10; ++a)
        polygon << form.map(0.1 * a, 0.0);
    for (int a = 0; a < 10; ++a)
        polygon << form.map(1.0, 0.1 * a);
    for (int a = 0; a < 10; ++a)
        polygon << form.map(1.0 - 0.1 * a, 1.0);
    for (int a = 0; a < 10; ++a)
        polygon << form.map(0.0, 1.0 - 0.1 * a);
    return polygon;
}

// Depth-first search that writes out only on success. The budget is shared by all branches, so
// once it is spent every open level fails and the whole search ends as a miss. From the unit
// square the width after 13 halvings is 0.00012, still too wide, and after 14 it is 0.00006, which
// ends the descent.
bool search(FormCalculator &form, const QPointF &point, const QRectF &rect, QPointF &out,
            int &budget)
{
    if (budget <= 0)
        return false;
    --budget;
    // Each level samples the edges anew, so a cell can hold the point while none of its quarters
    // does; the search then falls back to the next quarter one level up.
    if (!cellOutlinePath(rect, form).contains(point))
        return false;
    if (rect.width() < FinestCell) {
        out = rect.center();
        return true;
    }
    const double w = rect.width() / 2.0;
    const double h = rect.height() / 2.0;
    const double x = rect.x();
    const double y = rect.y();
    const QRectF quarters[4] = {QRectF(x, y, w, h), QRectF(x + w, y, w, h),
                                QRectF(x + w, y + h, w, h), QRectF(x, y + h, w, h)};
    for (const QRectF &quarter : quarters) {
        if (search(form, point, quarter, out, budget))
            return true;
    }
    return false;
}

// A working copy of a form whose cell cache starts empty, so that the caller's form is left as
// it was.
void workingCopy(const FormCalculator &source, FormCalculator &out)
{
    out.copyFrom(source);
    out.invalidateCell();
}

// The limit goes through to hitSegment by reference, and callers read it as the found distance
// after a true result. Null handles, other objects and curves without segments must come out as
// false, since callers pass list entries unchecked.
bool hitCurve(const vxGraphics &curve, const QPointF &point, double &limit, double &parameter,
              QPointF &nearest)
{
    if (!isCurve(curve))
        return false;
    const CurveSegments segments(curve);
    return segments.count > 0 && segments.hitSegment(point, limit, parameter, nearest);
}

} // namespace

// Empty for other template classes, for templates marked as clones and for those without a curve
// group, so callers can loop over the result without checks.
QVector<vxGraphics> ownTemplateCurves(const StrokesTemplateData &templ)
{
    QVector<vxGraphics> out;
    const vxGraphics group = templ.templateCurves();
    if (templ.classId() != FreeCurvesKind || templ.is_clone_strokes || !group)
        return out;
    const auto *curves = group.as<GraphicsBaseData>();
    for (int k = 0; k < curves->childCount(); ++k)
        out.append(curves->childAt(k));
    return out;
}

// Goes once round the cell and samples each side at its thirds, so twelve straight pieces stand
// for the curved outline: with x = 0 and w = 0.3 the first side is mapped at 0, 0.1, 0.2 and 0.3.
QPainterPath cellOutlinePath(const QRectF &rect, FormCalculator &form)
{
    const double x = rect.x();
    const double y = rect.y();
    const double w = rect.width();
    const double h = rect.height();
    QPainterPath path(form.map(x, y));
    path.lineTo(form.map(x + w / 3.0, y));
    path.lineTo(form.map(x + 2.0 * w / 3.0, y));
    path.lineTo(form.map(x + w, y));
    path.lineTo(form.map(x + w, y + h / 3.0));
    path.lineTo(form.map(x + w, y + 2.0 * h / 3.0));
    path.lineTo(form.map(x + w, y + h));
    path.lineTo(form.map(x + 2.0 * w / 3.0, y + h));
    path.lineTo(form.map(x + w / 3.0, y + h));
    path.lineTo(form.map(x, y + h));
    path.lineTo(form.map(x, y + 2.0 * h / 3.0));
    path.lineTo(form.map(x, y + h / 3.0));
    path.closeSubpath();
    return path;
}

// Each call starts with a full budget, so a costly search does not shorten the next one.
bool inverseMapSearch(FormCalculator &form, const QPointF &point, const QRectF &rect, QPointF &out)
{
    int budget = SearchBudget;
    return search(form, point, rect, out, budget);
}

bool inverseMapSearch(const vxGraphics &mesh, const QPointF &point, const QRectF &rect,
                      QPointF &out)
{
    const FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    if (!m)
        return false;
    FormCalculator form;
    workingCopy(*m, form);
    return inverseMapSearch(form, point, rect, out);
}

QPointF FreeMeshData::inverseMap(const QPointF &point) const
{
    FormCalculator form;
    workingCopy(*this, form);
    QPointF out;
    if (inverseMapSearch(form, point, QRectF(0, 0, 1, 1), out))
        return out;
    return QPointF(NotFound, NotFound);
}

QTransform FreeMeshData::toUnitSquareTransform(const vxGraphics &mesh)
{
    const FreeMeshData *m = fromHandle(mesh);
    return m ? m->toUnitSquareTransform() : QTransform();
}

// The tests run from the outline over the mask to the icon or the templates. The record is filled
// before the last of them, so its distance, object and transform mean something only after a true
// result.
bool FreeMeshData::hitTest(const QPointF &point, HitRecord &record)
{
    const vxGraphics edge = outline();
    if (!edge.as<CurveData>()->path().contains(point))
        return false;

    // The mask counts only when it is asked for, enabled and present; without a source picture
    // this step is passed over and the outline's answer stands.
    if ((record.kinds & MaskKind) && mask_enabled && !maskMap.isNull()) {
        const vxGraphics picture = findSourcePicture();
        if (picture) {
            // The map covers only mask_map_rect of the picture, so its corner is subtracted: with
            // the corner at (100, 50), picture pixel (130.7, 60.2) reads map pixel (30, 10).
            // Opaque white there means a miss.
            const QPointF pixel = PictData::pixelTransform(picture).map(point);
            if (!mask_map_rect.contains(pixel))
                return false;
            const QPointF local = pixel - mask_map_rect.topLeft();
            // A rectangle from a damaged file may reach far beyond the image: only pixels of the
            // image are read.
            if (local.x() >= 0.0 && local.y() >= 0.0 && local.x() < maskMap.width() &&
                local.y() < maskMap.height() &&
                maskMap.pixel(int(local.x()), int(local.y())) == 0xffffffffu)
                return false;
        }
    }

    record.distance = 0.0;
    record.object = self();
    record.transform = objectTransform;
    // Must come before the icon test, because hitsImage lays the bounding rectangle over the
    // image.
    refreshBounds();

    if (record.kinds & PictureKind) {
        // Renders leave the icon to whoever asks for it.
        if (!cachedPreviewIcon())
            makePreviewIcon();
        return cachedPreviewIcon() && hitsImage(point);
    }

    bool drawable = false;
    // One visible, unlocked strokes template is enough; a mesh with none cannot be hit through its
    // form.
    for (const vxGraphics &child : qAsConst(children)) {
        if (child && child->visible && !child->isLocked() && StrokesTemplateData::fromHandle(child))
            drawable = true;
    }
    if (!drawable)
        return false;
    FormCalculator form;
    workingCopy(*this, form);
    // With the winding rule, a part that the outline goes round twice in the same direction still
    // counts as inside.
    return formPolygon(form).containsPoint(point, Qt::WindingFill);
}

bool FreeMeshData::hitsImage(const QPointF &point) const
{
    const vxGraphics &icon = cachedPreviewIcon();
    if (!icon)
        return false;
    const QImage &image = PictData::image(icon);
    if (image.isNull())
        return false;
    QTransform toPixels;
    // Fails when the bounds have collapsed and no mapping to the image exists; that is a miss.
    if (!QTransform::quadToQuad(rectCorners(boundingRect()), rectCorners(QRectF(image.rect())),
                                toPixels))
        return false;
    const QPointF p = toPixels.map(point);
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return false;
    // The range is checked on the doubles, before the casts, so a far-off point cannot overflow an
    // int.
    const double x = std::round(p.x());
    const double y = std::round(p.y());
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return false;
    // Only fully transparent white counts as empty; every other pixel value is a hit.
    return image.pixel(int(x), int(y)) != 0x00ffffffu;
}

bool FreeMeshData::hitsImage(const vxGraphics &mesh, const QPointF &point)
{
    const FreeMeshData *m = fromHandle(mesh);
    return m && m->hitsImage(point);
}

bool FreeMeshData::nearestTemplateCurve(const QPointF &point, double &distance, double &parameter,
                                        QPointF &nearestPoint, vxGraphics &curve,
                                        vxGraphics &templ) const
{
    const QTransform toUnit = toUnitSquareTransform();
    bool invertible = false;
    const QTransform fromUnit = toUnit.inverted(&invertible);
    const QPointF pu = toUnit.map(point);
    double best = distance;
    bool found = false;

    // Children are tried last to first and a later find must be strictly nearer, so on equal
    // distance the template written last, which lies on top, keeps the hit. A transform without
    // inverse skips the templates but not the mesh curves below.
    for (int i = children.size() - 1; i >= 0 && invertible; --i) {
        const vxGraphics &child = children.at(i);
        const StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (!t || t->isLocked() || !t->visible)
            continue;
        for (const vxGraphics &candidate : ownTemplateCurves(*t)) {
            double t0 = 0.0;
            QPointF q;
            if (!hitCurve(candidate, pu, distance, t0, q) || !(distance < best))
                continue;
            // The nearest point is taken back to mesh coordinates and measured there, since the
            // unit square may be stretched unevenly: a gap of 0.1 is 10 units across a mesh 100
            // wide but 30 along a height of 300.
            const QPointF back = fromUnit.map(q);
            const double j = std::hypot(back.x() - point.x(), back.y() - point.y());
            if (j < best) {
                best = j;
                curve = candidate;
                templ = child;
                nearestPoint = back;
                parameter = t0;
                found = true;
            }
        }
    }

    // The mask and wrinkle curves lie in mesh coordinates.
    distance = best;
    // Here equality is enough, so a mask or wrinkle curve takes over from a template curve at the
    // same distance. The cleared templ tells the caller that the curve belongs to no template.
    const auto searchMeshCurve = [&](const vxGraphics &candidate) {
        double t0 = 0.0;
        QPointF q;
        if (hitCurve(candidate, point, distance, t0, q) && distance <= best) {
            best = distance;
            curve = candidate;
            templ = vxGraphics();
            nearestPoint = q;
            parameter = t0;
            found = true;
        }
    };
    for (const vxGraphics &candidate : maskCurves)
        searchMeshCurve(candidate);
    for (const vxGraphics &candidate : wrinkles)
        searchMeshCurve(candidate);
    // Reports the distance of the curve actually kept, whatever the last hitCurve call left in the
    // variable.
    distance = best;
    return found;
}

bool FreeMeshData::nearestTemplateCurve(const vxGraphics &mesh, const QPointF &point,
                                        double &distance, double &parameter, QPointF &nearestPoint,
                                        vxGraphics &curve, vxGraphics &templ)
{
    const FreeMeshData *m = fromHandle(mesh);
    return m && m->nearestTemplateCurve(point, distance, parameter, nearestPoint, curve, templ);
}

// Relies on hitSegment lowering the distance with each hit, which makes the last edge accepted the
// nearest one. The edge is cleared first, so the result speaks for this call alone.
bool FreeMeshData::nearestGridEdge(const QPointF &point, double &distance, double &parameter,
                                   QPointF &nearestPoint, vxGraphics &edge) const
{
    edge = vxGraphics();
    for (const QVector<vxGraphics> *list : {&rowEdges, &columnEdges}) {
        for (const vxGraphics &candidate : *list) {
            if (hitCurve(candidate, point, distance, parameter, nearestPoint))
                edge = candidate;
        }
    }
    return bool(edge);
}

bool FreeMeshData::nearestGridEdge(const vxGraphics &mesh, const QPointF &point, double &distance,
                                   double &parameter, QPointF &nearestPoint, vxGraphics &edge)
{
    const FreeMeshData *m = fromHandle(mesh);
    return m && m->nearestGridEdge(point, distance, parameter, nearestPoint, edge);
}
