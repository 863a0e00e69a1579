/*
 * Sets up a layer that renders a hidden picture through three line templates, two in a background
 * mesh and one in a validation mesh, and keeps them in step with its settings. Setters take a
 * layer handle, bring the value into range, write it to the templates and invalidate the strokes
 * at a level suited to the field. The blur is different: its setter stores a radius, and
 * postUpdate applies it to a kept unblurred image, places the result on the page and invalidates
 * both meshes. samplingPict hands that page copy to the sampling code, with processedLock guarding
 * it between threads. After reading XML, findParts binds the meshes and templates again from the
 * children, relying on the captions and order that create gave them.
 */
#include "meshes/HiddenLayerData.h"

#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/FiniteValues.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "strokes/InvalidationLevels.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QDomDocument>
#include <QDomElement>

#include <cmath>

namespace {

using Invalidation::BaseLevel;
using Invalidation::BasreliefLevel;
using Invalidation::ContinuityLevel;
using Invalidation::ThicknessLevel;

// These captions are also the keys by which findParts recognises the two meshes in a file that was
// read, so a changed text makes older documents fall back on the order of the children.
const QString backgroundCaption = QStringLiteral("Background");
const QString validationCaption = QStringLiteral("Validation");

// Bounds of the values a record, a file or the form may hand over: beyond them the passes would
// work for nothing (a spacing of nothing, a smoothing window longer than any stroke, a blur
// wider than any picture) or with no number at all.
constexpr double minInterval = 0.01;
constexpr double maxInterval = 1000.0;
constexpr double maxThickness = 100.0;
constexpr double maxRise = 1000.0;
constexpr int maxWindow = 1000;

// Infinities take the fallback as well, not the nearest bound: a thickness of 250 becomes 100,
// while an infinite one becomes 0.9.
double clampedOr(double value, double low, double high, double fallback)
{
    return std::isfinite(value) ? qBound(low, value, high) : fallback;
}

// fmod keeps the sign and whole turns drop out: 450 becomes 90 and -450 becomes -90. 270 and -90
// stay different numbers, so going from one to the other counts as a change in setRegenerating.
double angleOr(double degrees, double fallback)
{
    return std::isfinite(degrees) ? std::fmod(degrees, 360.0) : fallback;
}

LinearStrokesTemplateData *linear(const vxGraphics &templ)
{
    return LinearStrokesTemplateData::of(templ);
}

// Interval and angle regenerate the lines, and only when they really change.
void setRegenerating(const vxGraphics &templ, double LinearStrokesTemplateData::*field,
                     double value)
{
    LinearStrokesTemplateData *t = linear(templ);
    if (!t)
        return;
    if (t->*field != value) {
        t->*field = value;
        t->invalidate(BaseLevel);
    }
    // Marked even when the value was the same; an equal value spares the regeneration, not the
    // notice of change.
    t->markChanged();
}

// Writes one field of the base template class and invalidates at the given level even when the
// value is unchanged, unlike setRegenerating. The caller has to pick the level that fits the
// field.
template <class T, class V>
void setWithLevel(const vxGraphics &templ, T StrokesTemplateData::*field, V value, int level)
{
    LinearStrokesTemplateData *t = linear(templ);
    if (!t)
        return;
    t->*field = T(value);
    t->invalidate(level);
    t->markChanged();
}

// For anything but a picture this returns a shared null image, so the reference stays valid and
// callers can ask for its size or copy without a test.
const QImage &layerImageOf(const vxGraphics &picture)
{
    static const QImage none;
    return isPictData(picture) ? PictData::image(picture) : none;
}

// The document the layer belongs to: the canvas's, else the one above it in the tree.
vxGraphics documentFor(const GraphicsBaseData *layer)
{
    // A canvas link without a document does not end the search: the walk up the tree still
    // follows.
    if (const vCanvasLink *link = vEnvironment::instance()->canvasLink()) {
        const vxGraphics document = link->document();
        if (document)
            return document;
    }
    for (vxGraphics up = layer->parent(); up; up = up.as<GraphicsBaseData>()->parent()) {
        if (up->classId() == ClassIds::Document)
            return up;
    }
    return vxGraphics();
}

// Insets the page by 0.1 on each side: a page from (0, 0) to (100, 50) gives (0.1, 0.1) to (99.9,
// 49.9). create places the mesh with this function and postUpdate compares against it, so both
// must keep using the same one.
QRectF backgroundPlace(const QRectF &page)
{
    return page.adjusted(0.1, 0.1, -0.1, -0.1);
}

} // namespace

HiddenLayerData::HiddenLayerData() = default;
HiddenLayerData::~HiddenLayerData() = default;

// Null for an empty handle or an object of another class; the setters rely on this to do nothing
// in those cases.
HiddenLayerData *HiddenLayerData::of(const vxGraphics &object)
{
    return object && object->classId() == Code ? object.as<HiddenLayerData>() : nullptr;
}

// Used whole when create gets no record. Several of these numbers are repeated as fallbacks in
// create, the setters and readXml, so a changed default has to be changed there too.
VeilmarkProjectData HiddenLayerData::defaults()
{
    VeilmarkProjectData d;
    d.interval = 2.83;
    d.t1Thickness = 0.9;
    d.angle = 90.0;
    d.t1ReliefRise = 0.5;
    d.t2Relief = 0.0;
    d.t1ReliefSmoothness = 5;
    d.blur = 10;
    d.smoothThickness = 10;
    d.t2Enabled = false;
    d.t2Angle = 45.0;
    d.t2Thickness = 0.9;
    d.t2Threshold = 128;
    d.t3Thickness = 0.5;
    return d;
}

// The meshes and templates are made before any setter runs, because the setters write through
// them, and the source picture is set first because setExtTrembling and pagePlace read it.
vxGraphics HiddenLayerData::create(const vxGraphics &compositePict, const vxGraphics &hiddenPict,
                                   const VeilmarkProjectData *record)
{
    const VeilmarkProjectData fallback = defaults();
    const VeilmarkProjectData &r = record ? *record : fallback;

    vxGraphics handle(new HiddenLayerData);
    HiddenLayerData *layer = handle.as<HiddenLayerData>();
    layer->backgroundGroup = FreeMeshData::create();
    layer->validationGroup = FreeMeshData::create();
    layer->templ1 = LinearStrokesTemplateData::create();
    layer->templ2 = LinearStrokesTemplateData::create();
    layer->templ3 = LinearStrokesTemplateData::create();

    setSourcePict(handle, compositePict);
    if (isPictData(hiddenPict)) {
        layer->hiddenPict = hiddenPict;
        PictData::setOpacity(hiddenPict, 0.5);
        layer->appendChild(hiddenPict);
        // A copy of its own, since postUpdate overwrites the image inside hiddenPict; each blur
        // starts from this one.
        layer->unblurred = layerImageOf(hiddenPict).copy();
    }

    auto *background = FreeMeshData::fromHandle(layer->backgroundGroup);
    background->caption = backgroundCaption;
    // A unit square is the form until the page is known; with a composite picture the page's
    // rectangle replaces it at the end.
    FreeMeshData::resetForm(layer->backgroundGroup, QRectF(0, 0, 1, 1));
    background->setMaskEnabled(false);

    const vxGraphics &t1 = layer->templ1;
    const vxGraphics &t2 = layer->templ2;
    const vxGraphics &t3 = layer->templ3;
    // The setters clamp; a value that is no number at all takes the default.
    setInterval(handle, finiteOr(r.interval, 2.83));
    // The interval and angle setters ignore a number that is not finite, which would leave the
    // template as it was made, so the default is put in beforehand. The thickness and convex
    // setters bring their own fallback.
    setAngle(handle, finiteOr(r.angle, 90.0));
    setExtAngle(handle, finiteOr(r.t2Angle, 45.0));
    setThickness(handle, r.t1Thickness);
    setConvex(handle, r.t1ReliefRise);
    setSmoothness(handle, r.t1ReliefSmoothness);
    setSmoothThickness(handle, r.smoothThickness);
    setValidationThickness(handle, r.t3Thickness);
    setExtThickness(handle, r.t2Thickness);
    // The record holds the limit itself, the setter its distance from white.
    setExtThreshold(handle, 255 - qBound(0, r.t2Threshold, 255));
    setExtSwitchedOn(handle, r.t2Enabled);
    setBlur(handle, r.blur);
    // A zero or a NaN leaves the relief of the second template as it was made: zero is skipped
    // here, and NaN passes this test but is ignored by the setter.
    if (r.t2Relief != 0.0)
        setExtTrembling(handle, r.t2Relief);
    for (const vxGraphics *t : {&t1, &t2, &t3})
        setWithLevel(*t, &StrokesTemplateData::base_width, 0.0, ThicknessLevel);
    // The first template takes the whole range, while setExtThreshold has already limited the
    // second to start at the record's limit, 128 by default.
    linear(t1)->setContinuityLimits(0, 255);
    setWithLevel(t1, &StrokesTemplateData::enbl_basrelief, true, BasreliefLevel);
    // Coming after setSmoothThickness, this starts the second template at 10 whatever the record
    // says; a later call of that setter gives both templates the same value again.
    setWithLevel(t2, &StrokesTemplateData::smooth_width, 10, ContinuityLevel);

    // The order matters: findParts takes the first child of this mesh as templ1 and the second as
    // templ2.
    background->appendChild(t1);
    background->appendChild(t2);
    background->editable = false;
    layer->appendChild(layer->backgroundGroup);

    auto *validation = FreeMeshData::fromHandle(layer->validationGroup);
    validation->caption = validationCaption;
    validation->appendChild(t3);
    FreeMeshData::resetForm(layer->validationGroup, QRectF(0, 0, 1, 1));
    validation->setMaskEnabled(false);
    validation->userFlag = false;
    layer->appendChild(layer->validationGroup);

    if (isPictData(compositePict)) {
        const QRectF page = layer->pagePlace();
        FreeMeshData::resetForm(layer->backgroundGroup, backgroundPlace(page));
        FreeMeshData::resetForm(layer->validationGroup, page);
        // The mask picture has the composite's size in pixels and starts all black.
        QImage black(layerImageOf(compositePict).size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        validation->maskPicture = PictData::create(black, 1.0, 1.0);
        validation->maskDirty = true;
    }
    layer->markChanged();
    return handle;
}

// Setters ---------------------------------------------------------------------------------------

void HiddenLayerData::setInterval(const vxGraphics &layer, double value)
{
    HiddenLayerData *l = of(layer);
    if (!l || !std::isfinite(value))
        return;
    // One spacing serves all three templates; a value of 0 becomes 0.01.
    value = qBound(minInterval, value, maxInterval);
    for (const vxGraphics *t : {&l->templ1, &l->templ2, &l->templ3})
        setRegenerating(*t, &LinearStrokesTemplateData::interval, value);
    l->markChanged();
}

// Turns the first background template and the validation template together, so their lines stay
// parallel; the second background template has its own angle in setExtAngle.
void HiddenLayerData::setAngle(const vxGraphics &layer, double degrees)
{
    HiddenLayerData *l = of(layer);
    if (!l || !std::isfinite(degrees))
        return;
    setRegenerating(l->templ1, &LinearStrokesTemplateData::angle, angleOr(degrees, 90.0));
    setRegenerating(l->templ3, &LinearStrokesTemplateData::angle, angleOr(degrees, 90.0));
    l->markChanged();
}

// A number that is not finite is not ignored here, as it is for interval and angle, but sets 0.9.
void HiddenLayerData::setThickness(const vxGraphics &layer, double value)
{
    if (HiddenLayerData *l = of(layer)) {
        setWithLevel(l->templ1, &StrokesTemplateData::multiplier,
                     clampedOr(value, 0.0, maxThickness, 0.9), ThicknessLevel);
        l->markChanged();
    }
}

// The rise may be negative: the range runs from -1000 to 1000, and 2500 becomes 1000.
void HiddenLayerData::setConvex(const vxGraphics &layer, double rise)
{
    if (HiddenLayerData *l = of(layer)) {
        setWithLevel(l->templ1, &StrokesTemplateData::bsrf_rise,
                     clampedOr(rise, -maxRise, maxRise, 0.5), BasreliefLevel);
        l->markChanged();
    }
}

void HiddenLayerData::setValidationThickness(const vxGraphics &layer, double value)
{
    if (HiddenLayerData *l = of(layer)) {
        setWithLevel(l->templ3, &StrokesTemplateData::multiplier,
                     clampedOr(value, 0.0, maxThickness, 0.5), ThicknessLevel);
        l->markChanged();
    }
}

void HiddenLayerData::setSmoothness(const vxGraphics &layer, int value)
{
    if (HiddenLayerData *l = of(layer)) {
        setWithLevel(l->templ1, &StrokesTemplateData::bsrf_smoothness, qBound(0, value, maxWindow),
                     BasreliefLevel);
        l->markChanged();
    }
}

// Both background templates share this window; the validation template is left alone.
void HiddenLayerData::setSmoothThickness(const vxGraphics &layer, int value)
{
    if (HiddenLayerData *l = of(layer)) {
        value = qBound(0, value, maxWindow);
        setWithLevel(l->templ1, &StrokesTemplateData::smooth_width, value, ContinuityLevel);
        setWithLevel(l->templ2, &StrokesTemplateData::smooth_width, value, ContinuityLevel);
        l->markChanged();
    }
}

// Stores the radius and marks the picture changed; the blurring itself is left to postUpdate.
// Without a hidden picture the radius is just kept.
void HiddenLayerData::setBlur(const vxGraphics &layer, int radius)
{
    if (HiddenLayerData *l = of(layer)) {
        l->blur = qBound(0, radius, MaxBlur);
        if (l->hiddenPict)
            l->hiddenPict->markChanged();
        l->markChanged();
    }
}

// Changes visibility alone and invalidates no strokes, so the template keeps its settings while it
// is off. templ2 is tested because findParts can leave it empty.
void HiddenLayerData::setExtSwitchedOn(const vxGraphics &layer, bool on)
{
    if (HiddenLayerData *l = of(layer); l && l->templ2) {
        l->templ2->visible = on;
        l->templ2->markChanged();
        l->markChanged();
    }
}

void HiddenLayerData::setExtAngle(const vxGraphics &layer, double degrees)
{
    HiddenLayerData *l = of(layer);
    if (!l || !std::isfinite(degrees))
        return;
    setRegenerating(l->templ2, &LinearStrokesTemplateData::angle, angleOr(degrees, 45.0));
    l->markChanged();
}

void HiddenLayerData::setExtThickness(const vxGraphics &layer, double value)
{
    if (HiddenLayerData *l = of(layer)) {
        setWithLevel(l->templ2, &StrokesTemplateData::multiplier,
                     clampedOr(value, 0.0, maxThickness, 0.9), ThicknessLevel);
        l->markChanged();
    }
}

// The value is a distance from white, so a larger one widens the range: 127 gives the limits 128
// to 255, 0 gives 255 to 255, and 255 gives 0 to 255.
void HiddenLayerData::setExtThreshold(const vxGraphics &layer, int value)
{
    HiddenLayerData *l = of(layer);
    LinearStrokesTemplateData *t2 = l ? linear(l->templ2) : nullptr;
    if (!t2)
        return;
    t2->setContinuityLimits(255 - qBound(0, value, 255), 255);
    l->markChanged();
}

// A rise other than zero switches the relief on and takes the layer's source picture for it, so
// that picture has to be set before. Zero switches the relief off and leaves the stored rise as it
// was.
void HiddenLayerData::setExtTrembling(const vxGraphics &layer, double rise)
{
    HiddenLayerData *l = of(layer);
    LinearStrokesTemplateData *t2 = l ? linear(l->templ2) : nullptr;
    if (!t2 || !std::isfinite(rise))
        return;
    if (rise != 0.0) {
        t2->basrelief_pict = l->sourcePict(false);
        t2->enbl_basrelief = true;
        t2->bsrf_rise = qBound(-maxRise, rise, maxRise);
    } else {
        t2->enbl_basrelief = false;
    }
    t2->invalidate(BasreliefLevel);
    t2->markChanged();
    l->markChanged();
}

// Update and sampling ---------------------------------------------------------------------------

QRectF HiddenLayerData::pagePlace() const
{
    if (!sourcePicture)
        return QRectF();
    // mapRect gives an upright rectangle, so a rotated page yields the box around it.
    const auto *page = sourcePicture.as<GraphicsBaseData>();
    return page->transform().mapRect(page->boundingRect());
}

void HiddenLayerData::postUpdate()
{
    bool redo = false;
    if (hiddenPict && hiddenPict->updateState >= UpdateUpdated) {
        // The unblurred image goes back in first, because the blur changes the picture itself and
        // would otherwise add up from one update to the next. With a radius of 0 the picture stays
        // sharp.
        PictData::setImage(hiddenPict, unblurred);
        if (blur > 0)
            PictData::blur(hiddenPict, unblurred.rect(), blur, false);
        // The page copy is made here, on the thread that owns the pictures, whenever there is a
        // document to lay it on: making it while sampling would bring the hidden picture up to
        // date from the render thread. Without one it is made when first sampled.
        const vxGraphics page = DocumentData::pictureOnPage(documentFor(this), hiddenPict);
        // Taken after the page copy is made, so a thread that is sampling waits for the handover
        // and not for the copying. The mutex is not recursive, so setProcessedPict must not lock
        // it again.
        std::lock_guard<std::mutex> locker(processedLock);
        setProcessedPict(vxGraphics(this), page);
        redo = true;
    }
    // Each group is compared with the place creation gave it: the background lies 0.1 inside the
    // page, so comparing it with the page itself would regenerate both groups after every render
    // that marks a template changed, and the render would never settle.
    const QRectF pageRect = pagePlace();
    // A missing group does not count as moved. The rectangles are compared as wholes, position and
    // size alike.
    auto movedOff = [](const vxGraphics &group, const QRectF &place) {
        return group && group.as<GraphicsBaseData>()->boundingRect() != place;
    };
    if (redo || movedOff(backgroundGroup, backgroundPlace(pageRect)) ||
        movedOff(validationGroup, pageRect)) {
        // Both groups are invalidated even if just one has moved, since a new page copy or page
        // place concerns the strokes of both.
        for (const vxGraphics *group : {&backgroundGroup, &validationGroup}) {
            if (StrokesGroupData *g = StrokesGroupData::fromHandle(*group))
                g->invalidate(BaseLevel);
        }
    }
    // Comes last so that the base class finds the new page copy and the invalidated groups in
    // place.
    LrSectionData::postUpdate();
}

// The lock is held through the check and the making of the copy, so two threads sampling at once
// cannot both make it. With no hidden picture and no stored copy, the source picture is sampled
// instead.
vxGraphics HiddenLayerData::samplingPict() const
{
    std::lock_guard<std::mutex> locker(processedLock);
    if (!processedPicture && hiddenPict) {
        const vxGraphics page = DocumentData::pictureOnPage(documentFor(this), hiddenPict);
        // Without a document there is no page to place it on: the picture is sampled as it is.
        if (!page)
            return hiddenPict;
        // The cast lets this const method store the copy for later calls. The early return above
        // stores nothing, so a layer placed in a document afterwards still gets its page copy.
        setProcessedPict(vxGraphics(const_cast<HiddenLayerData *>(this)), page);
    }
    return processedPicture ? processedPicture : sourcePict(true);
}

// Ownership -------------------------------------------------------------------------------------

void HiddenLayerData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    // The visitor can receive empty handles, because the hidden picture and the parts found on
    // reading may be missing.
    LrSectionData::forEachOwned(visit);
    visit(hiddenPict);
    visit(backgroundGroup);
    visit(validationGroup);
    visit(templ1);
    visit(templ2);
    visit(templ3);
}

// Releases the same handles that forEachOwned visits; a new handle member belongs in both.
void HiddenLayerData::dispose()
{
    hiddenPict.reset();
    backgroundGroup.reset();
    validationGroup.reset();
    templ1.reset();
    templ2.reset();
    templ3.reset();
    LrSectionData::dispose();
}

// XML -------------------------------------------------------------------------------------------

void HiddenLayerData::writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context)
{
    LrSectionData::writeXml(element, document, context);
    if (hiddenPict) {
        QDomElement picture;
        writeObjectReference(hiddenPict, picture, QStringLiteral("HiddenPict"), document, context,
                             true);
        element.appendChild(picture);
    }
    // Kept so that reopening blurs the picture as given once, rather than the blurred one again.
    element.setAttribute(QStringLiteral("blur"), blur);
    if (!unblurred.isNull()) {
        QDomElement original = document.createElement(QStringLiteral("UnblurredImage"));
        encodeImageData(original, document, unblurred, context);
        element.appendChild(original);
    }
}

bool HiddenLayerData::readXml(const QDomElement &element, XmlIoContext *context)
{
    // Has to come first: the search for the hidden picture among the children and findParts both
    // need the children already read.
    if (!LrSectionData::readXml(element, context))
        return false;
    const QDomElement pictureElement = element.firstChildElement(QStringLiteral("HiddenPict"));
    if (!pictureElement.isNull()) {
        const vxGraphics picture = readGraphicsObject(pictureElement, context);
        if (isPictData(picture)) {
            hiddenPict = picture;
            // Written among the children as well: the reference names that same picture.
            if (!children.contains(picture))
                appendChild(picture);
        }
    }
    bool ok = false;
    const int readBlur = element.attribute(QStringLiteral("blur")).toInt(&ok);
    // A missing or unreadable radius becomes 10, while a readable one is brought into range, so -3
    // becomes 0.
    blur = ok ? qBound(0, readBlur, MaxBlur) : 10;
    // Cleared first, so that a null image after decoding means that nothing usable was read, even
    // when this object held an image before.
    unblurred = QImage();
    const QDomElement original = element.firstChildElement(QStringLiteral("UnblurredImage"));
    if (!original.isNull())
        decodeImageData(original, unblurred);
    // The hidden picture as stored then serves as the original, and later blurs start from it.
    // Without a hidden picture this stays null.
    if (unblurred.isNull())
        unblurred = layerImageOf(hiddenPict).copy();
    findParts();
    markChanged();
    return true;
}

// Binds the two meshes and three templates to the children just read. The first mesh with a given
// caption wins and later ones of the same caption are passed over. With both renamed, the first
// mesh becomes the background and the second the validation mesh.
void HiddenLayerData::findParts()
{
    backgroundGroup.reset();
    validationGroup.reset();
    QVector<vxGraphics> meshes;
    for (const vxGraphics &child : qAsConst(children)) {
        if (!FreeMeshData::fromHandle(child))
            continue;
        meshes.append(child);
        if (!backgroundGroup && child->caption == backgroundCaption)
            backgroundGroup = child;
        else if (!validationGroup && child->caption == validationCaption)
            validationGroup = child;
    }
    // Captions may have been renamed by the user: then the order of making them decides.
    if (!backgroundGroup && !meshes.isEmpty() && meshes.first() != validationGroup)
        backgroundGroup = meshes.first();
    if (!validationGroup) {
        // Takes the first mesh that is not the background, so a lone mesh already bound as
        // background is not used twice.
        for (const vxGraphics &mesh : qAsConst(meshes)) {
            if (mesh != backgroundGroup) {
                validationGroup = mesh;
                break;
            }
        }
    }
    // Looks at the given position alone, matching the order in which create appended the
    // templates. A missing group, too few children or a child of another kind gives an empty
    // handle, and setters aimed at that template then leave it out.
    auto linearAt = [](const vxGraphics &group, int index) {
        const auto *g = groupOf(group);
        if (!g || index >= g->childCount())
            return vxGraphics();
        const vxGraphics child = g->childAt(index);
        return LinearStrokesTemplateData::of(child) ? child : vxGraphics();
    };
    templ1 = linearAt(backgroundGroup, 0);
    templ2 = linearAt(backgroundGroup, 1);
    templ3 = linearAt(validationGroup, 0);
}
