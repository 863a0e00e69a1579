/*
 * Checks how ModelItem shows an object as a row of a tree: child rows are made on demand, and
 * setters write straight into the object. The tests act on a row, then read the object's fields
 * and the signals of the row or the hub. The hub is one shared instance, so a spy must exist
 * before the action it counts. Where rows are found by object id, the vDataServer is created
 * before the document is installed.
 */
#include "BridgeFixture.h"

#include "curves/CurveData.h"
#include "qmlbridge/ModelItem.h"
#include "qmlbridge/vDataServer.h"
#include "templates/HalftoneStrokesTemplateData.h"

#include <QSignalSpy>

using namespace bridgetest;

namespace {

// Records the hub signals through which an undo entry could leave.
struct UndoSpies
{
    // Counting starts when a spy is constructed, so a test creates this struct before the edits it
    // covers.
    QSignalSpy store{vEnvironment::instance(), &vEnvironment::storeUndoData};
    QSignalSpy doubles{vEnvironment::instance(), &vEnvironment::changePropertyDoubleRequest};
    QSignalSpy ints{vEnvironment::instance(), &vEnvironment::changePropertyIntRequest};
    int count() const { return store.count() + doubles.count() + ints.count(); }
};

// The row's background is a grey derived from the stroke colour. The expected values fit 240 - 230
// * mean / 255, with mean the average of red, green and blue: white gives 10, black 240, and pure
// red, with mean 85, gives 163.
TEST(ModelItem, TemplateRowBackColourContrastsWithTheStroke)
{
    struct Case
    {
        QColor stroke;
        int lightness;
    } cases[] = {{Qt::white, 10}, {Qt::black, 240}, {QColor(255, 0, 0), 163}};
    for (const Case &c : cases) {
        const QColor back = ModelItem::contrastingBackColor(c.stroke);
        EXPECT_EQ(back.red(), c.lightness) << c.stroke.name().toStdString();
        EXPECT_EQ(back.green(), c.lightness);
        EXPECT_EQ(back.blue(), c.lightness);
        EXPECT_EQ(back.alpha(), 255);
    }
    const vxGraphics templ = makeTemplate();
    StrokesTemplateData::fromHandle(templ)->color_mode = 1; // white strokes
    ModelItem item(templ, 1, nullptr);
    EXPECT_EQ(item.color(), QColor(Qt::white));
    EXPECT_EQ(item.backColor(), QColor(10, 10, 10));
}

// An empty caption brings back the default instead of a blank row, and it counts as a change: the
// two setCaption calls give two preview signals.
TEST(ModelItem, CaptionFallsBackToTheKindsDefault)
{
    ModelItem item(makeSection(), 1, nullptr);
    EXPECT_EQ(item.caption(), QStringLiteral("Layer"));
    QSignalSpy preview(&item, &ModelItem::previewChanged);
    item.setCaption(QStringLiteral("Sky"));
    EXPECT_EQ(item.caption(), QStringLiteral("Sky"));
    item.setCaption(QString());
    EXPECT_EQ(item.caption(), QStringLiteral("Layer"));
    EXPECT_EQ(preview.count(), 2);
}

TEST(ModelItem, NullItemAnswersNeutrally)
{
    ModelItem item;
    EXPECT_EQ(item.caption(), QStringLiteral("null"));
    EXPECT_EQ(item.objectType(), 0);
    EXPECT_EQ(item.objectId(), 0);
    EXPECT_EQ(item.itemsCount(), 0);
    EXPECT_EQ(item.itemAt(0), nullptr);
    EXPECT_EQ(item.pageMode(), -1);
    EXPECT_FALSE(item.isVisible());
    EXPECT_EQ(item.color(), QColor(Qt::black));
    // Setters on an item without an object must do nothing, so the row still reads as unlocked
    // afterwards.
    item.setLocked(true);
    item.setVisible(false);
    item.setPageMode(3);
    item.setCaption(QStringLiteral("x"));
    EXPECT_FALSE(item.isLocked());
}

// Rows are kept per object, not per index. Asking again returns the same pointer, and an index
// outside the list returns null.
TEST(ModelItem, ChildrenAreMadeOncePerObjectAndOnlyForSectionsAndMeshes)
{
    vxGraphics root = makeSection();
    vxGraphics mesh = makeMesh(2);
    vxGraphics plain = StrokesGroupData::create();
    // This group does hold a template, so its count of 0 below comes from its kind, not from an
    // empty list.
    add(plain, makeTemplate());
    add(root, mesh);
    add(root, plain);
    ModelItem item(root, 0, nullptr);
    ASSERT_EQ(item.itemsCount(), 2);
    ModelItem *meshItem = item.itemAt(0);
    ASSERT_NE(meshItem, nullptr);
    EXPECT_EQ(item.itemAt(0), meshItem);
    EXPECT_EQ(meshItem->parentItem(), &item);
    EXPECT_EQ(meshItem->level(), 1);
    EXPECT_TRUE(meshItem->isFreemesh());
    EXPECT_EQ(meshItem->itemsCount(), 2);
    EXPECT_EQ(item.itemAt(1)->itemsCount(), 0); // a plain strokes group shows no children
    EXPECT_EQ(item.itemAt(2), nullptr);
    EXPECT_EQ(item.itemAt(-1), nullptr);
    // An object moved among its siblings keeps its item.
    groupOf(root)->removeAt(0);
    // Only the plain group is left after the removal, so index 1 puts the mesh behind it. A cache
    // by index would return the plain group's row here.
    groupOf(root)->insert(1, mesh);
    EXPECT_EQ(item.itemAt(1), meshItem);
    dispose(root);
}

// Root, a section, a mesh with one template, and their items.
struct Nested
{
    // Members are initialised before this body runs, so rootItem starts over an empty section.
    // itemAt still finds the children added here because rows are made when asked for.
    Nested()
    {
        add(root, section);
        add(section, mesh);
        sectionItem = rootItem.itemAt(0);
        meshItem = sectionItem->itemAt(0);
    }
    // The body runs before the members are destroyed, so the rows are still alive while the tree
    // is disposed.
    ~Nested() { dispose(root); }
    vxGraphics root = makeSection();
    vxGraphics section = makeSection();
    vxGraphics mesh = makeMesh(1);
    ModelItem rootItem{root, 0, nullptr};
    ModelItem *sectionItem = nullptr;
    ModelItem *meshItem = nullptr;
};

// expand and close return true, and signal, when they change something; a repeated call returns
// false and stays silent.
TEST(ModelItem, ExpandOpensUpwardAndCloseOnlyOnce)
{
    Nested tree;
    ModelItem *sectionItem = tree.sectionItem;
    ModelItem *meshItem = tree.meshItem;
    EXPECT_TRUE(sectionItem->isClosed());
    EXPECT_FALSE(meshItem->isShown());

    QSignalSpy sectionExpanded(sectionItem, &ModelItem::itemExpanded);
    QSignalSpy meshExpanded(meshItem, &ModelItem::itemExpanded);
    // Expanding the mesh also opens the closed section above it, hence one signal from each row.
    EXPECT_TRUE(meshItem->expand());
    EXPECT_EQ(sectionExpanded.count(), 1);
    EXPECT_EQ(meshExpanded.count(), 1);
    EXPECT_TRUE(meshItem->isShown());
    EXPECT_FALSE(meshItem->expand());
    EXPECT_EQ(meshExpanded.count(), 1);

    QSignalSpy closed(sectionItem, &ModelItem::itemClosed);
    EXPECT_TRUE(sectionItem->close());
    EXPECT_FALSE(sectionItem->close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(meshItem->isShown());
}

// Locking writes the flag into the object and its children. Hiding leaves the children's own flags
// alone, and the rows below take their visibility from their ancestors.
TEST(ModelItem, LockAndVisibilityWriteTheTreeWithoutUndo)
{
    UndoSpies undo;
    Nested tree;
    const vxGraphics &section = tree.section;
    const vxGraphics &mesh = tree.mesh;
    ModelItem *sectionItem = tree.sectionItem;
    ModelItem *meshItem = tree.meshItem;
    ModelItem *templItem = meshItem->itemAt(0);

    meshItem->setLocked(true);
    EXPECT_TRUE(mesh->locked);
    EXPECT_TRUE(child(mesh, 0)->locked);
    // Locked directly on the object, so that the unlock below meets two locked ancestors and must
    // clear just the nearer one.
    section->locked = true;
    templItem->setLocked(false);
    EXPECT_FALSE(child(mesh, 0)->locked);
    EXPECT_FALSE(mesh->locked);
    EXPECT_TRUE(section->locked); // one level up only

    QSignalSpy hubVisible(vEnvironment::instance(), &vEnvironment::visibleChanged);
    QSignalSpy templVisible(templItem, &ModelItem::visibleChanged);
    // Each child's own setting survives, yet its row still announces the change, because what the
    // row reports as visible did change.
    sectionItem->setVisible(false);
    EXPECT_FALSE(templItem->isVisible());
    EXPECT_FALSE(meshItem->isVisible());
    EXPECT_TRUE(mesh->visible);
    EXPECT_TRUE(child(mesh, 0)->visible);
    EXPECT_EQ(templVisible.count(), 1);
    EXPECT_EQ(hubVisible.count(), 3); // the section, the mesh, the template
    EXPECT_EQ(undo.count(), 0);
}

// Setting the page mode a template already has refreshes the row and the workspace but marks
// nothing for rebuilding; a different value also marks the base dirty and the state changed.
TEST(ModelItem, PageModeAndMaskToggles)
{
    UndoSpies undo;
    vxGraphics mesh = makeMesh(1);
    ModelItem meshItem(mesh, 1, nullptr);
    ModelItem *templItem = meshItem.itemAt(0);
    StrokesTemplateData *t = StrokesTemplateData::fromHandle(child(mesh, 0));
    // Reset first, or marks left from creating the template could pass for marks made by the
    // setter.
    t->updateState = UpdateClean;
    t->baseDirty = false;

    QSignalSpy preview(templItem, &ModelItem::previewChanged);
    QSignalSpy workspace(vEnvironment::instance(), &vEnvironment::updateWorkspace);
    templItem->setPageMode(t->page_b);
    EXPECT_EQ(t->updateState, UpdateClean);
    EXPECT_FALSE(t->baseDirty);
    EXPECT_EQ(preview.count(), 1);
    EXPECT_EQ(workspace.count(), 1);
    templItem->setPageMode(t->page_b + 1);
    EXPECT_EQ(templItem->pageMode(), t->page_b);
    EXPECT_TRUE(t->baseDirty);
    EXPECT_EQ(t->updateState, UpdateChanged);

    auto *g = StrokesGroupData::fromHandle(mesh);
    const bool was = g->is_transparent;
    meshItem.setMaskTransparent(!was);
    EXPECT_EQ(meshItem.isMaskTransparent(), !was);
    EXPECT_TRUE(g->maskDirty);
    meshItem.setPinnedMask(!g->joined_mask);
    EXPECT_EQ(meshItem.isPinnedMask(), g->joined_mask);
    EXPECT_FALSE(meshItem.isFusionOfTemplates());
    EXPECT_EQ(undo.count(), 0);
    dispose(mesh);
}

// The hub signal names the mesh whose gathers changed. That mesh's row and its template rows
// refresh, while an announcement for another mesh must leave them quiet.
TEST(ModelItem, GatherAnnouncementReachesTheMeshRowAndItsChildren)
{
    FakeCanvas canvas;
    vDataServer server;
    InstalledMesh doc(&canvas, 1);
    const vxGraphics &mesh = doc.mesh;
    ModelItem *meshItem = server.itemById(mesh->objectId());
    ModelItem *templItem = meshItem->itemAt(0);
    QSignalSpy meshPreview(meshItem, &ModelItem::previewChanged);
    QSignalSpy templPreview(templItem, &ModelItem::previewChanged);
    const vxGraphics otherMesh = makeMesh(0);
    emit vEnvironment::instance()->objectGatherChanged(otherMesh);
    dispose(otherMesh);
    EXPECT_EQ(meshPreview.count(), 0);
    emit vEnvironment::instance()->objectGatherChanged(mesh);
    EXPECT_EQ(meshPreview.count(), 1);
    EXPECT_EQ(templPreview.count(), 1);
}

TEST(ModelItem, SwitchingTheGathersOfAMeshRowAnnouncesItToTheRowAndItsChildren)
{
    FakeCanvas canvas;
    vDataServer server;
    InstalledMesh doc(&canvas, 1);
    ModelItem *meshItem = server.itemById(doc.mesh->objectId());
    ModelItem *templItem = meshItem->itemAt(0);
    ASSERT_FALSE(meshItem->gathersEnabled());
    QSignalSpy meshPreview(meshItem, &ModelItem::previewChanged);
    QSignalSpy templPreview(templItem, &ModelItem::previewChanged);
    UndoSpies undo;
    // Cleared so that the UpdateChanged checked below has to come from the setter.
    doc.mesh->updateState = UpdateClean;

    meshItem->setGathersEnabled(true);
    EXPECT_TRUE(FreeMeshData::gathersEnabled(doc.mesh));
    EXPECT_TRUE(meshItem->gathersEnabled());
    EXPECT_TRUE(templItem->gathersEnabled()); // a template reads its mesh's switch
    EXPECT_EQ(doc.mesh->updateState, UpdateChanged);
    EXPECT_EQ(meshPreview.count(), 1);
    EXPECT_EQ(templPreview.count(), 1);

    // A template row has no switch of its own: the mesh keeps its gathers.
    templItem->setGathersEnabled(false);
    EXPECT_TRUE(FreeMeshData::gathersEnabled(doc.mesh));
    EXPECT_EQ(meshPreview.count(), 1);

    meshItem->setGathersEnabled(false);
    EXPECT_FALSE(FreeMeshData::gathersEnabled(doc.mesh));
    EXPECT_EQ(meshPreview.count(), 2);
    EXPECT_EQ(undo.count(), 0);
}

vxGraphics cellSquare(double side)
{
    vxGraphics c = CurveData::fromPoints({{0, 0}, {side, 0}, {side, side}, {0, side}}, true,
                                         Qt::black, Qt::black);
    c.as<CurveData>()->refresh();
    return c;
}

// A mesh holding one halftone template of three cell shapes and one linear template.
struct HalftoneDocument
{
    // Squares with sides 1, 2 and 3 go in at indexes 0, 1 and 2, so shapes.at(i) is the shape a
    // row must report at index i.
    HalftoneDocument()
    {
        root = makeSection();
        mesh = makeMesh(0);
        halftone = HalftoneStrokesTemplateData::create();
        for (int i = 0; i < 3; ++i) {
            shapes.append(cellSquare(1 + i));
            HalftoneStrokesTemplateData::insertCellShape(halftone, i, shapes.last());
        }
        // The order matters: tests reach the halftone row as child 0 of the mesh and the linear
        // row as child 1.
        add(mesh, halftone);
        add(mesh, makeTemplate());
        add(root, mesh);
        install(&canvas, makeDocument(root));
    }
    // The server and canvas still exist here, since members are destroyed after this body.
    ~HalftoneDocument() { root->dispose(); }
    FakeCanvas canvas;
    vDataServer server;
    vxGraphics root;
    vxGraphics mesh;
    vxGraphics halftone;
    QVector<vxGraphics> shapes;
};

// An id of 0 stands for no shape. It comes back for an index past either end and for a template
// without cell shapes.
TEST(ModelItem, HalftoneRowListsItsCellShapesAndOthersNone)
{
    HalftoneDocument doc;
    ModelItem *meshItem = doc.server.itemById(doc.mesh->objectId());
    ModelItem *halftoneItem = meshItem->itemAt(0);
    ModelItem *linearItem = meshItem->itemAt(1);
    ASSERT_EQ(halftoneItem->object(), doc.halftone);
    ASSERT_EQ(halftoneItem->halftoneItemsCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const int id = halftoneItem->halftoneItemIdAt(i);
        EXPECT_NE(id, 0);
        EXPECT_EQ(quint32(id), doc.shapes.at(i)->objectId()) << i;
    }
    EXPECT_EQ(halftoneItem->halftoneItemIdAt(3), 0);
    EXPECT_EQ(halftoneItem->halftoneItemIdAt(-1), 0);
    EXPECT_EQ(linearItem->halftoneItemsCount(), 0);
    EXPECT_EQ(linearItem->halftoneItemIdAt(0), 0);
    EXPECT_EQ(meshItem->halftoneItemsCount(), 0);
    linearItem->removeHalftoneItem(0); // nothing to remove, nothing breaks
}

// The dock's Delete key reaches the template through the server: the shape goes at once, with no
// undo entry, and an index past the end removes nothing.
TEST(ModelItem, RemovingACellShapeThroughTheServerDropsThatShapeOnly)
{
    HalftoneDocument doc;
    ModelItem *halftoneItem = doc.server.itemById(doc.mesh->objectId())->itemAt(0);
    const quint32 templateId = doc.halftone->objectId();
    const int first = halftoneItem->halftoneItemIdAt(0);
    const int third = halftoneItem->halftoneItemIdAt(2);
    UndoSpies undo;
    doc.halftone->updateState = UpdateClean;

    // Removing index 1 of three closes the gap: the third shape moves from index 2 to 1 and keeps
    // its id.
    doc.server.removeHalftoneItem(1, int(templateId));
    ASSERT_EQ(halftoneItem->halftoneItemsCount(), 2);
    EXPECT_EQ(halftoneItem->halftoneItemIdAt(0), first);
    EXPECT_EQ(halftoneItem->halftoneItemIdAt(1), third);
    EXPECT_EQ(doc.halftone->updateState, UpdateChanged);

    // With two shapes left the valid indexes are 0 and 1, so 2 lies just past the end and -1 just
    // before the start.
    doc.server.removeHalftoneItem(2, int(templateId));
    doc.server.removeHalftoneItem(-1, int(templateId));
    EXPECT_EQ(halftoneItem->halftoneItemsCount(), 2);
    EXPECT_EQ(undo.count(), 0);
}

} // namespace
