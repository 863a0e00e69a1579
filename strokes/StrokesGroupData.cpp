/*
 * Holds a group of stroke templates with the mask, source picture, wrinkle curves and multipliers
 * they share, and works out what must be redone when one of these changes. A change travels down
 * to the templates as an invalidation level, while the object numbers of touched templates gather
 * in dirtyChildSet, the same numbers that key the display lists. The mask setters write the mask
 * fields under maskLock and raise maskDirty, which postUpdate() turns into mask_changed before it
 * rebuilds the mask picture. Two readers, XML and the older stream, restore the group, and both
 * throw out children that are not templates because the loops here expect templates.
 */
#include "strokes/StrokesGroupData.h"

#include "curves/CurveData.h"
#include "curves/GraphFuncData.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/MaskGraphGroupData.h"
#include "model/ObjStreamReader.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "strokes/PropertyIds.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <cmath>

using namespace Invalidation;

// The curve group exists from the start, so it can be used before a mask is set; setMaskPicture()
// may later put another handle, even a null one, in its place.
MaskData::MaskData() : maskCurvesGroup(MaskGraphGroupData::create()) {}
MaskData::~MaskData() = default;

StrokesGroupData::StrokesGroupData() = default;

// Covers a group that is destroyed without dispose() having run, which releases the display lists
// too.
StrokesGroupData::~StrokesGroupData()
{
    deleteAllDisplayLists();
}

vxGraphics StrokesGroupData::create()
{
    return vxGraphics(new StrokesGroupData);
}

// Gives null for a handle outside the strokes group family; sourcePicture() relies on that to
// answer with a null handle.
StrokesGroupData *StrokesGroupData::fromHandle(const vxGraphics &object)
{
    return familyMember<StrokesGroupData>(object, ClassIds::StrokesGroupFamily);
}

// The index must lie within children, since QVector::at() does not tolerate one outside. The
// result can still be null, so the loops that use this test it.
StrokesTemplateData *StrokesGroupData::templateAt(int index) const
{
    return StrokesTemplateData::fromHandle(children.at(index));
}

// Stops at the first template that passes, and answers false for a group without templates. The
// test is a plain function pointer, so a lambda given here must not capture anything.
bool StrokesGroupData::anyTemplate(bool (*test)(const StrokesTemplateData &)) const
{
    for (const vxGraphics &child : children) {
        const StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (t && test(*t))
            return true;
    }
    return false;
}

// Children --------------------------------------------------------------------------------------

void StrokesGroupData::adoptTemplate(const vxGraphics &child)
{
    // Not tested for null, because insertChild() and appendChild() let only templates through; a
    // new caller has to make the same check first.
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
    t->invalidate(BaseLevel);
    // A template without an object number gets one here, since the dirty set and the display lists
    // know their templates by number alone.
    dirtyChildSet.insert(t->ensureObjectId());
    rebuildDrawing = true;
}

// Anything that is not a template is turned away without a report, so a caller must not assume
// that the group has grown.
void StrokesGroupData::insertChild(int index, const vxGraphics &child)
{
    // The render and the drawing treat every child as a template.
    if (!StrokesTemplateData::fromHandle(child))
        return;
    GraphicsGroupData::insertChild(index, child);
    adoptTemplate(child);
}

void StrokesGroupData::appendChild(const vxGraphics &child)
{
    if (!StrokesTemplateData::fromHandle(child))
        return;
    GraphicsGroupData::appendChild(child);
    adoptTemplate(child);
}

void StrokesGroupData::removeChild(const vxGraphics &child)
{
    GraphicsGroupData::removeChild(child);
    if (!child)
        return;
    // The display list and the dirty mark go with the child, so neither stays behind under the
    // number of a template that has left the group.
    const quint32 key = child->ensureObjectId();
    deleteDisplayList(key);
    dirtyChildSet.remove(key);
}

// With `clone` the group receives copies and the caller's objects stay out of it; without, the
// very objects passed in become children.
void StrokesGroupData::addTemplates(const QVector<vxGraphics> &templates, bool clone)
{
    for (const vxGraphics &t : templates)
        appendChild(clone ? cloneObject(t) : t);
}

// The new template takes the position of the old one, so the order of the children is kept:
// replacing B by N in A, B, C finds index 1, leaves A, C after the removal and gives A, N, C after
// the insertion. When the old template is null or not a child, the new one goes to the end.
void StrokesGroupData::replaceTemplate(const vxGraphics &newTemplate, const vxGraphics &oldTemplate)
{
    const int index = oldTemplate ? children.indexOf(oldTemplate) : -1;
    if (index >= 0) {
        GraphicsGroupData::removeChild(oldTemplate);
        insertChild(index, newTemplate);
    } else {
        appendChild(newTemplate);
    }
    if (StrokesTemplateData *t = StrokesTemplateData::fromHandle(newTemplate)) {
        t->caption = defaultCaption(t->classId());
        t->markChanged();
    }
    // The removal above calls the base class directly and so bypasses this class's removeChild();
    // the old template's display list and dirty mark therefore have to be dropped here.
    if (oldTemplate) {
        const quint32 oldKey = oldTemplate->ensureObjectId();
        deleteDisplayList(oldKey);
        dirtyChildSet.remove(oldKey);
    }
    rebuildDrawing = true;
    for (int i = 0; i < children.size(); ++i) {
        StrokesTemplateData *t = templateAt(i);
        // Looks for clone templates that take their strokes from the one just replaced. The test
        // for a null `oldTemplate` matters: without it, a clone with no source would compare equal
        // to a null handle and be given the new template as its source.
        if (!t || !t->is_clone_strokes || t->sourceStrokes() != oldTemplate || !oldTemplate)
            continue;
        // When the new template is null or is refused as a source, the clone is left with no
        // source, not with one that has been replaced.
        if (!newTemplate || !t->setSourceStrokes(newTemplate)) {
            t->setSourceStrokes(vxGraphics());
        }
        dirtyChildSet.insert(t->ensureObjectId());
    }
}

void StrokesGroupData::removeAllTemplates()
{
    // Walks a copy, because each removal changes `children` and would upset a loop running over
    // it.
    const QVector<vxGraphics> list = children;
    for (const vxGraphics &child : list) {
        if (child) {
            const quint32 key = child->ensureObjectId();
            deleteDisplayList(key);
            dirtyChildSet.remove(key);
        }
        GraphicsGroupData::removeChild(child);
    }
    invalidate(BaseLevel);
}

// Empties the templates' strokes and makes no new ones here; that is left to a later render.
void StrokesGroupData::regenerateTemplates()
{
    for (int i = 0; i < children.size(); ++i) {
        if (StrokesTemplateData *t = templateAt(i))
            t->clearStrokes();
    }
}

// The group is marked changed even when it holds no template. Callers that change mask fields
// release maskLock before coming here, so the lock is not held while the templates are walked.
void StrokesGroupData::invalidate(int level)
{
    for (int i = 0; i < children.size(); ++i) {
        if (StrokesTemplateData *t = templateAt(i))
            t->invalidate(level);
    }
    markChanged();
}

// Goes further than the mask setters: besides the invalidation, it puts the number of every child
// into dirtyChildSet.
void StrokesGroupData::maskChanged()
{
    invalidate(ContinuityLevel);
    indexChildren();
}

// Setters ---------------------------------------------------------------------------------------

void StrokesGroupData::setIntervalMul(double value)
{
    // Setting the value already held costs nothing; a real change invalidates at BaseLevel, as
    // adopting a template or changing the source picture does. The thickness and rotation setters
    // follow the same pattern.
    if (interval_mul == value)
        return;
    interval_mul = value;
    invalidate(BaseLevel);
}

void StrokesGroupData::setThicknessMul(double value)
{
    if (thickness_mul == value)
        return;
    thickness_mul = value;
    invalidate(BaseLevel);
}

void StrokesGroupData::setRotationMul(double value)
{
    if (rotation_mul == value)
        return;
    rotation_mul = value;
    invalidate(BaseLevel);
}

void StrokesGroupData::setMaskEnabled(bool enabled)
{
    {
        // The inner block ends the lock before invalidate() is called, and the early return
        // releases it as well. The flags are raised in the same locked step as the value, so
        // another holder of the lock cannot see the new value with an old maskDirty.
        std::unique_lock<std::mutex> locker(maskLock);
        if (mask_enabled == enabled)
            return;
        mask_enabled = enabled;
        maskDirty = true;
        mask_changed = true;
    }
    invalidate(ContinuityLevel);
}

void StrokesGroupData::setMaskMap(const QImage &image, const QRectF &rect)
{
    {
        std::unique_lock<std::mutex> locker(maskLock);
        // The rectangle is compared first because it is cheap; comparing two images can mean going
        // through all their pixels.
        if (rect == mask_map_rect && image == maskMap)
            return;
        maskMap = image;
        mask_map_rect = rect;
        maskDirty = true;
        mask_changed = true;
    }
    invalidate(ContinuityLevel);
}

void StrokesGroupData::setMaskMapImage(const QImage &image)
{
    {
        std::unique_lock<std::mutex> locker(maskLock);
        maskMap = image;
        // The rectangle follows the picture's own size, so a 640 by 480 image covers (0, 0) to
        // (640, 480). Unlike setMaskMap(), this does not compare with the old map, so setting the
        // same image again still invalidates.
        mask_map_rect = QRectF(image.rect());
        maskDirty = true;
        mask_changed = true;
    }
    invalidate(ContinuityLevel);
}

void StrokesGroupData::setMaskPicture(const vxGraphics &curves)
{
    {
        std::unique_lock<std::mutex> locker(maskLock);
        // The curves take the place of a painted map, and both fields change under one lock, so a
        // thread that takes maskLock cannot find the new curves beside the old map.
        maskMap = QImage();
        maskCurvesGroup = curves;
        maskDirty = true;
        mask_changed = true;
    }
    markChanged();
}

void StrokesGroupData::setJoinedMask(bool joined)
{
    if (joined_mask != joined)
        joined_mask = joined;
}

void StrokesGroupData::addWrinkle(const vxGraphics &curve)
{
    if (!curve)
        return;
    GraphFuncData::setPenColor(curve, Qt::green);
    wrinkles.append(curve);
    // The group becomes the parent although the curve is kept in `wrinkles` and not among the
    // children, so code that walks only the children does not meet it.
    setParent(curve, vxGraphics(this));
    markChanged();
}

// Writes the multipliers into the templates for good. Interval and the two thicknesses are
// multiplied, but the rotation is added: with interval_mul 1.5 and rotation_mul 15, an interval of
// 2 becomes 3 and an angle of 30 becomes 45.
void StrokesGroupData::applyMultipliers()
{
    using namespace PropertyIds;
    for (int i = 0; i < children.size(); ++i) {
        StrokesTemplateData *t = templateAt(i);
        if (!t)
            continue;
        t->setDoubleProperty(Interval, t->doubleProperty(Interval, 1.0) * interval_mul);
        t->setDoubleProperty(BaseThickness, t->doubleProperty(BaseThickness, 0.0) * thickness_mul);
        t->setDoubleProperty(Thickness, t->doubleProperty(Thickness, 0.0) * thickness_mul);
        t->setDoubleProperty(Angle, t->doubleProperty(Angle, 0.0) + rotation_mul);
        t->markChanged();
    }
    // Back to the neutral values, because the templates now carry the change; left as they were,
    // the multipliers would count a second time on the next call.
    interval_mul = 1.0;
    thickness_mul = 1.0;
    rotation_mul = 0.0;
}

// Pictures --------------------------------------------------------------------------------------

vxGraphics StrokesGroupData::findSourcePicture() const
{
    // The group's own picture wins, then that of the section it stands in, then that of the canvas
    // document. A section parent ends the search even when it yields no picture.
    if (SourcePict)
        return SourcePict;
    // What the section gives its strokes to sample: its picture, or one it made from it (the
    // hidden-image layer samples its hidden picture laid on the page).
    if (isSection(parentHandle)) {
        vxGraphics picture;
        LrSectionData::samplingPict(parentHandle, picture);
        return picture;
    }
    const vCanvasLink *canvas = vEnvironment::instance()->canvasLink();
    const vxGraphics document = canvas ? canvas->document() : vxGraphics();
    // Only a document of this class is asked for its picture; with any other document, or with no
    // canvas, the answer is a null handle.
    if (document && document->classId() == 0x01000003u)
        return DocumentData::docPict(document);
    return vxGraphics();
}

vxGraphics StrokesGroupData::sourcePicture(const vxGraphics &group)
{
    const StrokesGroupData *g = fromHandle(group);
    return g ? g->findSourcePicture() : vxGraphics();
}

// Maps the rectangle the picture covers on the page onto its pixel grid, and is the identity when
// there is no picture. For a picture at (10, 20), 200 wide and 100 high, with 400 by 200 pixels,
// the page point (110, 70) maps to pixel (200, 100).
QTransform StrokesGroupData::pictureTransform() const
{
    const vxGraphics picture = findSourcePicture();
    if (!picture)
        return QTransform();
    const QRectF from = picture.as<GraphicsBaseData>()->boundingRect();
    const QImage &pixels = PictData::image(picture);
    const QRectF to(0, 0, pixels.width(), pixels.height());
    const auto corners = [](const QRectF &r) {
        // Both rectangles must list their corners in the same order, since quadToQuad() pairs them
        // by position; a different order would turn or mirror the mapping.
        return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
    };
    QTransform result;
    QTransform::quadToQuad(corners(from), corners(to), result);
    return result;
}

// A null handle is allowed and returns the group to the picture of its section or document, as
// findSourcePicture() looks it up.
void StrokesGroupData::setSourcePicture(const vxGraphics &picture)
{
    if (SourcePict == picture)
        return;
    SourcePict = picture;
    invalidate(BaseLevel);
}

// Child queries ---------------------------------------------------------------------------------

void StrokesGroupData::setChildrenSelected(bool flag)
{
    for (const vxGraphics &child : qAsConst(children))
        GraphicsData::setSelected(child, flag);
}

bool StrokesGroupData::needsRender() const
{
    return anyTemplate([](const StrokesTemplateData &t) { return t.needsRender(); });
}

bool StrokesGroupData::hasEdgedStrokes() const
{
    return anyTemplate([](const StrokesTemplateData &t) { return t.edged_strokes; });
}

bool StrokesGroupData::hasEdges() const
{
    return anyTemplate([](const StrokesTemplateData &t) { return t.is_edge; });
}

bool StrokesGroupData::hasGlobalEdges() const
{
    // Both flags must be set on the same template; an edge template beside another one that only
    // has edge_global does not count.
    return anyTemplate([](const StrokesTemplateData &t) { return t.is_edge && t.edge_global; });
}

// False for a group with no templates at all, since there is then none that could be empty.
bool StrokesGroupData::hasEmptyTemplate() const
{
    return anyTemplate([](const StrokesTemplateData &t) { return t.strokesCount() == 0; });
}

int StrokesGroupData::progressWeight() const
{
    int weight = 0;
    for (int i = 0; i < children.size(); ++i) {
        if (const StrokesTemplateData *t = templateAt(i))
            weight += t->progressWeight();
    }
    return weight;
}

void StrokesGroupData::indexChildren()
{
    for (const vxGraphics &child : qAsConst(children)) {
        if (child)
            dirtyChildSet.insert(child->ensureObjectId());
    }
}

void StrokesGroupData::markChildRendered(const vxGraphics &child)
{
    if (!child)
        return;
    // A finished render adds the child to the dirty set and does not take it out.
    dirtyChildSet.insert(child->ensureObjectId());
    rebuildDrawing = true;
    markChanged();
}

// Properties ------------------------------------------------------------------------------------

int StrokesGroupData::intProperty(quint32 id, int defaultValue) const
{
    using namespace PropertyIds;
    switch (id) {
    case IsEnabled:
        // Not stored anywhere: the group counts as enabled when it is not locked in the tree. The
        // cast is needed because a handle takes a non-const pointer.
        return isLockedInTree(vxGraphics(const_cast<StrokesGroupData *>(this))) ? 0 : 1;
    case MaskOpacity:
        return transsparency;
    case MaskTolerance:
        return tolerance;
    default:
        return GraphicsGroupData::intProperty(id, defaultValue);
    }
}

void StrokesGroupData::setIntProperty(quint32 id, int value)
{
    using namespace PropertyIds;
    switch (id) {
    case MaskOpacity: {
        std::unique_lock<std::mutex> locker(maskLock);
        if (transsparency == value)
            return;
        transsparency = value;
        maskDirty = true;
        mask_changed = true;
        // The value also works the mask switch and overrides an earlier setMaskEnabled(): 99 turns
        // the mask on, 100 or more turns it off.
        mask_enabled = value < 100;
        locker.unlock();
        invalidate(ContinuityLevel);
        return;
    }
    case MaskTolerance: {
        std::unique_lock<std::mutex> locker(maskLock);
        if (tolerance == value)
            return;
        tolerance = value;
        maskDirty = true;
        mask_changed = true;
        // Has to come before the calls below, which must not run with maskLock held. A new
        // tolerance invalidates at BaseLevel, where a new opacity stops at ContinuityLevel.
        locker.unlock();
        invalidate(BaseLevel);
        transformMask(QTransform());
        return;
    }
    default:
        GraphicsGroupData::setIntProperty(id, value);
        return;
    }
}

bool StrokesGroupData::boolProperty(quint32 id, bool defaultValue) const
{
    using namespace PropertyIds;
    switch (id) {
    case IsEnabled:
        return intProperty(id, 0) != 0;
    case MaskChanged:
        return mask_changed;
    case MaskOn:
        return mask_enabled;
    case MaskIsTrnsparent:
        return transsparency == 0;
    default:
        return GraphicsGroupData::boolProperty(id, defaultValue);
    }
}

void StrokesGroupData::setBoolProperty(quint32 id, bool value)
{
    using namespace PropertyIds;
    switch (id) {
    case MaskOn: {
        std::unique_lock<std::mutex> locker(maskLock);
        if (mask_enabled == value)
            return;
        mask_enabled = value;
        locker.unlock();
        invalidate(ContinuityLevel);
        return;
    }
    case MaskIsTrnsparent:
        if (is_transparent == value)
            return;
        is_transparent = value;
        invalidate(ContinuityLevel);
        return;
    default:
        GraphicsGroupData::setBoolProperty(id, value);
        return;
    }
}

double StrokesGroupData::doubleProperty(quint32 id, double defaultValue) const
{
    using namespace PropertyIds;
    if (id == PictureDpi)
        return dpi;
    return GraphicsGroupData::doubleProperty(id, defaultValue);
}

// Update protocol -------------------------------------------------------------------------------

bool StrokesGroupData::update()
{
    bool any = GraphicsGroupData::update();
    if (maskPicture)
        updateObject(maskPicture);
    for (const vxGraphics &child : qAsConst(children)) {
        if (!updateObject(child))
            continue;
        any = true;
        const quint32 key = child->ensureObjectId();
        // Only a child that already has a display list is marked, as there is no old list to
        // replace otherwise.
        if (displayLists.contains(key))
            dirtyChildSet.insert(key);
    }
    return any;
}

void StrokesGroupData::postUpdate()
{
    GraphicsGroupData::postUpdate();
    bool dirty = false;
    {
        std::unique_lock<std::mutex> locker(maskLock);
        dirty = maskDirty;
    }
    // Once set, mask_changed is not cleared here. A dirty mask raises it only while is_transparent
    // is off, but a group with an edge template raises it on every pass, whether or not the mask
    // was touched.
    mask_changed = mask_changed || (!is_transparent && dirty) || hasEdges();
    rebuildMaskPicture();
    sortCurves();
}

void StrokesGroupData::endUpdate()
{
    GraphicsGroupData::endUpdate();
    if (maskPicture && maskPicture->updateState != 1)
        endUpdateObject(maskPicture);
}

// SourcePict and the mask handles are passed on without a test, so the visitor has to cope with
// null handles.
void StrokesGroupData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    GraphicsGroupData::forEachOwned(visit);
    visit(SourcePict);
    visit(maskPicture);
    visit(maskOverlay);
    visit(maskCurvesGroup);
    for (const vxGraphics &curve : wrinkles)
        visit(curve);
    for (const vxGraphics &curve : maskCurves)
        visit(curve);
}

void StrokesGroupData::dispose()
{
    deleteAllDisplayLists();
    // Wrinkles and mask curves point back at the group: they go with it.
    for (const vxGraphics &curve : qAsConst(wrinkles)) {
        if (curve)
            curve->dispose();
    }
    for (const vxGraphics &curve : qAsConst(maskCurves)) {
        if (curve)
            curve->dispose();
    }
    // The curves of a mask group read from a file are its children and hold it as their parent.
    if (maskCurvesGroup)
        maskCurvesGroup->dispose();
    GraphicsGroupData::dispose();
}

// Geometry and events ---------------------------------------------------------------------------

bool StrokesGroupData::hitTest(const QPointF &point, HitRecord &record)
{
    if (!GraphicsGroupData::hitTest(point, record))
        return false;
    // A click on any stroke selects the whole group.
    record.object = vxGraphics(this);
    // Only the object, transform and detail are overwritten; whatever else the base class put into
    // the record for the stroke that was hit stays there.
    record.transform = objectTransform;
    record.detail = 0;
    return true;
}

void StrokesGroupData::transformChanged()
{
    for (int i = 0; i < children.size(); ++i) {
        if (StrokesTemplateData *t = templateAt(i)) {
            // BaseLevel is not among these levels, whereas setTransform() does end in a BaseLevel
            // invalidation.
            for (int level : {BasreliefLevel, ContinuityLevel, ThicknessLevel, ColorLevel})
                t->invalidate(level);
        }
    }
}

void StrokesGroupData::setTransform(const QTransform &transform)
{
    if (objectTransform.isIdentity() && transform.isIdentity())
        return;
    // The group never keeps a transform: its templates carry it.
    objectTransform.reset();
    for (const vxGraphics &child : qAsConst(children)) {
        if (!child)
            continue;
        auto *base = child.as<GraphicsBaseData>();
        // The new transform is applied after the template's own: with a template scaled by 2 and a
        // move by 10, x = 3 goes to 6 and then to 16. Calls add up, so moving by 10 twice moves
        // the templates by 20.
        base->changeTransform(base->transform() * transform);
    }
    invalidate(BaseLevel);
    markChanged();
}

// Offers the group itself and not the template under the pointer, so that the group is handled as
// one object. `out` is left untouched when the event is not accepted; the click, double-click and
// hover versions work the same way.
bool StrokesGroupData::findDragTarget(const vCanvasEvent &event, vxGraphics &out)
{
    if (!acceptsDrag(event))
        return false;
    out = vxGraphics(this);
    return true;
}

bool StrokesGroupData::findClickTarget(const vCanvasEvent &event, vxGraphics &out)
{
    if (!acceptsClick(event))
        return false;
    out = vxGraphics(this);
    return true;
}

bool StrokesGroupData::findDoubleClickTarget(const vCanvasEvent &event, vxGraphics &out)
{
    if (!acceptsDoubleClick(event))
        return false;
    out = vxGraphics(this);
    return true;
}

bool StrokesGroupData::findHoverTarget(const vCanvasEvent &event, vxGraphics &out)
{
    if (!acceptsHover(event))
        return false;
    out = vxGraphics(this);
    return true;
}

// The snapshot keeps handles to the children and no copies of them, so restoring it brings back
// which templates there were and in what order, but not their earlier settings.
GroupStructure StrokesGroupData::structure()
{
    GroupStructure snapshot(new GroupStructureData);
    snapshot->children = children;
    return snapshot;
}

void StrokesGroupData::restoreStructure(const GroupStructure &snapshot)
{
    if (snapshot)
        children = snapshot->children;
}

// XML -------------------------------------------------------------------------------------------

namespace {

// For example, "mask_map_rect" and "X" give "mask_map_rect_X"; writer and reader both build the
// names here, so they cannot drift apart.
QString rectAttribute(const char *rectName, const char *letter)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(rectName), QLatin1String(letter));
}

// The default serves only a missing attribute; text that is no whole number gives 0. With a
// default of "1", a missing enbl_move reads as 1 but "abc" or "3.5" as 0.
qint32 readInt(const QDomElement &e, const QString &name, const QString &defaultValue)
{
    bool ok = false;
    const qint32 value = e.attribute(name, defaultValue).toInt(&ok, 10);
    return ok ? value : 0;
}

double readGroupDouble(const QDomElement &e, const char *name, double defaultValue)
{
    bool ok = false;
    const QString text = e.attribute(QLatin1String(name));
    if (text.isNull())
        return defaultValue;
    const double value = text.toDouble(&ok);
    if (!ok)
        return 0.0;
    // The multipliers scale every template; an infinite or NaN one would stall the passes.
    return std::isfinite(value) ? value : defaultValue;
}

// The mask attributes a file may carry; values outside what the mask code works with read as
// the attribute's default.
int readRange(const QDomElement &e, const QString &name, int low, int high)
{
    // A value outside the limits becomes 0 and is not clamped: with a limit of 1000, 1000 is kept
    // but 1001 reads as 0.
    const int value = readInt(e, name, QStringLiteral("0"));
    return (value < low || value > high) ? 0 : value;
}

constexpr int maxGroupTolerance = 1000;

} // namespace

void StrokesGroupData::writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context)
{
    GraphicsGroupData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("dpi"), dpi);
    element.setAttribute(QStringLiteral("interval_mul"), interval_mul);
    element.setAttribute(QStringLiteral("thickness_mul"), thickness_mul);
    element.setAttribute(QStringLiteral("rotation_mul"), rotation_mul);
    element.setAttribute(QStringLiteral("enbl_move"), enbl_move ? 1 : 0);
    if (mask_enabled)
        element.setAttribute(QStringLiteral("mask_enabled"), 1);

    if (SourcePict && context && context->writePictures) {
        QDomElement picture;
        writeObjectReference(SourcePict, picture, QStringLiteral("SourcePict"), document, context,
                             true);
        element.appendChild(picture);
    }

    // A painted mask that is switched off is kept too, so that switching it on again after a
    // reopen finds it; readers that know only enabled masks pass the element by.
    if (mask_enabled || !maskMap.isNull()) {
        QDomElement mask = document.createElement(QStringLiteral("MaskData"));
        mask.setAttribute(QStringLiteral("invert_mask"), invert_mask ? 1 : 0);
        mask.setAttribute(QStringLiteral("tolerance"), tolerance);
        mask.setAttribute(QStringLiteral("transsparency"), transsparency);
        mask.setAttribute(QStringLiteral("is_transparent"), is_transparent ? 1 : 0);
        mask.setAttribute(QStringLiteral("joined_mask"), joined_mask ? 1 : 0);
        mask.setAttribute(QStringLiteral("mask_resolution_dpi"), mask_resolution_dpi);
        // The file holds whole numbers, so a fractional rectangle is rounded on saving: an x of
        // 10.6 comes back as 11.
        const QRect r = mask_map_rect.toRect();
        mask.setAttribute(rectAttribute("mask_map_rect", "X"), r.x());
        mask.setAttribute(rectAttribute("mask_map_rect", "Y"), r.y());
        mask.setAttribute(rectAttribute("mask_map_rect", "W"), r.width());
        mask.setAttribute(rectAttribute("mask_map_rect", "H"), r.height());
        if (context && !context->writeMaskMaps) {
            // Also for an enabled mask without a map: a null map is written as picture data
            // that does not read back.
            QImage standIn(1, 1, QImage::Format_ARGB32);
            standIn.fill(0xffffffffu);
            encodeImageData(mask, document, standIn);
        } else {
            encodeImageData(mask, document, maskMap, context);
        }
        element.appendChild(mask);
    }

    if (hasCurves()) {
        QDomElement vector = document.createElement(QStringLiteral("VectorMask"));
        vector.setAttribute(QStringLiteral("transsparency"), transsparency);
        vector.setAttribute(QStringLiteral("is_transparent"), is_transparent ? 1 : 0);
        vector.setAttribute(QStringLiteral("joined_mask"), joined_mask ? 1 : 0);
        writeCurvesXml(vector, document, context);
        element.appendChild(vector);
    }

    if (!wrinkles.isEmpty()) {
        // The spelling belongs to the file format, as with "transsparency": readXml() looks for
        // exactly this name, and correcting it would lose the wrinkles of saved files.
        QDomElement list = document.createElement(QStringLiteral("Wrinckles"));
        for (const vxGraphics &curve : qAsConst(wrinkles)) {
            if (!curve)
                continue;
            QDomElement child = document.createElement(QStringLiteral("curve"));
            curve->writeXml(child, document, context);
            list.appendChild(child);
        }
        element.appendChild(list);
    }
}

bool StrokesGroupData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!GraphicsGroupData::readXml(element, context))
        return false;
    // Runs right after the base class has read the children, so that nothing below meets a child
    // that is no template. Display lists and dirty marks go too, because they belong to the
    // children held before.
    dropNonTemplates();
    deleteAllDisplayLists();
    dirtyChildSet.clear();

    dpi = readGroupDouble(element, "dpi", 0.0);
    interval_mul = readGroupDouble(element, "interval_mul", 1.0);
    thickness_mul = readGroupDouble(element, "thickness_mul", 1.0);
    rotation_mul = readGroupDouble(element, "rotation_mul", 0.0);
    enbl_move = readInt(element, QStringLiteral("enbl_move"), QStringLiteral("1")) != 0;

    const QDomElement picture = element.firstChildElement(QStringLiteral("SourcePict"));
    if (!picture.isNull() && picture.hasChildNodes()) {
        const vxGraphics read = readGraphicsObject(picture, context);
        if (isPicture(read))
            SourcePict = read;
    }

    mask_enabled = readInt(element, QStringLiteral("mask_enabled"), QStringLiteral("0")) != 0;
    // Reset first, because a file with neither mask element would otherwise keep the value the
    // group had before.
    is_transparent = false;
    maskPictureFromMap = false;

    const QDomElement mask = element.firstChildElement(QStringLiteral("MaskData"));
    if (mask_enabled || !mask.isNull()) {
        const QString zero = QStringLiteral("0");
        invert_mask = readInt(mask, QStringLiteral("invert_mask"), zero) != 0;
        tolerance = readRange(mask, QStringLiteral("tolerance"), 0, maxGroupTolerance);
        is_transparent = readInt(mask, QStringLiteral("is_transparent"), zero) != 0;
        transsparency = readRange(mask, QStringLiteral("transsparency"), 0, 255);
        joined_mask = readInt(mask, QStringLiteral("joined_mask"), zero) != 0;
        if (maskPicture)
            spareMaskPicture = std::exchange(maskPicture, vxGraphics());
        mask_map_rect = QRectF(readInt(mask, rectAttribute("mask_map_rect", "X"), zero),
                               readInt(mask, rectAttribute("mask_map_rect", "Y"), zero),
                               readInt(mask, rectAttribute("mask_map_rect", "W"), zero),
                               readInt(mask, rectAttribute("mask_map_rect", "H"), zero));
        mask_resolution_dpi = readInt(mask, QStringLiteral("mask_resolution_dpi"), zero);
        // A map that cannot be decoded fails the whole read, with the fields above already
        // overwritten, so the group is then only partly filled.
        if (!decodeImageData(mask, maskMap))
            return false;
        maskDirty = true;
        if (!is_transparent)
            mask_changed = true;
    }

    const QDomElement vector = element.firstChildElement(QStringLiteral("VectorMask"));
    if (vector.isNull()) {
        curveList().clear();
    } else {
        const QString zero = QStringLiteral("0");
        // Read after the MaskData element, so where a file holds both, the transparency and
        // joined_mask values of the curves win.
        is_transparent = readInt(vector, QStringLiteral("is_transparent"), zero) != 0;
        transsparency = readRange(vector, QStringLiteral("transsparency"), 0, 255);
        joined_mask = readInt(vector, QStringLiteral("joined_mask"), zero) != 0;
        if (!readCurvesXml(vector, context, vxGraphics(this)))
            return false;
        markChanged();
    }

    wrinkles.clear();
    const QDomElement wrinkleList = element.firstChildElement(QStringLiteral("Wrinckles"));
    for (QDomElement child = wrinkleList.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const vxGraphics curve = readGraphicsObject(child, context);
        // Free meshes resample every wrinkle as a curve.
        if (!familyMember<CurveData>(curve, ClassIds::CurveFamily))
            continue;
        wrinkles.append(curve);
        // Sets the parent directly and does not go through addWrinkle(), which would paint the
        // curve green and lose the colour read from the file.
        setParent(curve, vxGraphics(this));
    }

    // The picture's own resolution overrides the "dpi" attribute, which therefore counts only for
    // a group without a picture.
    if (SourcePict)
        dpi = PictData::dpi(SourcePict);
    renderComplete = true;
    return true;
}

// Older stream ----------------------------------------------------------------------------------

void StrokesGroupData::dropNonTemplates()
{
    // The render, the drawing and the panels treat every child as a template.
    for (int i = children.size() - 1; i >= 0; --i) {
        // Going from the end keeps the remaining indexes valid: taking out child 1 of three shifts
        // only the last one, which has already been checked.
        if (!StrokesTemplateData::fromHandle(children.at(i)))
            releaseDroppedChild(children.takeAt(i), this);
    }
}

bool StrokesGroupData::readStream(ObjStreamReader &reader)
{
    if (!GraphicsGroupData::readStream(reader))
        return false;
    dropNonTemplates();

    // The older product once chose between a plain and an optional reference by a format number
    // of its own; every stream it wrote with the 1040xx versions holds the optional one, with
    // its presence byte.
    vxGraphics maskGroup;
    if (!reader.readOptionalObject(maskGroup))
        return false;
    if (maskGroup) {
        // Mask curves are painted from the children of a group; a record still being read (this
        // group among them) would make the tree hold itself.
        const GraphicsGroupData *curves = groupOf(maskGroup);
        if (!curves || !reader.canAdopt(maskGroup)) {
            qWarning() << "strokes group record: mask curves are no group";
            return false;
        }
        // An empty curve group is passed over, because setMaskPicture() would discard the painted
        // map for curves that are not there.
        if (curves->childCount() > 0)
            setMaskPicture(maskGroup);
    }
    // The three values are not used, but they must be read so that the reader stands at the right
    // place for whatever follows in the stream.
    bool unused = false;
    for (int i = 0; i < 3; ++i) {
        if (!reader.readBool(unused))
            return false;
    }
    setChildrenParent(vxGraphics(this));
    return true;
}

void StrokesGroupData::enclosingMaskChanged()
{
    {
        std::unique_lock<std::mutex> locker(maskLock);
        // Sets only maskDirty; mask_changed follows in postUpdate(), which leaves it alone for a
        // transparent mask unless the group has edges.
        maskDirty = true;
    }
    invalidate(Invalidation::ContinuityLevel);
}

// Works through invalidation alone, where regenerateTemplates() empties the strokes directly.
void StrokesGroupData::invalidateAllStrokes()
{
    invalidate(Invalidation::EverythingLevel);
}
