// One path through the real program as a user takes it, driven from outside with xdotool: a
// project with one linear template is opened, its mesh is clicked on the canvas, the template's
// interval is typed into the properties dock. The screen tells what happened.

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/ProjectFileWriter.h"
#include "templates/LinearStrokesTemplateData.h"

#include "tests/app/DockOnScreen.h"
#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ScreenRuns.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace PropertiesDockProgramGLTestFile {

namespace {

using Linear = LinearStrokesTemplateData;

// Where the mesh of the test project lies, in points.
const QRectF meshRect(20, 20, 360, 260);

// An attribute of the first element of a saved project that has it; NaN when none.
double savedAttribute(const QString &path, const QString &name)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return qQNaN();
    QDomElement element = document.documentElement();
    while (!element.isNull()) {
        if (element.hasAttribute(name))
            return element.attribute(name).toDouble();
        // Depth first, in document order.
        QDomElement next = element.firstChildElement();
        while (next.isNull() && !element.isNull()) {
            next = element.nextSiblingElement();
            if (next.isNull())
                element = element.parentNode().toElement();
        }
        element = next;
    }
    return qQNaN();
}

// A section with a grey picture, a free mesh over most of the page and one linear template at
// 1 mm.
bool writeProject(const QString &path)
{
    const vxGraphics document = DocumentData::create(QSizeF(150.0, 110.0), 72.0);
    const vxGraphics model = DocumentData::model(document);
    QImage grey(400, 300, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    LrSectionData::setSourcePict(model, PictData::create(grey, 1.0, 1.0));
    const vxGraphics mesh = FreeMeshData::create(meshRect);
    groupOf(model)->append(mesh);
    GraphicsBaseData::setParent(mesh, model);
    const vxGraphics linear = Linear::create();
    linear->setDoubleProperty(Linear::IntervalId, 1.0);
    linear->setDoubleProperty(Linear::AngleId, 0.0);
    groupOf(mesh)->append(linear);
    GraphicsBaseData::setParent(linear, mesh);
    const QByteArray bytes = projectFileBytes(document, Qt::white);
    document->dispose();
    return !bytes.isEmpty() && saveBytesAtomically(path, bytes) == SaveFailure::None;
}

// The strokes drawn down a column of the screen: runs of dark pixels between the two rows (the
// selection frame is lighter).
int darkRunsDown(const QImage &image, int x, int top, int bottom)
{
    int runs = 0;
    bool inRun = false;
    for (int y = top; y <= bottom; ++y) {
        // Halfway from the lines' black to the page, which shows the 128 grey picture at the
        // source picture's opacity (0.9) over white, a grey of 140: the half-covered pixels of a
        // gap between two lines stay light.
        const bool dark = greyAt(image, x, y) < 70;
        runs += dark && !inRun;
        inRun = dark;
    }
    return runs;
}

// Pixels where a number field differs from the untouched field one row step to its right, outside
// the text of either (the left 5 and right 30 of the 60 columns). While a field is edited it is
// 10 wider to the left and shows its +/- buttons on the right, and it takes a fifth of a second
// to go back after Enter; at rest the two frames are alike.
int frameDifference(const QImage &image, const QRect &field, const QPoint &step)
{
    int differing = 0;
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left(); x <= field.right(); ++x)
            // The row's picture ends where the field's frame begins: the band starts one pixel in.
            if ((x > field.left() && x < field.left() + 5) || x >= field.left() + 30)
                differing += image.pixel(x, y) != image.pixel(x + step.x(), y + step.y());
    return differing;
}

// Clicks into a field and replaces its text, then Enter: one xdotool call right after the window
// took the keyboard.
void typeInto(const DisplayedProgram &program, const QPoint &field, const QString &text)
{
    program.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), program.window,
                     QStringLiteral("mousemove"), QString::number(field.x()),
                     QString::number(field.y()), QStringLiteral("click"), QStringLiteral("1")});
    // The dock is a window of its own inside the main window: keys sent before it has taken the
    // keyboard reach the canvas, whose BackSpace deletes the selected form. A user sees the
    // field take the caret before typing; the test waits for the keyboard to leave the main
    // window.
    pollFor(
        [&] {
            return program.xdotool({QStringLiteral("getwindowfocus")}).trimmed() !=
                   program.window;
        },
        10000, 50);
    QStringList chain{QStringLiteral("key"), QStringLiteral("End")};
    for (int i = 0; i < 6; ++i)
        chain << QStringLiteral("BackSpace");
    // "type" takes every word after it as text: Return needs a call of its own, or the field
    // would read "1.5keyReturn" cut to its length.
    chain << QStringLiteral("type") << text;
    program.xdotool(chain);
    program.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

// Clicks the page's centre, inside the mesh, until the dock rings the template's kind (the
// project may still be coming in); the ring's centre, or x < 0. `page` gets the page found.
QPoint selectTheMesh(const DisplayedProgram &program, QRect *page = nullptr)
{
    QPoint ring(-1, -1);
    pollFor(
        [&] {
            const QRect found = findPageShowing(program.grabScreen(), program.geometry, 128);
            if (found.isEmpty())
                return false;
            if (page)
                *page = found;
            program.click(found.center());
            park(program);
            // Out of the double-click time before the next click.
            QTest::qWait(700);
            ring = findKindRing(program.grabScreen(), program.geometry);
            return ring.x() >= 0;
        },
        30000);
    return ring;
}

TEST(PropertiesDockProgram, IntervalTypedIntoTheDockRendersAtOnceAndShows)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("interval.kvrx"));
    ASSERT_TRUE(writeProject(project));
    ASSERT_NEAR(savedAttribute(project, QStringLiteral("interval")), 2.83, 1e-9);

    // A display of the test's own: windows of other test programs on the shared display would
    // cover the program, and take its keyboard, while xdotool drives it and the screen is read.
    PrivateDisplay screen;
    DisplayedProgram program(screen);
    START_ROAD(screen, program,
               road::Launch(home.path(), {project}, PrivateDisplay::WindowManager::None));

    const QString artifacts = QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/app");
    QDir().mkpath(artifacts);
    // A click on the page, inside the mesh, once the project is in; the dock then rings the
    // template's kind.
    const QPoint ring = selectTheMesh(program);
    const bool ringed = ring.x() >= 0;
    if (!ringed) {
        program.grabScreen().save(artifacts + QStringLiteral("/program-not-selected.png"));
        QFile::copy(project, artifacts + QStringLiteral("/program-project.kvrx"));
    }
    ASSERT_TRUE(ringed) << "no ringed kind tile";
    const QImage selected = program.grabScreen();
    selected.copy(program.geometry).save(artifacts + QStringLiteral("/program-selected.png"));

    // The pass that opened the project drew the lines 1 mm apart.
    const QRect page = findPageShowing(selected, program.geometry, 128);
    const int linesAtOneMm = qRound(meshRect.height() / Linear::PointsPerMm);
    EXPECT_NEAR(darkRunsDown(selected, page.center().x(), page.top(), page.bottom()), linesAtOneMm,
                1);

    // The Interval row stands right of the Angle row, a fixed step below the kind tiles.
    const QPoint interval = ring + QPoint(120, 53);
    const QRect field(interval - QPoint(30, 12), QSize(60, 24));
    const QImage shownAtOne = selected.copy(field);

    // Enter renders: the canvas draws the mesh's height over the new spacing in lines.
    const int expectedLines = qRound(meshRect.height() / (1.5 * Linear::PointsPerMm));
    QImage edited;
    int drawn = 0;
    typeInto(program, interval, QStringLiteral("1.5"));
    park(program);
    const bool rendered = pollFor(
        [&] {
            edited = program.grabScreen();
            drawn = darkRunsDown(edited, page.center().x(), page.top(), page.bottom());
            return qAbs(drawn - expectedLines) <= 1;
        },
        20000);
    EXPECT_TRUE(rendered) << drawn << " lines drawn, " << expectedLines << " expected";
    edited.copy(program.geometry).save(artifacts + QStringLiteral("/program-edited.png"));
    EXPECT_NE(edited.copy(field), shownAtOne) << "the row shows the new value";
    // The title marks the project modified.
    EXPECT_TRUE(pollFor([&] { return program.windowName(program.window).endsWith('*'); }, 10000))
        << program.windowName(program.window).toStdString();

    // Undo through the window's Edit > Undo shortcut, with the canvas focused by a click on the
    // mesh: the 1 mm lines come back and the row shows the old value again.
    program.click(page.center());
    park(program);
    QTest::qWait(700);
    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")});
    // A pixel or two of the field may differ where the text cursor blinked.
    const auto differingPixels = [](const QImage &a, const QImage &b) {
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y);
        return differing;
    };
    QImage undone;
    const bool restored = pollFor(
        [&] {
            undone = program.grabScreen();
            drawn = darkRunsDown(undone, page.center().x(), page.top(), page.bottom());
            return qAbs(drawn - linesAtOneMm) <= 1 &&
                   differingPixels(undone.copy(field), shownAtOne) <= 4;
        },
        20000);
    undone.copy(program.geometry).save(artifacts + QStringLiteral("/program-undone.png"));
    EXPECT_TRUE(restored) << drawn << " lines drawn after the undo, " << linesAtOneMm
                          << " expected, with the row as it was";
    // Back at the state the project was opened in: the mark is gone.
    EXPECT_TRUE(pollFor([&] { return !program.windowName(program.window).endsWith('*'); }, 10000))
        << program.windowName(program.window).toStdString();
}

// Letters typed into the Angle field leave the number a number: the field shows the angle it had,
// the document keeps it and the history records nothing. The project is saved after the letters
// (the save comes after their Enter in the program's queue of events), one undo then goes back to
// the angle the project was opened with: the only step was the one that typed 45.
TEST(PropertiesDockProgram, LettersTypedIntoTheAngleChangeNothingAndRecordNothing)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("angle.kvrx"));
    ASSERT_TRUE(writeProject(project));
    ASSERT_EQ(savedAttribute(project, QStringLiteral("angle")), 0.0);

    PrivateDisplay screen;
    DisplayedProgram program(screen);
    START_ROAD(screen, program,
               road::Launch(home.path(), {project}, PrivateDisplay::WindowManager::None));

    const QString artifacts = QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/app");
    QDir().mkpath(artifacts);
    QRect page;
    const QPoint ring = selectTheMesh(program, &page);
    ASSERT_GE(ring.x(), 0) << "no ringed kind tile";
    const int linesAtZero = qRound(meshRect.height() / Linear::PointsPerMm);
    EXPECT_NEAR(darkRunsDown(program.grabScreen(), page.center().x(), page.top(), page.bottom()),
                linesAtZero, 1);

    // The Angle row is the first of the row of two; Interval stands one row width (80) and the
    // spacing (10) to its right.
    const QPoint angle = ring + QPoint(30, 53);
    const QRect field(angle - QPoint(30, 12), QSize(60, 24));

    // 45 degrees: the lines a column crosses are sqrt(2) times further apart.
    const int linesAt45 = qRound(meshRect.height() / (Linear::PointsPerMm * std::sqrt(2.0)));
    typeInto(program, angle, QStringLiteral("45"));
    park(program);
    // The field shown at 45 is read once it is back at rest, or the field after the letters
    // would be compared with its look in the middle of the edit.
    QImage turned;
    int drawn = 0;
    int unlikeInterval = 0;
    const bool rendered = pollFor(
        [&] {
            turned = program.grabScreen();
            drawn = darkRunsDown(turned, page.center().x(), page.top(), page.bottom());
            unlikeInterval = frameDifference(turned, field, QPoint(90, 0));
            return qAbs(drawn - linesAt45) <= 1 && unlikeInterval == 0;
        },
        20000);
    turned.copy(program.geometry).save(artifacts + QStringLiteral("/program-angle-45.png"));
    ASSERT_TRUE(rendered) << drawn << " lines drawn, " << linesAt45
                          << " expected at 45 degrees; the field differs from one at rest in "
                          << unlikeInterval << " pixels";
    EXPECT_TRUE(pollFor([&] { return program.windowName(program.window).endsWith('*'); }, 10000));
    const QImage shownAt45 = turned.copy(field);

    // Letters, then Enter.
    typeInto(program, angle, QStringLiteral("xyz"));
    park(program);

    // Saved from the canvas (a click on the mesh gives it the keyboard): the file has 45.
    program.click(page.center());
    park(program);
    // Sent while the dock still has the keyboard, ctrl+s would go to its field.
    EXPECT_TRUE(pollFor(
        [&] {
            return program.xdotool({QStringLiteral("getwindowfocus")}).trimmed() ==
                   program.window;
        },
        10000, 50))
        << "the canvas did not take the keyboard back";
    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    EXPECT_TRUE(pollFor([&] { return !program.windowName(program.window).endsWith('*'); }, 20000))
        << program.windowName(program.window).toStdString();
    EXPECT_TRUE(
        pollFor([&] { return savedAttribute(project, QStringLiteral("angle")) == 45.0; }, 20000))
        << savedAttribute(project, QStringLiteral("angle"));
    // The field shows 45 again (a pixel or two may differ where the text cursor blinked), and
    // the lines are still those of 45 degrees. The save's dimming cover fades out on its own
    // time, so the grab is taken again until it is gone.
    QImage afterLetters;
    int differing = 0;
    pollFor(
        [&] {
            afterLetters = program.grabScreen();
            const QImage shown = afterLetters.copy(field);
            differing = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    differing += shown.pixel(x, y) != shownAt45.pixel(x, y);
            return differing <= 4;
        },
        10000);
    afterLetters.copy(program.geometry)
        .save(artifacts + QStringLiteral("/program-angle-letters.png"));
    EXPECT_LE(differing, 4) << "the field no longer shows 45";
    EXPECT_NEAR(darkRunsDown(afterLetters, page.center().x(), page.top(), page.bottom()),
                linesAt45, 1);

    // One undo takes the 45 back: the letters left no step of their own on top of it.
    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")});
    EXPECT_TRUE(pollFor([&] { return program.windowName(program.window).endsWith('*'); }, 10000));
    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    EXPECT_TRUE(
        pollFor([&] { return savedAttribute(project, QStringLiteral("angle")) == 0.0; }, 20000))
        << savedAttribute(project, QStringLiteral("angle"));
}

} // namespace

} // namespace PropertiesDockProgramGLTestFile
