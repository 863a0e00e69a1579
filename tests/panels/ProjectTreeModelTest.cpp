// The item model over the layer tree: row order, nodes, Qt's own model checks over resets of a
// changing document, the selection copy, and trees from damaged files.
#include "panels/vProjectTreeModel.h"

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TreeDisposer.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTreeView>

namespace {

// Checks how an item model presents a tree of document objects to Qt's views. Tests build a tree,
// hand its root to vProjectTreeModel and read rows, nodes and selections back through model
// indexes. The model shows the root as its single top row and makes nodes that hold handles to the
// objects; it takes in a changed tree through refresh or setModel. Ordinary edits go through this
// helper, while groupOf reaches the bare child list to build the irregular trees of damaged files.
GraphicsBaseData *baseOf(const vxGraphics &o)
{
    return o.as<GraphicsBaseData>();
}

vxGraphics section(const QString &caption)
{
    return LrSectionData::create(caption);
}

} // namespace

TEST(ProjectTreeModel, RowsShowTheLastChildFirstAndOneRowIsOneNode)
{
    TreeDisposer disposer;
    const vxGraphics root = section("root");
    disposer.roots << root;
    const vxGraphics p = section("P"), q = section("Q"), r = section("R");
    for (const vxGraphics &o : {p, q, r})
        baseOf(root)->appendChild(o);
    vProjectTreeModel model;
    model.setModel(root);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex top = model.index(0, 0);
    EXPECT_EQ(vProjectTreeModel::nodeOf(top)->object(), root);
    ASSERT_EQ(model.rowCount(top), 3);
    // Rows run against the child order: R was appended last, as child 2 of 3, and so is row 0.
    EXPECT_EQ(model.index(0, 0, top).data().toString(), QStringLiteral("R"));
    EXPECT_EQ(model.index(1, 0, top).data().toString(), QStringLiteral("Q"));
    EXPECT_EQ(model.index(2, 0, top).data().toString(), QStringLiteral("P"));

    ProjectTreeNode *node = model.rootNode();
    EXPECT_EQ(node->rowOf(r), 0);
    EXPECT_EQ(node->rowOf(p), 2);
    // An object that is no child gives the number of rows, one past the last.
    EXPECT_EQ(node->rowOf(section("stranger")), 3);
    // Asking twice must give the same node, since an index refers to its node by pointer and a
    // second one would be a different row.
    EXPECT_EQ(node->child(1), node->child(1));
    EXPECT_EQ(node->child(1)->object(), q);
    EXPECT_EQ(node->child(3), nullptr);
    EXPECT_EQ(node->children().size(), 3);
    // The parent of a cell in column 2 is still the index in column 0, as Qt expects of tree
    // models.
    EXPECT_EQ(model.parent(model.index(1, 2, top)), top);
    EXPECT_EQ(model.columnCount(top), 4);
}

TEST(ProjectTreeModel, TemplatesPicturesAndCurvesHaveNoChildRows)
{
    TreeDisposer disposer;
    const vxGraphics root = section("root");
    disposer.roots << root;
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 10, 10));
    const vxGraphics tmpl = LinearStrokesTemplateData::create();
    // A template holds the stroke curves it generates: they are no rows.
    baseOf(tmpl)->appendChild(CurveData::create());
    baseOf(mesh)->appendChild(tmpl);
    baseOf(root)->appendChild(mesh);
    baseOf(root)->appendChild(PictData::create(QImage(4, 4, QImage::Format_ARGB32), 1, 1));
    vProjectTreeModel model;
    model.setModel(root);
    const QModelIndex top = model.index(0, 0);
    // The mesh was appended before the picture, so it is row 1 and the picture is row 0.
    const QModelIndex meshRow = model.index(1, 0, top);
    const QModelIndex pictRow = model.index(0, 0, top);
    EXPECT_EQ(model.rowCount(meshRow), 1);
    const QModelIndex tmplRow = model.index(0, 0, meshRow);
    // The curve is a child in the document; it is the model that leaves it out of the rows.
    EXPECT_EQ(baseOf(tmpl)->childCount(), 1);
    EXPECT_EQ(model.rowCount(tmplRow), 0);
    EXPECT_FALSE(model.hasChildren(tmplRow));
    // The template answers -1 even for itself, unlike the root above, which gave its row count for
    // a stranger.
    EXPECT_EQ(vProjectTreeModel::nodeOf(tmplRow)->rowOf(tmpl), -1);
    EXPECT_EQ(model.rowCount(pictRow), 0);
    EXPECT_TRUE(model.flags(pictRow) & Qt::ItemNeverHasChildren);
}

// Qt's own checks (fatal) over a model whose document changes and is read anew, with a tree
// view on it that has rows expanded.
TEST(ProjectTreeModel, PassesQtsModelTesterOverChangesAndResets)
{
    TreeDisposer disposer;
    const vxGraphics root = section("root");
    const vxGraphics other = section("other");
    disposer.roots << root << other;
    vProjectTreeModel model;
    // Attached while the model is still empty, so the tester follows the very first reset too;
    // Fatal ends the program at the first broken rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView view;
    view.setModel(&model);
    model.setModel(root);
    QList<vxGraphics> meshes;
    for (int i = 0; i < 5; ++i) {
        const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 10, 10));
        // Mesh i gets i + 1 templates, so the groups differ in size from 1 to 5.
        for (int j = 0; j <= i; ++j)
            baseOf(mesh)->appendChild(LinearStrokesTemplateData::create());
        baseOf(root)->appendChild(mesh);
        meshes << mesh;
        // Read anew after each added mesh, so the tester and the expanded view go through a reset
        // at every size.
        model.refresh();
        view.expandAll();
    }
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 5);
    // Removals and moves, each read anew.
    baseOf(root)->removeChild(meshes[2]);
    model.refresh();
    // The last mesh loses a template and then moves to the front of the child list, which makes it
    // the bottom row.
    baseOf(meshes[4])->removeChild(baseOf(meshes[4])->childAt(0));
    baseOf(root)->removeChild(meshes[4]);
    baseOf(root)->insertChild(0, meshes[4]);
    model.refresh();
    view.expandAll();
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 4);
    // One object twice in a group (a damaged file): two rows, each with its own parent row.
    groupOf(root)->append(meshes[1]);
    model.refresh();
    view.expandAll();
    const QModelIndex top = model.index(0, 0);
    ASSERT_EQ(model.rowCount(top), 5);
    // The children are now meshes 4, 0, 1, 3, 1, so rows 0 and 2 show the same mesh. They need
    // separate nodes, or one of them would report the other's row as its parent.
    EXPECT_NE(model.index(0, 0, top).internalPointer(), model.index(2, 0, top).internalPointer());
    EXPECT_EQ(model.parent(model.index(0, 0, model.index(0, 0, top))).row(), 0);
    EXPECT_EQ(model.parent(model.index(0, 0, model.index(2, 0, top))).row(), 2);
    // The second entry goes again before the tree is taken apart, so the disposer meets this mesh
    // once.
    groupOf(root)->removeAt(4);
    model.setModel(other);
    model.setModel(vxGraphics());
    EXPECT_EQ(model.rowCount(), 0);
    model.setModel(root);
    view.expandAll();
    // This mesh was removed from the root, so the disposer cannot reach it from there and it is
    // disposed of by hand.
    baseOf(meshes[2])->dispose();
}

// The old tree's nodes and the handles they hold go inside a reset, so the old document can go.
TEST(ProjectTreeModel, ANewModelFreesTheOldNodesAndDocument)
{
    // Taken before any object exists, so the final comparison shows every object or handle left
    // behind.
    const int before = GraphicsData::liveCount();
    vProjectTreeModel model;
    {
        TreeDisposer disposer;
        const vxGraphics root = section("old");
        disposer.roots << root;
        for (int i = 0; i < 20; ++i)
            baseOf(root)->appendChild(section(QString::number(i)));
        model.setModel(root);
        QItemSelectionModel selection(&model);
        model.updateSelection(&selection); // makes every node
    }
    EXPECT_GT(GraphicsData::liveCount(), before); // the nodes still hold the old tree
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setModel(vxGraphics());
    // One pair of signals: the old nodes must go within a single reset, as views drop their
    // indexes on it.
    EXPECT_EQ(aboutToReset.size(), 1);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

TEST(ProjectTreeModel, UpdateSelectionSelectsExactlyTheSelectedObjectsRows)
{
    TreeDisposer disposer;
    const vxGraphics root = section("root");
    disposer.roots << root;
    const vxGraphics inner = section("inner");
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 10, 10));
    const vxGraphics tmpl = LinearStrokesTemplateData::create();
    baseOf(mesh)->appendChild(tmpl);
    baseOf(inner)->appendChild(mesh);
    baseOf(root)->appendChild(inner);
    baseOf(root)->appendChild(section("last"));
    vProjectTreeModel model;
    model.setModel(root);
    QItemSelectionModel selection(&model);
    // Row 0 under the root is the section appended last, whose object is not selected;
    // updateSelection has to take this choice away.
    const QModelIndex stale = model.index(0, 0, model.index(0, 0));
    selection.select(stale, QItemSelectionModel::Select);

    tmpl->selected = true;
    inner->selected = true;
    model.updateSelection(&selection);
    QList<vxGraphics> chosen;
    for (const QModelIndex &i : selection.selectedIndexes()) {
        // One index in column 0 stands for an object, not the four cells of its row, so two
        // selected objects give two indexes.
        EXPECT_EQ(i.column(), 0);
        chosen << vProjectTreeModel::nodeOf(i)->object();
    }
    EXPECT_EQ(chosen.size(), 2);
    EXPECT_TRUE(chosen.contains(tmpl));
    EXPECT_TRUE(chosen.contains(inner));
    // The template lies three levels below the root, so its index has to be found through inner
    // and the mesh.
    EXPECT_TRUE(selection.isSelected(model.indexOfObject(tmpl)));
    tmpl->selected = inner->selected = false;
    model.updateSelection(&selection);
    EXPECT_FALSE(selection.hasSelection());
}

// Damaged files: nesting 10,000 deep, a group that holds itself, 100,000 rows, a 1 MB caption.
TEST(ProjectTreeModel, DeepCyclicWideAndLongTreesEndAndStayFast)
{
    vProjectTreeModel model;
    {
        TreeDisposer disposer;
        const vxGraphics root = section("deep");
        disposer.roots << root;
        vxGraphics at = root;
        for (int i = 0; i < 10000; ++i) {
            const vxGraphics next = section(QString::number(i));
            baseOf(at)->appendChild(next);
            at = next;
        }
        // With the deepest object alone selected, the walk has to go through every level to find
        // it.
        at->selected = true;
        model.setModel(root);
        QItemSelectionModel selection(&model);
        model.updateSelection(&selection);
        ASSERT_EQ(selection.selectedIndexes().size(), 1);
        QModelIndex deepest = selection.selectedIndexes().first();
        EXPECT_EQ(vProjectTreeModel::nodeOf(deepest)->object(), at);
        EXPECT_EQ(model.indexOfObject(at), deepest);
        int depth = 0;
        for (QModelIndex i = deepest; i.isValid(); i = i.parent())
            ++depth;
        // 10,000 nested sections and the root make 10,001 steps up.
        EXPECT_EQ(depth, 10001);
        model.setModel(vxGraphics()); // frees 10,001 nodes without recursion
    }
    {
        TreeDisposer disposer;
        const vxGraphics root = section("cycle");
        const vxGraphics a = section("a");
        disposer.roots << root;
        baseOf(root)->appendChild(a);
        groupOf(a)->append(root); // a holds its own ancestor
        groupOf(a)->append(a);    // and itself
        root->selected = true;
        model.setModel(root);
        QItemSelectionModel selection(&model);
        model.updateSelection(&selection);
        // One selected object gives two indexes here, because the selection goes by rows and the
        // root appears in two of them.
        EXPECT_EQ(selection.selectedIndexes().size(), 2); // the root, and root again under a
        const QModelIndex aRow = model.index(0, 0, model.index(0, 0));
        // In reverse child order, row 0 is a itself and row 1 is the root.
        ASSERT_EQ(model.rowCount(aRow), 2);
        EXPECT_EQ(model.rowCount(model.index(0, 0, aRow)), 0); // a again: a leaf
        EXPECT_EQ(model.rowCount(model.index(1, 0, aRow)), 0); // root again: a leaf
        // The search for an object that is not there has to end in spite of the ring.
        EXPECT_FALSE(model.indexOfObject(section("stray")).isValid());
        model.setModel(vxGraphics());
        // Breaks the ring of handles by hand, before the disposer takes the tree apart at the end
        // of the block.
        groupOf(a)->clear();
    }
    {
        TreeDisposer disposer;
        const vxGraphics root = section("wide");
        disposer.roots << root;
        QVector<vxGraphics> children;
        children.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            children << LinearStrokesTemplateData::create();
        for (const vxGraphics &c : children)
            GraphicsBaseData::setParent(c, root);
        // The parents were set one by one above, and the list is then filled in a single call
        // instead of 100,000 appends.
        groupOf(root)->append(children);
        // 1 << 20 is 1,048,576 characters. The first child is the bottom row, 99999, which is read
        // below.
        children.first()->caption = QString(1 << 20, QChar('x'));
        model.setModel(root);
        QTreeView view;
        view.setModel(&model);
        view.resize(300, 400);
        view.expandAll();
        QElapsedTimer clock;
        // Started after the view has expanded, so the limit covers the row count, the parent
        // lookups and the caption, not the view's layout.
        clock.start();
        const QModelIndex top = model.index(0, 0);
        ASSERT_EQ(model.rowCount(top), 100000);
        // Each parent found through its remembered row, not a search of 100,000 siblings.
        for (int row = 0; row < 100000; row += 7)
            ASSERT_EQ(model.parent(model.index(row, 0, top)), top);
        const QString shown = model.index(99999, 0, top).data().toString();
        // The shortened caption has exactly the maximum length with the closing ellipsis counted
        // in.
        EXPECT_EQ(shown.size(), vProjectTreeModel::MaxCaptionLength);
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        EXPECT_LT(clock.elapsed(), 5000);
        // The view is still attached, so it also goes through the reset that drops all 100,000
        // rows.
        model.setModel(vxGraphics());
    }
}
