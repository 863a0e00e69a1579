// The transform frame through the main window: the Transform action puts it on the selection,
// a drag through the window system previews, Enter commits one step, undo and redo move the
// form back and forth, and Escape takes a pending change back, then removes the frame, then
// the selection. The Preview dock holds the preview panel.

#include "app/MainWindow.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/PreviewedEdits.h"
#include "model/vEnvironment.h"
#include "panels/PreviewForm.h"
#include "project/TransformControlData.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/SourceImageState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>
#include <QUndoStack>
#include <QWindow>

#include <memory>

namespace {

constexpr int FrameControl = 0x1001003;

struct TransformWindow : ::testing::Test
{
    void SetUp() override
    {
        QSettings("tessarin_config", "project_config").clear();
        QSettings("tessarin_config", QString()).clear();
        window = std::make_unique<MainWindow>();
        window->resize(1200, 900);
        window->move(0, 0);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        emit vEnvironment::instance()->showWorkspaceRequest();
        canvas = window->findChild<vGLWidget *>();
        ASSERT_NE(canvas, nullptr);
        document = DocumentData::create(QSizeF(150, 110), 72);
        canvas->setDocument(document);
        canvas->setViewTransform(QTransform(1, 0, 0, 1, 20, 20));
        form = FreeMeshData::create(QRectF(100, 100, 200, 100));
        form->caption = QStringLiteral("Form");
        form.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        {
            DocumentGuard::Hold hold;
            DocumentData::model(document).as<GraphicsBaseData>()->appendChild(form);
        }
        canvas->validateObjects();
        canvas->selectObjects({form}, true);
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get(), 2000))
            QApplication::setActiveWindow(window.get());
        canvas->setFocus();
    }
    void TearDown() override
    {
        window.reset();
        QSettings("tessarin_config", "project_config").clear();
        QSettings("tessarin_config", QString()).clear();
    }

    QAction *action(const char *name) const
    {
        return window->findChild<QAction *>(QLatin1String(name));
    }
    TransformControlData *frame() const
    {
        const QList<TGraphicsBase> list = canvas->controlsOfType(FrameControl);
        return list.isEmpty() ? nullptr : TransformControlData::of(list.first());
    }
    // A scene point in the main window's coordinates, for input through the window system.
    QPoint at(const QPointF &scene) const
    {
        return canvas->mapTo(window.get(), canvas->viewTransform().map(scene).toPoint());
    }
    QWindow *handle() const { return window->windowHandle(); }
    void dragBy(const QPointF &from, const QPoint &by)
    {
        const QPoint start = at(from);
        QTest::mouseMove(handle(), start);
        QTest::mousePress(handle(), Qt::LeftButton, {}, start);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(handle(), start + by * i / 4);
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, start + by);
    }
    QRectF bounds() const
    {
        auto *base = form.as<GraphicsBaseData>();
        return base->transformUpTo(vxGraphics()).mapRect(base->boundingRect());
    }
    QList<vxGraphics> selected() const
    {
        QList<vxGraphics> list;
        for (const vxGraphics &o :
             canvas->selectionGroup(false).as<GraphicsGroupData>()->childList())
            list.append(o);
        return list;
    }

    std::unique_ptr<MainWindow> window;
    vGLWidget *canvas = nullptr;
    vxGraphics document;
    vxGraphics form;
};

} // namespace

TEST_F(TransformWindow, EnterCommitsOneStepThatUndoesAndRedoes)
{
    QAction *transform = action("actionTransform");
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    transform->trigger();
    ASSERT_NE(frame(), nullptr);

    dragBy({300, 150}, QPoint(50, 0));
    ASSERT_TRUE(frame()->hasPendingTransform());
    EXPECT_NEAR(bounds().right(), 350, 1e-9);

    QTest::keyClick(canvas, Qt::Key_Return);
    EXPECT_EQ(frame(), nullptr) << "Enter applies and removes the frame";
    QUndoStack *stack = canvas->undoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("scale 'form'"));
    EXPECT_NEAR(bounds().left(), 100, 1);
    EXPECT_NEAR(bounds().right(), 350, 1);
    canvas->undo();
    EXPECT_NEAR(bounds().right(), 300, 1e-9);
    canvas->redo();
    EXPECT_NEAR(bounds().right(), 350, 1);
}

// Strokes below an object.
int strokesBelow(const vxGraphics &object)
{
    if (isCurve(object))
        return 1;
    int count = 0;
    if (auto *group = groupOf(object)) {
        for (const vxGraphics &child : group->childList())
            count += strokesBelow(child);
    }
    return count;
}

// The render passes the window asks for after a committed frame, its undo and its redo give the
// form its strokes again each time, also when the undo comes right after the commit. Each timing
// starts from a window of its own.
struct TransformWindowPasses : TransformWindow, ::testing::WithParamInterface<bool>
{
};

TEST_P(TransformWindowPasses, PassesAfterTheCommitItsUndoAndRedoDrawTheStrokes)
{
    vEnvironment *hub = vEnvironment::instance();
    int passes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(hub, &vEnvironment::renderingFinished, [&passes] { ++passes; });
    // Passes that end until none has ended for a while: the strokes then drawn.
    const auto settledStrokes = [&] {
        int seen = passes;
        QElapsedTimer quiet;
        quiet.start();
        QElapsedTimer total;
        total.start();
        while (quiet.elapsed() < 1500 && total.elapsed() < 30000) {
            QTest::qWait(20);
            if (passes != seen) {
                seen = passes;
                quiet.restart();
            }
        }
        return strokesBelow(form);
    };
    // Dark pixels the canvas shows in a band of the form's upper half, and the columns they span.
    const auto drawnSpan = [&] {
        const QImage shot = canvas->grabFramebuffer();
        const QTransform view = canvas->viewTransform();
        const int top = qRound(view.map(QPointF(0, 112)).y());
        const int bottom = qRound(view.map(QPointF(0, 138)).y());
        const QRect page =
            view.mapRect(document.as<GraphicsBaseData>()->boundingRect()).toRect() & shot.rect();
        int left = -1;
        int right = -1;
        for (int x = page.left() + 2; x < page.right() - 2; ++x) {
            for (int y = top; y <= bottom; ++y) {
                const QRgb p = shot.pixel(x, y);
                const int high = qMax(qRed(p), qMax(qGreen(p), qBlue(p)));
                const int low = qMin(qRed(p), qMin(qGreen(p), qBlue(p)));
                // Grey strokes on the white page; the selection's light blue outline is none.
                if (high < 200 && high - low < 25) {
                    if (left < 0)
                        left = x;
                    right = x;
                    break;
                }
            }
        }
        // Back in scene units.
        return std::make_pair(view.inverted().map(QPointF(left, 0)).x(),
                              view.inverted().map(QPointF(right, 0)).x());
    };
    // As a project read from a file has it: the section's own grey picture, lines 1 mm apart.
    // The picture is not shown: the grey strokes are told from the white page.
    const SourceImageState hidden(false, 0.9);
    {
        DocumentGuard::Hold hold;
        QImage grey(425, 312, QImage::Format_RGB32);
        grey.fill(qRgb(100, 100, 100));
        LrSectionData::setSourcePict(DocumentData::model(document),
                                     PictData::create(grey, 1.0, 1.0));
        const vxGraphics lines = groupOf(form)->childList().first();
        lines->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 1.0);
        lines->setDoubleProperty(LinearStrokesTemplateData::AngleId, 0.0);
    }
    emit hub->startRender();
    ASSERT_GT(settledStrokes(), 10);
    const auto atStart = drawnSpan();
    ASSERT_NEAR(atStart.first, 100, 2);
    ASSERT_NEAR(atStart.second, 300, 2);

    {
        const bool undoAtOnce = GetParam();
        SCOPED_TRACE(undoAtOnce ? "undo right after the commit" : "undo after its pass");
        canvas->selectObjects({form}, true);
        action("actionTransform")->trigger();
        ASSERT_NE(frame(), nullptr);
        dragBy({300, 150}, QPoint(50, 0));
        QTest::keyClick(canvas, Qt::Key_Return);
        EXPECT_NEAR(bounds().right(), 350, 1);
        if (undoAtOnce)
            QTest::qWait(150); // the window's render request is on its way or running
        else
            EXPECT_GT(settledStrokes(), 10) << "after the commit";
        canvas->undo();
        EXPECT_NEAR(bounds().right(), 300, 1e-9);
        EXPECT_GT(settledStrokes(), 10) << "after the undo";
        const auto shown = drawnSpan();
        EXPECT_NEAR(shown.first, 100, 2) << "the canvas shows the strokes after the undo";
        EXPECT_NEAR(shown.second, 300, 2) << "the canvas shows the strokes after the undo";
        canvas->redo();
        EXPECT_NEAR(bounds().right(), 350, 1);
        EXPECT_GT(settledStrokes(), 10) << "after the redo";
    }
    QObject::disconnect(counting);
}

INSTANTIATE_TEST_SUITE_P(UndoTimings, TransformWindowPasses, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "UndoRightAfterTheCommit"
                                                           : "UndoAfterItsPass");
                         });

TEST_F(TransformWindow, EscapeCancelsThenRemovesTheFrameThenTheSelection)
{
    action("actionTransform")->trigger();
    ASSERT_NE(frame(), nullptr);
    const QTransform start = form.as<GraphicsBaseData>()->transform();
    dragBy({150, 130}, QPoint(40, 10));
    ASSERT_TRUE(frame()->hasPendingTransform());

    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_EQ(form.as<GraphicsBaseData>()->transform(), start);
    ASSERT_NE(frame(), nullptr) << "the frame stays";
    EXPECT_FALSE(frame()->hasPendingTransform());
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_EQ(frame(), nullptr);
    EXPECT_EQ(selected().size(), 1);
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(canvas->undoStack()->count(), 0);
}

TEST_F(TransformWindow, ThePreviewDockHoldsThePreviewPanel)
{
    auto *dock = window->findChild<QDockWidget *>(QStringLiteral("preview"));
    ASSERT_NE(dock, nullptr);
    EXPECT_NE(qobject_cast<PreviewForm *>(dock->widget()), nullptr);
}

// A frame committed and removed while the pointer still rests on it is gone for good: it no
// longer answers the selection changes that commit the next frame. Were it still listening, it
// would save the next frame's preview as the objects' starting transforms before that frame
// put them back, and the commit would apply the change twice.
TEST_F(TransformWindow, AFrameRemovedUnderThePointerLeavesTheNextFrameAlone)
{
    QAction *transform = action("actionTransform");
    transform->trigger();
    dragBy({300, 150}, QPoint(50, 0));
    QTest::keyClick(canvas, Qt::Key_Return);
    ASSERT_EQ(frame(), nullptr);
    ASSERT_NEAR(bounds().right(), 350, 1);

    transform->trigger();
    ASSERT_NE(frame(), nullptr);
    dragBy({350, 150}, QPoint(50, 0));
    ASSERT_TRUE(frame()->hasPendingTransform());
    EXPECT_NEAR(bounds().right(), 400, 1);
    // A selection change commits the pending change.
    canvas->selectObjects({form}, true);
    QUndoStack *stack = canvas->undoStack();
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->text(1), QStringLiteral("scale 'form'"));
    EXPECT_NEAR(bounds().left(), 100, 1);
    EXPECT_NEAR(bounds().right(), 400, 1);
    canvas->undo();
    EXPECT_NEAR(bounds().right(), 350, 1);
    canvas->undo();
    EXPECT_NEAR(bounds().right(), 300, 1e-9);
    EXPECT_FALSE(hasPreviewedEdit());
}

// A pass asked for before a frame drag began waits for the document while the drag holds it;
// once the drag lets go, the change is still only previewed. Were the pass to run then, it would
// bake the preview into the form's geometry, and the commit would apply the change a second
// time. The order is forced: the pass is armed while the document is held, and the preview is
// made under the same hold.
TEST_F(TransformWindow, APassArmedBeforeTheDragWaitsForTheCommit)
{
    vEnvironment *hub = vEnvironment::instance();
    {
        DocumentGuard::Hold hold;
        QImage grey(425, 312, QImage::Format_RGB32);
        grey.fill(qRgb(100, 100, 100));
        LrSectionData::setSourcePict(DocumentData::model(document),
                                     PictData::create(grey, 1.0, 1.0));
    }
    int passes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(hub, &vEnvironment::renderingFinished, [&passes] { ++passes; });
    const auto passEnds = [&](int waitMs) {
        const int seen = passes;
        QElapsedTimer timer;
        timer.start();
        while (passes == seen && timer.elapsed() < waitMs)
            QTest::qWait(10);
        return passes != seen;
    };
    action("actionTransform")->trigger();
    ASSERT_NE(frame(), nullptr);
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        // Whatever an earlier pass drew, the armed one has the form to generate.
        StrokesGroupData::fromHandle(form)->invalidate(Invalidation::BaseLevel);
        emit hub->startRender();
        dragBy({300, 150}, QPoint(50, 0));
        ASSERT_TRUE(frame()->hasPendingTransform());
    }
    EXPECT_FALSE(passEnds(4000)) << "no pass while the change is previewed";
    EXPECT_FALSE(form.as<GraphicsBaseData>()->transform().isIdentity())
        << "the preview is still the form's transform, not baked into its geometry";

    QTest::keyClick(canvas, Qt::Key_Return);
    EXPECT_TRUE(passEnds(30000)) << "the waiting pass runs after the commit";
    EXPECT_NEAR(bounds().left(), 100, 1);
    EXPECT_NEAR(bounds().right(), 350, 1);
    canvas->undo();
    EXPECT_NEAR(bounds().right(), 300, 1e-9);
    QObject::disconnect(counting);
}
