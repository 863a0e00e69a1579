// A rendered free mesh dragged with real input while the render thread runs: the form moves by
// the drag once, the next pass draws its strokes where the pointer left it, and a pass asked for
// during the drag waits for its end.

#include "InputFixture.h"

#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "strokes/vStrokesProcessor.h"
#include "tests/support/RenderAnnouncements.h"

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace MeshDragRenderTestFile {

namespace {

constexpr double Dpi = 150.0;

struct RenderedForm : InputCanvas
{
    RenderedForm() : InputCanvas(QSize(700, 420))
    {
        document = DocumentData::create(QSizeF(110, 60), Dpi);
        model = DocumentData::model(document);
        const QRectF page = document.as<GraphicsBaseData>()->boundingRect();
        QImage grey(int(page.width() * Dpi / 72.0), int(page.height() * Dpi / 72.0),
                    QImage::Format_RGB32);
        grey.fill(qRgb(110, 110, 110));
        LrSectionData::setSourcePict(model, PictData::create(grey, Dpi / 72.0, Dpi / 72.0));
        canvas->setDocument(document);
        canvas->setViewTransform(QTransform(2, 0, 0, 2, 20, 20));
        mesh = addMesh(QRectF(20, 20, 80, 100), QStringLiteral("form"));
        auto *t = static_cast<LinearStrokesTemplateData *>(groupOf(mesh)->childAt(0).data());
        t->setDoubleProperty(LinearStrokesTemplateData::IntervalId, 2.0);
        t->base_width = 1.0;
        t->multiplier = 1.0;
        processor.start();
    }
    ~RenderedForm() { processor.stop(); }

    bool waitForPasses(int passes)
    {
        return heard.waitForPasses(passes) && waitFor([&] { return !canvas->isRendering(); });
    }
    // The leftmost dark pixel of a row through the form, in device pixels, from just inside
    // the page (the grey outside is dark too).
    int leftInk(const QImage &frame) const
    {
        const int ratio = canvas->devicePixelRatio();
        const int y = at({60, 70}).y() * ratio;
        for (int x = at({2, 0}).x() * ratio; x < frame.width(); ++x) {
            if (qGray(frame.pixel(x, y)) < 128)
                return x;
        }
        return -1;
    }

    const SourceImageState hidden{false, 0.9};
    vxGraphics mesh;
    RenderAnnouncements heard;
    vStrokesProcessor processor;
};

} // namespace

TEST(MeshDragRender, TheFormMovesOnceAndItsStrokesFollowThePointer)
{
    RenderedForm page;
    ASSERT_TRUE(page.canvas.exposed);
    page.processor.onStartRendering(false);
    ASSERT_TRUE(page.waitForPasses(1));
    const int before = page.leftInk(page.canvas.grab(QStringLiteral("mesh_drag_before")));
    ASSERT_GT(before, 0);
    const QRectF bounds = InputCanvas::boundsOf(page.mesh);

    const QPoint from = page.at({60, 70});
    page.press(from);
    page.move(from + QPoint(10, 0));
    page.move(from + QPoint(30, 0));
    // A pass asked for in the middle of the drag waits for its end: baked now, the move so far
    // would be applied again by the drag's undo step.
    page.processor.onStartRendering(false);
    page.move(from + QPoint(45, 0));
    page.move(from + QPoint(60, 0));
    page.release(from + QPoint(60, 0));
    ASSERT_TRUE(page.waitForPasses(2));

    const QRectF moved = InputCanvas::boundsOf(page.mesh);
    EXPECT_NEAR(moved.left() - bounds.left(), 30.0, 1e-6);
    EXPECT_NEAR(moved.top(), bounds.top(), 1e-6);
    ASSERT_EQ(page.canvas->undoStack()->count(), 1);
    EXPECT_EQ(page.canvas->undoStack()->text(0), QStringLiteral("translate 'form'"));

    const int after = page.leftInk(page.canvas.grab(QStringLiteral("mesh_drag_after")));
    EXPECT_NEAR(after - before, 60 * page.canvas->devicePixelRatio(), 1.0);

    page.canvas->undo();
    EXPECT_NEAR(InputCanvas::boundsOf(page.mesh).left(), bounds.left(), 1e-6);
}

} // namespace MeshDragRenderTestFile
