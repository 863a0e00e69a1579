// The transform frame through the main window: the Transform action puts it on the selection,
// a drag through the window system previews, Enter commits one step, undo and redo move the
// form back and forth, and Escape takes a pending change back, then removes the frame, then
// the selection. The Preview dock holds the preview panel.

#include "app/MainWindow.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "panels/PreviewForm.h"
#include "project/TransformControlData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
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
