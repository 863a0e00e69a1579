// Clone to form and convert to hand-made: template curves made from the curves under edit and
// from a template's rendered strokes.
#include "FreeCurveTestKind.h"
#include "ProjectFixture.h"

#include "curves/CurveSegments.h"
#include "canvas/PencilEditRequest.h"
#include "model/ClassIds.h"
#include "project/PencilSteps.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TestArtifacts.h"

#include <QPainter>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <limits>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace HandmadeActionsTestFile {

namespace {

GraphicsBaseData *baseOf(const vxGraphics &object)
{
    return object.as<GraphicsBaseData>();
}

QList<vxGraphics> childrenOf(const vxGraphics &object)
{
    return groupOf(object)->childList().toList();
}

QList<vxGraphics> selected(vGLWidget &canvas)
{
    const vxGraphics group = canvas.selectionGroup(true);
    return group ? groupOf(group)->childList().toList() : QList<vxGraphics>();
}

vxGraphics linearTemplate(double interval, double angle)
{
    const vxGraphics templ = LinearStrokesTemplateData::create();
    templ->setDoubleProperty(LinearStrokesTemplateData::IntervalId, interval);
    templ->setDoubleProperty(LinearStrokesTemplateData::AngleId, angle);
    return templ;
}

vxGraphics formIn(const vxGraphics &parent, const QRectF &rect)
{
    const vxGraphics form = FreeMeshData::create(rect);
    groupOf(parent)->append(form);
    GraphicsBaseData::setParent(form, parent);
    return form;
}

vxGraphics appendTo(const vxGraphics &parent, const vxGraphics &child)
{
    baseOf(parent)->appendChild(child);
    return child;
}

// A rendered stroke of varying width with the stroke-ends intervals in set 4.
vxGraphics strokeWithEnds(const QVector<QPointF> &points, const IntervalSet &ends)
{
    const vxGraphics stroke = CurveData::fromPoints(points, false, Qt::black, Qt::black);
    stroke.as<CurveData>()->setWidthFunction(CurveData::fromPoints(
        {QPointF(0, 3), QPointF(0.5, 5), QPointF(1, 2)}, false, Qt::black, Qt::black));
    CurveData::setIntervalSet(stroke, 4, ends);
    return stroke;
}

struct HandmadeFixture
{
    HandmadeFixture()
    {
        FreeCurveTestKind::install();
        f.install(fixtureDocument());
        model = f.canvas->model();
    }
    HandlerFixture f;
    vxGraphics model;
};

} // namespace

TEST(CloneToForm, TheCurveUnderEditMakesAFormOfItsSizeWithTheTemplateAndItsClones)
{
    HandmadeFixture h;
    vGLWidget &canvas = *h.f.canvas;
    const vxGraphics form = formIn(h.model, QRectF(0, 0, 400, 400));
    const vxGraphics other = appendTo(form, linearTemplate(3, 0));
    // (0.25, 0.25)-(0.5, 0.375) of the unit square is (100, 100)-(200, 150) of the page.
    const vxGraphics free = appendTo(
        form, FreeCurveTestKind::templateWithCurves({{QPointF(0.25, 0.25), QPointF(0.5, 0.375)}}));
    free->caption = QStringLiteral("drawn");
    const vxGraphics clone = appendTo(form, linearTemplate(5, 45));
    ASSERT_TRUE(StrokesTemplateData::fromHandle(clone)->setSourceStrokes(free));
    const vxGraphics curve = FreeCurveTemplate::curves(free).first();
    canvas.addControl(FreeCurveTestKind::makeControl(&canvas, curve, QTransform()));
    canvas.setActiveLayer(h.model);
    canvas.selectObjects({form}, false);
    const int before = childrenOf(h.model).size();

    h.f.handler->cloneToForm();

    QUndoStack *stack = canvas.undoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("clone to form"));
    const QList<vxGraphics> children = childrenOf(h.model);
    ASSERT_EQ(children.size(), before + 1);
    const vxGraphics made = children.last();
    const FreeMeshData *mesh = FreeMeshData::fromHandle(made);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->formRect(), QRectF(90, 90, 120, 70));
    EXPECT_EQ(selected(canvas), QList<vxGraphics>{made});

    // The copy of the template and of its clone, in the old order; the other template stays.
    const QList<vxGraphics> inside = childrenOf(made);
    ASSERT_EQ(inside.size(), 2);
    EXPECT_EQ(inside[0]->classId(), free->classId());
    EXPECT_NE(inside[0], free);
    EXPECT_EQ(inside[0]->caption, QStringLiteral("drawn"));
    EXPECT_EQ(StrokesTemplateData::fromHandle(inside[1])->sourceStrokes(), inside[0]);
    EXPECT_EQ(StrokesTemplateData::fromHandle(clone)->sourceStrokes(), free);
    EXPECT_EQ(childrenOf(form), QList<vxGraphics>({other, free, clone}));

    // The copied curve sits where the curve was on the page.
    const QVector<vxGraphics> copies = FreeCurveTemplate::curves(inside[0]);
    ASSERT_EQ(copies.size(), 1);
    QTransform fromUnit;
    ASSERT_TRUE(mesh->fromUnitSquareTransform(fromUnit));
    const CurveData *copy = copies[0].as<CurveData>();
    ASSERT_EQ(copy->nodeCount(), 2);
    const QPointF a = fromUnit.map(copy->nodes.first().point());
    const QPointF b = fromUnit.map(copy->nodes.last().point());
    EXPECT_NEAR(a.x(), 100, 1e-6);
    EXPECT_NEAR(a.y(), 100, 1e-6);
    EXPECT_NEAR(b.x(), 200, 1e-6);
    EXPECT_NEAR(b.y(), 150, 1e-6);
    EXPECT_EQ(FreeCurveTemplate::curves(free).first().as<CurveData>()->nodes.first().point(),
              QPointF(0.25, 0.25));

    stack->undo();
    EXPECT_EQ(childrenOf(h.model).size(), before);
}

TEST(CloneToForm, MissingPreconditionsDoNothing)
{
    HandmadeFixture h;
    vGLWidget &canvas = *h.f.canvas;
    const vxGraphics form = formIn(h.model, QRectF(0, 0, 400, 400));
    const vxGraphics free = appendTo(
        form, FreeCurveTestKind::templateWithCurves({{QPointF(0.25, 0.25), QPointF(0.5, 0.375)}}));
    canvas.setActiveLayer(h.model);
    // No curve control.
    canvas.selectObjects({form}, false);
    h.f.handler->cloneToForm();
    // A control whose curve lies far off or is not finite.
    const vxGraphics far = CurveData::fromPoints(
        {QPointF(std::numeric_limits<double>::quiet_NaN(), 0), QPointF(1, 1)}, false, Qt::red,
        Qt::red);
    canvas.addControl(FreeCurveTestKind::makeControl(&canvas, far, QTransform()));
    h.f.handler->cloneToForm();
    // No selected form.
    canvas.removeControls(CurveControlClassId);
    canvas.addControl(FreeCurveTestKind::makeControl(
        &canvas, FreeCurveTemplate::curves(free).first(), QTransform()));
    canvas.unselectAll(false);
    h.f.handler->cloneToForm();
    EXPECT_EQ(canvas.undoStack()->count(), 0);
}

// The ink the stroke leaves between its ends, and the filled outlines mapped back onto the page,
// both at 4 pixels per point.
TEST(ConvertToHandmade, OnePiecePerIntervalWhoseOutlinesCoverTheStrokesInk)
{
    HandmadeFixture h;
    vGLWidget &canvas = *h.f.canvas;
    const vxGraphics form = formIn(h.model, QRectF(0, 0, 200, 100));
    const vxGraphics templ = appendTo(form, linearTemplate(4, 0));
    const QVector<QPointF> points = {QPointF(20, 50), QPointF(60, 40), QPointF(100, 50),
                                     QPointF(140, 62), QPointF(180, 50)};
    const IntervalSet ends = {0.2, 1.2, 1.6, 2.4, 2.8, 3.8};
    const vxGraphics stroke = appendTo(templ, strokeWithEnds(points, ends));
    const vxGraphics edge = appendTo(templ, strokeWithEnds(points, ends));
    edge.as<CurveData>()->strokeIndex = StrokesTemplateData::CrossStrokeIndex;
    canvas.selectObjects({templ}, false);

    h.f.handler->convertToHandmade();

    QUndoStack *stack = canvas.undoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("convert to handmade"));
    const QList<vxGraphics> children = childrenOf(form);
    ASSERT_EQ(children.size(), 1);
    const vxGraphics made = children[0];
    EXPECT_TRUE(FreeCurveTemplate::isFreeCurveTemplate(made));
    EXPECT_EQ(made->intProperty(0x11000053u, -1), 0);
    EXPECT_EQ(selected(canvas), QList<vxGraphics>{made});
    const QVector<vxGraphics> outlines = FreeCurveTemplate::curves(made);
    ASSERT_EQ(outlines.size(), 3) << "one outline per interval; the edge stroke is left out";
    for (const vxGraphics &o : outlines) {
        EXPECT_TRUE(o.as<CurveData>()->closed);
        EXPECT_EQ(o.as<CurveData>()->pen, QColor(Qt::red));
    }
    // The stroke itself was only read.
    EXPECT_EQ(stroke.as<CurveData>()->nodes.first().point(), QPointF(20, 50));

    constexpr double scale = 4.0;
    QImage ink(int(200 * scale), int(100 * scale), QImage::Format_ARGB32);
    ink.fill(Qt::white);
    QImage covered = ink;
    {
        QPainter painter(&ink);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.scale(scale, scale);
        QVector<vxGraphics> pieces;
        CurveSegments(stroke).splitByIntervals(ends, pieces, false);
        ASSERT_EQ(pieces.size(), 3);
        for (const vxGraphics &piece : pieces)
            piece.as<CurveData>()->paintVariableWidth(painter, true);
    }
    {
        QTransform fromUnit;
        ASSERT_TRUE(FreeMeshData::fromHandle(form)->fromUnitSquareTransform(fromUnit));
        QPainter painter(&covered);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.scale(scale, scale);
        // Drawn as the painted strokes are: filled, with a cosmetic one-pixel outline.
        QPen outlinePen(Qt::black, 1.0);
        outlinePen.setCosmetic(true);
        painter.setPen(outlinePen);
        painter.setBrush(Qt::black);
        for (const vxGraphics &o : outlines)
            painter.drawPath(fromUnit.map(o.as<CurveData>()->path()));
    }
    ink.save(testArtifactPath(QStringLiteral("project"), QStringLiteral("handmade-ink.png")));
    covered.save(
        testArtifactPath(QStringLiteral("project"), QStringLiteral("handmade-outlines.png")));
    int inked = 0;
    int inside = 0;
    for (int y = 0; y < ink.height(); ++y) {
        for (int x = 0; x < ink.width(); ++x) {
            if (qGray(ink.pixel(x, y)) > 128)
                continue;
            ++inked;
            inside += qGray(covered.pixel(x, y)) <= 128;
        }
    }
    ASSERT_GT(inked, 1000);
    EXPECT_GE(double(inside) / inked, 0.98) << inside << " of " << inked;

    stack->undo();
    EXPECT_EQ(childrenOf(form).size(), 1);
    EXPECT_EQ(childrenOf(form)[0]->classId(), ClassIds::LinearTemplate);
}

// The template's strokes clone is converted in the same step: one undo gives back both.
TEST(ConvertToHandmade, AStrokesCloneIsConvertedInTheSameStep)
{
    HandmadeFixture h;
    vGLWidget &canvas = *h.f.canvas;
    const vxGraphics form = formIn(h.model, QRectF(0, 0, 200, 100));
    const vxGraphics templ = appendTo(form, linearTemplate(4, 0));
    const vxGraphics clone = appendTo(form, linearTemplate(6, 30));
    ASSERT_TRUE(StrokesTemplateData::fromHandle(clone)->setSourceStrokes(templ));
    appendTo(templ, strokeWithEnds({QPointF(20, 50), QPointF(180, 50)}, {0.1, 0.9}));
    appendTo(clone, strokeWithEnds({QPointF(20, 20), QPointF(180, 80)}, {0.0, 0.4, 0.5, 1.0}));

    const vxGraphics made = h.f.handler->convertToHandmade(templ);
    ASSERT_TRUE(made);
    QUndoStack *stack = canvas.undoStack();
    EXPECT_EQ(stack->count(), 1);
    const QList<vxGraphics> children = childrenOf(form);
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0], made);
    EXPECT_TRUE(FreeCurveTemplate::isFreeCurveTemplate(children[1]));
    EXPECT_EQ(FreeCurveTemplate::curves(children[0]).size(), 1);
    EXPECT_EQ(FreeCurveTemplate::curves(children[1]).size(), 2);

    stack->undo();
    const QList<vxGraphics> back = childrenOf(form);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0]->classId(), ClassIds::LinearTemplate);
    EXPECT_EQ(back[1]->classId(), ClassIds::LinearTemplate);
}

TEST(ConvertToHandmade, TwoSelectedObjectsOrNoneDoNothing)
{
    HandmadeFixture h;
    vGLWidget &canvas = *h.f.canvas;
    const vxGraphics form = formIn(h.model, QRectF(0, 0, 200, 100));
    const vxGraphics a = appendTo(form, linearTemplate(4, 0));
    const vxGraphics b = appendTo(form, linearTemplate(5, 0));
    canvas.selectObjects({a, b}, false);
    h.f.handler->convertToHandmade();
    canvas.unselectAll(false);
    h.f.handler->convertToHandmade();
    canvas.selectObjects({form}, false);
    h.f.handler->convertToHandmade();
    EXPECT_EQ(canvas.undoStack()->count(), 0);
    EXPECT_EQ(childrenOf(form), QList<vxGraphics>({a, b}));
}

// Hostile strokes: many of them, non-finite nodes, malformed and far-off intervals. The
// conversion ends with outlines only for the sound ones.
TEST(ConvertToHandmade, HostileStrokesEndWithOutlinesOnlyForSoundOnes)
{
    HandmadeFixture h;
    const vxGraphics form = formIn(h.model, QRectF(0, 0, 200, 100));
    const vxGraphics templ = appendTo(form, linearTemplate(4, 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    appendTo(templ, strokeWithEnds({QPointF(nan, 5), QPointF(10, 5)}, {0, 1}));
    appendTo(templ, strokeWithEnds({QPointF(1e300, 5), QPointF(-1e300, 5)}, {0, 1}));
    appendTo(templ, strokeWithEnds({QPointF(10, 5), QPointF(50, 5)}, {0.5}));
    appendTo(templ, strokeWithEnds({QPointF(10, 5), QPointF(50, 5)}, {-1e9, 1e9}));
    appendTo(templ, strokeWithEnds({QPointF(10, 5), QPointF(50, 5)}, {0.9, 0.1}));
    appendTo(templ, strokeWithEnds({QPointF(10, 9), QPointF(50, 9)}, {0.25, 0.75}));
    // 100,000 strokes without stroke ends: each is looked at once and left out.
    for (int i = 0; i < 100000; ++i)
        appendTo(templ, CurveData::fromPoints({QPointF(1, i * 1e-3), QPointF(2, i * 1e-3)}, false,
                                              Qt::black, Qt::black));
    const vxGraphics made = h.f.handler->convertToHandmade(templ);
    ASSERT_TRUE(made);
    for (const vxGraphics &o : FreeCurveTemplate::curves(made)) {
        const QRectF box = o.as<CurveData>()->boundingRect();
        EXPECT_TRUE(std::isfinite(box.width()) && std::isfinite(box.height()));
    }
    EXPECT_GE(FreeCurveTemplate::curves(made).size(), 1);
}

// Strokes that no cut at mask curves went over (a form without vector masks) carry their pieces
// only in the drawn set: those are outlined. A stroke the cut left pieces of is outlined by them.
TEST(ConvertToHandmade, StrokesOfAFormWithoutMaskCurvesAreOutlinedAsDrawn)
{
    const struct
    {
        const char *name;
        IntervalSet cut;   // set 4
        IntervalSet drawn; // set 6
        int outlines;
    } rows[] = {
        {"drawn only", {}, {0.2, 1.2, 2.8, 3.8}, 2},
        {"cut pieces", {0.2, 1.2, 1.6, 2.4, 2.8, 3.8}, {0.0, 4.0}, 3},
        {"nothing drawn", {}, {}, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HandmadeFixture h;
        const vxGraphics form = formIn(h.model, QRectF(0, 0, 200, 100));
        const vxGraphics templ = appendTo(form, linearTemplate(4, 0));
        const vxGraphics stroke = appendTo(
            templ, strokeWithEnds({QPointF(20, 50), QPointF(60, 40), QPointF(100, 50),
                                   QPointF(140, 62), QPointF(180, 50)},
                                  row.cut));
        CurveData::setIntervalSet(stroke, 6, row.drawn);
        h.f.canvas->selectObjects({templ}, false);
        h.f.handler->convertToHandmade();
        ASSERT_EQ(childrenOf(form).size(), 1);
        EXPECT_EQ(FreeCurveTemplate::curves(childrenOf(form).first()).size(), row.outlines);
    }
}

// Hostile input ----------------------------------------------------------------------------------

// A template of 100,000 strokes, each with its stroke ends: every stroke becomes its outline, in
// one step that one undo takes back.
TEST(ConvertToHandmade, AHundredThousandStrokesAreAllOutlinedInOneStep)
{
    HandmadeFixture h;
    vGLWidget &canvas = *h.f.canvas;
    const vxGraphics form = formIn(h.model, QRectF(0, 0, 200, 5000));
    const vxGraphics templ = appendTo(form, linearTemplate(0.05, 0));
    constexpr int Strokes = 100000;
    const auto strokeY = [](int i) { return 0.025 + i * 0.05; };
    for (int i = 0; i < Strokes; ++i)
        appendTo(templ, strokeWithEnds({QPointF(100, strokeY(i)), QPointF(140, strokeY(i))},
                                       {0.25, 0.75}));
    const vxGraphics made = h.f.handler->convertToHandmade(templ);
    ASSERT_TRUE(made);
    EXPECT_EQ(canvas.undoStack()->count(), 1);
    const QVector<vxGraphics> outlines = FreeCurveTemplate::curves(made);
    ASSERT_EQ(outlines.size(), Strokes);
    // Each outline lies over its own stroke's span, (110, y)-(130, y) of the page.
    QTransform fromUnit;
    ASSERT_TRUE(FreeMeshData::fromHandle(form)->fromUnitSquareTransform(fromUnit));
    for (int i = 0; i < Strokes; i += 997) {
        const QRectF box = fromUnit.mapRect(outlines.at(i).as<CurveData>()->boundingRect());
        EXPECT_NEAR(box.center().y(), strokeY(i), 0.01) << i;
        EXPECT_NEAR(box.center().x(), 120, 0.01) << i;
        EXPECT_NEAR(box.width(), 20, 6) << i;
    }
    canvas.undoStack()->undo();
    EXPECT_EQ(childrenOf(form), QList<vxGraphics>{templ});
    EXPECT_EQ(childrenOf(templ).size(), Strokes);
}

// The converted template lives in the step alone once the step is undone: dropping the step
// frees it with all its outlines, which name it as their parent.
TEST(ConvertToHandmade, AnUndoneConversionIsFreedWithItsStep)
{
    HandmadeFixture h;
    vGLWidget &canvas = *h.f.canvas;
    const vxGraphics form = formIn(h.model, QRectF(0, 0, 200, 100));
    const vxGraphics templ = appendTo(form, linearTemplate(4, 0));
    constexpr int Strokes = 20;
    for (int i = 0; i < Strokes; ++i)
        appendTo(templ, strokeWithEnds({QPointF(20, 5 + 4 * i), QPointF(180, 5 + 4 * i)},
                                       {0.25, 0.75}));
    // The conversion ends as a pass does, and the canvas then frees what it retired before
    // (the fixture's first document): counted from there, only the conversion's own objects
    // come and go.
    vEnvironment::instance()->finishRendering(true);
    const int live = GraphicsData::liveCount();
    ASSERT_TRUE(h.f.handler->convertToHandmade(templ));
    EXPECT_GE(GraphicsData::liveCount(), live + Strokes);
    canvas.undoStack()->undo();
    EXPECT_EQ(childrenOf(form), QList<vxGraphics>{templ});
    canvas.undoStack()->clear();
    EXPECT_EQ(GraphicsData::liveCount(), live);
}

// The hub's announcements, in order, as the main window's overlay hears them.
struct HubAnnouncements
{
    HubAnnouncements()
    {
        vEnvironment *hub = vEnvironment::instance();
        connections << QObject::connect(hub, &vEnvironment::setBlockUpdatesRequest,
                                        [this](bool on) { events << (on ? "block" : "unblock"); });
        connections << QObject::connect(hub, &vEnvironment::renderingBegin, [this](QString t) {
            events << "begin " + t;
        });
        connections << QObject::connect(hub, &vEnvironment::renderingProgress,
                                        [this](QString t, int percent) {
                                            events << "progress " + t;
                                            percents << percent;
                                        });
        connections << QObject::connect(hub, &vEnvironment::renderingFinished, [this](bool ok) {
            events << (ok ? "finished" : "failed");
        });
    }
    ~HubAnnouncements()
    {
        for (const QMetaObject::Connection &c : qAsConst(connections))
            QObject::disconnect(c);
    }
    QList<QMetaObject::Connection> connections;
    QStringList events;
    QVector<int> percents;
};

// A long conversion shows its progress through the hub, from its first stroke to its end, with
// updates blocked meanwhile; a refused one announces nothing.
TEST(ConvertToHandmade, ProgressGoesThroughTheHubFromBeginToEnd)
{
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "a template and its clone" : "a form without a unit-square map");
        HandmadeFixture h;
        const vxGraphics form = formIn(h.model, QRectF(0, 0, 200, 2000));
        const vxGraphics templ = appendTo(form, linearTemplate(0.1, 0));
        const vxGraphics clone = appendTo(form, linearTemplate(0.1, 0));
        ASSERT_TRUE(StrokesTemplateData::fromHandle(clone)->setSourceStrokes(templ));
        for (int i = 0; i < 5000; ++i) {
            for (const vxGraphics &t : {templ, clone})
                appendTo(t, strokeWithEnds({QPointF(20, 0.2 + i * 0.4), QPointF(180, 0.2 + i * 0.4)},
                                           {0.25, 0.75}));
        }
        if (!mapped)
            baseOf(form)->setTransform(QTransform::fromScale(0, 1));

        HubAnnouncements heard;
        const bool made = bool(h.f.handler->convertToHandmade(templ));
        EXPECT_EQ(made, mapped);
        if (!mapped) {
            EXPECT_TRUE(heard.events.isEmpty()) << qPrintable(heard.events.join(", "));
            continue;
        }
        const QString title = QStringLiteral("Convert to handmade");
        ASSERT_GE(heard.events.size(), 6) << qPrintable(heard.events.join(", "));
        EXPECT_EQ(heard.events.mid(0, 2), QStringList({"block", "begin " + title}));
        EXPECT_EQ(heard.events.mid(heard.events.size() - 2), QStringList({"finished", "unblock"}));
        for (const QString &e : heard.events.mid(2, heard.events.size() - 4))
            EXPECT_EQ(e, "progress " + title);
        EXPECT_TRUE(std::is_sorted(heard.percents.begin(), heard.percents.end()));
        // The first report comes with the first stroke, before the clone's strokes are begun.
        EXPECT_LT(heard.percents.first(), 50);
        EXPECT_EQ(heard.percents.last(), 100);
    }
}

namespace {

// A ring as a generator gives it: two rows of three columns whose rows close on themselves; the
// form takes its last column for the first, so its corners (0, 0) and (1, 0) are one point.
FormApplyData ringRecord(const QRectF &rect)
{
    FormApplyData data;
    data.closed = true;
    data.rows = 2;
    data.columns = 3;
    data.center = rect.center();
    for (int i = 0; i <= 2; ++i) {
        FormCurveData edge;
        const double y = rect.top() + rect.height() * i / 2;
        for (int j = 0; j < 3; ++j) {
            edge.nodes.append(CurveNode(rect.left() + rect.width() * j / 3, y, 1));
            edge.gridNodes.append(j);
        }
        edge.nodes.append(edge.nodes.first());
        data.rowCurves.append(edge);
    }
    for (int j = 0; j <= 3; ++j) {
        FormCurveData edge;
        const double x = rect.left() + rect.width() * j / 3;
        for (int i = 0; i <= 2; ++i) {
            edge.nodes.append(CurveNode(x, rect.top() + rect.height() * i / 2, 1));
            edge.gridNodes.append(i);
        }
        data.columnCurves.append(edge);
    }
    return data;
}

// Forms whose corners make no quad, so that nothing maps their unit square onto the page.
struct UnmappedForm
{
    const char *name;
    void (*shape)(const vxGraphics &form);
};

const UnmappedForm unmappedForms[] = {
    {"scaled to no width",
     [](const vxGraphics &form) {
         form.as<GraphicsBaseData>()->setTransform(QTransform::fromScale(0, 1));
     }},
    {"scaled to a point",
     [](const vxGraphics &form) {
         form.as<GraphicsBaseData>()->setTransform(QTransform::fromScale(0, 0));
     }},
    {"ring",
     [](const vxGraphics &form) {
         ASSERT_TRUE(
             FreeMeshData::fromHandle(form)->applyFormData(ringRecord(QRectF(0, 0, 200, 100))));
     }},
};

} // namespace

// Converting, cloning and drawing into a form without a unit-square map change nothing: what
// they would put into its unit square has no place on the page.
TEST(FormsWithoutAUnitSquareMap, ConvertCloneAndPencilChangeNothing)
{
    for (const UnmappedForm &row : unmappedForms) {
        SCOPED_TRACE(row.name);
        HandmadeFixture h;
        vGLWidget &canvas = *h.f.canvas;
        const vxGraphics form = formIn(h.model, QRectF(0, 0, 200, 100));
        const vxGraphics templ = appendTo(form, linearTemplate(4, 0));
        appendTo(templ, strokeWithEnds({QPointF(20, 50), QPointF(180, 50)}, {0.1, 0.9}));
        const vxGraphics free = appendTo(
            form, FreeCurveTestKind::programTemplateWithCurves(
                      {{QPointF(0.25, 0.25), QPointF(0.5, 0.375)}}));
        row.shape(form);
        canvas.validateObjects();
        QTransform unused;
        ASSERT_FALSE(FreeMeshData::fromHandle(form)->fromUnitSquareTransform(unused) &&
                     unused.isInvertible());
        const QList<vxGraphics> children = childrenOf(form);

        EXPECT_FALSE(h.f.handler->convertToHandmade(templ));

        canvas.addControl(FreeCurveTestKind::makeControl(
            &canvas, FreeCurveTemplate::curves(free).first(), QTransform()));
        canvas.setActiveLayer(h.model);
        canvas.selectObjects({form}, false);
        const int layerChildren = childrenOf(h.model).size();
        h.f.handler->cloneToForm();
        EXPECT_EQ(childrenOf(h.model).size(), layerChildren);

        PencilEditRequest request;
        request.text = QStringLiteral("pencil");
        request.mesh = form;
        request.templ = free;
        request.curve = CurveData::fromPoints({QPointF(30, 30), QPointF(60, 40), QPointF(90, 30)},
                                              false, Qt::red, QColor(0, 0, 0, 0));
        recordPencilEdit(request, &canvas);
        EXPECT_FALSE(request.pushed);

        EXPECT_EQ(canvas.undoStack()->count(), 0);
        EXPECT_EQ(childrenOf(form), children);
        EXPECT_EQ(FreeCurveTemplate::curves(free).size(), 1);
    }
}

// The pencil grows such a form round what it draws: the curves it held keep their unit
// coordinates (they had no place on the page to keep), and undo gives the form back.
TEST(FormsWithoutAUnitSquareMap, GrowingTheFormKeepsItsCurvesUnitCoordinates)
{
    for (const UnmappedForm &row : unmappedForms) {
        SCOPED_TRACE(row.name);
        HandmadeFixture h;
        vGLWidget &canvas = *h.f.canvas;
        const vxGraphics form = formIn(h.model, QRectF(0, 0, 200, 100));
        const vxGraphics free = appendTo(
            form, FreeCurveTestKind::programTemplateWithCurves(
                      {{QPointF(0.25, 0.25), QPointF(0.5, 0.375)}}));
        row.shape(form);
        canvas.validateObjects();
        const CurveData *c = FreeCurveTemplate::curves(free).first().as<CurveData>();
        const QPointF first = c->nodes.first().point();
        const QPointF last = c->nodes.last().point();

        canvas.pushUndoCommand(
            new commGrowForm(QStringLiteral("grow form"), form, QRectF(0, 0, 300, 200), &canvas),
            false);
        EXPECT_EQ(c->nodes.first().point(), first);
        EXPECT_EQ(c->nodes.last().point(), last);
        QTransform fromUnit;
        EXPECT_TRUE(FreeMeshData::fromHandle(form)->fromUnitSquareTransform(fromUnit));
        EXPECT_TRUE(fromUnit.isInvertible());
        canvas.undoStack()->undo();
        EXPECT_EQ(c->nodes.first().point(), first);
    }
}

} // namespace HandmadeActionsTestFile
