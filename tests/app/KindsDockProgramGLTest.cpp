// The properties dock of the real program as a user meets it with a halftone template, driven from
// outside with xdotool: the form is clicked on the page, the kind chooser shows the pictures of
// the kinds and names them, the strip of the template's cell shapes shows its three shapes, one
// is clicked and Delete removes it, Save writes the two left; the Strokes menu offers Add Template
// for the selected form. Then the template is picked in the layers dock and Actions > Apply To
// Files takes a picture and a typed output folder, where its file appears. The screen and the
// files written tell what happened.

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/ProjectFileWriter.h"
#include "templates/HalftoneStrokesTemplateData.h"

#include "tests/app/DockOnScreen.h"
#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ScreenRuns.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifndef TESSARIN_EXECUTABLE
#define TESSARIN_EXECUTABLE TESSARIN_TEST_ARTIFACTS_DIR "/../tessarin"
#endif

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace KindsDockProgramGLTestFile {

namespace {

using Halftone = HalftoneStrokesTemplateData;

const QRectF meshRect(20, 20, 360, 260);

vxGraphics cellShape(const QVector<QPointF> &points)
{
    vxGraphics c = CurveData::fromPoints(points, true, Qt::black, Qt::black);
    c.as<CurveData>()->refresh();
    return c;
}

// A section with a grey picture and a form over most of the page holding one halftone template
// of three cell shapes: a square, a triangle and a diamond.
bool writeProject(const QString &path)
{
    const vxGraphics document = DocumentData::create(QSizeF(150.0, 110.0), 72.0);
    const vxGraphics model = DocumentData::model(document);
    QImage grey(400, 300, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    LrSectionData::setSourcePict(model, PictData::create(grey, 1.0, 1.0));
    const vxGraphics mesh = FreeMeshData::create(meshRect);
    mesh->caption = QStringLiteral("Form");
    groupOf(model)->append(mesh);
    GraphicsBaseData::setParent(mesh, model);
    const vxGraphics halftone = Halftone::create();
    Halftone::insertCellShape(halftone, 0, cellShape({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    Halftone::insertCellShape(halftone, 1, cellShape({{0, 10}, {5, 0}, {10, 10}}));
    Halftone::insertCellShape(halftone, 2, cellShape({{5, 0}, {10, 5}, {5, 10}, {0, 5}}));
    groupOf(mesh)->append(halftone);
    GraphicsBaseData::setParent(halftone, mesh);
    const QByteArray bytes = projectFileBytes(document, Qt::white);
    document->dispose();
    return !bytes.isEmpty() && saveBytesAtomically(path, bytes) == SaveFailure::None;
}

QString roadPath(const QString &name)
{
    return testArtifactPath(QStringLiteral("roads"), name);
}

// How well a kind picture (light ink on transparent) lies on the screen with its centre at `at`:
// the share of its ink pixels shown light and of its bare pixels near the centre shown dark.
double pictureMatch(const QImage &screen, const QImage &picture, const QPoint &at)
{
    const QPoint origin = at - QPoint(picture.width() / 2, picture.height() / 2);
    int agree = 0;
    int counted = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int alpha = qAlpha(picture.pixel(x, y));
            const double dx = x - picture.width() / 2.0;
            const double dy = y - picture.height() / 2.0;
            // The ring round the marked tile lies outside this circle.
            const bool inside = dx * dx + dy * dy < 12.0 * 12.0;
            const int shown = greyAt(screen, origin.x() + x, origin.y() + y);
            if (alpha > 230) {
                ++counted;
                agree += shown > 160;
            } else if (alpha == 0 && inside) {
                ++counted;
                agree += shown < 110;
            }
        }
    }
    return counted ? double(agree) / counted : 0.0;
}

// The best match of the picture within a few pixels of `at`.
double bestPictureMatch(const QImage &screen, const QImage &picture, const QPoint &at)
{
    double best = 0.0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            best = qMax(best, pictureMatch(screen, picture, at + QPoint(dx, dy)));
    return best;
}

// Pixels of the tool tip's blue in the rectangle.
int tipBluePixels(const QImage &screen, const QRect &area)
{
    int blue = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = screen.rect().contains(x, y) ? screen.pixel(x, y) : 0;
            blue += qAbs(qRed(p) - 0x1e) < 12 && qAbs(qGreen(p) - 0x7f) < 12 &&
                    qAbs(qBlue(p) - 0xdc) < 12;
        }
    return blue;
}

// A slot of the shapes strip showing a shape: the light tile round it and dark ink in its middle.
bool slotShowsShape(const QImage &screen, const QPoint &centre)
{
    int light = 0;
    int dark = 0;
    for (int y = -11; y <= 11; ++y)
        for (int x = -11; x <= 11; ++x) {
            const int g = greyAt(screen, centre.x() + x, centre.y() + y);
            light += g > 150;
            dark += qAbs(x) < 8 && qAbs(y) < 8 && g < 60;
        }
    return light > 40 && dark > 15;
}

// The slot's picture as the screen shows it, for comparing one slot with another.
QImage slotImage(const QImage &screen, const QPoint &centre)
{
    return screen.copy(QRect(centre - QPoint(10, 10), QSize(21, 21)));
}

int differingPixels(const QImage &a, const QImage &b)
{
    int differing = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            differing += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40;
    return differing;
}

// The node counts of the cell shapes of the first halftone template of a saved project.
QList<int> savedCellShapes(const QString &path)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return {};
    const QDomNodeList templates =
        document.elementsByTagName(QStringLiteral("HalftoneStrokesTmpl"));
    if (templates.isEmpty())
        return {};
    QList<int> nodes;
    const QDomNodeList curves =
        templates.at(0).toElement().elementsByTagName(QStringLiteral("Curve"));
    for (int i = 0; i < curves.size(); ++i)
        nodes << curves.at(i).toElement().attribute(QStringLiteral("nodes_cnt")).toInt();
    return nodes;
}

// The words of the menu bar, left to right: runs of light text pixels on the dark bar, split
// where a gap wider than 8 pixels opens, in the top row of the window that shows most. Counted
// from the right, the last being Window: whatever the bar shows left of File does not matter.
// The first row of nine words or more is the bar's: the tool bar's light icons below it make
// more runs. Under a window manager the window's place is told lower by the frame's title bar,
// so the rows looked at begin above it (the title's few words are no bar).
QList<QPoint> menuBarWords(const QImage &screen, const QRect &window)
{
    QList<QPoint> best;
    for (int y = std::max(0, window.top() - 40); y < window.top() + 40; ++y) {
        QList<QPoint> words;
        int start = -1;
        int last = -100;
        for (int x = window.left(); x < window.left() + 500; ++x) {
            bool text = false;
            for (int dy = -3; dy <= 3 && !text; ++dy)
                text = greyAt(screen, x, y + dy) > 170;
            if (text) {
                if (x - last > 8) {
                    if (start >= 0)
                        words << QPoint((start + last) / 2, y);
                    start = x;
                }
                last = x;
            }
        }
        if (start >= 0)
            words << QPoint((start + last) / 2, y);
        if (words.size() >= 9)
            return words;
        if (words.size() > best.size())
            best = words;
    }
    return best;
}

// The text rows of a shown menu, top to bottom, each with its lightest text pixel: an enabled
// entry is written light on the dark menu, a disabled one grey.
QList<QPair<int, int>> menuRows(const QImage &screen, const QRect &menu)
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

using road::selectedLayerRows;

QList<QPair<int, int>> menuRows(const QImage &screen, const QRect &menu);

// Opens the menu of the menu bar word and gives the menu's window, or empty.
QString openMenu(const DisplayedProgram &program, const QPoint &word)
{
    QString menu;
    pollFor(
        [&] {
            program.click(word);
            return pollFor(
                [&] {
                    for (const QString &id : program.otherWindows())
                        if (program.windowGeometry(id).height() > 30)
                            menu = id;
                    return !menu.isEmpty();
                },
                3000);
        },
        20000, 0);
    return menu;
}

// Opens the menus of the bar from the left until one shows `rows` entries (Strokes has eleven,
// Actions two); its window, or empty. The bar's words may be cut inside a title: a piece opens
// the same menu as the whole.
QString openMenuOfRows(const DisplayedProgram &program, const QList<QPoint> &words, int rows)
{
    for (const QPoint &word : words) {
        const QString menu = openMenu(program, word);
        if (menu.isEmpty())
            continue;
        QTest::qWait(300);
        if (menuRows(program.grabScreen(), program.windowGeometry(menu)).size() == rows)
            return menu;
        // Closed by its title again: Escape would reach the canvas too, which drops the
        // selection with it.
        program.click(word);
        pollFor([&] { return !program.otherWindows().contains(menu); }, 5000);
    }
    return QString();
}

// Clicks the page's centre, inside the form, until the dock rings the template's kind (the
// project may still be coming in); the ring's centre, or x < 0.
QPoint selectTheForm(const DisplayedProgram &program)
{
    QPoint ring(-1, -1);
    pollFor(
        [&] {
            const QRect page = findPageShowing(program.grabScreen(), program.geometry, 128);
            if (page.isEmpty())
                return false;
            program.click(page.center());
            park(program);
            QTest::qWait(1200);
            ring = findKindRing(program.grabScreen(), program.geometry);
            return ring.x() >= 0;
        },
        60000, 0);
    return ring;
}

bool hasTools()
{
    return PrivateDisplay::hasOpenbox() &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

} // namespace

TEST(KindsDockProgram, KindPicturesNamesShapesStripAndAddTemplate)
{
    if (!QFileInfo::exists(QStringLiteral(TESSARIN_EXECUTABLE)))
        GTEST_SKIP() << "the program is not built";
    if (!hasTools())
        GTEST_SKIP() << "openbox or xdotool is missing";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = QDir(home.path()).filePath(QStringLiteral("halftone.kvrx"));
    ASSERT_TRUE(writeProject(project));
    ASSERT_EQ(savedCellShapes(project), QList<int>({4, 3, 4}));

    // No window manager: the keyboard follows the pointer, as it does into the dock's fields
    // for a user once the dock has taken the keyboard.
    PrivateDisplay screen;
    ASSERT_TRUE(screen.start());
    DisplayedProgram program(screen);
    ASSERT_TRUE(program.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {project}));
    ASSERT_TRUE(program.findMainWindow()) << program.standardError().toStdString();
    program.focus();
    park(program);

    const QPoint ring = selectTheForm(program);
    const QImage selected = program.grabScreen();
    selected.save(roadPath(QStringLiteral("kinds-selected.png")));
    ASSERT_GE(ring.x(), 0) << "no ringed kind tile";
    // The ringed tile is the halftone kind's, on the chooser's second page with the four after
    // it, 35 pixels apart, each showing its own picture.
    const char *const pagePictures[] = {"tmpl_halftones", "tmpl_wareframes", "tmpl_peano",
                                        "tmpl_trace", "tmpl_painting"};
    for (int k = 0; k < 5; ++k) {
        const QImage picture(QStringLiteral(":/qml/resources/qml/images/%1.png")
                                 .arg(QLatin1String(pagePictures[k])));
        ASSERT_FALSE(picture.isNull()) << pagePictures[k];
        const QPoint centre = ring + QPoint(35 * k, 1);
        EXPECT_GT(bestPictureMatch(selected, picture, centre), 0.9) << pagePictures[k];
        // Its neighbour's picture is not what this tile shows.
        const QImage other(QStringLiteral(":/qml/resources/qml/images/%1.png")
                               .arg(QLatin1String(pagePictures[(k + 1) % 5])));
        EXPECT_LT(bestPictureMatch(selected, other, centre), 0.85) << pagePictures[k];
    }
    // The marked kind's name under the row, at the chooser's left: light text pixels.
    int nameInk = 0;
    for (int y = ring.y() + 20; y <= ring.y() + 32; ++y)
        for (int x = ring.x() - 14; x <= ring.x() + 45; ++x)
            nameInk += greyAt(selected, x, y) > 150;
    EXPECT_GT(nameInk, 25);

    // The pointer over the Peano tile: a tool tip names it below the row.
    const QPoint peano = ring + QPoint(70, 0);
    program.xdotool(
        {QStringLiteral("mousemove"), QString::number(peano.x() - 20), QString::number(peano.y())});
    program.xdotool(
        {QStringLiteral("mousemove"), QString::number(peano.x()), QString::number(peano.y())});
    const QRect below(peano + QPoint(-45, 16), QSize(91, 30));
    QImage tipped;
    EXPECT_TRUE(pollFor(
        [&] {
            tipped = program.grabScreen();
            return tipBluePixels(tipped, below) > 150;
        },
        10000));
    tipped.copy(QRect(ring - QPoint(60, 60), QSize(300, 160)))
        .save(roadPath(QStringLiteral("kinds-tooltip.png")));
    park(program);

    // The shapes strip: three shapes in light tiles 26 pixels apart, the add button after them.
    const QPoint firstSlot = ring + QPoint(12, 157);
    const QPoint step(26, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(slotShowsShape(selected, firstSlot + step * i)) << "slot " << i;
    EXPECT_FALSE(slotShowsShape(selected, firstSlot + step * 3));
    selected.copy(QRect(firstSlot - QPoint(20, 20), QSize(140, 40)))
        .save(roadPath(QStringLiteral("kinds-shapes-three.png")));
    const QImage diamond = slotImage(selected, firstSlot + step * 2);

    // Strokes > Add Template is offered for the selected form, as Group is and Ungroup is not.
    const QList<QPoint> words = menuBarWords(program.grabScreen(), program.geometry);
    ASSERT_GE(words.size(), 9) << "menu bar words";
    const QString strokesMenu = openMenuOfRows(program, words, 11);
    ASSERT_FALSE(strokesMenu.isEmpty()) << "no menu of eleven entries";
    const QRect strokesPlace = program.windowGeometry(strokesMenu);
    const QImage menuShot = program.grabScreen();
    menuShot.copy(strokesPlace).save(roadPath(QStringLiteral("kinds-strokes-menu.png")));
    // Render, Form Preview, Auto Render, Group, Ungroup, Transform, Frame Control,
    // Transform Image, New Layer, Add Template, Fusion Templates.
    const QList<QPair<int, int>> rows = menuRows(menuShot, strokesPlace);
    ASSERT_EQ(rows.size(), 11);
    EXPECT_GT(rows.at(3).second, 200);                    // Group
    EXPECT_LT(rows.at(4).second, 180);                    // Ungroup
    EXPECT_GT(rows.at(9).second, rows.at(4).second + 40); // Add Template
    program.click(QPoint(strokesPlace.left() + 10, strokesPlace.top() - 10));
    EXPECT_TRUE(pollFor([&] { return !program.otherWindows().contains(strokesMenu); }, 5000));
}

// The triangle of the strip clicked, then Delete: the strip shows the square and the diamond,
// and Save writes the two.
TEST(KindsDockProgram, DeleteRemovesTheClickedShapeAndSaveKeepsTheRest)
{
    if (!QFileInfo::exists(QStringLiteral(TESSARIN_EXECUTABLE)))
        GTEST_SKIP() << "the program is not built";
    if (!hasTools())
        GTEST_SKIP() << "openbox or xdotool is missing";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = QDir(home.path()).filePath(QStringLiteral("halftone.kvrx"));
    ASSERT_TRUE(writeProject(project));
    PrivateDisplay screen;
    ASSERT_TRUE(screen.start(PrivateDisplay::WindowManager::Openbox));
    DisplayedProgram program(screen);
    ASSERT_TRUE(program.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {project}));
    ASSERT_TRUE(program.findMainWindow()) << program.standardError().toStdString();
    program.focus();
    park(program);
    const QPoint ring = selectTheForm(program);
    ASSERT_GE(ring.x(), 0) << "no ringed kind tile";
    const QImage selected = program.grabScreen();
    const QPoint firstSlot = ring + QPoint(12, 157);
    const QPoint step(26, 0);
    const QImage diamond = slotImage(selected, firstSlot + step * 2);

    // The triangle clicked, then Delete: the strip shows the square and the diamond.
    program.click(firstSlot + step);
    QTest::qWait(500);
    program.xdotool({QStringLiteral("key"), QStringLiteral("Delete")});
    park(program);
    QImage removed;
    const bool shrank = pollFor(
        [&] {
            removed = program.grabScreen();
            return slotShowsShape(removed, firstSlot) &&
                   slotShowsShape(removed, firstSlot + step) &&
                   !slotShowsShape(removed, firstSlot + step * 2) &&
                   differingPixels(slotImage(removed, firstSlot + step), diamond) < 60;
        },
        15000);
    removed.save(roadPath(QStringLiteral("kinds-shape-removed.png")));
    EXPECT_TRUE(shrank) << "the strip still shows the triangle";

    // Saved: the template keeps the square and the diamond.
    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    EXPECT_TRUE(pollFor(
        [&] {
            return savedCellShapes(project) == QList<int>({4, 4});
        },
        20000))
        << savedCellShapes(project).size();
}

// The template picked in the layers dock, then Actions > Apply To Files with a picture and an
// output folder typed into its field: the batch writes the picture's engraving there. The click
// goes to the template's caption: the middle of the row beside it is the page-mode button's
// place, which steps the page mode even where a form without gathers shows no icon.
TEST(KindsDockProgram, ApplyToFilesWithATemplateSelectedWritesIntoATypedFolder)
{
    if (!QFileInfo::exists(QStringLiteral(TESSARIN_EXECUTABLE)))
        GTEST_SKIP() << "the program is not built";
    if (!hasTools())
        GTEST_SKIP() << "openbox or xdotool is missing";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir folder(home.path());
    const QString project = folder.filePath(QStringLiteral("halftone.kvrx"));
    ASSERT_TRUE(writeProject(project));

    PrivateDisplay screen;
    ASSERT_TRUE(screen.start(PrivateDisplay::WindowManager::Openbox));
    DisplayedProgram program(screen);
    ASSERT_TRUE(program.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {project}));
    ASSERT_TRUE(program.findMainWindow()) << program.standardError().toStdString();
    program.focus();
    park(program);
    ASSERT_GE(selectTheForm(program).x(), 0) << "no ringed kind tile";
    const QList<QPoint> words = menuBarWords(program.grabScreen(), program.geometry);
    ASSERT_GE(words.size(), 9) << "menu bar words";

    // The template picked in the layers dock: the form's row unfolded by its arrow, the row
    // below it clicked; the selection moves down to it.
    const QImage selectedShot = program.grabScreen();
    const QRect formRow = selectedLayerRows(selectedShot, program.geometry);
    ASSERT_GT(formRow.height(), 20) << "no selected row in the layers dock";
    const QPoint templateRow(formRow.center().x(), formRow.bottom() + formRow.height() / 2 + 1);
    // Unfolded, the row below shows the template's caption in light text; folded, it is empty.
    const auto captionBelow = [&](const QImage &shot) {
        int light = 0;
        for (int x = formRow.left(); x <= formRow.right(); ++x)
            for (int y = formRow.bottom() + 4; y < formRow.bottom() + formRow.height() - 4; ++y)
                light += greyAt(shot, x, y) > 170;
        return light > 20;
    };
    if (!captionBelow(selectedShot)) {
        // The arrow stands at the band's own left, left of where the search for it begins.
        int bandLeft = formRow.left();
        const int y = formRow.top() + 2;
        while (bandLeft > 0 && qBlue(selectedShot.pixel(bandLeft - 1, y)) > 185 &&
               qGray(selectedShot.pixel(bandLeft - 1, y)) > 160)
            --bandLeft;
        program.click(QPoint(bandLeft + 9, formRow.center().y()));
        park(program);
        EXPECT_TRUE(pollFor([&] { return captionBelow(program.grabScreen()); }, 10000))
            << "the form's row did not unfold";
    }
    // The caption's first letters: the first light columns of the row are the template's icon
    // (a click there hides the template), the next ones after a gap are its caption's.
    QPoint caption = templateRow;
    {
        const QImage shot = program.grabScreen();
        const auto lightColumn = [&](int x) {
            for (int y = formRow.bottom() + 4; y < formRow.bottom() + formRow.height() - 4; ++y)
                if (greyAt(shot, x, y) > 170)
                    return true;
            return false;
        };
        int x = formRow.left();
        while (x <= formRow.right() && !lightColumn(x))
            ++x;
        while (x <= formRow.right() && lightColumn(x))
            ++x;
        while (x <= formRow.right() && !lightColumn(x))
            ++x;
        if (x <= formRow.right())
            caption = QPoint(x + 8, templateRow.y());
    }
    QRect picked;
    EXPECT_TRUE(pollFor(
        [&] {
            program.click(caption);
            park(program);
            QTest::qWait(700);
            picked = selectedLayerRows(program.grabScreen(), program.geometry);
            return picked.top() > formRow.bottom() - 2;
        },
        20000, 0));
    program.grabScreen().save(roadPath(QStringLiteral("kinds-template-picked.png")));

    // Actions > Apply To Files, offered for the template.
    const QString actionsMenu = openMenuOfRows(program, words, 2);
    if (actionsMenu.isEmpty())
        program.grabScreen().save(roadPath(QStringLiteral("kinds-no-actions-menu.png")));
    ASSERT_FALSE(actionsMenu.isEmpty());
    const QRect actionsPlace = program.windowGeometry(actionsMenu);
    const QList<QPair<int, int>> actionRows = menuRows(program.grabScreen(), actionsPlace);
    ASSERT_EQ(actionRows.size(), 2);
    EXPECT_GT(actionRows.at(0).second, 200) << "Apply To Files is not offered";
    program.click(QPoint(actionsPlace.left() + 60, actionRows.at(0).first));
    const QString batch = program.waitForWindow(QStringLiteral("^Apply To Files$"));
    ASSERT_FALSE(batch.isEmpty()) << program.standardError().toStdString();

    // One picture added through the file dialog, the output folder typed into its field.
    const QString input = folder.filePath(QStringLiteral("a.png"));
    QImage halves(200, 150, QImage::Format_RGB32);
    halves.fill(Qt::white);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 100; ++x)
            halves.setPixel(x, y, qRgb(30, 30, 30));
    ASSERT_TRUE(halves.save(input));
    const QString out = folder.filePath(QStringLiteral("typed out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // The list has the focus first; Tab reaches Add files.
    program.keysTo(batch, {QStringLiteral("Tab"), QStringLiteral("space")});
    // Keys go where the focus is: on a loaded machine a window shown or closed a moment ago may
    // not have it back yet.
    const auto waitForFocusOn = [&](const QString &id) {
        pollFor(
            [&] {
                return program.xdotool({QStringLiteral("getwindowfocus")}).trimmed() == id;
            },
            20000);
    };
    const QString load = program.waitForWindow(QStringLiteral("^Load image$"));
    ASSERT_FALSE(load.isEmpty());
    waitForFocusOn(load);
    program.typeTo(load, input);
    program.keysTo(load, {QStringLiteral("Return")});
    ASSERT_TRUE(pollFor([&] { return !program.otherWindows().contains(load); }, 20000));
    // Back on Add files: Tab reaches the folder field.
    waitForFocusOn(batch);
    program.keysTo(batch, {QStringLiteral("Tab")});
    program.typeTo(batch, out);
    QTest::qWait(300);
    program.grabScreen()
        .copy(program.windowGeometry(batch))
        .save(roadPath(QStringLiteral("kinds-batch-typed.png")));
    // Output folder button, format (EPS: no resolution row), then Start.
    program.keysTo(batch, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                           QStringLiteral("space")});
    const QString written = QDir(out).filePath(QStringLiteral("a.eps"));
    const bool made = pollFor([&] { return QFileInfo(written).size() > 0; }, 60000);
    program.grabScreen()
        .copy(program.windowGeometry(batch))
        .save(roadPath(QStringLiteral("kinds-batch-done.png")));
    EXPECT_TRUE(made) << "nothing written into the typed folder";
    if (made) {
        QFile eps(written);
        ASSERT_TRUE(eps.open(QIODevice::ReadOnly));
        EXPECT_TRUE(eps.read(4).startsWith("%!PS")) << written.toStdString();
    }
    program.keysTo(batch, {QStringLiteral("Escape")});
    EXPECT_TRUE(pollFor([&] { return !program.otherWindows().contains(batch); }, 20000));
}

} // namespace KindsDockProgramGLTestFile
