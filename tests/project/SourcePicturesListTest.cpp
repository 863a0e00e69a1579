// The handler lists the document's source pictures by walking the whole tree, the templates'
// stroke lists included, which the render thread replaces during a pass.
#include "ProjectFixture.h"

#include "model/DocumentGuard.h"
#include "tests/support/PassGate.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

TEST(SourcePicturesList, TheWalkWaitsUntilARunningPassHasPaused)
{
    HandlerFixture f;
    const vxGraphics document = DocumentData::create(QSizeF(60, 40), 72);
    const vxGraphics model = DocumentData::model(document);
    QImage grey(60, 40, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    const vxGraphics picture = PictData::create(grey, 1.0, 1.0);
    Gate gate;
    auto *held = new PassHoldingLinear;
    held->gate = &gate;
    held->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 3.0);
    {
        DocumentGuard::Hold hold;
        LrSectionData::setSourcePict(model, picture);
        const vxGraphics mesh =
            FreeMeshData::create(document.as<GraphicsBaseData>()->boundingRect());
        mesh.as<GraphicsBaseData>()->appendChild(
            vxGraphics(static_cast<StrokesTemplateData *>(held)));
        model.as<GraphicsBaseData>()->appendChild(mesh);
    }
    f.install(document);
    f.handler->doStartRendering(false);
    gate.waitReached();

    // The gate opens once the GUI thread holds the tree, or after a while without it.
    std::atomic<bool> sawHold{false};
    std::thread opener([&] {
        QElapsedTimer waited;
        waited.start();
        while (!DocumentGuard::instance().isHeld() && waited.elapsed() < 3000)
            std::this_thread::yield();
        sawHold = DocumentGuard::instance().isHeld();
        gate.openGate();
    });
    const bool called = QMetaObject::invokeMethod(f.handler.get(), "_update_background_images",
                                                  Qt::DirectConnection);
    opener.join();
    ASSERT_TRUE(called);
    EXPECT_TRUE(sawHold) << "the walk waited for the pass";
    EXPECT_EQ(f.handler->sourcePictures(), QList<TPict>({picture}));

    DocumentGuard::Hold hold;
    held->gate = nullptr;
}
