#include "app/CnetralGlWidget.h"
#include "app/MainWindow.h"
#include "app/PreviewCurrentStrokesForm.h"
#include "canvas/WorkspaceControls.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsBaseData.h"
#include "model/vEnvironment.h"
#include "panels/OneStyleBack.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TestArtifacts.h"
#include "tests/support/TreeDisposer.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

// The widgets around the canvas in the real window: the ruler holder, the bookmark frame, the
// default-strokes preview of the tool column, and the scale background of the bar controls.

namespace {

struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct FrameWidgetsFixture : ::testing::Test
{
    void SetUp() override
    {
        QSettings("tessarin_config", "project_config").clear();
        window = std::make_unique<MainWindow>();
        window->resize(1200, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        emit vEnvironment::instance()->showWorkspaceRequest();
        holder = window->findChild<CnetralGlWidget *>();
        ASSERT_NE(holder, nullptr);
        startingStrokes = vEnvironment::instance()->defaultStrokes();
    }
    // The hub gets its own default strokes back; strokes a test gave it are taken apart once the
    // window that shows them is gone.
    void TearDown() override
    {
        vEnvironment *hub = vEnvironment::instance();
        const vxGraphics given = hub->defaultStrokes();
        hub->setDefaultStrokes(startingStrokes);
        window.reset();
        if (given && given != startingStrokes)
            given->dispose();
        QSettings("tessarin_config", "project_config").clear();
    }

    std::unique_ptr<MainWindow> window;
    vxGraphics startingStrokes;
    CnetralGlWidget *holder = nullptr;
};

TEST_F(FrameWidgetsFixture, RulersFollowTheMarginsAfterADelayAndRepaintOnZoom)
{
    ASSERT_TRUE(holder->rulersShown());
    auto *layout = holder->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(16, 16, 0, 0));

    PaintCounter counter;
    holder->installEventFilter(&counter);
    holder->canvas()->zoomIn();
    EXPECT_TRUE(QTest::qWaitFor([&counter] { return counter.paints >= 1; }, 3000));

    holder->showRulers(false);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_TRUE(holder->rulersShown());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !holder->rulersShown(); }, 3000));
    holder->showRulers(true);
    EXPECT_EQ(layout->contentsMargins(), QMargins(16, 16, 0, 0));
    EXPECT_FALSE(holder->rulersShown());
    EXPECT_TRUE(QTest::qWaitFor([this] { return holder->rulersShown(); }, 3000));
    holder->removeEventFilter(&counter);
}

TEST_F(FrameWidgetsFixture, BookmarkFrameSitsOverTheCanvasAndAnnouncesTheBookmark)
{
    vGLWidget *canvas = holder->canvas();
    auto *frame = canvas->findChild<WorkspaceControls *>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), canvas);
    EXPECT_EQ(frame->objectName(), QStringLiteral("frameZoom"));
    EXPECT_EQ(frame->pos(), QPoint(432, 408));
    EXPECT_EQ(frame->width(), 38);
    // Made once, however often the option is set again.
    canvas->addViewOptions(vGLWidget::OverlayOption);
    EXPECT_EQ(canvas->findChildren<WorkspaceControls *>().size(), 1);

    QSignalSpy bookmarks(vEnvironment::instance(), &vEnvironment::bookmarkWorkspace);
    QTest::mouseClick(frame->bookmarkButton, Qt::LeftButton);
    EXPECT_EQ(bookmarks.count(), 1);
}

TEST_F(FrameWidgetsFixture, DefaultStrokesPreviewPausesAndResumesWithTheKeptObject)
{
    auto *preview = window->findChild<PreviewCurrentStrokesForm *>();
    ASSERT_NE(preview, nullptr);
    vEnvironment *hub = vEnvironment::instance();
    const vxGraphics strokes = StrokesGroupData::create();
    TreeDisposer replaced{{strokes}};
    hub->setDefaultStrokes(strokes);
    EXPECT_EQ(preview->strokes(), strokes);
    EXPECT_FALSE(preview->isPaused());

    QSignalSpy announced(hub, &vEnvironment::defaultStrokesChanged);
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_TRUE(preview->isPaused());
    ASSERT_EQ(announced.count(), 1);
    EXPECT_FALSE(announced.at(0).at(0).value<vxGraphics>());
    EXPECT_EQ(preview->strokes(), strokes);

    // An empty announcement keeps the strokes and the pause.
    emit hub->defaultStrokesChanged(vxGraphics());
    EXPECT_TRUE(preview->isPaused());
    EXPECT_EQ(preview->strokes(), strokes);

    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_FALSE(preview->isPaused());
    EXPECT_EQ(hub->defaultStrokes(), strokes);

    // The preview picture is asked for once per announced object, not at every paint.
    const int requests = preview->iconRequests();
    for (int i = 0; i < 3; ++i)
        preview->repaint();
    EXPECT_LE(preview->iconRequests(), requests + 1);
    const int settled = preview->iconRequests();
    preview->repaint();
    EXPECT_EQ(preview->iconRequests(), settled);

    // A new object announced while paused ends the pause.
    QTest::mouseClick(preview, Qt::LeftButton);
    ASSERT_TRUE(preview->isPaused());
    const vxGraphics other = StrokesGroupData::create();
    hub->setDefaultStrokes(other);
    EXPECT_FALSE(preview->isPaused());
    EXPECT_EQ(preview->strokes(), other);
}

// Paused, the preview is the strokes' only holder: dropping them (the preview goes, or new
// strokes are announced meanwhile) must free them, and must leave strokes others hold alone.
// Default strokes as the hub makes them: a form with a template, whose parent link to the form
// makes the tree hold itself.
vxGraphics defaultStrokesWithATemplate()
{
    const vxGraphics strokes = FreeMeshData::create(QRectF(0, 0, 100, 100));
    strokes.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
    return strokes;
}

TEST(DefaultStrokesPreview, PausedStrokesAreFreedWhenThePreviewLetsGoOfThem)
{
    vEnvironment *hub = vEnvironment::instance();
    const vxGraphics hubStrokes = hub->defaultStrokes();
    const int start = GraphicsData::liveCount();
    {
        PreviewCurrentStrokesForm preview;
        hub->setDefaultStrokes(defaultStrokesWithATemplate());
        const int withOne = GraphicsData::liveCount();
        ASSERT_GT(withOne, start);
        QTest::mouseClick(&preview, Qt::LeftButton);
        ASSERT_TRUE(preview.isPaused());

        // New strokes announced while paused replace the paused ones.
        const vxGraphics second = defaultStrokesWithATemplate();
        hub->setDefaultStrokes(second);
        EXPECT_FALSE(preview.isPaused());
        EXPECT_EQ(GraphicsData::liveCount(), withOne) << "the paused strokes were not freed";

        // Strokes still held elsewhere keep their parts' links when the preview lets go.
        const auto linkedParts = [&second] {
            int linked = 0;
            QSet<const GraphicsData *> seen{second.data()};
            QVector<vxGraphics> pending{second};
            while (!pending.isEmpty()) {
                const vxGraphics node = pending.takeLast();
                node.as<GraphicsBaseData>()->forEachOwned([&](const vxGraphics &part) {
                    auto *base = part ? part.as<GraphicsBaseData>() : nullptr;
                    if (!base || seen.contains(part.data()))
                        return;
                    seen.insert(part.data());
                    pending.append(part);
                    if (base->parent() == second)
                        ++linked;
                });
            }
            return linked;
        };
        const int linkedBefore = linkedParts();
        ASSERT_GT(linkedBefore, 0);
        QTest::mouseClick(&preview, Qt::LeftButton);
        ASSERT_TRUE(preview.isPaused());
        hub->setDefaultStrokes(defaultStrokesWithATemplate());
        EXPECT_EQ(linkedParts(), linkedBefore) << "strokes the test holds were taken apart";
        second->dispose();
        QTest::mouseClick(&preview, Qt::LeftButton);
        ASSERT_TRUE(preview.isPaused());
    }
    EXPECT_EQ(GraphicsData::liveCount(), start) << "the preview went with its paused strokes alive";
    hub->setDefaultStrokes(hubStrokes);
}

TEST(OneStyleBack, PaintsThreePiecesAndKeepsItsLookForUnknownStyles)
{
    OneStyleBack back;
    back.resize(120, 16);
    const QImage a = back.grab().toImage();
    a.save(testArtifactPath(QStringLiteral("frame-widgets"), QStringLiteral("scale_a.png")));
    const QImage left(QStringLiteral(":/one/resources/styles/one/scale_a_back_l.png"));
    ASSERT_FALSE(left.isNull());
    const QImage middle(QStringLiteral(":/one/resources/styles/one/scale_a_back_m.png"));
    // The middle of the widget shows the middle piece, stretched.
    EXPECT_EQ(a.pixelColor(60, 8), middle.pixelColor(middle.width() / 2, 8));
    EXPECT_EQ(a.pixelColor(4, 8), left.pixelColor(4, 8)); // inside the left cap

    back.setScaleStyle(2);
    EXPECT_EQ(back.scaleStyle(), 0);
    EXPECT_EQ(back.grab().toImage(), a);
    back.setScaleStyle(1);
    EXPECT_NE(back.grab().toImage().pixelColor(60, 8), a.pixelColor(60, 8));
}

} // namespace
