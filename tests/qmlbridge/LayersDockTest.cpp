// The layers dock (LayersPanel.qml) in the panel viewer on the display, over the real data server
// and a canvas stand-in: rows, folding, clicks, keys, caption editing and the drops of a drag,
// driven through QTest and read back from the server, the hub and grabs of the view.
#include "BridgeFixture.h"
#include "DockView.h"
#include "HubRecorder.h"
#include "QmlWarnings.h"

#include "qmlbridge/ModelItem.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataServer.h"
#include "qmlbridge/vImageProvider.h"
#include "strokes/StrokesGroupData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStyleHints>

#include <cmath>

using namespace bridgetest;

namespace {

// The "previews" provider of the server, noting every size the rows ask for.
class RecordingPreviews : public QQuickImageProvider
{
public:
    // Telling the base class Pixmap makes the engine call requestPixmap and not requestImage, so
    // the override below sees the requests. The wrapped provider is built on the same server, so
    // the pictures are the real ones.
    explicit RecordingPreviews(vDataServer *server)
        : QQuickImageProvider(QQuickImageProvider::Pixmap), inner(server)
    {}
    // Notes the size before passing the request on unchanged. Sizes that are invalid or empty are
    // noted as well, so a reader of the list has to skip them, as the preview test does.
    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requested) override
    {
        sizes << requested;
        return inner.requestPixmap(id, size, requested);
    }
    QList<QSize> sizes;

private:
    vImageProvider inner;
};

// Gives null for a null row, and also when the row's modelItem property is missing or holds
// another type, so a search over rows can test the result and not the row.
ModelItem *itemOf(QQuickItem *row)
{
    return row ? qvariant_cast<ModelItem *>(row->property("modelItem")) : nullptr;
}

// Turns a point in logical units into a device pixel of a grab, rounding down: (6.5, 20) is pixel
// (6, 20) at ratio 1 and (13, 40) at ratio 2. The point must lie inside the image; nothing here
// clips it.
QRgb pixelAt(const QImage &image, QPointF logical, qreal ratio)
{
    return image.pixel(int(std::floor(logical.x() * ratio)), int(std::floor(logical.y() * ratio)));
}

// Compares channel by channel and ignores alpha. #434650 is (67, 70, 80), so a pixel of (70, 73,
// 83) still matches and a red of 71 does not. The parameter order, pixel first, is the one the
// EXPECT_PRED2 calls rely on.
bool near(QRgb a, QColor b)
{
    constexpr int tolerance = 3;
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// The first few warnings Qt gave since the last call, one a line.
std::string firstWarnings()
{
    // Callers compare the result with an empty string, which stands for no warnings at all.
    // Cutting the list to five keeps the message of a failed check short; it can't turn a failure
    // into a pass.
    return QmlWarnings::take().mid(0, 5).join(QLatin1Char('\n')).toStdString();
}

std::string hex(QRgb c)
{
    return QColor(c).name().toStdString();
}

// The reorder requests the server sends to the hub.
struct ReorderCall
{
    vxGraphics destination;
    QList<TGraphicsBase> moved;
    int position;
    // Besides the destination, this is how the drop table tells the kinds of drop apart: "Insert
    // before", "Insert after" or "Insert to".
    QString text;
};

// Deriving from QObject lets the recorder be the context of its own connection. The hub is a
// shared instance that lives on after a test, and the connection, whose lambda holds this, ends
// when the recorder is destroyed.
struct ReorderRecorder : QObject
{
    ReorderRecorder()
    {
        // Sender and recorder live on one thread, so the lambda runs inside the emit. A test can
        // therefore read count() straight after the mouse release, without waiting.
        connect(vEnvironment::instance(), &vEnvironment::requestReorder, this,
                [this](const TGraphicsBase &d, const QList<TGraphicsBase> &m, int p,
                       const QString &t) { calls.append({d, m, p, t}); });
    }
    int count() const { return calls.size(); }
    void clear() { calls.clear(); }
    QList<ReorderCall> calls;
};

// The real server, noting the actions the rows ask of it (QML calls the most derived invokable).
class ActionLoggingServer : public vDataServer
{
    Q_OBJECT

public:
    // Both overloads are declared again, because one doAction here would hide both of the base
    // class from C++ callers. Each one notes the action and then runs the real one, so the server
    // behaves as it would without the log.
    Q_INVOKABLE void doAction(int action)
    {
        actions.append(action);
        vDataServer::doAction(action);
    }
    Q_INVOKABLE void doAction(int action, bool checked)
    {
        actions.append(action);
        vDataServer::doAction(action, checked);
    }
    // Grows through the whole test in call order. Clear it just before the step of interest, as
    // the caption test does, or earlier actions spoil an exact comparison.
    QList<int> actions;
};

// Document R > [S1 > [S3, M1 > [T1, T2], M2 > [T3]], S2]; the rows take the last child first:
// S2, S1, M2, T3, M1, T2, T1, S3, and only S2 and S1 are on show at first.
class LayersDock : public ::testing::Test
{
protected:
    // The order matters. Old warnings are dropped first so that they aren't charged to this test;
    // context properties and the image provider are set before the source, as the QML may use them
    // while it loads; the document comes last, when the window is already exposed.
    void SetUp() override
    {
        QmlWarnings::take();
        root = makeSection(QStringLiteral("R"));
        s1 = makeSection(QStringLiteral("S1"));
        s2 = makeSection(QStringLiteral("S2"));
        s3 = makeSection(QStringLiteral("S3"));
        m1 = makeMesh(0);
        m1->caption = QStringLiteral("M1");
        m2 = makeMesh(0);
        m2->caption = QStringLiteral("M2");
        t1 = makeTemplate();
        t1->caption = QStringLiteral("T1");
        t2 = makeTemplate();
        t2->caption = QStringLiteral("T2");
        t3 = makeTemplate();
        t3->caption = QStringLiteral("T3");
        // Child order counts in later tests: T1 has index 0 in M1 and T2 index 1. As the last
        // child takes the upper row, T2 is shown above T1.
        add(m1, t1);
        add(m1, t2);
        add(m2, t3);
        add(s1, s3);
        add(s1, m1);
        add(s1, m2);
        add(root, s1);
        add(root, s2);

        // The engine takes ownership of the provider in addImageProvider, so the fixture keeps a
        // plain pointer for reading the sizes and must not delete it.
        previews = new RecordingPreviews(&server);
        QQmlContext *context = view.rootContext();
        context->setContextProperty(QStringLiteral("dataServer"), &server);
        // QML gets the ratio as a whole number, rounded to the nearest: 1.25 becomes 1 and 1.5
        // becomes 2. The preview test rounds the view's ratio the same way.
        context->setContextProperty(QStringLiteral("devicePixelRatio"),
                                    uint(std::lround(qGuiApp->devicePixelRatio())));
        view.engine()->addImageProvider(QStringLiteral("previews"), previews);
        view.setSource(QUrl(QStringLiteral("qrc:/qml/resources/qml/LayersPanel.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(260, 520);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        install(&canvas, makeDocument(root));
        // Only S1 and S2 can be waited for here, since the deeper rows are folded and have no
        // delegate yet.
        ASSERT_TRUE(waitFor([this] { return rowOf(s1) && rowOf(s2); }));
        QTest::qWait(50);
    }

    void TearDown() override
    {
        // The press-and-hold interval belongs to the application, not to the view. Some tests
        // lower it to 120 ms; -1 hands it back to the platform's default, so the next test doesn't
        // inherit the short one.
        QGuiApplication::styleHints()->setMousePressAndHoldInterval(-1);
        // Emptying the source destroys the QML items while the server and the document's objects
        // still exist, and only then are the objects disposed of. Warnings given while the items
        // go away are still caught by the check at the end.
        view.setSource(QUrl());
        dispose(root);
        EXPECT_EQ(firstWarnings(), "");
    }

    QQuickItem *rootItem() { return view.rootObject(); }
    QList<QQuickItem *> allRows() { return itemsNamed(rootItem(), QStringLiteral("layerRow"), false); }
    ModelItem *item(const vxGraphics &object) { return server.itemById(object->ensureObjectId()); }
    // Scans the delegates that exist now, so null means that the object's row is folded away,
    // scrolled out or gone from the tree. A structural change may remake a row; look it up again
    // after one, unless the point is to see whether the delegate survived.
    QQuickItem *rowOf(const vxGraphics &object)
    {
        for (QQuickItem *row : allRows()) {
            ModelItem *m = itemOf(row);
            if (m && m->object() == object)
                return row;
        }
        return nullptr;
    }
    // Takes the first match anywhere below the given item. Where a name may occur in several
    // bodies, narrow the search first, as the tests do with sectionControl, then captionEdit, then
    // textInput.
    QQuickItem *named(QQuickItem *in, const char *name)
    {
        const QList<QQuickItem *> found = itemsNamed(in, QLatin1String(name), false);
        return found.isEmpty() ? nullptr : found.first();
    }
    QQuickItem *layerPanel() { return named(rootItem(), "modelItemsPanel"); }
    // The delegates the list view holds.
    int listCount() { return named(rootItem(), "layersView")->property("count").toInt(); }
    // Demands the full height of 42 and full opacity, so a row that is only partly unfolded or
    // faded in doesn't count yet. That makes it fit for use inside waitFor.
    bool shown(const vxGraphics &object)
    {
        QQuickItem *row = rowOf(object);
        return row && row->height() == 42 && row->opacity() == 1.0;
    }
    // A point of the row right of its content, where only the row's own mouse area takes input.
    QPoint emptyPartOf(QQuickItem *row, double pos = 0.5)
    {
        // The point is 8 px from the right edge, and pos is a fraction of the height counted from
        // the top. For a row whose top is at scene y 84, pos 0.15 gives 84 + 6.3 = 90.3, rounded
        // to 90.
        return row->mapToScene(QPointF(row->width() - 8, row->height() * pos)).toPoint();
    }
    // Expanding an item opens its ancestors too, so three calls reach all eight rows: T1 opens S1
    // and M1, T3 opens M2. S2 has no children here and needs no call.
    void openAll()
    {
        item(t1)->expand();
        item(t3)->expand();
        item(s3)->expand();
        QTest::qWait(20);
    }
    // Searches the whole dock, not one row, so a drop mark left behind on a row the pointer has
    // already quit is counted as well.
    QList<QQuickItem *> insertLines()
    {
        QList<QQuickItem *> lines;
        for (QQuickItem *line : itemsNamed(rootItem(), QStringLiteral("insertRect")))
            lines << line;
        return lines;
    }
    // A drag starts with a press that is held, so the wait is the current interval plus 80 ms of
    // margin: 200 ms once a test has set it to 120. The button stays down; the caller has to
    // release it.
    void pickUp(QQuickItem *row)
    {
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(row));
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 80);
    }
    void moveOver(QQuickItem *row, double pos)
    {
        QTest::mouseMove(&view, emptyPartOf(row, pos));
        QTest::qWait(10);
    }

    // Members are destroyed from the last to the first, so the view goes before the server that
    // its context and its image provider point to, and the server goes before the canvas. Keep
    // this order when adding members.
    QmlWarnings warnings;
    FakeCanvas canvas;
    ActionLoggingServer server;
    QtQuick2ApplicationViewer view;
    RecordingPreviews *previews = nullptr;
    vxGraphics root, s1, s2, s3, m1, m2, t1, t2, t3;
};

// Walks one tree through four states: as loaded, S1 open, everything open, S1 folded and opened
// again. The root R has no row of its own, so the levels start at 1 with S1 and S2.
TEST_F(LayersDock, RowsFollowTheTreeFoldedBelowTheTopLevel)
{
    // Folded rows are not in the list at all: two rows on show of the eight the server knows.
    EXPECT_EQ(server.modelItemsCount(), 8);
    EXPECT_EQ(listCount(), 2);
    EXPECT_EQ(rowOf(s2)->property("itemIndex").toInt(), 0);
    EXPECT_EQ(rowOf(s1)->property("itemIndex").toInt(), 1);
    for (const vxGraphics &o : {m2, t3, m1, t2, t1, s3})
        EXPECT_FALSE(rowOf(o));

    // The triangle of S1 opens its direct children; the meshes' templates stay folded.
    QQuickItem *expander = named(rowOf(s1), "expanderButton");
    EXPECT_EQ(expander->state(), QStringLiteral("CLOSED"));
    clickCentre(view, expander);
    EXPECT_EQ(expander->state(), QStringLiteral("OPENED"));
    EXPECT_FALSE(item(s1)->isClosed());
    QTest::qWait(20);
    // Five rows are the two top-level ones plus S1's direct children M2, M1 and S3.
    EXPECT_EQ(listCount(), 5);
    for (const vxGraphics &o : {s2, s1, m2, m1, s3})
        EXPECT_TRUE(shown(o));
    for (const vxGraphics &o : {t1, t2, t3})
        EXPECT_FALSE(shown(o));

    // Every row open: order, levels and indents.
    openAll();
    const QList<vxGraphics> order = {s2, s1, m2, t3, m1, t2, t1, s3};
    const QList<int> levels = {1, 1, 2, 3, 2, 3, 3, 2};
    EXPECT_EQ(listCount(), 8);
    // Position follows from the index and indent from the level. T3, for example, is row 3 at
    // level 3, so its y is 42 * 3 = 126 and its content starts at x = 17 * 2 = 34.
    for (int i = 0; i < order.size(); ++i) {
        QQuickItem *row = rowOf(order[i]);
        ASSERT_TRUE(row) << i;
        EXPECT_TRUE(shown(order[i])) << i;
        EXPECT_EQ(row->property("itemIndex").toInt(), i);
        EXPECT_EQ(itemOf(row)->level(), levels[i]);
        EXPECT_EQ(named(row, "row")->x(), 17 * (levels[i] - 1)) << i;
        EXPECT_EQ(row->y(), 42 * i) << i;
        // One body a row, of the row's kind.
        const char *kind = levels[i] == 3                       ? "templateControl"
                           : (order[i] == m1 || order[i] == m2) ? "freemeshControl"
                                                                : "sectionControl";
        // Counting over all three names catches a row that holds a second body of another kind
        // beside the right one, which a search for the right kind alone would miss.
        int bodies = 0;
        for (const char *name : {"sectionControl", "freemeshControl", "templateControl"})
            bodies += itemsNamed(row, QLatin1String(name), false).size();
        EXPECT_EQ(bodies, 1) << i;
        EXPECT_TRUE(named(row, kind)) << i << " " << kind;
    }

    // Folding S1 takes every row below it out, at any depth.
    server.setSelected(int(m1->ensureObjectId()), true, vDataServer::SelectOne);
    QTest::qWait(20);
    clickCentre(view, expander);
    QTest::qWait(20);
    EXPECT_TRUE(item(s1)->isClosed());
    EXPECT_EQ(expander->state(), QStringLiteral("CLOSED"));
    EXPECT_EQ(listCount(), 2);
    for (const vxGraphics &o : {m2, t3, m1, t2, t1, s3})
        EXPECT_FALSE(rowOf(o));
    // Opening it again shows its children folded, M1 still selected; its templates stay out.
    clickCentre(view, expander);
    QTest::qWait(20);
    EXPECT_EQ(listCount(), 5);
    ASSERT_TRUE(shown(m1));
    EXPECT_EQ(named(rowOf(m1), "expanderButton")->state(), QStringLiteral("CLOSED"));
    EXPECT_TRUE(named(rowOf(m1), "selectionRect")->isVisible());
    EXPECT_TRUE(item(m1)->isClosed());
    for (const vxGraphics &o : {t1, t2, t3})
        EXPECT_FALSE(rowOf(o));
}

// A fold made in the model (a key, a selection, a close) reaches the list without the row's
// delegate, which a row scrolled out of the view does not have.
TEST_F(LayersDock, FoldsOfRowsWithoutADelegateStillReachTheList)
{
    // 60 sections below S2 push S1 out of the view.
    QList<vxGraphics> filler;
    // Added to the root after S2, the sections take the rows above it. S1 then comes after 61
    // rows, at 61 * 42 = 2562 px, far outside a view 520 px high.
    for (int i = 0; i < 60; ++i) {
        filler << makeSection(QStringLiteral("F%1").arg(i));
        add(root, filler.last());
    }
    // The tests edit the tree directly, which tells nobody. This signal of the hub is what makes
    // the server and the list take up the change; without it the rows would still show the old
    // tree.
    emit vEnvironment::instance()->modelChanged();
    QTest::qWait(20);
    ASSERT_FALSE(rowOf(s1)); // scrolled out: no delegate
    item(m1)->expand();      // opens S1 and M1 on the way
    QTest::qWait(20);
    // 62 top-level rows are the 60 new sections with S1 and S2. The other five are M2, M1 and S3
    // under S1 and T2 and T1 under M1; M2 stays folded, so T3 isn't counted.
    EXPECT_EQ(listCount(), 62 + 5);
    item(s1)->close();
    QTest::qWait(20);
    EXPECT_EQ(listCount(), 62);
    // A canvas pick of a template inside the folded branch opens it and scrolls to its row.
    canvas.pick({t2});
    ASSERT_TRUE(waitFor([&] { return shown(t2); }));
    EXPECT_EQ(listCount(), 62 + 5);
    EXPECT_TRUE(named(rowOf(t2), "selectionRect")->isVisible());
    // Taken out of the tree, announced, and only then disposed of, so the rows let go of the
    // sections first. The clean-up in TearDown starts from the root and wouldn't reach sections
    // that have left it.
    for (const vxGraphics &f : filler)
        static_cast<GraphicsBaseData *>(root.data())->removeChild(f);
    emit vEnvironment::instance()->modelChanged();
    for (const vxGraphics &f : filler)
        dispose(f);
}

// A structural edit inserts, removes or moves rows: the delegates of the other rows stay.
TEST_F(LayersDock, AModelChangeKeepsTheDelegatesOfRowsThatStay)
{
    openAll();
    QTest::qWait(20);
    // Remembers which delegate showed each object. The keys are the objects' addresses, which stay
    // the same through the edits below.
    QMap<GraphicsData *, QQuickItem *> before;
    for (const vxGraphics &o : {s2, s1, m2, t3, m1, t2, t1, s3})
        before.insert(o.data(), rowOf(o));
    // Compares delegates by identity. A row that was destroyed and made again for the same object
    // fails here, even if it looks the same on the screen; so does a row that is missing.
    const auto kept = [&](std::initializer_list<vxGraphics> objects) {
        for (const vxGraphics &o : objects) {
            if (rowOf(o) != before.value(o.data()))
                return false;
        }
        return true;
    };
    // The items come in no promised order, so they are sorted by y to read the captions from top
    // to bottom as a user sees them.
    const auto order = [&] {
        QList<QQuickItem *> rows = allRows();
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QStringList captions;
        for (QQuickItem *row : rows)
            captions << itemOf(row)->caption();
        return captions.join(QLatin1Char(' ')).toStdString();
    };

    // T4 becomes the last child of M1, which makes [T1, T2, T4], and so takes the first row below
    // M1.
    const vxGraphics t4 = makeTemplate();
    t4->caption = QStringLiteral("T4");
    add(m1, t4);
    emit vEnvironment::instance()->modelChanged();
    QTest::qWait(20);
    EXPECT_EQ(order(), "S2 S1 M2 T3 M1 T4 T2 T1 S3");
    EXPECT_TRUE(kept({s2, s1, m2, t3, m1, t2, t1, s3}));

    // T1 moved above T2: one of the two rows is made again, every other row stays.
    auto *mesh = static_cast<GraphicsBaseData *>(m1.data());
    // Removing and appending T1 turns [T1, T2, T4] into [T2, T4, T1], shown as T1 T4 T2. T1 and T2
    // are left out of the check below, since either row may be the one remade.
    mesh->removeChild(t1);
    mesh->appendChild(t1);
    emit vEnvironment::instance()->modelChanged();
    QTest::qWait(20);
    EXPECT_EQ(order(), "S2 S1 M2 T3 M1 T1 T4 T2 S3");
    EXPECT_TRUE(kept({s2, s1, m2, t3, m1, s3}));

    // Two edits under one announcement: M2 leaves together with its child T3, and T4 leaves M1.
    // Both have to reach the list in a single update.
    static_cast<GraphicsBaseData *>(s1.data())->removeChild(m2);
    mesh->removeChild(t4);
    emit vEnvironment::instance()->modelChanged();
    QTest::qWait(20);
    EXPECT_EQ(order(), "S2 S1 M1 T1 T2 S3");
    EXPECT_TRUE(kept({s2, s1, m1, s3}));
    EXPECT_FALSE(rowOf(m2));
    EXPECT_FALSE(rowOf(t3));
    // M2 returns to the tree that TearDown disposes of from the root. T4 stays outside it and is
    // therefore disposed of here.
    add(s1, m2);
    dispose(t4);
}

TEST_F(LayersDock, ExpanderBarAndBackgroundAtComputedDevicePixels)
{
    const qreal ratio = view.devicePixelRatio();
    // In the child process started by the ratio test, the checks mean something only if the scale
    // factor really took effect. Otherwise they would pass at ratio 1 and prove nothing about
    // ratio 2.
    if (qEnvironmentVariable("TESSARIN_LAYERS_RATIO_CHILD") == QLatin1String("1")) {
        ASSERT_EQ(ratio, 2.0);
    }
    QQuickItem *expander = named(rowOf(s1), "expanderButton");
    // Takes points in the expander's own coordinates and reads the grab where they fall, so the
    // samples stay right if the button moves within its row.
    const auto at = [&](const QImage &grab, double x, double y) {
        return pixelAt(grab, expander->mapToScene(QPointF(x, y)), ratio);
    };
    const QColor gray("gray");
    const QColor rowBack("#434650");
    // A canvas paints in a frame of its own after its state was set.
    QImage grab;
    // The result of the wait is not checked: if the triangle never appears, the comparisons below
    // fail and say which colour was found.
    waitFor([&] {
        grab = view.grabWindow();
        return near(at(grab, 8, 20), gray);
    });
    grab = grabDock(view, QStringLiteral("layers_folded_x%1").arg(ratio));
    // Three points inside the folded triangle, which points to the right, then three outside it:
    // beyond its tip, above it and below its slanted edge. Together they fix its shape and not
    // just its presence.
    EXPECT_PRED2(near, at(grab, 6.5, 20), gray) << hex(at(grab, 6.5, 20));
    EXPECT_PRED2(near, at(grab, 8, 20), gray);
    EXPECT_PRED2(near, at(grab, 5.5, 16.5), gray);
    EXPECT_PRED2(near, at(grab, 11.5, 20), rowBack) << hex(at(grab, 11.5, 20));
    EXPECT_PRED2(near, at(grab, 6.5, 13.5), rowBack);
    EXPECT_PRED2(near, at(grab, 9, 24), rowBack);

    clickCentre(view, expander);
    QTest::qWait(50);
    grab = grabDock(view, QStringLiteral("layers_open_x%1").arg(ratio));
    // Open, the triangle points down: at y 18.5 it reaches from 7.5 to 12.5, at y 21 it has drawn
    // in past x = 6, and it ends above y 23.5.
    EXPECT_PRED2(near, at(grab, 10, 19), gray) << hex(at(grab, 10, 19));
    EXPECT_PRED2(near, at(grab, 7.5, 18.5), gray);
    EXPECT_PRED2(near, at(grab, 12.5, 18.5), gray);
    EXPECT_PRED2(near, at(grab, 6, 21), rowBack) << hex(at(grab, 6, 21));
    EXPECT_PRED2(near, at(grab, 10, 23.5), rowBack);
    EXPECT_PRED2(near, at(grab, 10, 16.5), rowBack);

    // The button bar along the bottom, the list's background above it.
    EXPECT_PRED2(near, pixelAt(grab, QPointF(3, view.height() - 3), ratio), QColor("#3a3d48"));
    EXPECT_PRED2(near, pixelAt(grab, QPointF(3, view.height() - 38), ratio), QColor("#3a3d48"));
    EXPECT_PRED2(near, pixelAt(grab, QPointF(3, view.height() - 45), ratio), rowBack);
}

TEST_F(LayersDock, PreviewsAreAskedAtTheSizeOfTheirRow)
{
    const int ratio = int(std::lround(view.devicePixelRatio()));
    openAll();
    QTest::qWait(50);
    QSet<int> sides;
    // The list has collected requests since the fixture loaded the view, including those without a
    // usable size. Each of the others must be square, so one side is enough to describe it.
    for (const QSize &s : previews->sizes) {
        if (!s.isValid() || s.isEmpty())
            continue;
        EXPECT_EQ(s.width(), s.height());
        sides << s.width();
    }
    // Qt 5.15 asks an image:// provider for a sourceSize times the pixel ratio.
    EXPECT_EQ(sides, QSet<int>({38 * ratio, 30 * ratio, 29 * ratio}));
}

TEST_F(LayersDock, RatioTwoInAProcessOfItsOwn)
{
    // Stops a process that was started with the variable set from starting a further child of its
    // own.
    if (qEnvironmentVariable("TESSARIN_LAYERS_RATIO_CHILD") == QLatin1String("1"))
        GTEST_SKIP() << "this is the child";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt reads the scale factor when the application starts, so it can't be changed for the
    // running process. The child is the same test program with another environment.
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QStringLiteral("TESSARIN_LAYERS_RATIO_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LayersDock.ExpanderBarAndBackgroundAtComputedDevicePixels:"
                                "LayersDock.PreviewsAreAskedAtTheSizeOfTheirRow")});
    // Allows the child two minutes, so one that hangs fails this test and doesn't block the whole
    // run.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone isn't enough, because a filter that matches no test also ends with 0.
    // Anyone renaming one of the two tests must change the filter above, and this line then
    // reports a forgotten one.
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 2 tests"))) << output.toStdString();
}

TEST_F(LayersDock, ClicksSelectAsPlainCtrlAndShiftAndPaintTheRow)
{
    openAll();

    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(t2)));
    EXPECT_TRUE(t2->selected);
    EXPECT_TRUE(named(rowOf(t2), "selectionRect")->isVisible());
    EXPECT_EQ(named(rowOf(t2), "caption")->property("color").value<QColor>(), QColor("#30343a"));
    EXPECT_EQ(named(rowOf(t1), "caption")->property("color").value<QColor>(), QColor("#dcdfe9"));
    QTest::qWait(50);
    const QImage grab = grabDock(view, QStringLiteral("layers_selected"));
    const qreal ratio = view.devicePixelRatio();
    // Samples 4 px from the right edge, clear of the row's content, so the colour is that of the
    // selection or of the plain background and not of a caption or an icon.
    EXPECT_PRED2(near, pixelAt(grab, QPointF(emptyPartOf(rowOf(t2))) + QPointF(4, 0), ratio),
                 QColor("#9fb1cb"));
    EXPECT_PRED2(near, pixelAt(grab, QPointF(emptyPartOf(rowOf(t1))) + QPointF(4, 0), ratio),
                 QColor("#434650"));

    // The 450 ms pauses in this test keep two clicks from being taken as one double click.
    QTest::qWait(450);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, emptyPartOf(rowOf(m2)));
    EXPECT_TRUE(t2->selected);
    EXPECT_TRUE(m2->selected);
    QTest::qWait(450);
    // Ctrl with Shift acts as Ctrl: the selected mesh leaves the selection.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier,
                      emptyPartOf(rowOf(m2)));
    EXPECT_FALSE(m2->selected);
    EXPECT_TRUE(t2->selected);
    // A plain click on another row selects it alone.
    QTest::qWait(450);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(t1)));
    EXPECT_TRUE(t1->selected);
    EXPECT_FALSE(t2->selected);
    // A right click asks for the menu and leaves the selection.
    QTest::qWait(450);
    int menus = 0;
    // The receiver is the context of the connection and is declared after the counter, so it is
    // destroyed first and the lambda can't touch a counter that is gone.
    QObject receiver;
    QObject::connect(vEnvironment::instance(), &vEnvironment::contextMenuRequested, &receiver,
                     [&menus] { ++menus; });
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, emptyPartOf(rowOf(s2)));
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(s2->selected);
    EXPECT_TRUE(t1->selected);
    // A preview click shows or hides the object and selects nothing.
    QQuickItem *preview = named(rowOf(s2), "background");
    clickCentre(view, preview);
    EXPECT_FALSE(s2->visible);
    EXPECT_TRUE(named(preview, "shadowItem")->isVisible());
    EXPECT_FALSE(s2->selected);
    QTest::qWait(450);
    clickCentre(view, preview);
    EXPECT_TRUE(s2->visible);
    EXPECT_FALSE(named(preview, "shadowItem")->isVisible());
}

TEST_F(LayersDock, KeysMoveTheSelectionAndAreLeftAloneWhileNothingIsSelected)
{
    openAll();
    // Sends the event itself and returns whether it was accepted. That flag is the point of the
    // test: a key the dock doesn't use must stay unaccepted, so that it remains free for others.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&view, &event);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(&view, &release);
        return event.isAccepted();
    };
    ASSERT_TRUE(layerPanel());
    // Keys reach the panel only in an active window and with the focus on the panel. Without these
    // checks, a key that never arrived would look like one the dock left alone.
    ASSERT_TRUE(activateWindow(view));
    ASSERT_TRUE(layerPanel()->hasActiveFocus());
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
        EXPECT_FALSE(press(key)) << key;
    EXPECT_EQ(canvas.calls.join(QLatin1Char(10)).toStdString(), "");

    // The canvas announces a selection to the list 100 ms after it changed.
    const auto settle = [] { QTest::qWait(180); };
    // The rows run M1, T2, T1. Down from M1 selects T2 alone, Shift and Down adds T1, and Up goes
    // to M1, the row above the selected pair, and drops T1.
    server.setSelected(int(m1->ensureObjectId()), true, vDataServer::SelectOne);
    settle();
    EXPECT_TRUE(press(Qt::Key_Down));
    settle();
    EXPECT_TRUE(t2->selected);
    EXPECT_FALSE(m1->selected);
    EXPECT_TRUE(press(Qt::Key_Down, Qt::ShiftModifier));
    settle();
    EXPECT_TRUE(t2->selected);
    EXPECT_TRUE(t1->selected);
    EXPECT_TRUE(press(Qt::Key_Up));
    settle();
    EXPECT_TRUE(m1->selected);
    EXPECT_FALSE(t1->selected);
    // Left folds the mesh, Right opens it again.
    EXPECT_TRUE(press(Qt::Key_Left));
    settle();
    EXPECT_FALSE(shown(t1));
    EXPECT_TRUE(press(Qt::Key_Right));
    settle();
    EXPECT_TRUE(shown(t1));
    EXPECT_TRUE(press(Qt::Key_Escape));
    settle();
    EXPECT_FALSE(m1->selected);
    // With the selection cleared by Escape, the arrows are left alone again, as at the start.
    EXPECT_FALSE(press(Qt::Key_Down));
}

TEST_F(LayersDock, ACaptionIsRenamedInPlaceAndTheListTakesTheKeysBack)
{
    ASSERT_TRUE(activateWindow(view));
    // The first click only selects. A second click on a row that is already selected opens the
    // editor, so the selection is a precondition of all that follows.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(s1)));
    ASSERT_TRUE(s1->selected);
    QQuickItem *editor = named(named(rowOf(s1), "sectionControl"), "captionEdit");
    QQuickItem *input = named(editor, "textInput");
    QTest::qWait(500); // no double click
    server.actions.clear();
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(s1)));
    EXPECT_EQ(editor->state(), QStringLiteral("EDIT"));
    EXPECT_TRUE(s1->selected);
    EXPECT_TRUE(vEnvironment::instance()->panelEditing());
    // The editor is in its EDIT state before its input has the focus. Typing has to wait for the
    // focus, or the first letters would go elsewhere.
    EXPECT_FALSE(input->hasActiveFocus());
    ASSERT_TRUE(waitFor([input] { return input->hasActiveFocus(); }));
    // The whole caption is selected on opening, so the typed letters replace it and the result is
    // "abc", not "S1abc".
    EXPECT_EQ(input->property("selectedText").toString(), QStringLiteral("S1"));

    for (char c : {'a', 'b', 'c'})
        QTest::keyClick(&view, c);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(s1->caption, QStringLiteral("abc"));
    EXPECT_EQ(editor->state(), QStringLiteral("NORMAL"));
    EXPECT_EQ(named(editor, "captionPreview")->property("text").toString(), QStringLiteral("abc"));
    EXPECT_FALSE(vEnvironment::instance()->panelEditing());
    // The exact list shows that Return ended the edit once: one start, one finish and no other
    // action between them.
    EXPECT_EQ(server.actions,
              QList<int>({vDataServer::EditingStarted, vDataServer::EditingFinished}));
    // The arrows work again at once.
    EXPECT_TRUE(layerPanel()->hasActiveFocus());
    // S1 is row 1, so Up selects S2 in row 0. This also leaves S2 selected for the next part,
    // where a single click is then enough to open its editor.
    QTest::keyClick(&view, Qt::Key_Up);
    QTest::qWait(180);
    EXPECT_TRUE(s2->selected);

    // Escape puts the old caption back and clears the selection through the list.
    QTest::qWait(500);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(s2)));
    ASSERT_EQ(named(named(rowOf(s2), "sectionControl"), "captionEdit")->state(),
              QStringLiteral("EDIT"));
    QQuickItem *input2 = named(named(named(rowOf(s2), "sectionControl"), "captionEdit"), "textInput");
    ASSERT_TRUE(waitFor([input2] { return input2->hasActiveFocus(); }));
    QTest::keyClick(&view, 'z');
    QTest::keyClick(&view, Qt::Key_Escape);
    QTest::qWait(180);
    EXPECT_EQ(s2->caption, QStringLiteral("S2"));
    EXPECT_FALSE(s2->selected);
    EXPECT_FALSE(vEnvironment::instance()->panelEditing());
}

TEST_F(LayersDock, LongCaptionsAreElidedAndAnEmptyOneShowsTheKind)
{
    // The line break tests that the preview stays on one line, which the height limit of 20
    // checks. T1's caption begins with right-to-left letters, so cutting it short must work for
    // mixed directions too.
    s2->caption = QString(10000, QLatin1Char('w')) + QStringLiteral("\nnext line");
    t1->caption = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd ") + QString(10000, QLatin1Char('m'));
    s3->caption.clear();
    emit vEnvironment::instance()->modelChanged();
    openAll();
    // S2's row was there before its caption changed, so its item has to announce the new look.
    // T1's row is first made by openAll, when the caption is already the new one.
    emit item(s2)->previewChanged();
    emit item(s3)->previewChanged();
    QTest::qWait(50);
    QQuickItem *s2Caption = named(named(rowOf(s2), "sectionControl"), "captionPreview");
    EXPECT_LE(s2Caption->width(), rowOf(s2)->width());
    EXPECT_LE(s2Caption->height(), 20.0);
    QQuickItem *t1Caption = named(rowOf(t1), "caption");
    EXPECT_LE(t1Caption->width(), rowOf(t1)->width());
    EXPECT_EQ(named(named(rowOf(s3), "sectionControl"), "captionPreview")->property("text").toString(),
              item(s3)->caption());
    // The object's caption is empty, yet the item must still offer some text. Without this check,
    // the comparison above would also pass with two empty strings.
    EXPECT_FALSE(item(s3)->caption().isEmpty());
}

// One drag for every dragged kind over every hovered kind, open or closed, in each band.
TEST_F(LayersDock, DropTable)
{
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(120);
    struct Case
    {
        // Holds the gesture and the expected outcome: open is the state the hovered row is put in
        // first, pos the height in that row as a fraction from the top, and line names where the
        // mark belongs, empty if none is due.
        const char *name;
        vxGraphics dragged, hovered;
        bool open;
        double pos;
        int mode; // 0 none, 1 before, 2 after, 3 into
        const char *line;
    };
    // The upper band means after and the lower one before, because the last child takes the top
    // row: T1 dropped on the upper part of T2 comes after T2 among the children and so above it on
    // the screen.
    const QList<Case> cases = {
        {"T over T, upper: after", t1, t2, true, 0.15, 2, "top"},
        {"T over T, middle: none", t1, t2, true, 0.5, 0, ""},
        {"T over T, lower: before", t1, t2, true, 0.85, 1, "bottom"},
        {"T over closed F, upper: after", t1, m2, false, 0.15, 2, "top"},
        {"T over closed F, middle: into", t1, m2, false, 0.5, 3, "middle"},
        {"T over closed F, lower: before", t1, m2, false, 0.85, 1, "bottom"},
        {"T over open F, upper: into", t1, m2, true, 0.15, 3, "middle"},
        {"T over open F, middle: into", t1, m2, true, 0.5, 3, "middle"},
        {"T over open F, lower: into", t1, m2, true, 0.85, 3, "bottom"},
        {"T over S: none", t1, s3, true, 0.15, 0, ""},
        {"F over T: none", m1, t3, true, 0.5, 0, ""},
        {"F over F, upper: after", m1, m2, true, 0.15, 2, "top"},
        {"F over F, middle: none", m1, m2, true, 0.5, 0, ""},
        {"F over closed S, middle: into", m1, s2, false, 0.5, 3, "middle"},
        {"F over open S, upper: into", m1, s2, true, 0.15, 3, "middle"},
        {"F over open S, lower: into", m1, s2, true, 0.85, 3, "bottom"},
        {"S over S, middle: into", s2, s1, true, 0.5, 3, "middle"},
        {"S over S, upper: after", s2, s1, true, 0.15, 2, "top"},
        {"S over its own row: none", s2, s2, true, 0.5, 0, ""},
        {"S over a deeper F: none", s2, m2, true, 0.15, 0, ""},
        {"S over an F as deep: after", s3, m2, true, 0.15, 2, "top"},
        {"S over T: none", s3, t3, true, 0.5, 0, ""},
        // Into its own branch: the kinds allow it, the server refuses.
        {"S into a section inside it: none", s1, s3, true, 0.5, 0, ""},
        {"S beside a section inside it: none", s1, s3, true, 0.15, 0, ""},
    };
    ReorderRecorder reorders;
    QSignalSpy finished(&server, &vDataServer::dragFinished);
    // The cases share one tree. The recorder only listens and moves nothing, so each case finds
    // the same document; folds do carry over, which is why every round opens all rows and then
    // sets the hovered one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openAll();
        if (c.open)
            item(c.hovered)->expand();
        else
            item(c.hovered)->close();
        QTest::qWait(20);
        QQuickItem *from = rowOf(c.dragged);
        QQuickItem *over = rowOf(c.hovered);
        ASSERT_TRUE(shown(c.dragged) && shown(c.hovered));
        reorders.clear();
        finished.clear();

        pickUp(from);
        EXPECT_TRUE(named(from, "sourceRect")->isVisible());
        // Stops on the way between the middle and the target first: for 0.15 that is 0.5 * (0.15 +
        // 0.5) = 0.325. The mark and the drop must then follow the last position and not the one
        // where the pointer entered.
        moveOver(over, 0.5 * (c.pos + 0.5));
        moveOver(over, c.pos);
        const QList<QQuickItem *> lines = insertLines();
        if (c.mode == 0) {
            EXPECT_TRUE(lines.isEmpty());
        } else {
            ASSERT_EQ(lines.size(), 1);
            // For a hovered row with its top at y 84, the mark is at 82 for top, 124 for bottom
            // and 103 for middle. Wrapping the names in QByteArray makes == compare the text and
            // not the pointers.
            const double expected = QByteArray(c.line) == "top"      ? over->y() - 2
                                    : QByteArray(c.line) == "bottom" ? over->y() + 42 - 2
                                                                     : over->y() + 21 - 2;
            EXPECT_EQ(lines.first()->y(), expected);
            EXPECT_EQ(lines.first()->x(), QByteArray(c.line) == "middle" ? 16 : 2);
        }
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(over, c.pos));
        EXPECT_TRUE(insertLines().isEmpty());
        EXPECT_FALSE(named(from, "sourceRect")->isVisible());
        // A drag ends once whether or not a target was found, so this holds for the cases without
        // a drop as well.
        EXPECT_EQ(finished.count(), 1);
        ASSERT_EQ(reorders.count(), c.mode == 0 ? 0 : 1);
        if (c.mode == 0)
            continue;
        const ReorderCall &call = reorders.calls.first();
        // Dropping into something makes the hovered object the destination; before and after make
        // it the parent. T1 over the upper part of the closed M2 therefore asks for S1.
        const vxGraphics expectedDestination =
            c.mode == 3 ? c.hovered : static_cast<GraphicsBaseData *>(c.hovered.data())->parent();
        EXPECT_EQ(call.destination, expectedDestination);
        EXPECT_EQ(call.text, QStringList({"", "Insert before", "Insert after", "Insert to"})
                                 .at(c.mode));
        EXPECT_EQ(call.moved, QList<TGraphicsBase>({c.dragged}));
    }
}

TEST_F(LayersDock, ADropNeedsATargetChosenInItsOwnDragOnTheSameObject)
{
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(120);
    openAll();
    ReorderRecorder reorders;
    QSignalSpy finished(&server, &vDataServer::dragFinished);

    // A target chosen, then the pointer leaves every row: the line goes and nothing moves.
    pickUp(rowOf(t1));
    moveOver(rowOf(t2), 0.15);
    EXPECT_EQ(insertLines().size(), 1);
    // Eight open rows end at 8 * 42 = 336 px and the button bar takes the bottom of the dock. With
    // a height of 520 this point is at y 460, between the two, where no row is hovered.
    const QPoint below(100, int(rootItem()->height()) - 60);
    QTest::mouseMove(&view, below);
    EXPECT_TRUE(insertLines().isEmpty());
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(reorders.count(), 0);
    EXPECT_EQ(finished.count(), 1);

    // A target chosen in an earlier drag is not reused by a press-and-hold released in place.
    pickUp(rowOf(t1));
    moveOver(rowOf(t2), 0.15);
    QTest::mouseMove(&view, below);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, below);
    pickUp(rowOf(t1));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(t1)));
    EXPECT_EQ(reorders.count(), 0);
    // Two more drags since the first count: the one that left the rows, and the one released in
    // place. A hold without any movement also has to report its end.
    EXPECT_EQ(finished.count(), 3);

    // The rows change during the drag (an undo, an edit on the canvas): the dragged row keeps
    // its object, but the target it had may have moved or left the tree; the line goes, further
    // moves choose nothing, the release moves nothing.
    QQuickItem *dragged = rowOf(m1);
    pickUp(dragged);
    moveOver(rowOf(m2), 0.15);
    ASSERT_EQ(insertLines().size(), 1);
    // S2 is row 0, so removing it moves the dragged M1 from row 4 to row 3 in the middle of the
    // drag. Its delegate must be the same one afterwards, as it holds the pressed mouse.
    static_cast<GraphicsBaseData *>(root.data())->removeChild(s2);
    emit vEnvironment::instance()->modelChanged();
    QTest::qWait(20);
    EXPECT_EQ(rowOf(m1), dragged);
    EXPECT_TRUE(insertLines().isEmpty());
    moveOver(rowOf(m2), 0.5);
    moveOver(rowOf(m2), 0.15);
    EXPECT_TRUE(insertLines().isEmpty());
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(m2), 0.15));
    EXPECT_EQ(reorders.count(), 0);
    EXPECT_EQ(finished.count(), 4);
    // S2 goes back so that the clean-up from the root reaches it.
    add(root, s2);
}

// A receiver that moves the objects at once and announces the change before the insert call
// returns: the dragged row leaves the list inside its own release, which still ends the drag
// (and reaches the server without a QML error, which the fixture fails on). Seen in the running
// program, where the move waits for the render pass.
TEST_F(LayersDock, ADropWhoseMoveRebuildsTheRowsAtOnceStillEndsTheDrag)
{
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(120);
    openAll();
    QSignalSpy finished(&server, &vDataServer::dragFinished);
    QObject receiver;
    QObject::connect(vEnvironment::instance(), &vEnvironment::requestReorder, &receiver,
                     [&](const TGraphicsBase &destination, const QList<TGraphicsBase> &moved) {
                         // Runs inside the mouse release below. Removing and appending puts the
                         // object last, which turns [T1, T2] into [T2, T1], the result of "after
                         // T2".
                         auto *group = static_cast<GraphicsBaseData *>(destination.data());
                         for (const TGraphicsBase &object : moved) {
                             group->removeChild(object);
                             group->appendChild(object);
                         }
                         emit vEnvironment::instance()->modelChanged();
                         // A receiver that waits for a render pass turns the event loop: the
                         // list lays its rows out and lets go of those that left it before the
                         // call returns.
                         QTest::qWait(50);
                     });
    pickUp(rowOf(t1));
    moveOver(rowOf(t2), 0.5);
    moveOver(rowOf(t2), 0.15);
    ASSERT_EQ(insertLines().size(), 1);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(t2), 0.15));
    // Checked with no wait in between: the end of the drag must be reported before the release
    // returns, even though the row that took the release has left the list by then.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(static_cast<GraphicsBaseData *>(m1.data())->indexOf(t1), 1);
    QTest::qWait(20);
    // Rows are looked up afresh, as the delegates from before the drop may no longer exist. T1 now
    // has index 1 and so stands above T2.
    ASSERT_TRUE(rowOf(t1) && rowOf(t2));
    EXPECT_LT(rowOf(t1)->y(), rowOf(t2)->y());
    EXPECT_TRUE(insertLines().isEmpty());
}

TEST_F(LayersDock, ADocumentReplacedDuringADragOrAnEditLeavesTheOldOneAlone)
{
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(120);
    openAll();
    ReorderRecorder reorders;
    QSignalSpy finished(&server, &vDataServer::dragFinished);
    // A second document with one section, enough to give the list a row in place of the old ones.
    const vxGraphics other = makeSection(QStringLiteral("other"));
    add(other, makeSection(QStringLiteral("only")));

    pickUp(rowOf(t1));
    moveOver(rowOf(t2), 0.15);
    ASSERT_EQ(insertLines().size(), 1);
    install(&canvas, makeDocument(other));
    QTest::qWait(50);
    // This point falls in the first row of the new document, 0 to 42 px, so the release lands on a
    // row that had no part in the drag.
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
    EXPECT_EQ(reorders.count(), 0);
    // At least one, not exactly one: the drag may be ended by the change of document and reported
    // again by the release.
    EXPECT_GE(finished.count(), 1);
    EXPECT_EQ(static_cast<GraphicsBaseData *>(m1.data())->indexOf(t1), 0);

    // An edit open on the old document's row ends with the row; the old caption stays.
    install(&canvas, makeDocument(root));
    ASSERT_TRUE(waitFor([this] { return rowOf(s2) != nullptr; }));
    QTest::qWait(450);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(s2)));
    QTest::qWait(450);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, emptyPartOf(rowOf(s2)));
    ASSERT_EQ(named(named(rowOf(s2), "sectionControl"), "captionEdit")->state(),
              QStringLiteral("EDIT"));
    QTest::qWait(250);
    QTest::keyClick(&view, 'q');
    // The letter has been typed but not confirmed when the row disappears. Return afterwards must
    // find no editor that could still write to S2.
    install(&canvas, makeDocument(other));
    QTest::qWait(50);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(s2->caption, QStringLiteral("S2"));
    // If the hub still believed an edit was open, that state would outlast the row it belonged to.
    EXPECT_FALSE(vEnvironment::instance()->panelEditing());
    dispose(other);
}

TEST_F(LayersDock, TwoHundredLevelsUnfoldToTheDeepestRow)
{
    vxGraphics parent = s2;
    // S2 is at level 1, so "deep 0" is at level 2 and "deep 199" at 201. The deepest content then
    // starts at 17 * 200 = 3400 px, well past a view 260 px wide, and must still be placed there.
    for (int i = 0; i < 200; ++i) {
        const vxGraphics next = makeSection(QStringLiteral("deep %1").arg(i));
        add(parent, next);
        parent = next;
    }
    emit vEnvironment::instance()->modelChanged();
    // The server knows the item although its row is folded away; only the list leaves folded rows
    // out.
    ModelItem *deepest = server.itemById(parent->ensureObjectId());
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->level(), 201);
    // Selecting it opens every ancestor and scrolls the list down to its row.
    server.setSelected(int(parent->ensureObjectId()), true, vDataServer::SelectOne);
    ASSERT_TRUE(waitFor([&] { return shown(parent); }));
    EXPECT_EQ(named(rowOf(parent), "row")->x(), 17 * 200);
    EXPECT_TRUE(named(rowOf(parent), "selectionRect")->isVisible());
}

TEST_F(LayersDock, TheDockAcceptsNoDrops)
{
    QMimeData data;
    // The format that Qt's own item views use for their drags, so the offer is one that a list
    // might be expected to take.
    data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray(16, '\0'));
    QDragEnterEvent enter(emptyPartOf(rowOf(s1)), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(LayersDock, ButtonsFollowTheSelection)
{
    QQuickItem *panel = rootItem();
    const auto button = [&](const char *name) { return named(panel, name); };
    // Reads the button's own state name, not the enabled property of the item. Shown and enabled
    // are separate matters: with nothing selected, cloneTmpl is enabled but hidden.
    const auto enabled = [&](const char *name) {
        return button(name)->state() != QStringLiteral("DISABLED");
    };
    const auto visible = [&](const char *name) { return button(name)->isVisible(); };
    const auto checked = [&](const char *name) { return button(name)->property("checked").toBool(); };

    canvas.unselectAll(true);
    // The panel hears of a new selection 100 ms late, so each step waits 150 ms before it reads
    // the buttons.
    QTest::qWait(150);
    EXPECT_TRUE(enabled("addLayer") && enabled("cloneTmpl"));
    EXPECT_FALSE(enabled("removeSelected") || enabled("lockSelected") || enabled("addTmpl") ||
                 enabled("pinSelected"));
    for (const char *hidden : {"pinSelected", "layerMask", "cloneTmpl", "fusionOfTemplates"})
        EXPECT_FALSE(visible(hidden)) << hidden;

    // A mesh and a template together: what works on any object stays enabled, while the buttons
    // meant for one kind are hidden.
    canvas.pick({m1, t1});
    QTest::qWait(150);
    EXPECT_TRUE(enabled("removeSelected") && enabled("lockSelected"));
    for (const char *hidden : {"pinSelected", "layerMask", "cloneTmpl", "fusionOfTemplates"})
        EXPECT_FALSE(visible(hidden)) << hidden;

    // Here and below, the object is changed before it is picked, so the buttons read the new value
    // when the selection is announced.
    LrSectionData::setFusionOfTemplates(s1, true);
    canvas.pick({s1});
    QTest::qWait(150);
    EXPECT_TRUE(visible("fusionOfTemplates") && checked("fusionOfTemplates"));
    EXPECT_FALSE(visible("addTmpl"));
    EXPECT_TRUE(visible("layerMask"));

    StrokesGroupData::fromHandle(m1)->setJoinedMask(true);
    canvas.pick({m1});
    QTest::qWait(150);
    EXPECT_FALSE(visible("addLayer"));
    EXPECT_TRUE(visible("addTmpl") && enabled("addTmpl"));
    EXPECT_TRUE(visible("pinSelected") && enabled("pinSelected") && checked("pinSelected"));

    // For a template that has this flag set, the button is shown but can't be used.
    StrokesTemplateData::fromHandle(t1)->is_clone_strokes = true;
    canvas.pick({t1});
    QTest::qWait(150);
    EXPECT_TRUE(visible("cloneTmpl"));
    EXPECT_FALSE(enabled("cloneTmpl"));
}

TEST_F(LayersDock, LockShowsItsIconAndMovesTheNextOne)
{
    LrSectionData::setFusionOfTemplates(s2, true);
    // The flag is set on the object directly, so the item has to announce it before the row shows
    // the icon.
    emit item(s2)->previewChanged();
    QQuickItem *body = named(rowOf(s2), "sectionControl");
    QQuickItem *locked = named(body, "lockedIcon");
    QQuickItem *fusion = named(body, "paintingByLevelIcon");
    EXPECT_FALSE(locked->isVisible());
    EXPECT_TRUE(fusion->isVisible());
    QTest::qWait(50);
    // Measured after a pause, when the row has been laid out, because the shift below is compared
    // exactly: the lock icon must take 14 px from its neighbour's place.
    const qreal before = fusion->x();
    canvas.pick({s2});
    QTest::qWait(150);
    clickCentre(view, named(rootItem(), "lockSelected"));
    EXPECT_TRUE(s2->isLocked());
    EXPECT_TRUE(locked->isVisible());
    EXPECT_EQ(locked->property("state").toString(), QStringLiteral("LOCKED"));
    // The picture of the lock follows the selection: one file on the selected row and the other
    // once the selection is cleared, while the object stays locked.
    EXPECT_TRUE(named(locked, "image")->property("source").toUrl().toString().endsWith(
        QLatin1String("icob_lock_d.png")));
    QTest::qWait(50);
    EXPECT_EQ(fusion->x(), before + 14);
    canvas.unselectAll(true);
    EXPECT_TRUE(named(locked, "image")->property("source").toUrl().toString().endsWith(
        QLatin1String("icob_lock_l.png")));
}

TEST_F(LayersDock, ThePageModeButtonCyclesThroughThreeModes)
{
    openAll();
    QQuickItem *button = named(rowOf(t1), "pageModeButton");
    ASSERT_TRUE(button);
    // Begins with the mode before any click, so the four values show the whole round, including
    // the step from 2 back to 0.
    QList<int> modes = {item(t1)->pageMode()};
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(450);
        clickCentre(view, button);
        modes << item(t1)->pageMode();
    }
    EXPECT_EQ(modes, QList<int>({0, 1, 2, 0}));
    EXPECT_FALSE(named(rowOf(t1), "imagePageMode")->isVisible()); // no gathers here
}

TEST_F(LayersDock, EveryFileLoadsWithoutAWarning)
{
    const QStringList files = {"ExpanderButton", "LayerItemIcon", "PreviewItem",  "CaptionEdit",
                               "SectionControl", "FreemeshControl", "TemplateControl",
                               "LayerItem",      "LayerRow",        "ModelItemsPanel",
                               "LayersPanel"};
    for (const QString &file : files) {
        QQmlComponent component(view.engine(),
                                QUrl(QStringLiteral("qrc:/qml/resources/qml/%1.qml").arg(file)));
        // The pointer owns the object, so each component is destroyed before the next one is made
        // and can't add warnings to its check.
        std::unique_ptr<QObject> made(component.create(view.rootContext()));
        EXPECT_TRUE(made) << file.toStdString() << component.errorString().toStdString();
        // The item is set only after creation, so the bindings run once without an item and once
        // with S1; neither may warn. A component that doesn't declare the property just gets a
        // dynamic one.
        if (auto *visual = qobject_cast<QQuickItem *>(made.get()))
            visual->setProperty("modelItem", QVariant::fromValue(item(s1)));
        QTest::qWait(20);
        // Taking the warnings empties the store, so each file answers for its own and the check in
        // TearDown doesn't meet them again.
        EXPECT_EQ(firstWarnings(), "") << file.toStdString();
    }
}

} // namespace

#include "LayersDockTest.moc"
