#include "panels/vPropertiesController.h"

#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <cmath>

namespace {

constexpr quint32 templateFamily = 0x01001100u;

quint32 lockTerm(const vxGraphics &object)
{
    return GraphicsBaseData::isLockedInTree(object) ? 1u : 0u;
}

// Sums of damaged values (NaN, infinities, 1e300 from a file) would make the conversion to an
// integer undefined: such a sum keeps only its integer part, which is still a valid key.
qint64 truncated(double sum, qint64 integerPart)
{
    constexpr double limit = 9.2e18;
    if (!(sum > -limit && sum < limit))
        return integerPart;
    return qint64(sum);
}

qint64 signedWord(quint32 value)
{
    return qint64(qint32(value));
}

const StrokesTemplateData *templateOf(const vxGraphics &object)
{
    return StrokesTemplateData::fromHandle(object);
}

} // namespace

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

qint64 ContinuityAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateOf(object);
    if (!t)
        return 0;
    // Unsigned arithmetic wraps where the signed form would overflow on damaged limits.
    const quint32 code =
        ((quint32(t->null_in_cut) * 100u + quint32(t->uplimit)) * 50000u + quint32(t->downlimit)) *
            2u +
        lockTerm(object) + quint32(t->invert_cont) * 1000000u;
    return signedWord(code);
}

qint64 ThicknessPropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateOf(object);
    if (!t)
        return 0;
    const quint32 integer = t->strokeColor() * 100000u + quint32(t->invert_wdth) * 1000000u;
    const double sum = double(integer) + t->base_width * 1000.0 + t->multiplier * 100.0;
    return truncated(double(lockTerm(object)) + sum, qint64(integer));
}

qint64 LineStylePropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateOf(object);
    if (!t)
        return 0;
    const quint32 integer =
        ((((quint32(t->thick_cup) + 2u * quint32(t->curve_cup)) * 10u + t->strokeColor()) * 10u +
          quint32(t->width_mode)) *
             100u +
         quint32(t->smooth_width)) *
        100u;
    const double sum = double(integer) + t->null_tails_count * 2.0;
    return truncated(double(lockTerm(object)) + sum, qint64(integer));
}

qint64 ColorPropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateOf(object);
    if (!t)
        return 0;
    return qint64(quint32(t->strokeColor() * 10000u + quint32(t->color_mode)));
}

qint64 DashedLinePropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateOf(object);
    if (!t)
        return 0;
    const qint64 integer =
        signedWord((quint32(t->enbl_dotted) * 100u + quint32(t->white_down_limit)) * 10000000u);
    const double sum = double(integer) + t->white_min_const_len * 1000000.0 +
                       t->black_min_constlen * 10000.0 + t->white_max_len * 1000.0 +
                       t->black_max_len * 100.0 + double(quint32(t->strokeColor() * 4u)) +
                       double(lockTerm(object)) * 2.0 + double(t->edged_dashes);
    return truncated(sum, integer);
}

qint64 BasreliefPropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateOf(object);
    if (!t)
        return 0;
    const quint32 colour = t->strokeColor() * 2u;
    const double sum = double(t->enbl_basrelief) * 100000000.0 + t->bsrf_rise * 1000000.0 +
                       double(t->bsrf_smoothness) * 10000.0 + t->bsrf_random * 1000.0 +
                       double(colour);
    return truncated(double(lockTerm(object)) + sum, qint64(colour));
}

qint64 TemplatePropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateOf(object);
    return t ? qint64(t->parameterSignature()) : 0;
}

qint64 MaskPropertiesAgg::signature(const vxGraphics &object) const
{
    const StrokesTemplateData *t = templateOf(object);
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

namespace {

// Depth first over the children; a template is filed, never entered. Groups nested in a cycle
// (a damaged tree) are walked once.
void walkTemplates(const vxGraphics &group, quint32 code, const PropertiesControl &aggregator,
                   QSet<qint64> &codes, QMultiMap<qint64, TGraphicsBase> &objects,
                   QSet<const GraphicsData *> &seen)
{
    const GraphicsGroupData *g = groupOf(group);
    if (!g || seen.contains(g))
        return;
    seen.insert(g);
    for (const vxGraphics &child : g->childList()) {
        const quint32 classId = child ? child->classId() : 0u;
        if ((classId & templateFamily) == templateFamily) {
            if (!templateOf(child))
                continue;
            if (!child.as<GraphicsBaseData>()->propertyIds().contains(int(code)))
                continue;
            const qint64 signature = aggregator.signature(child);
            objects.insert(signature, child);
            codes.insert(signature);
        } else if (classId & 0x100u) {
            walkTemplates(child, code, aggregator, codes, objects, seen);
        }
    }
}

} // namespace

bool vPropertiesController::collectValueSets(const TGraphicsGroup &group, uint code,
                                             QList<qint64> &codes,
                                             QMultiMap<qint64, TGraphicsBase> &objects)
{
    codeSet.clear();
    objectsByCode.clear();
    const std::unique_ptr<PropertiesControl> aggregator = PropertiesControl::forGroup(code);
    if (!aggregator)
        return false;
    QSet<const GraphicsData *> seen;
    walkTemplates(group, code, *aggregator, codeSet, objectsByCode, seen);
    for (qint64 c : qAsConst(codeSet))
        codes.append(c);
    objects = objectsByCode;
    return !codes.isEmpty();
}
