/*
 * Renders strokes groups and checks which passes each template runs, in what order, and what they
 * leave on the strokes. CountingTemplate counts its base, thickness, continuity and colour runs
 * and logs its id when its base is generated; Fixture collects these logs on a single worker
 * thread. The usual course is one full render to clear the dirty flags, a reset of the counts, an
 * invalidation and a second render, so that the counts belong to that invalidation alone. The last
 * tests use a real mesh with a linear template over a picture and compare the finished strokes
 * value by value.
 */
#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/WorkerThreadCount.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace StrokesRenderTestFile {

namespace {

// Counts the runs of every pass and, through a shared log, the order in which templates
// generate. Its kind makes one line across the unit square.
class CountingTemplate : public TestTemplate
{
public:
    static vxGraphics create(QVector<quint32> *order = nullptr)
    {
        auto *t = new CountingTemplate;
        t->order = order;
        return vxGraphics(t);
    }
    static CountingTemplate *of(const vxGraphics &object)
    {
        // The second cast is not checked at run time, so only handles to a CountingTemplate may be
        // passed in.
        return static_cast<CountingTemplate *>(object.as<StrokesTemplateData>());
    }
    // The new instance has no log, which is why generateBase() tests the pointer first.
    GraphicsData *newInstance() const override { return new CountingTemplate; }

    void generateBase(StrokesRenderContext &context) override
    {
        // The run is counted before the base class does the work, and so for clones as well as for
        // templates that generate their own curves.
        ++runs[0];
        if (order)
            order->append(objectId());
        StrokesTemplateData::generateBase(context);
    }
    void generate(StrokesRenderContext &) override
    {
        setTemplateRect(QRectF(0, 0, 10, 10));
        // The line crosses the 10 by 10 template rectangle at half its height.
        sourceCurves().as<GraphicsGroupData>()->append(
            CurveData::fromLine(QLineF(0, 5, 10, 5), Qt::black, Qt::transparent));
        resetSourceCurves();
    }
    void applyThickness(StrokesRenderContext &, const QVector<vxGraphics> &) override { ++runs[1]; }
    void applyContinuity(StrokesRenderContext &, const QVector<vxGraphics> &strokes,
                         QVector<vxGraphics> &out) override
    {
        // Interval set 0 holds the part of a stroke that continuity keeps. A line has one segment,
        // so 0 to 1 is all of it.
        ++runs[2];
        // Keeps every stroke whole.
        for (const vxGraphics &stroke : strokes)
            CurveData::setIntervalSet(stroke, 0, makeInterval(0, 1));
        // The same handles are passed on, so the template's strokes are the generated curves
        // themselves. Some tests rely on this and compare the two by handle.
        out = strokes;
    }
    void applyColor(StrokesRenderContext &, const QVector<vxGraphics> &) override { ++runs[3]; }

    // Base generation, thickness, continuity, colour.
    QVector<int> runs{0, 0, 0, 0};
    // The log is not owned; it belongs to the fixture or the test and is written while a base is
    // generated.
    QVector<quint32> *order = nullptr;
};

struct Fixture
{
    explicit Fixture(int templates)
    {
        for (int i = 0; i < templates; ++i) {
            // The templates keep the address of this fixture's log, so a fixture must not be
            // copied or moved.
            t.append(CountingTemplate::create(&order));
            group()->appendChild(t.last());
        }
    }
    ~Fixture() { handle->dispose(); }
    StrokesGroupData *group() { return StrokesGroupData::fromHandle(handle); }
    CountingTemplate *tmpl(int i) { return CountingTemplate::of(t[i]); }
    // The default of 47 is 1 + 2 + 4 + 8 + 32, and the tests use it as the full request.
    void render(quint32 request = 47)
    {
        StrokesRenderContext context;
        context.requestFlags = request;
        group()->render(context);
    }
    void resetCounts()
    {
        // Only the records are cleared here; the dirty flags stay as the last render left them.
        for (const vxGraphics &h : qAsConst(t))
            CountingTemplate::of(h)->runs.fill(0);
        order.clear();
    }

    // The templates write their runs to one shared log: one thread keeps it in render order.
    const WorkerThreadCount oneThread{1};
    vxGraphics handle = StrokesGroupData::create();
    QVector<vxGraphics> t;
    QVector<quint32> order;
};

TEST(StrokesRender, RequestOfBaseAloneGeneratesOnly)
{
    Fixture f(1);
    f.render(1);
    // The later passes were not asked for, so their flags stay set and their work waits for
    // another request.
    EXPECT_EQ(f.tmpl(0)->runs, QVector<int>({1, 0, 0, 0}));
    EXPECT_FALSE(f.tmpl(0)->baseDirty);
    EXPECT_TRUE(f.tmpl(0)->thicknessDirty);
    EXPECT_TRUE(f.tmpl(0)->continuityDirty);
    EXPECT_TRUE(f.tmpl(0)->colorDirty);
    EXPECT_EQ(f.tmpl(0)->childCount(), 0); // no strokes before the passes

    // A later full request finishes the work the first one left.
    f.render(47);
    // The base count is still 1: the second request takes up the curves already generated and adds
    // just the three passes that were left.
    EXPECT_EQ(f.tmpl(0)->runs, QVector<int>({1, 1, 1, 1}));
    EXPECT_FALSE(f.tmpl(0)->needsRender());
    ASSERT_EQ(f.tmpl(0)->childCount(), 1);
    EXPECT_EQ(f.tmpl(0)->childAt(0), f.tmpl(0)->sourceCurves().as<GraphicsGroupData>()->childAt(0));
}

TEST(StrokesRender, InvalidationLevelsRunTheirPasses)
{
    struct Case
    {
        int level;
        QVector<int> runs; // base, thickness, continuity, colour
    };
    const Case cases[] = {
        {1, {1, 1, 1, 1}}, {47, {1, 1, 1, 1}}, {8, {0, 1, 1, 1}},  {2, {0, 1, 1, 1}},
        {4, {0, 1, 0, 1}}, {32, {0, 0, 0, 1}}, {16, {0, 0, 0, 0}}, {0, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        // Each case gets a new fixture, and the first render brings it to a state with nothing
        // left to do, so the levels cannot influence one another.
        Fixture f(1);
        f.render();
        f.resetCounts();
        f.tmpl(0)->invalidate(c.level);
        f.render();
        // Level 4, for example, gives {0, 1, 0, 1}: thickness and colour run again, while the base
        // and the continuity result are kept. Levels 16 and 0 run nothing.
        EXPECT_EQ(f.tmpl(0)->runs, c.runs) << "level " << c.level;
        EXPECT_FALSE(f.tmpl(0)->needsRender()) << "level " << c.level;
    }
}

TEST(StrokesRender, BasreliefLevelWithoutBasreliefPassSkipsContinuity)
{
    Fixture f(1);
    f.tmpl(0)->passMask = 0x1f;
    f.render();
    f.resetCounts();
    f.tmpl(0)->invalidate(2);
    f.render();
    // Under the default mask the same level 2 also reran continuity, as the table in the test
    // above shows with {0, 1, 1, 1}.
    EXPECT_EQ(f.tmpl(0)->runs, QVector<int>({0, 1, 0, 1}));
}

TEST(StrokesRender, KindWithoutContinuityTakesTheBaseCurvesAsStrokes)
{
    Fixture f(1);
    // Bits of the mask are not invalidation levels. Colour is rerun by level 32, which is 0x20,
    // yet it runs under this mask, where that bit is not set.
    f.tmpl(0)->passMask = 0x11; // colour only
    f.render();
    EXPECT_EQ(f.tmpl(0)->runs, QVector<int>({1, 0, 0, 1}));
    ASSERT_EQ(f.tmpl(0)->childCount(), 1);
    // With no continuity pass to hand out strokes, the base curves become the strokes, and they
    // are the same objects, not copies.
    EXPECT_EQ(f.tmpl(0)->childAt(0), f.tmpl(0)->sourceCurves().as<GraphicsGroupData>()->childAt(0));
}

TEST(StrokesRender, LockedTemplateKeepsItsStrokes)
{
    Fixture f(2);
    f.render();
    f.resetCounts();
    f.tmpl(0)->locked = true;
    // The template now has work waiting and strokes to protect; the lock decides in favour of the
    // strokes.
    f.tmpl(0)->invalidate(1);
    // A locked template without strokes is rendered all the same.
    f.tmpl(1)->locked = true;
    f.tmpl(1)->clearStrokes();
    f.render();
    EXPECT_EQ(f.tmpl(0)->runs, QVector<int>({0, 0, 0, 0}));
    // The lock puts the work off and does not discard it, so the flag is still set after the
    // render.
    EXPECT_TRUE(f.tmpl(0)->baseDirty);
    EXPECT_EQ(f.tmpl(1)->runs, QVector<int>({1, 1, 1, 1}));
}

TEST(StrokesRender, TemplatesRenderFromLastToFirstAndClonesLast)
{
    Fixture f(2);
    // Child order: clone of template 1, template 0, template 1.
    const vxGraphics cloneHandle = CountingTemplate::create(&f.order);
    CountingTemplate *clone = CountingTemplate::of(cloneHandle);
    ASSERT_TRUE(clone->setSourceStrokes(f.t[1]));
    f.group()->insertChild(0, cloneHandle);
    f.render();
    // A clone takes its curves from its source and therefore has to come after it. Between
    // themselves, the two ordinary templates go from the last child to the first.
    EXPECT_EQ(f.order,
              QVector<quint32>({f.tmpl(1)->objectId(), f.tmpl(0)->objectId(), clone->objectId()}));
    EXPECT_EQ(clone->runs, QVector<int>({1, 1, 1, 1}));
    ASSERT_EQ(clone->childCount(), 1);
    EXPECT_NE(clone->childAt(0), f.tmpl(1)->childAt(0)); // a copy, not the source's curve

    // A new base of the source regenerates the clone after it.
    f.resetCounts();
    // Settling the clone means that the level 1 found on it later was passed on by its source
    // during this render. Template 0 has nothing to do and stays out of the log.
    clone->settle();
    f.tmpl(1)->invalidate(1);
    f.render();
    EXPECT_TRUE(clone->levels.contains(1));
    EXPECT_EQ(f.order, QVector<quint32>({f.tmpl(1)->objectId(), clone->objectId()}));
}

TEST(StrokesRender, GroupMarksRenderedTemplatesAndCountsProgress)
{
    Fixture f(3);
    f.render();
    f.resetCounts();
    f.tmpl(0)->invalidate(32);
    f.tmpl(2)->invalidate(4);
    // The spy is set up after the first render, whose reports would otherwise be counted too.
    QSignalSpy spy(&f.group()->progress, &RenderingProgressNotifier::renderingProgress);
    f.render();
    // A template with work counts 100 whether one pass runs or several. Templates 0 and 2 make
    // 200, reported as 100 and then 200; template 1 is up to date and adds nothing.
    EXPECT_EQ(f.group()->progress.done(), 200);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 100);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 200);
    EXPECT_TRUE(f.group()->dirtyChildren().contains(f.tmpl(0)->objectId()));
    EXPECT_TRUE(f.group()->dirtyChildren().contains(f.tmpl(2)->objectId()));
}

TEST(StrokesRender, EmptyGroupStillFinishes)
{
    const vxGraphics handle = StrokesGroupData::create();
    auto *g = StrokesGroupData::fromHandle(handle);
    // The flag is set beforehand so that the render has something to clear, even without a
    // template to work on.
    g->mask_changed = true;
    // The signal comes from the shared environment object and not from the group, so the spy must
    // be listening before the render begins.
    QSignalSpy finished(vEnvironment::instance(), &vEnvironment::strokesRenderFinished);
    StrokesRenderContext context;
    g->render(context);
    EXPECT_TRUE(g->renderComplete);
    EXPECT_FALSE(g->mask_changed);
    EXPECT_EQ(finished.size(), 1);
}

TEST(StrokesRender, ContextEdgesComeBackAsTheyWere)
{
    Fixture f(2);
    f.tmpl(0)->is_edge = true;
    f.tmpl(1)->is_edge = true;
    StrokesRenderContext context;
    CurvePiece outer;
    // The 7 serves as a mark by which the caller's own piece is recognised afterwards.
    outer.role = 7;
    context.edges.append(outer);
    f.group()->render(context);
    // The pieces of both edge templates are visible in the context only during the render. Left
    // behind, they would add to what the caller passed in.
    ASSERT_EQ(context.edges.size(), 1);
    EXPECT_EQ(context.edges[0].role, 7);
    // Each edge template keeps the pieces it lent.
    EXPECT_GT(f.tmpl(0)->edgePieces.size(), 0);
    EXPECT_GT(f.tmpl(1)->edgePieces.size(), 0);
}

TEST(StrokesRender, DrawnIntervals)
{
    struct Case
    {
        const char *name;
        bool dotted;
        IntervalSet kept, dashes, edged, drawn;
    };
    const Case cases[] = {
        {"plain strokes draw what continuity kept", false, {0.1, 0.9}, {0.0, 0.2}, {}, {0.1, 0.9}},
        {"dotted without dashes", true, {0.1, 0.9}, {}, {}, {0.1, 0.9}},
        {"dashes within what is kept",
         true,
         {0.1, 0.9},
         {0.0, 0.2, 0.5, 0.6},
         {},
         {0.1, 0.2, 0.5, 0.6}},
        {"dashes and edged stretches united",
         true,
         {0.0, 1.0},
         {0.0, 0.2},
         {0.7, 0.8},
         {0.0, 0.2, 0.7, 0.8}},
    };
    // An interval set lists start and end in pairs. In the third case the kept 0.1 to 0.9 cuts the
    // dash 0 to 0.2 down to 0.1 to 0.2 and leaves 0.5 to 0.6 whole. In the fourth, the edged
    // stretch 0.7 to 0.8 is added to the dash. Where dotting is off, the dashes are ignored.
    for (const Case &c : cases) {
        const vxGraphics handle = TestTemplate::create();
        TestTemplate *t = TestTemplate::of(handle);
        t->enbl_dotted = c.dotted;
        const vxGraphics stroke =
            CurveData::fromLine(QLineF(0, 0, 1, 0), Qt::black, Qt::transparent);
        CurveData::setIntervalSet(stroke, 0, c.kept);
        CurveData::setIntervalSet(stroke, 2, c.dashes);
        CurveData::setIntervalSet(stroke, 5, c.edged);
        t->appendChild(stroke);
        // The result is written to set 6, worked out from set 0 for what is kept, set 2 for the
        // dashes and set 5 for the edged stretches.
        t->finishIntervals();
        EXPECT_EQ(CurveData::intervalSet(stroke, 6), c.drawn) << c.name;
        handle->dispose();
    }
}

TEST(StrokesRender, ResetSourceIntervalsCoversEachWholeCurve)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate *t = TestTemplate::of(handle);
    auto *group = t->sourceCurves().as<GraphicsGroupData>();
    CurveNodeList nodes;
    for (int i = 0; i < 4; ++i)
        nodes.append(CurveNode(i, i % 2, NodeKind::Anchor));
    group->append(CurveData::fromNodes(nodes, false, Qt::black, Qt::transparent));
    group->append(CurveData::fromLine(QLineF(0, 0, 1, 0), Qt::black, Qt::transparent));
    t->resetSourceIntervals(2);
    // Positions along a curve count its segments: four nodes of an open curve make three, so the
    // interval ends at 3, and for the simple line at 1.
    EXPECT_EQ(CurveData::intervalSet(group->childAt(0), 2), makeInterval(0, 3));
    EXPECT_EQ(CurveData::intervalSet(group->childAt(1), 2), makeInterval(0, 1));
}

// End to end: a free mesh with one linear template over a picture that darkens from left to right.
struct RampDocument
{
    RampDocument()
    {
        QImage image(200, 100, QImage::Format_RGB32);
        // The grey is 255 - x, so it falls from 255 at the left edge to 56 in the last column and
        // is the same in every row.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(255 - x, 255 - x, 255 - x));
        FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        m->setSourcePicture(PictData::create(image, 1.0, 1.0));
        m->insertRowEdgeUnder(0);
        m->insertColumnEdgeRight(0);
        const vxGraphics linear = LinearStrokesTemplateData::create();
        LinearStrokesTemplateData::of(linear)->interval = 5.0;
        m->appendChild(linear);
    }
    ~RampDocument() { mesh->dispose(); }
    StrokesTemplateData *templ()
    {
        return StrokesTemplateData::fromHandle(FreeMeshData::fromHandle(mesh)->childAt(0));
    }
    void render()
    {
        StrokesRenderContext context;
        context.pixelsPerPoint = 1;
        // The mesh is rendered through its strokes group interface, the same render() that the
        // fixture above calls.
        mesh.as<StrokesGroupData>()->render(context);
    }

    vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 200, 100));
};

TEST(StrokesRender, FreeMeshWithLinearTemplateOverARampRenders)
{
    RampDocument doc;
    const QImage &pixels = PictData::image(FreeMeshData::fromHandle(doc.mesh)->ownSourcePicture());
    // QImage changes this key when its pixels are altered or detached. The address is read with
    // constBits() because bits() could itself detach the image and so spoil the comparison.
    const qint64 key = pixels.cacheKey();
    const uchar *bits = pixels.constBits();
    doc.render();
    // The passes read the picture where it is.
    EXPECT_EQ(pixels.cacheKey(), key);
    EXPECT_EQ(pixels.constBits(), bits);
    StrokesTemplateData *t = doc.templ();
    EXPECT_FALSE(t->needsRender());
    EXPECT_TRUE(FreeMeshData::fromHandle(doc.mesh)->renderComplete);
    ASSERT_GT(t->childCount(), 10);
    int drawn = 0;
    for (const vxGraphics &stroke : t->childList()) {
        const auto *c = stroke.as<CurveData>();
        // Mapped onto the mesh, numbered, and drawn within the curve.
        for (const CurveNode &n : c->nodes) {
            // The small tolerance allows for rounding when points are mapped onto the mesh, which
            // is 200 wide.
            EXPECT_GE(n.x, -1e-6);
            EXPECT_LE(n.x, 200 + 1e-6);
        }
        EXPECT_GE(c->strokeIndex, 0);
        const IntervalSet &set = CurveData::intervalSet(stroke, 6);
        // A stroke may end up with nothing to draw. The count makes sure that this is not so for
        // all of them, which would leave the range checks untested.
        if (!set.isEmpty()) {
            ++drawn;
            EXPECT_GE(set.first(), 0.0);
            EXPECT_LE(set.last(), c->segmentCount);
        }
        EXPECT_TRUE(c->hasWidthFunction());
    }
    EXPECT_GT(drawn, 0);
}

// Everything a render leaves on a stroke, as comparable values.
QVector<double> strokeRecord(const vxGraphics &stroke)
{
    const auto *c = stroke.as<CurveData>();
    // Everything is turned into doubles so that one vector comparison covers the whole stroke.
    QVector<double> record{double(c->strokeIndex), double(c->closed), double(c->penColor().rgba())};
    for (const CurveNode &n : c->nodes)
        record << n.x << n.y << n.state;
    // A -1 goes before each set to keep the sets apart; otherwise an interval that moved from one
    // set to its neighbour could give the same record.
    for (const IntervalSet &set : c->intervalSets)
        record << -1.0 << set;
    if (isCurve(c->widthFunction())) {
        for (const CurveNode &n : c->widthFunction().as<CurveData>()->nodes)
            record << n.x << n.y;
    }
    return record;
}

TEST(StrokesRender, TwoRendersOfTheSameDocumentAreIdentical)
{
    RampDocument first;
    RampDocument second;
    first.render();
    second.render();
    // The counts are compared first because the loop uses one index for both documents.
    ASSERT_EQ(first.templ()->childCount(), second.templ()->childCount());
    ASSERT_GT(first.templ()->childCount(), 0);
    for (int i = 0; i < first.templ()->childCount(); ++i)
        EXPECT_EQ(strokeRecord(first.templ()->childAt(i)), strokeRecord(second.templ()->childAt(i)))
            << i;

    // Rendering the same document again from its base gives the same strokes once more.
    first.templ()->invalidate(1);
    // The first document has now been rendered twice and the second once, so anything left over
    // from the earlier render would show as a difference. The values are compared exactly, without
    // a tolerance.
    first.render();
    ASSERT_EQ(first.templ()->childCount(), second.templ()->childCount());
    for (int i = 0; i < first.templ()->childCount(); ++i)
        EXPECT_EQ(strokeRecord(first.templ()->childAt(i)), strokeRecord(second.templ()->childAt(i)))
            << i;
}

} // namespace

} // namespace StrokesRenderTestFile
