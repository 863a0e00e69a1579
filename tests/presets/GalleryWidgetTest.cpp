// The gallery widget in a shown dock: entries and breadcrumb, renames, removals by click and the
// Delete key, the icon-size setting, the delayed save and a failing one, applying an item.

#include "PanelFixtures.h"

#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/vEnvironment.h"
#include "presets/StrokesGalleryData.h"
#include "presets/vGalleryWidget.h"
#include "qmlbridge/ObjectRegistry.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TestArtifacts.h"

#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSlider>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace GalleryWidgetTestFile {

namespace {

StrokesGalleryData *G(const vxGraphics &g)
{
    return StrokesGalleryData::of(g);
}

vxGraphics meshItem(const QString &caption, QColor preview = Qt::red)
{
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 100, 60));
    mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
    mesh->caption = caption;
    if (preview.isValid()) {
        QImage icon(200, 120, QImage::Format_ARGB32);
        icon.fill(preview);
        mesh.as<GraphicsBaseData>()->setPreviewIcon(PictData::create(icon, 1.0, 1.0));
    }
    return mesh;
}

QSettings interfaceStore()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
}

// Answers the widget's questions; records what was asked and told.
struct Answers
{
    Answers()
    {
        vGalleryWidget::setAskers(
            [this](QWidget *, const QString &title, const QString &text) {
                questions << title + QStringLiteral(": ") + text;
                return yes;
            },
            [this](QWidget *, const QString &, const QString &text) { warnings << text; },
            [this](QWidget *, QString &name) {
                name = folderName;
                return true;
            });
    }
    ~Answers() { vGalleryWidget::setAskers(nullptr, nullptr, nullptr); }
    bool yes = true;
    QString folderName;
    QStringList questions;
    QStringList warnings;
};

// The writes that land on one file, as the kernel reports them while the event loop runs: a
// QSaveFile commit is a rename onto the name, a write in place a close after writing. Each is
// stamped with the time it was seen on `clock` (never earlier than the write itself).
class FileWrites
{
public:
    explicit FileWrites(const QString &path)
        : name(QFile::encodeName(QFileInfo(path).fileName())),
          fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd < 0)
            return;
        watch = inotify_add_watch(fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                  IN_MOVED_TO | IN_CLOSE_WRITE);
        notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
        clock.start();
    }
    ~FileWrites()
    {
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }
    bool watching() const { return fd >= 0 && watch >= 0; }
    QList<qint64> seen()
    {
        drain();
        return times;
    }

    QElapsedTimer clock;

private:
    void drain()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && name == event->name)
                    times << clock.elapsed();
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    const QByteArray name;
    const int fd;
    int watch = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QList<qint64> times;
};

// The hub's default strokes as the test found them, put back when it ends. The test's own default
// strokes go then: a form holds itself by its parent links, and no window is there to take apart
// what the hub lets go of.
struct KeptDefaultStrokes
{
    KeptDefaultStrokes() : kept(vEnvironment::instance()->defaultStrokes()) {}
    ~KeptDefaultStrokes()
    {
        vEnvironment *hub = vEnvironment::instance();
        const vxGraphics own = hub->defaultStrokes();
        hub->setDefaultStrokes(kept);
        if (own && own != kept)
            own->dispose();
    }
    const vxGraphics kept;
};

// A top gallery "T" with folder "A" (holding "B" and one item) and two items, saved to a file.
struct GalleryDock
{
    GalleryDock()
    {
        registerPresetKinds();
        top = vxGraphics(new StrokesGalleryData(QStringLiteral("T")));
        a = vxGraphics(new StrokesGalleryData(QStringLiteral("A"), top));
        b = vxGraphics(new StrokesGalleryData(QStringLiteral("B"), a));
        G(top)->addGallery(a);
        G(a)->addGallery(b);
        G(a)->addItem(meshItem(QStringLiteral("in A")));
        G(top)->addItem(meshItem(QStringLiteral("one")));
        G(top)->addItem(meshItem(QStringLiteral("two"), Qt::blue));
        QDir().mkpath(dir.filePath(QStringLiteral("g")));
        path = dir.filePath(QStringLiteral("g/T.glrx"));
        XmlIoContext context;
        EXPECT_TRUE(G(top)->writeFile(path, &context));
        dock.resize(500, 420);
        widget = new vGalleryWidget(top, &dock);
        dock.setWidget(widget);
        dock.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dock));
        list = widget->findChild<QListWidget *>(QStringLiteral("listWidget"));
    }
    ~GalleryDock()
    {
        // A widget that goes writes its pending save: while the gallery is whole.
        delete widget;
        top->dispose();
    }

    QListWidgetItem *entry(const QString &text) const
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.constFirst();
    }
    QPoint centre(QListWidgetItem *item) const
    {
        return list->visualItemRect(item).center();
    }
    void click(QListWidgetItem *item)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(item));
    }
    void doubleClick(QListWidgetItem *item)
    {
        // A double click as the view receives it: press, release, then the double-click event.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(item));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(item));
    }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QByteArray fileBytes() const { return bytesOf(path); }

    QTemporaryDir dir;
    QString path;
    vxGraphics top, a, b;
    QDockWidget dock;
    vGalleryWidget *widget = nullptr;
    QListWidget *list = nullptr;
};

} // namespace

TEST(GalleryWidget, EntriesUpEntryAndBreadcrumb)
{
    GalleryDock d;
    EXPECT_EQ(d.texts(), (QStringList{"A", "one", "two"}));
    EXPECT_EQ(d.dock.windowTitle(), QStringLiteral("T"));
    QListWidgetItem *folder = d.entry(QStringLiteral("A"));
    QListWidgetItem *item = d.entry(QStringLiteral("one"));
    EXPECT_EQ(folder->data(vGalleryWidget::ItemKindRole).toInt(), 2);
    EXPECT_EQ(objectById(folder->data(vGalleryWidget::ObjectIdRole).toUInt()), d.a);
    EXPECT_EQ(item->data(vGalleryWidget::ItemKindRole).toInt(), 3);
    EXPECT_EQ(objectById(item->data(vGalleryWidget::ObjectIdRole).toUInt()), G(d.top)->items()[0]);
    EXPECT_FALSE(folder->flags() & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(item->flags() & Qt::ItemIsDragEnabled);

    d.doubleClick(folder);
    EXPECT_EQ(d.texts(), (QStringList{"T", "B", "in A"}));
    EXPECT_EQ(d.list->item(0)->data(vGalleryWidget::ItemKindRole).toInt(), 1);
    EXPECT_FALSE(d.list->item(0)->flags() & Qt::ItemIsDragEnabled);
    EXPECT_EQ(d.dock.windowTitle(), QStringLiteral("T -> A"));
    d.doubleClick(d.entry(QStringLiteral("B")));
    EXPECT_EQ(d.dock.windowTitle(), QStringLiteral("T -> A -> B"));
    EXPECT_EQ(d.texts(), (QStringList{"A"}));
    d.doubleClick(d.list->item(0));
    d.doubleClick(d.list->item(0));
    EXPECT_EQ(d.widget->currentGallery(), d.top);
    EXPECT_EQ(d.texts(), (QStringList{"A", "one", "two"}));
}

// The preview on a white rounded card with a 20-pixel margin on transparent.
TEST(GalleryWidget, ItemIconIsThePreviewOnAWhiteCard)
{
    GalleryDock d;
    const QImage icon =
        d.entry(QStringLiteral("one"))->icon().pixmap(QSize(200, 120)).toImage().convertToFormat(
            QImage::Format_ARGB32);
    icon.save(testArtifactPath(QStringLiteral("galleries"), QStringLiteral("item-icon.png")));
    ASSERT_EQ(icon.size(), QSize(200, 120));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(icon.pixel(10, 60), qRgb(255, 255, 255));
    EXPECT_EQ(icon.pixel(100, 10), qRgb(255, 255, 255));
    EXPECT_EQ(icon.pixel(100, 60), qRgb(255, 0, 0));
    EXPECT_EQ(icon.pixel(22, 22), qRgb(255, 0, 0));
}

// A gallery file written without previews (as New Gallery writes one): each item read from it,
// a free mesh never rendered as well as a strokes group, gets its preview in the list, 256 pixels
// high, and the dock's save writes it into the file.
TEST(GalleryWidget, ItemsReadWithoutPreviewsGetThemAndTheSaveWritesThem)
{
    registerPresetKinds();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bare.glrx"));
    {
        const vxGraphics written(new StrokesGalleryData(QStringLiteral("Bare")));
        G(written)->addItem(meshItem(QStringLiteral("mesh"), QColor()));
        const vxGraphics group = StrokesGroupData::create();
        group->caption = QStringLiteral("group");
        G(written)->addItem(group);
        XmlIoContext context;
        StrokesGalleryData::setNewFileOptions(context);
        ASSERT_TRUE(G(written)->writeFile(path, &context));
        written->dispose();
    }
    vxGraphics read = StrokesGalleryData::create();
    ASSERT_TRUE(StrokesGalleryData::readFile(read, path));
    ASSERT_EQ(G(read)->items().size(), 2);
    for (const vxGraphics &item : G(read)->items())
        ASSERT_FALSE(item.as<GraphicsBaseData>()->cachedPreviewIcon()) << qPrintable(item->caption);

    QDockWidget dock;
    auto *widget = new vGalleryWidget(read, &dock);
    dock.setWidget(widget);
    for (const vxGraphics &item : G(read)->items()) {
        const vxGraphics preview = item.as<GraphicsBaseData>()->cachedPreviewIcon();
        ASSERT_TRUE(isPictData(preview)) << qPrintable(item->caption);
        EXPECT_EQ(PictData::image(preview).height(), 256) << qPrintable(item->caption);
    }
    emit vEnvironment::instance()->galleryChanged(read);
    ASSERT_TRUE(widget->flushPendingSave());
    delete widget;
    read->dispose();

    vxGraphics again = StrokesGalleryData::create();
    ASSERT_TRUE(StrokesGalleryData::readFile(again, path));
    ASSERT_EQ(G(again)->items().size(), 2);
    for (const vxGraphics &item : G(again)->items()) {
        const vxGraphics preview = item.as<GraphicsBaseData>()->cachedPreviewIcon();
        ASSERT_TRUE(isPictData(preview)) << qPrintable(item->caption);
        EXPECT_EQ(PictData::image(preview).height(), 256) << qPrintable(item->caption);
    }
    again->dispose();
}

// A refill shows a preview changed since the last fill, not the card framed before; a preview
// larger than any icon the list can show is framed on a card of the slider's reach, alike.
TEST(GalleryWidget, ARefillFramesAChangedPreviewWithinTheSliderReach)
{
    GalleryDock d;
    QImage large(1020, 612, QImage::Format_ARGB32);
    large.fill(Qt::green);
    const vxGraphics one = G(d.top)->items().at(0);
    one.as<GraphicsBaseData>()->setPreviewIcon(PictData::create(large, 1.0, 1.0));
    d.widget->fillList();

    const int reach = std::max(255, d.widget->findChild<QSlider *>(
                                        QStringLiteral("itemSizeSlider"))->maximum());
    const QIcon icon = d.entry(QStringLiteral("one"))->icon();
    const QSize card = icon.actualSize(QSize(4000, 4000));
    ASSERT_EQ(card.width(), std::min(1020, reach));
    EXPECT_NEAR(card.height(), card.width() * 0.6, 1);
    const QImage shown = icon.pixmap(card).toImage().convertToFormat(QImage::Format_ARGB32);
    const double s = card.width() / 1020.0;
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(shown.pixel(int(10 * s), card.height() / 2), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(card.width() / 2, card.height() / 2), qRgb(0, 255, 0));
    // The unchanged item keeps its own picture.
    const QImage two = d.entry(QStringLiteral("two"))->icon().pixmap(QSize(200, 120)).toImage();
    EXPECT_EQ(QColor(two.pixel(100, 60)).rgb(), qRgb(0, 0, 255));
}

// What the list paints: each item's preview on its white card, framed at the size the list shows
// it (a 200 x 120 preview at icon size 100: a 100 x 60 card, the preview inside its 10-pixel
// margin), and a selected item still shows its own preview.
TEST(GalleryWidget, TheListPaintsEachPreviewOnItsCardAtTheShownSize)
{
    GalleryDock d;
    d.list->setIconSize(QSize(100, 100));
    d.list->setCurrentItem(d.entry(QStringLiteral("two")));
    QTest::qWait(50);
    const QImage shown =
        d.list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.save(testArtifactPath(QStringLiteral("galleries"), QStringLiteral("list-cards.png")));
    ASSERT_EQ(shown.devicePixelRatio(), 1.0);
    // The box of the item's pixels in its own colour, within the item's cell.
    const auto box = [&shown](const QRect &cell, auto inColour) {
        QRect found;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                if (shown.valid(x, y) && inColour(QColor(shown.pixel(x, y))))
                    found |= QRect(x, y, 1, 1);
            }
        }
        return found;
    };
    const QRect red = box(d.list->visualItemRect(d.entry(QStringLiteral("one"))),
                          [](const QColor &c) { return c.rgb() == qRgb(255, 0, 0); });
    ASSERT_FALSE(red.isEmpty());
    EXPECT_NEAR(red.width(), 80, 2);
    EXPECT_NEAR(red.height(), 40, 2);
    for (const QPoint &margin : {QPoint(red.left() - 5, red.center().y()),
                                 QPoint(red.center().x(), red.top() - 5),
                                 QPoint(red.right() + 5, red.center().y())}) {
        EXPECT_EQ(QColor(shown.pixel(margin)).rgb(), qRgb(255, 255, 255))
            << margin.x() << ", " << margin.y();
    }
    // Beyond the card the list shows through.
    EXPECT_NE(QColor(shown.pixel(red.left() - 15, red.center().y())).rgb(), qRgb(255, 255, 255));
    const QRect blue = box(d.list->visualItemRect(d.entry(QStringLiteral("two"))),
                           [](const QColor &c) {
                               return c.blue() > 150 && c.red() < 100 && c.green() < 100;
                           });
    EXPECT_NEAR(blue.width(), 80, 2);
    EXPECT_NEAR(blue.height(), 40, 2);
}

TEST(GalleryWidget, RenamesChangeTitleOrCaptionAndUnchangedTextNothing)
{
    GalleryDock d;
    auto rename = [&d](const QString &from, const QString &to) {
        // Let a refill made by the last rename lay its entries out first.
        QTest::qWait(50);
        QListWidgetItem *item = d.entry(from);
        ASSERT_NE(item, nullptr);
        d.list->setCurrentItem(item);
        d.list->editItem(item);
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : d.list->viewport()->findChildren<QLineEdit *>()) {
            if (e->isVisible())
                editor = e;
        }
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, to);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    rename(QStringLiteral("A"), QStringLiteral("A"));
    EXPECT_FALSE(d.widget->savePending());
    rename(QStringLiteral("A"), QStringLiteral("Sky"));
    EXPECT_EQ(G(d.a)->title(), QStringLiteral("Sky"));
    EXPECT_TRUE(d.widget->savePending());
    rename(QStringLiteral("two"), QStringLiteral("Waves"));
    EXPECT_EQ(G(d.top)->items()[1]->caption, QStringLiteral("Waves"));
    EXPECT_EQ(d.texts(), (QStringList{"Sky", "one", "Waves"}));
}

// An entry carries its object as a registered id: one that names an object of another kind (a
// folder entry naming an item, an item entry naming a folder) or nothing at all is ignored by a
// click, the Delete key and a double click.
TEST(GalleryWidget, AnEntryWhoseIdNamesAnotherKindIsIgnored)
{
    GalleryDock d;
    Answers answers;
    const KeptDefaultStrokes hubStrokes;
    const vxGraphics strokes = meshItem(QStringLiteral("default"));
    vEnvironment::instance()->setDefaultStrokes(strokes);
    const struct
    {
        const char *entry;
        quint32 id;
    } cases[] = {
        {"A", registerObject(G(d.top)->items()[0])},
        {"one", registerObject(d.a)},
        {"two", 0x7ffffff0u},
    };
    for (const auto &c : cases) {
        QListWidgetItem *entry = d.entry(QString::fromLatin1(c.entry));
        ASSERT_NE(entry, nullptr) << c.entry;
        {
            const QSignalBlocker blocker(d.list);
            entry->setData(vGalleryWidget::ObjectIdRole, c.id);
        }
        d.click(entry);
        EXPECT_FALSE(d.widget->selectedObject()) << c.entry;
        QTest::keyClick(d.list, Qt::Key_Delete);
        // Had the Delete key refilled the list, the entry would be gone.
        ASSERT_EQ(d.entry(QString::fromLatin1(c.entry)), entry) << c.entry;
        d.doubleClick(entry);
        EXPECT_EQ(d.widget->currentGallery(), d.top) << c.entry;
        EXPECT_EQ(vEnvironment::instance()->defaultStrokes(), strokes) << c.entry;
        EXPECT_EQ(G(d.top)->galleries().size(), 1) << c.entry;
        EXPECT_EQ(G(d.top)->items().size(), 2) << c.entry;
        EXPECT_TRUE(answers.questions.isEmpty()) << c.entry;
        EXPECT_FALSE(d.widget->savePending()) << c.entry;
    }
}

// What the gallery lets go is nobody's: a removed folder goes with its items, a removed item with
// its templates (the list's registry keeps only the item's own object, as it keeps every entry's).
TEST(GalleryWidget, RemovingAsksOnlyForFoldersAndTheDeleteKeyRemovesToo)
{
    GalleryDock d;
    Answers answers;
    const auto objectsOf = [](const std::function<vxGraphics()> &make) {
        const int before = GraphicsData::liveCount();
        const vxGraphics made = make();
        const int count = GraphicsData::liveCount() - before;
        made->dispose();
        return count;
    };
    const int itemObjects = objectsOf([] { return meshItem(QStringLiteral("counted")); });
    const int templateObjects = objectsOf([] { return LinearStrokesTemplateData::create(); });
    ASSERT_GT(itemObjects, templateObjects);

    QToolButton *remove = d.widget->findChild<QToolButton *>(QStringLiteral("removeSelected"));
    EXPECT_FALSE(remove->isEnabled());
    d.click(d.entry(QStringLiteral("A")));
    EXPECT_EQ(d.widget->selectedObject(), d.a);
    answers.yes = false;
    QTest::keyClick(d.list, Qt::Key_Delete);
    EXPECT_EQ(answers.questions, (QStringList{"Confirmation: Remove Folder ?"}));
    EXPECT_EQ(G(d.top)->galleries().size(), 1);
    answers.yes = true;
    int before = GraphicsData::liveCount();
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(G(d.top)->galleries().isEmpty());
    EXPECT_EQ(d.texts(), (QStringList{"one", "two"}));
    EXPECT_GE(before - GraphicsData::liveCount(), itemObjects);
    EXPECT_FALSE(d.widget->selectedObject());
    EXPECT_FALSE(remove->isEnabled());

    d.click(d.entry(QStringLiteral("one")));
    before = GraphicsData::liveCount();
    QTest::keyClick(d.list, Qt::Key_Delete);
    EXPECT_EQ(answers.questions.size(), 2);
    EXPECT_EQ(d.texts(), (QStringList{"two"}));
    EXPECT_GE(before - GraphicsData::liveCount(), templateObjects);
    EXPECT_TRUE(d.widget->savePending());
}

TEST(GalleryWidget, AddedFolderTakesTheNameAsGiven)
{
    GalleryDock d;
    Answers answers;
    answers.folderName = QStringLiteral(" new ");
    QTest::mouseClick(d.widget->findChild<QToolButton *>(QStringLiteral("addFolder")),
                      Qt::LeftButton);
    ASSERT_EQ(G(d.top)->galleries().size(), 2);
    const vxGraphics added = G(d.top)->galleries()[1];
    EXPECT_EQ(G(added)->title(), QStringLiteral(" new "));
    EXPECT_EQ(G(added)->parentGallery(), d.top);
    EXPECT_EQ(d.texts(), (QStringList{"A", " new ", "one", "two"}));
}

TEST(GalleryWidget, IconSizeSetting)
{
    const struct
    {
        QVariant stored;
        int shown;
        QVariant after;
    } cases[] = {{QVariant(), 50, 50}, {80, 80, 80}, {300, 255, 255}, {10, 25, 25}};
    for (const auto &c : cases) {
        {
            QSettings store = interfaceStore();
            if (c.stored.isValid())
                store.setValue(QStringLiteral("gallery_item_size"), c.stored);
            else
                store.remove(QStringLiteral("gallery_item_size"));
        }
        GalleryDock d;
        EXPECT_EQ(d.list->iconSize(), QSize(c.shown, c.shown)) << c.stored.toInt();
        EXPECT_EQ(interfaceStore().value(QStringLiteral("gallery_item_size")), c.after)
            << c.stored.toInt();
        d.widget->findChild<QSlider *>(QStringLiteral("itemSizeSlider"))->setValue(60);
        EXPECT_EQ(d.list->iconSize(), QSize(60, 60));
        EXPECT_EQ(interfaceStore().value(QStringLiteral("gallery_item_size")).toInt(), 60);
    }
}

// Three changes 300 ms apart are written once, no sooner than 1300 ms after the last.
TEST(GalleryWidget, ABurstOfChangesIsSavedOnceAfterTheLast)
{
    GalleryDock d;
    FileWrites writes(d.path);
    ASSERT_TRUE(writes.watching());
    qint64 lastChange = 0;
    for (const char *caption : {"x", "y", "z"}) {
        G(d.top)->addItem(meshItem(QString::fromLatin1(caption)));
        lastChange = writes.clock.elapsed();
        emit vEnvironment::instance()->galleryChanged(d.top);
        QTest::qWait(300);
    }
    EXPECT_TRUE(d.widget->savePending());
    EXPECT_TRUE(writes.seen().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&writes] { return !writes.seen().isEmpty(); }, 10000));
    // Time for a second write to show, had the burst armed more than one.
    QTest::qWait(1500);
    const QList<qint64> seen = writes.seen();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_GE(seen[0] - lastChange, vGalleryWidget::SaveDelayMs);
    EXPECT_FALSE(d.widget->savePending());
    vxGraphics read = StrokesGalleryData::create();
    ASSERT_TRUE(StrokesGalleryData::readFile(read, d.path));
    EXPECT_EQ(G(read)->items().size(), 5);
    // Previews made for the list travel in the file.
    EXPECT_TRUE(G(read)->items()[4].as<GraphicsBaseData>()->cachedPreviewIcon());
    read->dispose();

    // A change of another gallery is not this widget's.
    const vxGraphics other(new StrokesGalleryData(QStringLiteral("other")));
    emit vEnvironment::instance()->galleryChanged(other);
    EXPECT_FALSE(d.widget->savePending());
    QTest::qWait(vGalleryWidget::SaveDelayMs + 200);
    EXPECT_EQ(writes.seen().size(), 1);
}

// A change still waiting for its save when the program closes, or when the widget goes, is
// written then: otherwise the last 1.3 s of changes would be lost.
TEST(GalleryWidget, APendingSaveIsWrittenWhenTheProgramClosesOrTheWidgetGoes)
{
    const struct
    {
        const char *name;
        std::function<void(vGalleryWidget *&)> end;
    } cases[] = {
        {"program closes",
         [](vGalleryWidget *&) { emit vEnvironment::instance()->applicationClosed(); }},
        {"widget goes",
         [](vGalleryWidget *&widget) {
             delete widget;
             widget = nullptr;
         }},
    };
    for (const auto &c : cases) {
        GalleryDock d;
        G(d.top)->addItem(meshItem(QStringLiteral("last")));
        emit vEnvironment::instance()->galleryChanged(d.top);
        ASSERT_TRUE(d.widget->savePending()) << c.name;
        c.end(d.widget);
        if (d.widget) {
            EXPECT_FALSE(d.widget->savePending()) << c.name;
        }
        vxGraphics read = StrokesGalleryData::create();
        ASSERT_TRUE(StrokesGalleryData::readFile(read, d.path)) << c.name;
        ASSERT_EQ(G(read)->items().size(), 3) << c.name;
        EXPECT_EQ(G(read)->items()[2]->caption, QStringLiteral("last")) << c.name;
        read->dispose();
    }
}

// The gallery's folder is swapped for a regular file of its name while the saves fail.
TEST(GalleryWidget, AFailedSaveIsToldOnceKeepsTheChangeAndIsRetried)
{
    GalleryDock d;
    Answers answers;
    const QString folder = d.dir.filePath(QStringLiteral("g"));
    const QString away = d.dir.filePath(QStringLiteral("g.away"));
    const QByteArray before = d.fileBytes();
    ASSERT_TRUE(QDir().rename(folder, away));
    ASSERT_TRUE(writeBytes(folder, "in the way"));
    for (int i = 0; i < 2; ++i) {
        G(d.top)->addItem(meshItem(QStringLiteral("kept %1").arg(i)));
        emit vEnvironment::instance()->galleryChanged(d.top);
        EXPECT_FALSE(d.widget->flushPendingSave());
    }
    EXPECT_EQ(answers.warnings.size(), 1);
    EXPECT_TRUE(answers.warnings.value(0).contains(d.path));
    EXPECT_EQ(G(d.top)->items().size(), 4);
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(away, folder));
    EXPECT_EQ(d.fileBytes(), before);

    emit vEnvironment::instance()->galleryChanged(d.top);
    EXPECT_TRUE(d.widget->flushPendingSave());
    vxGraphics read = StrokesGalleryData::create();
    ASSERT_TRUE(StrokesGalleryData::readFile(read, d.path));
    EXPECT_EQ(G(read)->items().size(), 4);
    read->dispose();
}

// With no canvas selection the item becomes the default strokes as a copy: later edits of the
// default strokes stay out of the gallery.
TEST(GalleryWidget, DoubleClickWithNothingSelectedMakesACopyTheDefaultStrokes)
{
    GalleryDock d;
    const KeptDefaultStrokes hubStrokes;
    const vxGraphics item = G(d.top)->items()[0];
    d.doubleClick(d.entry(QStringLiteral("one")));
    const vxGraphics strokes = vEnvironment::instance()->defaultStrokes();
    ASSERT_TRUE(strokes);
    EXPECT_NE(strokes, item);
    EXPECT_EQ(strokes->caption, QStringLiteral("one"));
    EXPECT_EQ(strokes->classId(), item->classId());
    strokes->caption = QStringLiteral("edited");
    EXPECT_EQ(item->caption, QStringLiteral("one"));
    EXPECT_FALSE(d.widget->savePending());
}

TEST(GalleryWidget, ReplacingTheObjectWritesThePendingSaveFirst)
{
    GalleryDock d;
    G(d.top)->addItem(meshItem(QStringLiteral("pending")));
    emit vEnvironment::instance()->galleryChanged(d.top);
    vxGraphics read = StrokesGalleryData::create();
    ASSERT_TRUE(StrokesGalleryData::readFile(read, d.path));
    EXPECT_EQ(G(read)->items().size(), 2);
    d.widget->replaceRootGallery(read);
    EXPECT_EQ(d.widget->rootGallery(), read);
    EXPECT_FALSE(d.widget->savePending());
    vxGraphics again = StrokesGalleryData::create();
    ASSERT_TRUE(StrokesGalleryData::readFile(again, d.path));
    EXPECT_EQ(G(again)->items().size(), 3);
    again->dispose();
    read->dispose();
}

} // namespace GalleryWidgetTestFile
