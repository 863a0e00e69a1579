// The engraving of a photograph in the real program, as a user makes it: the picture on the
// command line opens the new-project wizard, Ok takes the preset the wizard shows as chosen, and
// the pass that follows covers the page with strokes that the canvas shows and the PNG export
// writes.

#include "tests/app/PhotoRoad.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <functional>
#include <initializer_list>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace PhotoKindsProgramGLTestFile {

namespace {

TEST(PhotoKindsProgram, WizardOkEngravesThePhotograph)
{
    const QString missing = PhotoRoad::missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PhotoRoad road;
    ASSERT_TRUE(road.start()) << road.why.toStdString();
    // The strokes alone, without the photograph under them.
    ASSERT_TRUE(road.hideSource()) << road.why.toStdString();
    road.keepPage(QStringLiteral("photo-wizard-ok.png"));
    const double shown = PhotoRoad::inkCoverage(road.grabPage());
    EXPECT_GT(shown, 0.05);
    EXPECT_LT(shown, 0.80);
    const QImage exported = road.exportPng(QStringLiteral("photo-wizard-ok-export.png"));
    ASSERT_FALSE(exported.isNull()) << road.why.toStdString();
    // The page at 150 dpi, give or take the rounding of its millimetres.
    EXPECT_NEAR(exported.width(), PhotoRoad::photographSize().width(), 12);
    const double written = PhotoRoad::inkCoverage(exported);
    EXPECT_GT(written, 0.05);
    EXPECT_LT(written, 0.80);
}

} // namespace

namespace {

// A user's step after the kind change that the kind needs before it engraves, the setting the
// dock offers for it; false when it could not be done.
using KindSetting = std::function<bool(PhotoRoad &)>;

struct KindCase
{
    PhotoRoad::Kind kind;
    const char *name;
    KindSetting setting = nullptr;
    // The least share of ink on the page that still shows the photograph.
    double leastInk = 0.05;
};

// What each kind's engraving of the photograph looked like on the canvas and in the export.
struct Engravings
{
    QList<QImage> shown;
    QList<QImage> written;
};

// The canvas and the PNG export at 150 dpi show an engraving of the photograph, neither an empty
// nor a black page, unlike every engraving seen before in the run. The photograph is hidden
// (View > Source), so that the canvas shows the strokes alone.
void expectEngraving(PhotoRoad &road, const char *name, Engravings &before, double leastInk = 0.05)
{
    const QImage shown = road.grabPage();
    shown.save(PhotoRoad::artifact(QStringLiteral("photo-kind-%1.png").arg(name)));
    const double shownInk = PhotoRoad::inkCoverage(shown);
    EXPECT_GT(shownInk, leastInk) << "canvas";
    EXPECT_LT(shownInk, 0.80) << "canvas";
    const QImage written = road.exportPng(QStringLiteral("photo-kind-%1-export.png").arg(name));
    ASSERT_FALSE(written.isNull()) << road.why.toStdString();
    const double writtenInk = PhotoRoad::inkCoverage(written);
    EXPECT_GT(writtenInk, leastInk) << "export";
    EXPECT_LT(writtenInk, 0.80) << "export";
    for (int i = 0; i < before.shown.size(); ++i)
        EXPECT_GT(PhotoRoad::inkDifference(shown, before.shown.at(i)), 0.02)
            << "canvas like engraving " << i;
    for (int i = 0; i < before.written.size(); ++i)
        EXPECT_GT(PhotoRoad::inkDifference(written, before.written.at(i)), 0.02)
            << "export like engraving " << i;
    before.shown << shown;
    before.written << written;
}

// Turns the form's templates into the kind with the dock's tile, lets Auto render draw it, then
// takes the kind's setting step and lets Auto render draw again.
void reachKind(PhotoRoad &road, const KindCase &test, const QPoint &firstTile)
{
    bool chosen = false;
    const bool rendered = road.renderAfter([&] { chosen = road.chooseKind(test.kind, firstTile); });
    if (!chosen)
        road.keepScreen(QStringLiteral("photo-kind-%1-not-chosen.png").arg(test.name));
    ASSERT_TRUE(chosen) << "the tile was not ringed";
    if (!rendered)
        road.keepScreen(QStringLiteral("photo-kind-%1-failed.png").arg(test.name));
    ASSERT_TRUE(rendered) << "the kind was not drawn: " << road.why.toStdString();
    if (!test.setting)
        return;
    bool set = false;
    const bool renderedAgain = road.renderAfter([&] { set = test.setting(road); });
    if (!set || !renderedAgain)
        road.keepScreen(QStringLiteral("photo-kind-%1-setting-failed.png").arg(test.name));
    ASSERT_TRUE(set) << road.why.toStdString();
    ASSERT_TRUE(renderedAgain) << "the setting was not drawn: " << road.why.toStdString();
}

// Presses at the first point, moves through the others in short steps with the button held and
// releases at the last, as a hand drags.
void dragThrough(const PhotoRoad &road, const QVector<QPoint> &points)
{
    const auto number = [](int value) { return QString::number(value); };
    QStringList chain{QStringLiteral("mousemove"), number(points.first().x()),
                      number(points.first().y()),  QStringLiteral("mousedown"),
                      QStringLiteral("1"),         QStringLiteral("sleep"),
                      QStringLiteral("0.2")};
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
    chain << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mouseup")
          << QStringLiteral("1");
    road.program.xdotool(chain);
    road.park();
}

// The continuity slider's knobs stand on the dock's first row, a fixed step above the kind
// tiles; the slider spans 162 pixels from the left knob's place to the right one's.
QPoint continuityKnob(const QPoint &firstTile, bool right)
{
    return firstTile + QPoint(right ? 152 : -10, -481);
}

// Clicks into a number field of the dock and replaces its text, then Enter. The dock takes the
// keyboard from the main window before the keys go.
void typeIntoDock(PhotoRoad &road, const QPoint &field, const QString &text)
{
    DisplayedProgram &program = road.program;
    program.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), program.window,
                     QStringLiteral("mousemove"), QString::number(field.x()),
                     QString::number(field.y()), QStringLiteral("click"), QStringLiteral("1")});
    pollFor(
        [&] {
            return program.xdotool({QStringLiteral("getwindowfocus")}).trimmed() != program.window;
        },
        10000, 50);
    QStringList chain{QStringLiteral("key"), QStringLiteral("End")};
    for (int i = 0; i < 6; ++i)
        chain << QStringLiteral("BackSpace");
    chain << QStringLiteral("type") << text;
    program.xdotool(chain);
    program.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    road.park();
}

// The Peano kind draws its curve at its own depth, 6, a few coarse turns over an A4 page that
// shade little of it. A user types a finer depth into the dock's one field, under the kind tiles.
bool deepenThePeanoCurve(PhotoRoad &road, const QPoint &firstTile)
{
    typeIntoDock(road, firstTile + QPoint(30, 52), QStringLiteral("9"));
    return true;
}

// The traced kind takes the darkness window of the template it replaced, 0 to 255, which
// selects every pixel. A user narrows it on the dock's continuity slider: the right knob dragged
// to the middle traces the darker half of the photograph.
bool narrowTheDarknessWindow(PhotoRoad &road, const QPoint &firstTile)
{
    const QPoint knob = continuityKnob(firstTile, true);
    dragThrough(road, {knob, knob - QPoint(40, 0), knob - QPoint(81, 0)});
    return true;
}

// A halftone has nothing to put into its cells until it has a cell shape: the add button of the
// dock's shape strip, under the kind tiles, opens a file dialog for an SVG file whose paths
// become the shapes.
bool addACellShape(PhotoRoad &road, const QPoint &firstTile)
{
    const QString svg = QDir(road.home.path()).filePath(QStringLiteral("dot.svg"));
    QFile file(svg);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
               "<circle cx=\"10\" cy=\"10\" r=\"8\" fill=\"black\"/></svg>\n");
    file.close();
    const QStringList before = road.program.otherWindows();
    road.program.click(firstTile + QPoint(12, 157));
    road.park();
    QString dialog;
    pollFor(
        [&] {
            for (const QString &id : road.program.otherWindows()) {
                const QRect at = road.program.windowGeometry(id);
                if (!before.contains(id) && at.width() > 300 && at.height() > 200)
                    dialog = id;
            }
            return !dialog.isEmpty();
        },
        20000);
    if (dialog.isEmpty()) {
        road.why = QStringLiteral("no file dialog from the add button");
        return false;
    }
    const bool added = road.renderAfter([&] {
        road.program.typeTo(dialog, svg);
        road.program.keysTo(dialog, {QStringLiteral("Return")});
    });
    if (!added) {
        road.why = QStringLiteral("no pass after the shape was added");
        return false;
    }
    // The dots are at most as wide as the lines were, a millimetre, in cells the form's size
    // makes about 2.5 mm apart: the page holds a few percent of ink. The thickness slider's
    // right knob, dragged to its end, lets the dark cells fill.
    const QPoint knob = firstTile + QPoint(70, -414);
    return road.renderAfter([&] {
        dragThrough(road, {knob, knob + QPoint(40, 0), knob + QPoint(82, 0)});
    });
}

// The free-curve kind turns the curves drawn with the pencil into strokes, as its drawing type
// says. At the type a new template has, the hand, the drawn curve itself is the one stroke. The
// dock's type list, the first row under the kind tiles, offers contours round the drawn curves,
// one interval apart over the whole form: its last entry, the round ones, engraves the
// photograph along the curve a user drew with Tools > Pencil.
bool drawAGuideAndContourIt(PhotoRoad &road, const QPoint &firstTile)
{
    // Tools has eight entries; Pencil is the second.
    if (!road.chooseFromMenu(8, 1))
        return false;
    const QRect page = road.page;
    const auto at = [&](double x, double y) {
        return page.topLeft() + QPoint(int(x * page.width()), int(y * page.height()));
    };
    const bool drawn = road.renderAfter([&] {
        dragThrough(road, {at(0.15, 0.3), at(0.35, 0.45), at(0.6, 0.5), at(0.85, 0.7)});
    });
    road.keepPage(QStringLiteral("photo-kind-free-pencil.png"));
    if (!drawn) {
        road.why = QStringLiteral("no pass after the pencil's stroke");
        return false;
    }
    // The curve alone, a thin line.
    const double alone = PhotoRoad::inkCoverage(road.grabPage());
    if (!(alone > 0.0 && alone < 0.05)) {
        road.why =
            QStringLiteral("the pencil's curve is not drawn as one stroke: %1 ink").arg(alone);
        return false;
    }
    const QPoint list = firstTile + QPoint(30, 52);
    // The list opens centred on its box, six entries of 20 pixels: the round ones, the last,
    // 50 pixels under the box's middle. Once closed, the box shows the entry picked.
    const QPoint round = list + QPoint(0, 50);
    const QRect box(list - QPoint(12, 7), QSize(24, 14));
    const QRect below(list + QPoint(-20, 12), QSize(40, 50));
    // The dock takes the keyboard first, by a click into the interval's field beside the list,
    // as for typing: the list closes unpicked when the window's focus moves under it. The
    // pointer stays on the dock from there on, as a hand's does between opening the list and
    // picking from it: resting on the canvas, it gives the canvas the keyboard half a second
    // later, which closes the list unpicked however long the road then takes to click.
    DisplayedProgram &program = road.program;
    program.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), program.window});
    program.click(list + QPoint(91, 0));
    pollFor(
        [&] {
            return program.xdotool({QStringLiteral("getwindowfocus")}).trimmed() != program.window;
        },
        10000, 50);
    const QImage before = road.display.grab();
    const QImage hand = before.copy(box);
    const QImage closedBelow = before.copy(below);
    // Each step waits for what the screen shows after it, long enough for a loaded machine; a
    // list that closed unpicked is opened again.
    const bool picked = pollFor(
        [&] {
            road.program.click(list);
            if (!pollFor([&] { return road.display.grab().copy(below) != closedBelow; }, 10000))
                return false;
            road.keepScreen(QStringLiteral("photo-kind-free-types.png"));
            road.program.click(round);
            return pollFor(
                [&] {
                    const QImage now = road.display.grab();
                    return now.copy(below) == closedBelow && now.copy(box) != hand;
                },
                10000);
        },
        60000, 0);
    road.park();
    if (!picked) {
        road.why = QStringLiteral("no type picked in the dock's list");
        return false;
    }
    return true;
}

// The road to the wizard's engraving with its form selected and the photograph hidden.
bool startAtForm(PhotoRoad &road)
{
    return road.start() && road.selectForm() && road.hideSource();
}

// A setting step of the kinds' table, done with the first kind tile's place.
KindSetting atTile(bool (*step)(PhotoRoad &, const QPoint &), const QPoint &firstTile)
{
    return [step, firstTile](PhotoRoad &r) { return step(r, firstTile); };
}

// Each kind in turn, reached from the dock's tiles unless it is the wizard's own linear kind,
// engraves the photograph unlike every kind before it.
void engraveKinds(PhotoRoad &road, const QPoint &firstTile, std::initializer_list<KindCase> kinds,
                  Engravings &before)
{
    for (const KindCase &test : kinds) {
        SCOPED_TRACE(test.name);
        if (test.kind != PhotoRoad::Linear) {
            ASSERT_NO_FATAL_FAILURE(reachKind(road, test, firstTile));
        }
        ASSERT_NO_FATAL_FAILURE(expectEngraving(road, test.name, before, test.leastInk));
    }
}

} // namespace

namespace {

// Kinds of the properties dock's tiles on the wizard's engraving, one after the other in one run
// of the program: Auto render draws each, and the canvas and the PNG export at 150 dpi show an
// engraving of the photograph, neither an empty nor a black page, unlike every other kind's.
// Then Undo and Redo, with Auto render on, draw the kind they bring back, and undoing every
// step gives the engraving the project opened with.
TEST(PhotoKindsProgram, KindsFromTheDockEngraveAndUndoRedoDrawWhatTheyBringBack)
{
    const QString missing = PhotoRoad::missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PhotoRoad road;
    ASSERT_TRUE(startAtForm(road)) << road.why.toStdString();
    const QPoint firstTile = road.ring;

    const std::initializer_list<KindCase> kinds = {
        {PhotoRoad::Linear, "linear"},
        {PhotoRoad::Wave, "wave"},
        {PhotoRoad::Circles, "circles"},
    };
    Engravings before;
    ASSERT_NO_FATAL_FAILURE(engraveKinds(road, firstTile, kinds, before));

    // Undo brings the kind before back and a pass draws it; Redo the last one again.
    const auto press = [&](const QString &keys) {
        return road.renderAfter([&] { road.program.keysTo(road.program.window, {keys}); });
    };
    // The canvas takes the pass's strokes in its next frames.
    const auto showsLike = [&](const QImage &expected) {
        return pollFor(
            [&] { return PhotoRoad::inkDifference(road.grabPage(), expected) < 0.02; }, 20000);
    };
    const int last = before.shown.size() - 1;
    ASSERT_TRUE(press(QStringLiteral("ctrl+z"))) << "no pass after the undo";
    EXPECT_TRUE(showsLike(before.shown.at(last - 1))) << "the undone kind is not drawn";
    ASSERT_TRUE(press(QStringLiteral("ctrl+shift+z"))) << "no pass after the redo";
    EXPECT_TRUE(showsLike(before.shown.at(last))) << "the redone kind is not drawn";
    // Back to the project as the wizard made it: its strokes are drawn.
    for (int step = 0; step < last; ++step)
        ASSERT_TRUE(press(QStringLiteral("ctrl+z"))) << "no pass after undo " << step + 1;
    EXPECT_TRUE(showsLike(before.shown.first())) << "the opened engraving is not drawn";
    road.keepPage(QStringLiteral("photo-kind-undone.png"));
    EXPECT_GT(PhotoRoad::inkCoverage(road.grabPage()), 0.05);
}

// The kinds drawn about a centre, from the dock's tiles: each engraves the photograph unlike the
// others. The circles come first again, so that the spiral is told from the kind it looks most
// like.
TEST(PhotoKindsProgram, CentredKindsFromTheDockEngrave)
{
    const QString missing = PhotoRoad::missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PhotoRoad road;
    ASSERT_TRUE(startAtForm(road)) << road.why.toStdString();
    const QPoint firstTile = road.ring;
    const std::initializer_list<KindCase> kinds = {
        {PhotoRoad::Circles, "centred-circles"},
        {PhotoRoad::Spiral, "spiral"},
        {PhotoRoad::Radial, "radial"},
    };
    Engravings before;
    ASSERT_NO_FATAL_FAILURE(engraveKinds(road, firstTile, kinds, before));
}

// The Peano curve at a depth typed into the dock, and the outlines of the photograph's areas,
// from the dock's tiles: each engraves the photograph unlike the other and unlike the wizard's
// lines.
TEST(PhotoKindsProgram, PeanoAndOutlinesFromTheDockEngrave)
{
    const QString missing = PhotoRoad::missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PhotoRoad road;
    ASSERT_TRUE(startAtForm(road)) << road.why.toStdString();
    const QPoint firstTile = road.ring;
    const std::initializer_list<KindCase> kinds = {
        {PhotoRoad::Linear, "peano-linear"},
        {PhotoRoad::Peano, "peano", atTile(deepenThePeanoCurve, firstTile)},
        {PhotoRoad::Outlines, "outlines"},
    };
    Engravings before;
    ASSERT_NO_FATAL_FAILURE(engraveKinds(road, firstTile, kinds, before));
}

} // namespace

namespace {

// The kinds that need a user's step after the kind change before they engrave: the halftone a
// cell shape, the traced kind a darkness window narrower than the whole range. Each then
// engraves the photograph unlike the other and unlike the wizard's lines.
TEST(PhotoKindsProgram, KindsWithTheirSettingFromTheDockEngrave)
{
    const QString missing = PhotoRoad::missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PhotoRoad road;
    ASSERT_TRUE(startAtForm(road)) << road.why.toStdString();
    const QPoint firstTile = road.ring;
    const std::initializer_list<KindCase> kinds = {
        {PhotoRoad::Linear, "set-linear"},
        // Dots of at most the thickness slider's largest size, one a cell of the size the form
        // sets: a light photograph leaves most of the page white.
        {PhotoRoad::Halftone, "halftone", atTile(addACellShape, firstTile), 0.015},
        {PhotoRoad::Trace, "trace", atTile(narrowTheDarknessWindow, firstTile)},
    };
    Engravings before;
    ASSERT_NO_FATAL_FAILURE(engraveKinds(road, firstTile, kinds, before));
}

} // namespace

namespace {

// The free-curve kind after the traced kind, from the dock's tiles: the dock shows the new kind's
// rows, the pencil draws a curve into the form's template, and the contours round it, the type
// chosen in the dock, engrave the photograph unlike the wizard's lines and the traced areas.
TEST(PhotoKindsProgram, FreeCurveKindFromTheDockEngravesAlongAPencilCurve)
{
    const QString missing = PhotoRoad::missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PhotoRoad road;
    ASSERT_TRUE(startAtForm(road)) << road.why.toStdString();
    const QPoint firstTile = road.ring;
    const std::initializer_list<KindCase> kinds = {
        {PhotoRoad::Linear, "free-linear"},
        {PhotoRoad::Trace, "free-after-trace", atTile(narrowTheDarknessWindow, firstTile)},
        {PhotoRoad::Free, "free", atTile(drawAGuideAndContourIt, firstTile)},
    };
    Engravings before;
    ASSERT_NO_FATAL_FAILURE(engraveKinds(road, firstTile, kinds, before));
}

} // namespace

} // namespace PhotoKindsProgramGLTestFile
