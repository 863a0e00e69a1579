#pragma once

// Steps the road tests of the real program share: the project a road opens (a page with a
// picture and one form of one template), the wait for the main window to settle on the screen,
// the page found among the docks, and the grabs kept for a person to look at.

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/XmlDomLoad.h"
#include "project/ProjectFileWriter.h"
#include "project/vProjectReader.h"
#include "templates/LinearStrokesTemplateData.h"

#include "tests/app/DockOnScreen.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QStandardPaths>
#include <QString>

#include <functional>

#ifndef TESSARIN_EXECUTABLE
#define TESSARIN_EXECUTABLE TESSARIN_TEST_ARTIFACTS_DIR "/../tessarin"
#endif

// A page at 72 dpi with a source picture and one form holding one template, written as a
// project file.
struct RoadProject
{
    QSizeF pageMm{150.0, 110.0};
    QImage picture;
    // Picture pixels to a page point.
    double pixelsPerPoint = 1.0;
    // In page points.
    QRectF form;
    QString caption;
    vxGraphics formTemplate;
    // Anything more done to the form before the project is written.
    std::function<void(const vxGraphics &form)> finish;
    // When named, the picture and the form lie in a layer of that name with the picture as its
    // own, not in the page's root layer.
    QString layer;

    bool write(const QString &path) const
    {
        const vxGraphics document = DocumentData::create(pageMm, 72.0);
        vxGraphics holder = DocumentData::model(document);
        if (!layer.isEmpty()) {
            const vxGraphics section = LrSectionData::create(layer);
            groupOf(holder)->append(section);
            GraphicsBaseData::setParent(section, holder);
            holder = section;
        }
        // A plain picture, as a file the program did not write holds it.
        LrSectionData::setSourcePict(holder, PictData::create(picture, pixelsPerPoint, pixelsPerPoint));
        const vxGraphics mesh = FreeMeshData::create(form);
        mesh->caption = caption;
        groupOf(holder)->append(mesh);
        GraphicsBaseData::setParent(mesh, holder);
        if (formTemplate) {
            groupOf(mesh)->append(formTemplate);
            GraphicsBaseData::setParent(formTemplate, mesh);
        }
        if (finish)
            finish(mesh);
        const QByteArray bytes = projectFileBytes(document, Qt::white);
        document->dispose();
        return !bytes.isEmpty() && saveBytesAtomically(path, bytes) == SaveFailure::None;
    }

    static QImage plainPicture(const QSize &size, QRgb colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    // Straight lines across the form, `intervalMm` apart.
    static vxGraphics linesTemplate(double intervalMm = 1.0, double angle = 0.0)
    {
        const vxGraphics linear = LinearStrokesTemplateData::create();
        linear->setDoubleProperty(LinearStrokesTemplateData::IntervalId, intervalMm);
        linear->setDoubleProperty(LinearStrokesTemplateData::AngleId, angle);
        return linear;
    }
};

// A project file as the program saved it, read back; what the road checks in it.
struct SavedRoadProject
{
    bool read(const QString &path)
    {
        QFile file(path);
        QDomDocument dom;
        QColor background;
        return file.open(QIODevice::ReadOnly) && loadXmlDocument(file.readAll(), dom, false) &&
               readProjectDocument(dom, path, model, document, background);
    }
    ~SavedRoadProject()
    {
        if (document)
            document->dispose();
        if (model)
            model->dispose();
    }
    // Where an object lies on the page.
    static QRectF placeOf(const vxGraphics &object)
    {
        auto *base = object.as<GraphicsBaseData>();
        return base->transformUpTo(vxGraphics()).mapRect(base->boundingRect());
    }

    vxGraphics model;
    vxGraphics document;
};

namespace road {

// How a road starts the program: in `home` (its settings there too) with the arguments, on a
// display of its own with or without a window manager.
struct Launch
{
    Launch(const QString &home, const QStringList &arguments,
           PrivateDisplay::WindowManager manager = PrivateDisplay::WindowManager::Openbox)
        : home(home), arguments(arguments), manager(manager)
    {}

    QString home;
    QStringList arguments;
    PrivateDisplay::WindowManager manager;
    // Entries ("NAME=value") added to the program's environment.
    QStringList environment;
    QSize screen{1600, 1200};
    // X clients the road runs itself, besides xdotool and xwininfo.
    QStringList tools;
};

// What this machine lacks for the road: the built program, openbox when the road wants a window
// manager, or an X client it drives the program with; empty when nothing is missing.
inline QString missingFor(const Launch &launch)
{
    if (!QFileInfo::exists(QStringLiteral(TESSARIN_EXECUTABLE)))
        return QStringLiteral("the program is not built");
    if (launch.manager == PrivateDisplay::WindowManager::Openbox && !PrivateDisplay::hasOpenbox())
        return QStringLiteral("openbox is missing");
    for (const QString &tool :
         QStringList{QStringLiteral("xdotool"), QStringLiteral("xwininfo")} + launch.tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + QStringLiteral(" is missing");
    }
    return QString();
}

// Starts the display and the program on it, waits for its main window and makes it the active
// one with the pointer parked off the page; what failed, or empty.
inline QString start(PrivateDisplay &display, DisplayedProgram &program, const Launch &launch)
{
    if (!display.start(launch.manager, launch.screen))
        return QStringLiteral("the display did not start");
    if (!program.start(QStringLiteral(TESSARIN_EXECUTABLE), launch.home, launch.arguments,
                       launch.environment))
        return QStringLiteral("the program did not start");
    if (!program.findMainWindow())
        return QStringLiteral("no main window: ") + program.standardError();
    program.focus();
    park(program);
    return QString();
}

// The workspace round the page: a blue-tinted mid grey. The page holds the picture and the
// strokes, neutral greys; the docks are darker.
inline bool isWorkspace(QRgb pixel)
{
    const int grey = qGray(pixel);
    const int tint = qBlue(pixel) - qRed(pixel);
    return grey >= 95 && grey <= 150 && tint >= 10 && tint <= 25;
}

// The widest run of indices in [first, last] that `workspace` does not take, with runs it takes
// on both sides; {-1, -2} when there is none. The first and last index it takes go out.
inline QPair<int, int> widestBetweenWorkspace(int first, int last,
                                              const std::function<bool(int)> &workspace,
                                              int *outerFirst, int *outerLast)
{
    int bestStart = -1;
    int bestEnd = -1;
    int runStart = -1;
    int lastWorkspace = -1;
    *outerFirst = -1;
    for (int i = first; i <= last; ++i) {
        if (workspace(i)) {
            if (*outerFirst < 0)
                *outerFirst = i;
            if (runStart >= 0 && i - runStart > bestEnd - bestStart) {
                bestStart = runStart;
                bestEnd = i;
            }
            runStart = -1;
            lastWorkspace = i;
        } else if (runStart < 0 && lastWorkspace >= 0) {
            runStart = i;
        }
    }
    *outerLast = lastWorkspace;
    return qMakePair(bestStart, bestEnd - 1);
}

// The page on the screen, whatever it shows (white, the picture, strokes, a selection's tint):
// along the window's middle row the widest stretch without the workspace's colour that has it on
// both sides, then down the middle of that stretch the same. Empty while the docks are not in
// place (the workspace then reaches the window's edges) and while no page shows.
inline QRect pageOnScreen(const QImage &screen, const QRect &window)
{
    const QRect area = window.intersected(screen.rect());
    if (area.isEmpty())
        return QRect();
    int canvasLeft = 0;
    int canvasRight = 0;
    const int row = area.center().y();
    const auto across = widestBetweenWorkspace(
        area.left(), area.right(), [&](int x) { return isWorkspace(screen.pixel(x, row)); },
        &canvasLeft, &canvasRight);
    if (across.first < 0 || across.second - across.first < 100)
        return QRect();
    if (canvasLeft < area.left() + 100 || canvasRight > area.right() - 100)
        return QRect();
    const int column = (across.first + across.second) / 2;
    int canvasTop = 0;
    int canvasBottom = 0;
    const auto down = widestBetweenWorkspace(
        area.top(), area.bottom(), [&](int y) { return isWorkspace(screen.pixel(column, y)); },
        &canvasTop, &canvasBottom);
    if (down.first < 0 || down.second - down.first < 100)
        return QRect();
    return QRect(QPoint(across.first, down.first), QPoint(across.second, down.second));
}

// Whether the docks at the window's sides have drawn: a dock's view shows black until its first
// frame, and a column of it down the window's middle half is then mostly pure black.
inline bool docksDrawn(const QImage &screen, const QRect &window)
{
    for (const int x : {window.left() + 20, window.right() - 20}) {
        int black = 0;
        int counted = 0;
        for (int y = window.top() + window.height() / 4; y < window.bottom() - window.height() / 4;
             y += 4) {
            ++counted;
            black += screen.rect().contains(x, y) && screen.pixel(x, y) == qRgb(0, 0, 0);
        }
        if (black * 10 > counted)
            return false;
    }
    return true;
}

// Waits until the main window has settled: its place read twice a moment apart is the same (the
// window is fitted to the screen once the window manager has framed it), its docks have drawn,
// and the page shows in one place with the same pixels in two grabs. Keeps the window's place in
// the program and returns the page; empty when it did not settle within the bound.
inline QRect
waitForSettledWindow(const PrivateDisplay &display, DisplayedProgram &program,
                     int timeoutMs = 60000,
                     const std::function<QRect(const QImage &, const QRect &)> &find = pageOnScreen)
{
    QRect lastWindow;
    QRect lastPage;
    QImage lastShown;
    QRect settled;
    pollFor(
        [&] {
            const QRect window = program.windowGeometry(program.window);
            const QImage screen = display.grab();
            const QRect page = find(screen, window);
            const QImage shown = screen.copy(page);
            const bool same = !page.isEmpty() && window == lastWindow && page == lastPage &&
                              shown == lastShown && docksDrawn(screen, window);
            lastWindow = window;
            lastPage = page;
            lastShown = shown;
            if (same) {
                program.geometry = window;
                settled = page;
            }
            return same;
        },
        timeoutMs, 400);
    return settled;
}

// The rows of the layers dock shown selected: its light blue band, right of the canvas. A row's
// caption is written in a light blue too: only rows where the blue spans most of the band count.
inline QRect selectedLayerRows(const QImage &screen, const QRect &window)
{
    QRect found;
    for (int y = window.top() + 60; y < window.bottom() - 60; ++y) {
        QRect row;
        int blue = 0;
        for (int x = window.right() - 260; x < window.right() - 20; ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qBlue(p) > 185 && qBlue(p) - qRed(p) > 20 && qGray(p) > 160) {
                row |= QRect(x, y, 1, 1);
                ++blue;
            }
        }
        if (blue > 120)
            found |= row;
    }
    return found;
}

inline QString number(int value)
{
    return QString::number(value);
}

// Presses at the first point, moves through the others in short steps with the button held and
// releases at the last, unless `release` is false.
inline void drawThrough(const DisplayedProgram &program, const QVector<QPoint> &points,
                        const QString &modifier = QString(), bool release = true)
{
    QStringList chain{QStringLiteral("mousemove"), number(points.first().x()),
                      number(points.first().y())};
    if (!modifier.isEmpty())
        chain << QStringLiteral("keydown") << modifier;
    chain << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep")
          << QStringLiteral("0.2");
    for (int i = 1; i < points.size(); ++i) {
        const QPoint a = points.at(i - 1);
        const QPoint b = points.at(i);
        const int steps = std::max(2, (b - a).manhattanLength() / 6);
        for (int k = 1; k <= steps; ++k) {
            const QPoint step = a + (b - a) * k / steps;
            chain << QStringLiteral("sleep") << QStringLiteral("0.01")
                  << QStringLiteral("mousemove") << number(step.x()) << number(step.y());
        }
    }
    if (release) {
        chain << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mouseup")
              << QStringLiteral("1");
        if (!modifier.isEmpty())
            chain << QStringLiteral("keyup") << modifier;
    }
    program.xdotool(chain);
}

// Keeps the program's window as the screen shows it now, under roads/<name>.
inline void keepWindow(const PrivateDisplay &display, const DisplayedProgram &program,
                       const QString &name)
{
    display.grab().copy(program.geometry).save(testArtifactPath(QStringLiteral("roads"), name));
}

// The window the program showed over the main window once there is one, besides `known`: a
// dialog or a box whose name the test does not know. Empty when none came within the bound.
inline QString waitForOtherWindow(const DisplayedProgram &program, const QStringList &known = {},
                                  int timeoutMs = 30000)
{
    QString found;
    pollFor(
        [&] {
            for (const QString &id : program.otherWindows()) {
                const QRect place = program.windowGeometry(id);
                if (!known.contains(id) && place.width() > 100 && place.height() > 60) {
                    found = id;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

} // namespace road

// Every road's start: skips the test when the machine lacks what it needs (road::missingFor),
// else starts the display and the program (road::start) and fails the test when that does not
// come about.
#define START_ROAD(display, program, launch)                                                       \
    do {                                                                                           \
        const road::Launch roadLaunch = (launch);                                                  \
        const QString roadMissing = road::missingFor(roadLaunch);                                  \
        if (!roadMissing.isEmpty())                                                                \
            GTEST_SKIP() << roadMissing.toStdString();                                             \
        const QString roadFailure = road::start((display), (program), roadLaunch);                 \
        ASSERT_TRUE(roadFailure.isEmpty()) << roadFailure.toStdString();                           \
    } while (false)

// Further steps of the roads, kept below the others.
#include <QFileInfo>
#include <QStandardPaths>

namespace road {

// Whether a road can run here: the program built, and openbox and the X clients the roads call.
inline bool canDrive(const QString &executable)
{
    for (const char *client : {"xdotool", "xwininfo", "import"}) {
        if (QStandardPaths::findExecutable(QLatin1String(client)).isEmpty())
            return false;
    }
    return QFileInfo::exists(executable) && PrivateDisplay::hasOpenbox();
}

// Answers a dialog or a box with keys until it is gone: on a loaded machine a key can reach it
// before it takes keys, and a user would press again. False when it stayed.
inline bool answerUntilClosed(const DisplayedProgram &program, const QString &id,
                              const QStringList &keys)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!program.otherWindows().contains(id))
            return true;
        program.keysTo(id, keys);
        if (pollFor([&] { return !program.otherWindows().contains(id); }, 5000))
            return true;
    }
    return pollFor([&] { return !program.otherWindows().contains(id); }, 20000);
}

// A window's inside as the screen shows it now, as the X server places it.
inline QImage grabWindow(const DisplayedProgram &program, const QString &id)
{
    const QRect place = program.windowGeometry(id);
    return place.isEmpty() ? QImage() : program.grabScreen().copy(place);
}

} // namespace road
