#include "project/UndoSnapshot.h"

#include "model/AppLog.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/XmlWrittenText.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QDomDocument>
#include <QSet>

#include <utility>

namespace {

// Slot numbers of the pictures a snapshot keeps by handle; template entries are their link ids.
constexpr quint32 SectionSourceSlot = 1;
constexpr quint32 GroupSourceSlot = 2;
constexpr quint32 templatePictureLinks[] = {PropertyIds::ContinuityPict, PropertyIds::BasreliefPict,
                                            PropertyIds::ThicknessPict, PropertyIds::DashesPict};

// Which objects a walk goes into: all of them, or all but what a template drew.
enum class Strokes { Included, Left };

void collect(const vxGraphics &object, QSet<const GraphicsData *> &seen, QVector<vxGraphics> &out,
             Strokes strokes = Strokes::Included)
{
    if (!object || seen.contains(object.data()))
        return;
    seen.insert(object.data());
    out.append(object);
    auto *base = dynamic_cast<GraphicsBaseData *>(object.data());
    if (!base)
        return;
    const StrokesTemplateData *drawn =
        strokes == Strokes::Left ? StrokesTemplateData::fromHandle(object) : nullptr;
    const GraphicsGroupData *group = groupOf(object);
    if (group && !drawn) {
        for (const vxGraphics &child : group->childList())
            collect(child, seen, out, strokes);
    }
    // A strokes group's mask picture and its tinted overlay are built from the map and never
    // written: a step that held them would keep two more images as large as the map.
    const StrokesGroupData *strokesGroup = StrokesGroupData::fromHandle(object);
    base->forEachOwned([&](const vxGraphics &owned) {
        if (strokesGroup && owned &&
            (owned == strokesGroup->maskPicture || owned == strokesGroup->maskOverlay))
            return;
        if (drawn && owned && owned == drawn->sourceCurves())
            return;
        collect(owned, seen, out, strokes);
    });
}

// The objects a snapshot of the root reads back by number. What a template drew is left out, its
// strokes and the source curves it drew them from: snapshots never write them (the read leaves
// them as they stand and a pass draws them again), and a page of meshes has thousands of them,
// each with a width function, which every step would number, hold and let go of for nothing.
QVector<vxGraphics> snapshotObjects(const vxGraphics &root)
{
    QSet<const GraphicsData *> seen;
    QVector<vxGraphics> out;
    collect(root, seen, out, Strokes::Left);
    return out;
}

} // namespace

void PictureSlots::record(const QVector<vxGraphics> &objects)
{
    entries.clear();
    maskMaps.clear();
    auto add = [this](const vxGraphics &holder, quint32 slot, const vxGraphics &picture) {
        entries.append({holder, slot, picture,
                        picture ? picture.as<GraphicsBaseData>()->transform() : QTransform()});
    };
    for (const vxGraphics &member : objects) {
        if (!member || isPictData(member))
            continue;
        if (member->classId() == 0x01000182u) {
            add(member, SectionSourceSlot,
                static_cast<LrSectionData *>(member.data())->ownSourcePict());
        } else if (StrokesGroupData *group = StrokesGroupData::fromHandle(member)) {
            add(member, GroupSourceSlot, group->ownSourcePicture());
            entries.last().transparent = group->is_transparent;
            // Snapshots write a stand-in for the map (also for an enabled mask without one):
            // the map itself comes back from here.
            if (!group->maskMap.isNull() || group->mask_enabled) {
                // A clean mask's picture was built from the map as it is now (the build fitted
                // the map first): the same build gives it back.
                const bool fromMap = !group->maskDirty && group->mask_enabled &&
                                     !group->maskMap.isNull() &&
                                     (group->maskPicture || group->maskPictureFromMap);
                maskMaps.append({member, group->maskMap, group->mask_map_rect,
                                 group->mask_resolution_dpi,
                                 fromMap ? vxGraphics() : group->maskPicture, group->maskDirty,
                                 fromMap});
            }
        } else if (StrokesTemplateData::fromHandle(member)) {
            for (quint32 link : templatePictureLinks) {
                vxGraphics picture;
                member->link(link, picture);
                add(member, link, picture);
            }
        }
    }
}

void PictureSlots::restore() const
{
    for (const MaskMap &entry : maskMaps) {
        StrokesGroupData *group = StrokesGroupData::fromHandle(entry.group);
        if (!group)
            continue;
        // Untouched maps stay as they are, so their overlays are not built again for nothing.
        const bool samePicture =
            entry.builtFromMap ? !group->maskDirty && (group->maskPicture || group->maskPictureFromMap)
                               : group->maskPicture == entry.picture;
        if (group->maskMap.cacheKey() == entry.map.cacheKey() &&
            group->mask_map_rect == entry.rect &&
            group->mask_resolution_dpi == entry.resolution && samePicture &&
            group->maskDirty == entry.dirty)
            continue;
        group->setMaskMap(entry.map, entry.rect);
        group->mask_resolution_dpi = entry.resolution;
        if (entry.builtFromMap)
            group->buildMaskPictureFromMapLater();
        else
            group->maskPicture = entry.picture;
        group->maskDirty = entry.dirty;
        group->maskPictureFromMap = entry.builtFromMap;
        group->maskOverlayStale = true;
    }
    for (const Slot &slot : entries) {
        if (slot.picture)
            slot.picture.as<GraphicsBaseData>()->changeTransform(slot.transform);
        switch (slot.slot) {
        case SectionSourceSlot:
            if (static_cast<LrSectionData *>(slot.holder.data())->ownSourcePict() != slot.picture)
                LrSectionData::setSourcePict(slot.holder, slot.picture);
            break;
        case GroupSourceSlot:
            if (StrokesGroupData *group = StrokesGroupData::fromHandle(slot.holder)) {
                group->setSourcePicture(slot.picture);
                if (group->is_transparent != slot.transparent) {
                    group->is_transparent = slot.transparent;
                    group->invalidate(8);
                }
            }
            break;
        default: {
            vxGraphics current;
            slot.holder->link(slot.slot, current);
            if (current != slot.picture)
                slot.holder->setLink(slot.slot, slot.picture);
            break;
        }
        }
    }
}

UndoSnapshot::~UndoSnapshot()
{
    QVector<vxGraphics> held;
    takeHandles(held);
    releaseDetachedObjects(std::move(held));
}

void UndoSnapshot::takeHandles(QVector<vxGraphics> &out)
{
    out += std::exchange(members, {});
    pictures.takeHandles(out);
}

void PictureSlots::takeHandles(QVector<vxGraphics> &out)
{
    for (const Slot &entry : qAsConst(entries))
        out << entry.holder << entry.picture;
    entries.clear();
    for (const MaskMap &entry : qAsConst(maskMaps))
        out << entry.group << entry.picture;
    maskMaps.clear();
}

QVector<vxGraphics> subtreeObjects(const vxGraphics &root)
{
    QSet<const GraphicsData *> seen;
    QVector<vxGraphics> out;
    collect(root, seen, out);
    return out;
}

QVector<vxGraphics> subtreeObjects(const QVector<vxGraphics> &roots)
{
    QSet<const GraphicsData *> seen;
    QVector<vxGraphics> out;
    for (const vxGraphics &root : roots)
        collect(root, seen, out);
    return out;
}

void UndoSnapshot::record(const vxGraphics &object)
{
    members.clear();
    pictures = PictureSlots();
    if (!object) {
        text.store(QByteArray());
        return;
    }
    // Every member numbered: the read finds the recorded objects by number, and one written
    // without would come back as a new object, leaving other steps' handles to the old one.
    members = snapshotObjects(object);
    for (const vxGraphics &member : qAsConst(members))
        member->ensureObjectId();
    pictures.record(members);

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("object"));
    document.appendChild(element);
    XmlIoContext context;
    // Node lists packed as exact doubles: the plain form rounds coordinates to 1/10000.
    context.compressCurves = 2;
    context.writePictures = 0;
    context.writeRendered = 0;
    context.writePreviewIcons = 0;
    context.writeTemplateCurves = 1;
    context.writeMaskMaps = 0;
    object->writeXml(element, document, &context);
    text.store(document.toByteArray(-1));
}

bool UndoSnapshot::restore(const vxGraphics &object) const
{
    if (!object || text.isEmpty())
        return false;
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!loadWrittenXml(text.load(), document, &message, &line, &column)) {
        appendLog(QStringLiteral("Parse error at line %1, column %2:\n%3")
                      .arg(line)
                      .arg(column)
                      .arg(message));
        return false;
    }
    XmlIoContext context;
    // The selection is the user's, not the step's: a read clears the flag, and the next
    // gathering of the selection would drop what undo and redo put back.
    QVector<vxGraphics> selected;
    for (const vxGraphics &current : snapshotObjects(object)) {
        if (current->objectId() != 0)
            context.objects.insert(current->objectId(), current);
        if (current->selected)
            selected.append(current);
    }
    // What the snapshot held wins over an object that took its number since.
    for (const vxGraphics &member : members) {
        if (member->objectId() != 0)
            context.objects.insert(member->objectId(), member);
    }
    const bool read = object->readXml(document.documentElement(), &context);
    for (const vxGraphics &current : qAsConst(selected))
        current->selected = true;
    if (!read)
        appendLog(
            QStringLiteral("An undo step could not read back object %1.").arg(object->objectId()));

    pictures.restore();
    return read;
}
