#pragma once

// A template on the render benchmark's A4 page, rendered by the render thread and drawn by a
// shown canvas, against a QPainter painting of the same mesh: what the kinds' screen tests share.

#include "tests/canvas/CanvasFixture.h"

#include "bench/RenderedA4Mesh.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "strokes/vStrokesProcessor.h"
#include "tests/support/RenderAnnouncements.h"

namespace ScreenAgainstPainter {

// Widget pixels per point: the top left of the page, 280 x 185 points, fills the canvas.
constexpr double ViewScale = 4.0;
const QPoint Offset(10, 10);

struct A4Screen
{
    // `picture`, when given, replaces the photo-like page under the mesh.
    explicit A4Screen(const vxGraphics &templ, const QImage &picture = QImage())
        : canvas(QSize(1140, 760))
    {
        document = DocumentData::create(QSizeF(210, 297), 300);
        // Constant width, thick enough that both rasterisers ink a stroke across whole pixels:
        // hairlines of a pixel or less fall on either side of mid grey by their antialiasing.
        auto *t = StrokesTemplateData::fromHandle(templ);
        t->base_width = 0.25;
        t->multiplier = 0.25;
        if (picture.isNull()) {
            mesh = a4MeshWith({templ});
        } else {
            // The mesh of a4MeshWith over the given picture: the photo-like page it would make
            // first is several seconds of a 2-core machine's time, thrown away.
            mesh = FreeMeshData::create(BenchPage::PageRect);
            FreeMeshData::fromHandle(mesh)->setSourcePicture(
                PictData::create(picture, BenchPage::PixelsWide / BenchPage::PageRect.width(),
                                 BenchPage::PixelsHigh / BenchPage::PageRect.height()));
            FreeMeshData::fromHandle(mesh)->appendChild(templ);
        }
        groupOf(DocumentData::model(document))->appendChild(mesh);
        canvas->setDocument(document);
        canvas->setViewTransform(QTransform(ViewScale, 0, 0, ViewScale, Offset.x(), Offset.y()));
        processor.start();
    }
    ~A4Screen() { processor.stop(); }

    // Dark pixels of a frame inside the page, 2 pixels in from the canvas's edges.
    QImage darkPixels(const QImage &frame) const
    {
        const int ratio = canvas->devicePixelRatio();
        const QRect inside = QRect(QPoint(Offset.x() * ratio, Offset.y() * ratio),
                                   frame.size() - QSize(Offset.x() * ratio, Offset.y() * ratio))
                                 .adjusted(2, 2, -2, -2);
        QImage dark(frame.size(), QImage::Format_Grayscale8);
        dark.fill(0);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                if (qGray(frame.pixel(x, y)) < 128)
                    dark.setPixel(x, y, 255);
            }
        }
        return dark;
    }

    QImage painted(const QSize &size) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const int ratio = canvas->devicePixelRatio();
        painter.setTransform(canvas->viewTransform() * QTransform::fromScale(ratio, ratio));
        PaintContext context;
        context.ignoreCancel = true;
        DocumentGuard::Hold read(DocumentGuard::Read);
        FreeMeshData::fromHandle(mesh)->paint(painter, context);
        return image;
    }

    const SourceImageState hidden{false, 0.9};
    ShownCanvas canvas;
    vxGraphics document;
    vxGraphics mesh;
    RenderAnnouncements heard;
    vStrokesProcessor processor;
};

inline double intersectionOverUnion(const QImage &a, const QImage &b)
{
    qint64 both = 0;
    qint64 either = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool p = qGray(a.pixel(x, y)) > 0;
            const bool q = qGray(b.pixel(x, y)) > 0;
            both += p && q;
            either += p || q;
        }
    }
    return either > 0 ? double(both) / double(either) : 0.0;
}

// Renders the template's page (over `picture` when given), grabs the canvas (saved under `name`) and compares its dark
// pixels with the painter's: at least `minimumInk` pixels inked and IoU >= 0.97. Call it from a
// test body; the IoU is recorded as the test's property "iou".
inline void expectCanvasDrawsWhatThePainterPaints(const vxGraphics &templ, const QString &name,
                                                  qint64 minimumInk = -1,
                                                  const QImage &picture = QImage())
{
    A4Screen screen(templ, picture);
    ASSERT_TRUE(screen.canvas.exposed);
    screen.processor.onStartRendering(false);
    ASSERT_TRUE(screen.heard.waitForPasses(1));
    ASSERT_TRUE(waitFor([&] { return !screen.canvas->isRendering(); }));

    // A page too heavy for one frame comes in parts, a frame each, the event loop running between:
    // the comparison is with the whole drawing, which the frame after the last part shows.
    screen.canvas.grab();
    ASSERT_TRUE(waitFor([&] { return !screen.canvas->isFrameInParts(); }));
    const QImage frame = screen.canvas.grab(name);
    const QImage drawn = screen.darkPixels(frame);
    const QImage reference = screen.darkPixels(screen.painted(frame.size()));
    reference.save(testArtifactPath("canvas", QStringLiteral("%1_painted.png").arg(name)));
    // The strokes are there: by default a good share of the view is inked.
    qint64 inked = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            inked += qGray(drawn.pixel(x, y)) > 0;
    EXPECT_GT(inked, minimumInk >= 0 ? minimumInk : drawn.width() * drawn.height() / 50)
        << name.toStdString();
    const double iou = intersectionOverUnion(drawn, reference);
    ::testing::Test::RecordProperty("iou", QString::number(iou, 'f', 4).toStdString());
    EXPECT_GE(iou, 0.97) << name.toStdString();
}

} // namespace ScreenAgainstPainter
