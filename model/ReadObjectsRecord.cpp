#include "model/ReadObjectsRecord.h"

#include "model/GraphicsGroupData.h"

#include <vector>

namespace {

// One object of the walk: a recorded one, or one that a recorded object owns (a mesh's edges, a
// group made by a constructor), whose parent link may point back at its owner.
struct Node
{
    GraphicsData *object = nullptr;
    GraphicsBaseData *base = nullptr;   // null for objects that cannot sit in a tree
    GraphicsGroupData *group = nullptr; // null for objects without children
    bool recorded = false;
    bool handedOut = false;
    int knownHandles = 0; // handles on a recorded object that the walk accounts for
    int holder = -1;      // a kept group that lists the object as a child
    bool kept = false;
};

class Walk
{
public:
    explicit Walk(int expected) { nodes.reserve(size_t(expected)); }

    int find(const vxGraphics &object) const
    {
        return object ? index.value(object.data(), -1) : -1;
    }

    int add(GraphicsData *object)
    {
        const auto found = index.constFind(object);
        if (found != index.constEnd())
            return found.value();
        Node node;
        node.object = object;
        node.base = dynamic_cast<GraphicsBaseData *>(object);
        node.group = dynamic_cast<GraphicsGroupData *>(object);
        const int n = int(nodes.size());
        index.insert(object, n);
        nodes.push_back(node);
        return n;
    }

    // Calls visit(target, isChild) for every handle through which the node owns an object:
    // children first, then links, icon and class slots. The parent link is not ownership.
    // The visitor may add nodes, so the node is not looked at after the first call.
    template <class Visit> void forEachOwned(int n, Visit visit) const
    {
        const GraphicsGroupData *group = nodes.at(n).group;
        const GraphicsBaseData *base = nodes.at(n).base;
        if (group) {
            for (const vxGraphics &child : group->childList())
                visit(child, true);
        }
        if (base)
            base->forEachOwned([&visit](const vxGraphics &object) { visit(object, false); });
    }

    std::vector<Node> nodes;

private:
    QHash<const GraphicsData *, int> index;
};

} // namespace

ReadObjectsRecord::~ReadObjectsRecord()
{
    release(Outcome::Succeeded);
}

void ReadObjectsRecord::release(Outcome outcome,
                                const QHash<const GraphicsData *, int> &readerHandles)
{
    if (made.isEmpty())
        return;

    Walk walk(made.size());
    for (const Made &entry : qAsConst(made)) {
        if (!entry.object)
            continue;
        const int n = walk.add(entry.object.data());
        Node &node = walk.nodes[n];
        if (!node.recorded)
            node.knownHandles += readerHandles.value(node.object, 0);
        node.recorded = true;
        node.handedOut = node.handedOut || entry.handedOut;
        ++node.knownHandles; // this record's own handle
    }

    // Every handle that the recorded objects and what they own hold on a recorded object,
    // parent links included. Nodes are appended while the loop runs.
    for (int n = 0; n < int(walk.nodes.size()); ++n) {
        walk.forEachOwned(n, [&walk](const vxGraphics &object, bool) {
            if (!object)
                return;
            Node &target = walk.nodes[walk.add(object.data())];
            if (target.recorded)
                ++target.knownHandles;
        });
        if (const GraphicsBaseData *base = walk.nodes.at(n).base) {
            const int parent = walk.find(base->parent());
            if (parent >= 0 && walk.nodes.at(parent).recorded)
                ++walk.nodes[parent].knownHandles;
        }
    }

    // A handle the walk cannot account for is held outside the read: by the caller, by the
    // object read into, or by a slot of an object outside the walk. An object handed out and held
    // so is the result, and keeps what it owns.
    if (outcome == Outcome::Succeeded) {
        std::vector<int> pending;
        for (int n = 0; n < int(walk.nodes.size()); ++n) {
            Node &node = walk.nodes[n];
            if (node.recorded && node.handedOut &&
                node.object->ref.loadRelaxed() > node.knownHandles) {
                node.kept = true;
                pending.push_back(n);
            }
        }
        while (!pending.empty()) {
            const int owner = pending.back();
            pending.pop_back();
            walk.forEachOwned(owner, [&](const vxGraphics &object, bool isChild) {
                const int n = walk.find(object);
                if (n < 0)
                    return;
                Node &node = walk.nodes[n];
                if (isChild && node.holder < 0)
                    node.holder = owner;
                if (!node.kept) {
                    node.kept = true;
                    pending.push_back(n);
                }
            });
        }
    }

    auto dropped = [&walk](const vxGraphics &object) {
        const int n = walk.find(object);
        return n >= 0 && walk.nodes.at(n).recorded && !walk.nodes.at(n).kept;
    };
    auto keptParent = [&walk](const Node &node) {
        return node.holder >= 0 ? vxGraphics(walk.nodes.at(node.holder).object) : vxGraphics();
    };
    bool anyDropped = false;
    for (const Node &node : walk.nodes)
        anyDropped = anyDropped || (node.recorded && !node.kept);

    if (anyDropped) {
        // Cut first, so that taking the dropped objects apart does not reach into kept ones and
        // no kept object keeps a dropped one alive through its parent link.
        for (const Node &node : walk.nodes) {
            if (!node.recorded || node.kept || !node.group)
                continue;
            const vxGraphics group(node.object);
            const QVector<vxGraphics> children = node.group->childList();
            for (const vxGraphics &child : children) {
                if (!child || dropped(child))
                    continue;
                while (node.group->remove(child)) {
                }
                if (child.as<GraphicsBaseData>()->parent() == group)
                    GraphicsBaseData::setParent(child, keptParent(walk.nodes.at(walk.find(child))));
            }
        }
        for (const Node &node : walk.nodes) {
            if (node.kept && node.base && dropped(node.base->parent()))
                GraphicsBaseData::setParent(vxGraphics(node.object), keptParent(node));
        }
        for (const Node &node : walk.nodes) {
            if (!node.recorded || node.kept)
                continue;
            if (node.base) {
                const QList<quint32> ids = node.base->links().keys();
                for (quint32 id : ids)
                    node.base->removeLink(id);
                node.base->setPreviewIcon(vxGraphics());
            }
            node.object->dispose();
        }
    }
    made.clear();
}
