#include "BridgeFixture.h"
#include "DockView.h"
#include "QmlWarnings.h"

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentGuard.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataProvider.h"
#include "qmlbridge/vDataServer.h"
#include "templates/HalftoneStrokesTemplateData.h"
#include "tests/support/PassGate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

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

// The traced kind and the free-curve kind list two parameters each: after the kind change the
// rows are the new kind's, the drawing type's icons and the interval, not the traced kind's
// smoothness and minimal size.
TEST_F(PropertiesDock, KindChangeToAKindOfAsManyRowsShowsTheNewKindsRows)
{
    const vxGraphics otherMesh = FreeMeshData::create();
    add(otherMesh, makeTemplate(vDataProvider::Trace));
    add(root, otherMesh);
    select({child(otherMesh, 0)});
    ASSERT_TRUE(spinRow(QStringLiteral("Smoothness")));
    ASSERT_TRUE(spinRow(QStringLiteral("Minimal size")));
    const QList<QQuickItem *> controls =
        itemsNamed(view.rootObject(), QStringLiteral("propertiesControl"));
    ASSERT_EQ(controls.size(), 1);
    auto *provider = qvariant_cast<vDataProvider *>(controls.first()->property("dataProvider"));
    ASSERT_TRUE(provider);
    const QVariant code = controls.first()->property("codeControl");
    provider->setVariantValue(code, vDataProvider::TemplateType,
                              QVariant(uint(vDataProvider::Painting)));
    settleDock(view);
    const vxGraphics made = child(otherMesh, 0);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->classId(), quint32(vDataProvider::Painting));
    grab(QStringLiteral("trace-to-free"));
    EXPECT_FALSE(spinRow(QStringLiteral("Smoothness")));
    EXPECT_FALSE(spinRow(QStringLiteral("Minimal size")));
    QQuickItem *interval = spinRow(QStringLiteral("Interval"));
    ASSERT_TRUE(interval);
    EXPECT_EQ(shownText(interval), QStringLiteral("1.00")) << shownText(interval).toStdString();
    // The drawing type's icons, at the template's own type, the hand.
    const QList<QQuickItem *> lists = itemsNamed(view.rootObject(), QStringLiteral("itemsListBox"));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first()->property("selectedIndex").toInt(), 0);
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

// A pass may keep the tree for seconds inside one template while the strip is built: the strip
// shows at once with its shape blank, and draws the shape once the pass is over.
TEST_F(PropertiesDock, ShapesStripBuiltDuringAPassDrawsItsShapeAfterIt)
{
    vxGraphics square;
    const vxGraphics halftone = makeHalftoneWithASquare(square);
    add(mesh, halftone);
    server.itemById(mesh->objectId())->itemAt(1); // the rows of the mesh are made on demand

    TreeKeptByAPass pass;
    vEnvironment *hub = vEnvironment::instance();
    hub->beginRendering(QStringLiteral("Rendering"));

    QQmlComponent component(view.engine());
    component.setData("import QtQuick 2.0\nHalftoneItemsList { width: 144; height: 24 }",
                      QUrl(QStringLiteral("qrc:/qml/resources/qml/TestStrip.qml")));
    std::unique_ptr<QQuickItem> strip(qobject_cast<QQuickItem *>(component.create()));
    if (strip) {
        strip->setParentItem(view.rootObject());
        strip->setProperty("objectId", int(halftone->ensureObjectId()));
    }
    const bool builtInside = pass.isInside();
    pass.leave();
    ASSERT_TRUE(strip) << component.errorString().toStdString();
    EXPECT_TRUE(builtInside) << "the strip waited for the pass to leave the tree";
    QQuickItem *picture = itemsNamed(strip.get(), QStringLiteral("halftoneItemImage")).value(0);
    ASSERT_TRUE(picture);
    const auto middleGrey = [&] {
        const QImage shown = view.grabWindow();
        const QPointF middle = picture->mapToScene(
            QPointF(picture->width() / 2, picture->height() / 2));
        const qreal ratio = shown.devicePixelRatio();
        return qGray(shown.pixel(int(middle.x() * ratio), int(middle.y() * ratio)));
    };
    EXPECT_GT(middleGrey(), 150) << "a shape drawn without the tree";

    hub->finishRendering(true);
    bool drawn = false;
    for (int i = 0; i < 200 && !drawn; ++i) {
        drawn = middleGrey() < 100;
        if (!drawn)
            QTest::qWait(50);
    }
    EXPECT_TRUE(drawn) << "the shape stayed blank after the pass";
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

// A click on an entry may take the keyboard from the dock's view until the press has reached it
// (the window manager focuses the main window first), for as long as a busy machine takes: with
// the pointer on the list the list waits for that click, which picks. With the pointer
// elsewhere, where the user went, the keyboard leaving closes it unpicked.
TEST_F(PropertiesDock, DropDownKeepsThePickOfAClickThatTookTheKeyboardAway)
{
    QObject *dropDown = view.rootObject()->findChild<QObject *>(QStringLiteral("dropDown"));
    auto *list = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("dropDownListView"));
    ASSERT_TRUE(dropDown && list);
    QQmlComponent entries(view.engine());
    entries.setData("import QtQuick 2.0\nListModel { ListElement { icon: \"\" } "
                    "ListElement { icon: \"\" } }",
                    QUrl());
    std::unique_ptr<QObject> model(entries.create());
    ASSERT_TRUE(model);
    dropDown->setProperty("listModel", QVariant::fromValue(model.get()));
    QSignalSpy closed(dropDown, SIGNAL(closed()));
    QSignalSpy chosen(dropDown, SIGNAL(chosedItem(int)));
    QWindow elsewhere;
    elsewhere.resize(40, 40);
    elsewhere.setPosition(view.position() + QPoint(view.width() + 20, 0));
    const auto open = [&] {
        dropDown->setProperty("x", 20);
        dropDown->setProperty("y", 100);
        dropDown->setProperty("height", 40);
        dropDown->setProperty("width", 60);
        dropDown->setProperty("opacity", 1);
        dropDown->setProperty("visible", true);
        list->forceActiveFocus();
    };
    const auto keyboardLeaves = [&] {
        elsewhere.show();
        elsewhere.requestActivate();
        return QTest::qWaitForWindowActive(&elsewhere);
    };
    const QPoint second = list->mapToScene(QPointF(30, 30)).toPoint();

    ASSERT_TRUE(activate());
    open();
    QTest::mouseMove(&view, second);
    ASSERT_TRUE(keyboardLeaves());
    // However long the keyboard stays away, up to a bound far beyond a frame.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !dropDown->property("visible").toBool(); }, 500));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, second);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
    EXPECT_EQ(closed.count(), 0);

    elsewhere.hide();
    ASSERT_TRUE(activate());
    open();
    // Over the list and off it again, so that the list has seen the pointer leave.
    QTest::mouseMove(&view, second);
    QTest::mouseMove(&view, list->mapToScene(QPointF(30, 70)).toPoint());
    ASSERT_TRUE(keyboardLeaves());
    EXPECT_FALSE(dropDown->property("visible").toBool());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace

// Typed text is read as a C number, wholly, whatever the system's locale; anything else changes
// nothing and records nothing. The angle was 30 and has just been typed to 45.
TEST_F(PropertiesDock, TypedTextIsACNumberOrNoEditUnderAnyLocale)
{
    struct Case
    {
        const char *text;
        double value; // NaN: the text is no number
        const char *shown;
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"xyz", none, "45"},  {"1,5", none, "45"}, {"", none, "45"},    {"12abc", none, "45"},
        {"-", none, "45"},    {"1.5", 1.5, "1.5"}, {"-0", 0.0, "0"},    {"1e3", 180.0, "180"},
        {"1.", 1.0, "1"},     {"-7.25", -7.25, "-7.25"},
    };
    const QLocale systemDefault;
    linear->setDoubleProperty(angleId, 30.0);
    selectLinear();
    ASSERT_TRUE(activate());
    auto enter = [this](const QString &text) {
        if (!typeIntoRow(view, spinRow(QStringLiteral("Angle")), text))
            return false;
        QTest::keyClick(&view, Qt::Key_Return);
        return true;
    };
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const Case &c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " \"" + c.text + "\"");
            if (linear->doubleProperty(angleId, 0.0) != 30.0) {
                ASSERT_TRUE(enter(QStringLiteral("30")));
            }
            ASSERT_TRUE(enter(QStringLiteral("45")));
            ASSERT_DOUBLE_EQ(linear->doubleProperty(angleId, 0.0), 45.0);
            const int steps = undoStack.count();

            ASSERT_TRUE(enter(QLatin1String(c.text)));
            const bool taken = !std::isnan(c.value);
            EXPECT_DOUBLE_EQ(linear->doubleProperty(angleId, 0.0), taken ? c.value : 45.0);
            EXPECT_EQ(undoStack.count(), steps + (taken ? 1 : 0));
            EXPECT_EQ(shownText(spinRow(QStringLiteral("Angle"))), QLatin1String(c.shown));
        }
    }
    QLocale::setDefault(systemDefault);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

namespace {

// The section of the dock with that title.
QQuickItem *sectionTitled(QQuickView &view, const QString &title)
{
    for (QQuickItem *caption : itemsNamed(view.rootObject(), QStringLiteral("caption"), false)) {
        if (caption->property("text").toString() == title)
            return caption->parentItem();
    }
    return nullptr;
}

} // namespace

class PropertiesDockSections : public PropertiesDock
{
protected:
    // Four templates of four thicknesses: the THICKNESS section holds four controls, all on one
    // page (20 title + 4 x 32 + 16 navigator = 164 px).
    void SetUp() override
    {
        PropertiesDock::SetUp();
        const vxGraphics mesh4 = makeMesh(4);
        add(root, mesh4);
        QList<vxGraphics> four;
        for (int i = 0; i < 4; ++i) {
            four << child(mesh4, i);
            four.last()->setDoubleProperty(thicknessId, 0.5 + 0.25 * i);
        }
        select(four);
        section = sectionTitled(view, QStringLiteral("THICKNESS"));
        ASSERT_TRUE(section);
        ASSERT_EQ(section->property("controlsCount").toInt(), 4);
        ASSERT_TRUE(waitFor([this] { return section->height() == 164; })) << section->height();
    }

    // A point of the separator's grip, dy below the section's bottom edge (the grip reaches from
    // 5 px above it to 10 px below): in the middle of the dock, over the next section's title, or
    // at the left, clear of it.
    enum Where { Middle, Left };
    QPoint grip(int dy, Where where = Left) const
    {
        const qreal x = where == Middle ? section->width() / 2 : 8;
        return section->mapToScene(QPointF(x, section->height() + dy)).toPoint();
    }

    QQuickItem *separator() const
    {
        return section->findChild<QQuickItem *>(QStringLiteral("separator"));
    }

    bool hoverGrip(int dy, Where where = Left)
    {
        // From off the grip: a move to where the pointer already is enters nothing.
        QTest::mouseMove(&view, grip(-40, where));
        QTest::mouseMove(&view, grip(dy, where));
        return waitFor([this] { return separator()->state() == QLatin1String("HOVERED"); });
    }

    // The section's height once the double click's animation has ended.
    qreal settledHeight()
    {
        QObject *animation = section->findChild<QObject *>(QStringLiteral("heightAnimation"));
        if (!animation)
            return -1;
        waitFor([animation] { return !animation->property("running").toBool(); });
        return section->height();
    }

    static constexpr quint32 thicknessId = 0x2020000u;
    QQuickItem *section = nullptr;
};

// A double click on the separator toggles between one control a page and all of them; its
// releases are no drag.
TEST_F(PropertiesDockSections, SeparatorDoubleClickShowsOneControlThenAllFour)
{
    QList<qreal> heights;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(hoverGrip(2));
        QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, grip(2));
        heights << settledHeight();
    }
    // The first double click only takes the first layout's five a page down to the four there
    // are.
    EXPECT_EQ(heights, (QList<qreal>{164, 20 + 32 + 35, 164}));
    EXPECT_EQ(section->property("controlsOnPage").toInt(), 4);
    grabDock(view, QStringLiteral("separator-double-clicked"));
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// A drag ends on whole controls: 50 px up from 164 leaves 114, which holds ceil(78 / 32) = 3
// controls and a page navigator.
TEST_F(PropertiesDockSections, SeparatorDragEndsOnWholeControls)
{
    ASSERT_TRUE(hoverGrip(2));
    const QPoint start = grip(2);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&view, start - QPoint(0, 25));
    QTest::mouseMove(&view, start - QPoint(0, 50));
    EXPECT_EQ(section->height(), 114);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 50));
    EXPECT_EQ(section->height(), 20 + 3 * 32 + 35);
    EXPECT_EQ(section->property("controlsOnPage").toInt(), 3);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// The lower part of the grip lies over the next section's title, in the middle of the dock: the
// pointer there still finds the separator, which shows at its 0.1 black over the dock.
TEST_F(PropertiesDockSections, SeparatorGripIsNotCoveredByTheNextTitle)
{
    QQuickItem *next = sectionTitled(view, QStringLiteral("DASHES"));
    ASSERT_TRUE(next);
    const QQuickItem *nextCaption = next->findChild<QQuickItem *>(QStringLiteral("caption"));
    const QPointF below = next->mapFromScene(grip(7, Middle));
    ASSERT_TRUE(nextCaption->contains(nextCaption->mapFromItem(next, below)))
        << "the point must lie on the next title";
    ASSERT_TRUE(hoverGrip(7, Middle));
    ASSERT_TRUE(waitFor([this] { return qFuzzyCompare(separator()->opacity(), 0.1); }));

    const QImage image = grabDock(view, QStringLiteral("separator-hovered"));
    const QColor dock(0x43, 0x46, 0x50);
    // At the left of the dock, clear of the centred title's letters.
    const QPointF p =
        section->mapToScene(QPointF(8, section->height() + 2)) * image.devicePixelRatio();
    const QColor shown = image.pixelColor(p.toPoint());
    EXPECT_NEAR(shown.red(), 0.9 * dock.red(), 2);
    EXPECT_NEAR(shown.green(), 0.9 * dock.green(), 2);
    EXPECT_NEAR(shown.blue(), 0.9 * dock.blue(), 2);

    // And a drag from there works as from anywhere on the grip.
    const QPoint start = grip(7, Middle);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&view, start - QPoint(0, 50));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 50));
    EXPECT_EQ(section->property("controlsOnPage").toInt(), 3);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// One drag of a thickness knob is one step of the history, begun and ended once.
TEST_F(PropertiesDock, ThicknessKnobDragIsOneHistoryStep)
{
    selectLinear();
    QQuickItem *knob = nullptr;
    for (QQuickItem *k : itemsNamed(view.rootObject(), QStringLiteral("buttonThick")))
        knob = k;
    ASSERT_TRUE(knob);
    constexpr quint32 thicknessId = 0x2020000u;
    constexpr quint32 baseId = 0x13020013u;
    const double thickness = linear->doubleProperty(thicknessId, 0.0);
    const double base = linear->doubleProperty(baseId, 0.0);
    QSignalSpy started(vEnvironment::instance(), SIGNAL(breakRender()));
    QSignalSpy finished(vEnvironment::instance(), SIGNAL(editPropertiesFinished()));

    const QPoint centre = knob->mapToScene(QPointF(8, 8)).toPoint();
    // Towards the thicker end, so that the base stays where it is.
    QTest::mouseMove(&view, centre);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, centre);
    for (int dx = 2; dx <= 12; dx += 2)
        QTest::mouseMove(&view, centre + QPoint(dx, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(12, 0));
    QTest::qWait(50);

    EXPECT_GT(linear->doubleProperty(thicknessId, 0.0), thickness);
    EXPECT_DOUBLE_EQ(linear->doubleProperty(baseId, 0.0), base);
    EXPECT_EQ(undoStack.count(), 1);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}
