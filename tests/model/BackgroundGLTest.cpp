/*
 * Paints a background item into an off-screen framebuffer and checks the colours of single pixels
 * read back from it. Both tests go through one helper, which clears the framebuffer, paints, reads
 * the picture and saves it as an artifact. The first test runs with no canvas link and expects one
 * colour over the item's whole area; the second links a document and expects the page in its own
 * colour with the other around it. The GL context has to be created before anything is drawn.
 */
#include "DocumentLink.h"
#include "model/BackgroundData.h"
#include "model/PictData.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QOpenGLPaintDevice>
#include <QPainter>

namespace {

const QSize framebufferSize(200, 150);
// Both colours differ from each other and from the white of a cleared framebuffer, so a pixel
// tells which of the three it holds.
const QColor outside(60, 70, 80);
const QColor paper(250, 240, 200);

// Draws the background as the canvas does: through a painter on the framebuffer whose transform
// maps points to pixels.
QImage drawn(GlTestContext &gl, const vxGraphics &background, const QTransform &pointsToPixels,
             int devicePixelRatio, const QString &artifact)
{
    gl.makeCurrent();
    gl.clear();
    {
        // The inner scope ends the painter, then its device, before the pixels are read: drawing
        // the painter still holds back would be missing from the picture.
        QOpenGLPaintDevice device(framebufferSize);
        QPainter painter(&device);
        painter.setTransform(pointsToPixels);
        DrawContext context;
        context.painter = &painter;
        // The ratio reaches the item only through the context; the painter's transform is not
        // scaled by it.
        context.devicePixelRatio = devicePixelRatio;
        background.as<GraphicsBaseData>()->draw(context);
    }
    glFinish();
    const QImage image = gl.read();
    image.save(testArtifactPath(QStringLiteral("model"), artifact));
    return image;
}

// Disposes the tree on leaving the scope, also when a failed ASSERT returns early.
struct Disposer
{
    vxGraphics root;
    ~Disposer() { root->dispose(); }
};

} // namespace

TEST(BackgroundGL, WithoutADocumentTheWholeAreaHasTheOutsideColour)
{
    GlTestContext gl;
    ASSERT_TRUE(gl.create(framebufferSize)) << qPrintable(gl.error());
    ASSERT_EQ(vEnvironment::instance()->canvasLink(), nullptr);

    const vxGraphics everywhere =
        BackgroundData::create(QRectF(-10000, -10000, 20000, 20000), outside);
    const QImage full =
        drawn(gl, everywhere, QTransform(), 1, QStringLiteral("background-all.png"));
    for (const QPoint &p :
         {QPoint(0, 0), QPoint(199, 0), QPoint(100, 75), QPoint(0, 149), QPoint(199, 149)})
        EXPECT_EQ(full.pixel(p), outside.rgb()) << p.x() << "," << p.y();

    // A small area, two pixels a point: (20, 10, 50, 40) covers pixels 40..139 by 20..99.
    const vxGraphics small = BackgroundData::create(QRectF(20, 10, 50, 40), outside);
    const QImage part =
        drawn(gl, small, QTransform::fromScale(2, 2), 1, QStringLiteral("background-area.png"));
    // Samples keep off the edges: 41 is one pixel inside the first column, 40, and 141 is two past
    // the last, 139.
    EXPECT_EQ(part.pixel(41, 21), outside.rgb());
    EXPECT_EQ(part.pixel(138, 98), outside.rgb());
    EXPECT_EQ(part.pixel(38, 50), qRgb(255, 255, 255));
    EXPECT_EQ(part.pixel(141, 50), qRgb(255, 255, 255));
    EXPECT_EQ(part.pixel(90, 18), qRgb(255, 255, 255));
    EXPECT_EQ(part.pixel(90, 101), qRgb(255, 255, 255));
}

TEST(BackgroundGL, WithADocumentThePageHasThePageColourAndTheRingTheOutsideColour)
{
    GlTestContext gl;
    ASSERT_TRUE(gl.create(framebufferSize)) << qPrintable(gl.error());
    const vxGraphics document = DocumentData::create(QSizeF(30, 20), 72);
    Disposer disposer{document};
    const QRectF page = DocumentData::docPict(document).as<GraphicsBaseData>()->boundingRect();
    ASSERT_FALSE(page.isEmpty());
    // Declared after the disposer, so it is destroyed first and the document is still there when
    // the link goes.
    DocumentLink link(document);

    const vxGraphics background =
        BackgroundData::create(QRectF(-10000, -10000, 20000, 20000), outside);
    background.as<BackgroundData>()->setColor(paper);

    struct Case
    {
        QTransform pointsToPixels;
        int ratio;
        const char *artifact;
    };
    const Case cases[] = {
        {QTransform::fromTranslate(20, 15), 1, "background-page.png"},
        // The canvas's device pixel ratio scales the points once more.
        {QTransform(), 2, "background-page-ratio2.png"},
    };
    for (const Case &c : cases) {
        const QImage image =
            drawn(gl, background, c.pointsToPixels, c.ratio, QString::fromLatin1(c.artifact));
        // QTransform applies the left factor first: points are scaled by the ratio, then moved.
        const QTransform toPixels = QTransform::fromScale(c.ratio, c.ratio) * c.pointsToPixels;
        // Rounds outwards to whole pixels, so a border pixel may be covered only in part; the
        // samples below avoid it.
        const QRect pixels = toPixels.mapRect(page).toAlignedRect();
        // Inside the page, one pixel in from each edge, and its middle.
        const QPoint inside[] = {pixels.topLeft() + QPoint(1, 1),
                                 QPoint(pixels.right() - 1, pixels.bottom() - 1), pixels.center()};
        for (const QPoint &p : inside) {
            ASSERT_TRUE(image.rect().contains(p));
            EXPECT_EQ(image.pixel(p), paper.rgb()) << c.artifact << " " << p.x() << "," << p.y();
        }
        // The ring: beside each edge of the page and in the framebuffer's corners.
        const QPoint around[] = {QPoint(pixels.left() - 2, pixels.center().y()),
                                 QPoint(pixels.right() + 2, pixels.center().y()),
                                 QPoint(pixels.center().x(), pixels.bottom() + 2),
                                 QPoint(199, 149)};
        for (const QPoint &p : around) {
            // A page that starts at the framebuffer's edge has no ring on that side to sample.
            if (!image.rect().contains(p))
                continue;
            EXPECT_EQ(image.pixel(p), outside.rgb()) << c.artifact << " " << p.x() << "," << p.y();
        }
        // The corner (0, 0) belongs to the ring only when there is room above the page.
        if (pixels.top() >= 2) {
            EXPECT_EQ(image.pixel(pixels.center().x(), pixels.top() - 2), outside.rgb());
            EXPECT_EQ(image.pixel(0, 0), outside.rgb());
        }
    }
}
