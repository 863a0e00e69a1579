#include "strokes/SourcePictureVisitors.h"

#include "model/ClassIds.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"

namespace {

// The group's own picture goes; it samples the enclosing section's again, and its mask picture,
// made from the old picture, is rebuilt from the new one.
void dropOwnPicture(StrokesGroupData *group)
{
    group->setSourcePicture(vxGraphics());
    group->maskDirty = true;
}

} // namespace

bool ClearSourceImages::visit(const vxGraphics &object)
{
    if (!object)
        return false;
    for (quint32 id : {PropertyIds::ContinuityPict, PropertyIds::BasreliefPict,
                       PropertyIds::ThicknessPict, PropertyIds::DashesPict}) {
        vxGraphics linked;
        // Only objects that hold such a link are touched: setting a null link on others would
        // still count as an edit.
        if (object->link(id, linked) && linked)
            object->setLink(id, vxGraphics());
    }
    if (object->classId() == ClassIds::FreeMesh) {
        if (StrokesGroupData *group = StrokesGroupData::fromHandle(object))
            dropOwnPicture(group);
    }
    return false;
}

bool NeedRenderAll::visit(const vxGraphics &object)
{
    StrokesGroupData *group = StrokesGroupData::fromHandle(object);
    if (!group)
        return false;
    dropOwnPicture(group);
    group->invalidate(Invalidation::BaseLevel);
    skipChildren = true;
    return false;
}

bool PinMaskSetter::visit(const vxGraphics &object)
{
    StrokesGroupData *group = StrokesGroupData::fromHandle(object);
    if (!group)
        return false;
    group->setJoinedMask(true);
    group->translate(offset.x(), offset.y());
    // Setting the transform again makes a free mesh re-map its joined mask to where it now is.
    group->setTransform(QTransform(group->transform()));
    group->setSourcePicture(picture);
    group->maskDirty = true;
    return false;
}

bool SourceImageCleaner::visit(const vxGraphics &object)
{
    if (!object)
        return false;
    if (isSection(object)) {
        LrSectionData::setSourcePict(object, vxGraphics());
        return false;
    }
    if (StrokesGroupData *group = StrokesGroupData::fromHandle(object)) {
        dropOwnPicture(group);
        skipChildren = true;
    }
    return false;
}
