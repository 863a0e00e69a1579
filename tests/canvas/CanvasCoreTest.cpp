/*
 * Drives a canvas directly, without mouse or key input, through documents, the undo stack, the
 * progress bar, selection, controls, the active tool and the debug layer. A test shows a canvas,
 * calls it or emits a signal of the shared vEnvironment hub, then reads the canvas back or counts
 * the hub's signals with a spy. The hub and QSettings are shared between the tests, so a flag or
 * value left there would be seen by the next one. A replaced document or tool is held until
 * renderingFinished, which is why some tests emit that signal before they count.
 */
#include "CanvasFixture.h"

#include "curves/CurveData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QSettings>
#include <QSignalSpy>
#include <QUndoCommand>

namespace {

// A control of a given kind that counts how often it was activated and deactivated.
class CountingControl : public GraphicsBaseData
{
public:
    static vxGraphics create(quint32 id)
    {
        auto *control = new CountingControl;
        control->id = id;
        return vxGraphics(control);
    }
    static CountingControl *of(const vxGraphics &object)
    {
        return static_cast<CountingControl *>(object.data());
    }
    quint32 classId() const override { return id; }
    void toolActivated() override { ++activated; }
    void toolDeactivated() override { ++deactivated; }

    // Reported by classId, so a test chooses the kind that hasControl and removeControls match,
    // and can give two controls the same one.
    quint32 id = 0;
    int activated = 0;
    int deactivated = 0;
};

// An undo command that swaps an object's caption. The constructor only remembers the present
// caption as the one to go back to; QUndoStack calls redo when the command is pushed, and that
// first redo sets the new text. So the command has to be built while the object still has its old
// caption.
class SetCaption : public QUndoCommand
{
public:
    SetCaption(const vxGraphics &object, const QString &caption)
        : QUndoCommand(QStringLiteral("Edit Caption")), target(object), after(caption),
          before(object->caption)
    {}
    void redo() override { target->caption = after; }
    void undo() override { target->caption = before; }

private:
    vxGraphics target;
    QString after;
    QString before;
};

vxGraphics newDocument()
{
    return DocumentData::create(QSizeF(50, 50), 72);
}

vxGraphics modelOf(const ShownCanvas &canvas)
{
    return canvas->model();
}

void append(const vxGraphics &parent, const vxGraphics &child)
{
    parent.as<GraphicsBaseData>()->appendChild(child);
}

// A strokes group with one linear template, appended to the parent.
std::pair<vxGraphics, vxGraphics> strokesGroupIn(const vxGraphics &parent)
{
    const vxGraphics group = StrokesGroupData::create();
    const vxGraphics templ = LinearStrokesTemplateData::create();
    append(group, templ);
    append(parent, group);
    return {group, templ};
}

} // namespace

// The canvas starts with its own small page and no larger stand-in kept beside it: a retired
// stand-in held its page-sized composite picture until the first pass let it go.
TEST(CanvasCore, StartsWithItsOwnDocumentAndNoStandInHeld)
{
    ShownCanvas canvas;
    ASSERT_TRUE(isDocument(canvas->document()));
    EXPECT_EQ(DocumentData::size(canvas->document()), QSizeF(150, 100));
    EXPECT_EQ(DocumentData::dpi(canvas->document()), 300.0);
    EXPECT_EQ(canvas->retiredCount(), 0);
    EXPECT_TRUE(canvas->viewOptions() & vGLWidget::ConstructedOption);
    EXPECT_EQ(canvas->background()->classId(), 0x01000001u);
}

// Gives the canvas a selection, a control and an undoable change, which installing another
// document would clear, then installs the document it already has. All three must still be there,
// and documentInstalled must not be sent.
TEST(CanvasCore, InstallingTheSameDocumentChangesNothing)
{
    ShownCanvas canvas;
    const vxGraphics object = GraphicsGroupData::create();
    append(modelOf(canvas), object);
    canvas->setSelected(object, true, false);
    canvas->addControl(CountingControl::create(0x01001003u));
    canvas->pushUndoCommand(new SetCaption(object, "a"), false);
    QSignalSpy installed(vEnvironment::instance(), &vEnvironment::documentInstalled);

    canvas->setDocument(canvas->document());
    EXPECT_EQ(installed.size(), 0);
    EXPECT_EQ(canvas->firstSelected(), object);
    EXPECT_TRUE(canvas->hasControl(0x01001003));
    EXPECT_TRUE(canvas->canUndo());
    EXPECT_TRUE(canvas->isModified());
}

// Follows a replaced document through both halves of its end: the canvas is emptied and the new
// document announced at once, while the old tree stays in one piece until a pass finishes.
TEST(CanvasCore, InstallingANewDocumentClearsAndAnnouncesIt)
{
    ShownCanvas canvas;
    const vxGraphics old = canvas->document();
    const vxGraphics oldModel = modelOf(canvas);
    const vxGraphics object = GraphicsGroupData::create();
    append(oldModel, object);
    canvas->setSelected(object, true, false);
    canvas->addControl(CountingControl::create(0x01001003u));
    canvas->pushUndoCommand(new SetCaption(object, "a"), false);
    emit vEnvironment::instance()->renderingFinished(false); // the first document goes

    QStringList order;
    // Declared after the list, so destroyed before it: the connections to the longer-lived hub go
    // with the receiver and cannot write to a list that is gone.
    QObject receiver;
    QObject::connect(vEnvironment::instance(), &vEnvironment::documentInstalled, &receiver,
                     [&](const vxGraphics &d) {
                         order << "installed";
                         // The canvas must already hold the new document when the signal comes, so
                         // that a listener can ask for it from within its handler.
                         EXPECT_EQ(d, canvas->document());
                     });
    QObject::connect(vEnvironment::instance(), &vEnvironment::modelChanged, &receiver,
                     [&] { order << "model"; });
    const vxGraphics next = newDocument();
    canvas->setDocument(next);

    EXPECT_EQ(order, QStringList({"installed", "model"}));
    EXPECT_EQ(canvas->document(), next);
    EXPECT_FALSE(canvas->firstSelected());
    EXPECT_FALSE(canvas->hasControl(0x01001003));
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_FALSE(canvas->isModified());
    // The old document waits, whole, for the end of the next pass.
    EXPECT_EQ(canvas->retiredCount(), 1);
    EXPECT_EQ(oldModel.as<GraphicsBaseData>()->parent(), old);
    emit vEnvironment::instance()->renderingFinished(false);
    EXPECT_EQ(canvas->retiredCount(), 0);
    // The test still holds handles to the old document and its model, so the parent is not lost
    // through their destruction: the canvas takes the tree apart when it lets it go.
    EXPECT_FALSE(oldModel.as<GraphicsBaseData>()->parent());
}

TEST(CanvasCore, PushedCommandIsLowerCasedAndMarksTheDocument)
{
    ShownCanvas canvas;
    const vxGraphics object = GraphicsGroupData::create();
    QSignalSpy executed(vEnvironment::instance(), &vEnvironment::commandExecuted);
    canvas->pushUndoCommand(new SetCaption(object, "new"), true);
    EXPECT_EQ(object->caption, QStringLiteral("new"));
    EXPECT_EQ(canvas->undoStack()->text(0), QStringLiteral("edit caption"));
    EXPECT_TRUE(canvas->isModified());
    EXPECT_EQ(executed.size(), 1);

    canvas->undo();
    EXPECT_EQ(object->caption, QString());
    EXPECT_TRUE(canvas->canRedo());
    canvas->redo();
    EXPECT_EQ(object->caption, QStringLiteral("new"));
    // commandExecuted is sent for the push, the undo and the redo alike, which makes three.
    EXPECT_EQ(executed.size(), 3);
}

// The clock is the test's own, in milliseconds. The pass begins at 5000, so at 5499 a reported 60
// still leaves the shown value at 1, and at 5500, exactly 500 later, it shows. The later 40 is
// lower than 60 and is ignored, and the end of the pass gives -1, which stands for no progress.
TEST(CanvasCore, ProgressShowsOnlyAfterHalfASecondAndNeverGoesBack)
{
    ShownCanvas canvas;
    vEnvironment *hub = vEnvironment::instance();
    canvas.clock = 5000;
    emit hub->renderingBegin("Rendering");
    EXPECT_TRUE(canvas->isRendering());
    EXPECT_EQ(canvas->progressPercent(), 1);

    canvas.clock = 5499;
    emit hub->renderingProgress("Progress", 60);
    EXPECT_EQ(canvas->progressPercent(), 1);
    // A second start before the end changes nothing.
    emit hub->renderingBegin("Rendering");
    // Also proves that the second start did not restart the wait: counted from 5499, this would be
    // 1 millisecond in and 60 would not show.
    canvas.clock = 5500;
    emit hub->renderingProgress("Progress", 60);
    EXPECT_EQ(canvas->progressPercent(), 60);
    emit hub->renderingProgress("Progress", 40);
    EXPECT_EQ(canvas->progressPercent(), 60);
    emit hub->renderingFinished(false);
    EXPECT_FALSE(canvas->isRendering());
    EXPECT_EQ(canvas->progressPercent(), -1);
}

// Compares a pixel near each end of the bar: at 150 both are filled alike, while at 50 the fill
// stops short of x = 380 and the two differ.
TEST(CanvasCore, ProgressBarIsFullAndReadsAHundredAt150)
{
    struct Case
    {
        int reported;
        bool rightHalfFilled;
    };
    for (const Case c : {Case{150, true}, Case{50, false}}) {
        ShownCanvas canvas(QSize(400, 300));
        canvas->setViewTransform(QTransform::fromTranslate(5000, 5000)); // the page out of sight
        canvas->addViewOptions(vGLWidget::ProgressBarOption);
        emit vEnvironment::instance()->renderingBegin("Rendering");
        canvas.clock = 1500;
        emit vEnvironment::instance()->renderingProgress("Progress", c.reported);
        const QImage frame = canvas.grab(QStringLiteral("progress_%1").arg(c.reported));
        const int ratio = canvas->devicePixelRatio();
        // The middle of the bottom 30 pixels, y = 285 of 300. The sample at y = 260 lies 10 pixels
        // above the bar's top edge at 270 and gives the background. All are multiplied by the
        // ratio, as the grabbed frame is in device pixels.
        const int y = (300 - 15) * ratio;
        const QRgb left = frame.pixel(20 * ratio, y);
        const QRgb right = frame.pixel(380 * ratio, y);
        const QRgb above = frame.pixel(380 * ratio, (300 - 40) * ratio);
        EXPECT_FALSE(near(left, above, 10)) << "the bar lies over the bottom 30 pixels";
        EXPECT_EQ(near(left, right, 3), c.rightHalfFilled) << c.reported;
        emit vEnvironment::instance()->renderingFinished(false);
        const QImage after = canvas.grab();
        EXPECT_TRUE(near(after.pixel(20 * ratio, y), above, 10)) << "gone with the end";
    }
}

// A project opened from the command line starts its pass while the window first shows: a pass
// announced before the canvas had its context shows its progress all the same, and ends it.
TEST(CanvasCore, APassAnnouncedBeforeTheCanvasFirstShowedShowsItsProgressBar)
{
    vEnvironment *hub = vEnvironment::instance();
    // Announced while no canvas exists, so the canvas cannot have heard the signal and has to
    // learn of the pass from the hub.
    hub->beginRendering(QStringLiteral("Rendering"));
    // A failed ASSERT returns from the test, which would leave the pass announced on the shared
    // hub; the destructor ends it then. The check keeps it from being ended a second time on the
    // normal road.
    struct Finish
    {
        vEnvironment *hub;
        ~Finish()
        {
            if (hub->renderingAnnounced())
                hub->finishRendering(false);
        }
    } finish{hub};
    ShownCanvas canvas(QSize(400, 300));
    ASSERT_TRUE(canvas.exposed);
    canvas->setViewTransform(QTransform::fromTranslate(5000, 5000)); // the page out of sight
    canvas->addViewOptions(vGLWidget::ProgressBarOption);
    EXPECT_TRUE(canvas->isRendering());
    canvas.clock = 1500;
    emit hub->renderingProgress(QStringLiteral("Progress"), 50);
    const QImage frame = canvas.grab(QStringLiteral("progress_announced_before_shown"));
    const int ratio = canvas->devicePixelRatio();
    const QRgb bar = frame.pixel(20 * ratio, (300 - 15) * ratio);
    const QRgb above = frame.pixel(20 * ratio, (300 - 40) * ratio);
    EXPECT_FALSE(near(bar, above, 10)) << "no bar over the canvas's bottom";

    hub->finishRendering(false);
    EXPECT_FALSE(canvas->isRendering());
    const QImage after = canvas.grab();
    EXPECT_TRUE(near(after.pixel(20 * ratio, (300 - 15) * ratio), above, 10)) << "the bar stayed";
}

// The count moves only on a real change: 1 after selecting, still 1 after selecting again, 2 after
// deselecting, still 2 after deselecting again.
TEST(CanvasCore, SelectingWhatIsSelectedAnnouncesNothing)
{
    ShownCanvas canvas;
    const vxGraphics object = GraphicsGroupData::create();
    append(modelOf(canvas), object);
    QSignalSpy announced(vEnvironment::instance(), &vEnvironment::selectionGroupChanged);
    canvas->setSelected(object, true, true);
    EXPECT_EQ(announced.size(), 1);
    EXPECT_TRUE(object->selected);
    canvas->setSelected(object, true, true);
    EXPECT_EQ(announced.size(), 1);
    canvas->setSelected(object, false, true);
    EXPECT_EQ(announced.size(), 2);
    EXPECT_FALSE(object->selected);
    canvas->setSelected(object, false, true);
    EXPECT_EQ(announced.size(), 2);
}

TEST(CanvasCore, SelectingClearsTheControlsExceptForSections)
{
    struct Case
    {
        const char *name;
        std::function<vxGraphics()> make;
        bool controlsKept;
    };
    const Case cases[] = {
        {"group", [] { return GraphicsGroupData::create(); }, false},
        {"strokes group", [] { return StrokesGroupData::create(); }, false},
        {"section layer", [] { return LrSectionData::create(); }, true},
    };
    for (const Case &c : cases) {
        ShownCanvas canvas;
        const vxGraphics object = c.make();
        append(modelOf(canvas), object);
        canvas->addControl(CountingControl::create(0x01001004u));
        canvas->setSelected(object, true, false);
        EXPECT_EQ(canvas->hasControl(0x01001004), c.controlsKept) << c.name;
    }
}

TEST(CanvasCore, DeselectedStrokesGroupDeselectsItsTemplates)
{
    ShownCanvas canvas;
    const auto [group, templ] = strokesGroupIn(modelOf(canvas));
    // Set on the object itself, so the canvas is not told of it, and the mark has to go by way of
    // the group.
    templ->selected = true;
    canvas->setSelected(group, true, false);
    canvas->setSelected(group, false, false);
    EXPECT_FALSE(templ->selected);
}

TEST(CanvasCore, TopSelectionLeavesOutObjectsThatHoldOthers)
{
    ShownCanvas canvas;
    const auto [group, templ] = strokesGroupIn(modelOf(canvas));
    canvas->setSelected(group, true, false);
    canvas->setSelected(templ, true, false);
    // With true, an object that holds another selected one is left out, so of the group and its
    // template only the template remains; with false both are returned.
    const vxGraphics top = canvas->selectionGroup(true);
    ASSERT_EQ(top.as<GraphicsGroupData>()->childCount(), 1);
    EXPECT_EQ(top.as<GraphicsGroupData>()->childAt(0), templ);
    EXPECT_EQ(canvas->selectionGroup(false).as<GraphicsGroupData>()->childCount(), 2);
}

TEST(CanvasCore, AccumulatedSelectionFollowsTheTreeOrder)
{
    ShownCanvas canvas;
    const vxGraphics a = DrawProbe::create(QRectF(0, 0, 10, 10), Qt::black);
    const vxGraphics b = DrawProbe::create(QRectF(20, 0, 10, 10), Qt::black);
    append(modelOf(canvas), a);
    append(modelOf(canvas), b);
    // Marked in the order b, a, so that finding a first cannot come from the order of marking: it
    // has to come from the tree, where a was appended first.
    b->selected = true;
    a->selected = true;
    EXPECT_TRUE(canvas->accumulateSelection());
    const vxGraphics selection = canvas->selectionGroup(false);
    ASSERT_EQ(selection.as<GraphicsGroupData>()->childCount(), 2);
    EXPECT_EQ(selection.as<GraphicsGroupData>()->childAt(0), a);
    // One object covers x from 0 to 10 and the other from 20 to 30, so the union is 30 wide and 10
    // high, gap included.
    EXPECT_EQ(canvas->selectionBounds(), QRectF(0, 0, 30, 10));
    EXPECT_FALSE(canvas->hasSingleSelection());
    // Changes only the object's flag; the answers below have to follow it without another
    // accumulateSelection from the test.
    a->selected = false;
    EXPECT_TRUE(canvas->hasSingleSelection());
    EXPECT_EQ(canvas->firstSelected(), b);
}

TEST(CanvasCore, RemovingControlsOfAKindDeactivatesEachOnce)
{
    ShownCanvas canvas;
    const vxGraphics first = CountingControl::create(0x01001003u);
    const vxGraphics second = CountingControl::create(0x01001003u);
    const vxGraphics other = CountingControl::create(0x01001005u);
    canvas->addControl(first);
    canvas->addControl(second);
    canvas->addControl(other);
    canvas->addControl(first); // held already: nothing
    EXPECT_EQ(CountingControl::of(first)->activated, 1);
    // A type of 0 matches controls of every kind: two of one and one of another make 3.
    EXPECT_EQ(canvas->controlsOfType(0).size(), 3);

    QSignalSpy changed(vEnvironment::instance(), &vEnvironment::controlsChanged);
    canvas->removeControls(0x01001003);
    // Three signals come for two removed controls, so a listener cannot take the number of signals
    // as the number of controls gone.
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(CountingControl::of(first)->deactivated, 1);
    EXPECT_EQ(CountingControl::of(second)->deactivated, 1);
    EXPECT_EQ(CountingControl::of(other)->deactivated, 0);
    EXPECT_FALSE(canvas->hasControl(0x01001003));
    EXPECT_TRUE(canvas->isControl(other));
}

// A replaced tool is told of its deactivation at once, but the object itself is held among the
// retired ones until a pass finishes, like a replaced document.
TEST(CanvasCore, ReplacedToolIsKeptUntilThePassEnds)
{
    ShownCanvas canvas;
    emit vEnvironment::instance()->renderingFinished(false); // the first document goes
    const vxGraphics first = CountingControl::create(1);
    const vxGraphics second = CountingControl::create(1);
    QSignalSpy selected(vEnvironment::instance(), &vEnvironment::toolSelected);
    canvas->setActiveTool(first);
    canvas->setActiveTool(second);
    EXPECT_EQ(canvas->activeTool(), second);
    EXPECT_EQ(CountingControl::of(first)->deactivated, 1);
    EXPECT_EQ(CountingControl::of(second)->activated, 1);
    EXPECT_EQ(selected.size(), 2);
    EXPECT_EQ(canvas->retiredCount(), 1);
    emit vEnvironment::instance()->renderingFinished(false);
    EXPECT_EQ(canvas->retiredCount(), 0);
}

// The curves fix where each group lies: one spans 0 to 10, the other 100 to 110, so the 2 by 2
// rectangle at (5, 5) meets only the first.
TEST(CanvasCore, RectangleUpdateRedoesTheGroupsThereAndFlagsAFullRender)
{
    ShownCanvas canvas;
    const vxGraphics inside = StrokesGroupData::create();
    const vxGraphics outside = StrokesGroupData::create();
    const vxGraphics insideTemplate = LinearStrokesTemplateData::create();
    const vxGraphics outsideTemplate = LinearStrokesTemplateData::create();
    append(inside, insideTemplate);
    append(outside, outsideTemplate);
    append(insideTemplate, CurveData::fromLine(QLineF(0, 0, 10, 10), Qt::black, Qt::black));
    append(outsideTemplate, CurveData::fromLine(QLineF(100, 100, 110, 110), Qt::black, Qt::black));
    append(modelOf(canvas), inside);
    append(modelOf(canvas), outside);
    // Lowers flags that building the groups may have raised, so that a raised one afterwards comes
    // from updateRect.
    for (const vxGraphics &t : {insideTemplate, outsideTemplate})
        StrokesTemplateData::fromHandle(t)->continuityDirty = false;
    vEnvironment::instance()->setRenderAllPending(false);

    canvas->updateRect(QRectF(5, 5, 2, 2));
    EXPECT_TRUE(StrokesTemplateData::fromHandle(insideTemplate)->continuityDirty);
    EXPECT_FALSE(StrokesTemplateData::fromHandle(outsideTemplate)->continuityDirty);
    EXPECT_TRUE(vEnvironment::instance()->renderAllPending());
    // The flag is on the shared hub and would otherwise reach the next test.
    vEnvironment::instance()->setRenderAllPending(false);
}

TEST(CanvasCore, ParametersSelectionIsStoredAndAnnounced)
{
    ShownCanvas canvas;
    QSignalSpy changed(vEnvironment::instance(), &vEnvironment::parameterChanged);
    canvas->setParametersSelection(true);
    EXPECT_TRUE(canvas->parametersSelection());
    ASSERT_EQ(changed.size(), 1);
    // The signal's argument is 4, and the value itself is kept under the key "004" as the text "1"
    // or "0".
    EXPECT_EQ(changed.at(0).at(0).toInt(), 4);
    QSettings store("tessarin_config", "project_config");
    EXPECT_EQ(store.value("004").toString(), QStringLiteral("1"));
    canvas->setParametersSelection(false);
    EXPECT_EQ(QSettings("tessarin_config", "project_config").value("004").toString(),
              QStringLiteral("0"));
}

// A stored value is used only if it names a colour: "#ff0000" gives pure red, while a missing key
// and "not a colour" both give (0xa4, 0xcd, 0xfd).
TEST(CanvasCore, SelectionColourFallsBackOnABadSetting)
{
    struct Case
    {
        const char *stored; // null: not stored
        QColor expected;
    };
    const Case cases[] = {
        {nullptr, QColor(0xa4, 0xcd, 0xfd)},
        {"#ff0000", QColor(255, 0, 0)},
        {"not a colour", QColor(0xa4, 0xcd, 0xfd)},
        {"", QColor(0xa4, 0xcd, 0xfd)},
    };
    for (const Case &c : cases) {
        QSettings store("tessarin_config", QString());
        if (c.stored)
            store.setValue("selected_color", QString::fromLatin1(c.stored));
        else
            store.remove("selected_color");
        store.sync();
        EXPECT_EQ(vGLWidget::selectionColor(), c.expected) << (c.stored ? c.stored : "none");
    }
    // Leaves the key unset, so that later tests get the fallback colour.
    QSettings("tessarin_config", QString()).remove("selected_color");
}

// The first object brings the layer into being and the second joins it: the model gains one child,
// the layer, and that has two.
TEST(CanvasCore, DebugLayerJoinsTheModelOnce)
{
    ShownCanvas canvas;
    const vxGraphics a = GraphicsGroupData::create();
    const vxGraphics b = GraphicsGroupData::create();
    canvas->appendObjectToDebugLayer(a);
    canvas->appendObjectToDebugLayer(b);
    auto *model = modelOf(canvas).as<GraphicsGroupData>();
    ASSERT_EQ(model->childCount(), 1);
    EXPECT_EQ(model->childAt(0).as<GraphicsGroupData>()->childCount(), 2);
    EXPECT_EQ(indexInParent(b), 1);
    EXPECT_EQ(indexInParent(model->childAt(0)), 0);
    EXPECT_EQ(indexInParent(GraphicsGroupData::create()), -1);
}
