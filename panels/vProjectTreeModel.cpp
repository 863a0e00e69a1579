/*
 * Presents the layer tree to Qt views through nodes made on demand, each wrapping one object and
 * remembering its parent node. Model indexes carry a node pointer, so nodes must stay alive and in
 * one place as long as views may hold indexes; a reset replaces them together. Child counts and
 * row numbers are read from the objects at each call, with row 0 showing the last child. Nodes are
 * cached by object id, and the class copes with repeated objects, colliding ids and groups that
 * contain themselves.
 */
#include "panels/vProjectTreeModel.h"

#include "model/ClassFamilies.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/TLayerData.h"
#include "strokes/StrokesGroupData.h"

#include <QIcon>
#include <QItemSelectionModel>
#include <QSet>
#include <QVector>

#include <memory>

namespace {

// Needs all the bits of the mask: 0x01000180 passes, while 0x01000100 lacks 0x80 and does not.
bool isLayer(const vxGraphics &object)
{
    return object && (object->classId() & 0x01000180u) == 0x01000180u;
}

} // namespace

// ProjectTreeNode --------------------------------------------------------------------------------

ProjectTreeNode::ProjectTreeNode(ProjectTreeNode *parent, const vxGraphics &object)
    : up(parent), handle(object)
{
    // A null object gets code 0 and so no children. 0x01000180 has bit 0x100 and lacks 0x1000, so
    // it may have rows below it; 0x01001180 contains the whole of 0x01001100 and becomes a leaf.
    const quint32 code = object ? object->classId() : 0u;
    // The stroke curves a template generates are its children but no rows.
    groupKind = object && (code & 0x100u) && (code & 0x01001100u) != 0x01001100u;
    // An object that is its own ancestor becomes a leaf here, which keeps every walk down the tree
    // finite.
    for (const ProjectTreeNode *p = up; groupKind && p; p = p->up) {
        if (p->handle == handle)
            groupKind = false;
    }
}

ProjectTreeNode::~ProjectTreeNode()
{
    for (auto &entry : cache)
        destroy(entry.second);
    for (auto &entry : repeated)
        destroy(entry.second);
}

// Deletes a subtree with a list instead of recursion, so deep nesting cannot exhaust the stack.
// Null is accepted.
void ProjectTreeNode::destroy(ProjectTreeNode *root)
{
    QVector<ProjectTreeNode *> pending;
    if (root)
        pending.append(root);
    while (!pending.isEmpty()) {
        ProjectTreeNode *node = pending.takeLast();
        for (auto &entry : node->cache)
            pending.append(entry.second);
        for (auto &entry : node->repeated)
            pending.append(entry.second);
        // The children are already queued. Emptying both maps keeps the node's destructor from
        // deleting them a second time.
        node->cache.clear();
        node->repeated.clear();
        delete node;
    }
}

int ProjectTreeNode::childCount() const
{
    return groupKind ? baseOf(handle)->childCount() : 0;
}

// Returns the node for a row, making it on first request. Rows run against the stored order: with
// 5 children, row 1 is childAt(3). A row out of range or an empty child gives null.
ProjectTreeNode *ProjectTreeNode::child(int row)
{
    const int count = childCount();
    if (row < 0 || row >= count)
        return nullptr;
    const vxGraphics object = baseOf(handle)->childAt(count - 1 - row);
    if (!object)
        return nullptr;
    const quint32 id = object->ensureObjectId();
    auto found = cache.find(id);
    // The id finds the entry, but the handle decides, since two objects may share an id.
    if (found != cache.end() && found->second->handle == object) {
        ProjectTreeNode *node = found->second;
        // For one object at rows 1 and 3, the first request for row 1 makes the cached node. A
        // request for row 3 finds that node still reporting row 1 and goes on to a separate one.
        if (node->row() == row)
            return node;
        // The same object twice in one group (a damaged file): every further row showing it
        // has a node of its own, so that each row has one parent and one row.
        ProjectTreeNode *&again = repeated[row];
        // A new entry is null and destroy ignores it; an entry left by another object is replaced
        // together with its subtree.
        if (!again || again->handle != object) {
            destroy(again);
            again = new ProjectTreeNode(this, object);
        }
        again->rowHint = row;
        return again;
    }
    // Another object under a known id (ids read from a file can collide): the new one takes
    // the entry; the old node goes with it, as nothing shows it any more.
    if (found != cache.end()) {
        destroy(found->second);
        // Needed before the emplace below, which leaves an existing key untouched and would lose
        // the new node.
        cache.erase(found);
    }
    auto *node = new ProjectTreeNode(this, object);
    node->rowHint = row;
    cache.emplace(id, node);
    return node;
}

QList<ProjectTreeNode *> ProjectTreeNode::children()
{
    QList<ProjectTreeNode *> list;
    const int count = childCount();
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Empty children are skipped, so a position in this list need not equal the row.
        if (ProjectTreeNode *node = child(i))
            list.append(node);
    }
    return list;
}

// With 5 children, index 4 gives row 0. A node that takes no children gives -1, and an object not
// found gives the child count, one past the last row, so callers must check both ends.
int ProjectTreeNode::rowOf(const vxGraphics &object) const
{
    if (!groupKind)
        return -1;
    const int count = childCount();
    const int index = baseOf(handle)->indexOf(object);
    return index < 0 ? count : count - 1 - index;
}

int ProjectTreeNode::row() const
{
    if (!up)
        return 0;
    const int count = up->childCount();
    // The remembered row is trusted if the same object still stands there. This saves a search,
    // and it keeps the nodes of a repeated object apart, since rowOf gives them one and the same
    // row.
    if (rowHint >= 0 && rowHint < count &&
        baseOf(up->handle)->childAt(count - 1 - rowHint) == handle)
        return rowHint;
    rowHint = up->rowOf(handle);
    return rowHint;
}

// vProjectTreeModel ------------------------------------------------------------------------------

vProjectTreeModel::vProjectTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

vProjectTreeModel::~vProjectTreeModel()
{
    ProjectTreeNode::destroy(root);
}

void vProjectTreeModel::setModel(TGraphicsBase model)
{
    beginResetModel();
    // Done between the begin and end of the reset, when views give up their indexes; earlier, they
    // would hold pointers to deleted nodes. A null model leaves an empty tree.
    ProjectTreeNode::destroy(root);
    root = model ? new ProjectTreeNode(nullptr, model) : nullptr;
    endResetModel();
}

void vProjectTreeModel::refresh()
{
    setModel(modelObject());
}

ProjectTreeNode *vProjectTreeModel::nodeOf(const QModelIndex &index)
{
    // The cast holds for indexes of this model, as createIndex is given a node throughout; an
    // index of another model must not be passed in.
    return index.isValid() ? static_cast<ProjectTreeNode *>(index.internalPointer()) : nullptr;
}

QModelIndex vProjectTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= 4 || row < 0)
        return QModelIndex();
    // The model object itself is the single top row.
    if (!parent.isValid())
        return row == 0 && root ? createIndex(0, column, root) : QModelIndex();
    // Children hang on column 0, as Qt's tree convention has it; the mark columns have none.
    if (parent.model() != this || parent.column() != 0)
        return QModelIndex();
    // Asking for an index may create the node, although the method is const.
    ProjectTreeNode *node = nodeOf(parent)->child(row);
    return node ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex vProjectTreeModel::parent(const QModelIndex &child) const
{
    ProjectTreeNode *node = nodeOf(child);
    ProjectTreeNode *up = node ? node->parentNode() : nullptr;
    // The parent's index is in column 0 whatever the child's column, matching what index() accepts
    // as a parent.
    return up ? createIndex(up->row(), 0, up) : QModelIndex();
}

int vProjectTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return root ? 1 : 0;
    if (parent.column() != 0)
        return 0;
    return nodeOf(parent)->childCount();
}

int vProjectTreeModel::columnCount(const QModelIndex &) const
{
    return 4;
}

bool vProjectTreeModel::hasChildren(const QModelIndex &parent) const
{
    // Answered from the count, so a view can draw the expander without the child nodes being made.
    return rowCount(parent) > 0;
}

QVariant vProjectTreeModel::data(const QModelIndex &index, int role) const
{
    ProjectTreeNode *node = nodeOf(index);
    if (!node || !node->object())
        return QVariant();
    const vxGraphics &object = node->object();
    switch (index.column()) {
    case ObjectColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            QString text = object->caption;
            if (text.isEmpty())
                text = defaultCaption(object->classId());
            // Cut one short of the limit to leave room for the ellipsis, so the result is exactly
            // MaxCaptionLength long. The tooltip is shortened in the same way.
            if (text.size() > MaxCaptionLength)
                text = text.left(MaxCaptionLength - 1) + QChar(0x2026);
            return text;
        }
        if (role == Qt::DecorationRole) {
            // Renders leave the icons of strokes groups to whoever shows them; a pass may be
            // writing the strokes and the icons meanwhile.
            std::unique_ptr<DocumentGuard::Hold> hold;
            if (StrokesGroupData::fromHandle(object)) {
                // The hold is declared outside this block so that it also covers reading the icon
                // below; it ends when data() returns.
                hold = std::make_unique<DocumentGuard::Hold>(DocumentGuard::Read);
                StrokesGroupData::makeMissingIcons(object);
            }
            const vxGraphics &icon = baseOf(object)->cachedPreviewIcon();
            // Without a usable image the row gets no icon, rather than an empty one.
            if (icon && !PictData::image(icon).isNull())
                return QIcon(PictData::pixmap(icon));
        }
        break;
    case ActiveColumn:
        // Rows of other objects return an empty value, for which the view draws no check box.
        if (role == Qt::CheckStateRole && isLayer(object))
            return TLayerData::isActive(object) ? Qt::Checked : Qt::Unchecked;
        break;
    case VisibleColumn:
        if (role == Qt::CheckStateRole)
            return object->visible ? Qt::Checked : Qt::Unchecked;
        break;
    case LockColumn:
        if (role == Qt::CheckStateRole)
            return object->isLocked() ? Qt::Checked : Qt::Unchecked;
        break;
    }
    return QVariant();
}

Qt::ItemFlags vProjectTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The rows are not user-checkable: the marks are drawn from data(), and vLayersForm toggles
    // them in its click slot.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!nodeOf(index)->hasChildren())
        f |= Qt::ItemNeverHasChildren;
    return f;
}

QVariant vProjectTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ObjectColumn:
        return tr("Layer");
    case ActiveColumn:
        return tr("A");
    case VisibleColumn:
        return tr("V");
    case LockColumn:
        return tr("L");
    }
    return QVariant();
}

QModelIndex vProjectTreeModel::indexOfNode(ProjectTreeNode *node) const
{
    if (!node)
        return QModelIndex();
    return createIndex(node->row(), 0, node);
}

QModelIndex vProjectTreeModel::indexOfObject(const vxGraphics &object)
{
    if (!root || !object)
        return QModelIndex();
    // The chain of ancestors up to the model object, bounded by what was seen: a chain that
    // loops or never reaches the model shows no row.
    QVector<vxGraphics> chain;
    QSet<const GraphicsData *> seen;
    for (vxGraphics o = object; o && !seen.contains(o.data()); o = baseOf(o)->parent()) {
        seen.insert(o.data());
        chain.append(o);
        // Stopping at the model object leaves it as the last entry, which the test below relies
        // on.
        if (o == root->object())
            break;
    }
    if (chain.isEmpty() || chain.last() != root->object())
        return QModelIndex();
    ProjectTreeNode *node = root;
    // Walks down from the root, whose own entry is last and is skipped. For a chain of object,
    // group and model it starts at index 1 with the group and ends at 0. The row check turns both
    // failure values of rowOf into a null node.
    for (int i = chain.size() - 2; i >= 0 && node; --i) {
        const int row = node->rowOf(chain.at(i));
        node = row >= 0 && row < node->childCount() ? node->child(row) : nullptr;
    }
    return indexOfNode(node);
}

void vProjectTreeModel::updateSelection(QItemSelectionModel *selection)
{
    if (!selection)
        return;
    QItemSelection chosen;
    // Depth first and iterative; an object met again on its own path (a group holding itself)
    // is a leaf there (ProjectTreeNode), so the walk ends.
    QVector<ProjectTreeNode *> pending;
    // Pushed in reverse because takeLast takes from the end, so rows are visited from top to
    // bottom; the children below are pushed the same way.
    for (int i = rowCount() - 1; i >= 0; --i) {
        if (ProjectTreeNode *top = nodeOf(index(i, 0)))
            pending.append(top);
    }
    while (!pending.isEmpty()) {
        ProjectTreeNode *node = pending.takeLast();
        if (node->object() && node->object()->selected) {
            const QModelIndex at = indexOfNode(node);
            // Just the first column is selected, giving one index per object.
            chosen.select(at, at);
        }
        // This visits closed rows as well, so a call makes the nodes of the whole tree.
        const QList<ProjectTreeNode *> below = node->children();
        for (int i = below.size() - 1; i >= 0; --i)
            pending.append(below.at(i));
    }
    // Replaces the former selection in one step; if no object is selected, the selection is
    // cleared.
    selection->select(chosen, QItemSelectionModel::ClearAndSelect);
}
