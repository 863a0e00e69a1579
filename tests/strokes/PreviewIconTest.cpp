// The preview icon of a rendered free mesh: made when asked rather than by every render, and
// painted at its own resolution close to the page painted at full density and shrunk.

#include "tests/support/TestArtifacts.h"

#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A page of crossing lines over a picture with a wave of greys, rendered at two samples a point.
struct IconPage
{
    IconPage()
    {
        QImage image(200, 280, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int grey = int(127.5 + 127.5 * std::sin(x * 0.05 + y * 0.02));
                image.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
        FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        m->setSourcePicture(PictData::create(image, 1.0, 1.0));
        for (double angle : {0.0, 90.0}) {
            const vxGraphics linear = LinearStrokesTemplateData::create();
            LinearStrokesTemplateData::of(linear)->interval = 2.0;
            LinearStrokesTemplateData::of(linear)->angle = angle;
            m->appendChild(linear);
        }
        StrokesRenderContext context;
        context.pixelsPerPoint = 2;
        m->render(context);
    }
    ~IconPage() { mesh->dispose(); }
    FreeMeshData *m() const { return FreeMeshData::fromHandle(mesh); }

    vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 200, 280));
};

QImage onWhite(const QImage &image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

TEST(PreviewIcon, ARenderLeavesTheIconToWhoeverAsks)
{
    IconPage page;
    EXPECT_FALSE(page.m()->cachedPreviewIcon());
    vxGraphics icon;
    PaintContext ask;
    EXPECT_FALSE(page.m()->previewIcon(icon, ask));
    ask.makeMissingIcon = true;
    ASSERT_TRUE(page.m()->previewIcon(icon, ask));
    EXPECT_EQ(page.m()->cachedPreviewIcon(), icon);
    // A new render drops it again.
    page.m()->invalidate(32);
    StrokesRenderContext context;
    context.pixelsPerPoint = 2;
    page.m()->render(context);
    EXPECT_FALSE(page.m()->cachedPreviewIcon());
}

// The icon against the page painted at full density four times the icon's size and shrunk to it:
// within two levels in the mean, and no row (such as the joins of outline pieces) far off.
TEST(PreviewIcon, IconIsThePageShrunk)
{
    IconPage page;
    page.m()->makePreviewIcon();
    ASSERT_TRUE(page.m()->cachedPreviewIcon());
    const QImage icon = onWhite(PictData::image(page.m()->cachedPreviewIcon()));
    ASSERT_EQ(icon.size(), previewIconSize(page.m()->boundingRect(), 256));

    const QImage dense = onWhite(page.m()->renderPreview(icon.size() * 4, PaintContext()));
    const QImage reference =
        dense.scaled(icon.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    icon.save(testArtifactPath("strokes", QStringLiteral("icon.png")));
    reference.save(testArtifactPath("strokes", QStringLiteral("icon-reference.png")));

    double total = 0.0;
    double worstRow = 0.0;
    qint64 ink = 0;
    for (int y = 0; y < icon.height(); ++y) {
        double row = 0.0;
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb a = icon.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            row += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
            ink += 255 - qGray(b);
        }
        row /= 3.0 * icon.width();
        worstRow = std::max(worstRow, row);
        total += row;
    }
    const double mean = total / icon.height();
    // The page is not blank: a fifth of full ink at least.
    EXPECT_GT(ink, qint64(icon.width()) * icon.height() * 255 / 5);
    EXPECT_LE(mean, 2.0);
    EXPECT_LE(worstRow, 6.0);
}

} // namespace
