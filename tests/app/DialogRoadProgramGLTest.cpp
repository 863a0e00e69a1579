// A road through the real program's dialogs as a user takes it, on a display of its own with a
// window manager: Save As, Open of a damaged file and its message box, Export to JPEG with its
// resolution dialog, the new-project wizard, then the window closed from the window manager. The
// program ends cleanly and prints nothing below a warning on the way, and no X error about a
// window that went away while a dialog closed; its output is kept beside the test's other files.

#include "tests/app/PlainProject.h"
#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace DialogRoadProgramGLTestFile {

namespace {

using road::waitForOtherWindow;

// Waits until the window is gone from the screen.
bool waitUntilClosed(const DisplayedProgram &program, const QString &id)
{
    return pollFor([&] { return !program.otherWindows().contains(id); }, 20000);
}

// The titles of the program's other windows, for a failure that finds one left open.
QString openWindowNames(const DisplayedProgram &program)
{
    QStringList names;
    for (const QString &id : program.otherWindows()) {
        const QRect at = program.windowGeometry(id);
        names << QStringLiteral("\"%1\" %2x%3+%4+%5")
                     .arg(program.windowName(id))
                     .arg(at.width())
                     .arg(at.height())
                     .arg(at.x())
                     .arg(at.y());
    }
    return names.join(QStringLiteral(", "));
}

// The screen as it was when a step failed, for a person to look at.
void keepScreen(const DisplayedProgram &program, const QString &fileName)
{
    program.grabScreen().save(testArtifactPath(QStringLiteral("app"), fileName));
}

} // namespace

TEST(DialogRoadProgram, DialogsOpenedAndClosedLeaveACleanEndAndNoChatter)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir folder(home.path());
    ASSERT_TRUE(writePlainProject(folder.filePath(QStringLiteral("road.tzpx"))));
    {
        QFile damaged(folder.filePath(QStringLiteral("damaged.kvrx")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("<Project version=\"2.0.1\"><model type=\"");
    }

    PrivateDisplay screen;
    DisplayedProgram run(screen);
    road::Launch launch(home.path(), {folder.filePath(QStringLiteral("road.tzpx"))});
    // Every line says its type and category, so that debug chatter can be told from warnings.
    launch.environment << QStringLiteral("QT_MESSAGE_PATTERN=%{type}|%{category}|%{message}")
                       << QStringLiteral("QT_LOGGING_RULES=");
    START_ROAD(screen, run, launch);
    const QString window = run.waitForWindow(QStringLiteral("road"), 60000);
    ASSERT_FALSE(window.isEmpty()) << run.standardError().toStdString();
    const auto stderrText = [&] { return run.standardError().toStdString(); };

    // Save As, asked by Save for a project of the older kind.
    run.keysTo(window, {QStringLiteral("ctrl+s")});
    const QString saveDialog = run.waitForWindow(QStringLiteral("^Save Project$"));
    ASSERT_FALSE(saveDialog.isEmpty()) << stderrText();
    run.typeTo(saveDialog, folder.filePath(QStringLiteral("saved")));
    run.keysTo(saveDialog, {QStringLiteral("Return")});
    EXPECT_TRUE(pollFor(
        [&] { return QFileInfo(folder.filePath(QStringLiteral("saved.kvrx"))).size() > 0; },
        30000));
    EXPECT_TRUE(pollFor(
        [&] { return run.windowName(window).contains(QStringLiteral("saved")); }, 20000));

    // Open of a damaged file: the dialog closes, a box says why, Return answers it.
    run.keysTo(window, {QStringLiteral("ctrl+o")});
    const QString openDialog = run.waitForWindow(QStringLiteral("^Open$"));
    ASSERT_FALSE(openDialog.isEmpty()) << stderrText();
    run.typeTo(openDialog, folder.filePath(QStringLiteral("damaged.kvrx")));
    run.keysTo(openDialog, {QStringLiteral("Return")});
    ASSERT_TRUE(waitUntilClosed(run, openDialog));
    const QString box = waitForOtherWindow(run, {});
    ASSERT_FALSE(box.isEmpty()) << "no box about the damaged file\n" << stderrText();
    ASSERT_TRUE(road::answerUntilClosed(run, box, {QStringLiteral("Return")})) << stderrText();

    // Export to JPEG: the file dialog, then the resolution dialog, then the work under the cover.
    run.keysTo(window, {QStringLiteral("ctrl+e")});
    const QString exportDialog = waitForOtherWindow(run, {});
    ASSERT_FALSE(exportDialog.isEmpty()) << stderrText();
    run.typeTo(exportDialog, folder.filePath(QStringLiteral("art.jpg")));
    run.keysTo(exportDialog, {QStringLiteral("Return")});
    const QString resolution = run.waitForWindow(QStringLiteral("^Export options$"));
    ASSERT_FALSE(resolution.isEmpty()) << stderrText();
    run.keysTo(resolution, {QStringLiteral("Return")});
    EXPECT_TRUE(pollFor(
        [&] { return QFileInfo(folder.filePath(QStringLiteral("art.jpg"))).size() > 0; }, 60000))
        << stderrText();
    // The cover stays until the work behind it ends, which a loaded machine stretches as it does
    // the writing of the file.
    if (!pollFor([&] { return run.otherWindows().isEmpty(); }, 60000)) {
        ADD_FAILURE() << "left open: " << openWindowNames(run).toStdString();
        keepScreen(run, QStringLiteral("dialog-road-left-open.png"));
    }

    // The new-project wizard, left with Escape; when the keyboard focus has landed in its presets
    // panel, that panel takes Escape for itself (it forgets the chosen preset), and the window
    // manager's close leaves the wizard instead.
    run.keysTo(window, {QStringLiteral("ctrl+n")});
    const QString wizard = waitForOtherWindow(run, {});
    ASSERT_FALSE(wizard.isEmpty()) << stderrText();
    run.keysTo(wizard, {QStringLiteral("Escape")});
    if (!pollFor([&] { return !run.otherWindows().contains(wizard); }, 5000))
        run.keysTo(wizard, {QStringLiteral("alt+F4")});
    ASSERT_TRUE(waitUntilClosed(run, wizard)) << stderrText();

    // Closed from the window manager (its Alt+F4 sends WM_DELETE_WINDOW): nothing is left to
    // save, so the program ends.
    run.keysTo(window, {QStringLiteral("alt+F4")});
    ASSERT_TRUE(run.waitForExit(30000)) << stderrText();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);

    const QString said = run.standardError();
    const QString artifacts = QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/app");
    QDir().mkpath(artifacts);
    {
        QFile log(artifacts + QStringLiteral("/dialog-road-stderr.txt"));
        if (log.open(QIODevice::WriteOnly))
            log.write(said.toUtf8());
    }
    for (const QString &line : said.split(QLatin1Char('\n'))) {
        EXPECT_FALSE(line.startsWith(QLatin1String("debug|")) ||
                     line.startsWith(QLatin1String("info|")))
            << line.toStdString();
        // Qt looks up the window under the pointer as a modal dialog hides, racing the window
        // manager that takes the dialog's frame down: the failed lookup is no fault to report.
        EXPECT_FALSE(line.contains(QLatin1String("(BadWindow)")) &&
                     line.contains(QLatin1String("(TranslateCoords)")))
            << line.toStdString();
    }
}

} // namespace DialogRoadProgramGLTestFile
