/*
 * Loads QML pieces of a properties panel into a real window and checks their geometry, pictures
 * and the writes they make in response to mouse and keyboard. The fixture shows an empty panel and
 * hosts a stand-by dock object; a test then builds a provider, loads a snippet bound to it, drives
 * it with input or notifications, and compares item properties with worked-out numbers. Section
 * and notebook tests use a plain vDataProvider filled with templates, while the others mostly use
 * TableProvider, whose ordered call log shows exactly what the QML wrote. Each test ends by
 * requiring that no QML warning was collected, so a binding error fails it even when the values
 * look right.
 */
#include "BridgeFixture.h"
#include "DockView.h"
#include "QmlWarnings.h"

#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataProvider.h"
#include "qmlbridge/vDataServer.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace bridgetest;

namespace {

using Ids = vDataProvider;

// A provider answering from tables, for kinds and states the document cannot give yet (halftone
// templates, plug-in kinds, locked codes, stored values out of range). QML calls the most derived
// invokable of a name, so these answers take the place of the provider's own.
class TableProvider : public vDataProvider
{
    Q_OBJECT

public:
    explicit TableProvider(int group) : vDataProvider(group) {}

    // These methods are found by QML through the meta-object, so a new one needs Q_INVOKABLE, and
    // the moc output included at the end of the file has to stay. A code without an entry in ids
    // yields an empty list and so a count of 0.
    Q_INVOKABLE int getPropertiesCount(QVariant code)
    {
        return ids.value(code.toLongLong()).size();
    }
    // An unknown code or an index past the end gives id 0 instead of an out-of-range access,
    // because QList::value falls back to the default passed to it.
    Q_INVOKABLE uint getPropertyId(QVariant code, int index)
    {
        return ids.value(code.toLongLong()).value(index, 0);
    }
    // The code is ignored, so all codes share one value per id. An id without an entry reads 0.0,
    // which is why tests that show an Interval row have to fill in its minimum and maximum first.
    Q_INVOKABLE double getDoubleValue(QVariant, uint id) { return doubles.value(id, 0.0); }
    Q_INVOKABLE int getIntValue(QVariant, uint id) { return ints.value(id, 0); }
    Q_INVOKABLE bool getBoolValue(QVariant, uint id)
    {
        // The lock state comes from the enabled field alone. An IsEnabled entry in bools would
        // never be read.
        if (id == Ids::IsEnabled)
            return enabled;
        return bools.value(id, false);
    }
    Q_INVOKABLE QVariant getVariantValue(QVariant code, uint id)
    {
        // Only the template kind differs by code, and a code without an entry has kind 0. Other
        // ids get a plain 0.
        if (id == Ids::TemplateType)
            return QVariant(kinds.value(code.toLongLong(), 0u));
        return QVariant(0);
    }
    // The fixed number is recognisable on purpose: the halftone test looks for 17 in the shapes
    // list to see that the id travelled from the provider to it.
    Q_INVOKABLE int getObjectId(QVariant) { return 17; }
    // Only logs the write. The doubles table keeps its old number, so a later read returns what
    // the test put there and not what the row wrote. Ids are logged in hexadecimal without a
    // prefix.
    Q_INVOKABLE void setDoubleValue(QVariant code, uint id, double v)
    {
        calls << QStringLiteral("setDouble %1 %2 %3").arg(code.toLongLong()).arg(id, 0, 16).arg(v);
    }
    Q_INVOKABLE void setIntValue(QVariant code, uint id, int v)
    {
        // Unlike the double and variant setters, this one and setBoolValue also store the value,
        // so a row that reads back after the change notice sees what it wrote.
        ints[id] = v;
        calls << QStringLiteral("setInt %1 %2 %3").arg(code.toLongLong()).arg(id, 0, 16).arg(v);
    }
    Q_INVOKABLE void setBoolValue(QVariant code, uint id, bool v)
    {
        // Writes of SelectedPreview are dropped before the log, so they cannot appear between the
        // entries that the tests compare as whole lists. Reading that id back keeps giving the
        // table's value, false by default.
        if (id == Ids::SelectedPreview)
            return;
        bools[id] = v;
        calls << QStringLiteral("setBool %1 %2 %3").arg(code.toLongLong()).arg(id, 0, 16).arg(v);
    }
    Q_INVOKABLE void setVariantValue(QVariant code, uint id, QVariant v)
    {
        // The value is logged as unsigned hexadecimal: kind 0x1001108 written to code 2 ends as
        // "setVariant 2 2090000 1001108". The kinds table stays unchanged, so the provider goes on
        // reporting the old kind.
        calls << QStringLiteral("setVariant %1 %2 %3")
                     .arg(code.toLongLong())
                     .arg(id, 0, 16)
                     .arg(v.toUInt(), 0, 16);
    }
    // Logged so that an unexpected start of an edit shows up as an extra entry; the expected lists
    // in these tests contain none.
    Q_INVOKABLE void editStarted() { calls << QStringLiteral("editStarted"); }
    Q_INVOKABLE void editFinished() { calls << QStringLiteral("editFinished"); }
    Q_INVOKABLE void notifyValuesChanged()
    {
        // The entry is added before the signal goes out, so anything the QML calls in answer to
        // valuesChanged lands after it in the log.
        calls << QStringLiteral("notifyValuesChanged");
        emit valuesChanged();
    }

    // Property ids by code, in the order the panel is to receive them. kinds is keyed by code too,
    // whereas doubles, ints and bools are keyed by property id.
    QMap<qint64, QList<uint>> ids;
    QMap<qint64, quint32> kinds;
    QMap<uint, double> doubles;
    QMap<uint, int> ints;
    QMap<uint, bool> bools;
    // Answer for IsEnabled. Tests set it to false before loading the QML, so the item is locked
    // from its first read.
    bool enabled = true;
    // Writes and edit notices in the order they arrived. Tests compare the whole list, so a
    // missing, extra or swapped call fails, and they clear it when a later step should start from
    // nothing.
    QStringList calls;
};

// Gives the first match in the order of itemsNamed, or null when there is none, so check the
// result where a missing item should fail the test and not crash it.
QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> found = itemsNamed(root, name, false);
    return found.isEmpty() ? nullptr : found.first();
}

// The picture `name` of the panel's images, drawn by `image` over the dock's dark panel: light
// where the picture has ink, dark where it has none, and neither an empty nor a filled square.
void expectPictureShown(const QImage &grab, QQuickItem *image, const QString &name)
{
    const QImage picture(QStringLiteral(":/qml/resources/qml/images/") + name);
    // An ASSERT in this helper returns from the helper only. The calling test records the failure
    // and carries on with the next picture.
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    // The loop below treats one picture pixel as one unit of the item, which holds only while the
    // item is shown unscaled. A stretched image would be sampled at the wrong places, so the sizes
    // must match first.
    ASSERT_EQ(QSizeF(image->width(), image->height()), QSizeF(picture.size()))
        << name.toStdString();
    const QPoint origin = image->mapToScene(QPointF(0, 0)).toPoint();
    // Scene positions are in logical pixels but the grab is in device pixels. With a ratio of 2
    // the logical point (10, 4) is read from the grab at (20, 8).
    const qreal ratio = image->window()->effectiveDevicePixelRatio();
    int ink = 0;
    int paper = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int alpha = qAlpha(picture.pixel(x, y));
            // The ring round a marked tile lies outside this circle.
            const double dx = x + 0.5 - picture.width() / 2.0;
            // The half pixel moves the measure to the pixel's centre, so the circle is symmetrical
            // for pictures of even width.
            const double dy = y + 0.5 - picture.height() / 2.0;
            // Compares squared distances, with width squared over 4 being the squared half width.
            // For a picture 28 px wide the limit is 0.7 * 784 / 4 = 137.2, a radius of about 11.7
            // out of 14.
            const bool inside = dx * dx + dy * dy < 0.7 * picture.width() * picture.width() / 4;
            const QRgb shown =
                grab.pixel(int((origin.x() + x) * ratio), int((origin.y() + y) * ratio));
            // Only nearly opaque and fully transparent pixels are judged. The soft edges between
            // them blend ink with background and could give any grey, so they count as neither.
            if (alpha > 230) {
                ++ink;
                EXPECT_GT(qGray(shown), 170) << name.toStdString() << " " << x << "," << y;
            } else if (alpha == 0 && inside) {
                ++paper;
                // The panel colour #404451 has a qGray of 68, well under 110. The gap between 110
                // and 170 leaves room for small differences in rendering while still telling ink
                // from background.
                EXPECT_LT(qGray(shown), 110) << name.toStdString() << " " << x << "," << y;
            }
        }
    }
    const int area = picture.width() * picture.height();
    // These totals keep the loop from passing without having tested anything. At 28 x 28 the area
    // is 784, so more than 15 ink pixels and more than 98 clear ones are needed: a blank picture
    // fails the first, a solid one the second.
    EXPECT_GT(ink, area / 50) << name.toStdString();
    EXPECT_GT(paper, area / 8) << name.toStdString();
}

// A fresh object, and so a fresh window and QML engine, is made for each test. Providers are
// locals of the test body and therefore die before TearDown runs, while the templates they refer
// to live until its end.
class PanelParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The result is dropped on purpose: warnings gathered before this point must not count
        // against the check at the end of the test.
        QmlWarnings::take();
        hostQmlPanel(view, &server, 1, QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(400, 900);
        view.show();
        // Grabbing pictures and delivering mouse events need a window that is really on screen, so
        // wait until it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QQmlComponent hostComponent(view.engine());
        // The source comes from dockHostQml. The URL serves as its base address, from which
        // relative file names and the types in the same folder are resolved.
        hostComponent.setData(dockHostQml, QUrl(QStringLiteral("qrc:/qml/resources/qml/Host.qml")));
        host.reset(hostComponent.create(view.rootContext()));
        // A fatal failure in SetUp skips the test body, yet TearDown still runs, so it has to cope
        // with an item and a context that were never made.
        ASSERT_TRUE(host) << hostComponent.errorString().toStdString();
    }
    void TearDown() override
    {
        // The item goes before the context in which its bindings are evaluated, and the templates
        // are disposed of last, once nothing on screen can ask for them.
        item.reset();
        context.reset();
        for (const vxGraphics &t : templates)
            dispose(t);
    }

    // Places a QML snippet in the panel's folder, with `testProvider` in its context.
    QQuickItem *load(const QByteArray &qml, QObject *provider)
    {
        // Replacing the context destroys the previous one, while a previous item would be
        // destroyed only further down. Call item.reset() before loading a second snippet in the
        // same test, or the old item outlives its context for a while.
        context = std::make_unique<QQmlContext>(view.rootContext());
        context->setContextProperty(QStringLiteral("testProvider"), provider);
        // The snippets look up groupPanel, dropDown and dropDownListView by name, as they would
        // inside a dock. The values come from the host object made in SetUp.
        context->setContextProperty(QStringLiteral("groupPanel"), host.get());
        context->setContextProperty(QStringLiteral("dropDown"), host->property("dropDown"));
        context->setContextProperty(QStringLiteral("dropDownListView"),
                                    host->property("dropDownListView"));
        QQmlComponent component(view.engine());
        // The two imports are put in front of the snippet, so line numbers in an error message are
        // two higher than in the snippet itself.
        component.setData("import QtQuick 2.0\nimport com.solvenar.DataProvider 1.0\n" + qml,
                          QUrl(QStringLiteral("qrc:/qml/resources/qml/TestHost.qml")));
        item.reset(qobject_cast<QQuickItem *>(component.create(context.get())));
        // ASSERT cannot be used here, since it returns no value from a function that must return
        // one. Callers get null on failure and have to assert on it.
        EXPECT_TRUE(item) << component.errorString().toStdString();
        // This sets the visual parent only, which brings the item into the window's scene.
        // Ownership stays with the item pointer.
        if (item)
            item->setParentItem(view.rootObject());
        return item.get();
    }

    // A real provider of the group holding `count` codes, one linear template each.
    std::unique_ptr<vDataProvider> providerWith(int group, int count)
    {
        auto provider = std::make_unique<vDataProvider>(group);
        vDataProvider::ObjectsByCode objects;
        for (int i = 0; i < count; ++i) {
            // The fixture keeps the handle as well as the provider's map, because TearDown
            // disposes of every template in this list. Codes run upwards from 100, so the order of
            // the codes is the order of creation.
            templates << makeTemplate();
            objects.insert(100 + i, templates.last());
        }
        provider->setControls(objects);
        return provider;
    }

    // A notebook 290 px wide (its dot row 200 px), paginated at once.
    QQuickItem *notebook(vDataProvider *provider, int height)
    {
        QQuickItem *panel =
            load("NotebookPanel { width: 290; height: " + QByteArray::number(height) +
                     "; dataProvider: testProvider }",
                 provider);
        // A failed load has already been reported, so null is simply passed on. updateModels is a
        // QML function and can be reached only by name.
        if (panel)
            QMetaObject::invokeMethod(panel, "updateModels");
        return panel;
    }

    bool activate() { return activateWindow(view); }

    void hover(const QPointF &p) { QTest::mouseMove(&view, p.toPoint()); }

    // A later click of the same test: out of the double-click time, after the pointer got there.
    void clickAgain(const QPoint &p)
    {
        QTest::qWait(500);
        QTest::mouseMove(&view, p);
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, p);
    }

    QmlWarnings warnings;
    vDataServer server;
    // Declared before context, host and item, so it is destroyed after them: they were created
    // with its engine and must not outlive it. Keep this order when adding members.
    QtQuick2ApplicationViewer view;
    std::unique_ptr<QQmlContext> context;
    std::unique_ptr<QObject> host;
    std::unique_ptr<QQuickItem> item;
    QList<vxGraphics> templates;
};

// Sections take 20 + n x 32 + the navigator (16 on one page, 35 with several); the template
// parameters take one 200-px control.
TEST_F(PanelParts, SectionHeightFollowsItsControls)
{
    struct Case
    {
        int group;
        int controls;
        int height;
    } cases[] = {{Ids::ThicknessControl, 3, 132},
                 {Ids::ThicknessControl, 7, 215},
                 {Ids::PropertiesControl, 1, 236}};
    // The expected heights follow from the formula above. Three controls give 20 + 3 * 32 + 16 =
    // 132. Seven do not fit on one page of five, so 20 + 5 * 32 + 35 = 215. The template
    // parameters give 20 + 200 + 16 = 236.
    for (const Case &c : cases) {
        auto provider = std::make_unique<vDataProvider>(c.group);
        QQuickItem *panel =
            load("CombinedPanel { width: 220; dataProvider: testProvider }", provider.get());
        ASSERT_TRUE(panel);
        vDataProvider::ObjectsByCode objects;
        for (int i = 0; i < c.controls; ++i) {
            templates << makeTemplate();
            objects.insert(100 + i, templates.last());
        }
        // The panel is loaded first and filled afterwards, so the height has to react to the
        // provider's change and is not just computed once at creation.
        provider->setControls(objects);
        EXPECT_EQ(panel->height(), c.height) << c.group << " " << c.controls;
        // The provider of this pass is destroyed at the end of the loop body, so the panel bound
        // to it has to go first.
        item.reset();
    }
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PanelParts, SeparatorDragSetsControlsOnPageAndTitleFolds)
{
    auto provider = std::make_unique<vDataProvider>(Ids::ThicknessControl);
    QQuickItem *panel =
        load("CombinedPanel { width: 220; dataProvider: testProvider }", provider.get());
    ASSERT_TRUE(panel);
    vDataProvider::ObjectsByCode objects;
    for (int i = 0; i < 7; ++i) {
        templates << makeTemplate();
        objects.insert(100 + i, templates.last());
    }
    provider->setControls(objects);
    ASSERT_EQ(panel->height(), 215);
    // The signals are declared in QML and have no C++ member to point to, so the spy needs the
    // string form.
    QSignalSpy begin(panel, SIGNAL(beginDrag()));
    QSignalSpy end(panel, SIGNAL(endDrag()));

    // Two pixels below the section's bottom edge at 215, on the separator. The pointer first stops
    // 30 px higher and then moves onto it, so it enters the grip before the button goes down.
    const QPoint grip(100, 217);
    hover(grip - QPoint(0, 30));
    hover(grip);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, grip);
    const QPoint to = grip + QPoint(0, 150 - 215);
    QTest::mouseMove(&view, to);
    // While the button is held the height follows the pointer exactly: 65 px up turns 215 into
    // 150.
    EXPECT_EQ(panel->height(), 150);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
    // On release the height snaps to whole controls. Without title and navigator 150 - 20 - 35 =
    // 95 px remain, nearly three rows of 32, so three controls per page are kept and the height
    // becomes 20 + 96 + 35 = 151.
    EXPECT_EQ(panel->property("controlsOnPage").toInt(), 3);
    EXPECT_EQ(panel->height(), 151);
    EXPECT_EQ(begin.count(), 1);
    EXPECT_EQ(end.count(), 1);

    auto *caption = itemNamed(panel, QStringLiteral("caption"));
    ASSERT_TRUE(caption);
    const QPoint title = caption->mapToScene(QPointF(caption->width() / 2, 10)).toPoint();
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, title);
    // Folding is animated (400 ms): not there at once.
    EXPECT_GT(panel->height(), 20);
    EXPECT_TRUE(waitFor([panel] { return panel->height() == 20; })) << panel->height();
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, title);
    // Unfolding has to return to the 151 px set by the drag, not to the 215 px the section started
    // with.
    EXPECT_TRUE(waitFor([panel] { return panel->height() == 151; })) << panel->height();
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PanelParts, NotebookCutsPagesByViewHeight)
{
    struct Case
    {
        int controls;
        int height;
        int pages;
        int dots;
    } cases[] = {{7, 120, 3, 3}, {3, 48, 3, 3}, {3, 47, 0, 0}, {2, 200, 1, 0}, {0, 200, 0, 0}};
    // The cases sit on the borders. At 48 px one control fits, so three controls need three pages;
    // at 47 px none fits and there are no pages at all. Two controls at 200 px share one page, and
    // a single page shows no dots.
    for (const Case &c : cases) {
        auto provider = providerWith(Ids::DashesControl, c.controls);
        QQuickItem *panel = notebook(provider.get(), c.height);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->property("pagesCount").toInt(), c.pages) << c.controls << " " << c.height;
        auto *dots = panel->findChild<QObject *>(QStringLiteral("pagesNavigator"));
        ASSERT_TRUE(dots);
        EXPECT_EQ(dots->property("count").toInt(), c.dots) << c.controls << " " << c.height;
        item.reset();
    }
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PanelParts, PageDotsCentreOrSlideToTheCurrentOne)
{
    auto provider = providerWith(Ids::DashesControl, 7);
    QQuickItem *panel = notebook(provider.get(), 120);
    ASSERT_TRUE(panel);
    auto *row = itemNamed(panel, QStringLiteral("navigatorRow"));
    ASSERT_TRUE(row);
    // The navigator is 200 px wide, so a centred row that starts at 65 is 70 px wide, with 65 px
    // left on the other side. The position is polled because it may still be moving.
    EXPECT_TRUE(waitFor([row] { return row->x() == 65; })) << row->x();
    // The pages hold 3, 3 and 1 controls, in the provider's order.
    QMap<QQuickItem *, int> perPage;
    // Editors of one page share a parent item, so counting by parent gives the page sizes.
    for (QQuickItem *editor : itemsNamed(panel, QStringLiteral("dashesControl"), false))
        ++perPage[editor->parentItem()];
    QList<int> sizes = perPage.values();
    // The map is keyed by pointer, so its values come out in address order, which differs from run
    // to run. Sorting makes the comparison stable.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{1, 3, 3}));

    item.reset();
    auto ten = providerWith(Ids::DashesControl, 10);
    panel = notebook(ten.get(), 60);
    ASSERT_TRUE(panel);
    // A fixed wait, not a poll: a poll for 0 could succeed at once, before an unwanted slide has
    // begun. The row must still be at 0 after the time has passed.
    QTest::qWait(400);
    row = itemNamed(panel, QStringLiteral("navigatorRow"));
    EXPECT_EQ(row->x(), 0);
    EXPECT_EQ(panel->property("pagesCount").toInt(), 10);
    EXPECT_EQ(itemNamed(panel, QStringLiteral("pagesNavigatorContainer"))->width(), 200);
    itemNamed(panel, QStringLiteral("pagesView"))->setProperty("currentIndex", 9);
    EXPECT_EQ(itemNamed(panel, QStringLiteral("pagesView"))->property("currentIndex").toInt(), 9);
    // Ten dots are too many for 200 px, so selecting the last page slides the row to the left to
    // bring its dot into view.
    EXPECT_TRUE(waitFor([row] { return row->x() == -120; })) << row->x();
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PanelParts, EditorHeightReportResizesWithoutRepaginating)
{
    auto provider = providerWith(Ids::DashesControl, 3);
    // The dashes editor opens its row only while dashes are on.
    for (const vxGraphics &t : templates)
        t->setBoolProperty(Ids::DashEnabled, true);
    QQuickItem *panel = notebook(provider.get(), 120);
    ASSERT_TRUE(panel);
    // The spy is attached after the first pagination, so height reports from building the pages
    // are not counted and the single report below belongs to the opened editor.
    QSignalSpy reports(panel, SIGNAL(itemsHeightChanged(int)));
    QList<QQuickItem *> editors = itemsNamed(panel, QStringLiteral("dashesControl"), false);
    ASSERT_EQ(editors.size(), 3);
    QMetaObject::invokeMethod(editors.first(), "doChangeEditMode");
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.first().first().toInt(), 128 + 20 + 32);
    // Gives a delayed pagination time to happen. The comparison that follows is by pointer, so
    // editors that were rebuilt would fail it even if their number stayed the same.
    QTest::qWait(300);
    // Still the same three editors: no new pagination.
    EXPECT_EQ(itemsNamed(panel, QStringLiteral("dashesControl"), false), editors);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PanelParts, ChooserFollowsAnnouncedCodeAndWritesInOrder)
{
    TableProvider provider(Ids::PropertiesControl);
    provider.kinds = {{1, quint32(Ids::Linear)}, {2, quint32(Ids::Halftone)}, {3, 0x1001188u}};
    QQuickItem *chooser = load("TemplatesControl { width: 174; height: 50; visible: false; "
                               "dataProvider: testProvider }",
                               &provider);
    ASSERT_TRUE(chooser);
    provider.notifyPropertiesControlSelected(qint64(2));
    EXPECT_TRUE(chooser->isVisible());
    // Halftone is the sixth of ten kinds. With five tiles to a page, index 5 is the first tile of
    // page 1, and the row must slide left to show it.
    EXPECT_EQ(chooser->property("currentIndex").toInt(), 5);
    EXPECT_EQ(chooser->property("page").toInt(), 1);
    QQuickItem *itemsRow = itemNamed(chooser, QStringLiteral("itemsRow"));
    EXPECT_TRUE(waitFor([itemsRow] { return itemsRow->x() == -173; })) << itemsRow->x();
    const QList<QQuickItem *> rings = itemsNamed(chooser, QStringLiteral("selectedColor"), false);
    ASSERT_EQ(rings.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rings.at(i)->isVisible(), i == 5) << i;

    // A plug-in kind leaves the chooser as it was; the code 0 hides it.
    provider.notifyPropertiesControlSelected(qint64(3));
    EXPECT_EQ(chooser->property("currentIndex").toInt(), 5);
    // The chooser still belongs to code 2, which matters for the click below: its write has to go
    // to 2 and not to the plug-in code 3.
    EXPECT_EQ(chooser->property("codeControl").toLongLong(), 2);

    // A click on another tile of page 1 (the row is at -173): the Peano tile, index 7.
    const QPointF peano = rings.at(7)->parentItem()->mapToScene(QPointF(14, 16));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, peano.toPoint());
    // The order is part of the contract: first the write, then the change notice, then the end of
    // the edit, with no editStarted before them.
    EXPECT_EQ(provider.calls,
              (QStringList{QStringLiteral("setVariant 2 2090000 1001108"),
                           QStringLiteral("notifyValuesChanged"), QStringLiteral("editFinished")}));
    // The tile of the current kind changes nothing.
    provider.calls.clear();
    // The provider's table still says Halftone for code 2, since the variant setter only logs. The
    // click stays silent because the chooser itself took Peano as its current kind.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, peano.toPoint());
    EXPECT_EQ(provider.calls, QStringList());

    provider.notifyPropertiesControlSelected(qint64(0));
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// On the dock's dark panel every tile of the shown page draws its kind's picture in a light ink,
// the marked kind's name stands under the row, and the pointer over a tile names its kind in a
// tool tip below it.
TEST_F(PanelParts, ChooserTilesShowTheirKindsPictureAndName)
{
    TableProvider provider(Ids::PropertiesControl);
    provider.kinds = {{1, quint32(Ids::Linear)}};
    QQuickItem *panel = load("Rectangle { color: '#404451'; width: 200; height: 280; "
                             "PropertiesPanel { objectName: 'panel'; anchors.fill: parent; "
                             "dataProvider: testProvider } }",
                             &provider);
    ASSERT_TRUE(panel);
    provider.notifyPropertiesControlSelected(qint64(1));
    QQuickItem *chooser = itemNamed(panel, QStringLiteral("templatesControl"));
    ASSERT_TRUE(chooser && chooser->isVisible());
    QQuickItem *itemsRow = itemNamed(chooser, QStringLiteral("itemsRow"));
    // Page 0 rests at x 2. The tiles must have stopped there before the grab, as the picture check
    // reads single pixels at the tiles' positions.
    ASSERT_TRUE(waitFor([itemsRow] { return itemsRow->x() == 2; })) << itemsRow->x();
    EXPECT_EQ(itemNamed(chooser, QStringLiteral("kindCaption"))->property("text").toString(),
              QStringLiteral("Linear"));

    const QList<QQuickItem *> icons = itemsNamed(chooser, QStringLiteral("templateIcon"), false);
    ASSERT_EQ(icons.size(), 10);
    const char *pictures[] = {"tmpl_lines", "tmpl_sigmoids", "tmpl_circles", "tmpl_radials",
                              "tmpl_spirales"};
    const QImage grab = view.grabWindow();
    // Only the first five of the ten icons are on the shown page; the others lie outside the
    // visible part and cannot be compared.
    for (int tile = 0; tile < 5; ++tile)
        expectPictureShown(grab, icons.at(tile),
                           QStringLiteral("%1.png").arg(QLatin1String(pictures[tile])));

    ASSERT_TRUE(activate());
    QQuickItem *tip = itemNamed(panel, QStringLiteral("kindToolTip"));
    ASSERT_TRUE(tip);
    const QPointF circles = icons.at(2)->mapToScene(QPointF(14, 14));
    // The real pointer, moved on the display: the window also hears of it from the display
    // server, which moves made by the test alone would contradict. The display takes the hover
    // back soon after on the test display, so what the tip showed is recorded as it shows.
    QString shownText;
    QPointF shownCentre;
    // The lambda holds references to locals of this test and has no receiver object to end it, so
    // it is disconnected by its handle. Use only EXPECT until then: an ASSERT would return early
    // and leave the connection with dead references. The first showing alone is recorded.
    const QMetaObject::Connection watch = QObject::connect(tip, &QQuickItem::visibleChanged, [&] {
        if (tip->isVisible() && shownText.isEmpty()) {
            shownText = tip->property("text").toString();
            shownCentre = tip->mapToScene(QPointF(tip->width() / 2, tip->height() / 2));
        }
    });
    QCursor::setPos(view.mapToGlobal(circles.toPoint()));
    EXPECT_TRUE(waitFor([&] { return !shownText.isEmpty(); }));
    QObject::disconnect(watch);
    EXPECT_EQ(shownText, QStringLiteral("Circles"));
    // The tip sits below the hovered tile, centred on it.
    EXPECT_NEAR(shownCentre.x(), circles.x(), 1.0);
    // The recorded centre must be lower than a point 29 px down the tile's icon, so the tip does
    // not cover the picture it names.
    EXPECT_GT(shownCentre.y(), icons.at(2)->mapToScene(QPointF(0, 29)).y());
    QCursor::setPos(view.mapToGlobal(QPoint(150, 250)));
    EXPECT_TRUE(waitFor([tip] { return !tip->isVisible(); }));
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PanelParts, LockedChooserIgnoresClicks)
{
    TableProvider provider(Ids::PropertiesControl);
    provider.kinds = {{1, quint32(Ids::Linear)}};
    provider.enabled = false;
    QQuickItem *chooser = load("TemplatesControl { width: 174; height: 50; "
                               "dataProvider: testProvider }",
                               &provider);
    ASSERT_TRUE(chooser);
    provider.notifyPropertiesControlSelected(qint64(1));
    // Leaves time for the dimming to settle before the opacity is compared.
    QTest::qWait(700);
    EXPECT_DOUBLE_EQ(chooser->opacity(), 0.6);
    const QList<QQuickItem *> rings = itemsNamed(chooser, QStringLiteral("selectedColor"), false);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                      rings.at(2)->parentItem()->mapToScene(QPointF(14, 16)).toPoint());
    EXPECT_EQ(provider.calls, QStringList());
    // Index 0 is Linear, the kind set above. A click on the third tile must change neither the
    // provider nor the mark shown on screen.
    EXPECT_EQ(chooser->property("currentIndex").toInt(), 0);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PanelParts, HalftoneControlShowsFiveRowsInThreeLinesAndTheShapesStrip)
{
    TableProvider provider(Ids::PropertiesControl);
    provider.ids[1] = {Ids::Rotation,     Ids::CellSize,     Ids::ParityPos,
                       Ids::TypeRotation, Ids::TypeMorphing, Ids::HalftoneItems};
    QQuickItem *control = load("PropertiesControl { width: 200; height: 200; codeControl: 1; "
                               "dataProvider: testProvider }",
                               &provider);
    ASSERT_TRUE(control);
    QList<QQuickItem *> rows;
    for (QQuickItem *c :
         itemNamed(control, QStringLiteral("rowsRect"))->childItems().first()->childItems()) {
        // Other children of the container, such as a Repeater, have no propertyId, and asking for
        // it gives an invalid QVariant. Only real rows pass.
        if (c->property("propertyId").isValid())
            rows << c;
    }
    // Six ids are listed for the code but only five become rows; HalftoneItems is shown as the
    // strip below them.
    ASSERT_EQ(rows.size(), 5);
    QList<qreal> tops;
    for (QQuickItem *r : rows)
        tops << r->mapToItem(control, QPointF()).y();
    // Two rows to a line and 35 px from line to line: 10, 45 and 80, with the fifth row alone on
    // the last line. The strip then starts at 110.
    EXPECT_EQ(tops, (QList<qreal>{10, 10, 45, 45, 80}));
    QQuickItem *strip = itemNamed(control, QStringLiteral("halftoneItemsRect"));
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->y(), 110);
    EXPECT_EQ(itemNamed(control, QStringLiteral("halftoneItemsList"))->property("objectId").toInt(),
              17);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PanelParts, LockedControlIsDimmedAndItsRowsTakeNoInput)
{
    TableProvider provider(Ids::PropertiesControl);
    provider.ids[1] = {Ids::Auto};
    provider.enabled = false;
    QQuickItem *control = load("PropertiesControl { width: 200; height: 200; codeControl: 1; "
                               "dataProvider: testProvider }",
                               &provider);
    ASSERT_TRUE(control);
    EXPECT_DOUBLE_EQ(control->opacity(), 0.6);
    QQuickItem *box = itemNamed(control, QStringLiteral("checkBox"));
    ASSERT_TRUE(box);
    // The click lands 8 px from the left edge at half height, on the box itself, so an empty log
    // means that the lock stopped it and not that it missed.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                      box->mapToScene(QPointF(8, box->height() / 2)).toPoint());
    EXPECT_EQ(provider.calls, QStringList());
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// The kind tile's ring sits at y 0 on a screen of pixel ratio 2, half a pixel up otherwise.
TEST_F(PanelParts, TileRingFollowsThePixelRatio)
{
    // The first pair is written out in full because the type of the list is deduced from it; the
    // second pair then takes that type. The ratio is set before the load, so the tile already
    // finds it when it is created.
    for (const auto &[ratio, y] : {std::pair<uint, qreal>{1, -0.5}, {2, 0.0}}) {
        view.rootContext()->setContextProperty(QStringLiteral("devicePixelRatio"), ratio);
        QQuickItem *tile =
            load("TemplateItem { templateId: DataProvider.Spiral; selected: true }", nullptr);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->state(), QStringLiteral("SPIRAL"));
        QQuickItem *ring = itemNamed(tile, QStringLiteral("selectedColor"));
        EXPECT_TRUE(ring->isVisible());
        EXPECT_EQ(ring->y(), y) << ratio;
        item.reset();
    }
    view.rootContext()->setContextProperty(QStringLiteral("devicePixelRatio"), 1u);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// Every id of the rows' table: its icon, range, step, decimals, unit and tool tip.
TEST_F(PanelParts, SpinRowsAreConfiguredFromTheTable)
{
    struct Row
    {
        uint id;
        const char *icon;
        double min, max, step;
        int decimals;
        const char *unit;
        const char *tip;
    } table[] = {
        {Ids::Angle, "prop_angle", -180, 180, 5, 0, "°", "Angle"},
        {Ids::Interval, "prop_interval", 0.1, 2, 0.1, 2, "mm", "Interval"},
        {Ids::Dispersion, "prop_dispersion", 0, 999, 0.1, 2, "mm", "Dispersion"},
        {Ids::Middle, "prop_middle", 0, 100, 10, 0, "%", "Middle"},
        {Ids::Shear, "soda/prop_shear", 0, 100, 10, 0, "%", "Shear"},
        {Ids::Wave, "prop_wave", 0, 100, 1, 0, "mm", "Wave"},
        {Ids::Fading, "prop_fading", -100, 100, 1, 0, "mm", "Fading"},
        {Ids::Period, "prop_period", -100, 100, 0.5, 1, "", "Period"},
        {Ids::Phase, "prop_phase", -180, 180, 15, 0, "°", "Phase"},
        {Ids::CenterX, "prop_center_x", -1000, 1000, 10, 0, "mm", "Center X"},
        {Ids::CenterY, "prop_center_y", -1000, 1000, 10, 0, "mm", "Center Y"},
        {Ids::Radius, "prop_radius", 0, 1000, 10, 0, "mm", "Radius"},
        {Ids::PeanoDepth, "soda/prop_peano_depth", 3, 10, 1, 0, "", "Depth"},
        {Ids::Detailing, "soda/prop_detailing", 0, 100, 1, 0, "%", "Detailing"},
        {Ids::ClearingLevel, "soda/prop_clearing_level", 0, 100, 1, 0, "mm", "Minimal size"},
        {Ids::Smoothness, "soda/prop_smoothness", 0, 25, 1, 0, "", "Smoothness"},
        {Ids::Averaging, "soda/prop_smoothness", 0, 25, 1, 0, "", "Smoothness"},
        {Ids::CellSize, "prop_interval", 0.01, 10, 0.1, 2, "mm", "Cell Size"},
        {Ids::Rotation, "prop_angle", -180, 180, 5, 0, "°", "Angle"},
    };
    TableProvider provider(Ids::PropertiesControl);
    // The Interval row takes its limits from the provider, so both have to be in the table for its
    // expected range of 0.1 to 2. The other rows expect limits that are not supplied here.
    provider.doubles = {{Ids::IntervalMinValue, 0.1}, {Ids::IntervalMaxValue, 2.0}};
    for (const Row &r : table) {
        QQuickItem *row = load("PropertyEdit { codeControl: 1; dataProvider: testProvider; "
                               "propertyId: " +
                                   QByteArray::number(r.id) + " }",
                               &provider);
        ASSERT_TRUE(row);
        QQuickItem *spin = itemNamed(row, QStringLiteral("spinEdit"));
        // Fatal, since with a wrong id the checks that follow would describe some other row.
        ASSERT_EQ(row->property("propertyId").toUInt(), r.id) << r.tip;
        EXPECT_EQ(row->state(), QStringLiteral("SPINEDIT"));
        EXPECT_EQ(itemNamed(row, QStringLiteral("icon"))->property("source").toUrl().toString(),
                  QStringLiteral("qrc:/qml/resources/qml/images/%1.png").arg(r.icon));
        EXPECT_DOUBLE_EQ(spin->property("minValue").toDouble(), r.min) << r.tip;
        EXPECT_DOUBLE_EQ(spin->property("maxValue").toDouble(), r.max) << r.tip;
        EXPECT_DOUBLE_EQ(spin->property("incriment").toDouble(), r.step) << r.tip;
        EXPECT_EQ(spin->property("decimals").toInt(), r.decimals) << r.tip;
        // The degree sign takes more than one byte in UTF-8, so decoding the text as Latin-1 would
        // give a different string.
        EXPECT_EQ(spin->property("suffix").toString(), QString::fromUtf8(r.unit)) << r.tip;
        EXPECT_EQ(spin->property("toolTipText").toString(), QString::fromUtf8(r.tip));
        item.reset();
    }
    // An id outside the table: a plain spin row without an icon.
    QQuickItem *row = load("PropertyEdit { codeControl: 1; dataProvider: testProvider; "
                           "propertyId: 0x110000ff }",
                           &provider);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state(), QStringLiteral("SPINEDIT"));
    EXPECT_TRUE(itemNamed(row, QStringLiteral("icon"))->property("source").toUrl().isEmpty());
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// Every number row wears the picture that says what its number does, drawn on the dark panel.
TEST_F(PanelParts, RowPicturesShowOnTheDarkPanel)
{
    // Averaging, CellSize and Rotation are left out because they use the pictures of Smoothness,
    // Interval and Angle, which are already listed.
    const std::pair<uint, const char *> rows[] = {
        {Ids::Angle, "prop_angle"},
        {Ids::Interval, "prop_interval"},
        {Ids::Dispersion, "prop_dispersion"},
        {Ids::Middle, "prop_middle"},
        {Ids::Shear, "soda/prop_shear"},
        {Ids::Wave, "prop_wave"},
        {Ids::Fading, "prop_fading"},
        {Ids::Period, "prop_period"},
        {Ids::Phase, "prop_phase"},
        {Ids::CenterX, "prop_center_x"},
        {Ids::CenterY, "prop_center_y"},
        {Ids::Radius, "prop_radius"},
        {Ids::PeanoDepth, "soda/prop_peano_depth"},
        {Ids::Detailing, "soda/prop_detailing"},
        {Ids::ClearingLevel, "soda/prop_clearing_level"},
        {Ids::Smoothness, "soda/prop_smoothness"},
    };
    TableProvider provider(Ids::PropertiesControl);
    provider.doubles = {{Ids::IntervalMinValue, 0.1}, {Ids::IntervalMaxValue, 2.0}};
    for (const auto &[id, picture] : rows) {
        QQuickItem *panel = load("Rectangle { color: '#404451'; width: 120; height: 30; "
                                 "PropertyEdit { codeControl: 1; dataProvider: testProvider; "
                                 "propertyId: " +
                                     QByteArray::number(id) + " } }",
                                 &provider);
        ASSERT_TRUE(panel);
        QQuickItem *icon = itemNamed(panel, QStringLiteral("icon"));
        ASSERT_TRUE(icon);
        // Status 1 is Image.Ready. Without the wait the grab could be taken before the picture is
        // loaded and would show bare panel.
        ASSERT_TRUE(waitFor([icon] { return icon->property("status").toInt() == 1; })) << picture;
        expectPictureShown(view.grabWindow(), icon, QString::fromLatin1(picture) + ".png");
        item.reset();
    }
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PanelParts, StoredValueOutOfRangeIsShownClampedAndNotWritten)
{
    TableProvider provider(Ids::PropertiesControl);
    // Angle is above its limit of 180 and must show 180. NaN compares false with both limits, so a
    // simple range test would let it through; the Middle row has to show 0 for it.
    provider.doubles = {{Ids::Angle, 500.0}, {Ids::Middle, std::nan("")}};
    QQuickItem *row = load("PropertyEdit { codeControl: 1; dataProvider: testProvider; "
                           "propertyId: DataProvider.Angle }",
                           &provider);
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(itemNamed(row, QStringLiteral("spinEdit"))->property("value").toDouble(), 180);
    item.reset();
    row = load("PropertyEdit { codeControl: 1; dataProvider: testProvider; "
               "propertyId: DataProvider.Middle }",
               &provider);
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(itemNamed(row, QStringLiteral("spinEdit"))->property("value").toDouble(), 0);
    // The log was never cleared, so this covers both rows: correcting the shown value must not
    // write the corrected number back to the document.
    EXPECT_EQ(provider.calls, QStringList());
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PanelParts, CheckRowWritesAtEachClickWithoutEditStarted)
{
    TableProvider provider(Ids::PropertiesControl);
    QQuickItem *row = load("PropertyEdit { codeControl: 1; dataProvider: testProvider; "
                           "propertyId: DataProvider.AutoRnd }",
                           &provider);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state(), QStringLiteral("CHECKBOX"));
    QQuickItem *box = itemNamed(row, QStringLiteral("checkBox"));
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("Random"));
    const QPoint p = box->mapToScene(QPointF(8, box->height() / 2)).toPoint();
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, p);
    // The box toggles itself before it reports the end of an edit.
    box->setProperty("checked", false);
    QMetaObject::invokeMethod(box, "editingFinished");
    // The id is formatted from the enumerator in the same hexadecimal form as the log, so the
    // expectation follows if the enumerator's value changes.
    const QString set = QStringLiteral("setBool 1 %1 ").arg(uint(Ids::AutoRnd), 0, 16);
    EXPECT_EQ(provider.calls, (QStringList{set + "1", "notifyValuesChanged", "editFinished",
                                           set + "0", "notifyValuesChanged", "editFinished"}))
        << provider.calls.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// Two list rows share the dock's drop-down: a list closed with Escape takes no later pick.
TEST_F(PanelParts, ListRowsPickOnlyForTheOpenerAfterEscape)
{
    TableProvider provider(Ids::PropertiesControl);
    provider.ints = {{Ids::ParityPos, 1}, {Ids::TypeRotation, 0}};
    QQmlComponent dockComponent(view.engine(),
                                QUrl(QStringLiteral("qrc:/qml/resources/qml/GroupPanel.qml")));
    // This test uses the real dock in place of the fixture's host object, because opening, Escape
    // and picking depend on its working drop-down. The locals are declared in the order dock,
    // context, rows, so an early return destroys the rows first.
    std::unique_ptr<QQuickItem> dock(qobject_cast<QQuickItem *>(dockComponent.create()));
    ASSERT_TRUE(dock) << dockComponent.errorString().toStdString();
    dock->setParentItem(view.rootObject());
    dock->setSize(QSizeF(300, 400));
    // Rows reach the dock's drop-down by name, as they do inside the dock.
    QQmlContext rowsContext(view.rootContext());
    rowsContext.setContextProperty(QStringLiteral("testProvider"), &provider);
    rowsContext.setContextProperty(QStringLiteral("groupPanel"), dock.get());
    QQuickItem *dropDown = itemNamed(dock.get(), QStringLiteral("dropDown"));
    rowsContext.setContextProperty(QStringLiteral("dropDown"), dropDown);
    rowsContext.setContextProperty(QStringLiteral("dropDownListView"),
                                   itemNamed(dock.get(), QStringLiteral("dropDownListView")));
    QQmlComponent rowsComponent(view.engine());
    rowsComponent.setData(R"(
import QtQuick 2.0
import com.solvenar.DataProvider 1.0
Column {
    y: 40; x: 20; spacing: 60
    PropertyEdit { objectName: "first"; codeControl: 1; dataProvider: testProvider
                   propertyId: DataProvider.ParityPos }
    PropertyEdit { objectName: "second"; codeControl: 1; dataProvider: testProvider
                   propertyId: DataProvider.TypeRotation }
})",
                          QUrl(QStringLiteral("qrc:/qml/resources/qml/TestRows.qml")));
    std::unique_ptr<QQuickItem> rows(
        qobject_cast<QQuickItem *>(rowsComponent.create(&rowsContext)));
    ASSERT_TRUE(rows) << rowsComponent.errorString().toStdString();
    // Over the dock's panels and below its drop-down, as rows inside the panels are.
    rows->setParentItem(itemNamed(dock.get(), QStringLiteral("contentRect")));
    // Escape is a key event and reaches the drop-down only while the window is active.
    ASSERT_TRUE(activate());
    QQuickItem *first = itemNamed(rows.get(), QStringLiteral("first"));
    QQuickItem *second = itemNamed(rows.get(), QStringLiteral("second"));
    ASSERT_TRUE(first && second);
    // The box starts at the stored value: ParityPos is 1 in the ints table.
    EXPECT_EQ(itemNamed(first, QStringLiteral("itemsListBox"))->property("selectedIndex").toInt(),
              1);
    auto comboCentre = [](QQuickItem *row) {
        QQuickItem *combo = itemNamed(row, QStringLiteral("itemsListBox"));
        return combo->mapToScene(QPointF(combo->width() / 2, combo->height() / 2)).toPoint();
    };
    QSignalSpy closed(dropDown, SIGNAL(closed()));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, comboCentre(first));
    ASSERT_TRUE(dropDown->isVisible());
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_FALSE(dropDown->isVisible());
    EXPECT_EQ(closed.count(), 1);

    // Opens the same drop-down for the other row. Had the first row kept listening after Escape,
    // the pick below would reach both.
    clickAgain(comboCentre(second));
    ASSERT_TRUE(dropDown->isVisible());
    // The third entry of the open list.
    const QPoint entry =
        dropDown->mapToScene(QPointF(dropDown->width() / 2, 2 * 20 + 10)).toPoint();
    // Entries are 20 px high, so the point at 2 * 20 + 10 = 50 is the middle of the entry with
    // index 2.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, entry);
    // A single write of index 2 for TypeRotation. A second setInt, for ParityPos, would mean that
    // the closed first list still took the pick.
    EXPECT_EQ(provider.calls,
              (QStringList{QStringLiteral("setInt 1 %1 2").arg(uint(Ids::TypeRotation), 0, 16),
                           "notifyValuesChanged", "editFinished"}));
    // The rows sit visually inside the dock and refer to its drop-down, so they go first. Both are
    // destroyed before the last check, so warnings raised while they are taken down count as well.
    rows.reset();
    dock.reset();
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace

#include "PropertiesPanelPartsTest.moc"
