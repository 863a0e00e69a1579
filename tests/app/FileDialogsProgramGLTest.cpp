// The file dialogs of the real program as a user meets them, on a display of its own with a
// window manager, driven with xdotool: a name typed without a suffix is saved with the project's
// suffix, and Open lists the project files of a folder.

#include "tests/app/PlainProject.h"
#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace FileDialogsProgramGLTestFile {

TEST(FileDialogsProgram, SaveAsAddsTheSuffixAndOpenListsTheProjectFiles)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir folder(home.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("out")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral("listed")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral("emptyy")));
    const QString projectName = QStringLiteral("listedprojectwithalongname.kvrx");
    // An older kind of project file: Save asks where to save it as a current one.
    ASSERT_TRUE(writePlainProject(folder.filePath(QStringLiteral("start.tzpx"))));
    ASSERT_TRUE(writePlainProject(folder.filePath(QStringLiteral("listed/") + projectName)));

    PrivateDisplay screen;
    DisplayedProgram run(screen);
    START_ROAD(screen, run,
               road::Launch(home.path(), {folder.filePath(QStringLiteral("start.tzpx"))}));
    const QString window = run.waitForWindow(QStringLiteral("start"), 60000);
    ASSERT_FALSE(window.isEmpty()) << run.standardError().toStdString();

    run.keysTo(window, {QStringLiteral("ctrl+s")});
    const QString saveDialog = run.waitForWindow(QStringLiteral("^Save Project$"));
    ASSERT_FALSE(saveDialog.isEmpty());
    run.typeTo(saveDialog, folder.filePath(QStringLiteral("out/astro")));
    run.keysTo(saveDialog, {QStringLiteral("Return")});
    const QString saved = folder.filePath(QStringLiteral("out/astro.kvrx"));
    EXPECT_TRUE(pollFor([&] { return QFileInfo(saved).size() > 0; }, 30000));
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("out"))).entryList(QDir::Files),
              QStringList({QStringLiteral("astro.kvrx")}));
    EXPECT_TRUE(pollFor(
        [&] { return run.windowName(window).contains(QStringLiteral("astro")); }, 20000))
        << run.windowName(window).toStdString();

    // Open: the dialog shows a folder whose only entry is a project, then an empty folder of a
    // name as long. Listed, the project's row makes the two pictures differ in far more pixels
    // than the two folder names do.
    run.keysTo(window, {QStringLiteral("ctrl+o")});
    const QString openDialog = run.waitForWindow(QStringLiteral("^Open$"));
    ASSERT_FALSE(openDialog.isEmpty());
    const auto showFolder = [&](const QString &name) {
        run.keysTo(openDialog, {QStringLiteral("ctrl+a")});
        run.typeTo(openDialog, folder.filePath(name));
        run.keysTo(openDialog, {QStringLiteral("Return")});
        QImage shown;
        // The folder is read on a thread of the dialog: the picture settles once it is in.
        QImage previous;
        pollFor(
            [&] {
                shown = run.grabScreen().copy(run.windowGeometry(openDialog));
                const bool settled = !shown.isNull() && shown == previous;
                previous = shown;
                return settled;
            },
            10000);
        return shown;
    };
    const QImage listed = showFolder(QStringLiteral("listed"));
    const QImage empty = showFolder(QStringLiteral("emptyy"));
    const QString artifacts = QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/app");
    QDir().mkpath(artifacts);
    listed.save(artifacts + QStringLiteral("/program-open-listed.png"));
    empty.save(artifacts + QStringLiteral("/program-open-empty.png"));
    ASSERT_EQ(listed.size(), empty.size());
    int differing = 0;
    for (int y = 0; y < listed.height(); ++y)
        for (int x = 0; x < listed.width(); ++x)
            differing += listed.pixel(x, y) != empty.pixel(x, y);
    EXPECT_GT(differing, 600) << "the project's row is not listed";

    // And the listed project opens.
    run.keysTo(openDialog, {QStringLiteral("ctrl+a")});
    run.typeTo(openDialog, folder.filePath(QStringLiteral("listed/") + projectName));
    run.keysTo(openDialog, {QStringLiteral("Return")});
    EXPECT_TRUE(pollFor(
        [&] { return run.windowName(window).contains(QStringLiteral("listedprojectwith")); },
        30000))
        << run.windowName(window).toStdString();
}

} // namespace FileDialogsProgramGLTestFile
