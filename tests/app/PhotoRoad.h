#pragma once

// The real program brought to the engraving of a photograph as a user gets it: a photograph-like
// picture on the command line starts the new-project wizard, Ok takes its preset, and the pass
// that follows draws the engraving. The road then reads the canvas and the PNG export of the
// page for their ink.
//
//     PhotoRoad road;
//     ASSERT_TRUE(road.start()) << road.why;
//     EXPECT_GT(PhotoRoad::inkCoverage(road.grabPage()), 0.05);
//     const QImage exported = road.exportPng(QStringLiteral("linear.png"));
//
// The render thread's end of a pass is read from the program's log (the render category's debug
// line that closes every pass), which tells a pass that ended from one not yet begun.

#include "tests/app/DockOnScreen.h"
#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestArtifacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <initializer_list>

#ifndef TESSARIN_EXECUTABLE
#define TESSARIN_EXECUTABLE TESSARIN_TEST_ARTIFACTS_DIR "/../tessarin"
#endif

class PhotoRoad
{
public:
    // A4 at 150 dpi. The wizard takes a picture at its own resolution and makes the page its
    // size, so this picture opens as an A4 page; at 150 dpi a pass works on a quarter of the
    // pixels of a 300 dpi page, which keeps every render of a road short on a CI machine.
    static constexpr int Dpi = 150;
    static QSize photographSize() { return QSize(1240, 1754); }

    // A photograph as far as the kinds care: a sky-like gradient, a dark disc with a soft edge,
    // a mid-grey block, a light ellipse, and a grain of a few levels all over (a flat picture
    // would leave the traced kinds nothing to find and the others nothing to shade).
    static QImage photograph()
    {
        const QSize size = photographSize();
        QImage image(size, QImage::Format_RGB32);
        const int w = size.width();
        const int h = size.height();
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const double fy = double(y) / h;
                const double fx = double(x) / w;
                double grey = 225.0 - 150.0 * fy + 25.0 * std::sin(fx * 3.14159);
                // A grain that repeats nowhere nearby.
                const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
                grey += double((hash >> 7) % 13) - 6.0;
                const int v = qBound(0, int(grey), 255);
                line[x] = qRgb(v, v, v);
            }
        }
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QPointF disc(0.36 * w, 0.34 * h);
        QRadialGradient soft(disc, 0.18 * w);
        soft.setColorAt(0.0, QColor(25, 25, 25));
        soft.setColorAt(0.8, QColor(45, 45, 45));
        soft.setColorAt(1.0, QColor(45, 45, 45, 0));
        painter.setBrush(soft);
        painter.drawEllipse(disc, 0.18 * w, 0.18 * w);
        painter.setBrush(QColor(135, 135, 135));
        painter.drawRect(QRectF(0.55 * w, 0.55 * h, 0.32 * w, 0.22 * h));
        painter.setBrush(QColor(230, 230, 230));
        painter.drawEllipse(QPointF(0.3 * w, 0.8 * h), 0.18 * w, 0.08 * h);
        painter.end();
        const int dotsPerMeter = qRound(Dpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }

    // Whether a road can run here at all; the reason when not.
    static QString missing()
    {
        if (!QFileInfo::exists(QStringLiteral(TESSARIN_EXECUTABLE)))
            return QStringLiteral("the program is not built");
        if (!PrivateDisplay::hasOpenbox() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return QStringLiteral("openbox or xdotool is missing");
        return QString();
    }

    // The share of ink in the area: pixels darker than mid grey. The photograph under the
    // strokes shows through the strong white cover, far lighter than that.
    static double inkCoverage(const QImage &image, QRect area = QRect())
    {
        if (area.isNull())
            area = image.rect();
        area = area.intersected(image.rect());
        if (area.isEmpty())
            return 0.0;
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        qint64 ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x)
                ink += qGray(line[x]) < 128;
        }
        return double(ink) / (qint64(area.width()) * area.height());
    }

    // The share of pixels where two pictures of a page differ in ink. Grabs of one page may
    // differ by the selection's frame round it: their middles of a common size are compared.
    static double inkDifference(const QImage &a, const QImage &b)
    {
        const QSize common = a.size().boundedTo(b.size());
        if (a.isNull() || b.isNull() || (a.size() - common).width() > 4 ||
            (a.size() - common).height() > 4 || (b.size() - common).width() > 4 ||
            (b.size() - common).height() > 4)
            return 1.0;
        const auto middle = [&](const QImage &image) {
            const QSize rest = image.size() - common;
            return image.copy(QRect(QPoint(rest.width() / 2, rest.height() / 2), common))
                .convertToFormat(QImage::Format_RGB32);
        };
        const QImage left = middle(a);
        const QImage right = middle(b);
        qint64 differing = 0;
        for (int y = 0; y < left.height(); ++y) {
            const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
            const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
            for (int x = 0; x < left.width(); ++x)
                differing += (qGray(l[x]) < 128) != (qGray(r[x]) < 128);
        }
        return double(differing) / (qint64(left.width()) * left.height());
    }

    // Writes the photograph into a home of its own, starts the program with it on a display of
    // its own with a window manager, answers the wizard with Ok and waits until the pass that
    // follows has drawn the engraving. False with `why` said when a step did not come.
    bool start(const QStringList &extraEnvironment = {})
    {
        if (!home.isValid())
            return fail(QStringLiteral("no home folder"));
        photoPath = QDir(home.path()).filePath(QStringLiteral("photograph.png"));
        if (!photograph().save(photoPath))
            return fail(QStringLiteral("the photograph was not written"));
        if (!display.start(PrivateDisplay::WindowManager::Openbox))
            return fail(QStringLiteral("no display"));
        // The render category's debug lines mark the end of every pass, the canvas's the end of
        // every drawing of the page.
        QStringList environment{QStringLiteral(
            "QT_LOGGING_RULES=tessarin.render.debug=true\ntessarin.canvas.debug=true")};
        if (!program.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {photoPath},
                           environment + extraEnvironment))
            return fail(QStringLiteral("the program did not start"));
        wizard = program.waitForWindow(QStringLiteral("^New project$"), 60000);
        if (wizard.isEmpty())
            return fail(QStringLiteral("no wizard"));
        if (!program.findMainWindow())
            return fail(QStringLiteral("no main window"));
        if (!finishWizard())
            return fail(QStringLiteral("the wizard stayed open"));
        if (!waitForPassBegunAfter(0, 60000))
            return fail(QStringLiteral("no pass ended after the wizard"));
        return waitForSettledPage(60000) ||
               fail(QStringLiteral("the canvas did not settle after the pass"));
    }

    // Where a window's inside is on the screen, as the X server has it (xdotool's answer
    // under a window manager is off by the frame's title bar).
    QRect clientRect(const QString &id) const
    {
        const QString info =
            QString::fromUtf8(display.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
        const auto value = [&](const QString &name) {
            const int at = info.indexOf(name);
            return at < 0 ? -1
                          : info.mid(at + name.size())
                                .section(QLatin1Char('\n'), 0, 0)
                                .trimmed()
                                .toInt();
        };
        return QRect(value(QStringLiteral("Absolute upper-left X:")),
                     value(QStringLiteral("Absolute upper-left Y:")),
                     value(QStringLiteral("Width:")), value(QStringLiteral("Height:")));
    }

    // Ok on the wizard's current page: the button in the middle of the bottom bar's part under
    // the right-hand frame. Clicked again while the wizard shows (a loaded machine may take the
    // first click before the button takes clicks).
    bool finishWizard()
    {
        const auto shown = [&] {
            return display.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), wizard})
                .contains("IsViewable");
        };
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!shown())
                return true;
            const QRect at = clientRect(wizard);
            program.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), wizard});
            program.click(QPoint(at.right() - 108, at.bottom() - 20));
            if (pollFor([&] { return !shown(); }, 5000))
                return true;
        }
        return !shown();
    }

    // Passes the render thread finished so far, from its log.
    int passesEnded() { return program.standardError().count(QLatin1String("run().elapsed")); }
    // Page drawings the canvas finished after the last pass ended, counted in the log itself so
    // that a drawing done before the road looked is counted too.
    int pagesDrawnSinceLastPass()
    {
        const QString log = program.standardError();
        const int lastEnd = log.lastIndexOf(QLatin1String("run().elapsed"));
        return log.mid(std::max(0, lastEnd)).count(QLatin1String("the canvas drew the page anew"));
    }
    // Passes the render thread began so far.
    int passesBegun() { return program.standardError().count(QLatin1String("run() begins")); }

    // Waits until a pass that began after `begunBefore` passes had begun has ended, and no other
    // pass runs: a pass that was running when a step was taken may end first, and its strokes
    // are not the step's.
    bool waitForPassBegunAfter(int begunBefore, int timeoutMs)
    {
        return pollFor(
            [&] {
                const int begun = passesBegun();
                return begun > begunBefore && passesEnded() >= begun;
            },
            timeoutMs, 100);
    }

    // Waits until more than `before` passes have ended.
    bool waitForPass(int before, int timeoutMs)
    {
        return pollFor([&] { return passesEnded() > before; }, timeoutMs, 100);
    }

    // Waits until two grabs a moment apart show the page in one place with the same pixels:
    // the canvas draws the strokes of an ended pass in its next frames, and the docks may
    // still be coming in after a project is made. Keeps the page's place.
    bool waitForSettledPage(int timeoutMs)
    {
        QRect lastPage;
        QImage last;
        return pollFor(
            [&] {
                const QImage screen = display.grab();
                const QRect now = findPage(screen, program.geometry);
                const QImage shown = screen.copy(now);
                const bool same = !now.isEmpty() && now == lastPage && shown == last;
                lastPage = now;
                last = shown;
                if (same)
                    page = now;
                return same;
            },
            timeoutMs, 400);
    }

    // Does a user's step that should render (a key, a click) and waits for its pass and the
    // canvas after it; false with `why` said when no pass began and ended within the bound, or
    // the canvas did not settle after it.
    bool renderAfter(const std::function<void()> &step, int timeoutMs = 60000)
    {
        const int before = passesBegun();
        step();
        if (!waitForPassBegunAfter(before, timeoutMs)) {
            const bool begun = passesBegun() > before;
            return fail(begun ? QStringLiteral("the pass after the step did not end")
                              : QStringLiteral("no pass began after the step"));
        }
        return waitForDrawnPage() ||
               fail(QStringLiteral("the canvas did not settle after the step's pass"));
    }

    // Waits for the canvas to show what the last pass made. A page left white right after a
    // pass may not be drawn yet: the canvas builds the strokes' buffers before its next frame,
    // which for long strokes takes seconds with the screen unchanged meanwhile, and longer on a
    // loaded machine. The bounds are a hang's, not a slow frame's.
    bool waitForDrawnPage()
    {
        // The screen stays as it was while a heavy page is drawn anew, which two equal grabs
        // cannot tell from a settled page: the canvas says when a drawing ends.
        if (!pollFor([&] { return pagesDrawnSinceLastPass() > 0; }, 60000))
            return fail(QStringLiteral("the canvas did not draw the page after the pass"));
        if (!waitForSettledPage(60000))
            return false;
        if (inkCoverage(grabPage()) > 0.0)
            return true;
        pollFor([&] { return inkCoverage(grabPage()) > 0.0; }, 20000, 500);
        return waitForSettledPage(60000);
    }

    // Hides the photograph under the strokes with View > Source (Ctrl+0), so that the canvas
    // shows the strokes alone as the export writes them. The page's bottom tenth tells: the
    // photograph is dark grey there, so only a hidden one leaves white between the strokes.
    bool hideSource()
    {
        const auto hidden = [&] {
            const QImage shown = grabPage();
            const QRect bottom(0, shown.height() * 9 / 10, shown.width(), shown.height() / 10);
            const QImage rgb = shown.copy(bottom).convertToFormat(QImage::Format_RGB32);
            qint64 white = 0;
            for (int y = 0; y < rgb.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
                for (int x = 0; x < rgb.width(); ++x)
                    white += qGray(line[x]) > 200;
            }
            return white > 0.03 * rgb.width() * rgb.height();
        };
        for (int attempt = 0; attempt < 3 && !hidden(); ++attempt) {
            program.keysTo(program.window, {QStringLiteral("ctrl+0")});
            park();
            pollFor(hidden, 10000);
        }
        if (!hidden())
            return fail(QStringLiteral("the photograph stayed on the canvas"));
        return waitForSettledPage(20000) ||
               fail(QStringLiteral("the canvas did not settle without the photograph"));
    }

    // The page on the canvas as the screen shows it.
    QImage grabPage() const { return display.grab().copy(page); }

    // Exports the page through File › Export (Ctrl+E): the file dialog takes the name, the
    // resolution dialog 150 dpi. The picture written, or a null one with `why` said.
    QImage exportPng(const QString &fileName)
    {
        const QString path = QDir(home.path()).filePath(fileName);
        QFile::remove(path);
        program.keysTo(program.window, {QStringLiteral("ctrl+e")});
        QString dialog;
        pollFor(
            [&] {
                for (const QString &id : program.otherWindows()) {
                    const QRect at = program.windowGeometry(id);
                    if (at.width() > 300 && at.height() > 200)
                        dialog = id;
                }
                return !dialog.isEmpty();
            },
            30000);
        if (dialog.isEmpty())
            return failed(QStringLiteral("no export dialog"));
        program.typeTo(dialog, path);
        program.keysTo(dialog, {QStringLiteral("Return")});
        const QString options = program.waitForWindow(QStringLiteral("^Export options$"));
        if (options.isEmpty())
            return failed(QStringLiteral("no resolution dialog"));
        program.keysTo(options, {QStringLiteral("ctrl+a")});
        program.typeTo(options, QString::number(Dpi));
        program.keysTo(options, {QStringLiteral("Return")});
        QImage written;
        pollFor(
            [&] {
                written = QImage(path);
                return !written.isNull() && program.otherWindows().isEmpty();
            },
            120000, 300);
        if (written.isNull())
            return failed(QStringLiteral("%1 was not written").arg(fileName));
        written.save(artifact(fileName));
        return written;
    }

    // The kinds in the order of the properties dock's tiles: two pages of five.
    enum Kind { Linear, Wave, Circles, Radial, Spiral, Halftone, Outlines, Peano, Trace, Free };

    // Clicks the page's middle until the properties dock rings the kind tile of the form's
    // templates; keeps the ring's place as the first tile's when the form is linear. False when
    // no ring came.
    bool selectForm()
    {
        const bool ringed = pollFor(
            [&] {
                program.click(page.center());
                park();
                // Out of the double-click time before the next click.
                QTest::qWait(700);
                ring = findKindRing(display.grab(), program.geometry);
                return ring.x() >= 0;
            },
            30000, 0);
        return ringed || fail(QStringLiteral("no kind tile ringed in the dock"));
    }

    // Turns the selected form's templates into the kind with the dock's tiles, as a user does:
    // the page dot under the tiles first when the kind is on the other page. `firstTile` is the
    // ring's place while the first kind was shown. Clicks again until the ring stands on the
    // kind's tile (a loaded machine slides the row slower than it says); false when it never
    // does.
    bool chooseKind(Kind kind, const QPoint &firstTile)
    {
        const int pageOfKind = kind / 5;
        const QPoint tile = firstTile + QPoint(35 * (kind % 5), 0);
        // The first tiles of the two pages ring at one place: a row that did not slide to the
        // kind's page shows the ring there too, round the other page's kind.
        const QRect row(firstTile - QPoint(20, 20), QSize(35 * 5, 40));
        bool slides = pageOfKind != shownTilePage;
        // The tiles' pictures inside their rings: the same before and after the click on the
        // kind's page, other ones where a click during a slow slide reached the other page.
        const auto tilePictures = [&](const QImage &screen) {
            QList<QImage> pictures;
            for (int i = 0; i < 5; ++i)
                pictures << screen.copy(QRect(firstTile + QPoint(35 * i - 8, -8), QSize(17, 17)));
            return pictures;
        };
        const bool chosen = pollFor(
            [&] {
                const QImage before = display.grab().copy(row);
                program.click(firstTile + QPoint(60 + 20 * pageOfKind, 23));
                park();
                // The row slides to the page in 600 ms, longer on a loaded machine: it is read
                // once it stands still.
                QTest::qWait(900);
                QImage shown = display.grab().copy(row);
                pollFor(
                    [&] {
                        QTest::qWait(300);
                        const QImage again = display.grab().copy(row);
                        const bool still = again == shown;
                        shown = again;
                        return still;
                    },
                    10000, 0);
                if (slides && shown == before)
                    return false;
                slides = false;
                const QList<QImage> pictures = tilePictures(display.grab());
                program.click(tile);
                park();
                QTest::qWait(500);
                const QImage after = display.grab();
                return ringedAt(after, tile) && tilePictures(after) == pictures;
            },
            30000, 0);
        if (chosen)
            shownTilePage = pageOfKind;
        return chosen;
    }

    // Whether the white ring stands round the tile: white 15 or 16 pixels from a centre within 6
    // of the tile's in the four directions and about as far on the diagonals. Only the tile is
    // looked at: the dock's finder also asks for the section's dark just outside the ring, where
    // the picture of the tile beside the Peano tile reaches.
    static bool ringedAt(const QImage &image, const QPoint &tile)
    {
        const auto white = [&](const QPoint &c, const QPoint &d, std::initializer_list<int> steps) {
            int light = 0;
            for (const int step : steps)
                light = qMax(light, greyAt(image, c.x() + step * d.x(), c.y() + step * d.y()));
            return light >= 200;
        };
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                const QPoint c = tile + QPoint(dx, dy);
                bool ring = true;
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
                    ring = ring && white(c, d, {15, 16});
                for (const QPoint d : {QPoint(1, 1), QPoint(1, -1), QPoint(-1, 1), QPoint(-1, -1)})
                    ring = ring && white(c, d, {10, 11, 12});
                if (ring)
                    return true;
            }
        }
        return false;
    }

    // Picks an entry of a menu of the menu bar, as a user does with the mouse: the menus are
    // opened from the bar's left end until one shows `rows` entries (Tools has eight), and the
    // entry's row is clicked. False with `why` said when no such menu opens.
    bool chooseFromMenu(int rows, int row)
    {
        const QList<QPoint> words = menuBarWords(display.grab(), clientRect(program.window));
        for (const QPoint &title : words) {
            QString menu;
            program.click(title);
            pollFor(
                [&] {
                    for (const QString &id : program.otherWindows())
                        if (program.windowGeometry(id).height() > 30)
                            menu = id;
                    return !menu.isEmpty();
                },
                5000);
            if (menu.isEmpty())
                continue;
            // Its entries are drawn once it shows.
            QList<QPair<int, int>> found;
            pollFor(
                [&] {
                    found = menuRows(display.grab(), program.windowGeometry(menu));
                    return found.size() == rows;
                },
                1500);
            if (found.size() == rows) {
                const QRect place = program.windowGeometry(menu);
                program.click(QPoint(place.left() + 60, found.at(row).first));
                park();
                return pollFor([&] { return !program.otherWindows().contains(menu); }, 10000) ||
                       fail(QStringLiteral("the menu stayed open"));
            }
            // Closed by its title again: Escape would reach the canvas too.
            program.click(title);
            pollFor([&] { return !program.otherWindows().contains(menu); }, 5000);
        }
        return fail(
            QStringLiteral("no menu of %1 entries among %2 titles").arg(rows).arg(words.size()));
    }

    // The words of the menu bar, left to right: runs of light text pixels on the dark bar, split
    // where a gap wider than 8 pixels opens, in the row of the window's inside that shows most.
    // Only the bar's height is looked at: the tool bar's light icons below it make more runs.
    static QList<QPoint> menuBarWords(const QImage &screen, const QRect &window)
    {
        QList<QPoint> best;
        for (int y = window.top() + 3; y < window.top() + 22; ++y) {
            QList<QPoint> words;
            int start = -1;
            int last = -100;
            for (int x = window.left(); x < window.left() + 500; ++x) {
                bool text = false;
                for (int dy = -3; dy <= 3 && !text; ++dy)
                    text = greyAt(screen, x, y + dy) > 170;
                if (!text)
                    continue;
                if (x - last > 8) {
                    if (start >= 0)
                        words << QPoint((start + last) / 2, y);
                    start = x;
                }
                last = x;
            }
            if (start >= 0)
                words << QPoint((start + last) / 2, y);
            if (words.size() > best.size())
                best = words;
        }
        return best;
    }

    // The text rows of a shown menu, top to bottom, each with its lightest text pixel.
    static QList<QPair<int, int>> menuRows(const QImage &screen, const QRect &menu)
    {
        QList<QPair<int, int>> rows;
        int start = -1;
        int lightest = 0;
        for (int y = menu.top(); y <= menu.bottom() + 1; ++y) {
            int rowLightest = 0;
            if (y <= menu.bottom())
                for (int x = menu.left() + 20; x < menu.left() + 140; ++x)
                    rowLightest = qMax(rowLightest, greyAt(screen, x, y));
            const bool text = rowLightest > 110;
            if (text && start < 0) {
                start = y;
                lightest = 0;
            }
            if (text)
                lightest = qMax(lightest, rowLightest);
            if (!text && start >= 0) {
                if (y - start >= 5)
                    rows << qMakePair((start + y) / 2, lightest);
                start = -1;
            }
        }
        return rows;
    }

    // The pointer away from the page and the docks, where hovering shows nothing.
    void park() const { ::park(program); }

    // The kind ring, searched in the left quarter of the window, where the properties dock is.
    static QPoint findKindRing(const QImage &image, const QRect &window)
    {
        return ::findKindRing(image,
                              QRect(window.left(), window.top(), window.width() / 4, window.height()));
    }

    // Where a road keeps a grab or a file for a person to look at.
    static QString artifact(const QString &name)
    {
        return testArtifactPath(QStringLiteral("roads"), name);
    }

    // Keeps the page as shown now under the name.
    void keepPage(const QString &name) const { grabPage().save(artifact(name)); }
    void keepScreen(const QString &name) const { display.grab().save(artifact(name)); }

    QTemporaryDir home;
    PrivateDisplay display;
    DisplayedProgram program{display};
    QString photoPath;
    QString wizard;
    // The page on the screen, found after the first pass.
    QRect page;
    // The ringed kind tile in the dock, found by selectForm.
    QPoint ring{-1, -1};
    // The page of kind tiles the dock shows: the first when the form is selected.
    int shownTilePage = 0;
    QString why;

private:
    bool fail(const QString &reason)
    {
        keepScreen(QStringLiteral("photo-road-failed.png"));
        why = reason + QStringLiteral("\n") + program.standardError().right(3000);
        return false;
    }
    QImage failed(const QString &reason)
    {
        fail(reason);
        return QImage();
    }

    // The page on the screen, found as every road finds it.
    static QRect findPage(const QImage &screen, const QRect &window)
    {
        return road::pageOnScreen(screen, window);
    }
};
