// Shortcuts set in File › Preferences of the real program, on a display of its own with a window
// manager, driven with xdotool: the program has two commands called "Transform" (Strokes ›
// Transform and the Window menu's bar switch). Strokes › Transform given Ctrl+Shift+T (taken from
// Frame Control first, which holds it) and OK: the shortcut puts the transform frame on the
// selected form, the store keeps it under that command alone, and the next start of the program
// gives it back.

#include "tests/app/ProgramRoad.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#ifndef TESSARIN_EXECUTABLE
#define TESSARIN_EXECUTABLE TESSARIN_TEST_ARTIFACTS_DIR "/../tessarin"
#endif

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ShortcutsPreferencesProgramGLTestFile {

namespace {

using Linear = LinearStrokesTemplateData;

const QRectF formRect(100, 100, 200, 100);

RoadProject formProject()
{
    RoadProject project;
    project.picture = RoadProject::plainPicture(QSize(425, 312), qRgb(100, 100, 100));
    project.form = formRect;
    project.caption = QStringLiteral("Form");
    project.formTemplate = RoadProject::linesTemplate();
    return project;
}

// Page points onto the screen, from the page found there.
QPoint onScreen(const QRect &page, const QSizeF &pageMm, const QPointF &point)
{
    const double scale = page.width() / (pageMm.width() * Linear::PointsPerMm);
    return QPoint(qRound(page.left() + point.x() * scale), qRound(page.top() + point.y() * scale));
}

// The transform frame's handles: squares outlined in blue at the form's four corners.
bool frameHandlesShown(const QImage &image, const QRect &page, const QSizeF &pageMm)
{
    for (const QPointF corner :
         {formRect.topLeft(), formRect.topRight(), formRect.bottomLeft(), formRect.bottomRight()}) {
        const QPoint at = onScreen(page, pageMm, corner);
        int blue = 0;
        for (int y = at.y() - 8; y <= at.y() + 8; ++y) {
            for (int x = at.x() - 8; x <= at.x() + 8; ++x) {
                const QRgb pixel = image.rect().contains(x, y) ? image.pixel(x, y) : 0;
                blue += qBlue(pixel) > 200 && qRed(pixel) < 100;
            }
        }
        if (blue < 8)
            return false;
    }
    return true;
}

// Clicks the form, then presses `keys`, until the frame's handles show round it (the program may
// not take input yet when the page first shows). Keeps the window's grab under `name`.
bool framedWith(const PrivateDisplay &display, const DisplayedProgram &program, const QRect &page,
                const QSizeF &pageMm, const QString &keys, const QString &name)
{
    const bool framed = pollFor(
        [&] {
            if (frameHandlesShown(display.grab(), page, pageMm))
                return true;
            program.click(onScreen(page, pageMm, formRect.center()));
            park(program);
            QTest::qWait(700);
            program.xdotool({QStringLiteral("key"), keys});
            return pollFor([&] { return frameHandlesShown(display.grab(), page, pageMm); }, 2000,
                           250);
        },
        30000, 0);
    road::keepWindow(display, program, name);
    return framed;
}

} // namespace

TEST(ShortcutsPreferencesProgram, TransformsShortcutSetInPreferencesWorksAndOutlivesARestart)
{
    if (!road::canDrive(QStringLiteral(TESSARIN_EXECUTABLE)))
        GTEST_SKIP() << "the program, openbox or an X client the road calls is missing";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString projectPath = home.filePath(QStringLiteral("form.kvrx"));
    const RoadProject project = formProject();
    ASSERT_TRUE(project.write(projectPath));
    const QString store = home.filePath(QStringLiteral("config/tessarin_config/actions.conf"));

    PrivateDisplay display;
    ASSERT_TRUE(display.start(PrivateDisplay::WindowManager::Openbox));
    {
        DisplayedProgram run(display);
        ASSERT_TRUE(run.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {projectPath}));
        ASSERT_TRUE(run.findMainWindow()) << run.standardError().toStdString();
        const QRect page = road::waitForSettledWindow(display, run);
        ASSERT_FALSE(page.isEmpty()) << run.standardError().toStdString();
        const auto stderrText = [&] { return run.standardError().toStdString(); };

        // File › Preferences: the File menu, then its last entry but one.
        const QRect window = run.geometry;
        QString menu;
        ASSERT_TRUE(pollFor(
            [&] {
                run.click(window.topLeft() + QPoint(20, 10));
                menu = road::waitForOtherWindow(run, {}, 3000);
                return !menu.isEmpty();
            },
            30000, 0))
            << "the File menu did not open\n"
            << stderrText();
        const QRect menuPlace = run.windowGeometry(menu);
        run.click(QPoint(menuPlace.left() + 50, menuPlace.bottom() - 34));
        const QString dialog = run.waitForWindow(QStringLiteral("^Preferences$"));
        ASSERT_FALSE(dialog.isEmpty()) << stderrText();
        const QRect dialogPlace = run.windowGeometry(dialog);

        // Its Editor page, its Shortcuts tab, then the first row of the table.
        run.click(dialogPlace.topLeft() + QPoint(40, 38));
        QTest::qWait(500);
        run.click(dialogPlace.topLeft() + QPoint(316, 13));
        QTest::qWait(500);
        run.click(dialogPlace.topLeft() + QPoint(310, 110));
        QTest::qWait(300);
        // The command's row found by typing its name as the table shows it; Frame Control, the
        // row below, gives up Ctrl+Shift+T, which Transform then takes.
        run.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                     QStringLiteral("   Transform")});
        for (const QStringList &keys :
             {QStringList{QStringLiteral("Down")},
              {QStringLiteral("Right")},
              {QStringLiteral("F2")},
              {QStringLiteral("ctrl+a"), QStringLiteral("BackSpace"), QStringLiteral("Return")},
              {QStringLiteral("Up")},
              {QStringLiteral("F2")},
              {QStringLiteral("ctrl+a")}}) {
            QStringList chain;
            for (const QString &key : keys)
                chain << QStringLiteral("key") << key;
            run.xdotool(chain);
            QTest::qWait(300);
        }
        run.xdotool({QStringLiteral("type"), QStringLiteral("Ctrl+Shift+T")});
        run.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTest::qWait(300);
        road::grabWindow(run, dialog)
            .save(testArtifactPath(QStringLiteral("roads"),
                                   QStringLiteral("shortcuts-preferences.png")));
        // OK, at the dialog's bottom right.
        run.click(dialogPlace.bottomRight() - QPoint(58, 22));
        ASSERT_TRUE(pollFor([&] { return !run.otherWindows().contains(dialog); }, 20000))
            << "Preferences stayed open";

        // The store holds the one command's shortcut under its name, and Frame Control's
        // given-up one; the bar's Transform keeps none.
        QSettings user(store, QSettings::IniFormat);
        EXPECT_EQ(user.value(QStringLiteral("actionTransform")).toString(),
                  QStringLiteral("Ctrl+Shift+T"))
            << user.allKeys().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(user.contains(QStringLiteral("actionFrame_Control")));
        EXPECT_TRUE(user.value(QStringLiteral("actionFrame_Control")).toString().isEmpty());
        EXPECT_FALSE(user.contains(QStringLiteral("actionTransformTopBar")));
        EXPECT_FALSE(user.contains(QStringLiteral("Transform")));

        EXPECT_TRUE(framedWith(display, run, page, project.pageMm, QStringLiteral("ctrl+shift+t"),
                               QStringLiteral("shortcuts-framed.png")))
            << "Ctrl+Shift+T put no transform frame on the form";

        run.keysTo(run.window, {QStringLiteral("Escape")});
        run.keysTo(run.window, {QStringLiteral("alt+F4")});
        if (!run.waitForExit(20000)) {
            // A question about unsaved changes: the project is left as it was.
            const QString box = road::waitForOtherWindow(run, {}, 5000);
            if (!box.isEmpty())
                run.keysTo(box, {QStringLiteral("alt+n")});
            ASSERT_TRUE(run.waitForExit(20000)) << stderrText();
        }
    }

    // The next start gives Transform its shortcut back.
    DisplayedProgram again(display);
    ASSERT_TRUE(again.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {projectPath}));
    ASSERT_TRUE(again.findMainWindow()) << again.standardError().toStdString();
    const QRect page = road::waitForSettledWindow(display, again);
    ASSERT_FALSE(page.isEmpty()) << again.standardError().toStdString();
    EXPECT_TRUE(framedWith(display, again, page, project.pageMm, QStringLiteral("ctrl+shift+t"),
                           QStringLiteral("shortcuts-framed-after-restart.png")))
        << "after a restart Ctrl+Shift+T put no transform frame on the form";
}

} // namespace ShortcutsPreferencesProgramGLTestFile
