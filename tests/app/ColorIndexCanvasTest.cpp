/*
 * Drives the dialog through a canvas that is on show, handing it neither selection nor layer
 * directly. The scene hangs a section with picture, mesh and template under the canvas model and
 * makes the section active. A selection is made before the dialog that has to see it is built, and
 * Start is read at once. A started run is followed into the section's children and the undo stack,
 * then back by undo.
 */
#include "app/ColorIndexDialog.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/canvas/CanvasFixture.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>

// The dialog as the main window opens it: over the selection and active layer of the hub's real
// canvas, with the layer entering the document as one undo step.

namespace {

struct CanvasScene
{
    CanvasScene()
    {
        // Red steps by 4 and green by 8, so all 2048 pixels differ: too many colours for palette
        // mode, which the first test expects to be off.
        QImage image(64, 32, QImage::Format_RGB32);
        for (int x = 0; x < 64; ++x) {
            for (int y = 0; y < 32; ++y)
                image.setPixel(x, y, qRgb(x * 4, y * 8, (x * 4 + y) & 0xff));
        }
        LrSectionData::setSourcePict(section, PictData::create(image, 1, 1));
        groupOf(mesh)->appendChild(LinearStrokesTemplateData::create());
        groupOf(section)->appendChild(mesh);
        groupOf(canvas->model())->appendChild(section);
        canvas->setActiveLayer(section);
    }

    ShownCanvas canvas;
    vxGraphics section = LrSectionData::create();
    vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 64, 32));
};

QPushButton *startOf(ColorIndexDialog &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("startButton"));
}

TEST(ColorIndexCanvasTest, SelectedMeshBecomesOneUndoStep)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    CanvasScene scene;
    ASSERT_TRUE(scene.canvas.exposed);
    scene.canvas->setSelected(scene.mesh, true, false);

    ColorIndexDialog dialog(nullptr);
    ASSERT_TRUE(startOf(dialog)->isEnabled());
    EXPECT_FALSE(dialog.isPaletteMode());
    dialog.findChild<QSpinBox *>(QStringLiteral("colorEdit"))->setValue(3);
    vGLWidget *canvas = scene.canvas.get();
    const int stepsBefore = canvas->undoStack()->count();
    QTest::mouseClick(startOf(dialog), Qt::LeftButton);

    auto *section = groupOf(scene.section);
    ASSERT_EQ(section->childCount(), 2);
    // Child 0 is still the original mesh.
    const vxGraphics layer = section->childAt(1);
    EXPECT_EQ(groupOf(layer)->childCount(), 3);
    EXPECT_EQ(canvas->undoStack()->count(), stepsBefore + 1);
    // Step indexes start at 0, so the old count is the index of the new step.
    EXPECT_EQ(canvas->undoStack()->text(stepsBefore), QStringLiteral("index image"));
    EXPECT_TRUE(canvas->isModified());

    canvas->undo();
    EXPECT_EQ(section->childCount(), 1);
    EXPECT_EQ(section->childAt(0), scene.mesh);
}

TEST(ColorIndexCanvasTest, NothingSelectedDisablesStart)
{
    CanvasScene scene;
    ColorIndexDialog dialog(nullptr);
    EXPECT_FALSE(startOf(dialog)->isEnabled());
    scene.canvas->setSelected(scene.section, true, false);
    // A fresh dialog for the new selection: a section is no mesh.
    ColorIndexDialog onSection(nullptr);
    EXPECT_FALSE(startOf(onSection)->isEnabled());
}

} // namespace
