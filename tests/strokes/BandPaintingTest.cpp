// A page painted into a picture in horizontal bands on several threads against the same page
// painted by one painter: equal, but for antialiasing rounding on the rows where bands meet.

#include "DrawingFixtures.h"
#include "tests/support/TestArtifacts.h"

#include "meshes/FreeMeshData.h"
#include "model/BandPainting.h"
#include "model/ExportContext.h"
#include "model/PictData.h"
#include "model/WorkerThreads.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace BandPaintingTestFile {

namespace {

struct Threads
{
    explicit Threads(int n) { WorkerThreads::setCount(n); }
    ~Threads() { WorkerThreads::setCount(0); }
};

// Strokes across the page at 45° in both directions, so that every band edge is crossed at a
// slant. Filled: rendered strokes, each with a width function and no outline pen. Hairlines:
// strokes without width, drawn with a one-pixel pen. Outlined: widths with a one-pixel pen
// round them; translucent: widths filled with a half-transparent brush. Each stroke reaches
// several bands, whose painters share its outline.
struct DiagonalPage
{
    enum Kind { Filled, Hairlines, Outlined, Translucent };
    explicit DiagonalPage(Kind kind)
    {
        QVector<vxGraphics> strokes;
        for (int k = -20; k < 40; ++k) {
            const double x = k * 9.0;
            const double widths[2] = {0.6 + 0.1 * (k % 7), 1.3};
            const QLineF lines[2] = {QLineF(x, 0, x + 300, 300), QLineF(x, 300, x + 300, 0)};
            for (int d = 0; d < 2; ++d) {
                const vxGraphics s = DrawingFixtures::stroke({lines[d].p1(), lines[d].p2()}, false,
                                                             kind == Hairlines ? 0 : widths[d]);
                if (kind == Filled || kind == Translucent)
                    s.as<CurveData>()->setPenColor(Qt::transparent);
                if (kind == Translucent)
                    s.as<CurveData>()->setBrushColor(QColor(0, 0, 60, 200));
                strokes.append(s);
            }
        }
        group.g().appendChild(DrawingFixtures::templateOf(strokes));
    }

    DrawingFixtures::Group group;
};

QImage paintPage(GraphicsBaseData &object, int threads, QPainter::RenderHints hints)
{
    QImage image(333, 521, QImage::Format_ARGB32);
    image.fill(Qt::white);
    paintInBands(object, image, QTransform::fromScale(1.73, 1.73), PaintContext(), threads, hints);
    return image;
}

struct Difference
{
    int largest = 0;
    int pixels = 0;
};

Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int m = std::max(
                {std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                 std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            d.largest = std::max(d.largest, m);
            d.pixels += m > 0 ? 1 : 0;
        }
    }
    return d;
}

int inkedPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

struct BandCase
{
    DiagonalPage::Kind kind;
    bool antialiased;
    // Largest difference to one painter allowed: none for filled shapes, which the rasterizer
    // fills row by row alike whatever the band; one-pixel pens are clipped to each band and
    // their steps may shift by a pixel where they cross a band edge.
    int largest;
    const char *name;
};

TEST(BandPainting, BandsPaintThePictureOfOnePainter)
{
    const BandCase cases[] = {
        {DiagonalPage::Filled, false, 0, "filled"},
        {DiagonalPage::Filled, true, 1, "filled-antialiased"},
        {DiagonalPage::Hairlines, false, 255, "hairlines"},
        {DiagonalPage::Hairlines, true, 255, "hairlines-antialiased"},
        {DiagonalPage::Outlined, true, 255, "outlined-antialiased"},
        {DiagonalPage::Translucent, true, 1, "translucent-antialiased"},
    };
    for (const BandCase &c : cases) {
        SCOPED_TRACE(c.name);
        DiagonalPage page(c.kind);
        const QPainter::RenderHints hints =
            c.antialiased ? QPainter::Antialiasing : QPainter::RenderHints();
        const QImage one = paintPage(page.group.g(), 1, hints);
        ASSERT_GT(inkedPixels(one), one.width() * one.height() / 20);
        for (int threads : {2, 3, 4, 7}) {
            SCOPED_TRACE(threads);
            const QImage bands = paintPage(page.group.g(), threads, hints);
            const Difference d = compare(one, bands);
            EXPECT_LE(d.largest, c.largest);
            // However the pens step, they lose and gain no ink: a few pixels at each crossing
            // of a band edge, out of the thousands they cover.
            EXPECT_LE(d.pixels, inkedPixels(one) / 100) << d.pixels;
            if (threads == 4) {
                one.save(
                    testArtifactPath("strokes", QStringLiteral("bands-one-%1.png").arg(c.name)));
                bands.save(
                    testArtifactPath("strokes", QStringLiteral("bands-four-%1.png").arg(c.name)));
            }
        }
    }
}

// A free mesh paints through its own painter: a rendered linear template over a ramp.
TEST(BandPainting, MeshStrokesInBandsMatchOnePainter)
{
    QImage ramp(120, 180, QImage::Format_RGB32);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(2 * x, 2 * x, 2 * x));
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 120, 180));
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    m->setSourcePicture(PictData::create(ramp, 1.0, 1.0));
    const vxGraphics linear = LinearStrokesTemplateData::create();
    LinearStrokesTemplateData::of(linear)->interval = 2.5;
    LinearStrokesTemplateData::of(linear)->angle = 35.0;
    m->appendChild(linear);
    StrokesRenderContext context;
    context.pixelsPerPoint = 2;
    m->render(context);

    const QImage one = paintPage(*m, 1, QPainter::Antialiasing);
    ASSERT_GT(inkedPixels(one), 1000);
    const QImage bands = paintPage(*m, 4, QPainter::Antialiasing);
    EXPECT_LE(compare(one, bands).largest, 1);
    mesh->dispose();
}

// The PNG export paints in bands on the machine's threads; the file holds the picture one
// painter makes of the page.
TEST(BandPainting, PngExportEqualsOnePainter)
{
    DiagonalPage page(DiagonalPage::Filled);
    const QRectF pageRect(0, 0, 300, 300);
    const int dpi = 150;
    const QString file = testArtifactPath("strokes", QStringLiteral("bands-export.png"));
    {
        Threads four(4);
        ASSERT_TRUE(page.group.g().exportImage(
            file, ExportContext(ExportContext::PNG, false, dpi, pageRect)));
    }
    QImage written(file);
    ASSERT_FALSE(written.isNull());
    written = written.convertToFormat(QImage::Format_ARGB32);

    QImage one(written.size(), QImage::Format_ARGB32);
    one.fill(Qt::white);
    PaintContext context;
    context.ignoreCancel = true;
    paintInBands(page.group.g(), one, QTransform::fromScale(dpi / 72.0, dpi / 72.0), context, 1);
    ASSERT_GT(inkedPixels(one), 1000);
    EXPECT_LE(compare(one, written).largest, 1);
}

} // namespace

} // namespace BandPaintingTestFile
