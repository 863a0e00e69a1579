#include "model/GraphicsGroupData.h"
#include "model/ObjStreamReader.h"

#include <QDebug>

namespace {

// A group count with this value announces one nested group record before the children; after it
// the group holds this value minus one children of its own.
constexpr qint32 nestedGroupMarker = 0x7001;
constexpr qint32 countAfterNestedGroup = 0x7000;

} // namespace

bool GraphicsBaseData::readStream(ObjStreamReader &reader)
{
    if (reader.version() > 104000 && !reader.readString(caption))
        return false;
    if (reader.version() > 104003) {
        QString unused;
        if (!reader.readString(unused))
            return false;
    }
    return true;
}

bool GraphicsGroupData::readStream(ObjStreamReader &reader)
{
    qint32 count = 0;
    if (!reader.readInt(count))
        return false;

    if (count == nestedGroupMarker) {
        if (!reader.enterNesting())
            return false;
        vxGraphics nested(new GraphicsGroupData);
        auto *group = nested.as<GraphicsGroupData>();
        const bool read = group->readStream(reader);
        reader.leaveNesting();
        if (!read)
            return false;
        children += group->children;
        group->children.clear();
        count = countAfterNestedGroup;
    }

    // The count is not trusted: every record costs bytes, so a lying count ends at the first
    // record that cannot be read.
    for (qint32 i = 0; i < count; ++i) {
        vxGraphics child;
        if (!reader.readObject(child))
            return false;
        if (!reader.canAdopt(child)) {
            qWarning() << "group record refers to itself or nests too deeply";
            return false;
        }
        // The older product's layer record only carries its children into the group.
        const GraphicsGroupData *group = groupOf(child);
        if (group && group->dissolveOnStreamRead) {
            children += group->children;
        } else {
            children.append(child);
            markChanged();
        }
    }

    if (reader.version() > 104000 && !reader.readString(caption))
        return false;
    setChildrenParent(vxGraphics(this));
    markChanged();
    return true;
}
