/*
 * Builds the real main window with a document of two forms, puts a gather panel on its canvas and
 * works the two against each other. Selection goes from the canvas to the panel, while clicks and
 * slider moves go from the panel to the selected form, and the tests check both ends. The window,
 * the shared environment and the stored project settings are common state, so the fixture clears
 * the settings before and after each test. The panel is built last, once the canvas has its
 * document and the environment its model.
 */
#include "canvas/GatherWidget.h"
#include "app/MainWindow.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/vEnvironment.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <memory>

// The gather options panel beside the real window's canvas: it follows the canvas's selection
// and writes the selected form's gathers.

namespace {

struct GatherWidgetFixture : ::testing::Test
{
    void SetUp() override
    {
        QSettings("tessarin_config", "project_config").clear();
        window = std::make_unique<MainWindow>();
        view = window->findChild<vGLWidget *>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        document = DocumentData::create(QSizeF(200, 200), 72);
        model = DocumentData::model(document);
        {
            // Both forms are built under one hold, which ends with this block, before the canvas
            // gets the document.
            DocumentGuard::Hold hold;
            for (const QRectF &rect : {QRectF(0, 0, 60, 60), QRectF(80, 0, 60, 60)}) {
                const vxGraphics mesh = FreeMeshData::create(rect);
                // Two overlapping templates give the gathers something to cut.
                mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
                mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
                model.as<GraphicsBaseData>()->appendChild(mesh);
                // The order of creation is the index the tests use: forms[0] spans x 0 to 60 and
                // forms[1] x 80 to 140, so they do not overlap.
                forms << mesh;
            }
        }
        view->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
        panel = std::make_unique<GatherWidget>(view);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void TearDown() override
    {
        // The panel was given the window's canvas, so it goes before the window does. The modified
        // flag is cleared while the canvas still exists.
        panel.reset();
        view->setModified(false);
        window.reset();
        QSettings("tessarin_config", "project_config").clear();
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<GatherWidget> panel;
    vGLWidget *view = nullptr;
    vxGraphics document, model;
    QVector<vxGraphics> forms;
};

TEST_F(GatherWidgetFixture, FollowsTheSelectionAndWritesTheForm)
{
    EXPECT_FALSE(panel->mesh());
    EXPECT_FALSE(panel->gatherSwitcher->isChecked());
    EXPECT_FALSE(panel->quality->isEnabled());

    view->selectObjects({forms[0]}, true);
    EXPECT_EQ(panel->mesh(), forms[0]);
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);
    QSignalSpy gathers(vEnvironment::instance(), &vEnvironment::objectGatherChanged);
    QTest::mouseClick(panel->gatherSwitcher, Qt::LeftButton);
    EXPECT_TRUE(FreeMeshData::gathersEnabled(forms[0]));
    EXPECT_TRUE(panel->quality->isEnabled());
    EXPECT_TRUE(panel->mode->isEnabled());
    EXPECT_EQ(gathers.count(), 1);
    EXPECT_GE(renders.count(), 1);
    EXPECT_TRUE(view->isModified());
    // The switch marks the document modified but leaves no step on the undo stack.
    EXPECT_EQ(view->undoStack()->count(), 0);

    // The combo box holds an index and the form a quality value: index 2 is written as 6.
    panel->quality->setCurrentIndex(2);
    EXPECT_EQ(FreeMeshData::gatherQuality(forms[0]), 6);

    // A slider drag rebuilds once, after the delay, with the last value.
    panel->mode->setValue(3);
    // QSlider emits sliderMoved only while its handle is held down, so setValue alone would not
    // look like a drag.
    emit panel->mode->sliderMoved(3);
    EXPECT_EQ(FreeMeshData::gatherMode(forms[0]), 0);
    // Ten times the delay is only the upper limit; the wait ends as soon as the form has the
    // value.
    EXPECT_TRUE(QTest::qWaitFor([this] { return FreeMeshData::gatherMode(forms[0]) == 3; },
                                GatherWidget::modeDelayMs * 10));
    EXPECT_EQ(FreeMeshData::gatherQuality(forms[0]), 6);

    // Another form shows its own state; the first one comes back as it was left.
    view->selectObjects({forms[1]}, true);
    EXPECT_FALSE(panel->gatherSwitcher->isChecked());
    EXPECT_FALSE(panel->mode->isEnabled());
    view->selectObjects({forms[0]}, true);
    EXPECT_TRUE(panel->gatherSwitcher->isChecked());
    EXPECT_EQ(panel->quality->currentIndex(), 2);
    EXPECT_EQ(panel->mode->value(), 3);

    // Off again.
    QTest::mouseClick(panel->gatherSwitcher, Qt::LeftButton);
    EXPECT_FALSE(FreeMeshData::gathersEnabled(forms[0]));
    EXPECT_FALSE(panel->quality->isEnabled());
}

TEST_F(GatherWidgetFixture, WithoutAFormTheSwitchWritesNothing)
{
    // The child of a form is selected, not the form itself, so the panel must not fall back on the
    // parent.
    const vxGraphics strokes = forms[0].as<GraphicsBaseData>()->childAt(0);
    view->selectObjects({strokes}, true);
    EXPECT_FALSE(panel->mesh());
    QTest::mouseClick(panel->gatherSwitcher, Qt::LeftButton);
    EXPECT_FALSE(FreeMeshData::gathersEnabled(forms[0]));
    EXPECT_FALSE(view->isModified());
}

// Mode and quality as a file may hold them, outside the panel's choices: shown clamped, and
// showing them writes nothing back to the form or the document.
TEST_F(GatherWidgetFixture, ValuesOutsideTheChoicesAreShownClampedAndLeftAsTheyAre)
{
    // Mode 9 is shown as 5 and -3 as 0. Quality 7 lies between two choices and is shown at index
    // 2, the index of 6, while 9 and 20 both give index 3.
    const struct
    {
        int mode, quality;
        int shownMode, shownQualityIndex;
    } cases[] = {{9, 20, 5, 3}, {-3, -5, 0, 0}, {4, 7, 4, 2}, {0, 9, 0, 3}};
    auto *mesh = FreeMeshData::fromHandle(forms[0]);
    ASSERT_NE(mesh, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", quality " << c.quality);
        // Selecting the other form first makes the later selection of forms[0] a real change, so
        // that the panel reads the values just written.
        view->selectObjects({forms[1]}, true);
        {
            DocumentGuard::Hold hold;
            mesh->z_mask_enbl = true;
            mesh->z_mask_mode = c.mode;
            mesh->z_mask_quality = c.quality;
        }
        // Cleared after the direct writes, so that a flag found set below can only come from the
        // panel showing the values.
        view->setModified(false);
        view->selectObjects({forms[0]}, true);
        EXPECT_EQ(panel->mode->value(), c.shownMode);
        EXPECT_EQ(panel->quality->currentIndex(), c.shownQualityIndex);
        // Past the panel's delay for slider changes.
        QTest::qWait(GatherWidget::modeDelayMs * 3);
        EXPECT_EQ(FreeMeshData::gatherMode(forms[0]), c.mode);
        EXPECT_EQ(FreeMeshData::gatherQuality(forms[0]), c.quality);
        EXPECT_FALSE(view->isModified());
    }
}

} // namespace
