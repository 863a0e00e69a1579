// Templates of one group rendered side by side on worker threads: the strokes must be those of a
// render on one thread, and breaking off, progress and the document guard must work as there.

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentGuard.h"
#include "model/PictData.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/WorkerThreadCount.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

// A linear template that can meet the other templates of its group inside its thickness pass
// (proof that they run at the same time) and can ask the document guard for a break from inside
// that pass, as an edit on the GUI thread would.
class WatchedLinear : public LinearStrokesTemplateData
{
public:
    GraphicsData *newInstance() const override { return new WatchedLinear; }
    void applyThickness(StrokesRenderContext &context, const QVector<vxGraphics> &strokes) override
    {
        thicknessRuns.fetch_add(1);
        if (meeting) {
            // Waits, boundedly, until every template of the meeting is in here too.
            meeting->arrived.fetch_add(1);
            QElapsedTimer bound;
            bound.start();
            while (meeting->arrived.load() < meeting->expected && bound.elapsed() < 10000)
                std::this_thread::yield();
            met = meeting->arrived.load() >= meeting->expected;
        }
        LinearStrokesTemplateData::applyThickness(context, strokes);
        if (breakFrom)
            breakFrom->requestBreak();
    }

    struct Meeting
    {
        int expected = 0;
        std::atomic<int> arrived{0};
    };
    Meeting *meeting = nullptr;
    bool met = false;
    std::atomic<int> thicknessRuns{0};
    DocumentGuard *breakFrom = nullptr;
};

// The page of the render benchmark, small: a free mesh over a picture with a wave of greys and
// three linear templates, two crossing at a wide interval and one at a narrow one.
struct ThreeTemplatePage
{
    ThreeTemplatePage()
    {
        QImage image(160, 220, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int grey = int(127.5 + 127.5 * std::sin(x * 0.07) * std::cos(y * 0.05));
                image.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
        FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        m->setSourcePicture(PictData::create(image, 1.0, 1.0));
        const struct
        {
            double interval;
            double angle;
        } settings[] = {{3.0, 0.0}, {3.0, 90.0}, {1.2, 30.0}};
        for (const auto &s : settings) {
            auto *t = new WatchedLinear;
            t->interval = s.interval;
            t->angle = s.angle;
            m->appendChild(vxGraphics(static_cast<StrokesTemplateData *>(t)));
        }
    }
    ~ThreeTemplatePage() { mesh->dispose(); }

    StrokesGroupData *group() const { return mesh.as<StrokesGroupData>(); }
    WatchedLinear *templ(int i) const
    {
        return static_cast<WatchedLinear *>(StrokesTemplateData::fromHandle(group()->childAt(i)));
    }
    void render(DocumentGuard::Session *session = nullptr)
    {
        StrokesRenderContext context;
        context.pixelsPerPoint = 2;
        context.guard = session;
        group()->render(context);
    }

    vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 160, 220));
};

// Everything a render leaves on a stroke, as comparable values.
QVector<double> strokeRecord(const vxGraphics &stroke)
{
    const auto *c = stroke.as<CurveData>();
    QVector<double> record{double(c->strokeIndex), double(c->closed), double(c->penColor().rgba()),
                           double(c->brushColor().rgba())};
    for (const CurveNode &n : c->nodes)
        record << n.x << n.y << n.state;
    for (const IntervalSet &set : c->intervalSets)
        record << -1.0 << set;
    if (isCurve(c->widthFunction())) {
        record << -2.0;
        for (const CurveNode &n : c->widthFunction().as<CurveData>()->nodes)
            record << n.x << n.y;
    }
    return record;
}

// Every stroke of every template, in order, the same on both pages.
void expectSameStrokes(const ThreeTemplatePage &a, const ThreeTemplatePage &b)
{
    for (int i = 0; i < 3; ++i) {
        const StrokesTemplateData *ta = a.templ(i);
        const StrokesTemplateData *tb = b.templ(i);
        ASSERT_EQ(ta->childCount(), tb->childCount()) << "template " << i;
        ASSERT_GT(ta->childCount(), 0) << "template " << i;
        for (int k = 0; k < ta->childCount(); ++k)
            ASSERT_EQ(strokeRecord(ta->childAt(k)), strokeRecord(tb->childAt(k)))
                << "template " << i << " stroke " << k;
    }
}

TEST(ParallelRender, TemplatesSideBySideGiveTheStrokesOfOneThread)
{
    ThreeTemplatePage serial;
    ThreeTemplatePage parallel;
    {
        WorkerThreadCount one(1);
        serial.render();
    }
    {
        WorkerThreadCount four(4);
        WatchedLinear::Meeting meeting;
        meeting.expected = 3;
        for (int i = 0; i < 3; ++i)
            parallel.templ(i)->meeting = &meeting;
        parallel.render();
        // All three were inside their thickness pass at once.
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(parallel.templ(i)->met) << i;
            parallel.templ(i)->meeting = nullptr;
        }
    }
    EXPECT_TRUE(parallel.group()->renderComplete);
    expectSameStrokes(serial, parallel);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(parallel.templ(i)->needsRender()) << i;
        EXPECT_TRUE(parallel.group()->dirtyChildren().contains(parallel.templ(i)->objectId()));
    }

    // Re-renders at the thickness level and from the base, both ways again.
    for (int level : {4, 1}) {
        serial.group()->invalidate(level);
        parallel.group()->invalidate(level);
        {
            WorkerThreadCount one(1);
            serial.render();
        }
        {
            WorkerThreadCount three(3);
            parallel.render();
        }
        expectSameStrokes(serial, parallel);
    }
}

// A damaged file may list one template twice in its group (the fuzzer found two elements with one
// number): it is rendered once, with the strokes it has alone. Rendered for each listing, side by
// side, two threads wrote its strokes at once.
TEST(ParallelRender, ATemplateListedTwiceInItsGroupIsRenderedOnce)
{
    ThreeTemplatePage plain;
    ThreeTemplatePage doubled;
    doubled.group()->append(doubled.group()->childAt(0));
    {
        WorkerThreadCount one(1);
        plain.render();
    }
    {
        WorkerThreadCount four(4);
        doubled.render();
    }
    EXPECT_EQ(doubled.templ(0)->thicknessRuns.load(), 1);
    EXPECT_TRUE(doubled.group()->renderComplete);
    expectSameStrokes(plain, doubled);
}

// A group of one template renders on the render thread alone, and its thickness pass splits the
// strokes over the worker threads: the widths must be those of one thread, whatever the pass does
// to a stroke, and the random bas-relief displacement, which runs from stroke to stroke, too.
TEST(ParallelRender, OneTemplatesStrokesSplitOverThreadsGiveTheStrokesOfOneThread)
{
    const struct
    {
        const char *name;
        bool basrelief;
        double random;
        double tails;
    } cases[] = {
        {"plain", false, 0.0, 0.0},
        {"tapered", false, 0.0, 2.0},
        {"bas-relief", true, 0.0, 0.0},
        {"random bas-relief", true, 30.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ThreeTemplatePage serial;
        ThreeTemplatePage parallel;
        for (ThreeTemplatePage *page : {&serial, &parallel}) {
            // Only the narrow template stays: over a hundred strokes.
            for (int i = 0; i < 2; ++i) {
                const vxGraphics gone = page->group()->childAt(0);
                page->group()->removeChild(gone);
                gone->dispose();
            }
            WatchedLinear *t = page->templ(0);
            t->enbl_basrelief = c.basrelief;
            t->bsrf_random = c.random;
            t->null_tails_count = c.tails;
        }
        for (int level : {1, 4}) {
            serial.group()->invalidate(level);
            parallel.group()->invalidate(level);
            {
                WorkerThreadCount one(1);
                serial.render();
            }
            {
                WorkerThreadCount four(4);
                parallel.render();
            }
            ASSERT_GT(serial.templ(0)->childCount(), 100);
            ASSERT_EQ(serial.templ(0)->childCount(), parallel.templ(0)->childCount());
            for (int k = 0; k < serial.templ(0)->childCount(); ++k)
                ASSERT_EQ(strokeRecord(serial.templ(0)->childAt(k)),
                          strokeRecord(parallel.templ(0)->childAt(k)))
                    << "level " << level << " stroke " << k;
        }
    }
}

TEST(ParallelRender, ProgressCountsEveryTemplateOnce)
{
    WorkerThreadCount four(4);
    ThreeTemplatePage page;
    std::mutex mutex;
    QVector<int> reports;
    QObject receiver;
    QObject::connect(
        &page.group()->progress, &RenderingProgressNotifier::renderingProgress, &receiver,
        [&](int value) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.append(value);
        },
        Qt::DirectConnection);
    page.render();
    // Read before the test's own lock: the notifier calls the receiver under its lock.
    const int done = page.group()->progress.done();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), 300);
    EXPECT_EQ(*std::max_element(reports.begin(), reports.end()), 300);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 300), 1);
    EXPECT_EQ(done, 300);
}

// An edit breaks the render off while templates render side by side: the group is left for the
// next render, which completes it with the strokes of a whole render on one thread.
TEST(ParallelRender, ABreakDuringTheTemplatesLeavesThemToTheNextRender)
{
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        WorkerThreadCount pool(threads);
        DocumentGuard guard;
        ThreeTemplatePage page;
        page.templ(1)->breakFrom = &guard;
        {
            DocumentGuard::Session session(guard);
            ASSERT_TRUE(session.enter());
            page.render(&session);
            EXPECT_TRUE(session.cancelled());
        }
        EXPECT_FALSE(page.group()->renderComplete);
        EXPECT_TRUE(page.templ(1)->needsRender());

        page.templ(1)->breakFrom = nullptr;
        {
            DocumentGuard::Session session(guard);
            ASSERT_TRUE(session.enter());
            page.render(&session);
            EXPECT_FALSE(session.cancelled());
        }
        EXPECT_TRUE(page.group()->renderComplete);
        ThreeTemplatePage reference;
        {
            WorkerThreadCount one(1);
            reference.render();
        }
        expectSameStrokes(reference, page);
    }
}

} // namespace
