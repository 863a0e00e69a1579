/*
 * Holds the parameters of a strokes template, tracks which render stages they make stale, and
 * reads and writes them as XML. The property setters, setPicture and setContinuityLimits store a
 * value and then raise levels through invalidate, which gathers them in five dirty flags. Property
 * reads give the value in effect, so a switched-off effect can hide its setting, while the stored
 * variants give the field itself. A template may be a clone that holds another one in
 * SourceStrokes; setSourceStrokes keeps that chain free of loops, and writeXml relies on this when
 * it follows the chain.
 */
#include "strokes/StrokesTemplateData.h"

#include "curves/CurveData.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/ObjectFactory.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"

#include <QColor>
#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <cmath>

using namespace Invalidation;

namespace {

// Membership is decided by family, not by one class id. readXml uses this to drop rendered
// children that the passes could not read as curves.
bool isCurveFamily(const vxGraphics &object)
{
    return familyMember<CurveData>(object, ClassIds::CurveFamily) != nullptr;
}

// Truncates toward zero into the int range; NaN gives 0.
qint32 truncatedInt(double value)
{
    // NaN is the only value unequal to itself. It must be caught first, because it would fail both
    // range tests below and reach the cast, whose result would then be undefined.
    if (!(value == value))
        return 0;
    // The limits are tested before the cast because converting an out-of-range double to an int is
    // undefined. So 3e9 gives 2147483647, while 12.9 reaches the cast and gives 12.
    if (value >= 2147483647.0)
        return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return qint32(value);
}

} // namespace

// source_curves gets a group from the start, since generation fills whatever group stands there;
// readXml replaces it only by another group.
StrokesTemplateData::StrokesTemplateData()
    : multiplier(defaultMultiplier(0.1)), source_curves(GraphicsGroupData::create())
{}

// Members release the pictures, the source template, the source curves, the image and the
// notifier; the group part then releases the strokes.
StrokesTemplateData::~StrokesTemplateData() = default;

// Empties the list of dropped strokes but first moves the node buffers of their width functions
// into spareWidthNodes, so that this memory outlives the strokes. Only buffers that nobody else
// can still reach are taken.
void StrokesTemplateData::keepWidthNodes(QVector<vxGraphics> &dropped)
{
    std::vector<CurveNodeList> spare;
    // A list another holder shares may still be read: its strokes stay as they are.
    if (dropped.isDetached()) {
        // Room for one buffer per stroke is the upper bound, so the vector does not grow inside
        // the loop.
        spare.reserve(size_t(dropped.size()));
        for (const vxGraphics &stroke : qAsConst(dropped)) {
            // A count of 1 means this list is the only holder. A stroke with a second holder
            // survives the clear below and has to keep its nodes.
            if (!isCurve(stroke) || stroke->ref.loadAcquire() != 1)
                continue;
            const vxGraphics &function = stroke.as<CurveData>()->widthFunction();
            // The width function needs the same test, since one shared with another stroke stays
            // in use after this stroke is gone.
            if (!isCurve(function) || function->ref.loadAcquire() != 1)
                continue;
            CurveNodeList &nodes = function.as<CurveData>()->nodes;
            // Capacity is tested rather than size because the allocation is what is being kept.
            // The swap copies no nodes and leaves the function with an empty list.
            if (nodes.capacity() > 0) {
                spare.emplace_back();
                spare.back().swap(nodes);
            }
        }
    }
    // The list may be cleared only now, as this can destroy the strokes whose buffers were just
    // taken. The swap then replaces the previous spare buffers, which are freed with the local
    // vector; a shared list therefore leaves no spares at all.
    dropped.clear();
    spareWidthNodes.swap(spare);
}

// Gives null for an object outside the template family. The static helpers and the clone code
// below test for that instead of checking class ids themselves.
StrokesTemplateData *StrokesTemplateData::fromHandle(const vxGraphics &object)
{
    return familyMember<StrokesTemplateData>(object, ClassIds::TemplateFamily);
}

// Returns baseWidth only if the environment's canvas has a document of the tested class for which
// singleWorkspace holds. Without a canvas or a document the result is 1.0, so the same constructor
// call can start with multiplier 0.1 or 1.0 depending on what is open.
double StrokesTemplateData::defaultMultiplier(double baseWidth)
{
    const vCanvasLink *canvas = vEnvironment::instance()->canvasLink();
    const vxGraphics document = canvas ? canvas->document() : vxGraphics();
    if (document && document->classId() == 0x01000003u && DocumentData::singleWorkspace(document))
        return baseWidth;
    return 1.0;
}

// An index outside the list yields a null handle rather than an error, so callers must test the
// result.
vxGraphics StrokesTemplateData::strokeAt(int index) const
{
    if (index < 0 || index >= children.size())
        return vxGraphics();
    return children.at(index);
}

// The placement is written before the index is checked, so it is overwritten even when the
// returned stroke is null.
vxGraphics StrokesTemplateData::strokeAt(int index, QTransform &placement) const
{
    placement = strokePlacement(index);
    return strokeAt(index);
}

// Indices below strokesCount, negative ones included, give 0; from strokesCount on, the angle is a
// fixed negative one.
double StrokesTemplateData::strokeAngle(int index) const
{
    return index < strokesCount() ? 0.0 : -0.7853981633974483;
}

// The braces fill DirtyFlags by position, so this order must match the order of its members; a
// swap would compile and report the wrong stage as stale.
Invalidation::DirtyFlags StrokesTemplateData::dirtyFlags() const
{
    return {baseDirty, basreliefDirty, continuityDirty, thicknessDirty, colorDirty};
}

// Flags are only ever raised here, never lowered: a level that asks for colour alone leaves an
// already pending continuity flag standing. The change mark is set even if no flag was new.
void StrokesTemplateData::invalidate(int level)
{
    const DirtyFlags raise = flagsForLevel(level);
    baseDirty = baseDirty || raise.base;
    basreliefDirty = basreliefDirty || raise.basrelief;
    continuityDirty = continuityDirty || raise.continuity;
    thicknessDirty = thicknessDirty || raise.thickness;
    colorDirty = colorDirty || raise.color;
    markChanged();
}

// Each level goes through invalidate separately, so the resulting flags are the union of what the
// levels ask for, and the order of the list does not affect them.
void StrokesTemplateData::raiseLevels(std::initializer_list<int> levels)
{
    for (int level : levels)
        invalidate(level);
}

// Objects that are not templates are ignored, so a caller can pass a handle without checking its
// kind.
void StrokesTemplateData::invalidateHandle(const vxGraphics &object, int level)
{
    if (StrokesTemplateData *t = fromHandle(object))
        t->invalidate(level);
}

// Anything that is not a template reports mode 1.
int StrokesTemplateData::drawingMode(const vxGraphics &object)
{
    const StrokesTemplateData *t = fromHandle(object);
    return t ? t->drawMode : 1;
}

// Moves a pending change to the updated state and reports whether the template is in that state.
// Repeated calls keep returning true until endUpdate resets it, so each round of updates has to be
// closed by endUpdate.
bool StrokesTemplateData::update()
{
    if (updateState == UpdateChanged)
        updateState = UpdateUpdated;
    return updateState == UpdateUpdated;
}

void StrokesTemplateData::endUpdate()
{
    updateState = UpdateClean;
}

// Handles are passed on without a null test, and the pictures and the source template are often
// unset, so the visitor must accept null handles. A newly added owned handle has to be visited
// here as well.
void StrokesTemplateData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    GraphicsGroupData::forEachOwned(visit);
    visit(continuity_pict);
    visit(thickness_pict);
    visit(dashes_pict);
    visit(basrelief_pict);
    visit(source_curves);
    visit(SourceStrokes);
}

// The source template is only let go, not disposed, because other holders may still use it. The
// source curves belong to this template and are disposed with it, before the group part deals with
// the strokes.
void StrokesTemplateData::dispose()
{
    SourceStrokes.reset();
    if (source_curves)
        source_curves->dispose();
    GraphicsGroupData::dispose();
}

// BaseLevel is not raised here, only the stages that follow the base generation.
void StrokesTemplateData::transformChanged()
{
    raiseLevels({BasreliefLevel, ContinuityLevel, ThicknessLevel, ColorLevel});
}

QList<int> StrokesTemplateData::propertyIds() const
{
    using namespace PropertyIds;
    return {ContinuityControl, ThicknessControl, StyleControl,      ColorControl,
            DashesControl,     BasreliefControl, PropertiesControl, MaskControl};
}

// Copies plain settings only: the pictures, the edge settings, the two cup values, width_mode and
// smooth_width stay as they are. No dirty flag is raised, so the caller has to see to that;
// makeStrokesClone gets its base flag from setSourceStrokes. A source that is no template, or is
// this object, changes nothing.
void StrokesTemplateData::copyParameters(const vxGraphics &source)
{
    const StrokesTemplateData *s = fromHandle(source);
    if (!s || s == this)
        return;
    multiplier = s->multiplier;
    base_width = s->base_width;
    enbl_dotted = s->enbl_dotted;
    enbl_width = s->enbl_width;
    enbl_basrelief = s->enbl_basrelief;
    channel_mask = s->channel_mask;
    channel_invert = s->channel_invert;
    channel_mode = s->channel_mode;
    color_mode = s->color_mode;
    color = s->color;
    uplimit = s->uplimit;
    downlimit = s->downlimit;
    invert_cont = s->invert_cont;
    invert_wdth = s->invert_wdth;
    static_stroke = s->static_stroke;
    black_max_len = s->black_max_len;
    black_min_constlen = s->black_min_constlen;
    white_max_len = s->white_max_len;
    white_min_const_len = s->white_min_const_len;
    white_down_limit = s->white_down_limit;
    invert_dotted = s->invert_dotted;
    null_tails_count = s->null_tails_count;
    random_continuity = s->random_continuity;
    bsrf_rise = s->bsrf_rise;
    bsrf_smoothness = s->bsrf_smoothness;
    bsrf_random = s->bsrf_random;
    bsrf_front = s->bsrf_front;
}

// A parent group whose picture carries the caption "__is_empty" settles the answer first, whatever
// the widths are. Otherwise both widths must be exactly equal and both cups zero: 0.5 and 0.5 with
// cups 0 counts as constant, 0.5 and 0.6 does not.
bool StrokesTemplateData::hasConstantWidth() const
{
    if (isStrokesGroup(parentHandle)) {
        const vxGraphics picture = StrokesGroupData::sourcePicture(parentHandle);
        if (picture && picture->caption == QLatin1String("__is_empty"))
            return true;
    }
    return base_width == multiplier && curve_cup == 0 && thick_cup == 0;
}

// Stores both limits in one step and invalidates without comparing them with the old values, so
// the continuity stage becomes stale even if nothing changed. The property setters skip equal
// values.
void StrokesTemplateData::setContinuityLimits(int up, int down)
{
    uplimit = up;
    downlimit = down;
    invalidate(ContinuityLevel);
    markChanged();
}

// Makes a template with the same settings that refers to this one for its strokes instead of
// copying them. Returns null if no template object can be made.
vxGraphics StrokesTemplateData::makeStrokesClone() const
{
    // Creating by class id keeps the concrete class of this template; newInstance steps in when
    // that yields no template.
    vxGraphics clone = createGraphicsObject(classId());
    if (!isTemplate(clone))
        clone = vxGraphics(newInstance());
    StrokesTemplateData *t = fromHandle(clone);
    if (!t)
        return vxGraphics();
    const vxGraphics self(const_cast<StrokesTemplateData *>(this));
    t->copyParameters(self);
    t->setSourceStrokes(self);
    return clone;
}

// Returns false and leaves the present source alone if the chain contains this template or an
// object that is no template. A null source is accepted and ends the clone state. With A cloned
// from B, giving B the source A is refused, because the walk goes from A to B and meets this
// object.
bool StrokesTemplateData::setSourceStrokes(const vxGraphics &source)
{
    // A chain of clones that comes back here would never end when generated or written.
    for (vxGraphics s = source; s; s = fromHandle(s)->SourceStrokes) {
        if (s.data() == this || !fromHandle(s))
            return false;
    }
    SourceStrokes = source;
    is_clone_strokes = !source.isNull();
    baseDirty = true;
    return true;
}

// Modes 0 and 1 give opaque black and white whatever the color field holds. Modes 2 and 3 return
// the field with its alpha, and an unknown mode gives fully transparent.
quint32 StrokesTemplateData::strokeColor() const
{
    switch (color_mode) {
    case 0:
        return 0xff000000u;
    case 1:
        return 0xffffffffu;
    case 2:
    case 3:
        return color;
    default:
        return 0;
    }
}

// The base level is raised after emptying the group, so the next render generates the strokes
// again.
void StrokesTemplateData::clearStrokes()
{
    clear();
    invalidate(BaseLevel);
}

// Properties by id ------------------------------------------------------------------------------

int StrokesTemplateData::intProperty(quint32 id, int defaultValue) const
{
    using namespace PropertyIds;
    // Two values depend on their effect being on. With dashes off and white_down_limit 120,
    // DashTreshold reads 255; with the basrelief off, its smoothing reads 0. storedIntProperty
    // returns the fields regardless.
    switch (id) {
    case IsEnabled:
        return isLockedInTree(vxGraphics(const_cast<StrokesTemplateData *>(this))) ? 0 : 1;
    case SelectedPreview:
        return previewSelected ? 1 : 0;
    case ColorMode:
        return color_mode;
    case CurveCup:
        return curve_cup;
    case ThickCup:
        return thick_cup;
    case EdgedDashesTemplate:
        return edged_dashes ? 1 : 0;
    case ContinuityInverted:
        return invert_cont ? 1 : 0;
    case ContinuityBreakStyle:
        return null_in_cut;
    case ThicknessInverted:
        return invert_wdth ? 1 : 0;
    case SmoothThickness:
        return smooth_width;
    case ThicknessCurvature:
        return width_mode;
    case DashTreshold:
        return enbl_dotted ? white_down_limit : 255;
    case DashInverted:
        return invert_dotted ? 1 : 0;
    case DashEnabled:
        return enbl_dotted ? 1 : 0;
    case BasreliefSmooth:
        return enbl_basrelief ? bsrf_smoothness : 0;
    case BasreliefFront:
        return bsrf_front;
    case BasreliefEnabled:
        return enbl_basrelief ? 1 : 0;
    default:
        return defaultValue;
    }
}

// Each case raises just the stages that read the value, which keeps a small change from
// regenerating everything. Ids without a case, such as IsEnabled and EdgedDashesTemplate, are
// ignored.
void StrokesTemplateData::setIntProperty(quint32 id, int value)
{
    using namespace PropertyIds;
    if (intProperty(id, 0) == value)
        return;
    const bool flag = value != 0;
    switch (id) {
    case SelectedPreview:
        // A mark for the preview panel only: nothing to render or redraw.
        previewSelected = flag;
        selected = flag;
        return;
    // Black and white also reset the color field, with alpha 0, so that it agrees with the mode;
    // strokeColor supplies the opaque value. Other modes keep the colour set before.
    case ColorMode:
        color_mode = value;
        if (value == 0)
            color = 0x00000000u;
        else if (value == 1)
            color = 0x00ffffffu;
        raiseLevels({ColorLevel});
        return;
    case CurveCup:
        curve_cup = value;
        raiseLevels({ThicknessLevel});
        return;
    case ThickCup:
        thick_cup = value;
        raiseLevels({ContinuityLevel, ThicknessLevel});
        return;
    case ContinuityInverted:
        invert_cont = flag;
        raiseLevels({ContinuityLevel});
        return;
    case ContinuityBreakStyle:
        null_in_cut = value;
        raiseLevels({ContinuityLevel});
        return;
    case ThicknessInverted:
        invert_wdth = flag;
        raiseLevels({ThicknessLevel});
        return;
    case SmoothThickness:
        smooth_width = value;
        raiseLevels({ThicknessLevel});
        return;
    case ThicknessCurvature:
        width_mode = value;
        raiseLevels({ThicknessLevel});
        return;
    // Unlike the other dash settings, the threshold raises the base level.
    case DashTreshold:
        white_down_limit = value;
        raiseLevels({BaseLevel});
        return;
    case DashInverted:
        invert_dotted = flag;
        raiseLevels({ContinuityLevel});
        return;
    case DashEnabled:
        enbl_dotted = flag;
        raiseLevels({ContinuityLevel});
        return;
    case BasreliefSmooth:
        bsrf_smoothness = value;
        raiseLevels({ContinuityLevel, BasreliefLevel});
        return;
    case BasreliefFront:
        bsrf_front = value;
        raiseLevels({ContinuityLevel, BasreliefLevel});
        return;
    case BasreliefEnabled:
        enbl_basrelief = flag;
        raiseLevels({ContinuityLevel, BasreliefLevel});
        return;
    default:
        return;
    }
}

bool StrokesTemplateData::boolProperty(quint32 id, bool defaultValue) const
{
    return intProperty(id, defaultValue ? 1 : 0) != 0;
}

// Values are compared as booleans, so an integer property holding 3 already counts as true, and
// setting true leaves the 3 in place instead of overwriting it with 1.
void StrokesTemplateData::setBoolProperty(quint32 id, bool value)
{
    if (boolProperty(id, false) != value)
        setIntProperty(id, value ? 1 : 0);
}

// Reads the fields behind the two properties that intProperty masks while their effect is off,
// which suits a caller that must keep a setting across switching. All other ids have the same
// value either way.
int StrokesTemplateData::storedIntProperty(quint32 id, int defaultValue) const
{
    using namespace PropertyIds;
    switch (id) {
    case DashTreshold:
        return white_down_limit;
    case BasreliefSmooth:
        return bsrf_smoothness;
    default:
        return intProperty(id, defaultValue);
    }
}

// Covers the two integer settings too, widened to double, since doubleProperty has no case for
// them and would pass them to the group part.
double StrokesTemplateData::storedDoubleProperty(quint32 id, double defaultValue) const
{
    using namespace PropertyIds;
    switch (id) {
    case DashTreshold:
        return white_down_limit;
    case BasreliefSmooth:
        return bsrf_smoothness;
    case BasreliefRise:
        return bsrf_rise;
    default:
        return doubleProperty(id, defaultValue);
    }
}

double StrokesTemplateData::doubleProperty(quint32 id, double defaultValue) const
{
    using namespace PropertyIds;
    switch (id) {
    case Thickness:
        return multiplier;
    case ContinuityUpLimit:
        return uplimit;
    case ContinuityDownLimit:
        return downlimit;
    case BaseThickness:
        return base_width;
    // The result lies above the sum of both widths but never below 2. Widths 1.5 and 2.0 give
    // floor(3.5) + 1 = 4, while 0.1 and 0.1 give 1, which is raised to 2.
    case ThicknessMax:
        return std::max(2.0, std::floor(base_width + multiplier) + 1.0);
    case TerminalNodes:
        return null_tails_count;
    case DashMax:
        return black_max_len;
    case DashMin:
        return black_min_constlen;
    case DashSpaceMax:
        return white_max_len;
    case DashSpaceMin:
        return white_min_const_len;
    case BasreliefRise:
        return enbl_basrelief ? bsrf_rise : 0.0;
    case BasreliefRandom:
        return bsrf_random;
    default:
        return GraphicsGroupData::doubleProperty(id, defaultValue);
    }
}

// Stores the value and raises the stages that use it; ids not handled here go to the group part.
// ThicknessMax has no case because it is derived from the two widths.
void StrokesTemplateData::setDoubleProperty(quint32 id, double value)
{
    using namespace PropertyIds;
    // Written as a plain comparison so that a NaN on either side counts as a change.
    if (doubleProperty(id, 0.0) == value)
        return;
    switch (id) {
    case Thickness:
        multiplier = value;
        raiseLevels({ThicknessLevel});
        return;
    case ContinuityUpLimit:
        // The limits are integers, so fractions are cut off toward zero: 127.9 is stored as 127.
        // Values beyond the int range are clamped by truncatedInt.
        uplimit = truncatedInt(value);
        raiseLevels({ContinuityLevel});
        return;
    case ContinuityDownLimit:
        downlimit = truncatedInt(value);
        raiseLevels({ContinuityLevel});
        return;
    case BaseThickness:
        base_width = value;
        raiseLevels({ThicknessLevel});
        return;
    case TerminalNodes:
        null_tails_count = value;
        raiseLevels({ThicknessLevel});
        return;
    case DashMax:
        black_max_len = value;
        raiseLevels({ContinuityLevel});
        return;
    case DashMin:
        black_min_constlen = value;
        raiseLevels({ContinuityLevel});
        return;
    case DashSpaceMax:
        white_max_len = value;
        raiseLevels({ContinuityLevel});
        return;
    case DashSpaceMin:
        white_min_const_len = value;
        raiseLevels({ContinuityLevel});
        return;
    case BasreliefRise:
        bsrf_rise = value;
        raiseLevels({ContinuityLevel, BasreliefLevel});
        return;
    case BasreliefRandom:
        bsrf_random = value;
        raiseLevels({ContinuityLevel, BasreliefLevel});
        return;
    default:
        GraphicsGroupData::setDoubleProperty(id, value);
        return;
    }
}

// Returns false and leaves out untouched if the asked picture of this template is unset. For the
// group's picture true means only that there is a parent group; the handle written to out may
// still be null.
bool StrokesTemplateData::link(quint32 id, vxGraphics &out) const
{
    using namespace PropertyIds;
    const vxGraphics *picture = nullptr;
    switch (id) {
    case GroupPict:
        if (!isStrokesGroup(parentHandle))
            return false;
        out = StrokesGroupData::sourcePicture(parentHandle);
        return true;
    case ContinuityPict:
        picture = &continuity_pict;
        break;
    case BasreliefPict:
        picture = &basrelief_pict;
        break;
    case ThicknessPict:
        picture = &thickness_pict;
        break;
    case DashesPict:
        picture = &dashes_pict;
        break;
    default:
        return GraphicsGroupData::link(id, out);
    }
    if (picture->isNull())
        return false;
    out = *picture;
    return true;
}

// Returns true if the field holds the given picture afterwards. A null picture is valid and clears
// the field, and setting the handle already held raises no level, so nothing is rendered again for
// it.
bool StrokesTemplateData::setPicture(vxGraphics &field, const vxGraphics &picture, int level)
{
    // The passes read these as pictures; anything else would be sampled as one.
    if (picture && !isPicture(picture))
        return false;
    if (field == picture)
        return true;
    field = picture;
    invalidate(level);
    return true;
}

void StrokesTemplateData::setLink(quint32 id, const vxGraphics &object)
{
    using namespace PropertyIds;
    switch (id) {
    case GroupPict:
        return; // the group's picture is the group's to change
    case ContinuityPict:
        setPicture(continuity_pict, object, ContinuityLevel);
        return;
    case BasreliefPict:
        setPicture(basrelief_pict, object, BasreliefLevel);
        return;
    case ThicknessPict:
        setPicture(thickness_pict, object, ThicknessLevel);
        return;
    // The dashes picture raises the continuity level, as most dash settings do; it has no level of
    // its own.
    case DashesPict:
        setPicture(dashes_pict, object, ContinuityLevel);
        return;
    default:
        GraphicsGroupData::setLink(id, object);
        return;
    }
}

// Modes 0 and 1 report black and white without looking at the field. For the others the alpha is
// dropped: a field of 0x80ff0000 is shown as opaque red, although strokeColor still returns the
// alpha.
QVariant StrokesTemplateData::property(quint32 id, const QVariant &defaultValue) const
{
    using namespace PropertyIds;
    if (id != Color)
        return GraphicsGroupData::property(id, defaultValue);
    switch (color_mode) {
    case 0:
        return QColor::fromRgba(0xff000000u);
    case 1:
        return QColor::fromRgba(0xffffffffu);
    default:
        return QColor::fromRgb(color & 0x00ffffffu);
    }
}

void StrokesTemplateData::setProperty(quint32 id, const QVariant &value)
{
    using namespace PropertyIds;
    if (id != Color) {
        GraphicsGroupData::setProperty(id, value);
        return;
    }
    // The panels hand over a QColor, commands and presets the ARGB number.
    const quint32 argb =
        value.userType() == QMetaType::QColor ? value.value<QColor>().rgba() : value.toUInt();
    // The mode follows from the colour alone, with alpha ignored. 0xff000000 gives mode 0,
    // 0x80ffffff gives mode 1 and 0xff336699 gives mode 2, so mode 3 is never chosen here.
    const quint32 rgb = argb & 0x00ffffffu;
    const qint32 mode = rgb == 0 ? 0 : rgb == 0x00ffffffu ? 1 : 2;
    // Both the number and the mode must match. Black set through ColorMode leaves 0x00000000 in
    // the field, so setting 0xff000000 afterwards still counts as a change.
    if (argb == color && mode == color_mode)
        return;
    color = argb;
    color_mode = mode;
    invalidate(ColorLevel);
}

// XML -------------------------------------------------------------------------------------------

namespace {

QString attr(const char *name)
{
    return QString::fromLatin1(name);
}

// Unparsable numbers read as 0; the default stands in only for a missing attribute.
qint32 readInt(const QDomElement &e, const char *name, const char *defaultValue)
{
    // A present but malformed or overflowing number fails the conversion and gives 0 even if the
    // default is 4. A fractional text such as "2.5" is malformed here as well.
    bool ok = false;
    const qint32 value = e.attribute(attr(name), attr(defaultValue)).toInt(&ok, 10);
    return ok ? value : 0;
}

quint32 readUInt(const QDomElement &e, const char *name, const char *defaultValue)
{
    bool ok = false;
    const quint32 value = e.attribute(attr(name), attr(defaultValue)).toUInt(&ok, 10);
    return ok ? value : 0;
}

// Only numbers count: "1" is true, but the text "true" does not parse, reads as 0 and so is false.
// setFlag writes 1 and 0 to match.
bool readBool(const QDomElement &e, const char *name, const char *defaultValue)
{
    return readInt(e, name, defaultValue) != 0;
}

// An infinite or NaN value would make the passes loop or divide without end: such a value reads
// as the attribute's default.
double readTemplateDouble(const QDomElement &e, const char *name, const char *defaultValue)
{
    bool ok = false;
    const double value = e.attribute(attr(name), attr(defaultValue)).toDouble(&ok);
    if (!ok)
        return 0.0;
    // The text "inf" parses successfully, so it has to be caught here: for an attribute with
    // default "1" it gives 1, whereas unparsable text has already returned 0.
    return std::isfinite(value) ? value : attr(defaultValue).toDouble();
}

// Dash and gap lengths divide the stroke into periods; below zero they have no meaning.
double readLength(const QDomElement &e, const char *name, const char *defaultValue)
{
    // With default "0.1", a stored "-3" reads as 0.1. A zero passes unchanged, and so does the 0
    // that stands for unparsable text.
    const double value = readTemplateDouble(e, name, defaultValue);
    return value < 0.0 ? attr(defaultValue).toDouble() : value;
}

// Smoothing windows are counted in width-function nodes and run per node; a window beyond this
// only costs time and smooths no more than the whole stroke.
constexpr qint32 maxSmoothingWindow = 1000;

qint32 readWindow(const QDomElement &e, const char *name, const char *defaultValue)
{
    // Both bounds are allowed values. With default "4", a stored 1000 stays, while 1001 and -1
    // both read as 4 rather than being clamped to the nearest bound.
    const qint32 value = readInt(e, name, defaultValue);
    return (value < 0 || value > maxSmoothingWindow) ? attr(defaultValue).toInt() : value;
}

void setFlag(QDomElement &e, const char *name, bool value)
{
    e.setAttribute(attr(name), value ? 1 : 0);
}

// The order must match the picture arrays in writeXml and readXml, which are paired with these
// tags by index; otherwise a picture would be saved or loaded as another one.
const char *const pictureTags[4] = {"continuity_pict", "thickness_pict", "dashes_pict",
                                    "basrelief_pict"};

} // namespace

// Writes the settings always, the strokes and source curves only if the context asks for rendered
// data, and the pictures only if it asks for those. Without a context neither is written.
void StrokesTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                   XmlIoContext *context)
{
    const bool rendered = context && context->writeRendered;
    // In this form the strokes go into a child element of their own, apart from the template's
    // attributes, which is where readXml looks for them. The pushed options confine curve
    // compression to that child, so the source curves below are written with the caller's setting.
    if (rendered) {
        GraphicsData::writeXml(element, document, context);
        QDomElement group = document.createElement(QStringLiteral("Rendered"));
        context->pushOptions();
        context->compressCurves = 1;
        GraphicsGroupData::writeXml(group, document, context);
        context->popOptions();
        element.appendChild(group);
        if (source_curves) {
            QDomElement curves;
            writeGraphicsObject(source_curves, curves, QStringLiteral("source_curves"), document,
                                context);
            element.appendChild(curves);
        }
    } else {
        GraphicsBaseData::writeXml(element, document, context);
    }

    if (is_clone_strokes && SourceStrokes) {
        element.setAttribute(QStringLiteral("is_clone_strokes"), QStringLiteral("true"));
        QDomElement source = document.createElement(QStringLiteral("SourceStrokes"));
        // With an id the source read here and the same template read as a sibling stay one.
        if (context)
            SourceStrokes->ensureObjectId();
        // This recurses through the whole chain of sources; it ends because setSourceStrokes
        // refuses loops.
        SourceStrokes->writeXml(source, document, context);
        element.appendChild(source);
    }

    setFlag(element, "enbl_dotted", enbl_dotted);
    setFlag(element, "enbl_width", enbl_width);
    element.setAttribute(attr("color_mode"), color_mode);
    element.setAttribute(attr("channel_mask"), channel_mask);
    setFlag(element, "channel_invert", channel_invert);
    element.setAttribute(attr("channel_mode"), channel_mode);
    element.setAttribute(attr("color"), color);
    element.setAttribute(attr("uplimit"), uplimit);
    element.setAttribute(attr("downlimit"), downlimit);
    setFlag(element, "invert_cont", invert_cont);
    setFlag(element, "invert_wdth", invert_wdth);
    setFlag(element, "invert_dotted", invert_dotted);
    element.setAttribute(attr("multiplier"), multiplier);
    setFlag(element, "static_stroke", static_stroke);
    element.setAttribute(attr("curve_cup"), curve_cup);
    element.setAttribute(attr("thick_cup"), thick_cup);
    // The value -1 is expressed by leaving the attribute out.
    if (null_in_cut != -1)
        element.setAttribute(attr("null_in_cut"), null_in_cut);
    element.setAttribute(attr("base_width"), base_width);
    element.setAttribute(attr("black_max_len"), black_max_len);
    element.setAttribute(attr("black_min_constlen"), black_min_constlen);
    element.setAttribute(attr("white_max_len"), white_max_len);
    element.setAttribute(attr("white_min_const_len"), white_min_const_len);
    element.setAttribute(attr("white_down_limit"), white_down_limit);
    element.setAttribute(attr("cb_t"), template_rect.top());
    element.setAttribute(attr("cb_l"), template_rect.left());
    // The rectangle is stored as four edges, not as a size. Left 10 and width 30 are written as
    // cb_l 10 and cb_r 40, and readXml takes the difference to get the width back.
    element.setAttribute(attr("cb_b"), template_rect.top() + template_rect.height());
    element.setAttribute(attr("cb_r"), template_rect.left() + template_rect.width());
    element.setAttribute(attr("null_tails_count"), null_tails_count);
    setFlag(element, "random_continuity", random_continuity);
    setFlag(element, "enbl_basrelief", enbl_basrelief);
    element.setAttribute(attr("bsrf_rise"), bsrf_rise);
    element.setAttribute(attr("bsrf_smoothness"), bsrf_smoothness);
    element.setAttribute(attr("bsrf_random"), bsrf_random);
    element.setAttribute(attr("bsrf_front"), bsrf_front);
    element.setAttribute(attr("width_mode"), width_mode);
    element.setAttribute(attr("smooth_width"), smooth_width);
    element.setAttribute(attr("min_length"), min_length);
    setFlag(element, "is_edge", is_edge);
    setFlag(element, "edge_global", edge_global);
    setFlag(element, "edged_dashes", edged_dashes);
    setFlag(element, "edged_strokes", edged_strokes);
    element.setAttribute(attr("dashes_orientation"), dashes_orientation);
    element.setAttribute(attr("edge_mul"), edge_mul);
    if (page_b != 0)
        element.setAttribute(attr("page_b"), page_b);

    // An unset picture gets no element, so on reading it leaves the field as it was.
    if (context && context->writePictures) {
        const vxGraphics *pictures[4] = {&continuity_pict, &thickness_pict, &dashes_pict,
                                         &basrelief_pict};
        for (int i = 0; i < 4; ++i) {
            if (!*pictures[i])
                continue;
            QDomElement picture = document.createElement(attr(pictureTags[i]));
            (*pictures[i])->writeXml(picture, document, context);
            element.appendChild(picture);
        }
    }

    element.setAttribute(attr("crossed_dir"), crossed_dir);
    element.setAttribute(attr("length_black"), length_black);
    element.setAttribute(attr("length_white"), length_white);
    setFlag(element, "wrinkles_enbl", wrinkles_enbl);
}

bool StrokesTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    const QDomElement rendered = element.firstChildElement(QStringLiteral("Rendered"));
    // A Rendered element without children counts as missing, and the base data is then read from
    // the template's own element. If either read fails, the method returns before any setting is
    // changed.
    if (!rendered.isNull() && rendered.hasChildNodes()) {
        if (!GraphicsGroupData::readXml(rendered, context))
            return false;
        // The passes read every stroke as a curve.
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [](const vxGraphics &c) { return !isCurveFamily(c); }),
                       children.end());
    } else if (!GraphicsBaseData::readXml(element, context)) {
        return false;
    }

    const QDomElement curves = element.firstChildElement(QStringLiteral("source_curves"));
    if (!curves.isNull()) {
        // Generation fills whatever group stands here: a missing or foreign object keeps the
        // group the template has.
        const vxGraphics group = readGraphicsObject(curves, context);
        if (group && group.data() != this && group->classId() == 0x01000100u)
            source_curves = group;
    }

    const QDomElement source = element.firstChildElement(QStringLiteral("SourceStrokes"));
    // Only the presence of the attribute is tested, not its text, and the source element must
    // exist too. A source that is no template or would close a loop is skipped, and the rest of
    // the template still loads.
    if (element.hasAttribute(QStringLiteral("is_clone_strokes")) && !source.isNull()) {
        const vxGraphics sourceTemplate = readGraphicsObject(source, context);
        if (fromHandle(sourceTemplate))
            setSourceStrokes(sourceTemplate);
    }

    enbl_dotted = readBool(element, "enbl_dotted", "0");
    enbl_width = readBool(element, "enbl_width", "1");
    color_mode = readInt(element, "color_mode", "0");
    channel_mask = readUInt(element, "channel_mask", "0");
    channel_invert = readBool(element, "channel_invert", "0");
    channel_mode = readInt(element, "channel_mode", "1");
    color = readUInt(element, "color", "0");
    // From here on, a missing attribute takes the default given in the call, not the value the
    // object held before, so reading into a used template resets these settings.
    uplimit = readInt(element, "uplimit", "0");
    invert_cont = readBool(element, "invert_cont", "0");
    invert_wdth = readBool(element, "invert_wdth", "0");
    invert_dotted = readBool(element, "invert_dotted", "0");
    multiplier = readTemplateDouble(element, "multiplier", "1");
    static_stroke = readBool(element, "static_stroke", "0");
    if (null_in_cut != -1)
        null_in_cut = readInt(element, "null_in_cut", "1");
    // A null_tails of 0 forces the count to zero whatever null_tails_count says. writeXml does not
    // write this attribute itself; when it is missing it reads as 1 and the count is used as
    // stored.
    const bool tails = readBool(element, "null_tails", "1");
    base_width = readTemplateDouble(element, "base_width", "0");
    black_max_len = readLength(element, "black_max_len", "0");
    black_min_constlen = readLength(element, "black_min_constlen", "0");
    white_max_len = readLength(element, "white_max_len", "0.1");
    white_min_const_len = readLength(element, "white_min_const_len", "0.1");
    white_down_limit = readInt(element, "white_down_limit", "0");
    const double left = readTemplateDouble(element, "cb_l", "0");
    const double top = readTemplateDouble(element, "cb_t", "0");
    const double right = readTemplateDouble(element, "cb_r", "0");
    const double bottom = readTemplateDouble(element, "cb_b", "0");
    template_rect = QRectF(left, top, right - left, bottom - top);
    null_tails_count = tails ? readTemplateDouble(element, "null_tails_count", "0") : 0.0;
    random_continuity = readBool(element, "random_continuity", "0");
    enbl_basrelief = readBool(element, "enbl_basrelief", "0");
    bsrf_rise = readTemplateDouble(element, "bsrf_rise", "1");
    bsrf_smoothness = readWindow(element, "bsrf_smoothness", "4");
    bsrf_front = readInt(element, "bsrf_front", "0");
    bsrf_random = readTemplateDouble(element, "bsrf_random", "0");
    width_mode = readInt(element, "width_mode", "0");
    // The thickness pass knows three responses; another value reads as the linear one.
    if (width_mode < 0 || width_mode > 2)
        width_mode = 0;
    smooth_width = readWindow(element, "smooth_width", "0");
    min_length = readTemplateDouble(element, "min_length", "0");
    downlimit = readInt(element, "downlimit", "0");
    is_edge = readBool(element, "is_edge", "0");
    edge_global = readBool(element, "edge_global", "1");
    edged_strokes = readBool(element, "edged_strokes", "0");
    edged_dashes = readBool(element, "edged_dashes", "0");
    // Read as a double and then truncated, so a fractional text such as "45.7" gives 45; readInt
    // would reject it and give 0.
    dashes_orientation = truncatedInt(readTemplateDouble(element, "dashes_orientation", "0"));
    edge_mul = readTemplateDouble(element, "edge_mul", "1");
    curve_cup = readInt(element, "curve_cup", "0");
    thick_cup = readInt(element, "thick_cup", "0");

    // The flags are set directly, so this step does not go through invalidate and its change mark.
    baseDirty = true;
    continuityDirty = true;
    rebuildDrawing = true;

    page_b = readInt(element, "page_b", "0");

    vxGraphics *pictures[4] = {&continuity_pict, &thickness_pict, &dashes_pict, &basrelief_pict};
    // A missing element or an object that is no picture keeps the picture the field already has;
    // it does not clear it.
    for (int i = 0; i < 4; ++i) {
        const QDomElement e = element.firstChildElement(attr(pictureTags[i]));
        if (e.isNull())
            continue;
        // The passes sample it as a picture; another object would be read as one.
        const vxGraphics picture = readGraphicsObject(e, context);
        if (isPicture(picture))
            *pictures[i] = picture;
    }

    crossed_dir = readInt(element, "crossed_dir", "0");
    // These two lengths are read without the check for negative values that readLength makes, so
    // only infinite and NaN values fall back to 30 and 10.
    length_black = readTemplateDouble(element, "length_black", "30");
    length_white = readTemplateDouble(element, "length_white", "10");
    wrinkles_enbl = readBool(element, "wrinkles_enbl", "1");
    return true;
}
