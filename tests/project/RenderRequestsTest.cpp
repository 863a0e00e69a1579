/*
 * Checks when the handler starts render passes and which ignore-mask flag they carry, mostly by
 * emitting signals on the shared vEnvironment instance. A request through startRender waits on a
 * timer, while doStartRendering and hotStartRender start a pass at once. All but the relay test
 * and the render thread test count passes with the fixture's spy. Settings outlive a fixture, so
 * the test that writes one also removes it.
 */
#include "ProjectFixture.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTest>

namespace {

// The spy needs a living handler: the base class is built before this member and destroyed after
// it.
struct RenderFixture : HandlerFixture
{
    RenderFixture() : passes(handler.get(), SIGNAL(strokesProcessorStartRendering(bool))) {}
    QSignalSpy passes;
};

} // namespace

TEST(RenderRequests, BurstOfRequestsStartsOnePassAfterTheLast)
{
    RenderFixture f;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        emit vEnvironment::instance()->startRender();
        QTest::qWait(30);
        EXPECT_TRUE(f.passes.isEmpty()); // each request re-arms the timer
    }
    ASSERT_TRUE(f.passes.wait(2000));
    EXPECT_GE(clock.elapsed(), 60 + 100 - 5); // 100 ms after the third request
    // Over twice the timer's delay, so a second pass left over from the earlier requests would
    // show up here.
    QTest::qWait(250);
    EXPECT_EQ(f.passes.count(), 1);
    EXPECT_EQ(f.passes.first().at(0).toBool(), false);
}

TEST(RenderRequests, AutomaticOffStartsNoneButAnImmediateStartRuns)
{
    RenderFixture f;
    emit vEnvironment::instance()->setAutoRender(false);
    EXPECT_FALSE(f.handler->autoRender());
    f.handler->startRender();
    EXPECT_FALSE(f.handler->isRenderTimerActive());
    QTest::qWait(250);
    EXPECT_TRUE(f.passes.isEmpty());

    // The signal comes within the call itself, so the count is read with no event loop in between.
    f.handler->doStartRendering(false);
    EXPECT_EQ(f.passes.count(), 1);
    f.handler->setAutoRender(true);
    EXPECT_TRUE(f.handler->autoRender());
}

TEST(RenderRequests, ImmediateStartDropsAPendingPassAndTheIgnoreMaskFlagSticks)
{
    RenderFixture f;
    QSignalSpy applied(vEnvironment::instance(), SIGNAL(applyChanges()));
    f.handler->startRender();
    emit vEnvironment::instance()->hotStartRender(true);
    EXPECT_EQ(applied.count(), 1);
    ASSERT_EQ(f.passes.count(), 1);
    // takeFirst also empties the spy, so each later check reads the flag of the newest pass.
    EXPECT_TRUE(f.passes.takeFirst().at(0).toBool());
    EXPECT_FALSE(f.handler->isRenderTimerActive());

    // Later automatic passes carry the same flag until an immediate start without it.
    f.handler->startRender();
    ASSERT_TRUE(f.passes.wait(2000));
    EXPECT_TRUE(f.passes.takeFirst().at(0).toBool());
    f.handler->doStartRendering();
    EXPECT_FALSE(f.passes.takeFirst().at(0).toBool());
    f.handler->startRender();
    ASSERT_TRUE(f.passes.wait(2000));
    EXPECT_FALSE(f.passes.takeFirst().at(0).toBool());
}

TEST(RenderRequests, CompositionChangesRenderUnlessSwitchedOff)
{
    RenderFixture f;
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    struct Case
    {
        const char *value; // null: the key is absent
        int passes;
    };
    // An absent key counts as on: null and "1" give one pass, "0" gives none.
    for (const Case &c : {Case{nullptr, 1}, Case{"0", 0}, Case{"1", 1}}) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        if (c.value)
            store.setValue(QStringLiteral("001"), QString::fromLatin1(c.value));
        else
            store.remove(QStringLiteral("001"));
        store.sync();
        f.passes.clear();
        emit vEnvironment::instance()->updateCompositions();
        EXPECT_EQ(f.passes.count(), c.passes);
    }
    // The key would otherwise stay in the stored settings and decide what later tests see.
    store.remove(QStringLiteral("001"));
}

TEST(RenderRequests, RenderingSignalsAreRelayed)
{
    RenderFixture f;
    QSignalSpy begin(f.handler.get(), SIGNAL(renderingBegin(QString)));
    QSignalSpy progress(f.handler.get(), SIGNAL(renderingProgress(QString, int)));
    QSignalSpy finished(f.handler.get(), SIGNAL(renderingFinished(bool)));
    emit vEnvironment::instance()->renderingBegin(QStringLiteral("Rendering"));
    emit vEnvironment::instance()->renderingProgress(QStringLiteral("Progress"), 42);
    emit vEnvironment::instance()->renderingFinished(true);
    ASSERT_EQ(begin.count(), 1);
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.first().at(1).toInt(), 42);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.first().at(0).toBool());
}

TEST(RenderRequests, ARealPassRunsOnTheRenderThread)
{
    RenderFixture f;
    f.install(fixtureDocument());
    const int before = f.handler->renderThread().passesDone();
    f.handler->doStartRendering(false);
    QElapsedTimer clock;
    clock.start();
    // qWait keeps this thread's events running while the other thread works, and the 30 s bound
    // turns a pass that never ends into a failure instead of a hang.
    while (f.handler->renderThread().passesDone() == before && clock.elapsed() < 30000)
        QTest::qWait(20);
    EXPECT_GT(f.handler->renderThread().passesDone(), before);
}
