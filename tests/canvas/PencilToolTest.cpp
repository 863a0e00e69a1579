#include "InputFixture.h"

#include "canvas/PencilToolData.h"
#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/CurveCommands.h"
#include "strokes/vStrokesProcessor.h"
#include "templates/FreeStrokesTemplateData.h"
#include "tests/support/RenderAnnouncements.h"

#include <QSettings>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <limits>

// The pencil on a shown canvas, driven by real mouse and keys: the forms, templates and curves
// it makes, the steps it pushes, the strokes rendered from what it drew.

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace PencilToolTestFile {

namespace {

QSettings toolStore()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
}

struct PencilCanvas : InputCanvas
{
    PencilCanvas()
    {
        toolStore().clear();
        // A section with a picture to draw over: the pencil makes forms only there.
        const QRectF page = document.as<GraphicsBaseData>()->boundingRect();
        QImage grey(int(page.width()), int(page.height()), QImage::Format_RGB32);
        grey.fill(qRgb(30, 30, 30)); // dark: the strokes take their full width
        LrSectionData::setSourcePict(model, PictData::create(grey, 1.0, 1.0));
        canvas->setToolByType(AbstractToolData::PencilTool);
        QCoreApplication::processEvents();
    }
    ~PencilCanvas() { toolStore().clear(); }

    PencilToolData *pencil() const { return PencilToolData::of(canvas->activeTool()); }
    QUndoStack *stack() const { return canvas->undoStack(); }
    QVector<vxGraphics> forms() const
    {
        QVector<vxGraphics> out;
        for (const vxGraphics &child : groupOf(model)->childList())
            if (FreeMeshData::fromHandle(child))
                out << child;
        return out;
    }
    static QVector<vxGraphics> freeTemplates(const vxGraphics &mesh)
    {
        QVector<vxGraphics> out;
        for (const vxGraphics &child : groupOf(mesh)->childList())
            if (FreeStrokesTemplateData::isFreeCurveTemplate(child))
                out << child;
        return out;
    }
    // A template curve's nodes on the page.
    static QVector<QPointF> pageNodes(const vxGraphics &mesh, const vxGraphics &curve)
    {
        QTransform fromUnit;
        FreeMeshData::fromHandle(mesh)->fromUnitSquareTransform(fromUnit);
        const QTransform up = mesh.as<GraphicsBaseData>()->transformUpTo(vxGraphics());
        QVector<QPointF> out;
        for (const CurveNode &node : curve.as<CurveData>()->nodes)
            out << up.map(fromUnit.map(node.point()));
        return out;
    }
    // Every template curve lies inside the form with a margin of one unit (sampled along the
    // curve: Bezier control points lie off it).
    static bool holdsWithMargin(const vxGraphics &mesh)
    {
        const QRectF inner = boundsOf(mesh).adjusted(1 - 1e-6, 1 - 1e-6, -1 + 1e-6, -1 + 1e-6);
        QTransform fromUnit;
        FreeMeshData::fromHandle(mesh)->fromUnitSquareTransform(fromUnit);
        const QTransform toPage = fromUnit * mesh.as<GraphicsBaseData>()->transformUpTo(vxGraphics());
        for (const vxGraphics &templ : freeTemplates(mesh))
            for (const vxGraphics &curve : FreeCurveTemplate::curves(templ)) {
                CurveSegments segments(curve);
                for (int i = 0; i <= 400; ++i) {
                    const QPointF p =
                        toPage.map(segments.pointAt(segments.segmentCount() * i / 400.0));
                    if (!inner.contains(p))
                        return false;
                }
            }
        return true;
    }
    void stroke(const QVector<QPointF> &points, Qt::KeyboardModifiers keys = {})
    {
        move(at(points.first()), keys);
        press(at(points.first()), keys);
        for (int i = 1; i < points.size(); ++i)
            move(at(points.at(i)), keys);
        release(at(points.last()), keys);
    }
};

// A wave of 40 moves across the page, on whole widget pixels at view scale 2.
QVector<QPointF> wave(double x0 = 30, double y0 = 60, double length = 120, double height = 20)
{
    QVector<QPointF> points;
    for (int i = 0; i <= 40; ++i) {
        const double x = x0 + length * i / 40;
        const double y = y0 + height * std::sin(i * M_PI / 20);
        points << QPointF(std::round(x * 2) / 2, std::round(y * 2) / 2);
    }
    return points;
}

double distanceToCurve(const vxGraphics &mesh, const vxGraphics &curve, const QPointF &p)
{
    QTransform fromUnit;
    FreeMeshData::fromHandle(mesh)->fromUnitSquareTransform(fromUnit);
    CurveSegments segments(curve);
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i <= 400; ++i) {
        const QPointF q = fromUnit.map(segments.pointAt(segments.segmentCount() * i / 400.0));
        best = std::min(best, QLineF(p, q).length());
    }
    return best;
}

} // namespace

TEST(PencilTool, AStrokeWithNothingSelectedIsOneStepHoldingFormTemplateAndCurve)
{
    PencilCanvas c;
    const QVector<QPointF> points = wave();
    c.stroke(points);
    ASSERT_EQ(c.stack()->count(), 1);
    EXPECT_EQ(c.stack()->text(0), QStringLiteral("pencil"));
    ASSERT_EQ(c.forms().size(), 1);
    const vxGraphics mesh = c.forms().first();
    const QVector<vxGraphics> templates = PencilCanvas::freeTemplates(mesh);
    ASSERT_EQ(templates.size(), 1);
    const vxGraphics templ = templates.first();
    const QVector<vxGraphics> curves = FreeCurveTemplate::curves(templ);
    ASSERT_EQ(curves.size(), 1);
    const vxGraphics curve = curves.first();
    EXPECT_EQ(c.selected(), QList<vxGraphics>({templ}));
    EXPECT_EQ(int(FreeStrokesTemplateData::of(templ)->averaning()), 3);
    EXPECT_TRUE(PencilCanvas::holdsWithMargin(mesh));
    // The fitted curve follows the drawn line (its smoothing takes a little off the crests).
    for (const QPointF &p : points)
        EXPECT_LT(distanceToCurve(mesh, curve, p), 3.0) << p.x() << "," << p.y();

    c.stack()->undo();
    EXPECT_TRUE(c.forms().isEmpty());
    EXPECT_TRUE(FreeCurveTemplate::curves(templ).isEmpty());
    c.stack()->redo();
    ASSERT_EQ(c.forms().size(), 1);
    EXPECT_EQ(c.forms().first(), mesh);
    ASSERT_EQ(PencilCanvas::freeTemplates(mesh), QVector<vxGraphics>({templ}));
    EXPECT_EQ(FreeCurveTemplate::curves(templ), QVector<vxGraphics>({curve}));
}

TEST(PencilTool, TheRenderedStrokesFollowTheDrawnLine)
{
    PencilCanvas c;
    const SourceImageState hidden{false, 0.9};
    RenderAnnouncements heard;
    vStrokesProcessor processor;
    processor.start();
    const QVector<QPointF> points = wave(30, 50, 140, 30);
    c.stroke(points);
    ASSERT_EQ(c.stack()->count(), 1);
    // Only the rendered strokes are to be seen: no selection, no curve control.
    c.canvas->unselectAll(true);
    c.canvas->removeControls(int(AbstractToolData::CurveNodesControl));
    processor.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(1));
    ASSERT_TRUE(waitFor([&] { return !c.canvas->isRendering(); }));
    // The previews of the stroke are gone once the render finished: the ink is the strokes'.
    EXPECT_EQ(groupOf(c.pencil()->strokesGroup())->childCount(), 0);
    const QImage frame = c.canvas.grab(QStringLiteral("pencil-rendered"));
    processor.stop();
    const int ratio = c.canvas->devicePixelRatio();
    const auto inkNear = [&](const QPointF &p, int radius) {
        const QPoint centre = c.at(p) * ratio;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const QPoint q = centre + QPoint(dx, dy);
                if (!frame.rect().contains(q))
                    continue;
                // The strokes are thin on this light-weight template: any grey counts.
                const QColor ink = frame.pixelColor(q);
                if (std::max({ink.red(), ink.green(), ink.blue()}) < 200 &&
                    std::abs(ink.red() - ink.blue()) < 40)
                    return true;
            }
        return false;
    };
    int inked = 0;
    // Within the few points the fit's smoothing may take off a crest.
    for (int i = 2; i + 2 < points.size(); ++i)
        inked += inkNear(points.at(i), 7 * ratio);
    EXPECT_GE(inked, int(points.size()) - 6);
    // Away from the line, inside the form, nothing is drawn.
    for (const QPointF &p : {QPointF(60, 70), QPointF(140, 30)})
        EXPECT_FALSE(inkNear(p, 1)) << p.x() << "," << p.y();
}

TEST(PencilTool, AStrokeFromTheControlledCurveContinuesItOrReplacesARange)
{
    const struct Row
    {
        const char *name;
        QVector<QPointF> stroke; // starts on the curve (y = 70 from x = 40 to 160)
        bool endsOnCurve;
    } rows[] = {
        {"ends off", {}, false},
        {"ends on", {}, true},
    };
    for (Row row : rows) {
        SCOPED_TRACE(row.name);
        // Twenty points: a line down and away from the curve, or a bump that comes back to it.
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            row.stroke << (row.endsOnCurve ? QPointF(70 + 40 * t, 70 + 18 * std::sin(M_PI * t))
                                           : QPointF(100 + 30 * t, 70 + 45 * t));
        }
        for (QPointF &p : row.stroke)
            p = QPointF(std::round(p.x() * 2) / 2, std::round(p.y() * 2) / 2);
        PencilCanvas c;
        // A form over (20, 40)–(180, 120) whose free-curve template holds one straight curve.
        const vxGraphics mesh = FreeMeshData::create(QRectF(20, 40, 160, 80));
        const vxGraphics templ = FreeCurveStrokesTemplateData::create();
        FreeStrokesTemplateData::of(templ)->averaning_ = 3;
        const QTransform toUnit = FreeMeshData::toUnitSquareTransform(mesh);
        const vxGraphics curve = CurveData::fromPoints(
            {toUnit.map(QPointF(40, 70)), toUnit.map(QPointF(100, 70)), toUnit.map(QPointF(160, 70))},
            false, Qt::red, Qt::transparent);
        {
            DocumentGuard::Hold hold;
            groupOf(mesh)->appendChild(templ);
            FreeCurveTemplate::addCurve(templ, curve);
            groupOf(c.model)->appendChild(mesh);
        }
        c.canvas->selectObjects({templ}, true);
        QTransform fromUnit;
        ASSERT_TRUE(FreeMeshData::fromHandle(mesh)->fromUnitSquareTransform(fromUnit));
        c.canvas->addControl(canvasServices().makeCurveControl(c.canvas.get(), curve, fromUnit, mesh));
        c.canvas->validateObjects();
        const QPointF endBefore = PencilCanvas::pageNodes(mesh, curve).last();

        c.stroke(row.stroke);
        ASSERT_EQ(c.stack()->count(), 1);
        EXPECT_EQ(c.stack()->text(0), QStringLiteral("edit curve"));
        EXPECT_EQ(FreeCurveTemplate::curves(templ), QVector<vxGraphics>({curve}));
        const QVector<QPointF> nodes = PencilCanvas::pageNodes(mesh, curve);
        // The curve now passes through the middle of the stroke.
        EXPECT_LT(distanceToCurve(mesh, curve, row.stroke.at(10)), 3.0);
        if (row.endsOnCurve) {
            EXPECT_LT(QLineF(nodes.last(), endBefore).length(), 0.5);
        } else {
            EXPECT_LT(QLineF(nodes.last(), row.stroke.last()).length(), 3.0);
            EXPECT_GT(distanceToCurve(mesh, curve, QPointF(160, 70)), 5.0);
        }
        EXPECT_TRUE(PencilCanvas::holdsWithMargin(mesh));
        c.stack()->undo();
        EXPECT_LT(QLineF(PencilCanvas::pageNodes(mesh, curve).last(), endBefore).length(), 1e-6);
    }
}

TEST(PencilTool, ClicksDrawOneCurveInOneStepEndedByDoubleClickEscapeOrAnotherTool)
{
    const struct Row
    {
        const char *name;
        int ending; // 0 double click, 1 Escape, 2 another tool
    } rows[] = {{"double click", 0}, {"escape", 1}, {"tool change", 2}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PencilCanvas c;
        ASSERT_TRUE(c.focus());
        const QVector<QPointF> clicks = {{40, 40}, {100, 50}, {150, 120}, {30, 130}};
        c.click(c.at(clicks.at(0)));
        EXPECT_EQ(c.stack()->count(), 0);
        EXPECT_TRUE(c.forms().isEmpty());
        c.click(c.at(clicks.at(1)));
        ASSERT_EQ(c.stack()->count(), 1);
        EXPECT_EQ(c.stack()->text(0), QStringLiteral("drawing"));
        ASSERT_EQ(c.forms().size(), 1);
        const vxGraphics mesh = c.forms().first();
        const vxGraphics templ = PencilCanvas::freeTemplates(mesh).value(0);
        ASSERT_TRUE(templ);
        const vxGraphics curve = FreeCurveTemplate::curves(templ).value(0);
        ASSERT_TRUE(curve);
        c.click(c.at(clicks.at(2)));
        c.move(c.at(QPointF(60, 120)));
        c.click(c.at(clicks.at(3)));
        EXPECT_EQ(c.stack()->count(), 1);
        EXPECT_EQ(curve.as<CurveData>()->nodeCount(), 4);
        EXPECT_TRUE(c.pencil()->drawingPolyline());
        if (row.ending == 0)
            QTest::mouseDClick(c.window(), Qt::LeftButton, {}, c.at(clicks.at(3)));
        else if (row.ending == 1)
            QTest::keyClick(c.window(), Qt::Key_Escape);
        else
            c.canvas->setToolByType(AbstractToolData::SelectionTool);
        EXPECT_EQ(c.stack()->count(), 1);
        EXPECT_EQ(curve.as<CurveData>()->nodeCount(), 4);
        // The form grew round the whole curve, inside the same step.
        EXPECT_TRUE(PencilCanvas::holdsWithMargin(mesh));
        const QVector<QPointF> nodes = PencilCanvas::pageNodes(mesh, curve);
        for (int i = 0; i < clicks.size(); ++i)
            EXPECT_LT(QLineF(nodes.at(i), clicks.at(i)).length(), 1e-6) << i;
        c.stack()->undo();
        EXPECT_TRUE(c.forms().isEmpty());
        c.stack()->redo();
        ASSERT_EQ(c.forms().size(), 1);
        EXPECT_TRUE(PencilCanvas::holdsWithMargin(mesh));
        EXPECT_EQ(PencilCanvas::pageNodes(mesh, curve).size(), 4);
    }
}

TEST(PencilTool, AStrokeOfFewerThanFourPointsIsDropped)
{
    PencilCanvas c;
    const int before = GraphicsData::liveCount();
    c.move(c.at(QPointF(50, 50)));
    c.press(c.at(QPointF(50, 50)));
    c.move(c.at(QPointF(60, 55)));
    c.move(c.at(QPointF(70, 60)));
    c.release(c.at(QPointF(70, 60)));
    EXPECT_EQ(c.stack()->count(), 0);
    EXPECT_TRUE(c.forms().isEmpty());
    // The form and template made for the stroke go with it.
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

TEST(PencilTool, TheTargetFollowsTheSelection)
{
    // A selected free-curve template whose averaning differs from the tool's, in a form whose
    // last child is another kind: a new template beside it. The same form whose last child is a
    // free-curve template: its first free-curve template that is no clone.
    for (const bool lastIsFree : {false, true}) {
        SCOPED_TRACE(lastIsFree ? "last free" : "last linear");
        PencilCanvas c;
        const vxGraphics mesh = FreeMeshData::create(QRectF(20, 20, 160, 110));
        const vxGraphics selectedTempl = FreeCurveStrokesTemplateData::create();
        FreeStrokesTemplateData::of(selectedTempl)->averaning_ = 7;
        const vxGraphics linear = LinearStrokesTemplateData::create();
        {
            DocumentGuard::Hold hold;
            groupOf(mesh)->appendChild(linear);
            groupOf(mesh)->appendChild(selectedTempl);
            if (!lastIsFree)
                groupOf(mesh)->appendChild(LinearStrokesTemplateData::create());
            groupOf(c.model)->appendChild(mesh);
        }
        const int childrenBefore = groupOf(mesh)->childCount();
        c.canvas->selectObjects({selectedTempl}, true);
        c.stroke(wave(40, 60, 100, 15));
        ASSERT_EQ(c.stack()->count(), 1);
        EXPECT_EQ(c.stack()->text(0), QStringLiteral("pencil"));
        EXPECT_EQ(c.forms(), QVector<vxGraphics>({mesh}));
        if (lastIsFree) {
            EXPECT_EQ(groupOf(mesh)->childCount(), childrenBefore);
            EXPECT_EQ(FreeCurveTemplate::curves(selectedTempl).size(), 1);
        } else {
            ASSERT_EQ(groupOf(mesh)->childCount(), childrenBefore + 1);
            const vxGraphics made = groupOf(mesh)->childList().last();
            EXPECT_TRUE(FreeStrokesTemplateData::isFreeCurveTemplate(made));
            EXPECT_EQ(int(FreeStrokesTemplateData::of(made)->averaning()), 3);
            EXPECT_EQ(FreeCurveTemplate::curves(made).size(), 1);
            EXPECT_TRUE(FreeCurveTemplate::curves(selectedTempl).isEmpty());
            EXPECT_EQ(c.selected(), QList<vxGraphics>({made}));
            c.stack()->undo();
            EXPECT_EQ(groupOf(mesh)->childCount(), childrenBefore);
        }
    }
}

TEST(PencilTool, TheColourSettingReadsOldNumbersAndWritesOneFormat)
{
    toolStore().clear();
    toolStore().setValue(QStringLiteral("pencil_tool.color"), 0xff0000u);
    {
        const vxGraphics held(new PencilToolData(nullptr));
        PencilToolData *tool = PencilToolData::of(held);
        EXPECT_EQ(tool->color(), QColor(255, 0, 0));
        tool->setColor(QColor(0, 128, 255));
        held.as<GraphicsBaseData>()->dispose();
    }
    {
        const vxGraphics held(new PencilToolData(nullptr));
        EXPECT_EQ(PencilToolData::of(held)->color(), QColor(0, 128, 255));
        held.as<GraphicsBaseData>()->dispose();
    }
    toolStore().clear();
}

TEST(PencilTool, TheCursorIsFortyPixelsWithItsPointAtTheCentre)
{
    PencilCanvas c;
    const QCursor cursor = c.pencil()->toolCursor();
    const QPixmap pixmap = cursor.pixmap();
    EXPECT_EQ(pixmap.size() / pixmap.devicePixelRatio(), QSize(40, 40));
    EXPECT_EQ(cursor.hotSpot(), QPoint(20, 20));
    // The point of the pencil is ink at the hot spot.
    const QImage image = pixmap.toImage();
    const QPoint hot = cursor.hotSpot() * pixmap.devicePixelRatio();
    EXPECT_GT(qAlpha(image.pixel(hot + QPoint(1, -1))), 0);
}

// Hostile input: a drag of very many points, positions far off or not numbers. The fit is
// bounded and the form stays of the page's size.
TEST(PencilTool, EndlessAndFarOffDragsAreBounded)
{
    PencilCanvas c;
    PencilToolData *pencil = c.pencil();
    vCanvasEvent event;
    event.advance(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
    pencil->dragStarted(event);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto step = [&](const QPointF &p) {
        event.advance(p, p, p);
        pencil->dragMoved(event);
    };
    step(QPointF(nan, 3));
    step(QPointF(1e15, -1e15));
    for (int i = 0; i < 100000; ++i)
        step(QPointF(100 + 50 * std::cos(i * 0.001), 75 + 50 * std::sin(i * 0.0013)));
    EXPECT_LE(pencil->dragPointCount(), PencilToolData::MaxStrokePoints);
    pencil->dragFinished(event);
    ASSERT_EQ(c.forms().size(), 1);
    const QRectF page = c.document.as<GraphicsBaseData>()->boundingRect();
    const QRectF form = InputCanvas::boundsOf(c.forms().first());
    EXPECT_TRUE(page.adjusted(-page.width() - 2, -page.height() - 2, page.width() + 2,
                              page.height() + 2)
                    .contains(form));
    EXPECT_EQ(c.stack()->count(), 1);
}

// Far-off points are held near the forms too: a stroke inside a form larger than the picture
// runs as drawn, well past the picture and a page around it.
TEST(PencilTool, AStrokeInAFormLargerThanThePictureIsNotCutShort)
{
    PencilCanvas c;
    const vxGraphics mesh = FreeMeshData::create(QRectF(-500, -400, 1400, 1100));
    const vxGraphics templ = FreeCurveStrokesTemplateData::create();
    {
        DocumentGuard::Hold hold;
        groupOf(mesh)->appendChild(templ);
        groupOf(c.model)->appendChild(mesh);
    }
    c.canvas->selectObjects({templ}, true);
    c.canvas->validateObjects();
    PencilToolData *pencil = c.pencil();
    vCanvasEvent event;
    const QPointF from(450, 350), to(750, 650);
    // The press is the event's last position.
    event.advance(from, from, from);
    event.advance(from, from, from);
    pencil->dragStarted(event);
    for (int i = 1; i <= 40; ++i) {
        const QPointF p = from + (to - from) * i / 40.0;
        event.advance(p, p, p);
        pencil->dragMoved(event);
    }
    pencil->dragFinished(event);
    ASSERT_EQ(c.stack()->count(), 1);
    const QVector<vxGraphics> curves = FreeCurveTemplate::curves(templ);
    ASSERT_EQ(curves.size(), 1);
    const QVector<QPointF> nodes = PencilCanvas::pageNodes(mesh, curves.first());
    EXPECT_LT(QLineF(nodes.first(), from).length(), 3.0);
    EXPECT_LT(QLineF(nodes.last(), to).length(), 3.0);
}

} // namespace PencilToolTestFile
