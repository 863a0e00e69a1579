#include "project/UndoSnapshot.h"

#include "model/AppLog.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QDomDocument>
#include <QSet>

namespace {

// Slot numbers of the pictures a snapshot keeps by handle; template entries are their link ids.
constexpr quint32 SectionSourceSlot = 1;
constexpr quint32 GroupSourceSlot = 2;
constexpr quint32 templatePictureLinks[] = {PropertyIds::ContinuityPict, PropertyIds::BasreliefPict,
                                            PropertyIds::ThicknessPict, PropertyIds::DashesPict};

void collect(const vxGraphics &object, QSet<const GraphicsData *> &seen, QVector<vxGraphics> &out)
{
    if (!object || seen.contains(object.data()))
        return;
    seen.insert(object.data());
    out.append(object);
    auto *base = dynamic_cast<GraphicsBaseData *>(object.data());
    if (!base)
        return;
    if (const GraphicsGroupData *group = groupOf(object)) {
        for (const vxGraphics &child : group->childList())
            collect(child, seen, out);
    }
    base->forEachOwned([&](const vxGraphics &owned) { collect(owned, seen, out); });
}

} // namespace

void PictureSlots::record(const QVector<vxGraphics> &objects)
{
    entries.clear();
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
    for (const Slot &slot : entries) {
        if (slot.picture)
            slot.picture.as<GraphicsBaseData>()->changeTransform(slot.transform);
        switch (slot.slot) {
        case SectionSourceSlot:
            if (static_cast<LrSectionData *>(slot.holder.data())->ownSourcePict() != slot.picture)
                LrSectionData::setSourcePict(slot.holder, slot.picture);
            break;
        case GroupSourceSlot:
            if (StrokesGroupData *group = StrokesGroupData::fromHandle(slot.holder))
                group->setSourcePicture(slot.picture);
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

QVector<vxGraphics> subtreeObjects(const vxGraphics &root)
{
    QSet<const GraphicsData *> seen;
    QVector<vxGraphics> out;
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
    object->ensureObjectId();
    members = subtreeObjects(object);
    pictures.record(members);

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("object"));
    document.appendChild(element);
    XmlIoContext context;
    // Node lists packed as exact doubles: the plain form rounds coordinates to 1/10000.
    context.compressCurves = 1;
    context.writePictures = 0;
    context.writeRendered = 0;
    context.writePreviewIcons = 0;
    context.writeTemplateCurves = 1;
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
    if (!document.setContent(text.load(), false, &message, &line, &column)) {
        appendLog(QStringLiteral("Parse error at line %1, column %2:\n%3")
                      .arg(line)
                      .arg(column)
                      .arg(message));
        return false;
    }
    XmlIoContext context;
    for (const vxGraphics &current : subtreeObjects(object)) {
        if (current->objectId() != 0)
            context.objects.insert(current->objectId(), current);
    }
    // What the snapshot held wins over an object that took its number since.
    for (const vxGraphics &member : members) {
        if (member->objectId() != 0)
            context.objects.insert(member->objectId(), member);
    }
    const bool read = object->readXml(document.documentElement(), &context);
    if (!read)
        appendLog(
            QStringLiteral("An undo step could not read back object %1.").arg(object->objectId()));

    pictures.restore();
    return read;
}
