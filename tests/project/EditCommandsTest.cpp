// Curve, mask and mesh edits as undo steps: the geometry each gives, and what undo and redo
// bring back.
#include "CanonicalXml.h"
#include "EditCommandsFixture.h"
#include "tests/support/TreeDisposer.h"

#include "curves/CurveJoining.h"
#include "model/XmlObjectIo.h"
#include "project/CurveCommands.h"
#include "project/MaskCommands.h"
#include "project/MeshCommands.h"
#include "project/UndoCommands.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokeVertexArrays.h"

#include <QPainter>

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <functional>
#include <limits>

// Nodes compare by value here: the edits must give exactly the same doubles.
static bool operator==(const CurveNode &a, const CurveNode &b)
{
    // State is compared as a whole, so a node that differs only in a flag such as Smooth or
    // GridNode counts as different. A NaN coordinate makes a node unequal even to itself.
    return a.x == b.x && a.y == b.y && a.state == b.state;
}

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace EditCommandsTestFile {

namespace {

// Borrowed pointer into the handle's object. The tests dereference it unchecked, so pass only
// handles that hold a curve, and keep the handle alive while the pointer is in use.
CurveData *curveOf(const vxGraphics &curve)
{
    return curve.as<CurveData>();
}

// Turns a whole subtree into one string, so that a single comparison covers geometry, properties
// and children. The call is not free of effects: it numbers every object of the subtree. A test
// that needs an object without a number must therefore call this before the object joins the tree,
// as the snapshot test with the wrinkle does.
std::string xmlOf(const vxGraphics &object)
{
    // Numbers a command gave objects on its way are no difference.
    for (const vxGraphics &o : subtreeObjects(object))
        o->ensureObjectId();
    // Selection is left out of the text, so equal strings say nothing about it. Tests that care
    // about the selection ask the canvas instead.
    CanonicalXmlOptions options;
    options.omitSelected = true;
    return canonicalObjectXml(object, options).toStdString();
}

// Takes the nodes as they are, control nodes included, where fromPoints is given plain points. The
// fill colour has alpha 0, so the curve is an outline.
vxGraphics nodesCurve(const CurveNodeList &nodes, bool closed = false)
{
    return CurveData::fromNodes(nodes, closed, Qt::black, QColor(0, 0, 0, 0));
}

// Coordinates may be off by 1e-9, the kind must match exactly. Flags in the node's state are not
// looked at: the test that divides a Bezier checks Smooth on its own for that reason.
void expectNode(const CurveNode &node, double x, double y, int kind)
{
    EXPECT_NEAR(node.x, x, 1e-9);
    EXPECT_NEAR(node.y, y, 1e-9);
    EXPECT_EQ(node.kind(), kind);
}

// Google Test builds a new fixture object for each test, so every test starts with its own canvas
// and an empty undo history. SetUp installs the test kind before the body runs, because the scenes
// get their templates and controls through it and later cast them to the test classes.
class EditCommands : public testing::Test
{
protected:
    void SetUp() override { FreeCurveTestKind::install(); }

    // The edit is expected to be in place when this returns, since tests read the geometry right
    // after it. They also go on using the raw command pointer, for instance for form() or
    // segmentIndex(), so the command has to stay alive on the stack. Two tests call
    // pushUndoCommand themselves because they need true as the second argument.
    void push(QUndoCommand *command) { canvas->pushUndoCommand(command, false); }

    UndoCanvas canvas;
};

// Curves -----------------------------------------------------------------------------------------

TEST_F(EditCommands, IdsAndTitles)
{
    // These commands are built but not pushed, so a null canvas is enough and nothing is edited.
    // The test covers what the constructors alone settle: the id and the title.
    const vxGraphics curve = CurveData::fromLine(QLineF(0, 0, 1, 1), Qt::black, Qt::black);
    const vxGraphics mesh = gridMesh(QRectF(0, 0, 10, 10), 1, 1);
    const vxGraphics templ = FreeCurveTestKind::templateWithCurves({});
    const TreeDisposer disposer{{mesh, templ}};
    struct Case
    {
        // Owned by the test, because no undo stack takes these commands; the loop below deletes
        // them.
        QUndoCommand *command;
        int id;
        // Compared letter for letter, so the spelling "wrinckles" belongs to what is expected. For
        // commEditMask the title follows from the form argument: with a mesh it is "edit mask",
        // with a null handle "create form". Qt does not try to merge commands whose id is -1.
        QString text;
    };
    const Case cases[] = {
        {new commAddNode("Add node", curve, 0, CurveNode(), nullptr), 40, "Add node"},
        {new commDivideSeg("Add node", curve, 0, 0.5, nullptr), 20, "Add node"},
        {new commSmoothNode("Smooth node", curve, 0, true, nullptr), 39, "Smooth node"},
        {new commChangeCurve("Move nodes", curve, nullptr), 22, "Move nodes"},
        {new commEditCurveTmpl("edit curve", curve, curve, 0, -1, templ), 26, "edit curve"},
        {new commAddCurveToFreeTmpl("pencil", curve, templ, nullptr, true), 23, "pencil"},
        {new commRemoveCurveFromFreeTmpl("remove curve", curve, templ, nullptr), 24,
         "remove curve"},
        {new commEditMask(vxGraphics(), mesh, vxGraphics(), QPainterPath(), QPen(), QBrush(),
                          QRectF(), QTransform(), 1, true, nullptr),
         -1, "edit mask"},
        {new commEditMask(vxGraphics(), vxGraphics(), vxGraphics(), QPainterPath(), QPen(),
                          QBrush(), QRectF(), QTransform(), 3, true, nullptr),
         -1, "create form"},
        {new commStoreMask("Invert", QRect(), QImage(), QRect(), QImage(), mesh, nullptr), 5,
         "Invert"},
        {new commEditVectorMask("Edit mask", curve, 1, vxGraphics(), mesh, nullptr), 34,
         "Edit mask"},
        {new commRemoveCurveFromVectorMask("remove vector mask", curve, mesh, nullptr), 31,
         "remove vector mask"},
        {new commInsertEdge("insert edge above", 0, curve, mesh, nullptr), 33,
         "insert edge above"},
        {new commRemoveEdgeFromMesh("remove edge", curve, mesh, nullptr), 32, "remove edge"},
        {new commApplyFormData("Change form", mesh, FormApplyData(), QString(), QTransform(), 1,
                               nullptr),
         35, "Change form"},
        {new commRemoveWrinkles("remove wrinckles", curve, mesh, nullptr), 36,
         "remove wrinckles"},
    };
    // EXPECT rather than ASSERT, so that a mismatch does not leave the loop before the delete.
    for (const Case &c : cases) {
        EXPECT_EQ(c.command->id(), c.id) << c.text.toStdString();
        EXPECT_EQ(c.command->text(), c.text);
        delete c.command;
    }
}

// A straight segment gets no node at the given parameter. It becomes a Bezier instead, with its
// controls at one third and two thirds: from (0, 0) to (90, 0) they are x = 30 and x = 60, not 45.
// The three nodes become five, and the old second anchor moves from index 1 to index 3.
TEST_F(EditCommands, DividingAStraightSegmentAddsControlsAndNoAnchor)
{
    const vxGraphics curve =
        CurveData::fromPoints({QPointF(0, 0), QPointF(90, 0), QPointF(90, 90)}, false, Qt::black,
                              QColor(0, 0, 0, 0));
    const std::string before = xmlOf(curve);
    push(new commDivideSeg("Add node", curve, 0, 0.5, canvas.get()));
    const CurveNodeList &nodes = curveOf(curve)->nodes;
    ASSERT_EQ(nodes.size(), 5);
    expectNode(nodes[1], 30, 0, NodeKind::BezierControl);
    expectNode(nodes[2], 60, 0, NodeKind::BezierControl);
    expectNode(nodes[3], 90, 0, NodeKind::Anchor);
    canvas->undo();
    EXPECT_EQ(xmlOf(curve), before);
}

// The expected values are de Casteljau's at 0.5. The midpoints of the control polygon are (0, 25),
// (50, 50) and (100, 25); their midpoints are (25, 37.5) and (75, 37.5); the midpoint of those is
// the new anchor (50, 37.5). The first and last points stay, two controls are replaced by four and
// one anchor comes in, so four nodes become seven.
TEST_F(EditCommands, DividingABezierGivesASmoothAnchorBetweenHalvedControls)
{
    const vxGraphics curve = nodesCurve({CurveNode(0, 0, 1), CurveNode(0, 50, 4),
                                         CurveNode(100, 50, 4), CurveNode(100, 0, 1)});
    push(new commDivideSeg("Add node", curve, 0, 0.5, canvas.get()));
    const CurveNodeList &nodes = curveOf(curve)->nodes;
    ASSERT_EQ(nodes.size(), 7);
    expectNode(nodes[1], 0, 25, NodeKind::BezierControl);
    expectNode(nodes[2], 25, 37.5, NodeKind::BezierControl);
    expectNode(nodes[3], 50, 37.5, NodeKind::Anchor);
    EXPECT_TRUE(nodes[3].state & NodeFlag::Smooth);
    expectNode(nodes[4], 75, 37.5, NodeKind::BezierControl);
    expectNode(nodes[5], 100, 25, NodeKind::BezierControl);
}

// Three points make two segments, 0 and 1, so index 2 equals the count and is lowered to 1. That
// segment runs from (30, 0) to (30, 30); its first control lies a third of the way along, at (30,
// 10), and comes right after the nodes 0 and 1.
TEST_F(EditCommands, ASegmentIndexAtTheCountDividesTheLastAndKeepsTheLoweredIndex)
{
    const vxGraphics curve =
        CurveData::fromPoints({QPointF(0, 0), QPointF(30, 0), QPointF(30, 30)}, false, Qt::black,
                              QColor(0, 0, 0, 0));
    auto *command = new commDivideSeg("Add node", curve, 2, 0.5, canvas.get());
    push(command);
    // The command has to hold the lowered index itself, for the redo below to divide the same
    // segment again.
    EXPECT_EQ(command->segmentIndex(), 1);
    const CurveNodeList &nodes = curveOf(curve)->nodes;
    ASSERT_EQ(nodes.size(), 5);
    expectNode(nodes[2], 30, 10, NodeKind::BezierControl);
    const std::string after = xmlOf(curve);
    canvas->undo();
    canvas->redo();
    EXPECT_EQ(xmlOf(curve), after);
}

// Bad arguments must make a step that does nothing, not one that fails: each command is still
// pushed and lands in the history. The line has two nodes and one segment, which sets the limits
// the cases step over.
TEST_F(EditCommands, NodeEditsWithBadArgumentsChangeNothing)
{
    const vxGraphics single = nodesCurve({CurveNode(1, 1, 1)});
    const vxGraphics line = CurveData::fromLine(QLineF(0, 0, 9, 0), Qt::black, Qt::black);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        vxGraphics curve;
        QUndoCommand *command;
    };
    // All commands are made before the first one is pushed, and most share one line. That works
    // because a refused edit leaves the line as it was; a case that did change it would upset the
    // ones after it.
    const Case cases[] = {
        {"divide without segments", single, new commDivideSeg("Add node", single, 0, 0.5, nullptr)},
        {"divide at NaN", line, new commDivideSeg("Add node", line, 0, nan, nullptr)},
        {"divide past 1", line, new commDivideSeg("Add node", line, 0, 1.5, nullptr)},
        {"divide at -1", line, new commDivideSeg("Add node", line, -1, 0.5, nullptr)},
        {"node past the end", line,
         new commAddNode("Add node", line, 3, CurveNode(5, 5, 1), nullptr)},
        {"node before the start", line,
         new commAddNode("Add node", line, -1, CurveNode(5, 5, 1), nullptr)},
        {"node at NaN", line, new commAddNode("Add node", line, 1, CurveNode(nan, 5, 1), nullptr)},
        {"smooth past the end", line, new commSmoothNode("Smooth node", line, 2, true, nullptr)},
    };
    for (const Case &c : cases) {
        // Taken anew for each case, so that a failure is reported for the case that caused it and
        // not for all that follow.
        const std::string before = xmlOf(c.curve);
        push(c.command);
        EXPECT_EQ(xmlOf(c.curve), before) << c.name;
    }
    // The limit itself is allowed for an insertion: index 2 on a line of two nodes appends the
    // node and gives three. Index 3, refused above, is the first that is too large.
    push(new commAddNode("Add node", line, 2, CurveNode(9, 9, 1), nullptr));
    EXPECT_EQ(curveOf(line)->nodeCount(), 3);
}

TEST_F(EditCommands, MoveNodesRedoGivesTheRecordedAfterState)
{
    const vxGraphics curve = CurveData::fromLine(QLineF(0, 0, 10, 0), Qt::black, Qt::black);
    const std::string before = xmlOf(curve);
    // Order matters here: the command is made before the move, as its undo gives the curve as it
    // was at this point. The state its redo gives is the one found after the move.
    auto *command = new commChangeCurve("Move nodes", curve, canvas.get());
    curveOf(curve)->moveNode(1, QPointF(10, 7));
    push(command);
    const std::string after = xmlOf(curve);
    canvas->undo();
    EXPECT_EQ(xmlOf(curve), before);
    // Whatever the curve became meanwhile, the redo reads the recorded state.
    curveOf(curve)->moveNode(0, QPointF(-3, -3));
    canvas->redo();
    EXPECT_EQ(xmlOf(curve), after);
}

// A form with a free-curve template of five curves, in a section of the canvas's model.
struct TemplateScene
{
    // Builds five horizontal lines in the form's unit square, at y = 0.1, 0.3, 0.5, 0.7 and 0.9,
    // each from x = 0.1 to 0.9. The template goes into the mesh and the mesh straight into the
    // canvas's model before validateObjects runs, so that the update sees the finished tree and
    // the tests start from a settled scene.
    explicit TemplateScene(UndoCanvas &canvas)
    {
        mesh = gridMesh(QRectF(0, 0, 100, 50), 1, 1);
        QVector<QVector<QPointF>> lines;
        for (int i = 0; i < 5; ++i)
            lines.append({QPointF(0.1, 0.1 + 0.2 * i), QPointF(0.9, 0.1 + 0.2 * i)});
        templ = FreeCurveTestKind::templateWithCurves(lines);
        base(mesh)->appendChild(templ);
        base(canvas.model())->appendChild(mesh);
        canvas->validateObjects();
    }
    // Asks the template anew on each call, so the order and the number follow the steps. Tests
    // that need a curve after it was taken out must keep its handle first.
    QVector<vxGraphics> curves() const { return FreeCurveTemplate::curves(templ); }
    // The cast gives null for a template of another class, and the tests dereference it unchecked.
    // The scene's template must therefore come from FreeCurveTestKind.
    TestFreeCurveTemplate *kind() const { return dynamic_cast<TestFreeCurveTemplate *>(templ.data()); }

    vxGraphics mesh;
    vxGraphics templ;
};

// Undoing a move of template curves has to rebuild the strokes itself: the test calls no
// validateObjects between the undo and its checks.
TEST_F(EditCommands, MovingTemplateCurvesRefreshesTheStrokesWithoutARender)
{
    TemplateScene scene(canvas);
    const QList<vxGraphics> moved{scene.curves()[0], scene.curves()[1]};
    auto *command = new commChangeCurve("Move curves", moved, canvas.get());
    for (const vxGraphics &c : moved)
        curveOf(c)->moveNode(0, QPointF(0.5, 0.5));
    push(command);
    // Clears the store's entry for this template, so that finding one after the undo proves that
    // the undo put it there and that it is not left from the push.
    StrokeVertexArrayStore::shared().remove(scene.templ->ensureObjectId());
    const int builds = scene.kind()->strokeBuilds;
    canvas->undo();
    // Two curves moved, yet one build is expected: the strokes are rebuilt once for the whole step
    // and not once for each curve.
    EXPECT_EQ(scene.kind()->strokeBuilds, builds + 1);
    // One stroke per template curve, and its vertex arrays handed to the store.
    EXPECT_EQ(scene.kind()->childCount(), 5);
    EXPECT_TRUE(StrokeVertexArrayStore::shared().contains(scene.templ->objectId()));
    // The first stroke begins where the first curve began before the move, which shows the rebuild
    // ran after the curves were put back. In the other order it would begin at (0.5, 0.5).
    EXPECT_EQ(curveOf(scene.kind()->childList()[0])->nodes[0].point(), QPointF(0.1, 0.1));
}

// The end of the range picks the edit. With -1 and also with 0 the piece continues the curve from
// 0.25 on; with 0.75 it replaces the part from 0.25 to 0.75. So 0 does not count as a range end.
TEST_F(EditCommands, EditCurveContinuesOrReplacesARange)
{
    TemplateScene scene(canvas);
    const vxGraphics piece =
        CurveData::fromPoints({QPointF(0.5, 0.1), QPointF(0.5, 0.05), QPointF(0.7, 0.1)}, false,
                              Qt::black, QColor(0, 0, 0, 0));
    for (const double to : {-1.0, 0.0, 0.75}) {
        const vxGraphics curve = scene.curves()[2];
        // The expected result is worked out on clones with the same joining functions, before the
        // push changes the curve. The piece is cloned as well, since the same object serves all
        // three rounds and must reach each command unaltered.
        const vxGraphics expected = curveOf(curve)->clone();
        if (to > 0)
            replaceRange(expected, curveOf(piece)->clone(), 0.25, to);
        else
            continueWith(expected, curveOf(piece)->clone(), 0.25);
        const std::string before = xmlOf(curve);
        push(new commEditCurveTmpl("edit curve", curve, piece, 0.25, to, scene.templ));
        // Exact comparison through the operator at the top: the command must give the very doubles
        // the joining functions give, with no rounding of its own.
        EXPECT_EQ(curveOf(curve)->nodes, curveOf(expected)->nodes) << "to " << to;
        canvas->undo();
        EXPECT_EQ(xmlOf(curve), before);
        canvas->redo();
        EXPECT_EQ(curveOf(curve)->nodes, curveOf(expected)->nodes) << "second redo, to " << to;
        // Leaves the curve in its first state, from which the next value of the range end starts.
        canvas->undo();
    }
}

// The step moves two things at once: the new curve joins the template, and the editing controls
// pass from the old curves to it. Its undo must reverse both, and also put the old curve back to
// its state at the command's creation.
TEST_F(EditCommands, AddingATemplateCurveMovesTheControlsToItAndUndoBringsBackTheOldOnes)
{
    TemplateScene scene(canvas);
    const vxGraphics a = scene.curves()[0];
    const vxGraphics b = scene.curves()[1];
    // The controls start with an identity transform, which maps (1, 1) to itself. The last check
    // of this test, which expects (100, 50), can therefore not pass on a value left over from
    // here.
    canvas->addControl(FreeCurveTestKind::makeControl(canvas.get(), a, QTransform()));
    canvas->addControl(FreeCurveTestKind::makeControl(canvas.get(), b, QTransform()));
    const std::string aAtCreation = xmlOf(a);
    const vxGraphics added =
        CurveData::fromPoints({QPointF(0.2, 0.2), QPointF(0.8, 0.3)}, false, Qt::black, Qt::black);
    auto *command = new commAddCurveToFreeTmpl("pencil", added, scene.templ, canvas.get(), true);
    // The control edits its curve after the command was made; undo gives the state at creation.
    curveOf(a)->moveNode(0, QPointF(0.3, 0.3));
    push(command);

    // Lists the curves in the canvas's order of controls, so the comparisons below also check that
    // the controls come back as a, b and not as b, a.
    const auto controlCurves = [&] {
        QList<vxGraphics> out;
        for (const vxGraphics &c : canvas->controlsOfType(CurveControlClassId))
            out.append(FreeCurveTestKind::curveOfControl(c));
        return out;
    };
    EXPECT_EQ(controlCurves(), QList<vxGraphics>{added});
    // The template had curves 0 to 4, so index 5 means the new one went to the end.
    EXPECT_EQ(FreeCurveTemplate::indexOf(scene.templ, added), 5);
    EXPECT_EQ(base(added)->parent(), scene.templ);
    canvas->undo();
    EXPECT_EQ(controlCurves(), (QList<vxGraphics>{a, b}));
    EXPECT_EQ(xmlOf(a), aAtCreation);
    EXPECT_EQ(FreeCurveTemplate::indexOf(scene.templ, added), -1);
    // The controls stand in the form's unit square.
    QTransform unit;
    // The mesh covers 100 × 50 from the origin, so this transform takes the unit square's far
    // corner (1, 1) to (100, 50).
    FreeMeshData::fromHandle(scene.mesh)->fromUnitSquareTransform(unit);
    EXPECT_EQ(dynamic_cast<TestCurveControl *>(canvas->controlsOfType(CurveControlClassId)[0].data())
                  ->transform.map(QPointF(1, 1)),
              QPointF(100, 50));
}

// Position matters as much as presence: a curve put back at the end would still give five curves
// but in another order. The local handle keeps the removed curve alive, and the undo must insert
// that same object at index 2.
TEST_F(EditCommands, TheThirdOfFiveTemplateCurvesComesBackThird)
{
    TemplateScene scene(canvas);
    const vxGraphics third = scene.curves()[2];
    const std::string before = xmlOf(scene.mesh);
    push(new commRemoveCurveFromFreeTmpl("remove curve", third, scene.templ, canvas.get()));
    EXPECT_EQ(scene.curves().size(), 4);
    // A curve that has been taken out must not keep its old parent, or it would still claim a
    // place in a template that no longer lists it.
    EXPECT_FALSE(base(third)->parent());
    canvas->undo();
    EXPECT_EQ(scene.curves().indexOf(third), 2);
    EXPECT_EQ(xmlOf(scene.mesh), before);
}

// Raster masks -----------------------------------------------------------------------------------

// A section with a 200 × 100 px picture at 72 dpi: one pixel per point.
struct MaskScene
{
    // The picture is attached before the section enters the model, and validateObjects runs last
    // on the whole. A page coordinate is then also a pixel coordinate of the picture, which lets
    // the mask tests give discs and rectangles in one unit.
    explicit MaskScene(UndoCanvas &canvas)
    {
        // Qt leaves the pixels of a new QImage uninitialised, so the fill is needed for a defined
        // picture.
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::gray);
        picture = PictData::create(image, 1.0, 1.0);
        section = namedSection(QStringLiteral("masked"));
        LrSectionData::setSourcePict(section, picture);
        base(canvas.model())->appendChild(section);
        canvas->validateObjects();
    }
    QPainterPath disc(QPointF centre, double r) const
    {
        QPainterPath path;
        path.addEllipse(centre, r, r);
        return path;
    }
    vxGraphics picture;
    vxGraphics section;
};

// Every pixel whose centre lies more than a pixel inside the path is black, more than a pixel
// outside it white.
void expectPaintedMap(const QImage &map, const QPainterPath &path, const QRectF &mapRect)
{
    // Wrong pixels are counted and reported once, instead of raising one failure for each of
    // thousands.
    int wrong = 0;
    for (int y = 0; y < map.height(); ++y) {
        for (int x = 0; x < map.width(); ++x) {
            // Pixels are judged at their centres, and the map may cover only part of the page.
            // With a map rectangle that starts at (44, 44), pixel (0, 0) is tested at (44.5,
            // 44.5).
            const QPointF p = mapRect.topLeft() + QPointF(x + 0.5, y + 0.5);
            const bool inside = path.contains(p);
            bool near = false;
            // A pixel is near the edge when one of its four neighbours a pixel away falls on the
            // other side of the path. Antialiasing may give such pixels a grey, so they are
            // skipped.
            for (const QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
                near = near || path.contains(p + d) != inside;
            if (near)
                continue;
            const QRgb pixel = map.pixel(x, y);
            // Away from the edge the value must be exact, alpha included: opaque black inside,
            // opaque white outside. A slightly grey or partly transparent pixel counts as wrong.
            if (pixel != (inside ? 0xff000000u : 0xffffffffu))
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Without a form the step makes one, puts it into the section and paints into its mask. The undo
// has to take the whole form out, and the redo has to bring back that same object, since later
// steps may hold it.
TEST_F(EditCommands, PaintingWithoutAFormMakesAVisibleFormWithTheRegionInItsMask)
{
    MaskScene scene(canvas);
    const QPainterPath disc = scene.disc(QPointF(50, 50), 5);
    const vxGraphics source = linearTemplate(3, 0);
    // No pen, so the painted region is exactly the disc. A pen would widen it past the path that
    // expectPaintedMap compares with.
    auto *command = new commEditMask(scene.section, vxGraphics(), source, disc, QPen(Qt::NoPen),
                                     QBrush(Qt::black), QRectF(), QTransform(), 3, true,
                                     canvas.get());
    EXPECT_EQ(command->text(), "create form");
    push(command);
    const vxGraphics form = command->form();
    ASSERT_TRUE(FreeMeshData::fromHandle(form));
    EXPECT_EQ(base(form)->parent(), scene.section);
    EXPECT_TRUE(form->visible);
    // The disc spans 45 to 55 in both directions. The form is one point larger on each side, hence
    // 44 to 56: a rectangle at (44, 44) of 12 × 12.
    EXPECT_EQ(base(form)->boundingRect(), QRectF(44, 44, 12, 12));
    // The source template is copied: it keeps no second parent.
    ASSERT_EQ(groupOf(form)->childCount(), 1);
    EXPECT_NE(groupOf(form)->childAt(0), source);
    const StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    EXPECT_TRUE(g->mask_enabled);
    // The map may be cropped to where it masks anything, within the picture.
    ASSERT_FALSE(g->maskMap.isNull());
    EXPECT_TRUE(QRectF(0, 0, 200, 100).contains(g->mask_map_rect));
    expectPaintedMap(g->maskMap, disc, g->mask_map_rect);

    const std::string after = xmlOf(scene.section);
    canvas->undo();
    EXPECT_EQ(groupOf(scene.section)->childCount(), 0);
    canvas->redo();
    EXPECT_EQ(groupOf(scene.section)->childAt(0), form);
    EXPECT_EQ(xmlOf(scene.section), after);
}

// The disc at (70, 40) lies outside the form, which ends at x = 60. Mode 1 enlarges the form to
// hold it, mode 2 leaves the rectangle alone. In both modes the template's curves, which are
// stored in unit coordinates, must keep their place on the page.
TEST_F(EditCommands, PaintingPastARectangularFormGrowsItInModeOneOnly)
{
    for (const int mode : {1, 2}) {
        MaskScene scene(canvas);
        const vxGraphics form = FreeMeshData::create(QRectF(20, 20, 40, 40));
        const vxGraphics templ = FreeCurveTestKind::templateWithCurves(
            {{QPointF(0.25, 0.25), QPointF(0.75, 0.5)}});
        base(form)->appendChild(templ);
        base(scene.section)->appendChild(form);
        canvas->validateObjects();
        QTransform unit;
        FreeMeshData::fromHandle(form)->fromUnitSquareTransform(unit);
        const vxGraphics curve = FreeCurveTemplate::curves(templ)[0];
        // The curve's end in page coordinates before the edit: (0.75, 0.5) in a 40 × 40 form at
        // (20, 20) is (50, 40).
        const QPointF onPage = unit.map(curveOf(curve)->nodes[1].point());

        const std::string before = xmlOf(scene.section);
        auto *command = new commEditMask(scene.section, form, vxGraphics(),
                                         scene.disc(QPointF(70, 40), 5), QPen(Qt::NoPen),
                                         QBrush(Qt::black), QRectF(), QTransform(), mode, true,
                                         canvas.get());
        EXPECT_EQ(command->text(), "edit mask");
        push(command);
        // The disc spans (65, 35) to (75, 45) and gets one point on each side: (64, 34) with 12 ×
        // 12. United with the form this gives (20, 20) with 56 × 40, as only the right side
        // reaches further.
        const QRectF grown = QRectF(20, 20, 40, 40).united(QRectF(64, 34, 12, 12));
        EXPECT_EQ(base(form)->boundingRect(), mode == 1 ? grown : QRectF(20, 20, 40, 40))
            << "mode " << mode;
        // The transform is read again because the form may have grown. To stay at x = 50 on the
        // page, the unit coordinate must then change from 0.75 to 30/56, so a curve left untouched
        // would visibly drift.
        FreeMeshData::fromHandle(form)->fromUnitSquareTransform(unit);
        const QPointF now = unit.map(curveOf(curve)->nodes[1].point());
        EXPECT_NEAR(now.x(), onPage.x(), 1e-9);
        EXPECT_NEAR(now.y(), onPage.y(), 1e-9);
        canvas->undo();
        EXPECT_EQ(xmlOf(scene.section), before) << "mode " << mode;
        // Drops the step of this round while its scene still exists, so the second mode begins
        // with an empty history.
        canvas->undoStack()->clear();
    }
}

// A step keeps its map but not the mask picture built from it, which is as large: the picture of
// an earlier step is freed once the live mask moves on, and undo and redo build the same
// picture again from the kept map.
TEST_F(EditCommands, MaskStepsKeepTheirMapsAndBuildTheirPicturesAgain)
{
    // The mask is painted twice, which gives three states to walk through: 0 before painting, 1
    // and 2 after each stroke. For each the picture, its transform and the section's XML are
    // recorded, and undo and redo must arrive at exactly these.
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(10, 10, 150, 80));
    base(form)->appendChild(linearTemplate(3, 0));
    base(scene.section)->appendChild(form);
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    g->setMaskEnabled(true);
    g->setIntProperty(PropertyIds::MaskTolerance, 3);
    canvas->validateObjects();

    // The handle is kept in order to count who else holds the picture; the other members outlive
    // it and serve as the expected values.
    struct Built
    {
        vxGraphics handle;
        QImage image;
        QTransform transform;
        std::string xml;
    };
    std::vector<Built> built;
    // An ASSERT inside a lambda leaves the lambda and not the test. That is why the number of
    // recorded states is asserted again after the loop.
    auto keep = [&] {
        canvas->validateObjects();
        ASSERT_TRUE(g->maskPicture);
        // The copy is deep on purpose. A QImage that merely shared the pixels would hold a second
        // reference, and Qt would detach on the next write, which would spoil the check on the
        // reused buffer.
        built.push_back({g->maskPicture, PictData::image(g->maskPicture).copy(),
                         base(g->maskPicture)->transform(), xmlOf(scene.section)});
    };
    keep();
    const QPointF centres[] = {{60, 40}, {90, 50}};
    for (const QPointF &centre : centres) {
        push(new commEditMask(scene.section, form, vxGraphics(), scene.disc(centre, 12),
                              QPen(Qt::NoPen), QBrush(Qt::white), QRectF(), QTransform(), 1,
                              false, canvas.get()));
        keep();
    }
    ASSERT_EQ(built.size(), 3u);
    // Only this test's handles hold the pictures the mask has left behind.
    for (size_t i = 0; i + 1 < built.size(); ++i)
        EXPECT_EQ(built[i].handle->ref.loadRelaxed(), 1) << "step " << i;

    // Must happen before the first undo: as long as a handle here held the picture, its pixels
    // could not be handed on to the next build.
    for (Built &b : built)
        b.handle.reset();

    // The picture an undo or redo lets go of, held by nothing else, lends its pixels to the build.
    auto expectBuilt = [&](size_t i, const uchar *previous) {
        canvas->validateObjects();
        ASSERT_TRUE(g->maskPicture) << "step " << i;
        // Compares addresses: the new picture has to lie in the buffer of the one it replaces. The
        // contents are checked on the next line, as the same buffer with old pixels would be no
        // use.
        EXPECT_EQ(PictData::image(g->maskPicture).constBits(), previous) << "step " << i;
        EXPECT_EQ(PictData::image(g->maskPicture), built[i].image) << "step " << i;
        EXPECT_EQ(base(g->maskPicture)->transform(), built[i].transform) << "step " << i;
        EXPECT_EQ(xmlOf(scene.section), built[i].xml) << "step " << i;
    };
    auto step = [&](bool undo, size_t expected) {
        // The address is read before the step, when the picture about to be given up is still the
        // live one. Afterwards it serves only for comparison and is not read through.
        const uchar *live = PictData::image(g->maskPicture).constBits();
        if (undo)
            canvas->undo();
        else
            canvas->redo();
        expectBuilt(expected, live);
    };
    // Back from state 2 to 0 and forward again, so each direction is checked over both strokes.
    step(true, 1);
    step(true, 0);
    step(false, 1);
    step(false, 2);
}

// Mode 4 with an empty path clears: from an all-black map comes an all-white one of the picture's
// full size, although the brush is black. The path and the brush do not matter to the result here.
TEST_F(EditCommands, ClearingWithAnEmptyPathGivesAnAllWhiteMap)
{
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(10, 10, 50, 50));
    base(form)->appendChild(linearTemplate(3, 0));
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    QImage black(200, 100, QImage::Format_ARGB32);
    black.fill(0xff000000u);
    g->setMaskMapImage(black);
    base(scene.section)->appendChild(form);
    push(new commEditMask(scene.section, form, vxGraphics(), QPainterPath(), QPen(),
                          QBrush(Qt::black), QRectF(), QTransform(), 4, true, canvas.get()));
    QImage white(200, 100, QImage::Format_ARGB32);
    white.fill(0xffffffffu);
    // Both sides are brought to one format first, because the mask may store its map in another
    // one and QImage compares the contents only between like formats.
    EXPECT_EQ(g->maskMap.convertToFormat(QImage::Format_ARGB32), white);
}

// Between undo and redo the picture changes size from 200 × 100 to 300 × 120. A redo that painted
// again would fit its map to the new picture; the recorded one must come back instead.
TEST_F(EditCommands, ALaterRedoGivesTheRecordedMapWhateverThePictureBecame)
{
    MaskScene scene(canvas);
    auto *command = new commEditMask(scene.section, vxGraphics(), linearTemplate(3, 0),
                                     scene.disc(QPointF(100, 50), 8), QPen(Qt::NoPen),
                                     QBrush(Qt::black), QRectF(), QTransform(), 3, true,
                                     canvas.get());
    push(command);
    const QImage recorded = StrokesGroupData::fromHandle(command->form())->maskMap;
    canvas->undo();
    QImage other(300, 120, QImage::Format_RGB32);
    other.fill(Qt::white);
    PictData::setImage(scene.picture, other);
    canvas->redo();
    EXPECT_EQ(StrokesGroupData::fromHandle(command->form())->maskMap, recorded);
}

// The form is already in the section but has no template, while the source is a whole group with
// one. The step must copy that template into the form and must not insert the form a second time;
// the undo then has to leave the form as empty as it was.
TEST_F(EditCommands, AFormWithoutTemplatesInItsSectionIsFilledInsideTheStep)
{
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(30, 30, 20, 20));
    base(scene.section)->appendChild(form);
    canvas->validateObjects();
    const std::string before = xmlOf(scene.section);
    const vxGraphics source = StrokesGroupData::create();
    base(source)->appendChild(linearTemplate(2, 0));
    auto *command = new commEditMask(scene.section, form, source, scene.disc(QPointF(40, 40), 3),
                                     QPen(Qt::NoPen), QBrush(Qt::black), QRectF(), QTransform(), 1,
                                     true, canvas.get());
    push(command);
    // Once in the section, with a copy of the source's template.
    EXPECT_EQ(groupOf(scene.section)->childCount(), 1);
    ASSERT_EQ(groupOf(form)->childCount(), 1);
    // The source still owns its template, which shows that the form got a copy.
    EXPECT_EQ(base(groupOf(source)->childAt(0))->parent(), source);
    canvas->undo();
    EXPECT_EQ(xmlOf(scene.section), before);
}

TEST_F(EditCommands, AMaskPathThatIsNoNumberChangesNothing)
{
    // QPainterPath drops points that are no number itself; a transform can still make them.
    MaskScene scene(canvas);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string before = xmlOf(scene.section);
    push(new commEditMask(scene.section, vxGraphics(), linearTemplate(3, 0),
                          scene.disc(QPointF(50, 50), 5), QPen(), QBrush(Qt::black), QRectF(),
                          QTransform(nan, 0, 0, 1, 0, 0), 3, true, canvas.get()));
    EXPECT_EQ(xmlOf(scene.section), before);
    canvas->undo();
    EXPECT_EQ(xmlOf(scene.section), before);
}

// The command is given both states from outside and the test sets the new map itself, so push has
// nothing left to alter. Undo and redo then swap map and rectangle together, and the undo also
// selects the form again.
TEST_F(EditCommands, StoreMaskSwapsMapRectangleAndSelection)
{
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(10, 10, 50, 50));
    base(scene.section)->appendChild(form);
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    QImage a(20, 10, QImage::Format_ARGB32);
    a.fill(0xff000000u);
    QImage b = a;
    // Inverts the colours and leaves alpha alone, so black becomes opaque white. The write
    // detaches b from a, which keeps its black pixels.
    b.invertPixels();
    g->setMaskMap(a, QRectF(5, 5, 20, 10));
    canvas->selectObjects({form}, false);
    // The old rectangle and map come first, then the new ones. The rectangles differ in position
    // as well, (5, 5) against (6, 7), so a step that swapped the map alone would be noticed.
    auto *command = new commStoreMask("Invert", QRect(5, 5, 20, 10), a, QRect(6, 7, 20, 10), b,
                                      form, canvas.get());
    g->setMaskMap(b, QRectF(6, 7, 20, 10));
    push(command);
    canvas->unselectAll(false);
    canvas->undo();
    EXPECT_EQ(g->maskMap, a);
    EXPECT_EQ(g->mask_map_rect, QRectF(5, 5, 20, 10));
    EXPECT_EQ(canvas->firstSelected(), form);
    canvas->redo();
    EXPECT_EQ(g->maskMap, b);
    EXPECT_EQ(g->mask_map_rect, QRectF(6, 7, 20, 10));
}

// Vector masks -----------------------------------------------------------------------------------

vxGraphics square(double x, double y, double side)
{
    // Four corners with the last side left to the closed flag. The area is side × side, which the
    // tests below use for their expected numbers.
    return CurveData::fromPoints(
        {QPointF(x, y), QPointF(x + side, y), QPointF(x + side, y + side), QPointF(x, y + side)},
        true, Qt::black, QColor(0, 0, 0, 0));
}

// Mode 1 unites, 400 + 400 - 100 = 700. Mode 2 subtracts the overlap, 400 - 100 = 300. Mode 3 adds
// the curve as it is, so the two areas sum to 800 with the overlap counted twice. Mode 4 clears,
// mode 10 makes the curve a wrinkle and leaves the mask at 400, and mode 7 changes nothing.
TEST_F(EditCommands, VectorMaskModes)
{
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 100, 100));
    base(scene.section)->appendChild(form);
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    g->addCurve(square(10, 10, 20));
    canvas->validateObjects();
    struct Case
    {
        int mode;
        double area; // of the mask after the edit
        int curves;
        int wrinkles;
    };
    // The square at (20, 20) overlaps the mask's square by 10 × 10.
    const Case cases[] = {{1, 700, 1, 0}, {2, 300, 1, 0}, {3, 800, 2, 0}, {4, 0, 0, 0},
                          {10, 400, 1, 1}, {7, 400, 1, 0}};
    // Each area is taken as positive, whatever way round the curve runs. A hole would therefore be
    // added and not subtracted, which is fine here as none of the cases makes one.
    const auto area = [&] {
        double sum = 0;
        for (const vxGraphics &c : g->curves())
            sum += std::abs(curveOf(c)->signedArea()) / 2; // the signed area is doubled
        return sum;
    };
    for (const Case &c : cases) {
        const std::string before = xmlOf(scene.section);
        push(new commEditVectorMask("Edit mask", square(20, 20, 20), c.mode, scene.section, form,
                                    canvas.get()));
        EXPECT_NEAR(area(), c.area, 1e-6) << "mode " << c.mode;
        EXPECT_EQ(g->curves().size(), c.curves) << "mode " << c.mode;
        EXPECT_EQ(g->wrinkles.size(), c.wrinkles) << "mode " << c.mode;
        // Brings the mask back to the single square of 400, from which every case is reckoned.
        canvas->undo();
        EXPECT_EQ(xmlOf(scene.section), before) << "mode " << c.mode;
        EXPECT_TRUE(g->wrinkles.isEmpty());
    }
}

// A union or difference gives the mask new curves, which a later step may take out: after undoing
// both and redoing both, that step must find its curve in the mask again.
TEST_F(EditCommands, RemovingACurveAUnionOrDifferenceMadeStillWorksAfterUndoAllAndRedoAll)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        MaskScene scene(canvas);
        const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 100, 100));
        base(scene.section)->appendChild(form);
        StrokesGroupData *g = StrokesGroupData::fromHandle(form);
        g->addCurve(square(10, 10, 20));
        g->addCurve(square(60, 60, 10));
        canvas->validateObjects();
        push(new commEditVectorMask("Edit mask", square(20, 20, 20), mode, scene.section, form,
                                    canvas.get()));
        canvas->validateObjects();
        const QVector<vxGraphics> edited = g->curves();
        ASSERT_EQ(edited.size(), 2);
        // Picks the curve the edit made by its width. The untouched square is 10 wide; the union
        // spans 10 to 40 and the difference keeps the first square's 20, so 15 separates them in
        // both modes.
        const vxGraphics made = curveOf(edited[0])->bounds.width() > 15 ? edited[0] : edited[1];
        const std::string editedXml = xmlOf(form);
        push(new commRemoveCurveFromVectorMask("remove vector mask", made, form, canvas.get()));
        canvas->validateObjects();
        ASSERT_EQ(g->curves().size(), 1);
        const std::string removedXml = xmlOf(form);
        canvas->undo();
        canvas->undo();
        canvas->redo();
        // Compares handles, not shapes. The removal step still on the stack holds the very object
        // in made, and would not find it if this redo had computed a new curve of the same form.
        EXPECT_EQ(g->curves(), edited);
        EXPECT_EQ(xmlOf(form), editedXml);
        canvas->redo();
        EXPECT_EQ(g->curves().size(), 1);
        EXPECT_EQ(xmlOf(form), removedXml);
    }
}

// Clipper as referee: the region a vector-mask edit leaves (its curves filled even-odd, as the
// mask alternates nested curves) against the region Clipper computes from the mask before and the
// edit's curve.
namespace clip {

constexpr double Scale = 64; // 1/64 pt, finer than the 4 px/pt the result is judged at

// Flattens each curve to polygons and rounds the points to Clipper's integers, 64 to the point.
// For example 12.5 becomes 800. Nested curves come out as separate paths with no sign of which is
// a hole, so the result has to go through region() first.
ClipperLib::Paths pathsOf(const QVector<vxGraphics> &curves)
{
    ClipperLib::Paths out;
    for (const vxGraphics &c : curves) {
        for (const QPolygonF &polygon : curveOf(c)->path().toSubpathPolygons()) {
            ClipperLib::Path path;
            for (const QPointF &p : polygon)
                path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(p.x() * Scale)),
                                                    ClipperLib::cInt(std::llround(p.y() * Scale))));
            out.push_back(path);
        }
    }
    return out;
}

// Only the first operand's fill rule can be chosen; the second is read as non-zero. So anything
// that may hold nested curves has to be passed as the first operand or be resolved by region()
// beforehand.
ClipperLib::Paths combine(const ClipperLib::Paths &a, const ClipperLib::Paths &b,
                          ClipperLib::ClipType type, ClipperLib::PolyFillType fillA)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    clipper.Execute(type, out, fillA, ClipperLib::pftNonZero);
    return out;
}

// A union with nothing leaves the shape alone but applies the even-odd rule. In the output the
// holes run the other way from their outer contours, which the non-zero rule and the signed areas
// used afterwards depend on.
ClipperLib::Paths region(const ClipperLib::Paths &paths)
{
    return combine(paths, {}, ClipperLib::ctUnion, ClipperLib::pftEvenOdd);
}

// Clipper's area is signed, so the holes of a resolved region subtract themselves in the sum.
// Dividing by the square of the scale, 4096, gives square points.
double area(const ClipperLib::Paths &paths)
{
    double sum = 0;
    for (const ClipperLib::Path &p : paths)
        sum += ClipperLib::Area(p);
    return sum / (Scale * Scale);
}

// 1 means the same region, 0 no overlap. Both operands must already be resolved by region() or
// combine(), because the non-zero rule used here needs holes that run the other way. Two empty
// regions count as equal, which the cases that clear or subtract everything rely on.
double intersectionOverUnion(const ClipperLib::Paths &a, const ClipperLib::Paths &b)
{
    const double both = area(combine(a, b, ClipperLib::ctIntersection, ClipperLib::pftNonZero));
    const double either = area(combine(a, b, ClipperLib::ctUnion, ClipperLib::pftNonZero));
    return either > 0 ? both / either : (both == 0 ? 1.0 : 0.0);
}

} // namespace clip

// An ellipse path is expected to give one curve, and value(0) gives a null handle instead of
// failing if there is none.
vxGraphics disc(QPointF centre, double r)
{
    QPainterPath path;
    path.addEllipse(centre, r, r);
    QVector<vxGraphics> out;
    CurveData::fromPainterPath(path, out, true, Qt::black, QColor(0, 0, 0, 0), 1.0);
    return out.value(0);
}

TEST_F(EditCommands, VectorMaskEditsGiveTheRegionsClipperGives)
{
    struct Case
    {
        const char *name;
        int mode;
        // A function, so that the curve is made when its case runs. Nothing is shared between
        // cases, even though the command may put the given object itself into the mask.
        std::function<vxGraphics()> edit;
    };
    // The mask before: a square (10, 10)–(50, 50) and a disc of radius 10 at (80, 30).
    const Case cases[] = {
        {"unite an overlapping square", 1, [] { return square(30, 30, 40); }},
        {"unite a disc across both", 1, [] { return disc(QPointF(60, 40), 18); }},
        {"unite a shape holding the whole mask", 1, [] { return square(0, 0, 100); }},
        {"unite a square apart", 1, [] { return square(10, 70, 15); }},
        {"subtract an overlapping square", 2, [] { return square(30, 30, 40); }},
        {"subtract a disc inside the square: a hole", 2, [] { return disc(QPointF(30, 30), 8); }},
        {"subtract a disc across both", 2, [] { return disc(QPointF(60, 40), 18); }},
        {"subtract everything", 2, [] { return square(0, 0, 100); }},
        {"add a square apart", 3, [] { return square(10, 70, 15); }},
        {"clear", 4, [] { return square(0, 0, 5); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MaskScene scene(canvas);
        const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 100, 100));
        base(scene.section)->appendChild(form);
        StrokesGroupData *g = StrokesGroupData::fromHandle(form);
        g->addCurve(square(10, 10, 40));
        g->addCurve(disc(QPointF(80, 30), 10));
        canvas->validateObjects();
        const ClipperLib::Paths before = clip::region(clip::pathsOf(g->curves()));
        const vxGraphics edit = c.edit();
        // Worked out before the push, while the edit's curve is still certain to have the shape it
        // was given.
        const ClipperLib::Paths shape = clip::region(clip::pathsOf({edit}));
        ClipperLib::Paths expected;
        switch (c.mode) {
        // Adding without uniting has the same expected region as a union, because the square of
        // that case touches neither mask curve.
        case 1:
        case 3:
            expected = clip::combine(before, shape, ClipperLib::ctUnion, ClipperLib::pftNonZero);
            break;
        case 2:
            expected =
                clip::combine(before, shape, ClipperLib::ctDifference, ClipperLib::pftNonZero);
            break;
        // Clearing leaves the expected region empty, so the result must be empty as well.
        default:
            break;
        }
        push(new commEditVectorMask("Edit mask", edit, c.mode, scene.section, form, canvas.get()));
        canvas->validateObjects();
        const ClipperLib::Paths result = clip::region(clip::pathsOf(g->curves()));
        // The mask has an area of about 1600 + 314, so 1% allows some 19 square points. The area
        // alone could agree for a shape in the wrong place; the ratio on the next line excludes
        // that.
        EXPECT_NEAR(clip::area(result), clip::area(expected), 0.01 * clip::area(before));
        EXPECT_GE(clip::intersectionOverUnion(result, expected), 0.99)
            << "areas " << clip::area(result) << " and " << clip::area(expected);
        canvas->undo();
        // Stricter than the check on the edit: undo gives back curves that existed before, so
        // there is no difference between two ways of computing a shape to allow for.
        EXPECT_GE(clip::intersectionOverUnion(clip::region(clip::pathsOf(g->curves())), before),
                  0.999);
        canvas->redo();
        EXPECT_GE(clip::intersectionOverUnion(clip::region(clip::pathsOf(g->curves())), result),
                  0.999);
        // Takes this round's section out of the model, which all rounds share through the one
        // canvas.
        base(canvas.model())->removeChild(scene.section);
    }
}

// The curve of one node in the middle is dropped, and its neighbours keep their order. The
// comparison is by handle: the mask takes the pasted objects themselves and not copies of them.
TEST_F(EditCommands, PastedMaskSkipsCurvesOfFewerThanTwoNodes)
{
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 100, 100));
    base(form)->appendChild(linearTemplate(3, 0));
    base(scene.section)->appendChild(form);
    const vxGraphics a = square(1, 1, 5);
    const vxGraphics b = square(20, 20, 5);
    push(new commEditVectorMask("paste mask", {a, nodesCurve({CurveNode(3, 3, 1)}), b}, 3,
                                scene.section, form, canvas.get()));
    EXPECT_EQ(StrokesGroupData::fromHandle(form)->curves(), (QVector<vxGraphics>{a, b}));
}

TEST_F(EditCommands, PastedMaskWithoutAFormMakesOneAroundTheCurves)
{
    MaskScene scene(canvas);
    auto *command = new commEditVectorMask("paste mask", square(20, 20, 10), 3, scene.section,
                                           vxGraphics(), canvas.get());
    push(command);
    const vxGraphics form = command->form();
    ASSERT_TRUE(form);
    EXPECT_EQ(base(form)->parent(), scene.section);
    // The square spans 20 to 30 and the form leaves 10 points on each side, hence 10 to 40. That
    // is a wider margin than the one point a painted raster mask gets.
    EXPECT_EQ(base(form)->boundingRect(), QRectF(10, 10, 30, 30));
    EXPECT_EQ(StrokesGroupData::fromHandle(form)->curves().size(), 1);
    canvas->undo();
    EXPECT_EQ(groupOf(scene.section)->childCount(), 0);
    canvas->redo();
    EXPECT_EQ(StrokesGroupData::fromHandle(form)->curves().size(), 1);
}

// Removes the middle one of three, since a curve or wrinkle put back at the end would pass
// unnoticed if the last had been chosen. The undos run in reverse, the wrinkle first and then the
// mask curve, and the two lists must not disturb each other.
TEST_F(EditCommands, TheSecondOfThreeMaskCurvesOrWrinklesComesBackSecond)
{
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 100, 100));
    base(scene.section)->appendChild(form);
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    QVector<vxGraphics> curves, wrinkles;
    for (int i = 0; i < 3; ++i) {
        curves.append(square(10 * i, 0, 5));
        wrinkles.append(CurveData::fromLine(QLineF(0, i, 50, i), Qt::green, Qt::green));
        g->addWrinkle(wrinkles.last());
    }
    g->addCurves(curves);
    push(new commRemoveCurveFromVectorMask("remove vector mask", curves[1], form, canvas.get()));
    push(new commRemoveWrinkles("remove wrinckles", wrinkles[1], form, canvas.get()));
    EXPECT_EQ(g->curves(), (QVector<vxGraphics>{curves[0], curves[2]}));
    EXPECT_EQ(g->wrinkles, (QList<vxGraphics>{wrinkles[0], wrinkles[2]}));
    canvas->undo();
    canvas->undo();
    EXPECT_EQ(g->curves(), curves);
    EXPECT_EQ(g->wrinkles, wrinkles.toList());
}

// While its only mask curve is out, the form's XML carries no "is_transparent" and a snapshot
// read back would clear it; the curve's return must find the flag as it was.
TEST_F(EditCommands, ASnapshotTakenWhileAFormHasNoMaskKeepsItsTransparency)
{
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 100, 100));
    base(scene.section)->appendChild(form);
    const vxGraphics curve = square(10, 10, 20);
    StrokesGroupData::fromHandle(form)->addCurves({curve});
    canvas->validateObjects();
    const std::string before = xmlOf(form);
    // Makes sure the flag is there to be lost. Without it the final comparison would prove
    // nothing.
    ASSERT_NE(before.find("is_transparent=\"1\""), std::string::npos);
    push(new commRemoveCurveFromVectorMask("remove vector mask", curve, form, canvas.get()));
    // The snapshot command is used in three steps: it is made before the change, told to store the
    // state after it, and then pushed. Here it is made while the form has no mask curve, which is
    // the state its undo reads back.
    auto *command = new commChangeObject(QStringLiteral("convert to handmade"), form, canvas.get());
    form->caption = QStringLiteral("changed");
    command->storeAfterState();
    push(command);
    canvas->undo();
    // This second undo returns the mask curve. The first one read the form back from its snapshot,
    // and the flag has to have survived that.
    canvas->undo();
    EXPECT_EQ(xmlOf(form), before);
}

// Objects made by a step carry no number until something asks; a snapshot of their owner taken
// then must still put back these very objects, which the steps below it hold.
TEST_F(EditCommands, ASnapshotPutsBackUnnumberedPartsAsTheSameObjects)
{
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 100, 100));
    base(scene.section)->appendChild(form);
    canvas->validateObjects();
    const std::string before = xmlOf(form);
    const vxGraphics wrinkle = CurveData::fromLine(QLineF(0, 0, 50, 9), Qt::black, Qt::black);
    // 0 stands for an object that has no number yet. This is also why xmlOf was called on the form
    // before the wrinkle existed and is not called again until the end.
    ASSERT_EQ(wrinkle->objectId(), 0u);
    push(new commEditVectorMask("Add wrinckle", wrinkle, 10, scene.section, form, canvas.get()));
    auto *command = new commChangeObject(QStringLiteral("convert to handmade"), form, canvas.get());
    form->caption = QStringLiteral("changed");
    command->storeAfterState();
    push(command);
    canvas->undo();
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    // The undo must put this very object back and not an equal one, because the step below holds
    // it and has to find it for the next undo.
    EXPECT_EQ(g->wrinkles, QList<vxGraphics>{wrinkle});
    canvas->undo();
    EXPECT_TRUE(g->wrinkles.isEmpty());
    EXPECT_EQ(xmlOf(form), before);
}

// Mode 10 takes the curve itself as the wrinkle and makes the form its parent. The redo must bring
// back the same object and not a copy.
TEST_F(EditCommands, AWrinkleIsAddedAndTakenBack)
{
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 100, 100));
    base(scene.section)->appendChild(form);
    const vxGraphics wrinkle = CurveData::fromLine(QLineF(0, 0, 50, 9), Qt::black, Qt::black);
    push(new commEditVectorMask("Add wrinckle", wrinkle, 10, scene.section, form, canvas.get()));
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    EXPECT_EQ(g->wrinkles, QList<vxGraphics>{wrinkle});
    EXPECT_EQ(base(wrinkle)->parent(), form);
    canvas->undo();
    EXPECT_TRUE(g->wrinkles.isEmpty());
    canvas->redo();
    EXPECT_EQ(g->wrinkles, QList<vxGraphics>{wrinkle});
}

// Mesh -------------------------------------------------------------------------------------------

struct GridState
{
    // The edges are held as handles and their nodes as values. Equality thus asks for the same
    // edge objects in the same order, and in addition for exactly the same nodes, which a
    // comparison of handles alone would miss if an edge had been changed in place.
    QVector<vxGraphics> rows, columns;
    QVector<CurveNodeList> nodes;
    static GridState of(const vxGraphics &mesh)
    {
        GridState s;
        s.rows = FreeMeshData::rowEdgesOf(mesh);
        s.columns = FreeMeshData::columnEdgesOf(mesh);
        // Nodes of the rows first, then of the columns, in the order of the two lists; both sides
        // of a comparison are gathered this way.
        for (const vxGraphics &e : s.rows + s.columns)
            s.nodes.append(curveOf(e)->nodes);
        return s;
    }
    bool operator==(const GridState &o) const
    {
        return rows == o.rows && columns == o.columns && nodes == o.nodes;
    }
};

// The rows stand at y = 0, 30, 60 and 90. The new one goes above row 1, halfway to row 0, so at y
// = 15; it takes index 1 and pushes the old row 1 to index 2. Four rows of cells have five edges,
// and each column gains a fifth grid node where the new row crosses it.
TEST_F(EditCommands, InsertingAnEdgeAboveAddsARowAndAGridNodeOnEveryColumn)
{
    const vxGraphics mesh = gridMesh(QRectF(0, 0, 90, 90), 3, 3);
    base(canvas.model())->appendChild(mesh);
    const GridState before = GridState::of(mesh);
    push(new commInsertEdge("insert edge above", 0, before.rows[1], mesh, canvas.get()));
    const FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    EXPECT_EQ(m->rows, 4);
    ASSERT_EQ(m->rowEdges.size(), 5);
    EXPECT_EQ(m->rowEdges[2], before.rows[1]);
    // The new row runs between the first and the second.
    EXPECT_NEAR(curveOf(m->rowEdges[1])->nodes[0].y, 15, 1e-9);
    for (const vxGraphics &column : m->columnEdges)
        EXPECT_EQ(gridNodeCount(column), 5);
    canvas->undo();
    EXPECT_TRUE(GridState::of(mesh) == before);
}

// Repeated rounds have to agree in nodes and in objects. A redo that computed the edge afresh
// might give the same nodes, but the column handles would differ from the first time.
TEST_F(EditCommands, RoundsOfInsertEdgeToRightAgree)
{
    const vxGraphics mesh = gridMesh(QRectF(0, 0, 90, 90), 3, 3);
    base(canvas.model())->appendChild(mesh);
    const GridState before = GridState::of(mesh);
    push(new commInsertEdge("insert edge to right", 3, before.columns[1], mesh, canvas.get()));
    const GridState after = GridState::of(mesh);
    EXPECT_EQ(after.columns.size(), 5);
    for (int round = 0; round < 2; ++round) {
        canvas->undo();
        EXPECT_TRUE(GridState::of(mesh) == before) << "round " << round;
        canvas->redo();
        const GridState again = GridState::of(mesh);
        EXPECT_EQ(again.nodes, after.nodes) << "round " << round;
        EXPECT_EQ(again.rows, after.rows);
        EXPECT_EQ(again.columns, after.columns) << "round " << round;
    }
}

// A step higher on the stack holds the inserted edge: undoing both and redoing both must find it
// in the form again, whichever side it went in on.
TEST_F(EditCommands, RemovingAnInsertedEdgeStillWorksAfterUndoAllAndRedoAll)
{
    static const char *const titles[] = {"insert edge above", "insert edge under",
                                         "insert edge to left", "insert edge to right"};
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(titles[side]);
        const vxGraphics mesh = gridMesh(QRectF(0, 0, 90, 90), 3, 3);
        base(canvas.model())->appendChild(mesh);
        const FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        const bool rowSide = side < 2;
        const GridState before = GridState::of(mesh);
        push(new commInsertEdge(titles[side], side, (rowSide ? before.rows : before.columns)[1],
                                mesh, canvas.get()));
        const GridState inserted = GridState::of(mesh);
        const QVector<vxGraphics> &edges = rowSide ? inserted.rows : inserted.columns;
        // The edge next to which the insertion happens has index 1. Sides 0 and 2, above and left,
        // put the new edge at index 1 and move the old one to 2; sides 1 and 3, under and right,
        // put it at index 2.
        const vxGraphics added = edges[side % 2 == 0 ? 1 : 2];
        // Guards the index reckoning above: if this were one of the old edges, the rest would test
        // the removal of the wrong one.
        ASSERT_FALSE((rowSide ? before.rows : before.columns).contains(added));
        push(new commRemoveEdgeFromMesh("remove edge", added, mesh, canvas.get()));
        ASSERT_EQ(rowSide ? m->rows : m->columns, 3);
        const GridState removed = GridState::of(mesh);
        canvas->undo();
        canvas->undo();
        EXPECT_TRUE(GridState::of(mesh) == before);
        canvas->redo();
        // Includes the handles, so the redo of the insertion has brought back the edge that the
        // removal step still holds.
        EXPECT_TRUE(GridState::of(mesh) == inserted);
        canvas->redo();
        EXPECT_EQ(rowSide ? m->rows : m->columns, 3);
        EXPECT_TRUE(GridState::of(mesh) == removed);
        base(canvas.model())->removeChild(mesh);
    }
}

// Where column j meets row i, the column's i-th grid node and the row's j-th stand on one point
// (a ring's last column is its first, met again after the row's last node).
int crossingsApart(const vxGraphics &mesh)
{
    // Counts the crossings where row and column do not meet, so 0 means the grid is whole. A
    // crossing whose grid node is missing on either edge counts as well, and the count therefore
    // also notices an edge with too few grid nodes.
    const FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    const auto gridPoints = [](const vxGraphics &edge) {
        QVector<QPointF> points;
        for (const CurveNode &node : curveOf(edge)->nodes) {
            if (node.state & NodeFlag::GridNode)
                points.append(node.point());
        }
        // A closed row stores its first node once, but the ring's last column edge is its first
        // one again. With three columns the row yields points 0, 1, 2 and 0, so index 3 has
        // something to be compared with.
        if (curveOf(edge)->closed && !points.isEmpty())
            points.append(points.first());
        return points;
    };
    int apart = 0;
    for (int i = 0; i < m->rowEdges.size(); ++i) {
        const QVector<QPointF> row = gridPoints(m->rowEdges[i]);
        for (int j = 0; j < m->columnEdges.size(); ++j) {
            const QVector<QPointF> column = gridPoints(m->columnEdges[j]);
            if (j >= row.size() || i >= column.size() ||
                QLineF(row[j], column[i]).length() > 1e-9)
                ++apart;
        }
    }
    return apart;
}

// A ring's rows are closed: a column inserted right of its last distinct column lies on the
// segment that closes each row, which must gain its grid node there like any other.
TEST_F(EditCommands, InsertingAColumnIntoARingSplitsEveryRowWhereverItGoes)
{
    // The distinct columns stand at x = 0, 30 and 60. Columns 0 and 1 have an ordinary row segment
    // to their right; to the right of column 2 lies the one that closes the row from x = 60 back
    // to x = 0.
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 90, 60));
        FreeMeshData::fromHandle(mesh)->applyFormData(gridForm(QRectF(0, 0, 90, 60), 2, 3, true));
        base(canvas.model())->appendChild(mesh);
        canvas->validateObjects();
        ASSERT_EQ(crossingsApart(mesh), 0);
        const GridState before = GridState::of(mesh);
        const std::string xml = xmlOf(mesh);
        push(new commInsertEdge("insert edge to right", 3, before.columns[column], mesh,
                                canvas.get()));
        const FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        EXPECT_EQ(m->columns, 4);
        ASSERT_EQ(m->columnEdges.size(), 5);
        // After the insertion there are four distinct columns in a list of five, and the last
        // entry must still be the first edge itself and not a copy of it.
        EXPECT_EQ(m->columnEdges.last(), m->columnEdges.first());
        for (const vxGraphics &row : m->rowEdges)
            EXPECT_EQ(gridNodeCount(row), 4);
        EXPECT_EQ(crossingsApart(mesh), 0);
        // The update after the edit finds nothing to pull into place.
        const GridState inserted = GridState::of(mesh);
        canvas->validateObjects();
        // If the insertion had left a node slightly out of place, this update would move it and
        // the undo would start from a state the step did not make.
        EXPECT_EQ(GridState::of(mesh).nodes, inserted.nodes);
        canvas->undo();
        EXPECT_TRUE(GridState::of(mesh) == before);
        EXPECT_EQ(xmlOf(mesh), xml);
        base(canvas.model())->removeChild(mesh);
    }
}

// "Edit width" 0 squeezes a ring onto a line: every node of a row lies on its first, and still
// each stands for its column.
TEST_F(EditCommands, ARingOfNoWidthKeepsItsGridThroughUpdatesAndSnapshots)
{
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 90, 60));
    FreeMeshData::fromHandle(mesh)->applyFormData(gridForm(QRectF(0, 0, 90, 60), 2, 3, true));
    base(canvas.model())->appendChild(mesh);
    canvas->validateObjects();
    // A scale by 0 has no inverse, so nothing that is done to the mesh afterwards can recover the
    // width from the coordinates.
    push(new commChangeTransformation(QStringLiteral("Edit width"), {mesh},
                                      QTransform::fromScale(0, 1), canvas.get()));
    canvas->validateObjects();
    const FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    for (const vxGraphics &row : m->rowEdges)
        EXPECT_EQ(gridNodeCount(row), 3);
    EXPECT_EQ(crossingsApart(mesh), 0);
    const std::string squeezed = xmlOf(mesh);
    auto *command = new commChangeObject(QStringLiteral("convert to handmade"), mesh, canvas.get());
    mesh->caption = QStringLiteral("changed");
    command->storeAfterState();
    push(command);
    canvas->undo();
    // Undoes only the snapshot step; the mesh stays squeezed. Reading the snapshot back must keep
    // the coinciding nodes apart.
    EXPECT_EQ(xmlOf(mesh), squeezed);
    // An insertion between columns that lie on the same point must still give each row a fourth
    // grid node, and its undo must take exactly that one out again.
    push(new commInsertEdge("insert edge to right", 3, m->columnEdges[2], mesh, canvas.get()));
    canvas->validateObjects();
    for (const vxGraphics &row : m->rowEdges)
        EXPECT_EQ(gridNodeCount(row), 4);
    canvas->undo();
    EXPECT_EQ(xmlOf(mesh), squeezed);
}

TEST_F(EditCommands, EdgeEditsThatTheMeshRefusesChangeNothing)
{
    const vxGraphics mesh = gridMesh(QRectF(0, 0, 90, 90), 3, 3);
    base(canvas.model())->appendChild(mesh);
    const GridState before = GridState::of(mesh);
    const std::string xml = xmlOf(mesh);
    // Boundary edges, and an edge of the other direction for an insert.
    push(new commRemoveEdgeFromMesh("remove edge", before.rows[0], mesh, canvas.get()));
    push(new commRemoveEdgeFromMesh("remove edge", before.rows[3], mesh, canvas.get()));
    push(new commInsertEdge("insert edge above", 0, before.columns[1], mesh, canvas.get()));
    EXPECT_TRUE(GridState::of(mesh) == before);
    EXPECT_EQ(xmlOf(mesh), xml);
    // The refused steps are on the stack like any others, so undoing each of them must be harmless
    // too.
    for (int i = 0; i < 3; ++i)
        canvas->undo();
    EXPECT_EQ(xmlOf(mesh), xml);
    // A middle edge goes, and comes back with the crossing grid nodes.
    push(new commRemoveEdgeFromMesh("remove edge", before.rows[1], mesh, canvas.get()));
    EXPECT_EQ(FreeMeshData::fromHandle(mesh)->rows, 2);
    canvas->undo();
    EXPECT_TRUE(GridState::of(mesh) == before);
}

// The change replaces the whole grid, 1 × 1 open by a 2 × 3 ring, and with it the centre and the
// stored description. Undo must return all three, including the old edge objects that GridState
// compares.
TEST_F(EditCommands, ChangeFormWithARingAndItsUndo)
{
    const vxGraphics mesh = gridMesh(QRectF(0, 0, 90, 90), 1, 1);
    base(canvas.model())->appendChild(mesh);
    FreeMeshData::setCenter(mesh, QPointF(1, 2));
    // The command below gets the same property id together with "rings=2", so the push overwrites
    // this text and the undo has to bring back "old".
    mesh->setProperty(0x7e570001, QVariant(QStringLiteral("old")));
    const std::string before = xmlOf(mesh);
    const GridState grid = GridState::of(mesh);
    FormApplyData ring = gridForm(QRectF(10, 10, 60, 40), 2, 3, true);
    ring.center = QPointF(40, 30);
    auto *command = new commApplyFormData("Change form", mesh, ring, QStringLiteral("rings=2"),
                                          QTransform(), 0x7e570001, canvas.get());
    ASSERT_TRUE(command->isValid());
    canvas->pushUndoCommand(command, true);
    const FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    canvas->validateObjects();
    // The record's rows have four nodes, the first repeated at the end. In the mesh the closed
    // flag takes the place of the repeat, which leaves three.
    EXPECT_EQ(curveOf(m->rowEdges[0])->nodeCount(), 3);
    for (const vxGraphics &row : m->rowEdges)
        EXPECT_TRUE(curveOf(row)->closed);
    EXPECT_EQ(m->columnEdges.last(), m->columnEdges.first());
    EXPECT_EQ(FreeMeshData::center(mesh), QPointF(40, 30));
    EXPECT_EQ(mesh->property(0x7e570001, QVariant()).toString(), "rings=2");
    const std::string after = xmlOf(mesh);
    canvas->undo();
    EXPECT_EQ(xmlOf(mesh), before);
    EXPECT_TRUE(GridState::of(mesh) == grid);
    EXPECT_EQ(FreeMeshData::center(mesh), QPointF(1, 2));
    canvas->redo();
    EXPECT_EQ(xmlOf(mesh), after);
}

// A faulty record must be refused before any of it reaches the mesh; a record applied up to its
// first fault would leave rows and columns that do not fit together. The checking function and the
// command have to agree on each case.
TEST_F(EditCommands, FaultyFormRecordsAreRefusedWhole)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        std::function<void(FormApplyData &)> spoil;
    };
    // Each function spoils a sound open 2 × 2 record, which has three row and three column curves
    // of three nodes each, so the valid grid node indices are 0 to 2.
    const Case cases[] = {
        {"rows do not match", [](FormApplyData &d) { d.rows = 5; }},
        {"columns do not match", [](FormApplyData &d) { d.columns = 0; }},
        {"grid node past the end", [](FormApplyData &d) { d.rowCurves[1].gridNodes.append(9); }},
        {"negative grid node", [](FormApplyData &d) { d.columnCurves[0].gridNodes.append(-1); }},
        {"NaN node", [nan](FormApplyData &d) { d.rowCurves[0].nodes[1].x = nan; }},
        {"infinite node",
         [](FormApplyData &d) {
             d.columnCurves[2].nodes[0].y = std::numeric_limits<double>::infinity();
         }},
        {"NaN centre", [nan](FormApplyData &d) { d.center = QPointF(nan, 0); }},
        {"a row crosses a column too many",
         [](FormApplyData &d) {
             // The added grid node has a valid index, as a fourth node is added with it. The fault
             // lies in the number: four crossings in a grid with three column edges.
             d.rowCurves[1].nodes.append(CurveNode(40, 15, 1));
             d.rowCurves[1].gridNodes.append(3);
         }},
        {"a column misses a row", [](FormApplyData &d) { d.columnCurves[2].gridNodes.removeLast(); }},
        {"one row edge",
         [](FormApplyData &d) {
             d.rowCurves.removeLast();
             d.rowCurves.removeLast();
             // Set to fit the one remaining curve, so that the record is not refused merely
             // because the count and the curves disagree.
             d.rows = 0;
         }},
        {"an edge of one node", [](FormApplyData &d) { d.rowCurves[0].nodes.resize(1); }},
        {"over 10,000 edges",
         [](FormApplyData &d) {
             d.rowCurves = QList<FormCurveData>() << d.rowCurves.first();
             while (d.rowCurves.size() < 10002)
                 d.rowCurves.append(d.rowCurves.first());
             // Kept in step with the list for the same reason: 10,002 curves go with 10,001 rows.
             d.rows = d.rowCurves.size() - 1;
         }},
    };
    const vxGraphics mesh = gridMesh(QRectF(0, 0, 90, 90), 1, 1);
    base(canvas.model())->appendChild(mesh);
    const std::string before = xmlOf(mesh);
    for (const Case &c : cases) {
        // Made afresh each time, so that every record carries only its own fault.
        FormApplyData data = gridForm(QRectF(0, 0, 30, 30), 2, 2);
        c.spoil(data);
        EXPECT_FALSE(checkFormApplyData(data)) << c.name;
        auto *command = new commApplyFormData("Change form", mesh, data, QString(), QTransform(),
                                              1, canvas.get());
        EXPECT_FALSE(command->isValid()) << c.name;
        // A refused command may still be pushed and undone; both must leave the mesh alone.
        push(command);
        EXPECT_EQ(xmlOf(mesh), before) << c.name;
        canvas->undo();
        EXPECT_EQ(xmlOf(mesh), before) << c.name;
    }
    // Counter-check with unspoilt records, open and closed: without it a check that refused
    // everything would pass the loop.
    EXPECT_TRUE(checkFormApplyData(gridForm(QRectF(0, 0, 30, 30), 2, 2)));
    EXPECT_TRUE(checkFormApplyData(gridForm(QRectF(0, 0, 30, 30), 2, 2, true)));
}

// A ring of three columns whose rows flag four crossings, with the first node again after them
// (repeatFirst): the fourth column record is the one a ring drops for its first column, so the
// rows' last crossings have no column. Without the repeat the fourth crossing is the node the ring
// drops, and the record is sound.
namespace {
FormApplyData ringWithADroppedColumn(bool repeatFirst)
{
    FormApplyData data;
    data.closed = true;
    data.rows = 2;
    data.columns = 3;
    data.center = QPointF(40, 30);
    for (int i = 0; i <= 2; ++i) {
        FormCurveData row;
        for (int j = 0; j < 4; ++j) {
            // The crossings lie at x = 10, 30, 50 and 70, one more than the three columns the
            // record claims.
            row.nodes.append(CurveNode(10 + 20 * j, 10 + 20 * i, 1));
            row.gridNodes.append(j);
        }
        // With the repeat a row has five nodes and the fifth is the one the ring drops, so all
        // four crossings would remain. Without it the fourth crossing itself is last and is
        // dropped, which leaves the three that belong to columns.
        if (repeatFirst)
            row.nodes.append(row.nodes.first());
        data.rowCurves.append(row);
    }
    for (int j = 0; j < 4; ++j) {
        FormCurveData column;
        for (int i = 0; i <= 2; ++i) {
            column.nodes.append(CurveNode(10 + 20 * j, 10 + 20 * i, 1));
            column.gridNodes.append(i);
        }
        data.columnCurves.append(column);
    }
    return data;
}
} // namespace

TEST_F(EditCommands, ARingRecordWhoseRowsCrossMoreColumnsThanItHasIsRefusedOrKeptExactly)
{
    for (const bool repeatFirst : {false, true}) {
        // Runs with and without an update after push and redo, since a grid that does not quite
        // fit might be altered by the update and then differ from what the redo gives.
        for (const bool validate : {false, true}) {
            SCOPED_TRACE(std::string(repeatFirst ? "repeat " : "") + (validate ? "validate" : ""));
            const vxGraphics mesh = gridMesh(QRectF(0, 0, 90, 90), 1, 1);
            base(canvas.model())->appendChild(mesh);
            const std::string before = xmlOf(mesh);
            const FormApplyData data = ringWithADroppedColumn(repeatFirst);
            // Four crossings a row in a ring of three columns; three are its columns.
            EXPECT_EQ(checkFormApplyData(data), !repeatFirst);
            auto *command = new commApplyFormData("Change form", mesh, data, QString(),
                                                  QTransform(), 1, canvas.get());
            canvas->pushUndoCommand(command, true);
            if (validate)
                canvas->validateObjects();
            const std::string pushed = xmlOf(mesh);
            // For the refused record this checks a step that did nothing; for the accepted one it
            // must bring back the old 1 × 1 grid.
            canvas->undo();
            EXPECT_EQ(xmlOf(mesh), before);
            canvas->redo();
            if (validate)
                canvas->validateObjects();
            EXPECT_EQ(xmlOf(mesh), pushed);
        }
    }
}

// Undo and redo of a transform read the forms back from their records: the selection stays as
// it was, so that the transform bar and the next edit still have the forms.
TEST_F(EditCommands, UndoAndRedoOfATransformKeepTheSelection)
{
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "commApplyTransform" : "commChangeTransformation");
        const vxGraphics mesh = gridMesh(QRectF(0, 0, 90, 90), 1, 1);
        // A second form that is not selected. Without it, a step that selected everything it found
        // would pass as well.
        const vxGraphics other = gridMesh(QRectF(100, 0, 90, 90), 1, 1);
        base(canvas.model())->appendChild(mesh);
        base(canvas.model())->appendChild(other);
        canvas->selectObjects({mesh}, false);
        const QTransform move = QTransform::fromTranslate(20, 0);
        if (apply)
            push(new commApplyTransform(QStringLiteral("flip"), {mesh}, move, canvas.get()));
        else
            push(new commChangeTransformation(QStringLiteral("Edit X"), {mesh}, move,
                                              canvas.get()));
        // The selection is gathered anew before each look, so the list shows what is selected now
        // and not what an earlier call collected.
        const auto selected = [&] {
            canvas->accumulateSelection();
            return groupOf(canvas->selectionGroup(false))->childList();
        };
        canvas->undo();
        EXPECT_EQ(selected(), QVector<vxGraphics>{mesh});
        canvas->redo();
        EXPECT_EQ(selected(), QVector<vxGraphics>{mesh});
        // A second undo, because the forms have by then been read back by a redo, and the
        // selection has to survive that as well.
        canvas->undo();
        EXPECT_EQ(selected(), QVector<vxGraphics>{mesh});
    }
}

// Faults long random histories found, each in its shortest form ----------------------------------

// The inverse of a move does not give every double back: 13.848958333333334 (an edge inserted
// at a third of a row) + 20 - 20 is 13.848958333333336.
TEST_F(EditCommands, UndoOfAMoveGivesBackCoordinatesTheInverseWouldRound)
{
    const double x = 4.515625 + 28.0 / 3;
    // Makes sure the chosen number really loses its last digit on the way there and back. With a
    // number that survives the round trip, an undo by the inverse would pass too.
    ASSERT_NE((x + 20) - 20, x);
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "commApplyTransform" : "commChangeTransformation");
        // The awkward value stands in both coordinates and the move has both components, so x and
        // y are each exposed to the rounding.
        const vxGraphics curve = CurveData::fromPoints({QPointF(x, x), QPointF(30, 1)}, false,
                                                       Qt::black, QColor(0, 0, 0, 0));
        base(canvas.model())->appendChild(curve);
        const std::string before = xmlOf(curve);
        const QTransform move = QTransform::fromTranslate(20, 20);
        if (apply)
            push(new commApplyTransform(QStringLiteral("rotate objects"), {curve}, move,
                                        canvas.get()));
        else
            push(new commChangeTransformation(QStringLiteral("Edit X"), {curve}, move,
                                              canvas.get()));
        const std::string after = xmlOf(curve);
        canvas->undo();
        EXPECT_EQ(xmlOf(curve), before);
        canvas->redo();
        EXPECT_EQ(xmlOf(curve), after);
    }
}

// A form whose mask map is larger than its section's picture, as a picture replaced under it
// leaves it until the mask is rebuilt.
struct OutgrownMap
{
    // The order makes the state: the map of 170 × 90 is set while the section's picture is still
    // 200 × 100, and only then does a picture of 50 × 40 take its place. The second update leaves
    // the map at its size, which the tests using this scene assert before they rely on it.
    explicit OutgrownMap(UndoCanvas &canvas) : scene(canvas)
    {
        form = FreeMeshData::create(QRectF(10, 10, 150, 80));
        base(form)->appendChild(linearTemplate(3, 0));
        base(scene.section)->appendChild(form);
        QImage map(170, 90, QImage::Format_ARGB32);
        map.fill(0xffffffffu);
        // The temporary painter ends with this statement, so the painting is finished before the
        // map is handed to the form.
        QPainter(&map).fillRect(QRect(100, 20, 60, 60), Qt::black);
        StrokesGroupData::fromHandle(form)->setMaskMap(map, QRectF(0, 0, 170, 90));
        canvas->validateObjects();
        QImage small(50, 40, QImage::Format_RGB32);
        small.fill(Qt::gray);
        LrSectionData::setSourcePict(scene.section, PictData::create(small, 1.0, 1.0));
        canvas->validateObjects();
    }
    StrokesGroupData *group() const { return StrokesGroupData::fromHandle(form); }

    MaskScene scene;
    vxGraphics form;
};

TEST_F(EditCommands, StoreMaskUndoLeavesAMapThatOutgrewItsPictureUncut)
{
    OutgrownMap scene(canvas);
    const std::string before = xmlOf(scene.scene.section);
    const QImage beforeImage = scene.group()->maskMap;
    // The starting point of the test: the map really is larger than the 50 × 40 picture. Had it
    // been cut already, the undo would have nothing left to lose.
    ASSERT_EQ(beforeImage.size(), QSize(170, 90));
    QImage inverted(16, 16, QImage::Format_ARGB32);
    inverted.fill(0xff000000u);
    auto *command = new commStoreMask(QStringLiteral("Invert"), QRect(0, 0, 170, 90), beforeImage,
                                      QRect(0, 0, 16, 16), inverted, scene.form, canvas.get());
    // As with any use of commStoreMask here, the test sets the new map itself and the command
    // records both. The undo must then put back 170 × 90 pixels without fitting them to the
    // picture.
    scene.group()->setMaskMap(inverted, QRectF(0, 0, 16, 16));
    push(command);
    canvas->undo();
    EXPECT_EQ(xmlOf(scene.scene.section), before);
}

TEST_F(EditCommands, UndoOfAMoveToAnotherPictureGivesTheMapBackUncut)
{
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(10, 10, 150, 80));
    base(form)->appendChild(linearTemplate(3, 0));
    base(scene.section)->appendChild(form);
    QImage map(170, 90, QImage::Format_ARGB32);
    map.fill(0xffffffffu);
    QPainter(&map).fillRect(QRect(100, 20, 60, 60), Qt::black);
    StrokesGroupData::fromHandle(form)->setMaskMap(map, QRectF(0, 0, 170, 90));
    const vxGraphics other = namedSection(QStringLiteral("small"));
    QImage small(50, 40, QImage::Format_RGB32);
    small.fill(Qt::gray);
    LrSectionData::setSourcePict(other, PictData::create(small, 1.0, 1.0));
    base(canvas.model())->appendChild(other);
    canvas->validateObjects();
    const std::string before = xmlOf(form);
    // Moves the form from a section with a 200 × 100 picture to one with 50 × 40, where the update
    // may fit the map to the smaller picture. The undo is compared with no update in between, so
    // the step itself must hold the full map.
    push(new commReorderObjects(QStringLiteral("Insert to"), other, {form}, 0, canvas.get()));
    canvas->validateObjects();
    const std::string after = xmlOf(form);
    canvas->undo();
    EXPECT_EQ(xmlOf(form), before);
    canvas->redo();
    // The recorded state after the move was read after an update, so the redo needs one too before
    // the two can be compared.
    canvas->validateObjects();
    EXPECT_EQ(xmlOf(form), after);
}

// Moving any object into or out of a section marks the masks of the forms it passes over for a
// rebuild, which fits them to the picture: the undo gives those forms' maps back too, not only
// the moved object's.
TEST_F(EditCommands, UndoOfAMoveGivesBackTheMapsOfTheFormsItPassedOver)
{
    // Here the curve moves and not the form. The form's map is at stake only because the curve
    // enters the same section.
    OutgrownMap scene(canvas);
    scene.group()->mask_enabled = true;
    const vxGraphics curve = CurveData::fromLine(QLineF(20, 20, 140, 80), Qt::black,
                                                 QColor(0, 0, 0, 0));
    base(canvas.model())->appendChild(curve);
    canvas->validateObjects();
    const std::string before = xmlOf(canvas.model());
    ASSERT_EQ(scene.group()->maskMap.size(), QSize(170, 90));
    push(new commReorderObjects(QStringLiteral("Insert to"), scene.scene.section, {curve}, 0,
                                canvas.get()));
    canvas->validateObjects();
    const std::string after = xmlOf(canvas.model());
    canvas->undo();
    EXPECT_EQ(scene.group()->maskMap.size(), QSize(170, 90));
    // The whole model is compared, so the curve's return to its old place and the form's untouched
    // map are checked together.
    EXPECT_EQ(xmlOf(canvas.model()), before);
    canvas->redo();
    canvas->validateObjects();
    EXPECT_EQ(xmlOf(canvas.model()), after);
}

// "Edit width" 0 on a form with a joined raster mask: the map keeps its pixels, so its
// rectangle keeps the map's size too.
TEST_F(EditCommands, AZeroScaleLeavesTheMaskMapAndItsRectangleAgreeing)
{
    // Scaling the mask's rectangle like the form would make it 0 × 30 while the map still has 40 ×
    // 30 pixels. The two sizes must stay equal, so the rectangle keeps 40 × 30.
    MaskScene scene(canvas);
    const vxGraphics form = FreeMeshData::create(QRectF(20, 20, 60, 40));
    base(form)->appendChild(linearTemplate(3, 0));
    base(scene.section)->appendChild(form);
    QImage map(40, 30, QImage::Format_ARGB32);
    map.fill(0xff000000u);
    StrokesGroupData *g = StrokesGroupData::fromHandle(form);
    g->setMaskMap(map, QRectF(30, 25, 40, 30));
    canvas->validateObjects();
    // The case depends on the mask being joined to its form, so the test stops here if the default
    // is different.
    ASSERT_TRUE(g->joined_mask);
    const std::string before = xmlOf(form);
    push(new commChangeTransformation(QStringLiteral("Edit width"), {form},
                                      QTransform::fromScale(0, 1), canvas.get()));
    canvas->validateObjects();
    EXPECT_EQ(g->mask_map_rect.size(), QSizeF(g->maskMap.size()));
    // A scale by 0 cannot be inverted, so the form's old width of 60 has to come from what the
    // step recorded.
    canvas->undo();
    EXPECT_EQ(xmlOf(form), before);
}

} // namespace

} // namespace EditCommandsTestFile
