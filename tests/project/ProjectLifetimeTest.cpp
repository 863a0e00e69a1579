#include "ProjectFixture.h"

#include "tests/model/StreamFixture.h"

#include <QDeadlineTimer>

namespace {

// A replaced document is taken apart once no pass can be walking it: after the pass that the
// read starts has ended. Bounded, so that a document that is never let go fails the test.
bool waitForRetiredDocuments(HandlerFixture &f)
{
    QDeadlineTimer deadline(30000);
    while (f.canvas->retiredCount() > 0 && !deadline.hasExpired())
        QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return f.canvas->retiredCount() == 0;
}

// Opening a project closes the one installed before; whatever the closed one was made of must go,
// however often the same file is opened again. The first open sets the level; every later one
// must come back to it, and closing the canvas back to where the test began.
void expectReopeningFreesClosedTrees(const QString &path,
                                     const std::function<void(HandlerFixture &)> &prepare)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int before = GraphicsData::liveCount();
    {
        HandlerFixture f;
        prepare(f);
        ASSERT_TRUE(f.open(path));
        ASSERT_TRUE(waitForRetiredDocuments(f));
        const int opened = GraphicsData::liveCount();
        for (int i = 2; i <= 10; ++i) {
            ASSERT_TRUE(f.open(path)) << "open " << i;
            ASSERT_TRUE(waitForRetiredDocuments(f)) << "open " << i;
            EXPECT_EQ(GraphicsData::liveCount(), opened) << "after open " << i;
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

// An older object-stream project: a picture in the source layer, two groups in the tools layer
// (or no tools layer at all, which the reader refuses).
QByteArray streamProject(bool withTools)
{
    using namespace StreamClasses;
    StreamBuilder s;
    s.group(
        Group, -1, withTools ? 2 : 1,
        [withTools](StreamBuilder &root) {
            root.group(
                Group, -1, 1,
                [](StreamBuilder &source) {
                    source.record(BigPict, -1);
                    source.float32(0).float32(0).float32(64).float32(48).float32(4).float32(3);
                    source.string("text").byte(0).byte(0).byte(0);
                    source.string(bmpBytes(gradientImage(16)));
                },
                "ID_ENGRAVINGS_SOURCE_LAYER");
            if (withTools) {
                root.group(
                    Group, -1, 2,
                    [](StreamBuilder &tools) {
                        tools.group(Group, -1, 0, [](StreamBuilder &) {}, "first");
                        tools.group(Group, -1, 0, [](StreamBuilder &) {}, "second");
                    },
                    "ID_ENGRAVINGS_TOOLS");
            }
        },
        "root");
    return s.finish(table());
}

} // namespace

// The A4 page at 300 dpi: its composite picture alone is 35 MB.
TEST(ProjectLifetime, ReopeningTheSameA4ProjectFreesEveryClosedTree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a4.kvrx"));
    expectReopeningFreesClosedTrees(path, [&path](HandlerFixture &f) {
        ASSERT_TRUE(f.installAndSave(path));
    });
}

// The stream reader keeps only the tools' children and the page picture of the stream's tree.
TEST(ProjectLifetime, ReopeningTheSameStreamProjectFreesEveryClosedTree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.tzp"));
    ASSERT_TRUE(writeFileBytes(path, streamProject(true)));
    expectReopeningFreesClosedTrees(path, [](HandlerFixture &f) { f.install(fixtureDocument()); });
}

// A stream the reader refuses leaves nothing of what it read behind.
TEST(ProjectLifetime, RefusedStreamProjectLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no tools.tzp"));
    ASSERT_TRUE(writeFileBytes(path, streamProject(false)));
    HandlerFixture f;
    f.install(fixtureDocument());
    const int before = GraphicsData::liveCount();
    for (int i = 1; i <= 3; ++i) {
        int code = 0;
        EXPECT_FALSE(f.open(path, &code));
        EXPECT_EQ(code, vProjectReader::Unsupported);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(GraphicsData::liveCount(), before) << "after read " << i;
    }
}
