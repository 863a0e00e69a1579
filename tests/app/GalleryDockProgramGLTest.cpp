// The galleries in the real program, on a display of their own with a window manager, driven
// with xdotool: a gallery file written without previews (as New Gallery writes one) opened with
// Open Gallery shows its item's card in the dock, and the dock's next save writes its 256-pixel
// preview; then New Gallery over that gallery's own file, answered Yes, closes its dock and
// writes the new gallery, which nothing of the old one writes over afterwards.

#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "presets/PresetKinds.h"
#include "presets/StrokesGalleryData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/PlainProject.h"
#include "tests/app/ProgramRoad.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#ifndef TESSARIN_EXECUTABLE
#define TESSARIN_EXECUTABLE TESSARIN_TEST_ARTIFACTS_DIR "/../tessarin"
#endif

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace GalleryDockProgramGLTestFile {

namespace {

StrokesGalleryData *G(const vxGraphics &g)
{
    return StrokesGalleryData::of(g);
}

// A form with lines 1 mm apart over a black picture, never rendered, in a gallery file written as
// New Gallery writes one: no preview.
bool writeGalleryWithoutPreviews(const QString &path, QUuid *id)
{
    const vxGraphics gallery(new StrokesGalleryData(QStringLiteral("Bare")));
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 200, 120));
    mesh->caption = QStringLiteral("Lines");
    QImage black(200, 120, QImage::Format_RGB32);
    black.fill(Qt::black);
    FreeMeshData::fromHandle(mesh)->setSourcePicture(PictData::create(black, 1.0, 1.0));
    const vxGraphics lines = LinearStrokesTemplateData::create();
    lines->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 1.0);
    FreeMeshData::fromHandle(mesh)->appendChild(lines);
    G(gallery)->addItem(mesh);
    XmlIoContext context;
    StrokesGalleryData::setNewFileOptions(context);
    const bool written = G(gallery)->writeFile(path, &context);
    *id = G(gallery)->galleryId();
    gallery->dispose();
    return written;
}

// What a gallery file holds, read as the program reads it.
struct GalleryFile
{
    explicit GalleryFile(const QString &path)
    {
        vxGraphics gallery = StrokesGalleryData::create();
        read = StrokesGalleryData::readFile(gallery, path);
        if (!read)
            return;
        id = G(gallery)->galleryId();
        title = G(gallery)->title();
        for (const vxGraphics &item : G(gallery)->items()) {
            ++items;
            const vxGraphics preview = item.as<GraphicsBaseData>()->cachedPreviewIcon();
            if (isPictData(preview))
                previewHeights << PictData::image(preview).height();
        }
        gallery->dispose();
    }
    bool read = false;
    QUuid id;
    QString title;
    int items = 0;
    QList<int> previewHeights;
};

// The box round the items' cards in the dock: its runs of white at least 20 pixels long.
QRect cardsIn(const QImage &dock)
{
    QRect box;
    for (int y = 0; y < dock.height(); ++y) {
        int run = 0;
        for (int x = 0; x <= dock.width(); ++x) {
            if (x < dock.width() && qGray(dock.pixel(x, y)) >= 250) {
                ++run;
                continue;
            }
            if (run >= 20)
                box |= QRect(x - run, y, run, 1);
            run = 0;
        }
    }
    return box;
}

} // namespace

TEST(GalleryDockProgram, OpenedBareGalleryShowsAndSavesPreviewsAndNewGalleryOverItReplacesIt)
{
    if (!road::canDrive(QStringLiteral(TESSARIN_EXECUTABLE)))
        GTEST_SKIP() << "the program, openbox or an X client the road calls is missing";
    registerPresetKinds();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir folder(home.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("galleries")));
    const QString galleryPath = folder.filePath(QStringLiteral("galleries/Bare.glrx"));
    QUuid oldId;
    ASSERT_TRUE(writeGalleryWithoutPreviews(galleryPath, &oldId));
    {
        const GalleryFile bare(galleryPath);
        ASSERT_TRUE(bare.read);
        ASSERT_EQ(bare.items, 1);
        ASSERT_TRUE(bare.previewHeights.isEmpty()) << "the file was written with a preview";
    }
    const QString project = folder.filePath(QStringLiteral("road.kvrx"));
    ASSERT_TRUE(writePlainProject(project));
    // New Gallery offers the folder a user chose last.
    {
        ASSERT_TRUE(folder.mkpath(QStringLiteral("config/tessarin_config")));
        QSettings store(
            folder.filePath(QStringLiteral("config/tessarin_config/gallery_config.conf")),
            QSettings::IniFormat);
        store.setValue(QStringLiteral("gallery_location"),
                       folder.filePath(QStringLiteral("galleries")));
    }

    PrivateDisplay display;
    ASSERT_TRUE(display.start(PrivateDisplay::WindowManager::Openbox));
    DisplayedProgram run(display);
    ASSERT_TRUE(run.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {project}));
    const QString window = run.waitForWindow(QStringLiteral("road"), 60000);
    ASSERT_FALSE(window.isEmpty()) << run.standardError().toStdString();
    ASSERT_TRUE(run.findMainWindow());
    const auto stderrText = [&] { return run.standardError().toStdString(); };

    // File › Open Gallery: its file dialog takes the path typed.
    run.keysTo(window, {QStringLiteral("ctrl+shift+o")});
    const QString openDialog = run.waitForWindow(QStringLiteral("^Open gallery$"));
    ASSERT_FALSE(openDialog.isEmpty()) << stderrText();
    run.typeTo(openDialog, galleryPath);
    ASSERT_TRUE(road::answerUntilClosed(run, openDialog, {QStringLiteral("Return")}))
        << stderrText();
    const QString oldDock = run.waitForWindow(QStringLiteral("^Gallery - Bare$"));
    if (oldDock.isEmpty())
        display.grab().save(
            testArtifactPath(QStringLiteral("roads"), QStringLiteral("gallery-not-opened.png")));
    ASSERT_FALSE(oldDock.isEmpty()) << "no dock for the gallery opened\n" << stderrText();

    // Its item shows a card. A form never rendered draws nothing of its own, so that the card is
    // a blank one whichever preview it frames: the file below tells which.
    QRect card;
    const bool shown = pollFor(
        [&] {
            card = cardsIn(road::grabWindow(run, oldDock));
            return card.width() >= 30 && card.height() >= 20;
        },
        30000);
    road::grabWindow(run, oldDock)
        .save(testArtifactPath(QStringLiteral("roads"), QStringLiteral("gallery-bare-dock.png")));
    EXPECT_TRUE(shown) << "card " << card.width() << "x" << card.height() << " at " << card.x()
                       << "," << card.y();

    // The dock's next save, after a folder is added with its "+" button (reached with Tab from
    // the list), writes the preview.
    const QRect dockPlace = run.windowGeometry(oldDock);
    run.click(dockPlace.topLeft() + QPoint(dockPlace.width() - 12, dockPlace.height() / 2));
    run.xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab")});
    run.xdotool({QStringLiteral("key"), QStringLiteral("space")});
    const QString folderDialog = road::waitForOtherWindow(run, {oldDock}, 20000);
    ASSERT_FALSE(folderDialog.isEmpty()) << "the + button asked for no folder name\n"
                                         << stderrText();
    run.typeTo(folderDialog, QStringLiteral("Inner"));
    ASSERT_TRUE(road::answerUntilClosed(run, folderDialog, {QStringLiteral("Return")}));
    GalleryFile saved(galleryPath);
    EXPECT_TRUE(pollFor(
        [&] {
            saved = GalleryFile(galleryPath);
            return saved.read && !saved.previewHeights.isEmpty();
        },
        20000))
        << "the dock saved no preview";
    EXPECT_EQ(saved.id, oldId);
    EXPECT_EQ(saved.previewHeights, QList<int>{256});

    // File › New Gallery named as the open one, in its folder: the overwrite is answered Yes.
    run.keysTo(window, {QStringLiteral("ctrl+shift+n")});
    const QString newDialog = road::waitForOtherWindow(run, {oldDock});
    ASSERT_FALSE(newDialog.isEmpty()) << stderrText();
    // The location comes first, then its button, then the name.
    run.keysTo(newDialog, {QStringLiteral("Tab"), QStringLiteral("Tab")});
    run.typeTo(newDialog, QStringLiteral("Bare"));
    ASSERT_TRUE(road::answerUntilClosed(run, newDialog, {QStringLiteral("Return")}))
        << stderrText();
    const QString question = road::waitForOtherWindow(run, {oldDock});
    ASSERT_FALSE(question.isEmpty()) << "no question about the existing file\n" << stderrText();
    EXPECT_TRUE(run.windowName(question).contains(QStringLiteral("already exsists")))
        << run.windowName(question).toStdString();
    ASSERT_TRUE(road::answerUntilClosed(run, question, {QStringLiteral("Return")}));

    // The old dock goes, the new gallery's comes, and the file is the new gallery: another id,
    // no items.
    EXPECT_TRUE(pollFor([&] { return !run.otherWindows().contains(oldDock); }, 20000))
        << "the old gallery's dock stayed";
    QString newDock;
    EXPECT_TRUE(pollFor(
        [&] {
            for (const QString &id : run.otherWindows()) {
                if (id != oldDock && run.windowName(id) == QLatin1String("Gallery - Bare"))
                    newDock = id;
            }
            return !newDock.isEmpty();
        },
        20000))
        << "no dock for the new gallery";
    if (!newDock.isEmpty()) {
        road::grabWindow(run, newDock)
            .save(
                testArtifactPath(QStringLiteral("roads"), QStringLiteral("gallery-new-dock.png")));
        EXPECT_TRUE(cardsIn(road::grabWindow(run, newDock)).isEmpty())
            << "the new gallery's dock shows the old gallery's card";
    }
    const GalleryFile replaced(galleryPath);
    ASSERT_TRUE(replaced.read);
    EXPECT_NE(replaced.id, oldId);
    EXPECT_EQ(replaced.items, 0);
    EXPECT_EQ(replaced.title, QStringLiteral("Bare"));

    // Closed from the window manager: the program ends and its last saves leave the new file.
    run.keysTo(window, {QStringLiteral("alt+F4")});
    ASSERT_TRUE(run.waitForExit(30000)) << stderrText();
    EXPECT_EQ(run.process.exitCode(), 0);
    const GalleryFile last(galleryPath);
    ASSERT_TRUE(last.read);
    EXPECT_EQ(last.id, replaced.id);
    EXPECT_EQ(last.items, 0);
}

} // namespace GalleryDockProgramGLTestFile
