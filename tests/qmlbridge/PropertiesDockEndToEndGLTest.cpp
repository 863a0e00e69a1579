// The properties dock against the real program parts: the canvas (shown, with its GL context),
// a project handler with its render thread, the canvas's undo stack shown in the history list,
// and GroupPanel.qml in the panel viewer. Edits are typed into the dock and the document, the
// undo stack and the rendered strokes are read back.
#include "DockView.h"
#include "QmlWarnings.h"

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "project/HistoryWidget.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/vDataServer.h"
#include "strokes/PropertyIds.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>
#include <QUndoStack>
#include <QUndoView>

#include <cmath>
#include <memory>

using namespace bridgetest;

namespace {

using Linear = LinearStrokesTemplateData;

// A plain grey picture: every line of the template keeps its whole length and width, so the
// number of rendered strokes is the number of lines across the mesh.
vxGraphics greyPicture()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    return PictData::create(image, 1.0, 1.0);
}

vxGraphics linearTemplate(double interval)
{
    const vxGraphics made = Linear::create();
    made->setDoubleProperty(Linear::IntervalId, interval);
    made->setDoubleProperty(Linear::AngleId, 0.0);
    return made;
}

void append(const vxGraphics &parent, const vxGraphics &child)
{
    groupOf(parent)->append(child);
    GraphicsBaseData::setParent(child, parent);
}

// The rendered strokes of a template, read as the GUI thread reads the tree.
QList<vxGraphics> strokesOf(const vxGraphics &templ)
{
    DocumentGuard::Hold read(DocumentGuard::Read);
    QList<vxGraphics> strokes;
    const StrokesTemplateData *data = StrokesTemplateData::fromHandle(templ);
    for (int i = 0; data && i < data->strokesCount(); ++i)
        strokes << data->strokeAt(i);
    return strokes;
}

// The strokes the canvas draws across a column of its frame: runs of dark pixels on the page.
int linesDrawnAcross(const QImage &frame, int x)
{
    int runs = 0;
    bool inLine = false;
    for (int y = 0; y < frame.height(); ++y) {
        // Darker than the grey picture under the lines shows (140): the lines, and the backdrop
        // round the page, which adds the same two runs to every count.
        const bool dark = qGray(frame.pixel(x, y)) < 125;
        runs += dark && !inLine;
        inLine = dark;
    }
    return runs;
}

// The dash intervals of the rendered strokes of a template: the pieces of interval set 2.
int dashIntervalsOf(const vxGraphics &templ)
{
    int pieces = 0;
    for (const vxGraphics &stroke : strokesOf(templ))
        pieces += CurveData::intervalSet(stroke, 2).size() / 2;
    return pieces;
}

// Drags a knob of the dock by dx in small steps, as a hand does, and lets it go.
void dragKnob(QQuickView &view, QQuickItem *knob, int dx)
{
    const QPoint centre = knob->mapToScene(QPointF(8, 8)).toPoint();
    QTest::mouseMove(&view, centre);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, centre);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(&view, centre + QPoint(dx * i / steps, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(dx, 0));
}

// How far a knob moves from where it is to the place of a value.
double offsetTo(QQuickItem *knob, double value)
{
    const double minPos = knob->property("minPos").toDouble();
    const double maxPos = knob->property("maxPos").toDouble();
    const double minValue = knob->property("minValue").toDouble();
    const double maxValue = knob->property("maxValue").toDouble();
    return minPos + (maxPos - minPos) * (value - minValue) / (maxValue - minValue) - knob->x();
}

// The one knob of that name on show in the dock.
QQuickItem *knobNamed(QQuickView &view, const char *name)
{
    const QList<QQuickItem *> knobs = itemsNamed(view.rootObject(), QLatin1String(name));
    return knobs.size() == 1 ? knobs.first() : nullptr;
}

class DockEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QmlWarnings::take();
        canvas = std::make_unique<vGLWidget>(nullptr, 0);
        canvas->resize(900, 700);
        handler = std::make_unique<vProjectHandler>(canvas.get());
        finished = std::make_unique<QSignalSpy>(handler.get(), SIGNAL(renderingFinished(bool)));
        started = std::make_unique<QSignalSpy>(handler.get(),
                                               SIGNAL(strokesProcessorStartRendering(bool)));

        // A section of its own below the model, a free mesh in it and one linear template.
        const vxGraphics document = DocumentData::create(QSizeF(150.0, 110.0), 72.0);
        const vxGraphics model = DocumentData::model(document);
        const vxGraphics picture = greyPicture();
        LrSectionData::setSourcePict(model, picture);
        section = LrSectionData::create(QStringLiteral("Section"));
        LrSectionData::setSourcePict(section, picture);
        append(model, section);
        mesh = FreeMeshData::create(QRectF(20, 20, 360, 260));
        append(section, mesh);
        linear = linearTemplate(1.0);
        append(mesh, linear);
        canvas->setDocument(document);
        vEnvironment::instance()->setModel(model);

        history.reset(new HistoryWidget(canvas.get()));
        history->setParent(nullptr);
        history->resize(240, 200);
        history->move(700, 0);
        history->show();
        canvas->move(700, 240);
        canvas->show();
        hostQmlPanel(view, &server, 1,
                     QUrl(QStringLiteral("qrc:/qml/resources/qml/GroupPanel.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(260, 1100);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(history.get()));

        canvas->zoomToFit();
        // The document as the user finds it: rendered once.
        handler->doStartRendering(false);
        ASSERT_TRUE(waitUntilRendered(linear));
        finished->clear();
        started->clear();
        linesAtOneMm = strokesOf(linear);
        ASSERT_GT(linesAtOneMm.size(), 60);
    }

    void TearDown() override
    {
        handler->setAutoRender(true);
        view.setSource(QUrl());
        history.reset();
        handler.reset();
        canvas.reset();
        vEnvironment::instance()->setModel(vxGraphics());
    }

    // Selects as the layers panel does, through the server and the canvas.
    void select(const vxGraphics &object)
    {
        server.setSelected(int(object->ensureObjectId()), true, vDataServer::SelectOne);
        settleDock(view);
    }

    QQuickItem *row(const char *toolTip) { return spinRow(view, QLatin1String(toolTip)); }

    QUndoStack *undoStack() { return canvas->undoStack(); }

    // The lines the canvas draws down the middle of a frame painted now.
    int drawnAcross()
    {
        const QImage frame = canvas->grabFramebuffer();
        return linesDrawnAcross(frame, frame.width() / 2);
    }

    // Waits until the template's strokes are made for its present values: no pass waits to
    // begin and the template is clean. A pass broken off leaves the flags raised, so a clean
    // template, read under the guard, holds its new strokes. The end of a pass may have been
    // announced already while a key event was handled, so the signal is no count to wait for.
    bool waitUntilRendered(const vxGraphics &templ)
    {
        auto rendered = [&] {
            if (handler->isRenderTimerActive() || handler->renderThread().isArmed())
                return false;
            DocumentGuard::Hold read(DocumentGuard::Read);
            return !StrokesTemplateData::fromHandle(templ)->needsRender();
        };
        while (!rendered()) {
            if (!finished->wait(30000))
                return false;
        }
        return true;
    }

    // Clicks a row of the history list (row 0 is the state before the first step).
    void clickHistoryRow(int index)
    {
        QUndoView *list = history->undoView();
        const QPoint centre = list->visualRect(list->model()->index(index, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    QmlWarnings warnings;
    std::unique_ptr<vGLWidget> canvas;
    std::unique_ptr<vProjectHandler> handler;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> started;
    std::unique_ptr<HistoryWidget> history;
    vDataServer server;
    QtQuick2ApplicationViewer view;
    vxGraphics section, mesh, linear;
    QList<vxGraphics> linesAtOneMm;
};

// The brightest pixel around a point of an item, in the grab's own pixels.
int brightestNear(const QImage &grab, QQuickItem *item, const QPointF &local)
{
    const QPointF scene = item->mapToScene(local) * grab.devicePixelRatio();
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(int(scene.x()) + dx, int(scene.y()) + dy);
            if (grab.rect().contains(p))
                best = qMax(best, qGray(grab.pixel(p)));
        }
    }
    return best;
}

TEST_F(DockEndToEnd, SelectedTemplateShowsItsKindRingedAndItsFourRows)
{
    select(linear);
    const QImage shown = grabDock(view, QStringLiteral("e2e-selected"));
    QQuickItem *chooser =
        itemsNamed(view.rootObject(), QStringLiteral("templatesControl")).value(0);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->property("currentIndex").toInt(), 0);
    // The ring is drawn round the first tile only: its top edge is white in the grab.
    const QList<QQuickItem *> rings = itemsNamed(chooser, QStringLiteral("selectedColor"), false);
    ASSERT_EQ(rings.size(), 10);
    const QPointF ringTop(16, 1);
    EXPECT_GE(brightestNear(shown, rings.at(0), ringTop), 200);
    EXPECT_LT(brightestNear(shown, rings.at(1), ringTop), 150);

    ASSERT_TRUE(row("Angle") && row("Interval") && row("Dispersion") && row("Middle"));
    EXPECT_EQ(shownText(row("Angle")), QStringLiteral("0"));
    EXPECT_EQ(shownText(row("Interval")), QStringLiteral("1.00"));
    EXPECT_DOUBLE_EQ(row("Interval")->property("minValue").toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(row("Interval")->property("maxValue").toDouble(), 2.0);

    // A click on the ringed tile changes nothing: no history step, the document unmodified.
    ASSERT_TRUE(activateWindow(view));
    clickCentre(view, rings.at(0)->parentItem());
    EXPECT_EQ(undoStack()->count(), 0);
    EXPECT_FALSE(canvas->isModified());
    EXPECT_TRUE(Linear::of(linear));
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// Undone from the History dock's list and from Edit > Undo (the canvas's undo).
TEST_F(DockEndToEnd, TypedIntervalRendersAtOnceAndUndoTakesItBack)
{
    enum UndoBy { HistoryList, EditMenu };
    for (const UndoBy undoBy : {HistoryList, EditMenu}) {
        SCOPED_TRACE(undoBy == HistoryList ? "history list" : "edit menu");
        started->clear();
        finished->clear();
        select(linear);
        const int drawnBefore = drawnAcross();
        ASSERT_TRUE(typeIntoRow(view, row("Interval"), QStringLiteral("1.5")));
        QTest::keyClick(&view, Qt::Key_Return);
        // Enter starts the pass itself, not the render timer's delay.
        EXPECT_EQ(started->count(), 1);
        EXPECT_FALSE(handler->isRenderTimerActive());

        EXPECT_DOUBLE_EQ(linear->doubleProperty(Linear::IntervalId, 0.0), 1.5);
        EXPECT_NEAR(Linear::of(linear)->interval, 4.245, 1e-9);
        ASSERT_EQ(undoStack()->count(), 1);
        EXPECT_EQ(undoStack()->index(), 1);
        EXPECT_EQ(undoStack()->text(0), QStringLiteral("edit interval"));

        ASSERT_TRUE(waitUntilRendered(linear));
        const QList<vxGraphics> linesAtOneAndAHalf = strokesOf(linear);
        const double ratio = double(linesAtOneAndAHalf.size()) / linesAtOneMm.size();
        EXPECT_NEAR(ratio, 1.0 / 1.5, 0.03)
            << linesAtOneAndAHalf.size() << " after " << linesAtOneMm.size();
        for (const vxGraphics &stroke : linesAtOneAndAHalf)
            EXPECT_FALSE(linesAtOneMm.contains(stroke)) << "every stroke is made again";
        EXPECT_TRUE(waitFor([this] { return shownText(row("Interval")) == "1.50"; }))
            << shownText(row("Interval")).toStdString();
        grabDock(view, QStringLiteral("e2e-interval-edited"));
        canvas->grabFramebuffer().save(
            QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/qml-dock/e2e-canvas-edited.png"));
        // The canvas draws the new strokes: as many fewer lines across it as there are strokes.
        EXPECT_EQ(drawnAcross() - drawnBefore, linesAtOneAndAHalf.size() - linesAtOneMm.size());

        if (undoBy == HistoryList) {
            // The list is locked while a pass renders, until the pass's end is announced.
            while (!history->undoView()->isEnabled() && finished->wait(30000)) {
            }
            ASSERT_TRUE(history->undoView()->isEnabled());
            clickHistoryRow(0);
        } else {
            canvas->undo();
        }
        EXPECT_EQ(undoStack()->index(), 0);
        EXPECT_DOUBLE_EQ(linear->doubleProperty(Linear::IntervalId, 0.0), 1.0);
        ASSERT_TRUE(waitUntilRendered(linear));
        EXPECT_EQ(strokesOf(linear).size(), linesAtOneMm.size());
        EXPECT_TRUE(waitFor([this] { return shownText(row("Interval")) == "1.00"; }))
            << shownText(row("Interval")).toStdString();
        EXPECT_DOUBLE_EQ(row("Interval")->property("value").toDouble(), 1.0);
        grabDock(view, QStringLiteral("e2e-interval-undone"));
        EXPECT_EQ(drawnAcross(), drawnBefore);
        linesAtOneMm = strokesOf(linear);
    }
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// A second value entered while the first one's pass still runs: the strokes end up made for the
// last value, and each value is a step of its own.
TEST_F(DockEndToEnd, ValueEnteredDuringAPassIsTheOneRendered)
{
    select(linear);
    ASSERT_TRUE(typeIntoRow(view, row("Interval"), QStringLiteral("0.5")));
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(typeIntoRow(view, row("Interval"), QStringLiteral("2")));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(undoStack()->count(), 2);
    EXPECT_DOUBLE_EQ(linear->doubleProperty(Linear::IntervalId, 0.0), 2.0);
    ASSERT_TRUE(waitUntilRendered(linear));
    const double ratio = double(strokesOf(linear).size()) / linesAtOneMm.size();
    EXPECT_NEAR(ratio, 0.5, 0.03) << strokesOf(linear).size();
    EXPECT_EQ(shownText(row("Interval")), QStringLiteral("2.00"));
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// With nothing selected the dock edits the strokes new meshes start from: written at once, no
// step in the history, the document's template untouched.
TEST_F(DockEndToEnd, WithNothingSelectedTheDefaultStrokesAreEdited)
{
    select(linear);
    canvas->unselectAll(true);
    settleDock(view);
    const vxGraphics defaults = vEnvironment::instance()->defaultStrokes();
    ASSERT_TRUE(defaults);
    const vxGraphics first = groupOf(defaults)->childAt(0);
    ASSERT_TRUE(Linear::of(first));
    const double before = first->doubleProperty(Linear::IntervalId, 0.0);
    ASSERT_TRUE(typeIntoRow(view, row("Interval"), QStringLiteral("1.2")));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(first->doubleProperty(Linear::IntervalId, 0.0), 1.2);
    EXPECT_EQ(undoStack()->count(), 0);
    EXPECT_FALSE(canvas->isModified());
    EXPECT_DOUBLE_EQ(linear->doubleProperty(Linear::IntervalId, 0.0), 1.0);
    first->setDoubleProperty(Linear::IntervalId, before);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// The same document saved and opened again through the handler: the canvas draws the strokes the
// opening pass made, and the dock edits the template read from the file.
TEST_F(DockEndToEnd, ProjectOpenedFromAFileIsDrawnAndEdited)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lines.kvrx"));
    ASSERT_TRUE(handler->writeProjectFile(path));
    QSignalSpy opened(vEnvironment::instance(), SIGNAL(sourcePictChanged()));
    ASSERT_TRUE(handler->openProject(path));
    ASSERT_TRUE(opened.wait(20000));
    const vxGraphics readSection = groupOf(canvas->model())->childAt(0);
    const vxGraphics readMesh = groupOf(readSection)->childAt(0);
    const vxGraphics read = groupOf(readMesh)->childAt(0);
    ASSERT_TRUE(Linear::of(read));
    ASSERT_TRUE(waitUntilRendered(read));
    const int lines = strokesOf(read).size();
    EXPECT_EQ(lines, linesAtOneMm.size());
    // The pass's end reaches the canvas queued; the frame is painted once it has.
    EXPECT_TRUE(waitFor([&] { return drawnAcross() >= lines; })) << drawnAcross();

    select(read);
    ASSERT_TRUE(typeIntoRow(view, row("Interval"), QStringLiteral("1.5")));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(read->doubleProperty(Linear::IntervalId, 0.0), 1.5);
    EXPECT_EQ(undoStack()->count(), 1);
    ASSERT_TRUE(waitUntilRendered(read));
    EXPECT_NEAR(double(strokesOf(read).size()) / lines, 1.0 / 1.5, 0.03);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// A key pressed in a row and the number it showed left there is no edit, however it is written.
TEST_F(DockEndToEnd, TheShownNumberTypedAgainLeavesNoHistoryStep)
{
    select(linear);
    struct Case
    {
        const char *text;
        bool enter; // else a click on another field ends the edit
    };
    for (const Case &c : {Case{"1", true}, Case{"1.00", false}, Case{"1.", false}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(typeIntoRow(view, row("Interval"), QLatin1String(c.text)));
        if (c.enter)
            QTest::keyClick(&view, Qt::Key_Return);
        else
            clickCentre(view, textField(row("Angle")));
        EXPECT_EQ(undoStack()->count(), 0);
        EXPECT_FALSE(canvas->isModified());
        EXPECT_EQ(shownText(row("Interval")), QStringLiteral("1.00"));
    }
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(DockEndToEnd, WithAutomaticRenderingOffAnEditEndedElsewhereOnlyMarksTheTemplate)
{
    handler->setAutoRender(false);
    select(linear);
    const int passes = handler->renderThread().passesDone();
    ASSERT_TRUE(typeIntoRow(view, row("Interval"), QStringLiteral("1.5")));
    // The edit ends because the user clicks another field.
    clickCentre(view, textField(row("Angle")));

    ASSERT_EQ(undoStack()->count(), 1);
    EXPECT_DOUBLE_EQ(linear->doubleProperty(Linear::IntervalId, 0.0), 1.5);
    const Invalidation::DirtyFlags flags = StrokesTemplateData::fromHandle(linear)->dirtyFlags();
    EXPECT_TRUE(flags.base && flags.basrelief && flags.continuity && flags.thickness && flags.color)
        << "all five";
    EXPECT_FALSE(handler->isRenderTimerActive());
    EXPECT_FALSE(handler->renderThread().isArmed());
    EXPECT_FALSE(finished->wait(500)) << "no pass";
    EXPECT_EQ(started->count(), 0);
    EXPECT_EQ(handler->renderThread().passesDone(), passes);
    EXPECT_EQ(strokesOf(linear), linesAtOneMm) << "the old strokes stay until a render";
    EXPECT_EQ(shownText(row("Interval")), QStringLiteral("1.50"));
    EXPECT_DOUBLE_EQ(linear->doubleProperty(Linear::AngleId, -1.0), 0.0);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// Two templates of equal values share a control code. An edit under way when the selection moves
// from one to the other either reaches the first (the focus left the dock before the move) or is
// dropped with the rows of the old selection; the second never receives it.
TEST_F(DockEndToEnd, EditInProgressWhenTheSelectionChangesNeverReachesTheNewSelection)
{
    const vxGraphics otherMesh = FreeMeshData::create(QRectF(40, 40, 100, 100));
    const vxGraphics other = linearTemplate(1.0);
    {
        DocumentGuard::Hold edit(DocumentGuard::Edit);
        append(section, otherMesh);
        append(otherMesh, other);
    }
    emit vEnvironment::instance()->modelChanged();
    enum Ending { EnterAfterTheMove, ClickAfterTheMove, CanvasTakesTheFocusFirst };
    struct Case
    {
        const char *name;
        Ending ending;
        double first; // the first template's interval afterwards
    };
    for (const Case &c : {Case{"enter after the move", EnterAfterTheMove, 1.0},
                          Case{"click after the move", ClickAfterTheMove, 1.0},
                          Case{"canvas takes the focus first", CanvasTakesTheFocusFirst, 1.7}}) {
        SCOPED_TRACE(c.name);
        select(linear);
        ASSERT_TRUE(typeIntoRow(view, row("Interval"), QStringLiteral("1.7")));
        if (c.ending == CanvasTakesTheFocusFirst) {
            canvas->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(canvas.get()));
        }
        select(other);
        if (c.ending == EnterAfterTheMove)
            QTest::keyClick(&view, Qt::Key_Return);
        else if (c.ending == ClickAfterTheMove)
            clickCentre(view, textField(row("Angle")));

        EXPECT_DOUBLE_EQ(other->doubleProperty(Linear::IntervalId, 0.0), 1.0);
        EXPECT_DOUBLE_EQ(linear->doubleProperty(Linear::IntervalId, 0.0), c.first);
        EXPECT_EQ(undoStack()->count(), c.first == 1.0 ? 0 : 1);
        EXPECT_EQ(shownText(row("Interval")), QStringLiteral("1.00"));
        while (undoStack()->canUndo())
            canvas->undo();
        undoStack()->clear();
    }
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// The dashes knob dragged off its off end switches dashes on: the threshold is a history step,
// the switch is written straight into the template, and the render breaks the strokes into
// more pieces. Undo gives back the threshold the template kept while dashes were off (not the
// 255 it showed) and leaves the switch on.
TEST_F(DockEndToEnd, DashesKnobSwitchesDashesOnWithOneHistoryStep)
{
    const int kept = 40;
    {
        DocumentGuard::Hold edit(DocumentGuard::Edit);
        linear->setBoolProperty(PropertyIds::DashEnabled, true);
        linear->setIntProperty(PropertyIds::DashTreshold, kept);
        linear->setBoolProperty(PropertyIds::DashEnabled, false);
    }
    handler->doStartRendering(false);
    ASSERT_TRUE(waitUntilRendered(linear));
    const int piecesBefore = dashIntervalsOf(linear);
    select(linear);
    const int thresholdBefore = linear->intProperty(PropertyIds::DashTreshold, -1);
    ASSERT_EQ(thresholdBefore, 255);
    QQuickItem *knob = knobNamed(view, "buttonThreshold");
    ASSERT_TRUE(knob);
    ASSERT_DOUBLE_EQ(knob->property("value").toDouble(), 255.0);
    ASSERT_TRUE(activateWindow(view));

    const int dx = int(std::lround(offsetTo(knob, 120.0)));
    dragKnob(view, knob, dx);
    const int threshold = int(knob->property("value").toDouble());
    EXPECT_NEAR(threshold, 120, 1) << dx;
    EXPECT_EQ(linear->intProperty(PropertyIds::DashTreshold, -1), threshold);
    EXPECT_TRUE(linear->boolProperty(PropertyIds::DashEnabled, false));
    ASSERT_EQ(undoStack()->count(), 1);
    ASSERT_TRUE(waitUntilRendered(linear));
    const int piecesAfter = dashIntervalsOf(linear);
    EXPECT_GT(piecesAfter, piecesBefore);
    grabDock(view, QStringLiteral("e2e-dashes-on"));

    canvas->undo();
    EXPECT_EQ(undoStack()->index(), 0);
    EXPECT_EQ(linear->intProperty(PropertyIds::DashTreshold, -1), kept);
    EXPECT_TRUE(linear->boolProperty(PropertyIds::DashEnabled, false));
    // The undo rebuilds the dock's editors: the knob is looked up anew.
    EXPECT_TRUE(waitFor([this, kept] {
        QQuickItem *shown = knobNamed(view, "buttonThreshold");
        return shown && shown->property("value").toDouble() == kept;
    }));
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// The rise knob onto 0 switches bas-relief off and nothing else; away from 0 the stored
// smoothing and front come back with it.
TEST_F(DockEndToEnd, RiseKnobOntoZeroSwitchesBasreliefOffOnly)
{
    {
        DocumentGuard::Hold edit(DocumentGuard::Edit);
        linear->setBoolProperty(PropertyIds::BasreliefEnabled, true);
        linear->setDoubleProperty(PropertyIds::BasreliefRise, 2.0);
        linear->setIntProperty(PropertyIds::BasreliefSmooth, 6);
        linear->setIntProperty(PropertyIds::BasreliefFront, 30);
    }
    select(linear);
    QQuickItem *knob = knobNamed(view, "buttonRise");
    ASSERT_TRUE(knob);
    ASSERT_DOUBLE_EQ(knob->property("value").toDouble(), 2.0);
    ASSERT_TRUE(activateWindow(view));
    // The bas-relief editor's smoothing knob (the style editor has one of its own), looked up
    // anew each time: the dock may rebuild its editors.
    auto smoothKnobShown = [this] {
        const QList<QQuickItem *> editors =
            itemsNamed(view.rootObject(), QStringLiteral("basreliefControl"));
        if (editors.size() != 1)
            return false;
        const QList<QQuickItem *> knobs =
            itemsNamed(editors.first(), QStringLiteral("buttonSmooth"));
        return knobs.size() == 1 && knobs.first()->isVisible();
    };
    ASSERT_TRUE(smoothKnobShown());

    // The off value 0 lies in the middle of the range -2..2, a whole number of pixels away on
    // the dock's even width.
    const double toZero = offsetTo(knob, 0.0);
    ASSERT_EQ(toZero, std::round(toZero));
    dragKnob(view, knob, int(toZero));
    EXPECT_EQ(knob->property("value").toDouble(), 0.0);
    EXPECT_FALSE(linear->boolProperty(PropertyIds::BasreliefEnabled, true));
    EXPECT_EQ(undoStack()->count(), 0) << "the switch alone is written, straight";
    EXPECT_TRUE(waitFor([&] { return !smoothKnobShown(); }));

    knob = knobNamed(view, "buttonRise");
    ASSERT_TRUE(knob);
    dragKnob(view, knob, int(std::lround(offsetTo(knob, 1.0))));
    EXPECT_TRUE(linear->boolProperty(PropertyIds::BasreliefEnabled, false));
    const double rise = linear->doubleProperty(PropertyIds::BasreliefRise, 0.0);
    EXPECT_GT(rise, 0.9);
    EXPECT_LT(rise, 1.1);
    EXPECT_EQ(linear->intProperty(PropertyIds::BasreliefSmooth, -1), 6);
    EXPECT_EQ(linear->intProperty(PropertyIds::BasreliefFront, -1), 30);
    EXPECT_EQ(undoStack()->count(), 1);
    EXPECT_TRUE(waitFor([&] { return smoothKnobShown(); }));
    grabDock(view, QStringLiteral("e2e-basrelief-on"));

    // The rise written while bas-relief was off comes back as kept, not as the 0 shown then.
    canvas->undo();
    EXPECT_TRUE(linear->boolProperty(PropertyIds::BasreliefEnabled, false));
    EXPECT_DOUBLE_EQ(linear->doubleProperty(PropertyIds::BasreliefRise, 0.0), 2.0);
    EXPECT_EQ(linear->intProperty(PropertyIds::BasreliefSmooth, -1), 6);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// The mask editor's opacity knob writes the strokes group's mask opacity, tolerance beside it, as
// history steps; the group's mask is rebuilt and a render follows.
TEST_F(DockEndToEnd, MaskOpacityKnobWritesTheStrokesGroup)
{
    {
        DocumentGuard::Hold edit(DocumentGuard::Edit);
        mesh->setIntProperty(PropertyIds::MaskOpacity, 60);
    }
    const int toleranceBefore = mesh->intProperty(PropertyIds::MaskTolerance, -1);
    select(linear);
    QQuickItem *knob = knobNamed(view, "buttonOpacity");
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->property("value").toInt(), 60);
    ASSERT_TRUE(activateWindow(view));
    QSignalSpy maskChanged(vEnvironment::instance(), SIGNAL(maskChanged()));
    started->clear();
    finished->clear();

    dragKnob(view, knob, -200);
    EXPECT_EQ(mesh->intProperty(PropertyIds::MaskOpacity, -1), 0);
    EXPECT_EQ(mesh->intProperty(PropertyIds::MaskTolerance, -1), toleranceBefore);
    EXPECT_GE(undoStack()->count(), 1);
    EXPECT_GE(maskChanged.count(), 1);
    ASSERT_TRUE(waitUntilRendered(linear));
    EXPECT_GE(started->count() + finished->count(), 1) << "a render follows";

    while (undoStack()->canUndo())
        canvas->undo();
    EXPECT_EQ(mesh->intProperty(PropertyIds::MaskOpacity, -1), 60);
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

// The style editor's smoothing knob writes the template through the history, the terminal length
// beside it unchanged, and the render follows; undone, the knob shows the old value. (This
// fixture's handler is not the program's one, which the provider asks to group the two writes
// into one step; the window's tests see that grouping.)
TEST_F(DockEndToEnd, StyleKnobWritesTheTemplateThroughTheHistory)
{
    {
        DocumentGuard::Hold edit(DocumentGuard::Edit);
        linear->setIntProperty(PropertyIds::SmoothThickness, 4);
    }
    const double terminalBefore = linear->doubleProperty(PropertyIds::TerminalNodes, -1.0);
    select(linear);
    QQuickItem *knob = knobNamed(view, "buttonSmooth");
    ASSERT_TRUE(knob);
    // The bas-relief slider names a knob alike; this one is the style editor's, on show.
    ASSERT_EQ(knob->parentItem()->parentItem()->objectName(), QStringLiteral("styleSlider"));
    EXPECT_EQ(knob->property("value").toInt(), 4);
    ASSERT_TRUE(activateWindow(view));
    started->clear();
    finished->clear();

    dragKnob(view, knob, int(std::lround(offsetTo(knob, 12.0))));
    const int smooth = linear->intProperty(PropertyIds::SmoothThickness, -1);
    EXPECT_NEAR(smooth, 12, 1);
    EXPECT_DOUBLE_EQ(linear->doubleProperty(PropertyIds::TerminalNodes, -1.0), terminalBefore);
    ASSERT_GE(undoStack()->count(), 1);
    EXPECT_EQ(undoStack()->text(0), QStringLiteral("edit style"));
    ASSERT_TRUE(waitUntilRendered(linear));
    EXPECT_GE(started->count() + finished->count(), 1) << "a render follows";

    while (undoStack()->canUndo())
        canvas->undo();
    EXPECT_EQ(linear->intProperty(PropertyIds::SmoothThickness, -1), 4);
    EXPECT_TRUE(waitFor([this] {
        QQuickItem *shown = knobNamed(view, "buttonSmooth");
        return shown && shown->property("value").toInt() == 4;
    }));
    grabDock(view, QStringLiteral("e2e-style-undone"));
    EXPECT_EQ(QmlWarnings::take().join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
