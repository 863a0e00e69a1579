#pragma once

#include "model/vxGraphics.h"

#include <QAbstractItemModel>
#include <QList>

#include <map>

class QItemSelectionModel;

// One shown document object of the tree model. A node makes the nodes of its rows when they are
// first asked for and keeps them, keyed by object id, until the model drops the whole tree.
class ProjectTreeNode
{
public:
    ProjectTreeNode(ProjectTreeNode *parent, const vxGraphics &object);
    ~ProjectTreeNode();
    ProjectTreeNode(const ProjectTreeNode &) = delete;
    ProjectTreeNode &operator=(const ProjectTreeNode &) = delete;

    // The node of row i (the group's child count - 1 - i: the last child, drawn on top, is row
    // 0); null when the node has no children or the row is out of range.
    ProjectTreeNode *child(int row);
    QList<ProjectTreeNode *> children();
    int childCount() const;
    // The row showing the object: count - 1 - its index among the group's children; -1 when the
    // node has no children; the count when the object is not a child.
    int rowOf(const vxGraphics &object) const;
    const vxGraphics &object() const { return handle; }
    ProjectTreeNode *parentNode() const { return up; }
    // The row of this node under its parent node (0 for the root).
    int row() const;
    bool hasChildren() const { return groupKind; }

    // Frees a tree without recursion, however deep it is.
    static void destroy(ProjectTreeNode *root);

private:
    ProjectTreeNode *up;
    vxGraphics handle;
    // A group kind other than a strokes template, and no object of the node's own ancestors: a
    // group that holds itself (a damaged file) shows as a leaf where it comes round again.
    bool groupKind = false;
    // The row this node was last found at; checked before it is trusted, so that finding the
    // parent of an index among many siblings does not search the whole group.
    mutable int rowHint = -1;
    std::map<quint32, ProjectTreeNode *> cache;
    // Rows showing an object that another row of this node shows already, by row.
    std::map<int, ProjectTreeNode *> repeated;
};

// The layer tree of a document as an item model: each group's children last first, four
// columns (the object, then the active-layer, visibility and lock toggles of the layers form).
// An index's internal pointer is its ProjectTreeNode. The document does not tell the model
// about its changes: whoever changes it calls refresh(), which resets the model. GUI thread only.
class vProjectTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit vProjectTreeModel(QObject *parent = nullptr);
    ~vProjectTreeModel() override;

    enum Column { ObjectColumn = 0, ActiveColumn = 1, VisibleColumn = 2, LockColumn = 3 };
    // Captions longer than this are cut with an ellipsis: they come from files.
    static constexpr int MaxCaptionLength = 256;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    ProjectTreeNode *rootNode() const { return root; }
    vxGraphics modelObject() const { return root ? root->object() : vxGraphics(); }
    static ProjectTreeNode *nodeOf(const QModelIndex &index);
    // The index of a node in column 0 (invalid for the root and for null).
    QModelIndex indexOfNode(ProjectTreeNode *node) const;
    // The index of the first row showing the object, searched from the root through the nodes
    // made so far and the object's ancestors; invalid when no row shows it.
    QModelIndex indexOfObject(const vxGraphics &object);

    // Makes the selection model select exactly the rows (column 0) whose objects are selected.
    void updateSelection(QItemSelectionModel *selection);
    // Drops the node tree and shows the same model object again: after the document changed.
    void refresh();

public slots:
    // Shows the tree below the model object; the previous nodes, and the handles they hold, are
    // freed inside a model reset.
    void setModel(TGraphicsBase model);

private:
    ProjectTreeNode *root = nullptr;
};
