/*
 * Keeps a group of template curves with the parameters that shape them, and turns both into the
 * group of source curves that becomes the strokes. Property setters and curve operations store a
 * change and call invalidate() at the base level; a later generate() measures the form, clears the
 * base flag and hands over to the builder chosen by type_conv. Curves enter through the editing
 * methods, readXml() or readStream(), and lose their parent when they are taken out. A strokes
 * clone is the exception: generate() copies most parameters from its source and adopts the
 * source's group, so the two share one set of curves.
 */
#include "templates/FreeStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "curves/CurveHandles.h"
#include "curves/CurveSegments.h"
#include "model/FiniteValues.h"
#include "model/ObjStreamReader.h"
#include "model/ObjectFactory.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "strokes/FormCalculator.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/TemplateFields.h"

#include <QColor>
#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <cmath>

namespace {

// A window read from a file or a panel: kept within 0 … MaxWindow, so no smoothing asks for more
// than the node lists hold.
int windowFrom(double value)
{
    qint32 out = 0;
    // A value that truncatedInt() refuses becomes window 0 instead of leaving the caller's old
    // window in place.
    if (!TemplateFields::truncatedInt(value, out))
        return 0;
    // Clamps both ends: 1500 gives 1000 and -3 gives 0.
    return std::max(0, std::min(out, FreeStrokesTemplateData::MaxWindow));
}

} // namespace

// Measuring on the form ----------------------------------------------------------------------------

QPointF UnitSquareMap::map(const QPointF &p) const
{
    // The form takes precedence; plain counts only while form is null.
    return form ? form->map(p) : plain.map(p);
}

// Measures the length as laid out on the form, not in the unit square. Points are mapped before
// the chords are summed, because plain may stretch x and y differently and no single factor could
// correct a length afterwards.
double UnitSquareMap::curveLength(const vxGraphics &curve) const
{
    if (form)
        return form->curveLength(curve);
    CurveSegments segments(curve);
    double length = 0.0;
    for (int s = 0; s < segments.count; ++s) {
        const CubicSegment &c = segments.segments.at(s);
        // Restarted at each segment's own beginning, so no chord joins two segments; a curve of 3
        // segments sums 30 chords.
        QPointF last = plain.map(c.pointAt(0.0));
        for (int k = 1; k <= 10; ++k) {
            const QPointF p = plain.map(c.pointAt(k / 10.0));
            length += QLineF(last, p).length();
            last = p;
        }
    }
    return length;
}

// The object ----------------------------------------------------------------------------------------

FreeStrokesTemplateData::FreeStrokesTemplateData()
{
    caption = QStringLiteral("Drawing");
    passMask = Invalidation::FreeCurvePasses;
    null_in_cut = 1;
    curve_cup = 0;
    thick_cup = 0;
    // A new template starts with an empty group, not a null handle. The handle is null again after
    // dispose(), which is why the other methods still test it.
    template_curves = GraphicsGroupData::create();
}

FreeStrokesTemplateData::~FreeStrokesTemplateData() = default;

GraphicsData *FreeStrokesTemplateData::newInstance() const
{
    return new FreeStrokesTemplateData;
}

vxGraphics FreeCurveStrokesTemplateData::create()
{
    return handle(new FreeCurveStrokesTemplateData);
}

FreeStrokesTemplateData *FreeStrokesTemplateData::of(const vxGraphics &object)
{
    return isFreeCurveTemplate(object) ? object.as<FreeStrokesTemplateData>() : nullptr;
}

bool FreeStrokesTemplateData::isFreeCurveTemplate(const vxGraphics &object)
{
    // The class code alone is not enough: the cast must succeed too, so of() can convert the
    // object without a further test.
    return object && object->classId() == Code &&
           dynamic_cast<FreeStrokesTemplateData *>(object.data()) != nullptr;
}

// Properties -------------------------------------------------------------------------------------

int FreeStrokesTemplateData::intProperty(quint32 id, int defaultValue) const
{
    switch (id) {
    case ParityId:
        return parity;
    case TypeConvId:
        return type_conv;
    default:
        return StrokesTemplateData::intProperty(id, defaultValue);
    }
}

void FreeStrokesTemplateData::setIntProperty(quint32 id, int value)
{
    // Both ids share the compare, store and invalidate steps below through this pointer; an id of
    // the base class returns before it is dereferenced.
    int *field = nullptr;
    switch (id) {
    case ParityId:
        field = &parity;
        break;
    case TypeConvId:
        field = &type_conv;
        break;
    default:
        StrokesTemplateData::setIntProperty(id, value);
        return;
    }
    // Writing the value already held must not invalidate, or a panel that writes back what it
    // shows would cause a needless generation.
    if (*field == value)
        return;
    *field = value;
    invalidate(Invalidation::BaseLevel);
}

bool FreeStrokesTemplateData::boolProperty(quint32 id, bool defaultValue) const
{
    if (id == ExpandCurvesId)
        return is_expand_curves;
    return StrokesTemplateData::boolProperty(id, defaultValue);
}

void FreeStrokesTemplateData::setBoolProperty(quint32 id, bool value)
{
    if (id != ExpandCurvesId) {
        StrokesTemplateData::setBoolProperty(id, value);
        return;
    }
    if (is_expand_curves == value)
        return;
    is_expand_curves = value;
    invalidate(Invalidation::BaseLevel);
}

double FreeStrokesTemplateData::doubleProperty(quint32 id, double defaultValue) const
{
    switch (id) {
    case IntervalId:
        // The field is in points while the property is in millimetres: the default 2.83 reads as
        // 1.
        return interval / PointsPerMm;
    case VertDispId:
        return vert_disp;
    case SmoothnessId:
        return smoothness;
    case AveraningId:
        return averaning_;
    case ShearId:
        return shear;
    default:
        return StrokesTemplateData::doubleProperty(id, defaultValue);
    }
}

void FreeStrokesTemplateData::setDoubleProperty(quint32 id, double value)
{
    switch (id) {
    case IntervalId: {
        // No spacing is not a spacing. The comparison is made in millimetres, the unit the
        // panel shows, so writing back the value shown changes nothing.
        if (!(value > 0.0) || !std::isfinite(value) || interval / PointsPerMm == value)
            return;
        // The reverse of doubleProperty(): 2 mm is stored as 5.66 points.
        interval = value * PointsPerMm;
        break;
    }
    case VertDispId:
        // A NaN never equals the stored value, so the equality test alone would let it through
        // into the field and the signature sum.
        if (vert_disp == value || !std::isfinite(value))
            return;
        vert_disp = value;
        break;
    case ShearId:
        if (shear == value || !std::isfinite(value))
            return;
        shear = value;
        break;
    case SmoothnessId: {
        // Compared after clamping: with smoothness at 1000, a request for 1500 also gives 1000 and
        // invalidates nothing.
        const int w = windowFrom(value);
        if (w == smoothness)
            return;
        smoothness = w;
        break;
    }
    case AveraningId: {
        const int w = windowFrom(value);
        if (w == averaning_)
            return;
        averaning_ = w;
        break;
    }
    default:
        StrokesTemplateData::setDoubleProperty(id, value);
        return;
    }
    invalidate(Invalidation::BaseLevel);
}

void FreeStrokesTemplateData::setTypeConv(int value)
{
    // Invalidates even if the value stays the same, unlike setIntProperty() with TypeConvId.
    type_conv = value;
    invalidate(Invalidation::BaseLevel);
}

void FreeStrokesTemplateData::setAveraning(const vxGraphics &object, double value)
{
    // Goes through setDoubleProperty(), so the value is clamped to the window range; an object
    // that is no free template is left untouched.
    if (FreeStrokesTemplateData *t = of(object))
        t->setDoubleProperty(AveraningId, value);
}

QList<int> FreeStrokesTemplateData::propertyIds() const
{
    QList<int> ids = StrokesTemplateData::propertyIds();
    // For a clone, the ids hidden below are the parameters that generate() overwrites from the
    // source, so an edit to them would not last. VertDispId and ParityId are not copied and stay
    // listed: a clone with type_conv 2 adds just ParityId to the base class's ids.
    const bool clone = is_clone_strokes;
    if (!clone)
        ids << int(TypeConvId);
    switch (type_conv) {
    case 0:
        if (!clone)
            ids << int(IntervalId);
        break;
    case 1:
        if (!clone)
            ids << int(IntervalId) << int(ExpandCurvesId) << int(SmoothnessId) << int(ShearId);
        ids << int(VertDispId);
        break;
    case 2:
        if (!clone)
            ids << int(IntervalId);
        ids << int(ParityId);
        if (!clone)
            ids << int(AveraningId) << int(ExpandCurvesId);
        break;
    case 3:
    case 4:
    case 5:
        if (!clone)
            ids << int(IntervalId);
        ids << int(VertDispId);
        break;
    default:
        break;
    }
    return ids;
}

quint64 FreeStrokesTemplateData::parameterSignature() const
{
    // The product wraps in 32 bits on purpose: signatures written by earlier versions match.
    const quint32 typePart = quint32((quint32(classId()) * 10u + quint32(averaning_)) * 10000000u);
    // Weighted sum of the parameters on top of the type part. With the constructor's values
    // smoothness adds 50 and interval 2.83, and the final cast drops the fraction: the result is
    // typePart plus 52. Changing a weight changes the signatures compared with those in existing
    // files.
    const double sum = double(typePart) + vert_disp * 1e6 + shear * 1e4 + type_conv * 1000.0 +
                       parity * 200.0 + thick_cup * 110.0 + curve_cup * 100.0 +
                       smoothness * 10.0 + interval;
    // Just under the largest qint64, about 9.22e18. Converting a double beyond that range is
    // undefined in C++, so such sums fall back to the type part; the negated test sends a NaN the
    // same way.
    constexpr double limit = 9.2e18;
    if (!(sum > -limit && sum < limit))
        return typePart;
    // Goes through qint64 because a negative sum, possible with a negative vert_disp or shear,
    // cannot be converted directly to an unsigned type in a defined way.
    return quint64(qint64(sum));
}

// Update protocol: the template curves go through it with the template ----------------------------

bool FreeStrokesTemplateData::update()
{
    bool changed = StrokesTemplateData::update();
    if (template_curves) {
        const quint8 state = template_curves->updateState;
        // A clean group is updated and its result recorded. A group already marked changed ends as
        // updated whatever update() returns. In any other state it is not updated again, which
        // matters when a clone and its source reach the same group.
        if (state == UpdateClean) {
            template_curves->updateState =
                template_curves->update() ? UpdateUpdated : UpdateUnchanged;
        } else if (state == UpdateChanged) {
            template_curves->update();
            template_curves->updateState = UpdateUpdated;
        }
        // Reads the recorded state instead of a return value, so a shared group that was updated
        // through the other template still counts as a change here.
        changed = changed || template_curves->updateState == UpdateUpdated;
    }
    return changed;
}

void FreeStrokesTemplateData::postUpdate()
{
    StrokesTemplateData::postUpdate();
    postUpdateObject(template_curves);
}

void FreeStrokesTemplateData::endUpdate()
{
    StrokesTemplateData::endUpdate();
    if (template_curves && template_curves->updateState != 1)
        endUpdateObject(template_curves);
}

void FreeStrokesTemplateData::dispose()
{
    // A strokes clone shares its source's curves: they are the source's to dispose.
    const FreeStrokesTemplateData *source = is_clone_strokes ? of(SourceStrokes) : nullptr;
    const bool shared = source && source->template_curves == template_curves;
    if (template_curves && !shared)
        template_curves->dispose();
    // The handle is dropped whether or not the curves were disposed, so a second call finds no
    // curves to dispose.
    template_curves = vxGraphics();
    StrokesTemplateData::dispose();
}

void FreeStrokesTemplateData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    StrokesTemplateData::forEachOwned(visit);
    // Passed on even when the handle is null, as it is after dispose(), so a visitor has to accept
    // a null object.
    visit(template_curves);
}

// Template curves ------------------------------------------------------------------------------------

QVector<vxGraphics> FreeStrokesTemplateData::templateCurveList() const
{
    const GraphicsGroupData *group = groupOf(template_curves);
    // A handle that holds no group gives an empty list, so callers can loop without a test of
    // their own.
    return group ? group->childList() : QVector<vxGraphics>();
}

QVector<vxGraphics> FreeStrokesTemplateData::usableCurves() const
{
    QVector<vxGraphics> out;
    for (const vxGraphics &curve : templateCurveList()) {
        CurveData *c = curveOf(curve);
        if (!c || c->nodeCount() < 2)
            continue;
        // A node that is no number has no place on the form: the curve is left out whole.
        bool finite = true;
        for (const CurveNode &node : qAsConst(c->nodes)) {
            if (!isFinite(node.point())) {
                finite = false;
                break;
            }
        }
        if (!finite)
            continue;
        // A negative segmentCount is treated as not yet computed; it is refreshed here so that the
        // generators get curves whose segments are ready.
        if (c->segmentCount < 0)
            c->refresh();
        out.append(curve);
    }
    return out;
}

void FreeStrokesTemplateData::addTemplateCurve(const vxGraphics &curve)
{
    CurveData *c = curveOf(curve);
    if (!c || c->nodeCount() < 2)
        return;
    if (!template_curves)
        template_curves = GraphicsGroupData::create();
    groupOf(template_curves)->append(curve);
    // Only this single add recolours the curve; addTemplateCurves() and insertTemplateCurve() keep
    // its pen.
    c->setPenColor(Qt::red);
    GraphicsBaseData::setParent(curve, handle(this));
    invalidate(Invalidation::BaseLevel);
}

void FreeStrokesTemplateData::addTemplateCurves(const QVector<vxGraphics> &list)
{
    if (!template_curves)
        template_curves = GraphicsGroupData::create();
    GraphicsGroupData *group = groupOf(template_curves);
    // A curve under two nodes is no template curve: it alone is skipped, the rest go in and one
    // invalidation covers them.
    bool added = false;
    for (const vxGraphics &curve : list) {
        CurveData *c = curveOf(curve);
        if (!c || c->nodeCount() < 2)
            continue;
        group->append(curve);
        GraphicsBaseData::setParent(curve, handle(this));
        added = true;
    }
    if (added)
        invalidate(Invalidation::BaseLevel);
}

// Out-of-range indices are clamped to the ends: with three curves, -1 inserts at the front, 3 or
// more appends, and 1 goes between the first and second. Node counts are not checked here;
// usableCurves() leaves out short curves when strokes are generated.
void FreeStrokesTemplateData::insertTemplateCurve(int index, const vxGraphics &curve)
{
    if (!curve)
        return;
    if (!template_curves)
        template_curves = GraphicsGroupData::create();
    GraphicsGroupData *group = groupOf(template_curves);
    if (index < 0)
        group->insert(0, curve);
    else if (index >= group->childCount())
        group->append(curve);
    else
        group->insert(index, curve);
    GraphicsBaseData::setParent(curve, handle(this));
    invalidate(Invalidation::BaseLevel);
}

void FreeStrokesTemplateData::removeTemplateCurve(const vxGraphics &curve)
{
    GraphicsGroupData *group = groupOf(template_curves);
    // The parent is cleared only after remove() succeeds, so a curve that belongs elsewhere keeps
    // its own parent.
    if (!group || !curve || !group->remove(curve))
        return;
    GraphicsBaseData::setParent(curve, vxGraphics());
    invalidate(Invalidation::BaseLevel);
}

void FreeStrokesTemplateData::clearTemplateCurves()
{
    GraphicsGroupData *group = groupOf(template_curves);
    if (!group)
        return;
    while (group->childCount() > 0) {
        // Fetched before the removal, because afterwards the index no longer leads to this curve
        // and its parent could not be cleared.
        const vxGraphics curve = group->childAt(0);
        group->removeAt(0);
        GraphicsBaseData::setParent(curve, vxGraphics());
        invalidate(Invalidation::BaseLevel);
    }
}

bool FreeStrokesTemplateData::dropDegenerateCurves()
{
    GraphicsGroupData *group = groupOf(template_curves);
    if (!group)
        return false;
    bool removed = false;
    // Runs from the back so that a removal does not shift the entries still to be visited.
    for (int i = group->childCount() - 1; i >= 0; --i) {
        const vxGraphics entry = group->childAt(i);
        const CurveData *c = curveOf(entry);
        // curveOf() giving null covers empty entries and objects that are no curves, so those are
        // dropped as well.
        if (c && c->nodeCount() >= 2)
            continue;
        group->removeAt(i);
        if (entry)
            GraphicsBaseData::setParent(entry, vxGraphics());
        removed = true;
    }
    if (removed)
        invalidate(Invalidation::BaseLevel);
    return removed;
}

void FreeStrokesTemplateData::parentCurves()
{
    for (const vxGraphics &curve : templateCurveList()) {
        if (curve)
            GraphicsBaseData::setParent(curve, handle(this));
    }
}

void FreeStrokesTemplateData::setTemplateCurves(const QVector<vxGraphics> &list)
{
    if (!template_curves)
        template_curves = GraphicsGroupData::create();
    // Appends to what the group already holds. A caller that wants only this list has to call
    // clearTemplateCurves() first.
    groupOf(template_curves)->append(list);
    dropDegenerateCurves();
    parentCurves();
    invalidate(Invalidation::BaseLevel);
    is_imported = true;
}

void FreeStrokesTemplateData::setTemplateCurvesGroup(const vxGraphics &group)
{
    if (!groupOf(group))
        return;
    // Adopts the group itself, not a copy, so a clone and its source then hold the same curves and
    // the dropping below affects both. Parents are deliberately not set here: curves of a source
    // keep the parent they have.
    template_curves = group;
    dropDegenerateCurves();
    invalidate(Invalidation::BaseLevel);
}

// Chains -------------------------------------------------------------------------------------------

namespace {

QPointF startOf(const vxGraphics &curve)
{
    const CurveData *c = curveOf(curve);
    // A missing or empty curve counts as starting at the origin, so it still takes part in the
    // distance comparisons.
    return c && !c->nodes.isEmpty() ? c->nodes.first().point() : QPointF();
}

} // namespace

// Grows a chain from the first curve at both ends, each round taking the curve whose start point
// is nearest to an end. Starts at x = 5, 1, 6, 9, 4 develop as 5 6, then 4 5 6, then 1 4 5 6 9,
// the last round adding one curve on each side.
void FreeStrokesTemplateData::orderCurvesChain(QVector<vxGraphics> &list)
{
    if (list.size() <= 2)
        return;
    QVector<vxGraphics> rest = list;
    vxGraphics front = rest.takeFirst();
    // Both ends are the same curve in the first round, so both searches find the same neighbour
    // and it goes to the back.
    vxGraphics back = front;
    QVector<vxGraphics> result{front};
    while (!rest.isEmpty()) {
        const QPointF f = startOf(front);
        const QPointF b = startOf(back);
        int nearFront = -1;
        int nearBack = -1;
        double bestFront = 1e10;
        double bestBack = 1e10;
        for (int i = 0; i < rest.size(); ++i) {
            const QPointF p = startOf(rest.at(i));
            const double df = QLineF(f, p).length();
            const double db = QLineF(b, p).length();
            // Strictly less, so of equally near curves the earlier one in the list wins. A NaN
            // distance fails the test and is never chosen.
            if (df < bestFront) {
                bestFront = df;
                nearFront = i;
            }
            if (db < bestBack) {
                bestBack = db;
                nearBack = i;
            }
        }
        // Curves that no end finds (distances beyond 1e10 or not numbers) keep their order
        // after the chain: none is lost.
        if (nearFront < 0 && nearBack < 0) {
            result += rest;
            break;
        }
        // Only one curve can be placed in this round: either both ends want the same one, or one
        // end found none. It joins the nearer end, and a tie goes to the back.
        if (nearFront < 0 || nearBack < 0 || nearFront == nearBack) {
            const int i = nearFront >= 0 ? nearFront : nearBack;
            const vxGraphics curve = rest.takeAt(i);
            const QPointF p = startOf(curve);
            if (nearFront >= 0 && QLineF(f, p).length() < QLineF(b, p).length()) {
                front = curve;
                result.prepend(curve);
            } else {
                back = curve;
                result.append(curve);
            }
            continue;
        }
        const vxGraphics newFront = rest.at(nearFront);
        const vxGraphics newBack = rest.at(nearBack);
        // The higher index goes first so the lower one stays valid; both curves were fetched above
        // for the same reason.
        rest.removeAt(std::max(nearFront, nearBack));
        rest.removeAt(std::min(nearFront, nearBack));
        front = newFront;
        back = newBack;
        result.prepend(newFront);
        result.append(newBack);
    }
    list = result;
}

// Stroke mask ---------------------------------------------------------------------------------------

QList<vxGraphics> FreeStrokesTemplateData::strokeMaskCurves() const
{
    if (!dynamicProperty("__strokes_mask").toBool())
        return {};
    QVector<vxGraphics> chain = usableCurves();
    if (chain.isEmpty())
        return {};
    // The band is drawn on the page: without the form of a free mesh there is no page place.
    const vxGraphics mesh = parent();
    // The free mesh is its own form.
    FormCalculator *form = mesh ? dynamic_cast<FormCalculator *>(mesh.data()) : nullptr;
    if (!form)
        return {};
    // Ordered first so that the first and last entries are the outer curves of the set, which
    // bound the band.
    orderCurvesChain(chain);
    const CurveData *a = curveOf(chain.first());
    const CurveData *b = curveOf(chain.last());
    CurveNodeList nodes;
    nodes.reserve(a->nodeCount() + b->nodeCount());
    auto add = [&](const CurveNode &node) {
        CurveNode mapped = node;
        mapped.setPoint(form->map(node.point()));
        mapped.state &= 7;
        nodes.append(mapped);
    };
    // The last curve is walked backwards and the first forwards, so the outline runs round the
    // band. If both run left to right, it goes right to left along one and returns along the
    // other; walking both forwards would make the connecting edges cross.
    for (int i = b->nodeCount() - 1; i >= 0; --i)
        add(b->nodes.at(i));
    for (const CurveNode &node : a->nodes)
        add(node);
    return {CurveData::fromNodes(nodes, false, Qt::black, QColor(0, 0, 0, 0))};
}

// Files --------------------------------------------------------------------------------------------

void FreeStrokesTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                       XmlIoContext *context)
{
    StrokesTemplateData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("averaning"), averaning_);
    element.setAttribute(QStringLiteral("is_imported"), is_imported ? 1 : 0);
    // Stored in points, not in the millimetres that doubleProperty() reports.
    element.setAttribute(QStringLiteral("interval"), interval);
    element.setAttribute(QStringLiteral("parity"), parity);
    element.setAttribute(QStringLiteral("vert_disp"), vert_disp);
    element.setAttribute(QStringLiteral("type_conv"), type_conv);
    element.setAttribute(QStringLiteral("is_expand_curves"), is_expand_curves ? 1 : 0);
    element.setAttribute(QStringLiteral("smoothness"), smoothness);
    element.setAttribute(QStringLiteral("shear"), shear);
    if (dynamicProperty("__strokes_mask").toBool())
        element.setAttribute(QStringLiteral("strokes_mask"), 1);
    const GraphicsGroupData *group = groupOf(template_curves);
    // Without a context the curves are written. An empty group is left out, which is harmless
    // because readXml() makes one when none is read.
    if (group && group->childCount() > 0 && (!context || context->writeTemplateCurves)) {
        QDomElement curves;
        writeGraphicsObject(template_curves, curves, QStringLiteral("TemplateCurves"), document,
                            context);
        element.appendChild(curves);
    }
}

bool FreeStrokesTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!StrokesTemplateData::readXml(element, context))
        return false;
    using TemplateFields::readDouble;
    using TemplateFields::readInt;
    averaning_ = windowFrom(readInt(element, "averaning", 0));
    is_imported = readInt(element, "is_imported", 0) != 0;
    interval = readDouble(element, "interval", DefaultInterval);
    // Written as a negation so that a NaN also falls back to the default.
    if (!(interval > 0.0))
        interval = DefaultInterval;
    parity = readInt(element, "parity", 0);
    vert_disp = readDouble(element, "vert_disp", 0.0);
    type_conv = readInt(element, "type_conv", 0);
    is_expand_curves = readInt(element, "is_expand_curves", 0) != 0;
    // A file without this attribute gets a window of 1, not the 5 a new template starts with.
    smoothness = windowFrom(readInt(element, "smoothness", 1));
    // Written as a double, so read as one: a fractional shear keeps its fraction.
    shear = readDouble(element, "shear", 0.0);
    setDynamicProperty("__strokes_mask", readInt(element, "strokes_mask", 0) != 0);

    const QDomElement curves = element.firstChildElement(QStringLiteral("TemplateCurves"));
    if (!curves.isNull()) {
        // The flag is zero only while the curves are read and is then put back, so the rest of the
        // document is read with the caller's setting.
        const quint8 reread = context ? context->rereadReferenced : 0;
        if (context)
            context->rereadReferenced = 0;
        const vxGraphics read = readGraphicsObject(curves, context);
        if (context)
            context->rereadReferenced = reread;
        // Anything but a group is ignored and the template keeps the group it had.
        if (groupOf(read))
            template_curves = read;
    }
    if (!template_curves)
        template_curves = GraphicsGroupData::create();
    // A clone's curves may belong to its source, so it neither drops any nor makes itself their
    // parent.
    if (!is_clone_strokes) {
        dropDegenerateCurves();
        parentCurves();
    }
    invalidate(Invalidation::BaseLevel);
    return true;
}

bool FreeStrokesTemplateData::readStream(ObjStreamReader &reader)
{
    if (!StrokesTemplateData::readStream(reader))
        return false;
    quint8 dotted = 0;
    quint8 width = 0;
    // Fields follow one another in the stream without names, so the order of the reads in this
    // method is the format itself. A failed read stops it at once and leaves the fields already
    // assigned as they are.
    if (!reader.readByte(dotted) || !reader.readByte(width))
        return false;
    enbl_dotted = dotted != 0;
    enbl_width = width != 0;
    // Streams up to this version carry the source curves at this point; for later ones no object
    // may be read here, or everything after it would shift.
    if (reader.version() <= 104002) {
        vxGraphics group;
        if (!reader.readObject(group))
            return false;
        if (groupOf(group))
            source_curves = group;
    }
    if (GraphicsGroupData *sources = groupOf(source_curves)) {
        GraphicsBaseData::setParent(source_curves, handle(this));
        if (!template_curves)
            template_curves = GraphicsGroupData::create();
        // The same curve objects go into the template group, not copies, so both groups then refer
        // to them. Entries that are no curves are skipped.
        for (const vxGraphics &curve : sources->childList()) {
            if (isCurve(curve))
                groupOf(template_curves)->append(curve);
        }
    }
    dropDegenerateCurves();
    parentCurves();
    qint32 colorMode = 0;
    qint32 mask = 0;
    quint8 invert = 0;
    qint32 channelMode = 0;
    if (!reader.readInt(colorMode) || !reader.readInt(mask) || !reader.readByte(invert) ||
        !reader.readInt(channelMode) || !reader.skipBytes(3))
        return false;
    // A mode outside the known range leaves the current one in place instead of failing the read.
    if (colorMode >= 0 && colorMode <= 3)
        color_mode = colorMode;
    // The bits are kept as they are: a stored -1 becomes a mask with all 32 bits set.
    channel_mask = quint32(mask);
    channel_invert = invert != 0;
    if (channelMode >= 0 && channelMode <= 2)
        channel_mode = channelMode;
    return true;
}

bool FreeCurveStrokesTemplateData::readStream(ObjStreamReader &reader)
{
    // The four extra bytes follow the base data, so they are skipped only once that has been read
    // in full.
    return FreeStrokesTemplateData::readStream(reader) && reader.skipBytes(4);
}

// Generation -----------------------------------------------------------------------------------------

double FreeStrokesTemplateData::workingInterval() const
{
    // Needed although readXml() checks the interval: an infinite value passes the test there and
    // is caught here.
    return interval > 0.0 && std::isfinite(interval) ? interval : DefaultInterval;
}

void FreeStrokesTemplateData::generate(StrokesRenderContext &context)
{
    UnitSquareMap map;
    map.form = context.form;
    QRectF rect;
    if (map.form) {
        const QPointF c[4] = {map.form->map(0.0, 0.0), map.form->map(1.0, 0.0),
                              map.form->map(1.0, 1.0), map.form->map(0.0, 1.0)};
        // Bounding box of the four mapped corners alone; a form whose edges bulge between the
        // corners can reach outside it.
        double x0 = c[0].x(), x1 = c[0].x(), y0 = c[0].y(), y1 = c[0].y();
        for (const QPointF &p : c) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        rect = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    } else {
        rect = template_rect;
        const QPolygonF unit(QRectF(0, 0, 1, 1));
        QPolygonF target;
        // Corners are listed in the same order as in from below, because quadToQuad() pairs them
        // by position. For a rect at (10, 20) sized 100 by 50, the unit point (0.5, 0.5) lands on
        // (60, 45).
        target << rect.topLeft() << rect.topRight() << rect.bottomRight() << rect.bottomLeft();
        QPolygonF from;
        from << QPointF(0, 0) << QPointF(1, 0) << QPointF(1, 1) << QPointF(0, 1);
        if (!QTransform::quadToQuad(from, target, map.plain))
            map.plain = QTransform();
    }
    // Cleared before the work starts, not after, so that an edit made during the pass raises it
    // again and is not lost.
    baseDirty = false;
    // The later stages build on the base strokes, so all of them are marked for renewal too.
    basreliefDirty = continuityDirty = thicknessDirty = colorDirty = true;
    template_rect = rect;

    if (is_clone_strokes) {
        if (const FreeStrokesTemplateData *source = of(SourceStrokes)) {
            averaning_ = source->averaning_;
            is_imported = source->is_imported;
            interval = source->interval;
            type_conv = source->type_conv;
            is_expand_curves = source->is_expand_curves;
            smoothness = source->smoothness;
            shear = source->shear;
            // Skipped once the group is shared, otherwise every pass would adopt it and invalidate
            // again.
            if (source->template_curves && source->template_curves != template_curves)
                setTemplateCurvesGroup(source->template_curves);
            // Adopting the group above called invalidate(), which would leave the clone marked
            // dirty by its own generation.
            baseDirty = false;
        }
    }
    if (!source_curves)
        source_curves = GraphicsGroupData::create();

    switch (type_conv) {
    case 0:
        buildStrokesFromCurves(false);
        break;
    case 1:
        buildMorphStrokes(rect, map);
        break;
    case 2:
        buildFlowStrokes(rect, map);
        break;
    case 3:
    case 4:
    case 5: {
        // With a form the context supplies the way back to the unit square; without one it is the
        // inverse of the plain map set up above.
        QTransform toUnit = context.unitSquareTransform;
        if (!map.form)
            toUnit = map.plain.inverted();
        buildContourStrokes(rect, map, toUnit);
        break;
    }
    // An unknown type_conv builds nothing and leaves the source curves as they were.
    default:
        break;
    }
}

void FreeStrokesTemplateData::buildStrokesFromCurves(bool keep)
{
    if (!source_curves)
        source_curves = GraphicsGroupData::create();
    GraphicsGroupData *group = groupOf(source_curves);
    // Taken before the group is cleared, so the strokes at matching indices can be reused.
    const QVector<vxGraphics> existing = group->childList();
    QVector<vxGraphics> strokes;
    // With keep, i counts through all template entries, unusable ones included; without it, only
    // through the usable curves.
    const QVector<vxGraphics> curves = keep ? templateCurveList() : usableCurves();
    for (int i = 0; i < curves.size(); ++i) {
        const CurveData *templ = curveOf(curves.at(i));
        if (!templ)
            continue;
        const double allocation = templ->allocation_t;
        vxGraphics stroke;
        if (i < existing.size() && isCurve(existing.at(i))) {
            stroke = existing.at(i);
            CurveData *s = stroke.as<CurveData>();
            if (s->segmentCount < 0)
                s->refresh();
            const double S = s->segmentCount;
            IntervalSet &set = CurveData::intervalSet(stroke, 0);
            // Takes out everything past the last segment: with 3 segments, the range 3 to 999999.
            // The bounds are swapped for huge curves so the lower one always comes first.
            if (S >= 999999)
                intervalsSubtract(set, 999999, S);
            else
                intervalsSubtract(set, S, 999999);
        } else {
            stroke = copyCurve(curves.at(i));
        }
        stroke.as<CurveData>()->allocation_t = allocation;
        stroke->markChanged();
        strokes.append(stroke);
    }
    // With keep the group's membership stays as it is: reused strokes have been updated in place,
    // and copies made above are discarded.
    if (keep)
        return;
    group->clear();
    group->append(strokes);
}

// Copies ---------------------------------------------------------------------------------------------

vxGraphics cloneViaXml(const vxGraphics &object)
{
    if (!object)
        return vxGraphics();
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("ClipboardData"));
    document.appendChild(root);
    XmlIoContext writeContext;
    writeContext.compressCurves = 0;
    writeContext.writeRendered = 0;
    writeContext.writePictures = 0;
    writeContext.writePreviewIcons = 0;
    writeContext.rereadReferenced = 0;
    writeContext.writeTemplateCurves = 0;
    writeContext.skipPluginData = 0;
    QDomElement element;
    writeGraphicsObject(object, element, typeNameOf(object), document, &writeContext);
    root.appendChild(element);
    // A fresh context, so the options switched off for writing do not carry over to reading.
    XmlIoContext readContext;
    return readGraphicsObject(element, &readContext);
}
