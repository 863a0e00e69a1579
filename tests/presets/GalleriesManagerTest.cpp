// The galleries manager with a real main window: docks and actions per gallery, re-opening a
// registered gallery, the open-galleries list, the Add to Gallery menu and refused creations.
// Each test runs in a process of its own, so the process-wide registry starts empty.

#include "PanelFixtures.h"

#include "meshes/FreeMeshData.h"
#include "model/XmlIoContext.h"
#include "model/vEnvironment.h"
#include "presets/StrokesGalleryData.h"
#include "presets/vGalleriesManager.h"
#include "presets/vGalleryWidget.h"
#include "qmlbridge/ObjectRegistry.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

StrokesGalleryData *G(const vxGraphics &g)
{
    return StrokesGalleryData::of(g);
}

vGalleriesManager *manager()
{
    return vGalleriesManager::instance();
}

struct Window
{
    Window()
    {
        registerPresetKinds();
        window.resize(800, 600);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QMainWindow window;
    QTemporaryDir dir;
};

QStringList actionTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->menu() ? QStringLiteral("[%1]").arg(a->text()) : a->text());
    return out;
}

} // namespace

TEST(GalleriesManager, ANewGalleryGetsAFloatingDockAndACheckedAction)
{
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("Mine.glrx"));
    const vxGraphics gallery = manager()->createGallery(QStringLiteral("Mine"), path);
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(G(gallery)->fileName(), path);
    manager()->showGallery(gallery, true, true, &w.window);
    const QUuid id = G(gallery)->galleryId();
    QDockWidget *dock = manager()->dock(id);
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dock));
    EXPECT_TRUE(dock->isFloating());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Gallery - Mine"));
    QAction *action = manager()->action(id);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(action->text(), QStringLiteral("Gallery - Mine"));
    EXPECT_EQ(objectById(action->data().toUInt()), gallery);
    QMenu *galleries = manager()->galleriesMenu(&w.window);
    EXPECT_EQ(galleries->title(), QStringLiteral("Galleries"));
    EXPECT_TRUE(galleries->actions().contains(action));

    // Closing the dock unchecks its action; the action shows it again; all docks at once.
    dock->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(action->isChecked());
    action->trigger();
    EXPECT_TRUE(dock->isVisible());
    manager()->setDocksVisible(false);
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(action->isChecked());
    manager()->setDocksVisible(true);
    EXPECT_TRUE(dock->isVisible());
}

// One object per id: opening the gallery again keeps one dock and action, and the dock shows
// and saves the object now registered, so what is added to it reaches the file.
TEST(GalleriesManager, OpeningARegisteredGalleryAgainHandsTheDockTheObjectRead)
{
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("G.glrx"));
    const vxGraphics first = manager()->createGallery(QStringLiteral("G"), path);
    manager()->showGallery(first, true, true, &w.window);
    const QUuid id = G(first)->galleryId();
    QDockWidget *dock = manager()->dock(id);
    dock->hide();

    vxGraphics second = StrokesGalleryData::create();
    ASSERT_TRUE(manager()->openGallery(path, second));
    manager()->showGallery(second, true, true, &w.window);
    EXPECT_NE(second, first);
    EXPECT_EQ(manager()->gallery(id), second);
    EXPECT_EQ(manager()->dock(id), dock);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(manager()->galleriesMenu(&w.window)->actions().size(), 1);
    auto *shown = qobject_cast<vGalleryWidget *>(dock->widget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->rootGallery(), second);

    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 50, 50));
    mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
    G(second)->addItem(mesh);
    emit vEnvironment::instance()->galleryChanged(second);
    EXPECT_TRUE(shown->flushPendingSave());
    vxGraphics read = StrokesGalleryData::create();
    ASSERT_TRUE(StrokesGalleryData::readFile(read, path));
    EXPECT_EQ(G(read)->items().size(), 1);
    read->dispose();
}

// The registry owns what it holds: the object a gallery opened again replaces, with the items
// and folders that hold it and each other by their links, is freed, so opening a file again and
// again keeps one tree alive.
TEST(GalleriesManager, OpeningAGalleryAgainFreesTheObjectItReplaces)
{
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("again.glrx"));
    {
        const vxGraphics top(new StrokesGalleryData(QStringLiteral("again")));
        const vxGraphics folder(new StrokesGalleryData(QStringLiteral("folder"), top));
        G(top)->addGallery(folder);
        const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 50, 50));
        mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        G(folder)->addItem(mesh);
        XmlIoContext context;
        ASSERT_TRUE(G(top)->writeFile(path, &context));
        top->dispose();
    }
    const auto open = [&path] {
        vxGraphics gallery = StrokesGalleryData::create();
        return manager()->openGallery(path, gallery) && G(gallery)->galleries().size() == 1;
    };
    ASSERT_TRUE(open());
    const int once = GraphicsData::liveCount();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(open());
        EXPECT_EQ(GraphicsData::liveCount(), once) << i;
    }
}

TEST(GalleriesManager, TheListSkipsDeletedFilesAndIsReadableAsIni)
{
    Window w;
    const QString kept = w.dir.filePath(QStringLiteral("kept.glrx"));
    const QString gone = w.dir.filePath(QStringLiteral("gone.glrx"));
    manager()->showGallery(manager()->createGallery(QStringLiteral("kept"), kept), false, true,
                           &w.window);
    ASSERT_TRUE(manager()->createGallery(QStringLiteral("gone"), gone));
    ASSERT_TRUE(QFile::remove(gone));
    const QString ini = w.dir.filePath(QStringLiteral("list.ini"));
    {
        QSettings settings(ini, QSettings::IniFormat);
        manager()->saveGalleriesList(&settings);
    }
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser,sys\n"
                                 "c=configparser.ConfigParser()\n"
                                 "c.read(sys.argv[1])\n"
                                 "g=c['galleries']\n"
                                 "print(g['size'])\n"
                                 "print(g['1\\\\gallery_file_name'])\n"
                                 "print(g['1\\\\visible'])\n"
                                 "print('2\\\\gallery_file_name' in g)\n"),
                  ini});
    ASSERT_TRUE(python.waitForFinished(20000));
    const QStringList lines =
        QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4) << python.readAllStandardError().constData();
    EXPECT_EQ(lines[0], QStringLiteral("1"));
    EXPECT_EQ(lines[1], kept);
    EXPECT_EQ(lines[2], QStringLiteral("true"));
    EXPECT_EQ(lines[3], QStringLiteral("False"));
}

TEST(GalleriesManager, AddToGalleryMenuHeadsFoldersWithAddHere)
{
    Window w;
    const vxGraphics plain =
        manager()->createGallery(QStringLiteral("Plain"), w.dir.filePath(QStringLiteral("p.glrx")));
    const vxGraphics nested =
        manager()->createGallery(QStringLiteral("Nested"), w.dir.filePath(QStringLiteral("n.glrx")));
    const vxGraphics folder(new StrokesGalleryData(QStringLiteral("F"), nested));
    G(nested)->addGallery(folder);
    const vxGraphics deeper(new StrokesGalleryData(QStringLiteral("D"), folder));
    G(folder)->addGallery(deeper);
    G(nested)->addGallery(vxGraphics(new StrokesGalleryData(QStringLiteral("Leaf"), nested)));

    QMenu menu;
    manager()->fillAddToGalleryMenu(&menu);
    // Registered galleries come in id order (other tests of this process may have left theirs).
    QStringList ours;
    QMenu *sub = nullptr;
    for (QAction *a : menu.actions()) {
        if (a->text() == QLatin1String("Plain") && !a->menu()) {
            ours << a->text();
            EXPECT_EQ(objectById(a->data().toUInt()), plain);
        } else if (a->text() == QLatin1String("Nested") && a->menu()) {
            ours << QStringLiteral("[Nested]");
            sub = a->menu();
        }
    }
    const bool plainFirst = G(plain)->galleryId() < G(nested)->galleryId();
    EXPECT_EQ(ours, plainFirst ? (QStringList{"Plain", "[Nested]"})
                               : (QStringList{"[Nested]", "Plain"}));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(actionTexts(sub), (QStringList{"Add here", "[F]", "Leaf"}));
    EXPECT_EQ(objectById(sub->actions()[0]->data().toUInt()), nested);
    QMenu *f = sub->actions()[1]->menu();
    EXPECT_EQ(actionTexts(f), (QStringList{"Add here", "D"}));
    EXPECT_EQ(objectById(f->actions()[1]->data().toUInt()), deeper);
}

TEST(GalleriesManager, CreationThatCannotWriteRegistersNothing)
{
    Window w;
    // A path below a regular file cannot be written, whoever runs the test.
    const QString blocker = w.dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(writeBytes(blocker, "x"));
    const QString unwritable = blocker + QStringLiteral("/x.glrx");
    QString error;
    EXPECT_FALSE(manager()->createGallery(QStringLiteral("x"), unwritable, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Can't create gallery file %1: ").arg(unwritable)))
        << qPrintable(error);
    EXPECT_FALSE(manager()->galleryAtPath(unwritable));
}

// New Gallery on the file of the gallery shown in a dock, with the overwrite answered Yes: the
// old gallery's dock and menu entry go, even with an edit still waiting to be saved, and the file
// holds the new gallery.
TEST(GalleriesManager, ANewGalleryOverAnOpenGallerysFileClosesItsDock)
{
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("open.glrx"));
    const vxGraphics old = manager()->createGallery(QStringLiteral("Open"), path);
    ASSERT_TRUE(old);
    const QUuid oldId = G(old)->galleryId();
    manager()->showGallery(old, true, true, &w.window);
    QPointer<QDockWidget> oldDock = manager()->dock(oldId);
    ASSERT_TRUE(oldDock);
    // An edit whose save waits on the dock's timer.
    emit vEnvironment::instance()->galleryChanged(old);

    QString error;
    const vxGraphics made = manager()->createGallery(
        QStringLiteral("Again"), w.dir.path() + QStringLiteral("/./open.glrx"), &error);
    ASSERT_TRUE(made) << qPrintable(error);
    EXPECT_TRUE(oldDock.isNull());
    EXPECT_FALSE(manager()->gallery(oldId));
    EXPECT_FALSE(manager()->action(oldId));
    EXPECT_EQ(manager()->galleryAtPath(path), made);
    manager()->showGallery(made, true, true, &w.window);
    QStringList titles = actionTexts(manager()->galleriesMenu(&w.window));
    EXPECT_EQ(titles.size(), 1) << qPrintable(titles.join('|'));

    // Whatever the old dock left to do is done; the file holds the new gallery.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    vxGraphics read = StrokesGalleryData::create();
    ASSERT_TRUE(StrokesGalleryData::readFile(read, path));
    EXPECT_EQ(G(read)->title(), QStringLiteral("Again"));
    EXPECT_EQ(G(read)->galleryId(), G(made)->galleryId());
    read->dispose();
}

TEST(GalleriesManager, AFileThatFailsToOpenRegistersNothing)
{
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("bad.glrx"));
    writeBytes(path, "<Gallery type=\"16809985\"/>");
    vxGraphics placeholder = StrokesGalleryData::create();
    const vxGraphics before = placeholder;
    QString error;
    EXPECT_FALSE(manager()->openGallery(path, placeholder, &error));
    EXPECT_EQ(placeholder, before);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(manager()->galleryAtPath(path));
}
