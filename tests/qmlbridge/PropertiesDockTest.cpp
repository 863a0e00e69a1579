#include "BridgeFixture.h"
#include "DockView.h"
#include "QmlWarnings.h"

#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataProvider.h"
#include "qmlbridge/vDataServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <functional>

using namespace bridgetest;

namespace {

constexpr quint32 intervalId = 0x11000001u;
constexpr quint32 angleId = 0x11000002u;

// What the project handler does with a numeric edit of document templates: one undo entry that
// writes the value to every listed template and tells the panels the document changed.
class SetPropertyCommand : public QUndoCommand
{
public:
    SetPropertyCommand(quint32 id, double value, const QList<TGraphicsBase> &objects)
        : QUndoCommand(QStringLiteral("edit property")), id(id), value(value), objects(objects)
    {
        for (const TGraphicsBase &o : objects)
            before << o->doubleProperty(id, 0.0);
    }
    void redo() override
    {
        for (const TGraphicsBase &o : objects)
            o->setDoubleProperty(id, value);
        emit vEnvironment::instance()->commandExecuted();
    }
    void undo() override
    {
        for (int i = 0; i < objects.size(); ++i)
            objects.at(i)->setDoubleProperty(id, before.at(i));
        // The history list only announces a changed model.
        emit vEnvironment::instance()->modelChanged();
    }

private:
    quint32 id;
    double value;
    QList<TGraphicsBase> objects;
    QList<double> before;
};

QQuickItem *ancestorOf(QQuickItem *item, int levels)
{
    while (item && levels-- > 0)
        item = item->parentItem();
    return item;
}

class PropertiesDock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QmlWarnings::take();
        root = makeSection();
        mesh = makeMesh(1);
        add(root, mesh);
        linear = child(mesh, 0);
        linear->setDoubleProperty(intervalId, 1.0);
        linear->setDoubleProperty(angleId, 0.0);
        install(&canvas, makeDocument(root));
        hubConnection = QObject::connect(
            vEnvironment::instance(), &vEnvironment::changePropertyDoubleRequest, &undoStack,
            [this](qlonglong, uint id, double value, QList<TGraphicsBase> objects) {
                undoStack.push(new SetPropertyCommand(id, value, objects));
            });
        hostQmlPanel(view, &server, 1,
                     QUrl(QStringLiteral("qrc:/qml/resources/qml/GroupPanel.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready) << errors();
        view.resize(260, 1100);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override
    {
        QObject::disconnect(hubConnection);
        view.setSource(QUrl());
        dispose(root);
    }

    std::string errors() const
    {
        QStringList list;
        for (const QQmlError &e : view.errors())
            list << e.toString();
        return list.join('\n').toStdString();
    }

    QQuickItem *spinRow(const QString &toolTip) { return bridgetest::spinRow(view, toolTip); }
    void grab(const QString &name) { grabDock(view, name); }
    bool activate() { return activateWindow(view); }

    // Selects and waits until the panels are built for the new selection.
    void select(const QList<vxGraphics> &objects)
    {
        canvas.pick(objects);
        settleDock(view);
    }

    void selectLinear() { select({linear}); }

    QmlWarnings warnings;
    FakeCanvas canvas;
    vDataServer server;
    QUndoStack undoStack;
    QMetaObject::Connection hubConnection;
    vxGraphics root, mesh, linear;
    QtQuick2ApplicationViewer view;
};

TEST_F(PropertiesDock, ShowsEightSectionsInTheServersOrder)
{
    QTest::qWait(100);
    QList<QQuickItem *> captions = itemsNamed(view.rootObject(), QStringLiteral("caption"), false);
    std::sort(captions.begin(), captions.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    QStringList titles;
    for (QQuickItem *c : captions)
        titles << c->property("text").toString();
    EXPECT_EQ(titles, (QStringList{"CONTINUITY", "THICKNESS", "DASHES", "BASRELIEF", "STYLE",
                                   "MASK", "COLOR", "PROPERTIES"}));
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PropertiesDock, SelectedLinearTemplateShowsItsKindAndFourRows)
{
    selectLinear();
    grab(QStringLiteral("linear-selected"));
    const QList<QQuickItem *> choosers =
        itemsNamed(view.rootObject(), QStringLiteral("templatesControl"));
    ASSERT_EQ(choosers.size(), 1);
    QQuickItem *chooser = choosers.first();
    EXPECT_EQ(chooser->property("currentIndex").toInt(), 0);

    QQuickItem *angle = spinRow(QStringLiteral("Angle"));
    QQuickItem *interval = spinRow(QStringLiteral("Interval"));
    ASSERT_TRUE(angle && interval);
    ASSERT_TRUE(spinRow(QStringLiteral("Dispersion")));
    ASSERT_TRUE(spinRow(QStringLiteral("Middle")));
    EXPECT_EQ(shownText(angle), QStringLiteral("0"));
    EXPECT_EQ(shownText(interval), QStringLiteral("1.00")) << shownText(interval).toStdString();
    EXPECT_DOUBLE_EQ(interval->property("minValue").toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(interval->property("maxValue").toDouble(), 2.0);

    // Two rows a line, lines 35 px apart.
    QList<QQuickItem *> rows;
    for (QQuickItem *spin : {angle, interval, spinRow(QStringLiteral("Dispersion")),
                             spinRow(QStringLiteral("Middle"))})
        rows << ancestorOf(spin, 2);
    QSet<qreal> tops;
    for (QQuickItem *row : rows)
        tops << row->y();
    EXPECT_EQ(tops, (QSet<qreal>{0, 35}));
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// Every section with a control shows it on a page after the first selection.
TEST_F(PropertiesDock, GroupSectionsPageTheirControlsAfterTheFirstSelection)
{
    selectLinear();
    const QList<QQuickItem *> notebooks =
        itemsNamed(view.rootObject(), QStringLiteral("notebookPanel"));
    ASSERT_EQ(notebooks.size(), 7);
    for (QQuickItem *notebook : notebooks) {
        EXPECT_TRUE(waitFor([notebook] { return notebook->property("pagesCount").toInt() == 1; }))
            << notebook->property("pagesCount").toInt() << " "
            << notebook->property("templatesViewHeight").toInt();
    }
}

TEST_F(PropertiesDock, TypedIntervalBecomesOneUndoEntryAndUndoShowsTheOldValue)
{
    selectLinear();
    ASSERT_TRUE(activate());
    ASSERT_TRUE(typeIntoRow(view, spinRow(QStringLiteral("Interval")), QStringLiteral("1.5")));
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::qWait(50);
    grab(QStringLiteral("interval-edited"));

    EXPECT_EQ(undoStack.count(), 1);
    EXPECT_DOUBLE_EQ(linear->doubleProperty(intervalId, 0.0), 1.5);
    EXPECT_EQ(shownText(spinRow(QStringLiteral("Interval"))), QStringLiteral("1.50"));

    undoStack.undo();
    QTest::qWait(50);
    EXPECT_DOUBLE_EQ(linear->doubleProperty(intervalId, 0.0), 1.0);
    // The row shows the undone value, and a further step starts from it.
    EXPECT_EQ(shownText(spinRow(QStringLiteral("Interval"))), QStringLiteral("1.00"));
    EXPECT_DOUBLE_EQ(spinRow(QStringLiteral("Interval"))->property("value").toDouble(), 1.0);
    grab(QStringLiteral("interval-undone"));
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// Two templates of equal values share a control code: an edit begun on one and ended after the
// other was selected must not reach the second.
TEST_F(PropertiesDock, EditEndedAfterSelectionChangeDoesNotReachTheNewSelection)
{
    const vxGraphics otherMesh = makeMesh(1);
    add(root, otherMesh);
    const vxGraphics other = child(otherMesh, 0);
    other->setDoubleProperty(intervalId, 1.0);
    other->setDoubleProperty(angleId, 0.0);
    selectLinear();
    ASSERT_TRUE(activate());
    ASSERT_TRUE(typeIntoRow(view, spinRow(QStringLiteral("Interval")), QStringLiteral("1.7")));
    select({other});
    // Whatever the old row does with its text now, the new selection keeps its value.
    EXPECT_DOUBLE_EQ(other->doubleProperty(intervalId, 0.0), 1.0);
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// Quick selection changes over many templates leave no rows behind.
TEST_F(PropertiesDock, QuickSelectionChangesKeepTheItemCountBounded)
{
    QList<vxGraphics> many;
    for (int m = 0; m < 10; ++m) {
        const vxGraphics meshOfTen = makeMesh(100);
        add(root, meshOfTen);
        for (int i = 0; i < 100; ++i) {
            many << child(meshOfTen, i);
            many.last()->setDoubleProperty(intervalId, 0.2 + 0.0017 * (m * 100 + i));
        }
    }
    auto countItems = [this] {
        int n = 0;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            ++n;
            for (QQuickItem *c : i->childItems())
                walk(c);
        };
        walk(view.rootObject());
        return n;
    };
    // The count once the panels stopped building (pages are laid out 200 ms after a resize).
    auto settle = [&] {
        int last = -1;
        for (int i = 0; i < 20 && countItems() != last; ++i) {
            last = countItems();
            QTest::qWait(400);
        }
        return countItems();
    };
    // A first round builds every section's pages; the count after it is the base.
    canvas.pick(many);
    settle();
    canvas.pick({many.first()});
    const int settled = settle();
    for (int k = 0; k < 100; ++k) {
        canvas.pick({many.at((k * 37) % many.size())});
        QCoreApplication::processEvents();
    }
    canvas.pick(many);
    QTest::qWait(100);
    canvas.pick({many.first()});
    QTest::qWait(400);
    const int after = settle();
    EXPECT_LE(after, settled + 5);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PropertiesDock, CaptionFontResolvesToAFreeFace)
{
    QFont font(QStringLiteral("ProximaNova-Semibold"));
    const QString family = QFontInfo(font).family();
    EXPECT_TRUE(family == QLatin1String("Liberation Sans") ||
                family == QLatin1String("DejaVu Sans"))
        << family.toStdString();
}

// Two templates of different values give the PROPERTIES notebook two pages; turning the page
// announces the shown code, and the kind chooser takes it.
TEST_F(PropertiesDock, PropertiesNotebookAnnouncesTheShownCode)
{
    const vxGraphics otherMesh = makeMesh(1);
    add(root, otherMesh);
    const vxGraphics other = child(otherMesh, 0);
    other->setDoubleProperty(intervalId, 1.8);
    select({linear, other});
    vDataProvider *properties = server.getDataProvider(7);
    ASSERT_EQ(properties->getControlId(), int(vDataProvider::PropertiesControl));
    ASSERT_EQ(properties->getControlsCount(), 2);
    QQuickItem *notebook = nullptr;
    for (QQuickItem *n : itemsNamed(view.rootObject(), QStringLiteral("propertiesNotebook")))
        notebook = n;
    ASSERT_TRUE(notebook);
    EXPECT_EQ(notebook->property("pagesCount").toInt(), 2);
    QSignalSpy announced(properties, &vDataProvider::propertiesControlSelected);
    QQuickItem *pages = itemsNamed(notebook, QStringLiteral("pagesView")).value(0);
    ASSERT_TRUE(pages);
    pages->setProperty("currentIndex", 1);
    ASSERT_EQ(announced.count(), 1);
    const qint64 shown = announced.first().first().toLongLong();
    EXPECT_EQ(shown, properties->controlCodeAt(1).toLongLong());
    QQuickItem *chooser =
        itemsNamed(view.rootObject(), QStringLiteral("templatesControl")).value(0);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->property("codeControl").toLongLong(), shown);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// A template without cell shapes shows only the add button, which asks for a shape at -1.
TEST_F(PropertiesDock, ShapesStripAsksForAnAddWithNothingSelected)
{
    QQmlComponent component(view.engine());
    component.setData("import QtQuick 2.0\nHalftoneItemsList { width: 144; height: 24 }",
                      QUrl(QStringLiteral("qrc:/qml/resources/qml/TestStrip.qml")));
    std::unique_ptr<QQuickItem> strip(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(strip) << component.errorString().toStdString();
    strip->setParentItem(view.rootObject());
    strip->setProperty("objectId", int(linear->ensureObjectId()));
    QTest::qWait(50);
    const QList<QQuickItem *> pictures =
        itemsNamed(strip.get(), QStringLiteral("halftoneItemImage"));
    EXPECT_TRUE(pictures.isEmpty());
    QQuickItem *add = itemsNamed(strip.get(), QStringLiteral("addHalftoneItemButton")).value(0);
    ASSERT_TRUE(add);
    QSignalSpy asked(vEnvironment::instance(), &vEnvironment::addHalftoneItemToRequest);
    // Delete with no shape selected removes nothing.
    strip->forceActiveFocus();
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                      add->mapToScene(QPointF(12, 12)).toPoint());
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.first().first().toInt(), -1);
    strip.reset();
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PropertiesDock, WithNothingSelectedTheDefaultStrokesAreEditedDirectly)
{
    select({});
    const vxGraphics defaults = vEnvironment::instance()->defaultStrokes();
    ASSERT_TRUE(defaults);
    QQuickItem *angle = spinRow(QStringLiteral("Angle"));
    ASSERT_TRUE(angle);
    QSignalSpy requests(vEnvironment::instance(), &vEnvironment::changePropertyDoubleRequest);
    angle->setProperty("value", 45.0);
    QMetaObject::invokeMethod(angle, "editingFinished");
    EXPECT_EQ(requests.count(), 0);
    EXPECT_EQ(undoStack.count(), 0);
    const vxGraphics first = static_cast<GraphicsBaseData *>(defaults.data())->childAt(0);
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->doubleProperty(angleId, 0.0), 45.0);
    first->setDoubleProperty(angleId, 0.0);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PropertiesDock, DropDownReportsEveryCloseWithoutAChoice)
{
    QObject *dropDown = view.rootObject()->findChild<QObject *>(QStringLiteral("dropDown"));
    auto *list = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("dropDownListView"));
    ASSERT_TRUE(dropDown && list);
    QSignalSpy closed(dropDown, SIGNAL(closed()));
    QSignalSpy chosen(dropDown, SIGNAL(chosedItem(int)));
    ASSERT_TRUE(activate());

    auto open = [&] {
        dropDown->setProperty("height", 40);
        dropDown->setProperty("width", 60);
        dropDown->setProperty("opacity", 1);
        dropDown->setProperty("visible", true);
        list->forceActiveFocus();
    };
    open();
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(dropDown->property("visible").toBool());
    EXPECT_EQ(closed.count(), 1);
    // Escape on a closed list does nothing.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);

    open();
    view.rootObject()->forceActiveFocus();
    EXPECT_FALSE(dropDown->property("visible").toBool());
    EXPECT_EQ(closed.count(), 2);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
