/*
 * Drives the undo history list through real windows, mouse clicks and hub signals, and checks the
 * result on the undo stack, in the pixels and in signal counts. The tests build a canvas, then a
 * document on it, then the shown widget, and push edits whose stack index matches a row in the
 * list. The vEnvironment instance is shared by them all, so signal spies are created or cleared
 * just before the step they measure. Refreshes arrive through a timer, so those checks depend on
 * when the event loop runs.
 */
#include "UndoFixture.h"

#include "model/DocumentGuard.h"
#include "project/HistoryWidget.h"
#include "project/UndoCommands.h"
#include "tests/support/TestArtifacts.h"
#include "tests/support/PassGate.h"

#include <QSignalSpy>
#include <QTest>
#include <QUndoView>

#include <gtest/gtest.h>

namespace {

// The history widget as the "History" dock shows it: taken into a window of its own.
struct ShownHistory
{
    explicit ShownHistory(UndoCanvas &canvas) : widget(new HistoryWidget(canvas.get()))
    {
        // Without a parent the widget is a top-level window and the destructor here is what
        // deletes it. Reparenting also hides a widget, so show() has to come after it.
        widget->setParent(nullptr);
        widget->resize(240, 300);
        widget->show();
        exposed = QTest::qWaitForWindowExposed(widget);
    }
    // The tests declare this object after the canvas, so it is destroyed first and the widget goes
    // while its canvas still exists.
    ~ShownHistory() { delete widget; }

    QUndoView *view() const { return widget->undoView(); }
    QPoint rowCentre(int row) const
    {
        // visualRect() is in viewport coordinates, which is why the click is sent to the viewport
        // and not to the view itself.
        return view()->visualRect(view()->model()->index(row, 0)).center();
    }
    void clickRow(int row) const
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(row));
    }

    HistoryWidget *widget;
    bool exposed = false;
};

// The brightest text pixel of a row: white text reaches 255, grey text stays near 128..170.
int brightestInRow(const QImage &image, const QRect &rect)
{
    int best = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A pixel counts by its weakest channel, so a saturated colour does not pass for
            // white: (255, 40, 40) scores 40, (255, 255, 255) scores 255. An empty rectangle gives
            // 0.
            best = qMax(best, qMin(qRed(pixel), qMin(qGreen(pixel), qBlue(pixel))));
        }
    }
    return best;
}

void pushEdits(UndoCanvas &canvas, const vxGraphics &templ, int count)
{
    for (int i = 0; i < count; ++i) {
        // The value differs per step, so it tells which edit is in effect: a count of 3 pushes
        // 5.0, 6.0 and 7.0.
        canvas->pushUndoCommand(new commSetProperty(QStringLiteral("Edit Interval"),
                                                    LinearStrokesTemplateData::IntervalId, 5.0 + i,
                                                    {templ}, canvas.get()),
                                false);
    }
}

} // namespace

TEST(HistoryView, RowsInEffectAreWhiteAndUndoneRowsGrey)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    ShownHistory history(canvas);
    ASSERT_TRUE(history.exposed);
    pushEdits(canvas, groupOf(doc.group)->childAt(0), 3);
    canvas->undo();
    // Row 0 is the state before any edit and row n the state after n edits. With three pushed and
    // one undone the index is 2, so rows 0 to 2 are in effect and row 3 is not.
    ASSERT_EQ(canvas->undoStack()->index(), 2);
    QApplication::processEvents();

    QUndoView *view = history.view();
    ASSERT_EQ(view->model()->rowCount(), 4) << "the clean state and three steps";
    const QImage grab = view->viewport()->grab().toImage();
    grab.save(testArtifactPath(QStringLiteral("project"), QStringLiteral("history_rows.png")));
    // The grab is in device pixels but visualRect() is logical: at a ratio of 2, a row starting at
    // y 20 is read from y 40.
    const qreal ratio = grab.devicePixelRatio();
    for (int row = 0; row < 4; ++row) {
        const QRect logical = view->visualRect(view->model()->index(row, 0));
        const QRect rect(QPoint(int(logical.left() * ratio), int(logical.top() * ratio)),
                         QPoint(int(logical.right() * ratio), int(logical.bottom() * ratio)));
        const int bright = brightestInRow(grab, rect);
        if (row <= 2)
            EXPECT_GE(bright, 240) << "row " << row << " is in effect";
        else
            EXPECT_LT(bright, 200) << "row " << row << " was undone";
        // A row with no text drawn would also pass the upper limit for grey, so this lower limit
        // applies to every row.
        EXPECT_GT(bright, 100) << "row " << row << " shows its text";
    }
}

TEST(HistoryView, ClickingARowUndoesUpToItAndRefreshesOnceLater)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    ShownHistory history(canvas);
    ASSERT_TRUE(history.exposed);
    const vxGraphics templ = groupOf(doc.group)->childAt(0);
    pushEdits(canvas, templ, 4);
    QApplication::processEvents();

    QSignalSpy changed(vEnvironment::instance(), &vEnvironment::modelChanged);
    QSignalSpy workspace(vEnvironment::instance(), &vEnvironment::updateWorkspace);
    history.clickRow(1);
    EXPECT_EQ(canvas->undoStack()->index(), 1);
    // Going from index 4 to 1 leaves only the first edit applied, and that one set 5.0.
    EXPECT_EQ(templ->doubleProperty(LinearStrokesTemplateData::IntervalId, 0), 5.0);
    EXPECT_EQ(changed.count(), 1) << "one index change";

    // Three quick undos through the canvas: three model changes, one refresh after them.
    canvas->redo();
    canvas->redo();
    canvas->redo();
    // Drops what the click and the redos recorded. No event loop runs from here to the count of 0
    // below, so a delayed refresh cannot slip in between.
    workspace.clear();
    changed.clear();
    canvas->undo();
    canvas->undo();
    canvas->undo();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(workspace.count(), 0);
    ASSERT_TRUE(workspace.wait(1000));
    EXPECT_EQ(workspace.count(), 1);
    // This wait is longer than the 200 ms refresh delay, so a second refresh still pending would
    // show up.
    EXPECT_FALSE(workspace.wait(400)) << "no second refresh";
}

TEST(HistoryView, RowsCannotBeClickedWhileAPassRenders)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    ShownHistory history(canvas);
    ASSERT_TRUE(history.exposed);
    pushEdits(canvas, groupOf(doc.group)->childAt(0), 3);
    QApplication::processEvents();

    // The signal is emitted directly, so only the widget's reaction is tested and no rendering
    // takes place.
    emit vEnvironment::instance()->renderingBegin(QStringLiteral("Rendering"));
    EXPECT_FALSE(history.view()->isEnabled());
    history.clickRow(0);
    EXPECT_EQ(canvas->undoStack()->index(), 3);
    // The keyboard's undo goes through the canvas, not the list.
    canvas->undo();
    EXPECT_EQ(canvas->undoStack()->index(), 2);

    emit vEnvironment::instance()->renderingFinished(true);
    EXPECT_TRUE(history.view()->isEnabled());
    // The same click that was ignored above now undoes everything, which shows that the list came
    // back into use.
    history.clickRow(0);
    EXPECT_EQ(canvas->undoStack()->index(), 0);
}

// An undo or a redo starts a pass at once, and one template may keep the tree for seconds with no
// checkpoint: the refresh that follows a step does not wait for it (the window would stand still,
// the canvas's progress bar unseen). It comes once the tree is free: at the end of a pass that
// announced itself, soon after a worker that did not.
TEST(HistoryView, TheRefreshAfterAStepNeverWaitsForAPassKeepingTheTree)
{
    vEnvironment *hub = vEnvironment::instance();
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "an announced pass" : "a worker that did not announce itself");
        UndoCanvas canvas;
        UndoDocument doc(canvas);
        ShownHistory history(canvas);
        ASSERT_TRUE(history.exposed);
        pushEdits(canvas, groupOf(doc.group)->childAt(0), 2);
        canvas->undo();

        TreeKeptByAPass pass;
        if (announced)
            hub->beginRendering(QStringLiteral("Rendering"));

        QSignalSpy workspace(hub, &vEnvironment::updateWorkspace);
        // What the refresh timer runs, 200 ms after the undo.
        QMetaObject::invokeMethod(history.widget, "_update_model");
        const bool answeredInside = pass.isInside();
        // Both results are taken before leave(), because once the tree is free a refresh is
        // allowed and would blur the count.
        const int refreshedInside = workspace.count();
        pass.leave();
        EXPECT_TRUE(answeredInside) << "the refresh waited for the pass to leave the tree";
        EXPECT_EQ(refreshedInside, 0) << "refreshed without the tree";

        if (announced)
            hub->finishRendering(true);
        // The count is looked at first because wait() only notices a new emission, and the refresh
        // may already have come during finishRendering().
        EXPECT_TRUE(workspace.count() > 0 || workspace.wait(10000))
            << "no refresh once the tree was free";
        EXPECT_EQ(workspace.count(), 1);
    }
}

TEST(HistoryView, NothingReachesTheWidgetAfterTheApplicationClosed)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    ShownHistory history(canvas);
    // After this signal the list must ignore the start of a pass and stay enabled, and a pushed
    // edit must no longer raise modelChanged.
    emit vEnvironment::instance()->applicationClosed();
    emit vEnvironment::instance()->renderingBegin(QStringLiteral("Rendering"));
    EXPECT_TRUE(history.view()->isEnabled());
    QSignalSpy changed(vEnvironment::instance(), &vEnvironment::modelChanged);
    pushEdits(canvas, groupOf(doc.group)->childAt(0), 1);
    EXPECT_EQ(changed.count(), 0);
}
