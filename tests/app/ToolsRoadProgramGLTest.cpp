// The canvas tools in the running program, chosen as a user chooses them (the tool column's
// buttons, which stand for the Tools menu's entries, or the tool's letter) and used with the mouse
// on the page: the mask brush on a selected form, the lasso, the vector lasso, the bucket, the form
// creator, the pencil and the ruler. The project saved with Ctrl+S tells what each one made.

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/MaskCommands.h"
#include "project/ProjectFileWriter.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/FreeStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>
#include <QTemporaryDir>
#include <QtGlobal>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

using Linear = LinearStrokesTemplateData;

const QSizeF pageMm(150.0, 110.0);
// In page points: the form the project holds, and where each tool acts (empty page elsewhere).
const QRectF formRect(20, 20, 150, 90);
const QRectF stripRect(20, 20, 40, 90);
const QPointF discCentre(320, 220);
const double discRadius = 45;
const QPolygonF lassoTriangle({{220, 30}, {300, 40}, {250, 110}});
const QPolygonF vectorPentagon({{330, 30}, {390, 40}, {400, 90}, {360, 120}, {320, 90}});
const QRectF createdRect(30, 160, 120, 70);
const QPointF pencilFrom(180, 250);
const QPointF pencilTo(260, 290);
const QPointF rulerFrom(40, 260);
const QPointF rulerTo(150, 290);

// A light page picture with a dark disc, and the form "Form" with lines 1 mm apart.
bool writeProject(const QString &path)
{
    RoadProject project;
    project.pageMm = pageMm;
    project.picture =
        RoadProject::plainPicture((pageMm * Linear::PointsPerMm).toSize(), qRgb(215, 210, 200));
    {
        QPainter painter(&project.picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 35, 30));
        painter.drawEllipse(discCentre, discRadius, discRadius);
    }
    project.form = formRect;
    project.caption = QStringLiteral("Form");
    project.formTemplate = RoadProject::linesTemplate(1.0, 0.0);
    // The mask hides the form but for a strip along its left side (the map's pixels are page
    // points): what the brush paints shows as strokes.
    const QSize mapSize = project.picture.size();
    project.finish = [mapSize](const vxGraphics &mesh) {
        QImage map(mapSize, QImage::Format_ARGB32);
        map.fill(Qt::white);
        QPainter(&map).fillRect(stripRect, Qt::black);
        StrokesGroupData *group = StrokesGroupData::fromHandle(mesh);
        group->setMaskMap(map, QRectF(QPointF(0, 0), map.size()));
        group->setMaskEnabled(true);
    };
    return project.write(path);
}

struct PageOnScreen
{
    QRect page;
    double scale() const { return page.width() / (pageMm.width() * Linear::PointsPerMm); }
    QPoint at(const QPointF &p) const
    {
        return QPoint(qRound(page.left() + p.x() * scale()), qRound(page.top() + p.y() * scale()));
    }
};

using road::drawThrough;

QVector<QPoint> closedOnScreen(const PageOnScreen &screen, const QPolygonF &polygon)
{
    QVector<QPoint> out;
    for (const QPointF &p : polygon)
        out << screen.at(p);
    out << screen.at(polygon.first());
    return out;
}

// The Tools menu's entries, top to bottom.
enum ToolEntry {
    Selector,
    Pencil,
    MaskLasso,
    VectorMask,
    MaskPainter,
    MaskBucket,
    FormCreator,
    Ruler
};

// The tool column's buttons, left to right in the order of the Tools menu, under the menu bar;
// the options a chosen tool shows beside its button move the buttons after it.
QPoint toolButton(const DisplayedProgram &program, ToolEntry entry)
{
    return program.geometry.topLeft() + QPoint(qRound(27.5 + 47.0 * int(entry)), 46);
}

// Whether the tool column shows the entry as the chosen tool: the checked button's face is dark,
// and along the row through the faces no other one is.
bool toolShownChosen(const QImage &shot, const DisplayedProgram &program, ToolEntry entry)
{
    const QPoint centre = toolButton(program, entry);
    const int y = centre.y() - 15;
    int face = 0;
    for (int x = program.geometry.left(); x <= toolButton(program, Ruler).x() + 22; ++x) {
        if (qGray(shot.pixel(x, y)) >= 50)
            continue;
        if (std::abs(x - centre.x()) > 22)
            return false;
        ++face;
    }
    return face > 30;
}

// A tool is chosen once its button shows checked; with the pointer parked no hovered button
// looks otherwise. The choice takes the program no time: the bound tells a hang.
bool waitForTool(const PrivateDisplay &display, const DisplayedProgram &program, ToolEntry entry)
{
    park(program);
    return pollFor([&] { return toolShownChosen(display.grab(), program, entry); }, 20000, 100);
}

void chooseFromToolColumn(const DisplayedProgram &program, ToolEntry entry)
{
    program.click(toolButton(program, entry));
}

void pressKey(const DisplayedProgram &program, const QString &key)
{
    program.xdotool({QStringLiteral("key"), key});
}

// The project as saved.
struct SavedProject : SavedRoadProject
{
    QVector<vxGraphics> forms() const
    {
        QVector<vxGraphics> out;
        for (const vxGraphics &child : groupOf(model)->childList())
            if (child && child->classId() == 0x01004101u)
                out << child;
        return out;
    }
    static QRectF boundsOf(const vxGraphics &object) { return placeOf(object); }
    // The smallest form lying round a point, other than `besides`.
    vxGraphics formAround(const QPointF &p, const vxGraphics &besides = vxGraphics()) const
    {
        vxGraphics found;
        double area = 0.0;
        for (const vxGraphics &form : forms()) {
            const QRectF r = boundsOf(form);
            if (form == besides || !r.contains(p))
                continue;
            if (!found || r.width() * r.height() < area) {
                found = form;
                area = r.width() * r.height();
            }
        }
        return found;
    }
    // Whether strokes show at a page point by the form's raster mask.
    bool maskBlackAt(const vxGraphics &form, const QPointF &p) const
    {
        const QImage mask = renderMaskImage(form);
        vxGraphics picture = DocumentData::docPict(document);
        if (!picture)
            LrSectionData::sourcePict(model, picture, false);
        if (mask.isNull() || !picture)
            return false;
        const QRectF rect = picture.as<GraphicsBaseData>()->boundingRect();
        const QPoint pixel(int((p.x() - rect.left()) / rect.width() * mask.width()),
                           int((p.y() - rect.top()) / rect.height() * mask.height()));
        return mask.rect().contains(pixel) && qGray(mask.pixel(pixel)) < 128;
    }
};

// Strokes show round a page point: a dark pixel on a short column of the screen through it
// (the lines lie 1 mm apart).
bool strokesNear(const QImage &shot, const PageOnScreen &screen, const QPointF &p)
{
    const QPoint at = screen.at(p);
    for (int y = at.y() - 10; y <= at.y() + 10; ++y)
        if (shot.rect().contains(at.x(), y) && qGray(shot.pixel(at.x(), y)) < 110)
            return true;
    return false;
}

// The road to the project open on a settled window: the page found with the form's strokes in
// their strip.
QRect waitForOpenedProject(const PrivateDisplay &display, DisplayedProgram &program)
{
    const auto strokesInStrip = [&](const QImage &shot, const QRect &window) {
        const QRect page = road::pageOnScreen(shot, window);
        return !page.isEmpty() && strokesNear(shot, PageOnScreen{page}, stripRect.center())
                   ? page
                   : QRect();
    };
    return road::waitForSettledWindow(display, program, 60000, strokesInStrip);
}

// The program on the road's project, under openbox where the machine has it.
road::Launch launchOn(const QString &home, const QString &project)
{
    return road::Launch(home, {project},
                        PrivateDisplay::hasOpenbox() ? PrivateDisplay::WindowManager::Openbox
                                                     : PrivateDisplay::WindowManager::None);
}

TEST(ToolsRoadProgram, EachToolFromItsButtonOrLetterActsOnThePage)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("tools.kvrx"));
    ASSERT_TRUE(writeProject(project));

    PrivateDisplay display;
    DisplayedProgram program(display);
    START_ROAD(display, program, launchOn(home.path(), project));
    const auto grabTo = [&](const QString &name) {
        road::keepWindow(display, program, QStringLiteral("tools-%1.png").arg(name));
    };
    PageOnScreen screen;
    screen.page = waitForOpenedProject(display, program);
    grabTo(QStringLiteral("opened"));
    ASSERT_FALSE(screen.page.isEmpty()) << "no strokes of the form on the settled page";

    // What each step waits for: the layers dock showing a selected row or none (a made form is
    // selected, Escape takes the selection away), and the strokes a pass draws where a tool
    // acted. The bounds tell a hang from a pass on a loaded machine.
    const auto waitForSelection = [&](bool shown) {
        return pollFor(
            [&] {
                return road::selectedLayerRows(display.grab(), program.geometry).isEmpty() != shown;
            },
            20000);
    };
    const auto waitForStrokes = [&](const QPointF &p) {
        return pollFor([&] { return strokesNear(display.grab(), screen, p); }, 60000);
    };

    // Mask brush by its letter on the form picked with a click: Shift paints into its mask.
    const double formBandY = formRect.top() + 30;
    program.click(screen.at(stripRect.center()));
    ASSERT_TRUE(waitForSelection(true)) << "the clicked form is not shown selected";
    pressKey(program, QStringLiteral("w"));
    ASSERT_TRUE(waitForTool(display, program, MaskPainter)) << "the brush is not chosen";
    grabTo(QStringLiteral("brush-chosen"));
    drawThrough(program,
                {screen.at(QPointF(stripRect.right() + 10, formBandY)),
                 screen.at(QPointF(formRect.right() - 20, formBandY))},
                QStringLiteral("shift"));
    EXPECT_TRUE(waitForStrokes(QPointF(formRect.center().x() + 20, formBandY)))
        << "no strokes where the brush painted";
    grabTo(QStringLiteral("brush-on-form"));
    pressKey(program, QStringLiteral("Escape"));
    ASSERT_TRUE(waitForSelection(false)) << "Escape left the form selected";

    // Mask brush by its letter, nothing selected: the band becomes a new form.
    const double bandY = 140;
    pressKey(program, QStringLiteral("w"));
    ASSERT_TRUE(waitForTool(display, program, MaskPainter));
    drawThrough(program, {screen.at(QPointF(40, bandY)), screen.at(QPointF(150, bandY))});
    EXPECT_TRUE(waitForStrokes(QPointF(95, bandY))) << "no strokes along the brushed band";
    grabTo(QStringLiteral("brush"));
    pressKey(program, QStringLiteral("Escape"));
    ASSERT_TRUE(waitForSelection(false));

    // The lasso from the tool column, around an empty place: a new form of the region.
    const QPointF lassoInside(255, 55);
    chooseFromToolColumn(program, MaskLasso);
    ASSERT_TRUE(waitForTool(display, program, MaskLasso)) << "the lasso is not chosen";
    drawThrough(program, closedOnScreen(screen, lassoTriangle));
    EXPECT_TRUE(waitForSelection(true)) << "no form of the lasso shown selected";
    EXPECT_TRUE(waitForStrokes(lassoInside)) << "no strokes inside the lasso";
    grabTo(QStringLiteral("lasso"));

    // The vector lasso from the tool column: a new form whose vector mask holds the region.
    pressKey(program, QStringLiteral("Escape"));
    ASSERT_TRUE(waitForSelection(false));
    chooseFromToolColumn(program, VectorMask);
    ASSERT_TRUE(waitForTool(display, program, VectorMask)) << "the vector lasso is not chosen";
    drawThrough(program, closedOnScreen(screen, vectorPentagon));
    EXPECT_TRUE(waitForSelection(true)) << "no form of the vector lasso shown selected";
    EXPECT_TRUE(waitForStrokes(QPointF(360, 75))) << "no strokes inside the vector lasso";
    grabTo(QStringLiteral("vector"));

    // The bucket by its letter, in the dark disc: a new form of the disc.
    pressKey(program, QStringLiteral("Escape"));
    ASSERT_TRUE(waitForSelection(false));
    pressKey(program, QStringLiteral("g"));
    ASSERT_TRUE(waitForTool(display, program, MaskBucket)) << "the bucket is not chosen";
    program.click(screen.at(discCentre));
    EXPECT_TRUE(waitForSelection(true)) << "no form of the bucket shown selected";
    grabTo(QStringLiteral("bucket"));

    // The form creator by its letter (the bucket's options stand in the tool column now): a
    // dragged rectangle becomes a form.
    pressKey(program, QStringLiteral("Escape"));
    ASSERT_TRUE(waitForSelection(false));
    pressKey(program, QStringLiteral("m"));
    ASSERT_TRUE(waitForTool(display, program, FormCreator)) << "the form creator is not chosen";
    drawThrough(program, {screen.at(createdRect.topLeft()), screen.at(createdRect.bottomRight())});
    EXPECT_TRUE(waitForStrokes(createdRect.center())) << "no strokes in the created form";
    grabTo(QStringLiteral("form-creator"));

    // The pencil from the tool column: a curve in a free-curve template.
    pressKey(program, QStringLiteral("Escape"));
    ASSERT_TRUE(waitForSelection(false));
    chooseFromToolColumn(program, Pencil);
    ASSERT_TRUE(waitForTool(display, program, Pencil)) << "the pencil is not chosen";
    const QPointF pencilThrough(220, 260);
    drawThrough(program, {screen.at(pencilFrom), screen.at(pencilThrough), screen.at(pencilTo)});
    EXPECT_TRUE(waitForStrokes(pencilThrough)) << "no pencil line shown";
    grabTo(QStringLiteral("pencil"));

    // The ruler from the tool column: while the button is held its label shows by the line.
    pressKey(program, QStringLiteral("Escape"));
    chooseFromToolColumn(program, Ruler);
    ASSERT_TRUE(waitForTool(display, program, Ruler)) << "the ruler is not chosen";
    const QRect around =
        QRect(screen.at(rulerFrom), screen.at(rulerTo)).normalized().adjusted(-60, -60, 60, 60);
    // What the pencil's Escape took away has gone from the screen once two grabs agree.
    QImage beforeRuler;
    pollFor(
        [&] {
            const QImage shot = display.grab().copy(around);
            return std::exchange(beforeRuler, shot) == shot;
        },
        20000, 100);
    drawThrough(program, {screen.at(rulerFrom), screen.at(rulerTo)}, QString(), false);
    int changed = 0;
    const bool labelled = pollFor(
        [&] {
            const QImage shot = display.grab().copy(around);
            changed = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    changed += shot.pixel(x, y) != beforeRuler.pixel(x, y);
            return changed > 200;
        },
        10000);
    grabTo(QStringLiteral("ruler"));
    program.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(labelled) << changed << " pixels changed round the ruler";

    // Saved in place.
    pressKey(program, QStringLiteral("Escape"));
    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    ASSERT_TRUE(pollFor([&] { return !program.windowName(program.window).endsWith('*'); }, 20000))
        << program.windowName(program.window).toStdString();

    SavedProject saved;
    ASSERT_TRUE(saved.read(project));
    const QVector<vxGraphics> forms = saved.forms();
    // The project's own form comes first among the model's children.
    ASSERT_FALSE(forms.isEmpty());
    const vxGraphics form = forms.first();
    EXPECT_EQ(form->caption, QStringLiteral("Form"));
    ASSERT_TRUE(form);
    // Nothing was dragged away: the form lies where it was.
    const QRectF formNow = SavedProject::boundsOf(form);
    EXPECT_NEAR(formNow.left(), formRect.left(), 1.0);
    EXPECT_NEAR(formNow.top(), formRect.top(), 1.0);
    EXPECT_NEAR(formNow.width(), formRect.width(), 1.0);

    // The form's mask is as it was: strokes in the strip only.
    EXPECT_TRUE(saved.maskBlackAt(form, QPointF(stripRect.center().x(), formRect.bottom() - 10)));
    EXPECT_FALSE(saved.maskBlackAt(form, QPointF(formRect.center().x() + 20, formRect.top() + 60)));
    EXPECT_TRUE(saved.maskBlackAt(form, QPointF(formRect.center().x() + 20, formBandY)))
        << "the brush did not paint the clicked form's mask";
    // The brush's band became a form whose mask shows strokes along it.
    const vxGraphics bandForm = saved.formAround(QPointF(95, bandY), form);
    ASSERT_TRUE(bandForm) << "no form from the brush";
    EXPECT_TRUE(saved.maskBlackAt(bandForm, QPointF(95, bandY)));
    EXPECT_FALSE(saved.maskBlackAt(bandForm, QPointF(95, bandY + 30)));

    const vxGraphics lassoForm = saved.formAround(lassoInside, form);
    ASSERT_TRUE(lassoForm) << "no form from the lasso";
    EXPECT_TRUE(saved.maskBlackAt(lassoForm, lassoInside));
    EXPECT_FALSE(saved.maskBlackAt(lassoForm, QPointF(224, 100)));

    const vxGraphics vectorForm = saved.formAround(QPointF(360, 75), form);
    ASSERT_TRUE(vectorForm) << "no form from the vector lasso";
    EXPECT_GE(StrokesGroupData::fromHandle(vectorForm)->curves().size(), 1);

    const vxGraphics discForm = saved.formAround(discCentre, form);
    ASSERT_TRUE(discForm) << "no form from the bucket";
    EXPECT_TRUE(saved.maskBlackAt(discForm, discCentre));
    // The disc's form, not one of the whole page: the flood grows the disc by its blur alone.
    const QRectF discNow = SavedProject::boundsOf(discForm);
    EXPECT_LT(discNow.width(), 2 * discRadius + 30) << "the bucket's form is not the disc's";
    EXPECT_LT(discNow.height(), 2 * discRadius + 30) << "the bucket's form is not the disc's";
    EXPECT_FALSE(saved.maskBlackAt(discForm, discCentre + QPointF(discRadius + 25, 0)));

    const vxGraphics created = saved.formAround(createdRect.center(), form);
    ASSERT_TRUE(created) << "no form from the form creator";
    const QRectF createdNow = SavedProject::boundsOf(created);
    EXPECT_NEAR(createdNow.left(), createdRect.left(), 3.0);
    EXPECT_NEAR(createdNow.right(), createdRect.right(), 3.0);
    EXPECT_NEAR(createdNow.top(), createdRect.top(), 3.0);
    EXPECT_NEAR(createdNow.bottom(), createdRect.bottom(), 3.0);

    int pencilCurves = 0;
    for (const vxGraphics &f : forms)
        for (const vxGraphics &t : groupOf(f)->childList())
            if (FreeStrokesTemplateData::isFreeCurveTemplate(t)) {
                const vxGraphics curves = StrokesTemplateData::fromHandle(t)->templateCurves();
                pencilCurves += curves ? groupOf(curves)->childCount() : 0;
            }
    EXPECT_GE(pencilCurves, 1) << "no pencil curve in a free-curve template";

    const QString errors = program.standardError();
    EXPECT_FALSE(errors.contains(QStringLiteral("Ambiguous shortcut"))) << errors.toStdString();
}

// A lasso drawn while the window stalls (a long frame on a loaded machine): the moves the
// pointer made meanwhile wait for the window, and the lasso goes through every one of them
// rather than cutting across to where the pointer was when the window woke.
TEST(ToolsRoadProgram, ALassoDrawnWhileTheWindowStallsKeepsItsCorners)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("stalled.kvrx"));
    ASSERT_TRUE(writeProject(project));

    PrivateDisplay display;
    DisplayedProgram program(display);
    START_ROAD(display, program, launchOn(home.path(), project));
    PageOnScreen screen;
    screen.page = waitForOpenedProject(display, program);
    ASSERT_FALSE(screen.page.isEmpty()) << "no strokes of the form on the settled page";
    chooseFromToolColumn(program, MaskLasso);
    ASSERT_TRUE(waitForTool(display, program, MaskLasso)) << "the lasso is not chosen";

    // The drag begins before the stall: its first stretch shows as the lasso's red line.
    const QVector<QPoint> corners = closedOnScreen(screen, lassoTriangle);
    const QPoint start = corners.first();
    const QPoint begun = start + (corners.at(1) - start) / 4;
    program.xdotool({QStringLiteral("mousemove"), road::number(start.x()), road::number(start.y()),
                     QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                     QStringLiteral("0.2"), QStringLiteral("mousemove"),
                     road::number((start.x() + begun.x()) / 2),
                     road::number((start.y() + begun.y()) / 2), QStringLiteral("mousemove"),
                     road::number(begun.x()), road::number(begun.y())});
    const QPoint shownAt = (start + begun) / 2;
    const bool begunShown = pollFor(
        [&] {
            const QImage shot = display.grab();
            for (int y = shownAt.y() - 3; y <= shownAt.y() + 3; ++y)
                for (int x = shownAt.x() - 3; x <= shownAt.x() + 3; ++x) {
                    const QRgb p = shot.pixel(x, y);
                    if (qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90)
                        return true;
                }
            return false;
        },
        20000, 100);
    ASSERT_TRUE(begunShown) << "the lasso's drag did not begin";

    // The stall: the program stopped while the pointer goes round the rest of the triangle.
    const qint64 pid = program.process.processId();
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    struct Resume
    {
        qint64 pid;
        ~Resume() { ::kill(pid_t(pid), SIGCONT); }
    } resume{pid};
    QStringList moves;
    const QVector<QPoint> rest = QVector<QPoint>{begun} + corners.mid(1);
    for (int i = 1; i < rest.size(); ++i) {
        const QPoint a = rest.at(i - 1);
        const QPoint b = rest.at(i);
        const int steps = std::max(2, (b - a).manhattanLength() / 6);
        for (int k = 1; k <= steps; ++k) {
            const QPoint step = a + (b - a) * k / steps;
            moves << QStringLiteral("mousemove") << road::number(step.x())
                  << road::number(step.y());
        }
    }
    program.xdotool(moves);
    ::kill(pid_t(pid), SIGCONT);
    program.xdotool({QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"),
                     QStringLiteral("1")});
    // The lasso is the only change: the title shows it before the save may take it, or a loaded
    // machine's program would be asked to save while the drag still waits in its queue and the
    // unchanged title would pass for the save's end.
    ASSERT_TRUE(pollFor([&] { return program.windowName(program.window).endsWith('*'); },
                        60000))
        << "the lasso changed nothing: " << program.windowName(program.window).toStdString();

    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    ASSERT_TRUE(pollFor([&] { return !program.windowName(program.window).endsWith('*'); }, 20000))
        << program.windowName(program.window).toStdString();
    SavedProject saved;
    ASSERT_TRUE(saved.read(project));
    const QVector<vxGraphics> forms = saved.forms();
    ASSERT_FALSE(forms.isEmpty());
    const vxGraphics lassoForm = saved.formAround(QPointF(255, 55), forms.first());
    ASSERT_TRUE(lassoForm) << "no form from the lasso";
    // Inside the triangle near each corner, and outside by its long side.
    for (const QPointF &inside :
         {QPointF(255, 55), QPointF(235, 40), QPointF(285, 45), QPointF(250, 95)})
        EXPECT_TRUE(saved.maskBlackAt(lassoForm, inside)) << inside.x() << "," << inside.y();
    EXPECT_FALSE(saved.maskBlackAt(lassoForm, QPointF(224, 100)));
}

} // namespace
