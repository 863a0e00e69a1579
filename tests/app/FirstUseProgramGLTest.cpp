// A first use of the real program, on a display of its own with a window manager, driven with
// xdotool: the window opens inside a screen lower than its form, Export opens a dialog titled for
// it in the project's folder and offers the type exported last, and Ctrl+A in a layer's rename
// field selects the caption's text.

#include "model/GraphicsBaseData.h"
#include "tests/app/PlainProject.h"
#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMargins>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace FirstUseProgramGLTestFile {

namespace {

// The frame the window manager drew around a window (_NET_FRAME_EXTENTS); null margins while it
// has drawn none.
QMargins frameExtents(const PrivateDisplay &screen, const QString &window)
{
    const QString said = QString::fromUtf8(
        screen.run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"))
            .match(said);
    if (!match.hasMatch())
        return QMargins();
    return QMargins(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(2).toInt(),
                    match.captured(4).toInt());
}

// The program's child windows inside its main window, from xwininfo: the QML panels' views.
QList<QPair<QString, QRect>> childWindows(const PrivateDisplay &screen, const QString &window)
{
    QList<QPair<QString, QRect>> found;
    const QString said = QString::fromUtf8(screen.run(
        QStringLiteral("xwininfo"), {QStringLiteral("-children"), QStringLiteral("-id"), window}));
    // "     0x400020 "Tessarin": ("tessarin" "Tessarin")  273x1038+1227+126  +1228+146"
    const QRegularExpression line(
        QStringLiteral("^\\s+(0x[0-9a-f]+) "
                       ".*\\s(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)\\s*$"));
    for (const QString &row : said.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(row);
        if (match.hasMatch())
            found.append({QString::number(match.captured(1).toUInt(nullptr, 16)),
                          QRect(match.captured(4).toInt(), match.captured(5).toInt(),
                                match.captured(2).toInt(), match.captured(3).toInt())});
    }
    return found;
}

// The bounding box of the light caption text in the top rows of the layers panel; empty while
// no row shows.
QRect captionIn(const QImage &panel)
{
    QRect box;
    for (int y = 0; y < qMin(panel.height(), 60); ++y) {
        for (int x = 50; x < panel.width() - 10; ++x) {
            const QColor c = panel.pixelColor(x, y);
            if (c.red() > 190 && c.green() > 190 && c.blue() > 200)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

// On a 1920 x 1200 screen the form's 1500 x 1200 window opened at y = 20 under the title bar,
// its bottom 20 pixels (and the status bar) off the screen.
TEST(FirstUseProgram, TheWindowOpensWithItsFrameInsideAScreenLowerThanItsForm)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QRect screenRect(0, 0, 1920, 1200);
    PrivateDisplay screen;
    DisplayedProgram run(screen);
    road::Launch launch(home.path(), {});
    launch.screen = screenRect.size();
    launch.tools << QStringLiteral("xprop");
    START_ROAD(screen, run, launch);

    QRect client;
    QMargins frame;
    QRect outer;
    // The window manager frames the window a moment after it maps it, and the program answers
    // the frame it got: the test waits until the framed window lies inside the screen.
    const bool inside = pollFor(
        [&] {
            client = run.windowGeometry(run.window);
            frame = frameExtents(screen, run.window);
            outer = client.marginsAdded(frame);
            return !frame.isNull() && screenRect.contains(outer);
        },
        20000);
    if (!inside) {
        run.grabScreen().save(
            testArtifactPath(QStringLiteral("roads"), QStringLiteral("first-use-window.png")));
    }
    EXPECT_TRUE(inside) << "client " << client.width() << "x" << client.height() << "+"
                        << client.x() << "+" << client.y() << ", frame " << frame.left() << ","
                        << frame.top() << "," << frame.right() << "," << frame.bottom();
    // It still takes the room there is: the form is wider than it is high.
    EXPECT_GE(client.width(), 1400);
    EXPECT_GE(client.height(), 1000);
}

TEST(FirstUseProgram, ExportOpensInTheProjectsFolderTitledForItAndOffersTheLastType)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir folder(home.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("work")));
    const QDir work(folder.filePath(QStringLiteral("work")));
    ASSERT_TRUE(writePlainProject(work.filePath(QStringLiteral("road.kvrx"))));

    PrivateDisplay screen;
    DisplayedProgram run(screen);
    // Started from the home folder: a dialog that opened in the working folder would write there.
    START_ROAD(screen, run,
               road::Launch(home.path(), {work.filePath(QStringLiteral("road.kvrx"))}));
    const QString window = run.waitForWindow(QStringLiteral("road"), 60000);
    ASSERT_FALSE(window.isEmpty()) << run.standardError().toStdString();
    const auto stderrText = [&] { return run.standardError().toStdString(); };

    // A bare name: the file goes into the project's folder.
    run.keysTo(window, {QStringLiteral("ctrl+e")});
    QString dialog = run.waitForWindow(QStringLiteral("^Export$"));
    ASSERT_FALSE(dialog.isEmpty()) << "no window titled Export\n" << stderrText();
    run.typeTo(dialog, QStringLiteral("art.eps"));
    run.keysTo(dialog, {QStringLiteral("Return")});
    const QString art = work.filePath(QStringLiteral("art.eps"));
    ASSERT_TRUE(pollFor([&] { return QFileInfo(art).size() > 0; }, 60000))
        << "in the home folder: " << QFileInfo::exists(folder.filePath(QStringLiteral("art.eps")))
        << "\n"
        << stderrText();
    QFile written(art);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(64).startsWith("%!PS-Adobe-3.0 EPSF"));
    if (!pollFor([&] { return run.otherWindows().isEmpty(); }, 60000)) {
        QStringList names;
        for (const QString &id : run.otherWindows())
            names << run.windowName(id);
        run.grabScreen().save(testArtifactPath(QStringLiteral("roads"),
                                               QStringLiteral("first-export-left-open.png")));
        FAIL() << "left open: " << names.join(QStringLiteral(", ")).toStdString() << "\n"
               << stderrText();
    }

    // Again with a name without a suffix: the dialog offers EPS, the type of the last export,
    // and the name takes its suffix.
    run.keysTo(window, {QStringLiteral("ctrl+e")});
    dialog = run.waitForWindow(QStringLiteral("^Export$"));
    ASSERT_FALSE(dialog.isEmpty()) << stderrText();
    run.typeTo(dialog, QStringLiteral("again"));
    run.keysTo(dialog, {QStringLiteral("Return")});
    EXPECT_TRUE(pollFor(
        [&] { return QFileInfo(work.filePath(QStringLiteral("again.eps"))).size() > 0; }, 60000))
        << QDir(work).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString() << "\n"
        << stderrText();
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("again.ai"))));
}

// A click on a selected layer's row opens its caption for renaming. The click lands in the layers
// panel, which has the keyboard already, and the window manager gave the keyboard to the main
// window: Ctrl+A then selected every object and the rename lost every key typed after it.
TEST(FirstUseProgram, CtrlAInALayersRenameFieldSelectsItsTextAndTheNameTypedIsKept)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("layers.kvrx"));
    {
        const vxGraphics document = DocumentData::create(QSizeF(100.0, 80.0), 72.0);
        QImage grey(283, 227, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        const vxGraphics model = DocumentData::model(document);
        LrSectionData::setSourcePict(model, PictData::create(grey, 1.0, 1.0));
        model.as<GraphicsBaseData>()->appendChild(LrSectionData::create(QStringLiteral("Sky")));
        const QByteArray bytes = projectFileBytes(document, Qt::white);
        document->dispose();
        ASSERT_EQ(saveBytesAtomically(project, bytes), SaveFailure::None);
    }

    PrivateDisplay screen;
    DisplayedProgram run(screen);
    START_ROAD(screen, run, road::Launch(home.path(), {project}));
    const QString window = run.waitForWindow(QStringLiteral("layers"), 60000);
    ASSERT_FALSE(window.isEmpty()) << run.standardError().toStdString();
    const auto stderrText = [&] { return run.standardError().toStdString(); };

    // The layers panel is the view on the right; its first row shows once the project is in.
    QRect panel;
    QRect caption;
    ASSERT_TRUE(pollFor(
        [&] {
            // The properties panel shows first, on the left.
            const int middle = run.windowGeometry(window).center().x();
            for (const auto &child : childWindows(screen, window)) {
                if (child.second.height() > 200 && child.second.x() > middle)
                    panel = child.second;
            }
            if (panel.isEmpty())
                return false;
            caption = captionIn(run.grabScreen().copy(panel));
            return !caption.isEmpty();
        },
        60000))
        << "no layer row; panel " << panel.width() << "x" << panel.height() << "\n"
        << stderrText();
    const QPoint onCaption = panel.topLeft() + caption.center();

    // Selected by a first click, opened for renaming by a second one out of the double-click
    // time; the field takes the keyboard a moment later.
    run.xdotool({QStringLiteral("mousemove"), QString::number(onCaption.x()),
                 QString::number(onCaption.y()), QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(900);
    run.xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(900);
    run.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    run.xdotool({QStringLiteral("type"), QStringLiteral("Renamed")});
    run.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTest::qWait(300);
    const QImage renamed = run.grabScreen().copy(panel);
    renamed.save(testArtifactPath(QStringLiteral("roads"), QStringLiteral("layer-renamed.png")));

    // Saved with the window's shortcut: the file has the new caption only.
    run.keysTo(window, {QStringLiteral("ctrl+s")});
    const auto savedCaptions = [&] {
        QFile file(project);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(pollFor([&] { return savedCaptions().contains("caption=\"Renamed\""); }, 30000))
        << "saved: " << savedCaptions().left(600).toStdString() << "\n"
        << stderrText();
    EXPECT_FALSE(savedCaptions().contains("caption=\"Sky"));
    EXPECT_FALSE(savedCaptions().contains("Renamed\"Sky"));
}

} // namespace FirstUseProgramGLTestFile
