#include "MeshOutputFixtures.h"

#include "tests/support/TestArtifacts.h"

#include "meshes/CoverageRaster.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

using namespace MeshOutput;

// Named: the files of an executable are compiled together, and a neighbour's anonymous
// namespace would hold the same names.
namespace ThumbnailPages {

// A picture with the changes of tone an engraving shows: light from one side, a dark disc and
// fine stripes.
QImage toneImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            const double disc = std::exp(-((u - 0.55) * (u - 0.55) + (v - 0.4) * (v - 0.4)) * 20);
            const double g = 0.4 + 0.5 * u * (1.0 - v) + 0.3 * disc + 0.1 * std::sin(u * 60.0);
            const int grey = std::max(0, std::min(255, int(g * 255.0)));
            line[x] = qRgb(grey, grey, grey);
        }
    }
    return image;
}

struct TemplateSetting
{
    double intervalMm;
    double angle;
    double baseWidth;
    int cup;
};

// A page of linear templates rendered by the engine over the tone picture.
struct Page
{
    Page(const QSizeF &sizePt, const std::vector<TemplateSetting> &settings)
        : document(QSizeF(sizePt.width() * 25.4 / 72.0, sizePt.height() * 25.4 / 72.0), 150),
          mesh(QRectF(QPointF(), sizePt))
    {
        const double factor = 150.0 / 72.0;
        mesh.m().setSourcePicture(PictData::create(
            toneImage(int(sizePt.width() * factor), int(sizePt.height() * factor)), factor,
            factor));
        for (const TemplateSetting &s : settings) {
            const vxGraphics linear = mesh.add(LinearStrokesTemplateData::create());
            auto *t = LinearStrokesTemplateData::of(linear);
            t->interval = s.intervalMm * LinearStrokesTemplateData::PointsPerMm;
            t->angle = s.angle;
            t->base_width = s.baseWidth;
            t->curve_cup = s.cup;
        }
        StrokesRenderContext context;
        context.pixelsPerPoint = factor;
        mesh.m().render(context);
    }

    QImage icon()
    {
        mesh.m().makePreviewIcon();
        return PictData::image(mesh.m().cachedPreviewIcon());
    }

    // The same strokes painted at the icon's size with every sample of the page.
    QImage fullDensity(const QSize &size)
    {
        PaintContext context;
        context.previewMode = true;
        return mesh.m().renderPreview(size, context);
    }

    InstalledDocument document;
    Mesh mesh;
};

struct Difference
{
    double meanAbs = 0.0;  // alpha levels, over all pixels
    int maxAbs = 0;
    double beyond = 0.0;   // share of pixels more than 32 levels apart
};

Difference alphaDifference(const QImage &a, const QImage &b)
{
    Difference d;
    int over = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int delta = std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
            d.meanAbs += delta;
            d.maxAbs = std::max(d.maxAbs, delta);
            over += delta > 32;
        }
    }
    const double n = double(a.width()) * a.height();
    d.meanAbs /= n;
    d.beyond = over / n;
    return d;
}

double meanAlpha(const QImage &image)
{
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum / (double(image.width()) * image.height());
}

} // namespace ThumbnailPages

using namespace ThumbnailPages;

// The icon paints a page's strokes at its own scale; a person must see the same picture as the
// strokes painted with every sample of the page: the same tone everywhere (mean difference) and
// no place where strokes went missing or doubled (few pixels far apart).
TEST(ThumbnailPainting, IconsLookLikeTheStrokesPaintedInFull)
{
    struct Case
    {
        const char *name;
        QSizeF page;
        std::vector<TemplateSetting> templates;
    };
    const Case cases[] = {
        // Strokes closer than an icon pixel, crossing: the icon is a tone.
        {"pair", QSizeF(300, 420), {{0.6, 0.0, 0.05, 0}, {0.6, 90.0, 0.05, 0}}},
        // Slanted strokes with round ends, a few pixels apart in the icon.
        {"slanted", QSizeF(300, 420), {{2.0, 30.0, 0.2, 1}}},
        // Strokes a few icon pixels wide.
        {"wide", QSizeF(400, 300), {{3.0, 0.0, 0.3, 1}, {4.0, 135.0, 0.2, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page page(c.page, c.templates);
        const QImage icon = page.icon();
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.format(), QImage::Format_ARGB32);
        const QImage full = page.fullDensity(icon.size());
        icon.save(testArtifactPath(QStringLiteral("thumbnails"), QString::fromLatin1(c.name) +
                                                                    QStringLiteral("-icon.png")));
        full.save(testArtifactPath(QStringLiteral("thumbnails"), QString::fromLatin1(c.name) +
                                                                    QStringLiteral("-full.png")));
        const Difference d = alphaDifference(icon, full);
        EXPECT_LE(d.meanAbs, 1.5);
        EXPECT_LE(d.beyond, 0.002);
        EXPECT_NEAR(meanAlpha(icon), meanAlpha(full), 1.0);
        // Where nothing was painted the icon stays transparent white.
        int bare = 0;
        int otherBare = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                if (qAlpha(icon.pixel(x, y)) == 0) {
                    ++bare;
                    otherBare += icon.pixel(x, y) != 0x00ffffffu;
                }
            }
        }
        EXPECT_EQ(otherBare, 0);
        if (QByteArray(c.name) == "wide") {
            EXPECT_GT(bare, 0);
        }
    }
}

// The width sums the render leaves give an icon the look that reading the width nodes gives:
// a page whose sums are dropped (as one read from a file has none) paints the same icon within
// a rounding.
TEST(ThumbnailPainting, IconsFromWidthSumsLookLikeIconsFromTheNodes)
{
    struct Case
    {
        const char *name;
        QSizeF page;
        std::vector<TemplateSetting> templates;
    };
    const Case cases[] = {
        {"pair", QSizeF(300, 420), {{0.6, 0.0, 0.05, 0}, {0.6, 90.0, 0.05, 0}}},
        {"slanted", QSizeF(300, 420), {{2.0, 30.0, 0.2, 1}}},
        // Strokes that turn wider than an icon pixel in places.
        {"mixed", QSizeF(400, 300), {{1.5, 60.0, 0.3, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page page(c.page, c.templates);
        const QImage fromSums = page.icon();
        int dropped = 0;
        for (int i = 0; i < page.mesh.m().childCount(); ++i) {
            const auto *t = StrokesTemplateData::fromHandle(page.mesh.m().childAt(i));
            for (int k = 0; k < t->strokesCount(); ++k) {
                const vxGraphics stroke = t->strokeAt(k);
                if (!isCurve(stroke) || !isCurve(stroke.as<CurveData>()->widthFunction()))
                    continue;
                CurveData *widths = stroke.as<CurveData>()->widthFunction().as<CurveData>();
                dropped += widths->widthMeans.madeFor(widths->nodeCount());
                widths->widthMeans.clear();
            }
        }
        EXPECT_GT(dropped, 0);
        const QImage fromNodes = page.icon();
        const Difference d = alphaDifference(fromSums, fromNodes);
        EXPECT_LE(d.meanAbs, 1.0);
        EXPECT_LE(d.beyond, 0.002);
    }
}

// The coverage raster stands in for the painter's antialiased even-odd fill: the same pixels for
// shapes inside the picture, over its borders, crossing themselves, and laid over each other.
TEST(ThumbnailPainting, CoverageRasterFillsAsThePainterDoes)
{
    struct Case
    {
        const char *name;
        std::vector<QPolygonF> shapes;
    };
    const Case cases[] = {
        {"triangle", {QPolygonF({{3.3, 2.1}, {27.6, 9.4}, {8.2, 28.7}})}},
        {"sliver", {QPolygonF({{-6.0, 4.2}, {40.0, 25.3}, {40.0, 25.6}, {-6.0, 4.6}})}},
        {"steep sliver", {QPolygonF({{10.1, -3.0}, {10.4, -3.0}, {13.9, 36.0}, {13.6, 36.0}})}},
        {"bow tie", {QPolygonF({{2.0, 2.0}, {28.0, 28.0}, {28.0, 2.0}, {2.0, 28.0}})}},
        {"wound twice",
         {QPolygonF({{4, 4}, {26, 4}, {26, 26}, {4, 26}, {4, 4}, {20, 8}, {20, 20}, {8, 20}})}},
        {"overlaid",
         {QPolygonF({{2.5, 2.5}, {22.5, 2.5}, {22.5, 22.5}, {2.5, 22.5}}),
          QPolygonF({{8.25, 8.25}, {29.0, 8.25}, {29.0, 29.0}, {8.25, 29.0}})}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage byPainter(30, 30, QImage::Format_ARGB32_Premultiplied);
        byPainter.fill(Qt::transparent);
        QImage byRaster = byPainter;
        {
            QPainter painter(&byPainter);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(20, 40, 200));
            for (const QPolygonF &shape : c.shapes)
                painter.drawPolygon(shape, Qt::OddEvenFill);
        }
        {
            QPainter painter(&byRaster);
            painter.setRenderHint(QPainter::Antialiasing);
            CoverageRaster raster;
            ASSERT_TRUE(raster.begin(painter));
            for (const QPolygonF &shape : c.shapes)
                raster.fillPolygon(shape.constData(), shape.size());
            raster.flush(qRgb(20, 40, 200));
        }
        int worst = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x) {
                const QRgb p = byPainter.pixel(x, y), r = byRaster.pixel(x, y);
                worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(r)),
                                  std::abs(qBlue(p) - qBlue(r))});
            }
        }
        // The painter places edges on a grid of 1/256 pixel; the raster does not round them.
        EXPECT_LE(worst, 4);
    }
}

// The raster draws only where the painter would draw itself: not with a clip, not into a
// picture it cannot blend into directly, not without antialiasing.
TEST(ThumbnailPainting, CoverageRasterLeavesOtherPaintersToQt)
{
    QImage premultiplied(10, 10, QImage::Format_ARGB32_Premultiplied);
    QImage plain(10, 10, QImage::Format_ARGB32);
    CoverageRaster raster;
    {
        QPainter painter(&plain);
        painter.setRenderHint(QPainter::Antialiasing);
        EXPECT_FALSE(raster.begin(painter));
    }
    {
        QPainter painter(&premultiplied);
        EXPECT_FALSE(raster.begin(painter));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(0, 0, 5, 5);
        EXPECT_FALSE(raster.begin(painter));
        painter.setClipping(false);
        painter.setOpacity(0.5);
        EXPECT_FALSE(raster.begin(painter));
        painter.setOpacity(1.0);
        EXPECT_TRUE(raster.begin(painter));
    }
}

// A thin stroke's lane (a column it runs across, or a row it runs down) inks each pixel its
// cross-section reaches by the share it covers there times the share of the lane's breadth the
// stroke runs through; nothing beyond the picture, and nothing wraps to the next row.
TEST(ThumbnailPainting, ThinStrokeLanesInkTheAreaTheyCover)
{
    struct Ink
    {
        int x, y;
        double alpha; // 0 … 1
    };
    struct Case
    {
        const char *name;
        bool across;
        int lane;
        double fraction, centre, extent;
        std::vector<Ink> inked; // every other pixel stays bare
    };
    const Case cases[] = {
        {"inside a pixel", true, 3, 1.0, 10.5, 0.4, {{3, 10, 0.4}}},
        {"over a row's edge", true, 4, 0.5, 11.0, 0.6, {{4, 10, 0.15}, {4, 11, 0.15}}},
        {"down a row", false, 7, 1.0, 2.4, 1.4, {{1, 7, 0.3}, {2, 7, 1.0}, {3, 7, 0.1}}},
        {"past the top", true, 0, 1.0, 0.1, 0.8, {{0, 0, 0.5}}},
        {"past the last column", false, 19, 0.8, 19.9, 0.6, {{19, 19, 0.8 * 0.4}}},
        {"outside", true, 25, 1.0, 5.0, 0.5, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            CoverageRaster raster;
            ASSERT_TRUE(raster.begin(painter));
            raster.layCrossSection(c.across, c.lane, c.fraction, c.centre, c.extent);
            raster.flush(qRgb(0, 0, 0));
        }
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                double wanted = 0.0;
                for (const Ink &ink : c.inked) {
                    if (ink.x == x && ink.y == y)
                        wanted = ink.alpha;
                }
                EXPECT_NEAR(qAlpha(image.pixel(x, y)), wanted * 255.0, 1.0) << x << "," << y;
            }
        }
    }
}

// A straight thin stroke laid in one go inks every pixel as its lanes laid one by one do: lanes
// cut at the stroke's ends, cross-sections over a row's edge or the picture's, slanted by 45°.
TEST(ThumbnailPainting, ThinLinesInkAsTheirLanesOneByOne)
{
    struct Case
    {
        const char *name;
        bool across;
        double start, end, centreAt0, centreStep, extent;
    };
    const Case cases[] = {
        {"level", true, 2.3, 17.6, 9.5, 0.0, 0.7},
        {"slanted", true, 0.0, 20.0, 3.2, 0.45, 0.9},
        {"down at 45 degrees", false, 1.5, 19.5, 1.0, 1.0, 1.41},
        {"over the last row", true, 4.0, 12.0, 19.8, 0.0, 0.8},
        {"past the picture", false, -3.0, 25.0, 21.0, -0.5, 1.2},
        {"a sliver of a lane", true, 6.95, 7.05, 5.5, 0.1, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage inOneGo(20, 20, QImage::Format_ARGB32_Premultiplied);
        inOneGo.fill(Qt::transparent);
        QImage byLanes = inOneGo;
        {
            QPainter painter(&inOneGo);
            painter.setRenderHint(QPainter::Antialiasing);
            CoverageRaster raster;
            ASSERT_TRUE(raster.begin(painter));
            raster.layThinLine(c.across, c.start, c.end, c.centreAt0, c.centreStep,
                               [&c](double, double, double middle, double &shift, double &extent) {
                                   // A width that changes along the stroke.
                                   shift = 0.0;
                                   extent = c.extent * (0.6 + 0.4 * std::cos(middle));
                               });
            raster.flush(qRgb(0, 0, 0));
        }
        {
            QPainter painter(&byLanes);
            painter.setRenderHint(QPainter::Antialiasing);
            CoverageRaster raster;
            ASSERT_TRUE(raster.begin(painter));
            const double start = std::max(c.start, 0.0), end = std::min(c.end, 20.0);
            for (int lane = int(start); lane < end; ++lane) {
                const double f0 = std::max(start, double(lane));
                const double f1 = std::min(end, lane + 1.0);
                const double middle = 0.5 * (f0 + f1);
                raster.layCrossSection(c.across, lane, f1 - f0, c.centreAt0 + c.centreStep * middle,
                                       c.extent * (0.6 + 0.4 * std::cos(middle)));
            }
            raster.flush(qRgb(0, 0, 0));
        }
        int inked = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                EXPECT_NEAR(qAlpha(inOneGo.pixel(x, y)), qAlpha(byLanes.pixel(x, y)), 1)
                    << x << "," << y;
                inked += qAlpha(byLanes.pixel(x, y)) > 0;
            }
        }
        EXPECT_GT(inked, 0);
    }
}
