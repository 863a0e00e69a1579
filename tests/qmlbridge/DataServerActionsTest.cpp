/*
 * Checks what the data server does with actions, drops, menus and colour requests coming from the
 * panels. The tests call the server directly and watch the hub's signals, as the server asks for
 * most changes instead of making them. Tests that need a model install a tree on a FakeCanvas and
 * reach its objects as ModelItems by id. Those trees are disposed at the end of the test.
 */
#include "BridgeFixture.h"
#include "HubRecorder.h"

#include "qmlbridge/ModelItem.h"
#include "qmlbridge/vDataServer.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDockWidget>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace bridgetest;

namespace {

// One recorded request. The position counts the children that follow the drop point, so 0 is the
// end of the list.
struct Reorder
{
    vxGraphics destination;
    QList<vxGraphics> objects;
    int position = -1;
    QString text;
};

// Catches the reorder request the main window would turn into an undoable move.
struct ReorderSpy : QObject
{
    ReorderSpy()
    {
        // The spy is its own connection context, so the connection ends with it and the shared hub
        // holds nothing stale.
        connect(vEnvironment::instance(), &vEnvironment::requestReorder, this,
                [this](TGraphicsBase d, QList<TGraphicsBase> o, int p, QString t) {
                    requests.append({d, o, p, t});
                });
    }
    QList<Reorder> requests;
};

TEST(DataServerActions, EachActionHasItsOwnForm)
{
    vDataServer server;
    vEnvironment *hub = vEnvironment::instance();
    QSignalSpy addLayer(hub, &vEnvironment::addLayer);
    QSignalSpy addForm(hub, &vEnvironment::addForm);
    QSignalSpy addTemplate(hub, &vEnvironment::addTemplate);
    QSignalSpy remove(hub, &vEnvironment::removeSelected);
    QSignalSpy clone(hub, &vEnvironment::cloneStrokes);
    QSignalSpy ui(hub, &vEnvironment::updateUIRequest);
    // The form with a flag is run through the actions 0 to 12 and must trigger none of the five
    // commands; those belong to the form without one.
    for (int action = 0; action <= 12; ++action)
        server.doAction(action, true);
    EXPECT_EQ(addLayer.count() + addForm.count() + addTemplate.count() + remove.count() +
                  clone.count(),
              0);
    // LockSelected without a flag does nothing, so the count stays at the one update from the
    // loop.
    server.doAction(vDataServer::LockSelected);
    EXPECT_EQ(ui.count(), 1); // from the two-argument LockSelected above, none from this one
    // The same numbers without the flag: each command signal comes exactly once, so no two actions
    // share one.
    for (int action = 0; action <= 12; ++action)
        server.doAction(action);
    EXPECT_EQ(addLayer.count(), 1);
    EXPECT_EQ(addForm.count(), 1);
    EXPECT_EQ(addTemplate.count(), 1);
    EXPECT_EQ(remove.count(), 1);
    EXPECT_EQ(clone.count(), 1);
    EXPECT_EQ(ui.count(), 1);
    EXPECT_FALSE(hub->panelEditing()); // EditingStarted, then EditingFinished
}

TEST(DataServerActions, TogglesWriteTheSelectionDirectly)
{
    FakeCanvas canvas;
    vDataServer server;
    HubRecorder hub;
    vxGraphics root = makeSection();
    vxGraphics mesh = makeMesh(3);
    add(root, mesh);
    install(&canvas, makeDocument(root));
    server.itemById(mesh->objectId())->expand();
    canvas.pick({child(mesh, 0), child(mesh, 1), child(mesh, 2)});
    QSignalSpy ui(&server, &vDataServer::updateUIRequest);
    // Installing and picking have sent signals of their own; clearing here leaves only those of
    // the action.
    hub.names.clear();
    server.doAction(vDataServer::LockSelected, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(child(mesh, i)->locked) << i;
    EXPECT_EQ(ui.count(), 1);
    // Three templates are locked, but the interface is asked to refresh once, not once for each
    // object.
    EXPECT_EQ(hub.names.count(QStringLiteral("updateUI")), 1);

    canvas.pick({mesh});
    auto *g = StrokesGroupData::fromHandle(mesh);
    const bool transparent = g->is_transparent;
    // The flag is set to the opposite of what the group holds, so the test does not depend on the
    // default.
    server.doAction(vDataServer::MaskTransparent, !transparent);
    EXPECT_EQ(g->is_transparent, !transparent);
    EXPECT_EQ(canvas.redrawn.size(), 1);
    // The toggles write directly, with no undo data stored.
    EXPECT_FALSE(hub.names.contains(QStringLiteral("storeUndoData")));
    dispose(root);
}

TEST(DataServerActions, DropsSendTheReorderPositionsCountedFromTheEnd)
{
    FakeCanvas canvas;
    vDataServer server;
    ReorderSpy spy;
    vxGraphics root = makeSection();
    vxGraphics parent = makeSection();
    add(root, parent);
    for (int i = 0; i < 5; ++i)
        add(parent, makeMesh(0));
    vxGraphics outside = makeMesh(0);
    add(root, outside);
    install(&canvas, makeDocument(root));
    // The section is expanded before its children are looked up by id below.
    server.itemById(parent->objectId())->expand();
    emit vEnvironment::instance()->modelChanged();
    ModelItem *dragged = server.itemById(outside->objectId());
    ModelItem *target = server.itemById(child(parent, 1)->objectId());
    ASSERT_TRUE(dragged && target);

    // Of the five children the target has index 1. Before it means 5 - 1 = 4 children follow,
    // after it 5 - 2 = 3, and a drop into the parent goes to the end with 0.
    server.insertBefore(dragged, target);
    server.insertAfter(dragged, target);
    server.insertTo(dragged, server.itemById(parent->objectId()));
    ASSERT_EQ(spy.requests.size(), 3);
    const struct
    {
        int position;
        const char *text;
    } expected[] = {{4, "Insert before"}, {3, "Insert after"}, {0, "Insert to"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(spy.requests.at(i).position, expected[i].position);
        EXPECT_EQ(spy.requests.at(i).text, QLatin1String(expected[i].text));
        EXPECT_EQ(spy.requests.at(i).destination, parent);
        EXPECT_EQ(spy.requests.at(i).objects, QList<vxGraphics>{outside});
    }
    // The root has no parent: nothing to drop before or after.
    server.insertBefore(dragged, server.getModelRoot());
    // A null target is ignored in the same way, so the count stays at 3.
    server.insertAfter(dragged, nullptr);
    EXPECT_EQ(spy.requests.size(), 3);
    dispose(root);
}

TEST(DataServerActions, DragMovesTheSelectedObjectsOfTheDraggedKind)
{
    FakeCanvas canvas;
    vDataServer server;
    ReorderSpy spy;
    vxGraphics root = makeSection();
    vxGraphics dragged = makeMesh(2);
    vxGraphics other = makeMesh(0);
    vxGraphics target = makeMesh(0);
    add(root, dragged);
    add(root, other);
    add(root, target);
    install(&canvas, makeDocument(root));
    // The dragged mesh itself is not picked, only its two templates and another mesh. The request
    // must hold the picked mesh and then the dragged one; the templates are of another kind and
    // stay behind.
    canvas.pick({child(dragged, 0), other, child(dragged, 1)});
    server.insertBefore(server.itemById(dragged->objectId()), server.itemById(target->objectId()));
    ASSERT_EQ(spy.requests.size(), 1);
    EXPECT_EQ(spy.requests.first().objects, (QList<vxGraphics>{other, dragged}));
    dispose(root);
}

TEST(DataServerActions, SectionIsNeverDroppedIntoItsOwnBranch)
{
    FakeCanvas canvas;
    vDataServer server;
    ReorderSpy spy;
    vxGraphics root = makeSection();
    vxGraphics outer = makeSection();
    vxGraphics inner = makeSection();
    vxGraphics innerMesh = makeMesh(0);
    add(root, outer);
    add(outer, inner);
    add(inner, innerMesh);
    install(&canvas, makeDocument(root));
    server.itemById(innerMesh->objectId())->expand();
    emit vEnvironment::instance()->modelChanged();
    ModelItem *outerItem = server.itemById(outer->objectId());
    // Three ways into the section's own branch: into its child, into itself, and beside a mesh
    // whose parent is that child. Each would make the section its own ancestor.
    server.insertTo(outerItem, server.itemById(inner->objectId()));
    server.insertTo(outerItem, outerItem);
    server.insertBefore(outerItem, server.itemById(innerMesh->objectId()));
    EXPECT_TRUE(spy.requests.isEmpty());
    // The opposite direction is fine: a mesh may move up into the outer section, which shows that
    // the refusals above are not blanket ones.
    server.insertTo(server.itemById(innerMesh->objectId()), outerItem);
    EXPECT_EQ(spy.requests.size(), 1);
    dispose(root);
}

TEST(DataServerActions, ContextMenuOpensWhereTheCursorIs)
{
    vDataServer server;
    QDockWidget dock;
    server.setPanelDock(vDataServer::LayersPanel, &dock);
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // An offset from the centre makes a position the cursor is unlikely to hold already; the next
    // line waits, since the platform may move it with a delay.
    QCursor::setPos(screen.center() + QPoint(17, -9));
    QTRY_COMPARE(QCursor::pos(), screen.center() + QPoint(17, -9));

    // The handler copies what it needs out of the event, so no pointer to the event outlives the
    // signal.
    struct Seen
    {
        QWidget *dock = nullptr;
        QPoint global;
        int reason = -1;
        int count = 0;
    } seen;
    QObject receiver;
    QObject::connect(vEnvironment::instance(), &vEnvironment::contextMenuRequested, &receiver,
                     [&seen](QWidget *d, QContextMenuEvent *event) {
                         seen.dock = d;
                         seen.global = event->globalPos();
                         seen.reason = event->reason();
                         ++seen.count;
                     });
    // The coordinates are absurd on purpose: the menu has to open at the cursor, whatever the
    // panel passes.
    server.requestContextMenu(vDataServer::LayersPanel, -500, 9999);
    ASSERT_EQ(seen.count, 1);
    EXPECT_EQ(seen.dock, &dock);
    EXPECT_EQ(seen.global, QCursor::pos());
    EXPECT_EQ(seen.reason, int(QContextMenuEvent::Mouse));
    // No dock was set for this panel; the request still goes out, with a null dock.
    server.requestContextMenu(vDataServer::PropertiesPanel, 0, 0);
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(seen.dock, nullptr);
}

TEST(DataServerActions, ParametersSelectionSetting)
{
    vDataServer server;
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    // A missing key reads as off, which the first check needs a clean store for.
    store.remove(QStringLiteral("004"));
    store.sync();
    EXPECT_FALSE(server.isShowParametersSelection());
    // Any of the stored numbers but 0 turns it on, 7 as well as 1; text that is no number leaves
    // it off.
    const struct
    {
        const char *stored;
        bool shown;
    } cases[] = {{"1", true}, {"7", true}, {"0", false}, {"abc", false}, {"", false}};
    for (const auto &c : cases) {
        store.setValue(QStringLiteral("004"), QLatin1String(c.stored));
        store.sync();
        EXPECT_EQ(server.isShowParametersSelection(), c.shown) << c.stored;
    }
    // Removed again so that no later run starts from the last stored case.
    store.remove(QStringLiteral("004"));
}

TEST(DataServerActions, ColourRequestOnlyForAnItem)
{
    FakeCanvas canvas;
    vDataServer server;
    InstalledMesh doc(&canvas, 0);
    const vxGraphics &mesh = doc.mesh;
    QSignalSpy colour(vEnvironment::instance(), &vEnvironment::changeColorRequest);
    // No item has this id, so the request must be dropped before it reaches the hub.
    server.changeColor(0xfffffff0u, vDataServer::LayersPanel, 3, 4);
    EXPECT_EQ(colour.count(), 0);
    server.changeColor(mesh->objectId(), vDataServer::LayersPanel, 3, 4);
    ASSERT_EQ(colour.count(), 1);
    EXPECT_EQ(colour.at(0).at(0).value<vxGraphics>(), mesh);
    // The two coordinates arrive joined into one point, as the third argument of the signal.
    EXPECT_EQ(colour.at(0).at(2).toPoint(), QPoint(3, 4));
}

} // namespace
