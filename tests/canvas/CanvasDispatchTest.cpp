// The canvas's dispatch of real mouse and key input to its controls and its active tool, the
// temporary hand tool and the keys that work whatever the tool.

#include "InputFixture.h"

#include "canvas/HandToolData.h"
#include "canvas/ZoomToolData.h"

#include <QLineEdit>
#include <QSignalSpy>

namespace {

// What the probes were told, in order, across the canvas's controls and tool.
using Log = QStringList;

// A tool that records every canvas event operation and answers as it was set up.
class ProbeTool : public AbstractToolData
{
public:
    // A negative type leaves the property unset, and classId then answers 0; create gives 4 unless
    // told otherwise.
    ProbeTool(vGLWidget *canvas, Log *log, int type) : AbstractToolData(canvas), log(log)
    {
        if (type >= 0)
            QObject::setProperty("tool_type", type);
    }
    static vxGraphics create(vGLWidget *canvas, Log *log, int type = 4)
    {
        return vxGraphics(new ProbeTool(canvas, log, type));
    }
    GraphicsData *newInstance() const override { return new ProbeTool(nullptr, log, -1); }
    bool acceptsDrag(const vCanvasEvent &) override { return note("tool acceptsDrag", drags); }
    void dragStarted(const vCanvasEvent &) override { *log << "tool dragStarted"; }
    void dragMoved(const vCanvasEvent &) override { *log << "tool dragMoved"; }
    void dragFinished(const vCanvasEvent &) override { *log << "tool dragFinished"; }
    void mouseMoved(const vCanvasEvent &) override { *log << "tool mouseMoved"; }
    bool acceptsClick(const vCanvasEvent &) override { return note("tool acceptsClick", clicks); }
    void clicked(const vCanvasEvent &) override { *log << "tool clicked"; }
    void doubleClicked(const vCanvasEvent &) override { *log << "tool doubleClicked"; }
    bool keyPressed(QKeyEvent *key) override
    {
        return note(QStringLiteral("tool keyPressed %1").arg(key->key()), keys);
    }
    void keyReleased(QKeyEvent *key) override
    {
        *log << QStringLiteral("tool keyReleased %1").arg(key->key());
    }

    bool tracesPath() const override { return traces; }

    // Written down even when the answer is no, so a test can tell a probe that refused from one
    // that was never asked.
    bool note(const QString &what, bool answer)
    {
        *log << what;
        return answer;
    }
    // Not owned: it belongs to the test or its fixture. It may be null only while nothing reaches
    // the tool that would be recorded, as each record writes through it.
    Log *log;
    bool traces = false;
    // By default the tool takes drags and clicks and refuses keys; a test changes these on the
    // pointer useProbe returns.
    bool drags = true;
    bool clicks = true;
    bool keys = false;
};

// A control that records what it is asked.
class ProbeControl : public GraphicsBaseData
{
public:
    static vxGraphics create(const QString &name, Log *log, bool drags, bool clicks)
    {
        auto *control = new ProbeControl;
        control->name = name;
        control->log = log;
        control->drags = drags;
        control->clicks = clicks;
        return vxGraphics(control);
    }
    quint32 classId() const override { return 0x01001009u; }
    bool acceptsDrag(const vCanvasEvent &) override { return note("acceptsDrag", drags); }
    void dragStarted(const vCanvasEvent &) override { *log << name + " dragStarted"; }
    void dragMoved(const vCanvasEvent &) override { *log << name + " dragMoved"; }
    void dragFinished(const vCanvasEvent &) override { *log << name + " dragFinished"; }
    bool acceptsClick(const vCanvasEvent &) override { return note("acceptsClick", clicks); }
    void clicked(const vCanvasEvent &) override { *log << name + " clicked"; }
    bool acceptsHover(const vCanvasEvent &) override { return note("acceptsHover", hovers); }
    void hoverEntered(const vCanvasEvent &) override { *log << name + " hoverEntered"; }
    void mouseMoved(const vCanvasEvent &) override { *log << name + " mouseMoved"; }

    bool note(const QString &what, bool answer)
    {
        *log << name + " " + what;
        return answer;
    }
    QString name;
    Log *log = nullptr;
    bool drags = false;
    bool clicks = false;
    bool hovers = false;
};

// Keeps the lines that start with the prefix, in their order. As this is a plain prefix test, a
// control's name must not begin with another's, or with "tool", if the two are to be told apart.
Log only(const Log &log, const QString &prefix)
{
    Log out;
    for (const QString &line : log) {
        if (line.startsWith(prefix))
            out << line;
    }
    return out;
}

// An input canvas whose probes all write to one log. The hub's renderingBreak is written there
// too, as "break", so a test can check how it falls among the calls to the tool. useProbe and
// hoverTo empty the log, so a test sets up first and hovers last, and what it then reads comes
// from its own input.
struct Dispatch : InputCanvas
{
    Dispatch()
    {
        QObject::connect(vEnvironment::instance(), &vEnvironment::renderingBreak, &receiver,
                         [this] { log << "break"; });
    }
    ProbeTool *useProbe(int type = 4)
    {
        // The log is emptied after the change of tool, so nothing from the activation stays in it.
        // The pointer returned is borrowed and serves only while the canvas holds this tool.
        canvas->setActiveTool(ProbeTool::create(canvas.get(), &log, type));
        log.clear();
        return static_cast<ProbeTool *>(AbstractToolData::of(canvas->activeTool()));
    }
    ProbeControl *addProbeControl(const QString &name, bool drags, bool clicks)
    {
        const vxGraphics control = ProbeControl::create(name, &log, drags, clicks);
        canvas->addControl(control);
        return static_cast<ProbeControl *>(control.data());
    }
    // The pointer comes to the point first (the window system reports that move before a press
    // there); what it caused is forgotten.
    void hoverTo(const QPoint &p)
    {
        move(p);
        log.clear();
    }
    Log log;
    // Declared after the log, so destroyed before it: the connection to the shared hub ends while
    // the log is still there.
    QObject receiver;
};

} // namespace

// Controls are asked in the order they were added. The first refuses, the second accepts, and the
// asking stops there: the tool is not even asked.
TEST(CanvasDispatch, PressAndReleaseWithoutAMoveIsAClickForTheFirstAcceptingControl)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed);
    page.useProbe();
    page.addProbeControl("first", false, false);
    page.addProbeControl("second", false, true);
    page.hoverTo(QPoint(100, 100));
    page.click(QPoint(100, 100));
    EXPECT_EQ(only(page.log, "first") + only(page.log, "second") + only(page.log, "tool"),
              Log({"first acceptsClick", "second acceptsClick", "second clicked"}));
}

// A double click is two presses and two releases. The first pair gives the click; the second gives
// only doubleClicked, without another clicked.
TEST(CanvasDispatch, WithoutAnAcceptingControlTheToolTakesTheClickAndTheDoubleClick)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed);
    page.useProbe();
    page.addProbeControl("c", false, false);
    page.hoverTo(QPoint(100, 100));
    QTest::mouseDClick(page.window(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(only(page.log, "tool"),
              Log({"tool acceptsClick", "tool clicked", "tool doubleClicked"}));
}

// The click is lost even though the drag was refused: what counts is that a move came, not whether
// anyone took it.
TEST(CanvasDispatch, AnyMoveBetweenPressAndReleaseMeansNoClick)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed);
    ProbeTool *tool = page.useProbe();
    tool->drags = false;
    page.hoverTo(QPoint(100, 100));
    page.drag(QPoint(100, 100), QPoint(130, 100), {}, 3);
    // Nobody took the drag on the first move: only plain moves follow, and no click.
    EXPECT_EQ(only(page.log, "tool"),
              Log({"tool acceptsDrag", "tool mouseMoved", "tool mouseMoved", "tool mouseMoved"}));
}

// The whole log is compared, as the place of each "break" among the calls is the point. The first
// of the three moves both starts the drag and moves it, so they give one acceptsDrag, one
// dragStarted and three pairs of "break" and dragMoved; the release brings dragFinished without a
// break.
TEST(CanvasDispatch, TheGrabberIsChosenOnceAndEveryStepIsPrecededByARenderBreak)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed);
    page.useProbe();
    page.hoverTo(QPoint(100, 100));
    page.drag(QPoint(100, 100), QPoint(130, 100), {}, 3);
    EXPECT_EQ(page.log,
              Log({"tool acceptsDrag", "tool dragStarted", "break", "tool dragMoved", "break",
                   "tool dragMoved", "break", "tool dragMoved", "tool dragFinished"}));
}

// The tool's type alone decides: with 1, the type of the selection tool, the control is asked,
// takes the drag and the tool hears nothing; with 4 the control is passed over even though it
// would accept.
TEST(CanvasDispatch, ControlsAreAskedForDragsOnlyWithTheSelectionTool)
{
    const struct
    {
        int toolType;
        bool controlAsked;
    } cases[] = {{4, false}, {1, true}};
    for (const auto &c : cases) {
        Dispatch page;
        ASSERT_TRUE(page.canvas.exposed);
        page.useProbe(c.toolType);
        page.addProbeControl("frame", true, false);
        page.hoverTo(QPoint(100, 100));
        page.drag(QPoint(100, 100), QPoint(120, 100), {}, 2);
        const Log frame = only(page.log, "frame");
        const Log tool = only(page.log, "tool");
        if (c.controlAsked) {
            EXPECT_EQ(frame, Log({"frame acceptsDrag", "frame dragStarted", "frame dragMoved",
                                  "frame dragMoved", "frame dragFinished"}));
            EXPECT_TRUE(tool.isEmpty()) << qPrintable(tool.join(", "));
        } else {
            EXPECT_FALSE(frame.contains("frame acceptsDrag"));
            EXPECT_TRUE(tool.contains("tool dragStarted"));
        }
    }
}

TEST(CanvasDispatch, TheRightButtonIsNotDispatched)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed);
    page.useProbe();
    page.hoverTo(QPoint(100, 100));
    page.press(QPoint(100, 100), {}, Qt::RightButton);
    page.release(QPoint(100, 100), {}, Qt::RightButton);
    EXPECT_TRUE(only(page.log, "tool").isEmpty()) << qPrintable(page.log.join(", "));
}

TEST(CanvasDispatch, AnOpenContextMenuDropsTheGrabberWithoutFinishingTheDrag)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed);
    page.useProbe();
    page.hoverTo(QPoint(100, 100));
    page.press(QPoint(100, 100));
    page.move(QPoint(110, 100));
    ASSERT_TRUE(page.canvas->isDragging());
    // The hub's property marks a menu as open. The next move sees it and drops the grabber, so the
    // log has one dragMoved, from the move to 110, and neither one for 120 nor a dragFinished.
    vEnvironment::instance()->setProperty("__context_shown", true);
    page.move(QPoint(120, 100));
    page.release(QPoint(120, 100));
    vEnvironment::instance()->setProperty("__context_shown", false);
    EXPECT_FALSE(page.canvas->isDragging());
    EXPECT_FALSE(page.canvas->dragGrabber());
    // A dropped drag must give up the document guard as well, though dragFinished never ran.
    EXPECT_FALSE(DocumentGuard::instance().isHeld());
    EXPECT_EQ(only(page.log, "tool"),
              Log({"tool acceptsDrag", "tool dragStarted", "tool dragMoved"}));
    // The next press starts afresh.
    page.click(QPoint(100, 100));
    EXPECT_TRUE(page.log.contains("tool clicked"));
}

// Moves queued while the window is busy are folded into the last one; a drag that traces the
// pointer's path gets each of them, and the folding comes back however the drag ends.
TEST(CanvasDispatch, OnlyADragTracingAPathTurnsTheFoldingOfQueuedMovesOffUntilItEnds)
{
    const struct
    {
        bool traces;
        bool endedByContextMenu;
    } cases[] = {{true, false}, {true, true}, {false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "traces " << c.traces << ", ended by a context menu "
                                        << c.endedByContextMenu);
        Dispatch page;
        ASSERT_TRUE(page.canvas.exposed);
        page.useProbe()->traces = c.traces;
        page.hoverTo(QPoint(100, 100));
        // The attribute belongs to the whole application, not to the canvas, so a drag that left
        // it off would change how later drags get their moves.
        const bool folding = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
        ASSERT_TRUE(folding);
        page.press(QPoint(100, 100));
        // The press alone changes nothing; the switch comes with the first move, when the grabber
        // is chosen.
        EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
        page.move(QPoint(110, 100));
        ASSERT_TRUE(page.canvas->isDragging());
        EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents), !c.traces);
        if (c.endedByContextMenu) {
            vEnvironment::instance()->setProperty("__context_shown", true);
            page.move(QPoint(120, 100));
            EXPECT_FALSE(page.canvas->isDragging());
        }
        page.release(QPoint(120, 100));
        vEnvironment::instance()->setProperty("__context_shown", false);
        EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
    }
}

TEST(CanvasDispatch, KeysGoToTheToolThenTheModelAndTheReleaseToTheAcceptor)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed);
    ProbeTool *tool = page.useProbe();
    tool->keys = true;
    QTest::keyClick(page.canvas.get(), Qt::Key_A);
    EXPECT_EQ(page.log, Log({QStringLiteral("tool keyPressed %1").arg(Qt::Key_A),
                             QStringLiteral("tool keyReleased %1").arg(Qt::Key_A)}));

    // An auto-repeated release changes nothing: the acceptor keeps its release for the real one.
    page.log.clear();
    // Events are built by hand here because QTest::keyClick cannot mark a release as
    // auto-repeated, which is the last argument of the second one.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    QCoreApplication::sendEvent(page.canvas.get(), &press);
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(page.canvas.get(), &repeated);
    EXPECT_EQ(only(page.log, "tool keyReleased").size(), 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier);
    QCoreApplication::sendEvent(page.canvas.get(), &release);
    EXPECT_EQ(only(page.log, "tool keyReleased"),
              Log({QStringLiteral("tool keyReleased %1").arg(Qt::Key_B)}));
}

TEST(CanvasDispatch, KeysOfOtherWidgetsStayTheirs)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    const vxGraphics mesh = page.addMesh(QRectF(10, 10, 50, 40));
    // A selected mesh and a tool that accepts keys make a stray key visible: Escape could clear
    // the selection, Space could swap the tool, and a key given to the tool would be written to
    // the log.
    page.canvas->selectObjects({mesh}, true);
    ProbeTool *tool = page.useProbe(1);
    tool->keys = true;

    QLineEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    ASSERT_TRUE(InputCanvas::focusOn(&edit));
    QTest::keyClick(&edit, Qt::Key_X);
    QTest::keyClick(&edit, Qt::Key_Space);
    QTest::keyClick(&edit, Qt::Key_Y);
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Escape);
    QTest::keyClick(&edit, Qt::Key_Tab);
    // The first three keys give "x y"; Left puts the cursor before the y and Delete removes it,
    // which leaves "x ". Escape and Tab change no text.
    EXPECT_EQ(edit.text(), QStringLiteral("x "));
    EXPECT_TRUE(page.log.isEmpty()) << qPrintable(page.log.join(", "));
    EXPECT_EQ(page.selected(), QList<vxGraphics>({mesh}));
    EXPECT_EQ(page.canvas->activeTool().data(), static_cast<GraphicsData *>(tool));
}

TEST(CanvasDispatch, SpaceHeldPansWithTheHandAndItsReleaseMakesANewToolOfTheSavedType)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    const vxGraphics before = page.canvas->activeTool();
    ASSERT_EQ(before->classId(), 1u);

    QTest::keyPress(page.canvas.get(), Qt::Key_Space);
    ASSERT_TRUE(HandToolData::of(page.canvas->activeTool()));
    // Auto-repeats change nothing.
    const vxGraphics hand = page.canvas->activeTool();
    // A held key arrives as pairs of an auto-repeated release and press. If such a release were
    // taken for a real one, the hand would be put away and the handle would no longer be the same.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", true);
        QCoreApplication::sendEvent(page.canvas.get(), &up);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
        QCoreApplication::sendEvent(page.canvas.get(), &down);
    }
    EXPECT_EQ(page.canvas->activeTool(), hand);

    const QPoint grab(200, 150);
    const QPointF grabbed = page.canvas->mapToScene(grab);
    page.press(grab);
    // Five steps of (-14, 9) add up to (-70, 45), taking the pointer from (200, 150) to (130,
    // 195). The scene point found there must be the one first grabbed.
    for (int i = 1; i <= 5; ++i)
        page.move(grab + QPoint(-14, 9) * i);
    // The grabbed point is under the pointer.
    const QPointF under = page.canvas->mapToScene(grab + QPoint(-70, 45));
    EXPECT_NEAR(under.x(), grabbed.x(), 1e-9);
    EXPECT_NEAR(under.y(), grabbed.y(), 1e-9);
    // Panning moves the view only; a transform on the model would alter the document instead.
    EXPECT_TRUE(page.model.as<GraphicsBaseData>()->transform().isIdentity());
    page.release(grab + QPoint(-70, 45));

    QTest::keyRelease(page.canvas.get(), Qt::Key_Space);
    const vxGraphics after = page.canvas->activeTool();
    ASSERT_TRUE(SelectionToolData::of(after));
    EXPECT_NE(after, before);
}

TEST(CanvasDispatch, ZHeldZoomsAndItsReleaseGivesTheSavedToolBack)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    QTest::keyPress(page.canvas.get(), Qt::Key_Z);
    ASSERT_TRUE(ZoomToolData::of(page.canvas->activeTool()));
    const QPoint at(200, 150);
    // m11 is the horizontal scale; one click without a move multiplies it by 1.04.
    const double scale = page.canvas->viewTransform().m11();
    page.press(at);
    page.release(at);
    EXPECT_NEAR(page.canvas->viewTransform().m11(), scale * 1.04, 1e-9);
    QTest::keyRelease(page.canvas.get(), Qt::Key_Z);
    EXPECT_TRUE(SelectionToolData::of(page.canvas->activeTool()));
}

// Comparing handles catches even a short-lived hand: keyClick also releases the key, and the
// release after a hand makes a new selection tool, which would differ from the one held here.
TEST(CanvasDispatch, NoTemporaryToolWhileAPanelEditsOrWithoutFocus)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    const vxGraphics tool = page.canvas->activeTool();
    vEnvironment::instance()->setPanelEditing(true);
    QTest::keyClick(page.canvas.get(), Qt::Key_Space);
    vEnvironment::instance()->setPanelEditing(false);
    EXPECT_EQ(page.canvas->activeTool(), tool);

    // The key is still sent straight to the canvas widget, so it is the missing focus that has to
    // hold the hand back.
    page.canvas->clearFocus();
    QTest::keyClick(page.canvas.get(), Qt::Key_Space);
    EXPECT_EQ(page.canvas->activeTool(), tool);
}

// Tab goes backwards through the siblings in the order they were added. From the first it wraps to
// the third and then reaches the second; Backtab goes forwards, from the second to the third and
// round to the first.
TEST(CanvasDispatch, TabAndShiftTabWalkTheSiblingsWithWrap)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    const vxGraphics a = page.addMesh(QRectF(10, 10, 20, 20));
    const vxGraphics b = page.addMesh(QRectF(40, 10, 20, 20));
    const vxGraphics c = page.addMesh(QRectF(70, 10, 20, 20));
    page.canvas->selectObjects({a}, true);
    const struct
    {
        Qt::Key key;
        vxGraphics expected;
    } steps[] = {{Qt::Key_Tab, c}, {Qt::Key_Tab, b}, {Qt::Key_Backtab, c}, {Qt::Key_Backtab, a}};
    for (const auto &step : steps) {
        QTest::keyClick(page.canvas.get(), step.key);
        EXPECT_EQ(page.selected(), QList<vxGraphics>({step.expected}));
        // The canvas keeps the focus, so the walk goes on.
        EXPECT_TRUE(page.canvas->hasFocus());
    }
}

// The canvas holds two added controls, and only the transform frame counts as an edit control. The
// first Escape takes it and leaves the probe and the selection; with no edit control left, the
// second one clears the selection.
TEST(CanvasDispatch, EscapeRemovesEditControlsAndTheNextClearsTheSelection)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    const vxGraphics a = page.addMesh(QRectF(10, 10, 20, 20));
    page.canvas->selectObjects({a}, true);
    page.addProbeControl("other", false, false);
    struct Frame : GraphicsBaseData
    {
        quint32 classId() const override { return AbstractToolData::TransformFrameControl; }
    };
    page.canvas->addControl(vxGraphics(new Frame));
    QTest::keyClick(page.canvas.get(), Qt::Key_Escape);
    EXPECT_FALSE(page.canvas->hasControl(int(AbstractToolData::TransformFrameControl)));
    EXPECT_EQ(page.canvas->controlsOfType(0).size(), 1);
    EXPECT_EQ(page.selected(), QList<vxGraphics>({a}));
    QTest::keyClick(page.canvas.get(), Qt::Key_Escape);
    EXPECT_TRUE(page.selected().isEmpty());
}

// Type 7, the unknown 42 and the negative -3 all end in a selection tool, whose classId is 1
// whatever was asked for. Each call makes a new one, even when a selection tool is already active.
TEST(CanvasDispatch, SetToolByTypeMakesANewSelectionToolForOneSevenAndUnknownCodes)
{
    Dispatch page;
    ASSERT_TRUE(page.canvas.exposed);
    for (const int type : {1, 7, 42, -3}) {
        const vxGraphics before = page.canvas->activeTool();
        page.canvas->setToolByType(type);
        const vxGraphics after = page.canvas->activeTool();
        ASSERT_TRUE(SelectionToolData::of(after)) << type;
        EXPECT_NE(after, before) << type;
        EXPECT_EQ(after->classId(), 1u);
    }
}

// Without a type the answer is 0, as for the probe made with -1; the hand tool answers 0 too,
// while the selection tool has 1 without being told. The tools are made with a null canvas, as
// reading the type needs none.
TEST(AbstractTool, TypeCodeComesFromTheToolTypeProperty)
{
    Log log;
    const vxGraphics plain = ProbeTool::create(nullptr, &log, -1);
    EXPECT_EQ(plain->classId(), 0u);
    const vxGraphics pencil = ProbeTool::create(nullptr, &log, 4);
    EXPECT_EQ(pencil->classId(), 4u);
    EXPECT_EQ(HandToolData::create(nullptr)->classId(), 0u);
    EXPECT_EQ(SelectionToolData::create(nullptr)->classId(), 1u);
    EXPECT_EQ(AbstractToolData::of(pencil)->optionsWidget(), nullptr);
}

// A tool remembers the canvas cursor at its construction, so the cross has to be set before the
// selection tool is made. That tool shows a bitmap cursor of its own; when the probe replaces it,
// the cross returns. The probe can do with a null log, as no events are sent to it here.
TEST(AbstractTool, DeactivationPutsBackTheCanvasCursorOfItsMaking)
{
    ShownCanvas canvas;
    canvas->setCanvasCursor(QCursor(Qt::CrossCursor));
    canvas->setActiveTool(SelectionToolData::create(canvas.get()));
    EXPECT_EQ(canvas->canvasCursor().shape(), Qt::BitmapCursor);
    // The next tool shows nothing of its own: what is left is the cursor put back.
    canvas->setActiveTool(ProbeTool::create(canvas.get(), nullptr, 4));
    EXPECT_EQ(canvas->canvasCursor().shape(), Qt::CrossCursor);
}
