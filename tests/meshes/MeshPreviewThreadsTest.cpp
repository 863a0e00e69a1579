#include "MeshOutputFixtures.h"

#include "tests/support/RenderAnnouncements.h"

#include "model/DocumentGuard.h"
#include "strokes/PreviewProcessor.h"
#include "strokes/vStrokesProcessor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace MeshPreviewThreadsTestFile {

using namespace MeshOutput;

// The preview paints the mesh's strokes while the render thread renders them again and the GUI
// thread edits the template between passes. Under ThreadSanitizer this shows any access that the
// document guard does not order; in a plain build it must finish with pictures and passes.
TEST(MeshPreviewThreads, PreviewRenderAndEditsShareTheDocument)
{
    InstalledDocument document(QSizeF(60, 60), 72);
    Mesh mesh(QRectF(0, 0, 170, 170));
    QImage ramp(170, 170, QImage::Format_RGB32);
    for (int x = 0; x < ramp.width(); ++x)
        for (int y = 0; y < ramp.height(); ++y)
            ramp.setPixel(x, y, qRgb(60 + x / 2, 60 + x / 2, 60 + x / 2));
    mesh.m().setSourcePicture(PictData::create(ramp, 1.0, 1.0));
    const vxGraphics linear = mesh.add(LinearStrokesTemplateData::create());
    LinearStrokesTemplateData::of(linear)->interval = 3.0 * LinearStrokesTemplateData::PointsPerMm;
    DocumentData::model(document.canvas.doc).as<GraphicsGroupData>()->appendChild(mesh.handle);

    RenderAnnouncements heard;
    int pictures = 0;
    {
        vStrokesProcessor render;
        render.start();
        PreviewProcessor preview;
        QObject::connect(&preview, &PreviewProcessor::updatePreview, &heard.receiver,
                         [&pictures](const QImage &) { ++pictures; });
        for (int round = 0; round < 12; ++round) {
            render.onStartRendering(false);
            preview.start();
            QTest::qWait(2);
            {
                // An edit as the property panels make it: under an edit hold of the tree.
                DocumentGuard::Hold edit;
                auto *t = LinearStrokesTemplateData::of(linear);
                t->base_width = 0.1 + 0.05 * (round % 4);
                t->invalidate(4);
            }
        }
        render.onStartRendering(false);
        ASSERT_TRUE(heard.waitForPasses(1));
        ASSERT_TRUE(preview.wait(60000));
        preview.start();
        ASSERT_TRUE(preview.wait(60000));
        QTest::qWait(5);
    }
    EXPECT_GT(pictures, 0);
    DocumentGuard::Hold read(DocumentGuard::Read);
    EXPECT_GT(StrokesTemplateData::fromHandle(linear)->strokesCount(), 5);
    EXPECT_FALSE(vEnvironment::instance()->previewPainting());
}

} // namespace MeshPreviewThreadsTestFile
