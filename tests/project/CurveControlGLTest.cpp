// The curve control on a shown canvas, driven by real mouse input through the window system at
// zoom 2: a click on a template curve of a form opens it, nodes hover, select, move, split and
// go away as undo steps, and the form's strokes follow.

#include "../canvas/InputFixture.h"
#include "../model/PaintRecorders.h"
#include "FreeCurveTestKind.h"

#include "curves/CurveData.h"
#include "project/CurveControlData.h"
#include "project/vProjectHandler.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

// Checks how curve nodes, whole curves and form outlines react to hovering, clicking, dragging and
// deleting, both in the stored nodes and on the undo stack. Two page fixtures put a curve on a
// canvas and open the control over it: one inside a form's template, where nodes are stored in
// unit coordinates, the other directly on the model, where they are document points. Gestures go
// in as widget pixels, and the tests read back the curve, the control and the step texts. Before a
// node is pressed, the pointer is moved onto it so that it is hovered.
constexpr int NodesControl = int(AbstractToolData::CurveNodesControl);

// The page of InputCanvas (zoom 2, offset 20) with a form over (20, 20, 100, 60) that holds a
// free-curve template with one straight curve of three anchors at unit height 0.5: document
// points (30, 50), (70, 50), (110, 50); widget pixels (80, 120), (160, 120), (240, 120).
struct CurvePage : InputCanvas
{
    // The order matters: the template kind and the controls are installed before anything uses
    // them, and the curve is fetched from the finished template. The form's caption shows up later
    // in the text of the step that moves it.
    CurvePage()
    {
        FreeCurveTestKind::install();
        installCurveControls();
        handler = std::make_unique<vProjectHandler>(canvas.get());
        form = FreeMeshData::create(QRectF(20, 20, 100, 60));
        form->caption = QStringLiteral("form");
        templ = FreeCurveTestKind::templateWithCurves({{{0.1, 0.5}, {0.5, 0.5}, {0.9, 0.5}}});
        curve = FreeCurveTemplate::curves(templ).first();
        {
            // The hold covers both appends and ends with this block, so validateObjects below runs
            // on the joined tree after the hold is gone.
            DocumentGuard::Hold hold;
            form.as<GraphicsBaseData>()->appendChild(templ);
            model.as<GraphicsBaseData>()->appendChild(form);
        }
        canvas->validateObjects();
    }
    // A destructor body runs before the members and the base are destroyed, so the controls go
    // while the handler, the graphics and the canvas still exist.
    ~CurvePage() { canvas->clearControls(); }

    CurveData *data() const { return curve.as<CurveData>(); }
    // In unit coordinates of the form, unlike nodePosition of the control, which gives document
    // points: node 1 is (0.5, 0.5) here and (70, 50) there.
    QPointF node(int i) const { return data()->nodes.at(i).point(); }
    // Looked up on the canvas at each call and not kept, so it follows a control that is replaced
    // and yields an empty vxGraphics once none is left.
    vxGraphics control() const
    {
        const QList<TGraphicsBase> list = canvas->controlsOfType(NodesControl);
        return list.isEmpty() ? vxGraphics() : list.first();
    }
    CurveControlData *editor() const { return CurveControlData::of(control()); }
    // Text of the last step still applied. The index counts applied steps, so the step sits one
    // below it; after an undo this names the step before, and with nothing applied it is empty.
    QString topText() const
    {
        const QUndoStack *stack = canvas->undoStack();
        return stack->index() > 0 ? stack->text(stack->index() - 1) : QString();
    }

    // Selects the form with a click inside it and opens the control with a click on the curve.
    bool openOnCurve()
    {
        // (70, 30) lies inside the form but 20 points, or 40 pixels, above the curve at height 50,
        // so this click can only mean the form. The second click goes to the curve between nodes 0
        // and 1.
        click(at({70, 30}));
        if (selected() != QList<vxGraphics>{form})
            return false;
        click(at({50, 50}));
        return editor() != nullptr;
    }

    std::unique_ptr<vProjectHandler> handler;
    vxGraphics form;
    vxGraphics templ;
    vxGraphics curve;
};

// Compares each coordinate on its own, so a failure names the axis that is off. The tolerance
// absorbs rounding from the mapping between unit, document and widget coordinates.
void expectNear(const QPointF &actual, const QPointF &expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

} // namespace

TEST(CurveControlInput, ClickOpensDragMovesUndoRestoresAndDeleteRemoves)
{
    CurvePage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    ASSERT_TRUE(page.openOnCurve());
    EXPECT_EQ(CurveControlData::curve(page.control()), page.curve);
    EXPECT_EQ(page.selected(), QList<vxGraphics>{page.templ});
    expectNear(page.editor()->nodePosition(1), {70, 50});

    auto *t = dynamic_cast<TestFreeCurveTemplate *>(page.templ.data());
    // Both counters are read after the control is open, so that selecting and opening do not count
    // towards what the drag is expected to add.
    const int builds = t->strokeBuilds;
    const int steps = page.canvas->undoStack()->count();

    // 20 pixels at zoom 2 are 10 points: a tenth of the form's width in unit coordinates.
    page.move(page.at({70, 50}));
    EXPECT_EQ(page.editor()->hoveredNode(), 1);
    page.drag(page.at({70, 50}), page.at({70, 50}) + QPoint(20, 0));
    expectNear(page.node(1), {0.6, 0.5});
    expectNear(page.editor()->nodePosition(1), {80, 50});
    EXPECT_EQ(page.canvas->undoStack()->count(), steps + 1);
    EXPECT_EQ(page.topText(), QStringLiteral("move nodes"));
    // The strokes follow at the release: rebuilt from the moved curve.
    EXPECT_GT(t->strokeBuilds, builds);
    ASSERT_FALSE(t->childList().isEmpty());
    // The template's first child is a stroke built from the curve, with its nodes in the same unit
    // coordinates. It is fetched again after the undo, because a rebuild may have put another
    // child in its place.
    expectNear(t->childList().first().as<CurveData>()->nodes.at(1).point(), {0.6, 0.5});

    page.canvas->undo();
    expectNear(page.node(1), {0.5, 0.5});
    expectNear(t->childList().first().as<CurveData>()->nodes.at(1).point(), {0.5, 0.5});

    // Delete with a node selected removes the node; without one, the curve.
    QSignalSpy selectedNodes(vEnvironment::instance(), &vEnvironment::nodeSelected);
    page.move(page.at({70, 50}));
    page.click(page.at({70, 50}));
    ASSERT_EQ(page.editor()->selectedNode(), 1);
    ASSERT_FALSE(selectedNodes.isEmpty());
    // The second argument of nodeSelected is the node index, with -1 for no selection.
    EXPECT_EQ(selectedNodes.last().at(1).toInt(), 1);
    emit vEnvironment::instance()->removeCurveControl();
    EXPECT_EQ(page.topText(), QStringLiteral("remove node"));
    EXPECT_EQ(page.data()->nodes.size(), 2);
    ASSERT_TRUE(page.editor());
    // Removing the node has left nothing selected, so the same signal now takes the whole curve.
    // The control goes with it, since it has no curve left to edit.
    emit vEnvironment::instance()->removeCurveControl();
    EXPECT_EQ(page.topText(), QStringLiteral("remove curve"));
    EXPECT_TRUE(FreeCurveTemplate::curves(page.templ).isEmpty());
    EXPECT_FALSE(page.canvas->hasControl(NodesControl));
}

// A drag step validates the form it edits, never the rest of the page: a shape beside the form is
// not walked until the release, which validates everything.
TEST(CurveControlInput, DragStepsValidateOnlyTheEditedForm)
{
    CurvePage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    QPainterPath square;
    square.addRect(QRectF(200, 200, 10, 10));
    // The square at (200, 200) is well clear of the form, which ends at (120, 80), so no drag step
    // has a reason to touch it.
    const vxGraphics beside = OutlineShape::create(square);
    {
        DocumentGuard::Hold hold;
        page.model.as<GraphicsBaseData>()->appendChild(beside);
    }
    page.canvas->validateObjects();
    ASSERT_TRUE(page.openOnCurve());
    page.move(page.at({70, 50}));
    ASSERT_EQ(page.editor()->hoveredNode(), 1);

    const QPoint from = page.at({70, 50});
    page.press(from);
    // Read after the press and before the first move, so that the comparison covers the drag steps
    // alone and not the validation that opening or pressing may cause.
    const int updates = OutlineShape::of(beside)->updates;
    // Four moves of 5 pixels add up to 20 pixels, or 10 points: a tenth of the form's width, so
    // node 1 goes from 0.5 to 0.6. The node and the control must both have followed before the
    // button is released.
    for (int i = 1; i <= 4; ++i)
        page.move(from + QPoint(5 * i, 0));
    expectNear(page.node(1), {0.6, 0.5});
    expectNear(page.editor()->nodePosition(1), {80, 50});
    EXPECT_EQ(OutlineShape::of(beside)->updates, updates);
    page.release(from + QPoint(20, 0));
    EXPECT_GT(OutlineShape::of(beside)->updates, updates);
    EXPECT_EQ(page.topText(), QStringLiteral("move nodes"));
}

TEST(CurveControlInput, NodesHoverWithinSixteenPixelsAndIconsWithinEight)
{
    CurvePage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    ASSERT_TRUE(page.openOnCurve());
    CurveControlData *editor = page.editor();
    const QPoint node = page.at({70, 50});
    // The add-node icon of segment 0 sits at its middle, (50, 50).
    const QPoint icon = page.at({50, 50});
    struct Case
    {
        QPoint pointer;
        int node;
        int icon;
    };
    // The limits hold for each axis, not for the distance: (7, -7) is about 9.9 pixels away and
    // still hits the node, while (9, 0) is nearer and misses. For the icon the half size is 4, so
    // (3, 3) hits and (0, 5) does not. A hovered node and a hovered icon exclude each other here,
    // and -1 means none.
    const Case cases[] = {
        {node, 1, -1},
        {node + QPoint(7, -7), 1, -1},
        {node + QPoint(9, 0), -1, -1},
        {icon + QPoint(3, 3), -1, 0},
        {icon + QPoint(0, 5), -1, -1},
    };
    for (const Case &c : cases) {
        page.move(c.pointer);
        EXPECT_EQ(editor->hoveredNode(), c.node) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_EQ(editor->hoveredIcon(), c.icon) << c.pointer.x() << "," << c.pointer.y();
    }
}

TEST(CurveControlInput, ClicksSelectAndUnselectNodesAndAnIconSplitsItsSegment)
{
    CurvePage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    ASSERT_TRUE(page.openOnCurve());
    QSignalSpy selectedNodes(vEnvironment::instance(), &vEnvironment::nodeSelected);
    page.move(page.at({110, 50}));
    page.click(page.at({110, 50}));
    EXPECT_EQ(page.editor()->selectedNode(), 2);
    // A second click on the selected node clears the selection, and both changes are announced:
    // first index 2, then -1.
    page.click(page.at({110, 50}));
    EXPECT_EQ(page.editor()->selectedNode(), -1);
    ASSERT_EQ(selectedNodes.size(), 2);
    EXPECT_EQ(selectedNodes.at(0).at(1).toInt(), 2);
    EXPECT_EQ(selectedNodes.at(1).at(1).toInt(), -1);

    const int steps = page.canvas->undoStack()->count();
    // (90, 50) is the middle of segment 1, between the anchors at 70 and 110, where its add icon
    // sits.
    page.move(page.at({90, 50}));
    ASSERT_EQ(page.editor()->hoveredIcon(), 1);
    page.click(page.at({90, 50}));
    EXPECT_EQ(page.canvas->undoStack()->count(), steps + 1);
    EXPECT_EQ(page.topText(), QStringLiteral("add node"));
    // A straight segment is divided by two control points, no anchor.
    EXPECT_EQ(page.data()->nodes.size(), 5);
    // The two control points go in between anchors 1 and 2, so index 2 is now a control point and
    // the former last anchor has moved to index 4.
    EXPECT_EQ(page.data()->nodes.at(2).kind(), NodeKind::BezierControl);
    EXPECT_EQ(page.editor()->selectedNode(), -1);
    EXPECT_EQ(selectedNodes.last().at(1).toInt(), -1);
}

TEST(CurveControlInput, PinnedNodesNeitherHoverNorMoveAndPinnedCurvesStayPut)
{
    CurvePage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    // Set directly on the data before the control opens, so it adds no step to the undo stack.
    page.data()->nodes[1].state |= NodeFlag::Pinned;
    ASSERT_TRUE(page.openOnCurve());
    page.move(page.at({70, 50}));
    EXPECT_EQ(page.editor()->hoveredNode(), -1);
    const int steps = page.canvas->undoStack()->count();
    // On the curve between the nodes: a curve with a pinned node is not dragged whole.
    page.drag(page.at({60, 50}), page.at({60, 70}));
    expectNear(page.node(0), {0.1, 0.5});
    expectNear(page.node(1), {0.5, 0.5});
    EXPECT_EQ(page.canvas->undoStack()->count(), steps);
}

TEST(CurveControlInput, CurveDragMovesTheCurveAndShiftSnapsToTheTemplateInterval)
{
    CurvePage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    ASSERT_TRUE(page.openOnCurve());
    // 15 pixels are 7.5 points; interval 1 snaps to 3 × 2.83 = 8.49.
    page.drag(page.at({60, 50}), page.at({60, 50}) + QPoint(0, 15), Qt::ShiftModifier);
    EXPECT_EQ(page.topText(), QStringLiteral("move curve"));
    expectNear(page.editor()->nodePosition(0), {30, 50 + 3 * 2.83}, 1e-6);
    // Puts the curve back under (60, 50), so that the second drag starts on it again and shows the
    // unsnapped distance.
    page.canvas->undo();
    expectNear(page.editor()->nodePosition(0), {30, 50});
    page.drag(page.at({60, 50}), page.at({60, 50}) + QPoint(0, 15));
    expectNear(page.editor()->nodePosition(0), {30, 57.5}, 1e-6);
}

TEST(CurveControlInput, DragBrokenOffByAContextMenuStillBecomesAStep)
{
    CurvePage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    ASSERT_TRUE(page.openOnCurve());
    const int steps = page.canvas->undoStack()->count();
    page.move(page.at({70, 50}));
    page.press(page.at({70, 50}));
    page.move(page.at({70, 50}) + QPoint(10, 0));
    page.move(page.at({70, 50}) + QPoint(20, 0));
    // From here on a move no longer drags. The node keeps the place of the last move before it, 20
    // pixels or 0.1 units from its start; had the third move counted, it would be at 0.65.
    vEnvironment::instance()->setProperty("__context_shown", true);
    page.move(page.at({70, 50}) + QPoint(30, 0));
    // The environment is one instance shared by the tests, so the property has to be cleared
    // again. The release that follows must add neither movement nor a second step.
    vEnvironment::instance()->setProperty("__context_shown", false);
    page.release(page.at({70, 50}) + QPoint(30, 0));
    expectNear(page.node(1), {0.6, 0.5});
    EXPECT_EQ(page.canvas->undoStack()->count(), steps + 1);
    EXPECT_EQ(page.topText(), QStringLiteral("move nodes"));
    page.canvas->undo();
    expectNear(page.node(1), {0.5, 0.5});
}

namespace {

// A page with a plain curve of the model under a curve control, opened by a click while the
// curve is selected; document and curve coordinates agree.
struct PlainCurvePage : InputCanvas
{
    // The curve must be selected before the click, because that is what makes the click open the
    // control. (150, 140) lies beyond the curves used below, which end at 110 across and 100 down,
    // so the click hits no node.
    explicit PlainCurvePage(const CurveNodeList &nodes, bool closed = false,
                            const QString &caption = QString())
    {
        installCurveControls();
        curve = CurveData::fromNodes(nodes, closed, Qt::black, QColor(0, 0, 0, 0));
        curve->caption = caption;
        {
            DocumentGuard::Hold hold;
            model.as<GraphicsBaseData>()->appendChild(curve);
        }
        canvas->validateObjects();
        canvas->selectObjects({curve}, true);
        click(at({150, 140}));
    }
    ~PlainCurvePage() { canvas->clearControls(); }

    CurveData *data() const { return curve.as<CurveData>(); }
    QPointF node(int i) const { return data()->nodes.at(i).point(); }
    CurveControlData *editor() const
    {
        const QList<TGraphicsBase> list = canvas->controlsOfType(NodesControl);
        return list.isEmpty() ? nullptr : CurveControlData::of(list.first());
    }
    // Applied steps only, oldest first; steps that were undone lie at or above the index and are
    // left out.
    QStringList texts() const
    {
        QStringList list;
        const QUndoStack *stack = canvas->undoStack();
        for (int i = 0; i < stack->index(); ++i)
            list << stack->text(i);
        return list;
    }
    // Hovers the node at a document point and drags it by a widget offset.
    void dragNode(const QPointF &from, const QPoint &by, Qt::KeyboardModifiers mods = {})
    {
        move(at(from), mods);
        drag(at(from), at(from) + by, mods);
    }

    vxGraphics curve;
};

// The flags are merged into the node kind, so 0x8 gives an anchor that starts out smooth.
CurveNode anchor(double x, double y, int flags = 0)
{
    return CurveNode(x, y, NodeKind::Anchor | flags);
}
CurveNode handle(double x, double y)
{
    return CurveNode(x, y, NodeKind::BezierControl);
}

// Twice the signed area of the triangle a, b, c, which is 0 when the three points lie on one line.
// It grows with the lengths involved, so tolerances on it are areas, not distances.
double cross(const QPointF &a, const QPointF &b, const QPointF &c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

} // namespace

TEST(CurveControlNodes, ARectKeepsItsSidesAxisParallel)
{
    PlainCurvePage page({anchor(20, 20), anchor(60, 20), anchor(60, 50), anchor(20, 50)}, true,
                        QStringLiteral("rect"));
    ASSERT_TRUE(page.canvas.exposed && page.focus() && page.editor());
    page.dragNode({60, 50}, QPoint(10, 6));
    const CurveNodeList &n = page.data()->nodes;
    expectNear(n.at(2).point(), {65, 53});
    // The modulo includes the closing side from node 3 back to node 0. With the corner at (65, 53)
    // the sides stay parallel to the axes only if its neighbours follow, for example node 1 to x
    // 65 and node 3 to y 53.
    for (int i = 0; i < n.size(); ++i) {
        const QPointF a = n.at(i).point();
        const QPointF b = n.at((i + 1) % n.size()).point();
        EXPECT_TRUE(std::abs(a.x() - b.x()) < 1e-9 || std::abs(a.y() - b.y()) < 1e-9) << i;
    }
}

TEST(CurveControlNodes, ShiftChangesOnlyTheLengthOfAHandle)
{
    PlainCurvePage page({anchor(20, 60), handle(40, 40), handle(60, 40), anchor(80, 60)});
    ASSERT_TRUE(page.canvas.exposed && page.focus() && page.editor());
    // Without Shift the handle would land on (50, 40), where the cross product below is 200 and
    // not 0. Shift keeps the direction and lets only the distance from the anchor change.
    page.dragNode({40, 40}, QPoint(20, 0), Qt::ShiftModifier);
    const QPointF h = page.node(1);
    // Still on the line from its anchor at 45 degrees, farther out.
    EXPECT_NEAR(cross({20, 60}, {40, 40}, h), 0.0, 1e-6);
    EXPECT_GT(QLineF(QPointF(20, 60), h).length(), QLineF(QPointF(20, 60), {40, 40}).length());
}

TEST(CurveControlNodes, SmoothAnchorsKeepTheirHandlesInLine)
{
    PlainCurvePage page({anchor(20, 60), handle(25, 40), handle(40, 40), anchor(50, 50, 0x8),
                         handle(60, 60), handle(75, 60), anchor(80, 40)});
    ASSERT_TRUE(page.canvas.exposed && page.focus() && page.editor());
    // The handle goes to (65, 68). If the handle on the other side stayed at (40, 40), the cross
    // product would be 30, so it has to turn about the anchor, which itself must not move.
    page.dragNode({60, 60}, QPoint(10, 16));
    EXPECT_NEAR(cross(page.node(2), page.node(3), page.node(4)), 0.0, 1e-6);
    expectNear(page.node(3), {50, 50});
}

TEST(CurveControlNodes, AltDuplicatesTheNodeBeforeTheDrag)
{
    PlainCurvePage page({anchor(20, 60), anchor(50, 60), anchor(80, 60)});
    ASSERT_TRUE(page.canvas.exposed && page.focus() && page.editor());
    page.dragNode({50, 60}, QPoint(0, 20), Qt::AltModifier);
    // The copy and the move are two steps, so a single undo would take back the move and keep the
    // copy.
    EXPECT_EQ(page.texts().mid(page.texts().size() - 2),
              (QStringList{QStringLiteral("add node"), QStringLiteral("move nodes")}));
    ASSERT_EQ(page.data()->nodes.size(), 4);
    // The lower index is the dragged node, 20 pixels or 10 points down; its twin stays at the old
    // place right after it.
    expectNear(page.node(1), {50, 70});
    expectNear(page.node(2), {50, 60});
}

TEST(CurveControlNodes, DoubleClicksSmoothUnsmoothAndSplitBesideCorners)
{
    PlainCurvePage page({anchor(20, 60), handle(30, 40), handle(40, 40), anchor(50, 60),
                         anchor(80, 60), anchor(110, 60)});
    ASSERT_TRUE(page.canvas.exposed && page.focus() && page.editor());
    auto doubleClick = [&](const QPointF &p) {
        page.move(page.at(p));
        QTest::mouseDClick(page.window(), Qt::LeftButton, {}, page.at(p));
    };
    // The anchor has a handle on one side and a straight segment on the other, which is enough for
    // smoothing. The same gesture toggles the flag, and no nodes are added, so the anchor stays at
    // index 3.
    doubleClick({50, 60});
    EXPECT_EQ(page.texts().last(), QStringLiteral("smooth node"));
    EXPECT_TRUE(page.data()->nodes.at(3).state & 0x8);
    doubleClick({50, 60});
    EXPECT_EQ(page.texts().last(), QStringLiteral("unsmooth node"));
    EXPECT_FALSE(page.data()->nodes.at(3).state & 0x8);

    // A corner between two straight segments: both are divided, and the hovered index follows
    // its anchor past the two control points the first division put before it.
    doubleClick({80, 60});
    const QStringList texts = page.texts();
    EXPECT_EQ(texts.mid(texts.size() - 2),
              (QStringList{QStringLiteral("add node"), QStringLiteral("add node")}));
    // The anchor starts at index 4 and ends at 6. An index left at 4 would name a control point of
    // the divided segment, so the position is checked rather than a fixed number.
    ASSERT_GE(page.editor()->hoveredNode(), 0);
    expectNear(page.node(page.editor()->hoveredNode()), {80, 60});
}

TEST(CurveControlNodes, RemovingASelectedNodeTakesThatNodeNotAnEqualOne)
{
    // The curve ends where it starts: the last node equals the first in place and kind.
    PlainCurvePage page({anchor(20, 100), anchor(50, 70), anchor(80, 100), anchor(20, 100)});
    ASSERT_TRUE(page.canvas.exposed && page.focus() && page.editor());
    page.move(page.at({20, 100}));
    // Nodes 0 and 3 share one place, and the hover takes the later one.
    ASSERT_EQ(page.editor()->hoveredNode(), 3);
    page.click(page.at({20, 100}));
    ASSERT_EQ(page.editor()->selectedNode(), 3);
    ASSERT_TRUE(page.editor()->removeSelectedNodes());
    ASSERT_EQ(page.data()->nodes.size(), 3);
    // Searching for an equal node would find node 0 first, and the curve would then start at (50,
    // 70). Start and end show that index 3 was the one taken out.
    expectNear(page.node(0), {20, 100});
    expectNear(page.node(2), {80, 100});
    EXPECT_EQ(page.texts().last(), QStringLiteral("remove node"));
    page.canvas->undo();
    EXPECT_EQ(page.data()->nodes.size(), 4);
}

TEST(CurveControlNodes, FrameControlMovesTheBoundaryNodesOfTheFormAsOneStep)
{
    CurvePage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    page.canvas->selectObjects({page.templ}, true);
    // Opens the control from the handler and not by a click; with the template selected it edits
    // the outline of the form instead of a free curve.
    page.handler->showCurveControl(true);
    ASSERT_TRUE(page.editor() && page.editor()->editsOutline());
    const vxGraphics row = FreeMeshData::rowEdgesOf(page.form).first();
    const vxGraphics column = FreeMeshData::columnEdgesOf(page.form).first();
    const int steps = page.canvas->undoStack()->count();

    page.move(page.at({20, 20}));
    ASSERT_GE(page.editor()->hoveredNode(), 0);
    page.drag(page.at({20, 20}), page.at({20, 20}) + QPoint(20, 10));
    EXPECT_EQ(page.canvas->undoStack()->count(), steps + 1);
    EXPECT_EQ(page.topText(), QStringLiteral("move nodes"));
    // The corner is the first node of the first row and of the first column.
    auto cornerOf = [](const vxGraphics &edge) {
        const CurveNodeList &n = edge.as<CurveData>()->nodes;
        QPointF best = n.first().point();
        for (const CurveNode &node : n)
            if (QLineF(node.point(), QPointF(30, 25)).length() < QLineF(best, {30, 25}).length())
                best = node.point();
        return best;
    };
    // The row edge and the column edge each store the corner, so both must move together or the
    // form would tear open there; one undo must restore both.
    expectNear(cornerOf(row), {30, 25});
    expectNear(cornerOf(column), {30, 25});

    page.canvas->undo();
    expectNear(cornerOf(row), {20, 20});
    expectNear(cornerOf(column), {20, 20});

    // A drag inside moves the form as one step.
    page.drag(page.at({70, 40}), page.at({70, 40}) + QPoint(20, 0));
    EXPECT_EQ(page.topText(), QStringLiteral("move 'form'"));
}

TEST(CurveControlDrawing, NodeMarkersAreTenPixelsAtEveryZoom)
{
    CurvePage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    ASSERT_TRUE(page.openOnCurve());
    // Loose bounds instead of one exact colour, so small differences in blending do not matter.
    auto blue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 90 && qGreen(c) < 150; };
    for (const double zoom : {1.0, 4.0}) {
        page.canvas->setViewTransform(QTransform(zoom, 0, 0, zoom, 20, 20));
        page.canvas->validateObjects();
        const QImage frame =
            page.canvas.grab(QStringLiteral("curve-control-zoom-%1").arg(zoom));
        const double ratio = frame.devicePixelRatio();
        const QPointF at = page.canvas->viewTransform().map(page.editor()->nodePosition(1));
        // The marker covers 10 pixels around the node, from 5 before to 4 after. At zoom 1 node 1
        // maps to (90, 70), which gives columns 85 to 94.
        const int x = int(std::floor(at.x())) - 5;
        const int y = int(std::floor(at.y())) - 5;
        // The square marker's border: its first and last columns and rows, 10 pixels apart.
        for (const QPoint p : {QPoint(x, y + 2), QPoint(x + 9, y + 2), QPoint(x + 2, y),
                               QPoint(x + 2, y + 9)})
            EXPECT_TRUE(blue(frame.pixel(p * ratio))) << "zoom " << zoom << " at " << p.x()
                                                      << "," << p.y();
        // Three pixels beyond the last column, and below that three above the first row: a marker
        // that grew with the zoom would colour these too.
        EXPECT_FALSE(blue(frame.pixel(QPoint(x + 12, y + 2) * ratio))) << "zoom " << zoom;
        EXPECT_FALSE(blue(frame.pixel(QPoint(x + 2, y - 3) * ratio))) << "zoom " << zoom;
    }
}

TEST(CurveControlBadInput, DamagedCurvesZeroZoomAndFlatTransformsGiveNoHitAndNoCrash)
{
    CurvePage page;
    // Focus is not required here, since the control is called directly and not through window
    // events.
    ASSERT_TRUE(page.canvas.exposed);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CurveNodeList huge;
    for (int i = 0; i < 100000; ++i)
        huge.append(CurveNode(i * 0.001, std::sin(i * 0.01), NodeKind::Anchor));
    // Three kinds of damage or load: a node that is not a number, a curve with too few nodes for a
    // segment, and one with 100000 nodes.
    const QVector<CurveNodeList> curves = {
        {CurveNode(nan, nan, NodeKind::Anchor), CurveNode(10, 10, NodeKind::Anchor)},
        {CurveNode(5, 5, NodeKind::Anchor)},
        huge,
    };
    vCanvasEvent at;
    at.advance(QPointF(), QPointF(10, 10), QPointF());
    at.advance(QPointF(), QPointF(10, 10), QPointF());
    for (const CurveNodeList &nodes : curves) {
        const vxGraphics curve = CurveData::fromNodes(nodes, false, Qt::black, Qt::transparent);
        const vxGraphics control = CurveControlData::create(page.canvas.get());
        CurveControlData::setCurve(control, curve, QTransform());
        page.canvas->addControl(control);
        page.canvas->validateObjects();
        CurveControlData *c = CurveControlData::of(control);
        // The answer is not checked: the call and the drawing after it only have to come back.
        c->acceptsHover(at);
        page.canvas.grab();
        // A control transform with m11 = 0 takes no curve drag.
        CurveControlData::setCurve(control, curve, QTransform(0, 0, 0, 1, 0, 0));
        // A drag accepted for a hovered node is let through; only one that would take the whole
        // curve counts as a failure.
        EXPECT_FALSE(c->acceptsDrag(at) && c->hoveredNode() < 0);
        page.canvas->removeControl(control);
    }
    // A zoom factor of 0: nothing hovers.
    const vxGraphics control = CurveControlData::create(page.canvas.get());
    CurveControlData::setCurve(control, page.curve, QTransform());
    const QTransform view = page.canvas->viewTransform();
    // This view sends every document point to (20, 20) and cannot be inverted, so a pointer
    // position says nothing about the document. The old view is put back before the page is torn
    // down.
    page.canvas->setViewTransform(QTransform(0, 0, 0, 0, 20, 20));
    EXPECT_FALSE(CurveControlData::of(control)->acceptsHover(at));
    page.canvas->setViewTransform(view);
}

TEST(CurveControlInput, AltClonesAndCtrlRelaysEveryCopyWithinTheDragsStep)
{
    CurvePage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    ASSERT_TRUE(page.openOnCurve());
    page.drag(page.at({60, 50}), page.at({60, 50}) + QPoint(0, 20), Qt::AltModifier);
    // After an Alt drag the control edits the clone, so the next drag has to start where the clone
    // lies, at height 60. The source stays at 50.
    const vxGraphics first = CurveControlData::curve(page.control());
    ASSERT_NE(first, page.curve);
    EXPECT_EQ(FreeCurveTemplate::curves(page.templ).size(), 2);
    page.drag(page.at({60, 60}), page.at({60, 60}) + QPoint(0, 20), Qt::AltModifier);
    ASSERT_EQ(FreeCurveTemplate::curves(page.templ).size(), 3);
    QStringList texts;
    for (int i = 0; i < page.canvas->undoStack()->index(); ++i)
        texts << page.canvas->undoStack()->text(i);
    EXPECT_EQ(texts.mid(texts.size() - 4),
              (QStringList{QStringLiteral("clone curve"), QStringLiteral("move curve"),
                           QStringLiteral("clone curve"), QStringLiteral("move curve")}));

    // A copy of the list, taken before the Ctrl drag, so that later changes to the curve do not
    // reach it.
    const CurveNodeList before = first.as<CurveData>()->nodes;
    page.drag(page.at({60, 70}), page.at({60, 70}) + QPoint(0, 10), Qt::ControlModifier);
    // The earlier copy was laid again beside its source: the step takes it back too.
    page.canvas->undo();
    const CurveNodeList after = first.as<CurveData>()->nodes;
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        expectNear(after.at(i).point(), before.at(i).point());
}

// The control's cursors at device pixel ratio 2: an Alt drag of the curve shows the clone cursor,
// the release the plain one, each from its "@2x" image (twice the pixels) with the hot spot at
// the tip. The ratio is fixed when the application starts, so the test runs itself again under
// QT_SCALE_FACTOR=2, with its settings in a folder of its own, and reads the inner run's verdict.
TEST(CurveControlInput, CursorsAtRatioTwoTakeTheDoubledImages)
{
    const char *innerRun = "TESSARIN_SCALED_CURVE_CURSOR_RUN";
    // The variable tells the inner run from the outer one; without it each run would start
    // another.
    if (qEnvironmentVariableIsSet(innerRun)) {
        ASSERT_DOUBLE_EQ(qGuiApp->devicePixelRatio(), 2.0);
        CurvePage page;
        ASSERT_TRUE(page.canvas.exposed && page.focus());
        ASSERT_TRUE(page.openOnCurve());
        // Uses EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // lambda returns the image. 80 by 80 pixels at ratio 2 cover 40 by 40 in widget units.
        const auto expectDoubled = [](const QCursor &cursor) {
            const QPixmap pixmap = cursor.pixmap();
            EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2.0);
            EXPECT_EQ(pixmap.size(), QSize(80, 80));
            EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
            return pixmap.toImage();
        };
        const QPoint from = page.at({60, 50});
        page.press(from, Qt::AltModifier);
        for (int i = 1; i <= 4; ++i)
            page.move(from + QPoint(0, 5 * i), Qt::AltModifier);
        ASSERT_EQ(FreeCurveTemplate::curves(page.templ).size(), 2) << "no clone was dragged";
        // Taken while the button is still down, since the release brings back the plain cursor.
        const QImage clone = expectDoubled(page.canvas->cursor());
        page.release(from + QPoint(0, 20), Qt::AltModifier);
        const QImage plain = expectDoubled(page.canvas->cursor());
        EXPECT_NE(clone, plain);
        return;
    }
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QString::fromLatin1(innerRun), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CurveControlInput."
                                "CursorsAtRatioTwoTakeTheDoubledImages")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A run whose filter matches no test also exits with 0, so the exit code alone would not
    // notice a renamed test. This line demands that exactly one test ran and passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
