/*
 * Sorts the strokes templates below a group into sets with equal property values, then reports a
 * code for each set or builds one editor control per set. A call picks the aggregator of the
 * property group, walks the tree, and hands each matching template to a filer, which asks the
 * aggregator for its code or control. The value key decides whether two templates belong together;
 * the signature only proposes the number the set is known by. Those codes and controls are kept in
 * an aggregator that lives for one call. Edits in the built controls reach a single shared
 * controller, which signals the environment to break and restart rendering.
 */
#include "panels/vPropertiesController.h"

#include "model/ClassIds.h"
#include "model/vEnvironment.h"
#include "panels/BasreliefControl.h"
#include "panels/ColorControl.h"
#include "panels/DashedLineAdvancedControl.h"
#include "panels/LineAdvancedControl.h"
#include "panels/LineStyleControl.h"
#include "panels/MaskPropertiesWidget.h"
#include "panels/PropertiesBasics.h"
#include "panels/TemplatesParamsWidget.h"
#include "panels/ThicknessAdvancedControl.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QHash>

#include <cmath>
#include <cstring>

namespace {

// The lock as a number that can go into a code or a key. The signatures scale it to a place of its
// own: 1 in most of them, 2 for dashes, 32 for masks.
quint32 lockTerm(const vxGraphics &object)
{
    return GraphicsBaseData::isLockedInTree(object) ? 1u : 0u;
}

// Sums of damaged values (NaN, infinities, 1e300 from a file) would make the conversion to an
// integer undefined: such a sum keeps only its integer part, which is still a valid key.
qint64 truncated(double sum, qint64 integerPart)
{
    // Just under 2^63 (about 9.223e18), so a sum inside the limits converts without overflow.
    constexpr double limit = 9.2e18;
    // Written as a negated range test because every comparison with NaN is false: NaN fails the
    // inner test and takes the fallback, which a plain "sum >= limit" would miss.
    if (!(sum > -limit && sum < limit))
        return integerPart;
    return qint64(sum);
}

// Reads a wrapped 32-bit code as signed, so codes can be negative: 4294967295 becomes -1.
qint64 signedWord(quint32 value)
{
    return qint64(qint32(value));
}

// Null for a handle that is no strokes template. The signatures then give 0 and the keys stay
// empty, so all such objects fall into one set.
const StrokesTemplateData *templateDataOf(const vxGraphics &object)
{
    return StrokesTemplateData::fromHandle(object);
}

// Negative values wrap to distinct large words (-1 becomes 2^64 - 1), so different values stay
// different in a key.
quint64 word(qint64 value)
{
    return quint64(value);
}

} // namespace

// Keys hold bit patterns, so values that count as the same must first get the same bits. Nothing
// is rounded: 2.5 and 2.5001 give different words and so different controls.
void PropertyValueKey::addDouble(double value)
{
    if (value == 0.0)
        value = 0.0; // -0 holds the same value as 0
    // NaN has many bit patterns and never equals itself; one fixed pattern lets templates with NaN
    // in the same field share a set.
    if (std::isnan(value)) {
        add(0x7ff8000000000000ull);
        return;
    }
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    add(bits);
}

// Hashes the words in the order they were added, so each valueKey must add its fields in a fixed
// order for equal values to meet.
uint qHash(const PropertyValueKey &key, uint seed)
{
    return qHashBits(key.words.constData(), sizeof(quint64) * size_t(key.words.size()), seed);
}

// Makes a fresh aggregator with no codes or controls yet; null for a code that has no control
// group, which both callers check. A new group needs a case here as well as its signature,
// valueKey and makeControl.
std::unique_ptr<PropertiesControl> PropertiesControl::forGroup(quint32 groupCode)
{
    switch (groupCode) {
    case PropertyIds::ContinuityControl:
        return std::make_unique<ContinuityAgg>();
    case PropertyIds::ThicknessControl:
        return std::make_unique<ThicknessPropertiesAgg>();
    case PropertyIds::StyleControl:
        return std::make_unique<LineStylePropertiesAgg>();
    case PropertyIds::ColorControl:
        return std::make_unique<ColorPropertiesAgg>();
    case PropertyIds::DashesControl:
        return std::make_unique<DashedLinePropertiesAgg>();
    case PropertyIds::BasreliefControl:
        return std::make_unique<BasreliefPropertiesAgg>();
    case PropertyIds::PropertiesControl:
        return std::make_unique<TemplatePropertiesAgg>();
    case PropertyIds::MaskControl:
        return std::make_unique<MaskPropertiesAgg>();
    default:
        return nullptr;
    }
}

// With null_in_cut 1, uplimit 50, downlimit 10, no inversion and no lock: (100 + 50) * 50000 + 10
// = 7500010, doubled to 15000020; a lock makes it 15000021. Fields can overlap: inversion adds
// 1000000, just as raising uplimit by 10 does. controlCode separates such clashes by key.
qint64 ContinuityAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateDataOf(object);
    if (!t)
        return 0;
    // Unsigned arithmetic wraps where the signed form would overflow on damaged limits.
    const quint32 code =
        ((quint32(t->null_in_cut) * 100u + quint32(t->uplimit)) * 50000u + quint32(t->downlimit)) *
            2u +
        lockTerm(object) + quint32(t->invert_cont) * 1000000u;
    return signedWord(code);
}

void ContinuityAgg::valueKey(const vxGraphics &object, PropertyValueKey &key) const
{
    if (const StrokesTemplateData *t = templateDataOf(object)) {
        key.add(word(t->null_in_cut));
        key.add(word(t->uplimit));
        key.add(word(t->downlimit));
        key.add(t->invert_cont);
        key.add(lockTerm(object));
    }
}

qint64 ThicknessPropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateDataOf(object);
    if (!t)
        return 0;
    // Kept apart from the doubles because it is the fallback when a damaged width or multiplier
    // spoils the sum.
    const quint32 integer = t->strokeColor() * 100000u + quint32(t->invert_wdth) * 1000000u;
    // Stroke colour 3, width 2.5 and multiplier 1 give 300000 + 2500 + 100 = 302600. Width 2.5001
    // gives the same code once the fraction is cut, and only the key tells the two apart.
    const double sum = double(integer) + t->base_width * 1000.0 + t->multiplier * 100.0;
    return truncated(double(lockTerm(object)) + sum, qint64(integer));
}

void ThicknessPropertiesAgg::valueKey(const vxGraphics &object, PropertyValueKey &key) const
{
    if (const StrokesTemplateData *t = templateDataOf(object)) {
        key.add(t->strokeColor());
        key.add(t->invert_wdth);
        key.addDouble(t->base_width);
        key.addDouble(t->multiplier);
        key.add(lockTerm(object));
    }
}

qint64 LineStylePropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateDataOf(object);
    if (!t)
        return 0;
    // With thick_cup and curve_cup 1, colour 2, width_mode 1 and smooth_width 5: 3, 32, 321,
    // 32105, then 3210500. The last factor leaves two digits for the tails and the lock.
    const quint32 integer =
        ((((quint32(t->thick_cup) + 2u * quint32(t->curve_cup)) * 10u + t->strokeColor()) * 10u +
          quint32(t->width_mode)) *
             100u +
         quint32(t->smooth_width)) *
        100u;
    // Doubling keeps the lowest bit free for the lock while the count is whole: a count of 4 adds
    // 8.
    const double sum = double(integer) + t->null_tails_count * 2.0;
    return truncated(double(lockTerm(object)) + sum, qint64(integer));
}

void LineStylePropertiesAgg::valueKey(const vxGraphics &object, PropertyValueKey &key) const
{
    if (const StrokesTemplateData *t = templateDataOf(object)) {
        key.add(word(t->curve_cup));
        key.add(word(t->thick_cup));
        key.add(t->strokeColor());
        key.add(word(t->width_mode));
        key.add(word(t->smooth_width));
        key.addDouble(t->null_tails_count);
        key.add(lockTerm(object));
    }
}

qint64 ColorPropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateDataOf(object);
    if (!t)
        return 0;
    // Leaves out the lock, as the key does, so locked and unlocked templates of one colour and
    // mode share a control. Colour 2 with mode 3 gives 20003; the unsigned wrap keeps the code
    // from being negative.
    return qint64(quint32(t->strokeColor() * 10000u + quint32(t->color_mode)));
}

void ColorPropertiesAgg::valueKey(const vxGraphics &object, PropertyValueKey &key) const
{
    if (const StrokesTemplateData *t = templateDataOf(object)) {
        key.add(t->strokeColor());
        key.add(word(t->color_mode));
    }
}

qint64 DashedLinePropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateDataOf(object);
    if (!t)
        return 0;
    // Wraps at 32 bits and may turn negative: dotted with white_down_limit 300 is 400 * 10000000 =
    // 4000000000, read as -294967296.
    const qint64 integer =
        signedWord((quint32(t->enbl_dotted) * 100u + quint32(t->white_down_limit)) * 10000000u);
    // The colour is multiplied by 4 to leave the two lowest bits to the lock (2) and edged_dashes
    // (1).
    const double sum = double(integer) + t->white_min_const_len * 1000000.0 +
                       t->black_min_constlen * 10000.0 + t->white_max_len * 1000.0 +
                       t->black_max_len * 100.0 + double(quint32(t->strokeColor() * 4u)) +
                       double(lockTerm(object)) * 2.0 + double(t->edged_dashes);
    return truncated(sum, integer);
}

void DashedLinePropertiesAgg::valueKey(const vxGraphics &object, PropertyValueKey &key) const
{
    if (const StrokesTemplateData *t = templateDataOf(object)) {
        key.add(t->enbl_dotted);
        key.add(word(t->white_down_limit));
        key.addDouble(t->white_min_const_len);
        key.addDouble(t->black_min_constlen);
        key.addDouble(t->white_max_len);
        key.addDouble(t->black_max_len);
        key.add(t->strokeColor());
        key.add(lockTerm(object));
        key.add(t->edged_dashes);
    }
}

qint64 BasreliefPropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateDataOf(object);
    if (!t)
        return 0;
    // The only part computed in integers, hence the fallback for a damaged sum; doubling leaves
    // the lowest bit to the lock.
    const quint32 colour = t->strokeColor() * 2u;
    const double sum = double(t->enbl_basrelief) * 100000000.0 + t->bsrf_rise * 1000000.0 +
                       double(t->bsrf_smoothness) * 10000.0 + t->bsrf_random * 1000.0 +
                       double(colour);
    return truncated(double(lockTerm(object)) + sum, qint64(colour));
}

void BasreliefPropertiesAgg::valueKey(const vxGraphics &object, PropertyValueKey &key) const
{
    if (const StrokesTemplateData *t = templateDataOf(object)) {
        key.add(t->enbl_basrelief);
        key.addDouble(t->bsrf_rise);
        key.add(word(t->bsrf_smoothness));
        key.addDouble(t->bsrf_random);
        key.add(t->strokeColor());
        key.add(lockTerm(object));
    }
}

qint64 TemplatePropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateDataOf(object);
    return t ? qint64(t->parameterSignature()) : 0;
}

void TemplatePropertiesAgg::valueKey(const vxGraphics &object, PropertyValueKey &key) const
{
    const StrokesTemplateData *t = templateDataOf(object);
    if (!t)
        return;
    // The class id keeps templates of different kinds apart even when their parameters agree,
    // since one control edits all templates of its set.
    key.add(t->classId());
    key.add(t->parameterSignature());
    // The kind's own parameters, which its signature only summarises; the ids every template
    // lists belong to the other groups.
    const QList<int> common = t->StrokesTemplateData::propertyIds();
    // The virtual call lists the ids of the actual kind, while the qualified call above bypasses
    // overriding and gives the base list; the difference is what belongs to this kind alone.
    const QList<int> ids = t->propertyIds();
    for (int id : ids) {
        if (!common.contains(id))
            key.addDouble(t->doubleProperty(quint32(id), 0.0));
    }
}

// The values belong to the strokes group above the template, so templates of one group share a
// code, and so do those of groups with equal settings. Transparency 10, tolerance 20, both flags
// set and a locked group give (10 * 256 + 20) * 256 + 1 + 2 + 32 = 660515.
qint64 MaskPropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateDataOf(object);
    if (!t)
        return 0;
    const vxGraphics &parent = t->parent();
    const StrokesGroupData *group = StrokesGroupData::fromHandle(parent);
    if (!group)
        return 0;
    const quint32 code = (quint32(group->transsparency) * 256u + quint32(group->tolerance)) * 256u +
                         quint32(group->mask_enabled) + quint32(group->is_transparent) * 2u +
                         lockTerm(parent) * 32u;
    return signedWord(code);
}

void MaskPropertiesAgg::valueKey(const vxGraphics &object, PropertyValueKey &key) const
{
    const StrokesTemplateData *t = templateDataOf(object);
    const StrokesGroupData *group = t ? StrokesGroupData::fromHandle(t->parent()) : nullptr;
    if (!group)
        return; // all templates without a strokes group share the code 0
    key.add(1); // apart from those
    key.add(word(group->transsparency));
    key.add(word(group->tolerance));
    key.add(group->mask_enabled);
    key.add(group->is_transparent);
    key.add(lockTerm(t->parent()));
}

namespace {

// The panels hand the codes to QML, whose numbers are doubles: a code beyond 2^53 (huge values
// from a damaged file) would come back from an editor as another number. Such codes are folded
// into that range; they are opaque keys, so nothing reads them as values.
qint64 exactInScript(qint64 code)
{
    constexpr qint64 span = qint64(1) << 53;
    // The remainder keeps the sign, so results lie strictly between -2^53 and 2^53; 2^53 + 5
    // becomes 5. Different codes can fold together, which is why controlCode folds before it tests
    // for a clash.
    return code % span;
}

// Files templates under their control codes.
class CodeFiler
{
public:
    CodeFiler(PropertiesControl &aggregator, QMultiMap<qint64, TGraphicsBase> &objects)
        : aggregator(aggregator), objects(objects)
    {}

    void file(const vxGraphics &templ) { objects.insert(aggregator.controlCode(templ), templ); }

private:
    PropertiesControl &aggregator;
    QMultiMap<qint64, TGraphicsBase> &objects;
};

// Files templates under the controls of their codes, wiring each new control to the editing
// controller.
class WidgetFiler
{
public:
    WidgetFiler(PropertiesControl &aggregator, QWidget *parent, QList<QWidget *> &controls,
                QMultiMap<QWidget *, TGraphicsBase> &objects, QMap<qint64, QWidget *> &byCode)
        : aggregator(aggregator), parent(parent), controls(controls), objects(objects),
          byCode(byCode)
    {}

    void file(const vxGraphics &templ)
    {
        const bool locked = GraphicsBaseData::isLockedInTree(templ);
        const qint64 code = aggregator.controlCode(templ);
        // Works out the same code again, as the values have not changed, and adds the template to
        // the control's objects.
        QWidget *control = aggregator.control(templ, parent);
        if (!control)
            return;
        objects.insert(control, templ);
        // Any locked template locks its control: an edit writes every template of the control,
        // and the colour and parameter codes do not tell locked templates apart.
        if (locked)
            control->setEnabled(false);
        // Many templates share a control, but the caller's list names it once, in the order of the
        // walk.
        if (!controls.contains(control))
            controls.append(control);
        // Connects only when a code first appears; connecting for every template would deliver
        // each editing signal several times.
        if (!byCode.contains(code)) {
            byCode.insert(code, control);
            if (PropertiesControlNotifier *notifier = aggregator.controlFor(templ)) {
                vPropertiesController *receiver = vPropertiesController::editingController();
                QObject::connect(notifier, &PropertiesControlNotifier::editingStarted, receiver,
                                 &vPropertiesController::_control_editing_started);
                QObject::connect(notifier, &PropertiesControlNotifier::editingFinished, receiver,
                                 &vPropertiesController::_control_editing_finished);
            }
        }
    }

private:
    PropertiesControl &aggregator;
    QWidget *parent;
    QList<QWidget *> &controls;
    QMultiMap<QWidget *, TGraphicsBase> &objects;
    QMap<qint64, QWidget *> &byCode;
};

// Depth first over the children; a template is filed, never entered. Groups nested in a cycle
// (a damaged tree) are walked once.
template <class Filer>
void walkTemplates(const vxGraphics &group, quint32 code, Filer &filer,
                   QSet<const GraphicsData *> &seen)
{
    const GraphicsGroupData *g = groupOf(group);
    if (!g || seen.contains(g))
        return;
    // Marks stay set after the walk leaves a group, so a group reached by two separate paths is
    // also filed only once.
    seen.insert(g);
    for (const vxGraphics &child : g->childList()) {
        const quint32 classId = child ? child->classId() : 0u;
        // All bits of the family must be set, and this test comes before the group bit so that a
        // template carrying both is not walked into.
        if ((classId & ClassIds::TemplateFamily) == ClassIds::TemplateFamily) {
            if (!templateDataOf(child))
                continue;
            // Templates that do not list the control group among their properties are left out of
            // the result.
            if (child.as<GraphicsBaseData>()->propertyIds().contains(int(code)))
                filer.file(child);
        } else if (classId & 0x100u) {
            walkTemplates(child, code, filer, seen);
        }
    }
}

} // namespace

// Appends to codes but overwrites objects; for an unknown group code both stay as passed in. The
// return value looks at the whole codes list, so it reflects this call only if the list came in
// empty.
bool vPropertiesController::collectValueSets(const TGraphicsGroup &group, uint code,
                                             QList<qint64> &codes,
                                             QMultiMap<qint64, TGraphicsBase> &objects)
{
    codeSet.clear();
    objectsByCode.clear();
    const std::unique_ptr<PropertiesControl> aggregator = PropertiesControl::forGroup(code);
    if (!aggregator)
        return false;
    CodeFiler filer(*aggregator, objectsByCode);
    QSet<const GraphicsData *> seen;
    walkTemplates(group, code, filer, seen);
    codeSet = aggregator->codesInUse();
    for (qint64 c : qAsConst(codeSet))
        codes.append(c);
    objects = objectsByCode;
    return !codes.isEmpty();
}

// Walks in the same order as collectValueSets, so on an unchanged tree both give a set the same
// code, even where clashes were resolved by counting up.
bool vPropertiesController::buildWidgets(const TGraphicsGroup &group, uint code, QWidget *parent,
                                         QList<QWidget *> &controls,
                                         QMultiMap<QWidget *, TGraphicsBase> &objects)
{
    controlsByCode.clear();
    objectsByControl.clear();
    const std::unique_ptr<PropertiesControl> aggregator = PropertiesControl::forGroup(code);
    if (!aggregator)
        return false;
    WidgetFiler filer(*aggregator, parent, controls, objectsByControl, controlsByCode);
    QSet<const GraphicsData *> seen;
    walkTemplates(group, code, filer, seen);
    objects = objectsByControl;
    return !controls.isEmpty();
}

// Made on first use and never deleted, so the connections of the built controls do not depend on
// the lifetime of the controller that built them.
vPropertiesController *vPropertiesController::editingController()
{
    static vPropertiesController *controller = new vPropertiesController;
    return controller;
}

void vPropertiesController::_control_editing_started(QWidget *)
{
    emit vEnvironment::instance()->breakRender();
}

void vPropertiesController::_control_editing_finished(QWidget *)
{
    emit vEnvironment::instance()->startRender();
}

// Equal keys get the code already given; a new key starts from its signature and counts up to a
// free number. If two different keys both propose 302600, the first gets 302600 and the second
// 302601. Codes therefore depend on the order of calls and mean nothing to another aggregator.
qint64 PropertiesControl::controlCode(const vxGraphics &object)
{
    PropertyValueKey key;
    valueKey(object, key);
    auto it = codeOfKey.constFind(key);
    if (it != codeOfKey.constEnd())
        return it.value();
    qint64 code = exactInScript(signature(object));
    while (usedCodes.contains(code))
        code = exactInScript(code + 1);
    usedCodes.insert(code);
    codeOfKey.insert(key, code);
    return code;
}

QWidget *PropertiesControl::control(const vxGraphics &object, QWidget *parent)
{
    const qint64 code = controlCode(object);
    QWidget *widget = controls.value(code);
    if (!widget) {
        widget = makeControl(parent);
        // Checked before anything is stored, so a rejected widget leaves no entry; both maps are
        // filled together, which is why the lookup below finds an entry for a widget already made.
        PropertiesBasics *made = dynamic_cast<PropertiesBasics *>(widget);
        if (!made) {
            delete widget;
            return nullptr;
        }
        controls.insert(code, widget);
        basics.insert(code, made);
    }
    basics.value(code)->addObject(object);
    return widget;
}

// Looks up by the object's present values: after an edit changes them, the object has another
// code, and the result is null unless a control was made for that code. The lookup itself reserves
// a code for values not seen before.
PropertiesBasics *PropertiesControl::basicsFor(const vxGraphics &object)
{
    return basics.value(controlCode(object));
}

// The notifier is a member of the control, so the pointer is valid only while the control exists.
PropertiesControlNotifier *PropertiesControl::controlFor(const vxGraphics &object)
{
    PropertiesBasics *made = basicsFor(object);
    return made ? &made->notifier : nullptr;
}

QList<vxGraphics> PropertiesControl::objectsLike(const vxGraphics &object)
{
    PropertiesBasics *made = basicsFor(object);
    return made ? made->objectList() : QList<vxGraphics>();
}

// Like the other makeControl overrides, it must return a widget that is also a PropertiesBasics,
// or control() deletes it and the templates get no editor.
QWidget *ContinuityAgg::makeControl(QWidget *parent) const
{
    return new LineAdvancedControl(parent);
}

QWidget *ThicknessPropertiesAgg::makeControl(QWidget *parent) const
{
    return new ThicknessAdvancedControl(parent);
}

QWidget *LineStylePropertiesAgg::makeControl(QWidget *parent) const
{
    return new LineStyleControl(parent);
}

QWidget *ColorPropertiesAgg::makeControl(QWidget *parent) const
{
    return new ColorControl(parent);
}

QWidget *DashedLinePropertiesAgg::makeControl(QWidget *parent) const
{
    return new DashedLineAdvancedControl(parent);
}

QWidget *BasreliefPropertiesAgg::makeControl(QWidget *parent) const
{
    return new BasreliefControl(parent);
}

QWidget *TemplatePropertiesAgg::makeControl(QWidget *parent) const
{
    return new TemplatesParamsWidget(parent);
}

QWidget *MaskPropertiesAgg::makeControl(QWidget *parent) const
{
    return new MaskPropertiesWidget(parent);
}
