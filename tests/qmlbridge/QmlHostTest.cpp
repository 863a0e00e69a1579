/*
 * Checks that QML panels hosted in a QtQuick2ApplicationViewer reach the C++ side: the registered
 * types and their enum values, the dataServer object, the preview pictures, and the view's
 * handling of size and quit. Each test first hosts Empty.qml through hostQmlPanel, which prepares
 * the view and its root context. createPanel then builds an object from inline QML in that same
 * context, and the test reads results back through the object's properties. The fixture fails a
 * test on any warning Qt reported while it ran.
 */
#include "BridgeFixture.h"
#include "QmlWarnings.h"

#include "qmlbridge/ModelItem.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataProvider.h"
#include "qmlbridge/vDataServer.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace bridgetest;

namespace {

// Each property carries one value out of QML so that C++ can read it with property(). previewId,
// dataServer and devicePixelRatio are not declared here, so they must be in the context before the
// object is created; otherwise the bindings raise ReferenceError warnings, which fail the test.
const char *panelQml = R"(
import QtQuick 2.0
import com.solvenar.DataServer 1.0
import com.solvenar.DataProvider 1.0
import com.solvenar.ModelItem 1.0

Item {
    width: 120; height: 80
    property int selectBetween: DataServer.SelectBetween
    property int propertiesPanel: DataServer.PropertiesPanel
    property int editingStarted: DataServer.EditingStarted
    property int linearKind: DataProvider.Linear
    property int intervalId: DataProvider.Interval
    property int maskControl: DataProvider.MaskControl
    property var controlIds: [0, 1, 2, 3, 4, 5, 6, 7, 8].map(function (i) {
        return dataServer.getControlId(i) })
    property DataProvider provider: dataServer.getDataProvider(7)
    property ModelItem root: dataServer.getModelRoot()
    property int ratio: devicePixelRatio
    property alias previewStatus: preview.status
    property alias previewWidth: preview.implicitWidth
    Image { id: preview; width: 32; height: 32; sourceSize.width: 32; sourceSize.height: 32
            source: "image://previews/" + previewId }
    function startEditing() { dataServer.doAction(DataServer.EditingStarted) }
    function finishEditing() { dataServer.doAction(DataServer.EditingFinished) }
}
)";

class QmlHost : public ::testing::Test
{
protected:
    // The message list is static and shared by the whole process, so leftovers from before this
    // test are dropped first.
    void SetUp() override { QmlWarnings::take(); }
    // The locals of a test body are destroyed before TearDown runs, so warnings raised while the
    // panel, view and server go away count too.
    void TearDown() override { EXPECT_EQ(QmlWarnings::take(), QStringList()); }

    QmlWarnings warnings;
};

// Builds qml in the view's engine and root context. On failure the result is null and errors holds
// the component's message; on success errors is left alone. The caller owns the object and must
// destroy it before the view, which the tests ensure by declaring the panel after the view.
std::unique_ptr<QObject> createPanel(QtQuick2ApplicationViewer &view, const QByteArray &qml,
                                     QString *errors)
{
    QQmlComponent component(view.engine());
    // The text comes from qml; the URL only names it in messages and serves as the base for
    // relative paths.
    component.setData(qml, QUrl(QStringLiteral("qrc:/qml/resources/qml/TestPanel.qml")));
    std::unique_ptr<QObject> object(component.create(view.rootContext()));
    if (!object)
        *errors = component.errorString();
    return object;
}

TEST_F(QmlHost, PanelQmlFindsTheServerTypesContextAndPreviews)
{
    FakeCanvas canvas;
    vDataServer server;
    InstalledMesh doc(&canvas, 1);
    const quint32 templateId = child(doc.mesh, 0)->ensureObjectId();

    QtQuick2ApplicationViewer view;
    // Set before the panel is created, because the Image builds its source from previewId as soon
    // as its bindings run.
    view.rootContext()->setContextProperty(QStringLiteral("previewId"), templateId);
    // The 2 passed here is what the panel reads back as devicePixelRatio in the ratio check below.
    hostQmlPanel(view, &server, 2, QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready);

    QString errors;
    const std::unique_ptr<QObject> panel = createPanel(view, panelQml, &errors);
    ASSERT_TRUE(panel) << errors.toStdString();
    EXPECT_EQ(panel->property("selectBetween").toInt(), 3);
    EXPECT_EQ(panel->property("propertiesPanel").toInt(), 2);
    EXPECT_EQ(panel->property("linearKind").toInt(), 0x1001101);
    EXPECT_EQ(panel->property("intervalId").toInt(), 0x11000001);
    EXPECT_EQ(panel->property("maskControl").toInt(), 0x2080000);
    // The codes do not rise with the index: index 5 gives 0x2080000, the MaskControl value checked
    // above, while index 7 gives 0x2070000. Index 8 is past the last panel and gives 0.
    const QVariantList ids = panel->property("controlIds").toList();
    const QList<int> expected{0x2010000, 0x2020000, 0x2050000, 0x2060000, 0x2030000,
                              0x2080000, 0x2040000, 0x2070000, 0};
    ASSERT_EQ(ids.size(), expected.size());
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids.at(i).toInt(), expected.at(i)) << i;
    EXPECT_EQ(panel->property("provider").value<QObject *>(),
              static_cast<QObject *>(server.getDataProvider(7)));
    EXPECT_EQ(panel->property("root").value<QObject *>(),
              static_cast<QObject *>(server.getModelRoot()));
    // Without this check the comparison above would also pass with null on both sides.
    EXPECT_NE(server.getModelRoot(), nullptr);
    EXPECT_EQ(panel->property("ratio").toInt(), 2);
    // The picture may arrive after creation, so its status is polled, and its width is read only
    // once it is ready.
    QTRY_COMPARE(panel->property("previewStatus").toInt(), 1); // Image.Ready
    EXPECT_EQ(panel->property("previewWidth").toInt(), 32);

    // A spin edit's text editing keeps the canvas's own keys quiet until it ends.
    QMetaObject::invokeMethod(panel.get(), "startEditing");
    // The flag is read from the vEnvironment singleton, not from this view or server, so ending
    // the edit also leaves it clear for later tests.
    EXPECT_TRUE(vEnvironment::instance()->panelEditing());
    QMetaObject::invokeMethod(panel.get(), "finishEditing");
    EXPECT_FALSE(vEnvironment::instance()->panelEditing());
}

TEST_F(QmlHost, EmptyPanelFollowsTheViewSize)
{
    vDataServer server;
    QtQuick2ApplicationViewer view;
    hostQmlPanel(view, &server, 1, QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    ASSERT_TRUE(view.rootObject());
    view.resize(220, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The panels run on the OpenGL scene graph, not the software fallback.
    ASSERT_TRUE(view.rendererInterface());
    EXPECT_EQ(view.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    // A window resize reaches the root item through the event loop, so the height is polled; once
    // it has settled the width can be read directly.
    QTRY_COMPARE(view.rootObject()->height(), 300.0);
    EXPECT_EQ(view.rootObject()->width(), 220.0);
    // Only the height changes, from 300 to 140, so this covers shrinking a view that is already
    // shown.
    view.resize(220, 140);
    QTRY_COMPARE(view.rootObject()->height(), 140.0);
}

TEST_F(QmlHost, QuitFromPanelClosesOnlyThatView)
{
    vDataServer server;
    QtQuick2ApplicationViewer quitting;
    QtQuick2ApplicationViewer other;
    // Both windows must be exposed first, or the visibility checks further down would say nothing
    // about the quit.
    for (QtQuick2ApplicationViewer *view : {&quitting, &other}) {
        hostQmlPanel(*view, &server, 1, QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml")));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    QSignalSpy appQuit(qApp, &QCoreApplication::aboutToQuit);
    QString errors;
    // Component.onCompleted runs inside create(), so Qt.quit() has already been called when
    // createPanel returns; only the hiding of the window is waited for.
    const std::unique_ptr<QObject> panel = createPanel(
        quitting, "import QtQuick 2.0\nItem { Component.onCompleted: Qt.quit() }", &errors);
    ASSERT_TRUE(panel) << errors.toStdString();
    QTRY_VERIFY(!quitting.isVisible());
    EXPECT_TRUE(other.isVisible());
    // Gives events still queued after the close a chance to run before the count is taken.
    QTest::qWait(20);
    EXPECT_EQ(appQuit.count(), 0);
}

TEST_F(QmlHost, SecondServerLeavesTheRegistrationsWorking)
{
    auto first = std::make_unique<vDataServer>();
    // The first server is gone before the second exists, so registrations made during its lifetime
    // must not depend on it.
    first.reset();
    vDataServer second;
    QtQuick2ApplicationViewer view;
    hostQmlPanel(view, &second, 1, QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml")));
    view.rootContext()->setContextProperty(QStringLiteral("previewId"), 0);
    QString errors;
    const std::unique_ptr<QObject> panel = createPanel(view, panelQml, &errors);
    ASSERT_TRUE(panel) << errors.toStdString();
    EXPECT_EQ(panel->property("provider").value<QObject *>(),
              static_cast<QObject *>(second.getDataProvider(7)));
    // An unknown id still loads: the empty picture.
    QTRY_COMPARE(panel->property("previewStatus").toInt(), 1);
}

TEST_F(QmlHost, TypesMadeByQmlWorkWithoutACanvas)
{
    vDataServer server;
    QtQuick2ApplicationViewer view;
    hostQmlPanel(view, &server, 1, QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml")));
    QString errors;
    // The QML engine constructs these three objects itself instead of getting them from a server,
    // and no canvas is installed. The bindings call the readers and onCompleted calls the setters;
    // the setters have no results to compare, so they pass by raising no warning and not crashing.
    const std::unique_ptr<QObject> panel = createPanel(view, R"(
import QtQuick 2.0
import com.solvenar.DataServer 1.0
import com.solvenar.DataProvider 1.0
import com.solvenar.ModelItem 1.0
Item {
    DataServer { id: ownServer }
    DataProvider { id: ownProvider }
    ModelItem { id: ownItem }
    property int panels: ownServer.getPanelsCount()
    property bool selected: ownServer.hasSelected()
    property string title: ownProvider.getTitle()
    property int pages: ownProvider.pagesCount
    property string caption: ownItem.caption()
    property int count: ownItem.itemsCount()
    Component.onCompleted: {
        ownServer.setSelected(3, true, DataServer.SelectOne)
        ownServer.doAction(DataServer.LockSelected, true)
        ownProvider.setDoubleValue(ownProvider.controlCodeAt(0), DataProvider.Interval, 2)
        ownItem.setVisible(false)
    }
}
)",
                                                       &errors);
    ASSERT_TRUE(panel) << errors.toStdString();
    EXPECT_EQ(panel->property("panels").toInt(), 8);
    EXPECT_FALSE(panel->property("selected").toBool());
    // The fallbacks are real texts, "undefined" for the title and "null" for the caption, not
    // empty strings.
    EXPECT_EQ(panel->property("title").toString(), QStringLiteral("undefined"));
    EXPECT_EQ(panel->property("pages").toInt(), 0);
    EXPECT_EQ(panel->property("caption").toString(), QStringLiteral("null"));
    EXPECT_EQ(panel->property("count").toInt(), 0);
}

} // namespace
