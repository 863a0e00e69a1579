/*
 * Checks how vDataServer turns the graphics tree of an installed document into rows of ModelItems
 * and keeps them, the canvas selection and the property providers in step. Nearly every test
 * builds a FakeCanvas and a server, installs a document, then drives it from one of three sides:
 * calls on the server, picks on the canvas, or signals emitted on the shared vEnvironment hub.
 * Some answers come within the call and others need the event loop, so the checks right after a
 * call and those after a wait mean different things.
 */
#include "BridgeFixture.h"

#include "qmlbridge/ModelItem.h"
#include "qmlbridge/vDataProvider.h"
#include "qmlbridge/vDataServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace bridgetest;

namespace {

// Root holding mesh A, then section B with meshes B1 and B2; each mesh with the given number of
// templates.
struct Layers
{
    // The order of the add calls matters: root holds [A, B] and B holds [B1, B2], and the expected
    // row lists are these read backwards.
    explicit Layers(int templates = 0)
    {
        root = makeSection();
        a = makeMesh(templates);
        b = makeSection(QStringLiteral("B"));
        b1 = makeMesh(templates);
        b2 = makeMesh(templates);
        add(root, a);
        add(root, b);
        add(b, b1);
        add(b, b2);
        document = makeDocument(root);
    }
    ~Layers() { dispose(document); }
    vxGraphics root, a, b, b1, b2, document;
};

// Gives handles rather than items, so a result kept in a variable also keeps its objects
// referenced.
QList<vxGraphics> rowObjects(vDataServer &server)
{
    QList<vxGraphics> objects;
    for (int r = 0; r < server.modelItemsCount(); ++r)
        objects << server.modelItemAt(r)->object();
    return objects;
}

int idOf(const vxGraphics &object)
{
    return int(object->ensureObjectId());
}

TEST(DataServer, RowsArePreOrderWithChildrenLastToFirst)
{
    FakeCanvas canvas;
    vDataServer server;
    Layers layers;
    // Attached before the install, because the signal comes during that call.
    QSignalSpy installed(&server, &vDataServer::modelInstalled);
    install(&canvas, layers.document);
    EXPECT_EQ(installed.count(), 1);
    EXPECT_EQ(rowObjects(server), (QList<vxGraphics>{layers.b, layers.b2, layers.b1, layers.a}));
    // Root has no row of its own, so its children are at level 1. B starts closed, which hides B2
    // and B1 although they do have rows.
    const int levels[] = {1, 2, 2, 1};
    const bool shown[] = {true, false, false, true};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(server.modelItemAtLevel(r), levels[r]) << r;
        EXPECT_EQ(server.modelItemAtIsShown(r), shown[r]) << r;
        EXPECT_EQ(server.modelItemAtObjectId(r), idOf(server.modelItemAt(r)->object()));
    }
    // Rows outside 0 to 3 give null, level 0 and not shown, so callers need no range check of
    // their own.
    EXPECT_EQ(server.modelItemAt(4), nullptr);
    EXPECT_EQ(server.modelItemAt(-1), nullptr);
    EXPECT_EQ(server.modelItemAtLevel(-1), 0);
    EXPECT_FALSE(server.modelItemAtIsShown(9));
    EXPECT_EQ(server.getModelRoot()->object(), layers.root);
    EXPECT_EQ(server.modelItemByObjectId(idOf(layers.b1))->object(), layers.b1);
    EXPECT_EQ(server.modelItemByObjectId(-1), nullptr);
    EXPECT_TRUE(server.containsItem(server.modelItemAt(0)));
    // The root item can be reached through getModelRoot but does not count as one of the row
    // items.
    EXPECT_FALSE(server.containsItem(server.getModelRoot()));
}

TEST(DataServer, DebugSectionIsARowWithoutChildRows)
{
    FakeCanvas canvas;
    vDataServer server;
    vxGraphics root = makeSection();
    // Section B in Layers gets rows for its meshes; a section of this name gets just its own row,
    // and the mesh inside has no item either.
    vxGraphics debug = makeSection(QStringLiteral("DEBUG_section"));
    add(debug, makeMesh(1));
    add(root, debug);
    install(&canvas, makeDocument(root));
    EXPECT_EQ(rowObjects(server), QList<vxGraphics>{debug});
    EXPECT_EQ(server.itemById(child(debug, 0)->ensureObjectId()), nullptr);
    dispose(root);
}

TEST(DataServer, RowWalkStopsOnACycle)
{
    FakeCanvas canvas;
    vDataServer server;
    vxGraphics root = makeSection();
    vxGraphics loop = makeSection();
    add(root, loop);
    groupOf(loop)->append(loop); // a damaged tree that holds itself
    install(&canvas, makeDocument(root));
    // The exact count is left open; what matters is that the walk ends.
    EXPECT_LE(server.modelItemsCount(), 3);
    // The group holds a handle to itself, so its reference count could not reach zero while this
    // entry stays.
    groupOf(loop)->clear();
    dispose(root);
}

TEST(DataServer, ModelChangeKeepsTheItemsOfObjectsStillInTheTree)
{
    FakeCanvas canvas;
    vDataServer server;
    Layers layers;
    install(&canvas, layers.document);
    ModelItem *itemA = server.itemById(layers.a->objectId());
    // Index 0 is A. Appending it to B makes [B1, B2, A], which reads backwards as the rows A, B2,
    // B1 under B.
    groupOf(layers.root)->removeAt(0);
    add(layers.b, layers.a);
    QSignalSpy changed(&server, &vDataServer::modelChanged);
    // The server reads the tree again on this signal and answers within the emit, so the next
    // lines need no wait.
    emit vEnvironment::instance()->commandExecuted();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rowObjects(server), (QList<vxGraphics>{layers.b, layers.a, layers.b2, layers.b1}));
    EXPECT_NE(server.itemById(layers.a->objectId()), itemA); // a new parent makes a new item
    EXPECT_EQ(server.itemById(layers.b2->objectId())->object(), layers.b2);
}

// An undo step holds what it deleted and takes the tree apart only when nothing else names it:
// the item of a removed or moved object lets go of it and of its parts, and an object that comes
// back (an undo) finds its old item, still open.
TEST(DataServer, ItemsOfObjectsThatLeftTheTreeLetGoOfThemUntilTheyReturn)
{
    FakeCanvas canvas;
    vDataServer server;
    Layers layers(1);
    install(&canvas, layers.document);
    ModelItem *itemB1 = server.itemById(layers.b1->objectId());
    ModelItem *itemA = server.itemById(layers.a->objectId());
    ASSERT_TRUE(itemB1 && itemA);
    ASSERT_TRUE(itemB1->expand());
    const vxGraphics template1 = groupOf(layers.b1)->childAt(0);
    ASSERT_EQ(itemB1->itemAt(0)->object(), template1);
    // Baseline for the two counts below, taken while B's child list and itemB1 both hold B1. Any
    // further handle to B1 created after this line would shift those counts.
    const int heldWhileShown = layers.b1->ref.loadRelaxed();

    groupOf(layers.b)->removeAt(groupOf(layers.b)->indexOf(layers.b1)); // deleted
    groupOf(layers.root)->removeAt(groupOf(layers.root)->indexOf(layers.a));
    add(layers.b, layers.a); // moved into B
    emit vEnvironment::instance()->commandExecuted();
    // This list lives until the test ends, so a row still holding B1 would also show up in the
    // reference count.
    const QList<vxGraphics> rows = rowObjects(server);
    EXPECT_FALSE(rows.contains(layers.b1));
    EXPECT_FALSE(rows.contains(template1));
    EXPECT_LT(rows.indexOf(layers.b), rows.indexOf(layers.a));
    // The old items are emptied, not deleted: the pointers taken before the change are still used
    // here.
    EXPECT_FALSE(itemB1->object());
    EXPECT_FALSE(itemB1->itemAt(0));
    EXPECT_FALSE(itemA->object());
    // A is found under its id again, but through another item, since its parent changed from root
    // to B.
    EXPECT_EQ(server.itemById(layers.a->objectId())->object(), layers.a);
    EXPECT_EQ(server.modelItemByObjectId(idOf(layers.b1)), nullptr);
    // Neither its old parent's list nor its item names it now.
    EXPECT_EQ(layers.b1->ref.loadRelaxed(), heldWhileShown - 2);

    add(layers.b, layers.b1);
    emit vEnvironment::instance()->commandExecuted();
    // B1 came back under the same parent, so its id leads to the very same item, with its open
    // state and its template.
    EXPECT_EQ(server.itemById(layers.b1->objectId()), itemB1);
    EXPECT_EQ(itemB1->object(), layers.b1);
    EXPECT_FALSE(itemB1->isClosed());
    EXPECT_EQ(itemB1->itemAt(0)->object(), template1);
    EXPECT_EQ(layers.b1->ref.loadRelaxed(), heldWhileShown);
}

TEST(DataServer, RowClicksSelectInThreeModesWithoutEcho)
{
    FakeCanvas canvas;
    vDataServer server;
    Layers layers;
    install(&canvas, layers.document);
    QSignalSpy selection(&server, &vDataServer::selectionChanged);

    // Shift-click without an anchor selects only the clicked row.
    server.setSelected(idOf(layers.b1), true, vDataServer::SelectBetween);
    EXPECT_TRUE(server.itemById(layers.b1->objectId())->isSelected());
    // A row click announces the selection within the call, unlike a pick on the canvas, which is
    // announced later.
    EXPECT_EQ(selection.count(), 1);
    // Ctrl-click adds.
    server.setSelected(idOf(layers.a), true, vDataServer::SelectAdd);
    EXPECT_EQ(server.selectionCount(), 2);
    // A plain click with two selected keeps the clicked row selected and clears the others.
    server.setSelected(idOf(layers.a), false, vDataServer::SelectOne);
    EXPECT_TRUE(server.itemById(layers.a->objectId())->isSelected());
    EXPECT_FALSE(server.itemById(layers.b1->objectId())->isSelected());
    // The server's rows and the canvas's selection group must agree after each click.
    EXPECT_EQ(groupOf(canvas.selection)->childList(), QVector<vxGraphics>{layers.a});
    // With one selected the clicked row ends unselected.
    server.setSelected(idOf(layers.a), false, vDataServer::SelectOne);
    // The same call as before with the opposite result: with B1 and A selected A stayed, with A
    // alone it is cleared.
    EXPECT_FALSE(server.itemById(layers.a->objectId())->isSelected());
    EXPECT_EQ(server.selectionCount(), 0);

    // From B (level 1, row 0) to A (level 1, row 3): the level-2 rows between stay as they are.
    server.setSelected(idOf(layers.b), true, vDataServer::SelectOne);
    // The click on B set the anchor. Rows 0 to 3 have levels 1, 2, 2, 1, and just those at the
    // anchor's level are taken, which leaves B and A.
    server.setSelected(idOf(layers.a), true, vDataServer::SelectBetween);
    EXPECT_TRUE(server.itemById(layers.a->objectId())->isSelected());
    EXPECT_FALSE(server.itemById(layers.b2->objectId())->isSelected());
    EXPECT_EQ(server.selectionCount(), 2);
    EXPECT_EQ(server.selectedItemAt(1)->object(), layers.a);
    EXPECT_EQ(server.selectedItemAt(2), nullptr);
    EXPECT_TRUE(server.hasSelected());

    // The canvas's own announcements came while the guard was up: no delayed echo follows.
    const int immediate = selection.count();
    // Longer than the 100 ms delay of an echoed selection signal, so an echo would have arrived by
    // the end.
    QTest::qWait(150);
    EXPECT_EQ(selection.count(), immediate);
}

TEST(DataServer, CanvasPickInAClosedSectionOpensIt)
{
    FakeCanvas canvas;
    vDataServer server;
    Layers layers;
    install(&canvas, layers.document);
    ModelItem *itemB = server.itemById(layers.b->objectId());
    ModelItem *itemB2 = server.itemById(layers.b2->objectId());
    ASSERT_TRUE(itemB->isClosed());
    QSignalSpy expanded(itemB, &ModelItem::itemExpanded);
    QSignalSpy changed(&server, &vDataServer::modelChanged);
    QSignalSpy selection(&server, &vDataServer::selectionChanged);
    QSignalSpy controls(&server, &vDataServer::controlsBuilded);
    QElapsedTimer clock;
    // Started before the pick, so the time read below covers the whole delay.
    clock.start();
    canvas.pick({layers.b2});
    EXPECT_TRUE(itemB2->isSelected());
    // Selecting a hidden row opens its closed parent, so that the picked object can be seen in the
    // list.
    EXPECT_FALSE(itemB->isClosed());
    EXPECT_EQ(expanded.count(), 1);
    EXPECT_EQ(controls.count(), 1);
    // The item states and the controls change within the pick; modelChanged and selectionChanged
    // are put off and need the event loop.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(selection.count(), 0);
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_EQ(selection.count(), 1); // 100 ms after the hub's

    // Rows follow the canvas: the next pick replaces the selection.
    canvas.pick({layers.a});
    EXPECT_FALSE(itemB2->isSelected());
    EXPECT_TRUE(server.itemById(layers.a->objectId())->isSelected());
}

TEST(DataServer, EachHubSelectionChangeGivesItsOwnDelayedSignal)
{
    vDataServer server;
    QSignalSpy selection(&server, &vDataServer::selectionChanged);
    // The three signals are not merged: a single timer restarted by each of them would give one
    // announcement instead of three.
    for (int i = 0; i < 3; ++i)
        emit vEnvironment::instance()->selectionChanged();
    EXPECT_EQ(selection.count(), 0);
    QTRY_COMPARE(selection.count(), 3);
}

TEST(DataServer, ProvidersShowTheDefaultStrokesWhenNothingIsSelected)
{
    FakeCanvas canvas;
    vDataServer server;
    Layers layers(1);
    install(&canvas, layers.document);
    vDataProvider *colour = server.getDataProvider(6);
    ASSERT_EQ(colour->getControlId(), vDataProvider::ColorControl);
    // With nothing selected, the providers edit the hub's default strokes in place of an object's
    // template.
    const vxGraphics defaultTemplate = child(vEnvironment::instance()->defaultStrokes(), 0);
    ASSERT_EQ(colour->getControlsCount(), 1);
    EXPECT_EQ(colour->objectsOf(colour->codes().first()), QList<vxGraphics>{defaultTemplate});

    // Makes B1's template differ from A's, so that picking both meshes gives two controls where
    // the default template gave one.
    StrokesTemplateData::fromHandle(child(layers.b1, 0))->color_mode = 1;
    canvas.pick({layers.b1, layers.a});
    EXPECT_EQ(colour->getControlsCount(), 2);
    canvas.pick({});
    EXPECT_EQ(colour->objectsOf(colour->codes().first()), QList<vxGraphics>{defaultTemplate});
    // There are eight panels, 0 to 7, so 8 is the first index past the end.
    EXPECT_EQ(server.getDataProvider(8), nullptr);
}

TEST(DataServer, RenderedObjectsAnnounceTheirRowsOncePerFlush)
{
    FakeCanvas canvas;
    vDataServer server;
    Layers layers;
    install(&canvas, layers.document);
    ModelItem *itemB = server.itemById(layers.b->objectId());
    ModelItem *itemB1 = server.itemById(layers.b1->objectId());
    ModelItem *itemA = server.itemById(layers.a->objectId());
    QSignalSpy b(itemB, &ModelItem::previewChanged);
    QSignalSpy b1(itemB1, &ModelItem::previewChanged);
    QSignalSpy a(itemA, &ModelItem::previewChanged);
    emit vEnvironment::instance()->renderingObjectDone(layers.b1->objectId());
    emit vEnvironment::instance()->renderingObjectDone(layers.b2->objectId());
    // An id that no item has must be passed over without harm.
    emit vEnvironment::instance()->renderingObjectDone(0xfffffff0u);
    EXPECT_EQ(b.count(), 0);
    QSignalSpy progress(&server, &vDataServer::renderingProgress);
    // Finished objects are collected until a progress or finish signal flushes them. B is
    // announced along with its meshes, and once although both B1 and B2 were rendered.
    emit vEnvironment::instance()->renderingProgress(QStringLiteral("Rendering"), 50);
    EXPECT_EQ(b.count(), 1);
    EXPECT_EQ(b1.count(), 1);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(progress.count(), 1);
    QSignalSpy finished(&server, &vDataServer::renderingFinished);
    emit vEnvironment::instance()->renderingFinished(true);
    // The finish flushes too, but nothing was collected since the progress signal, so B stays at
    // one.
    EXPECT_EQ(b.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    // A preview change that names its object skips the collecting and is announced at once.
    emit vEnvironment::instance()->previewChanged(layers.a);
    EXPECT_EQ(a.count(), 1);
}

TEST(DataServer, RenderThreadAnnouncementsArriveQueuedAndInOrder)
{
    FakeCanvas canvas;
    vDataServer server;
    Layers layers;
    install(&canvas, layers.document);
    ModelItem *itemB1 = server.itemById(layers.b1->objectId());
    QSignalSpy preview(itemB1, &ModelItem::previewChanged);
    QSignalSpy finished(&server, &vDataServer::renderingFinished);
    // Read here and captured by value, so the render thread touches no graphics handle.
    const uint id = layers.b1->objectId();
    std::thread render([id] {
        emit vEnvironment::instance()->renderingBegin(QStringLiteral("Rendering"));
        emit vEnvironment::instance()->renderingObjectDone(id);
        emit vEnvironment::instance()->renderingFinished(true);
    });
    // After the join all three signals have been emitted, so a count of zero shows that they wait
    // in this thread's event queue.
    render.join();
    EXPECT_EQ(finished.count(), 0); // nothing runs on the render thread
    QTRY_COMPARE(finished.count(), 1);
    EXPECT_EQ(preview.count(), 1); // flushed before the finish was announced
}

TEST(DataServer, ReplacedDocumentIsReleasedOnceQmlHasTheNewRows)
{
    FakeCanvas canvas;
    // Held by pointer so that the server can be destroyed before the new section is disposed of.
    auto server = std::make_unique<vDataServer>();
    const int before = GraphicsData::liveCount();
    {
        Layers old;
        install(&canvas, old.document);
    }
    EXPECT_GT(GraphicsData::liveCount(), before);
    // Becomes null when the item is deleted, which lets the test see the moment without touching
    // freed memory.
    QPointer<ModelItem> oldRoot = server->getModelRoot();
    vxGraphics fresh = makeSection();
    const int freshCount = GraphicsData::liveCount() - before;
    install(&canvas, makeDocument(fresh));
    EXPECT_TRUE(oldRoot); // QML may still read the old rows while it rebuilds
    QTRY_VERIFY(!oldRoot);
    canvas.doc.reset();
    // Objects given to deleteLater go away only when this event is delivered; a null receiver
    // delivers it to all of them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LE(GraphicsData::liveCount() - before, freshCount + 2);
    server.reset();
    dispose(fresh);
}

TEST(DataServer, ReplacedTemplateTakesOverItsRowProvidersAndSelection)
{
    FakeCanvas canvas;
    vDataServer server;
    Layers layers(1);
    install(&canvas, layers.document);
    const vxGraphics old = child(layers.a, 0);
    canvas.pick({old});
    ModelItem *item = server.itemById(old->objectId());
    ASSERT_NE(item, nullptr);
    const vxGraphics replacement = makeTemplate();
    // The tree is changed first and the hub told afterwards, so the server finds the replacement
    // already in place.
    StrokesGroupData::fromHandle(layers.a)->replaceTemplate(replacement, old);
    QSignalSpy preview(item, &ModelItem::previewChanged);
    // Drops the calls made by the pick, leaving just those caused by the template change.
    canvas.calls.clear();
    emit vEnvironment::instance()->changedTemplate(old, replacement);
    EXPECT_EQ(server.itemById(replacement->objectId()), item);
    EXPECT_EQ(item->object(), replacement);
    EXPECT_EQ(preview.count(), 1);
    EXPECT_EQ(groupOf(canvas.selection)->childList(), QVector<vxGraphics>{replacement});
    // Exactly one call: the replacement is selected, and the old template is not unselected
    // through the canvas.
    EXPECT_EQ(canvas.calls,
              QStringList{QStringLiteral("setSelected %1 1").arg(replacement->objectId())});
}

TEST(DataServer, KeyboardNavigationSkipsHiddenAndSelectedRows)
{
    FakeCanvas canvas;
    vDataServer server;
    Layers layers;
    install(&canvas, layers.document);
    ModelItem *itemB = server.itemById(layers.b->objectId());
    server.selectNext(itemB, false);
    // B2 and B1 are hidden in the closed section: A is next.
    EXPECT_EQ(groupOf(canvas.selection)->childList(), QVector<vxGraphics>{layers.a});
    canvas.calls.clear();
    // A is the last row, so there is nowhere to go and the canvas is not called.
    server.selectNext(server.itemById(layers.a->objectId()), false);
    EXPECT_TRUE(canvas.calls.isEmpty());
    // Going up from A skips the hidden B1 and B2 and reaches B; the true flag keeps A selected,
    // which makes two.
    server.selectPrev(server.itemById(layers.a->objectId()), true);
    EXPECT_EQ(server.selectionCount(), 2);
    // Without a starting item the selection stays as it is.
    server.selectPrev(nullptr, false);
    EXPECT_EQ(server.selectionCount(), 2);
}

TEST(DataServer, WorksWithoutACanvas)
{
    vDataServer server;
    EXPECT_FALSE(server.hasSelected());
    EXPECT_EQ(server.selectionCount(), 0);
    EXPECT_EQ(server.selectedItemAt(0), nullptr);
    // With no canvas installed these calls must simply return; the panels exist all the same.
    server.setSelected(5, true, vDataServer::SelectOne);
    server.selectNext(nullptr, false);
    server.doAction(vDataServer::LockSelected, true);
    EXPECT_EQ(server.getPanelsCount(), 8);
    EXPECT_EQ(server.getModelRoot(), nullptr);
}

} // namespace
