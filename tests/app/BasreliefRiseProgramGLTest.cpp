// The bas-relief editor of the real program's properties dock, on a display of its own with a
// window manager, driven with xdotool: the form is clicked, the editor's rise knob is clicked for
// its balloon and 3.2 is typed there, beyond the knob's range of -2 .. 2. The range widens and the
// rise is sent as typed: the project saved with Ctrl+S holds 3.2.

#include "tests/app/ProgramRoad.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifndef TESSARIN_EXECUTABLE
#define TESSARIN_EXECUTABLE TESSARIN_TEST_ARTIFACTS_DIR "/../tessarin"
#endif

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace BasreliefRiseProgramGLTestFile {

namespace {

const QRectF formRect(100, 100, 200, 100);

// The bas-relief editor's knob: the light disc in the dock's bas-relief row, fourth of the
// editors from the top, while the selected form's editors show. x < 0 while there is none.
QPoint riseKnob(const QImage &screen, const QRect &window)
{
    QPoint sum;
    int found = 0;
    for (int y = window.top() + 355; y <= window.top() + 410; ++y) {
        for (int x = window.left() + 15; x <= window.left() + 90; ++x) {
            if (screen.rect().contains(x, y) && qGray(screen.pixel(x, y)) >= 200) {
                sum += QPoint(x, y);
                ++found;
            }
        }
    }
    return found >= 20 && found <= 400 ? sum / found : QPoint(-1, -1);
}

// The bas-relief rise the saved project holds for its template, as written.
QString savedRise(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("bsrf_rise=\"([^\"]*)\""))
            .match(QString::fromUtf8(file.readAll()));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

TEST(BasreliefRiseProgram, ARiseTypedBeyondTheKnobsRangeIsSavedAsTyped)
{
    if (!road::canDrive(QStringLiteral(TESSARIN_EXECUTABLE)))
        GTEST_SKIP() << "the program, openbox or an X client the road calls is missing";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString projectPath = home.filePath(QStringLiteral("relief.kvrx"));
    RoadProject project;
    project.picture = RoadProject::plainPicture(QSize(425, 312), qRgb(100, 100, 100));
    project.form = formRect;
    project.caption = QStringLiteral("Form");
    project.formTemplate = RoadProject::linesTemplate();
    ASSERT_TRUE(project.write(projectPath));
    ASSERT_EQ(savedRise(projectPath), QStringLiteral("1"));

    PrivateDisplay display;
    ASSERT_TRUE(display.start(PrivateDisplay::WindowManager::Openbox));
    DisplayedProgram run(display);
    ASSERT_TRUE(run.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {projectPath}));
    ASSERT_TRUE(run.findMainWindow()) << run.standardError().toStdString();
    const QRect page = road::waitForSettledWindow(display, run);
    ASSERT_FALSE(page.isEmpty()) << run.standardError().toStdString();
    const auto stderrText = [&] { return run.standardError().toStdString(); };
    const double scale =
        page.width() / (project.pageMm.width() * LinearStrokesTemplateData::PointsPerMm);
    const QPoint onForm(qRound(page.left() + formRect.center().x() * scale),
                        qRound(page.top() + formRect.center().y() * scale));

    // The form clicked until the dock shows its editors.
    QPoint knob(-1, -1);
    ASSERT_TRUE(pollFor(
        [&] {
            knob = riseKnob(display.grab(), run.geometry);
            if (knob.x() >= 0)
                return true;
            run.click(onForm);
            park(run);
            return pollFor([&] { return riseKnob(display.grab(), run.geometry).x() >= 0; }, 3000,
                           250);
        },
        30000, 0))
        << "no bas-relief knob in the dock\n"
        << stderrText();
    knob = riseKnob(display.grab(), run.geometry);

    // A click on the knob opens its balloon for typing.
    run.click(knob);
    QTest::qWait(600);
    run.xdotool({QStringLiteral("type"), QStringLiteral("3.2")});
    run.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTest::qWait(600);
    park(run);
    road::keepWindow(display, run, QStringLiteral("basrelief-rise-typed.png"));

    run.keysTo(run.window, {QStringLiteral("ctrl+s")});
    QString rise;
    EXPECT_TRUE(pollFor(
        [&] {
            rise = savedRise(projectPath);
            return rise != QLatin1String("1");
        },
        30000))
        << "the project was not saved with another rise\n"
        << stderrText();
    // Written to the last digit of the double the field's text gave.
    EXPECT_NEAR(rise.toDouble(), 3.2, 1e-9) << rise.toStdString();
}

} // namespace BasreliefRiseProgramGLTestFile
