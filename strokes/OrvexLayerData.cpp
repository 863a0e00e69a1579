#include "strokes/OrvexLayerData.h"

#include "curves/CurveData.h"
#include "model/ObjStreamReader.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"

#include <QDebug>

#include <utility>

namespace {

// Property ids under which the older mask group answers its settings.
constexpr quint32 maskTolerance = 1;
constexpr quint32 maskTransparency = 2;
constexpr quint32 maskTransparent = 3;
constexpr quint32 maskInvert = 4;

// The bounds the group's own file reader keeps these values in: the tolerance is a blur radius,
// the transparency an alpha.
constexpr int maxTolerance = 1000;
constexpr int maxTransparency = 255;

constexpr quint32 opaqueWhite = 0xffffffffu;
constexpr quint32 opaqueBlack = 0xff000000u;

struct LayerMask
{
    vxGraphics picture;
    vxGraphics curves;
    bool joined = true;
    bool invert = false;
    int tolerance = 0;
    bool transparent = false;
    int transparency = 0;
    bool enabled = false;
};

bool readFlags(ObjStreamReader &reader, int count, bool &first)
{
    for (int i = 0; i < count; ++i) {
        bool flag = false;
        if (!reader.readBool(flag))
            return false;
        if (i == 0)
            first = flag;
    }
    return true;
}

// The group is still the reader's alone, so its fields are written without the mask lock.
void applyLayerMask(StrokesGroupData &group, const LayerMask &mask)
{
    group.setSourcePicture(mask.picture);
    group.maskDirty = true;
    group.setMaskPicture(mask.curves);
    group.setJoinedMask(mask.joined);

    auto maskSettingChanged = [&group] {
        group.maskDirty = true;
        group.mask_changed = true;
        group.invalidate(Invalidation::ContinuityLevel);
    };
    if (group.invert_mask != mask.invert) {
        group.invert_mask = mask.invert;
        maskSettingChanged();
    }
    group.maskFillColor = mask.invert ? opaqueWhite : opaqueBlack;
    if (group.tolerance != mask.tolerance) {
        group.tolerance = mask.tolerance;
        maskSettingChanged();
    }
    if (group.is_transparent != mask.transparent) {
        group.is_transparent = mask.transparent;
        maskSettingChanged();
    }
    if (group.transsparency != mask.transparency) {
        group.transsparency = mask.transparency;
        maskSettingChanged();
    }
    group.setMaskEnabled(mask.enabled);
}

} // namespace

OrvexLayerData::OrvexLayerData()
{
    active = false;
    dissolveOnStreamRead = true;
}

OrvexLayerData::~OrvexLayerData() = default;

vxGraphics OrvexLayerData::create()
{
    return vxGraphics(new OrvexLayerData);
}

bool OrvexLayerData::readStream(ObjStreamReader &reader)
{
    if (!GraphicsGroupData::readStream(reader))
        return false;

    LayerMask mask;
    if (reader.version() >= 104005 && !readFlags(reader, 4, mask.joined))
        return false;

    vxGraphics unused;
    if (!reader.readOptionalObject(mask.picture) || !reader.readOptionalObject(unused) ||
        !reader.readObject(mask.curves))
        return false;
    // The picture becomes every group's source picture and the group the curves their mask is
    // painted from; anything else there, or a record still being read (this layer among them),
    // would leave the groups with what they cannot use or a tree that holds itself.
    if (mask.picture && (!isPictData(mask.picture) || !reader.canAdopt(mask.picture))) {
        qWarning() << "older layer record: its picture is no picture";
        return false;
    }
    const GraphicsGroupData *curves = groupOf(mask.curves);
    if (!curves || !reader.canAdopt(mask.curves)) {
        qWarning() << "older layer record: its mask is no group";
        return false;
    }
    if (unused)
        releaseDroppedChild(std::exchange(unused, vxGraphics()), this);

    mask.invert = mask.curves->boolProperty(maskInvert, false);
    mask.tolerance = qBound(0, mask.curves->intProperty(maskTolerance, 0), maxTolerance);
    mask.transparent = mask.curves->boolProperty(maskTransparent, false);
    mask.transparency = qBound(0, mask.curves->intProperty(maskTransparency, 0), maxTransparency);
    if (!readFlags(reader, 5, mask.enabled))
        return false;

    for (const vxGraphics &child : curves->childList()) {
        if (CurveData *curve = familyMember<CurveData>(child, 0x01002400u)) {
            curve->setClosed(true);
            curve->refresh();
        }
    }
    for (const vxGraphics &child : qAsConst(children)) {
        if (StrokesGroupData *group = StrokesGroupData::fromHandle(child))
            applyLayerMask(*group, mask);
    }
    return true;
}
