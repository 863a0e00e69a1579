/*
 * Traces a generated cells picture into areas and measures the result by region counts, by the
 * colour at cell centres and by intersection over union of ink masks. SetUp renders the template
 * and installs the document in the handler, so tests begin with the counts already set. A test
 * that changes the template has to invalidate and render it before exporting. Where Ghostscript or
 * potrace is not installed, the checks that need it are skipped.
 */
#include "ProjectFixture.h"

#include "../templates/TracingFixtures.h"

#include "meshes/FreeMeshData.h"
#include "model/ExportContext.h"
#include "strokes/InvalidationLevels.h"
#include "templates/TracedAreaTemplateData.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/TestArtifacts.h"

#include <QSettings>

using namespace Tracing;

// The cells page traced into areas on a page-wide mesh, exported as PNG and EPS, against the
// thresholded picture and against potrace on the same picture.
namespace {

// A point is 1/72 inch, so 300 dpi gives 4.1667 pixels per point, and 500 picture pixels cover 120
// points.
constexpr double PixelsPerPoint = 300.0 / 72.0;

// Cropping from the top left corner makes an index mean the same pixel in the masks of two images.
// The size must lie within the image, since QImage::copy fills what lies outside with pixel value
// 0, which could count as ink.
std::vector<bool> inkOf(const QImage &image, const QSize &size)
{
    return inked(image.copy(QRect(QPoint(0, 0), size)));
}

} // namespace

class TracedAreaExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cells = CellsPicture::make();
        document = DocumentData::create(QSizeF(210, 297), 300);
        // The picture at the PNG's own resolution: its pixels are the exported pixels.
        const QRectF rect(0, 0, cells.image.width() / PixelsPerPoint,
                          cells.image.height() / PixelsPerPoint);
        mesh = FreeMeshData::create(rect);
        FreeMeshData::fromHandle(mesh)->setSourcePicture(
            PictData::create(cells.image, PixelsPerPoint, PixelsPerPoint));
        templ = TracedAreaTemplateData::create();
        // The tests pass the same 128 and 255 to thresholded(), and 128 to potraceBlackLevel();
        // with different limits the masks would describe different ink.
        t().setContinuityLimits(128, 255);
        FreeMeshData::fromHandle(mesh)->appendChild(templ);
        render();
        groupOf(DocumentData::model(document))->appendChild(mesh);
        f.install(document, Qt::white);
        QSettings("tessarin_config", "project_config").setValue("export_strokes_mode", 0);
    }

    TracedAreaTemplateData &t() { return *TracedAreaTemplateData::of(templ); }
    void render()
    {
        StrokesRenderContext context;
        context.pixelsPerPoint = 4;
        FreeMeshData::fromHandle(mesh)->render(context);
    }
    QImage exportPng(const QString &name)
    {
        const QString png = testArtifactPath("project", name);
        // ASSERT macros need a function returning void, so a failed export is recorded with
        // EXPECT, and a null image tells the caller that the file could not be read.
        EXPECT_TRUE(f.handler->exportProject(png, ExportContext::PNG, 300));
        return QImage(png);
    }

    CellsPicture cells;
    vxGraphics document;
    vxGraphics mesh;
    vxGraphics templ;
    HandlerFixture f;
};

TEST_F(TracedAreaExport, PngAndEpsFillTheWindowWithEveryHoleEmpty)
{
    EXPECT_EQ(t().lastOuterCount, cells.outerCount());
    EXPECT_EQ(t().lastHoleCount, cells.holeCount());
    // The literals catch a change of the picture that moves its own counts and the traced ones
    // together.
    EXPECT_EQ(cells.outerCount(), 140);
    EXPECT_EQ(cells.holeCount(), 60);

    const QImage ours = exportPng("traced-cells.png");
    ASSERT_FALSE(ours.isNull());
    const QSize shared(std::min(ours.width(), cells.image.width()),
                       std::min(ours.height(), cells.image.height()));
    const std::vector<bool> window =
        thresholded(cells.image.copy(QRect(QPoint(), shared)), 128, 255);
    const double pngMatch = iou(inkOf(ours, shared), window);
    RecordProperty("png_vs_threshold", QString::number(pngMatch, 'f', 4).toStdString());
    EXPECT_GE(pngMatch, 0.98);

    if (QStandardPaths::findExecutable("gs").isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    const QString eps = testArtifactPath("project", "traced-cells.eps");
    ASSERT_TRUE(f.handler->exportProject(eps, ExportContext::EPS, -1));
    GsRun run;
    const QImage theirs = renderEps(eps, testArtifactPath("project", "traced-cells-gs.png"), run);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const double epsMatch = inkIntersectionOverUnion(ours, theirs);
    RecordProperty("eps_vs_png", QString::number(epsMatch, 'f', 4).toStdString());
    EXPECT_GE(epsMatch, 0.98);
}

TEST_F(TracedAreaExport, HolesStayEmptyAfterAColourChange)
{
    t().color_mode = 2;
    t().color = 0xffc02020u;
    // The colour fields are assigned directly, so the template is told of the change by hand
    // before it renders again.
    t().invalidate(Invalidation::ColorLevel);
    render();
    const QImage ours = exportPng("traced-cells-red.png");
    ASSERT_FALSE(ours.isNull());
    for (const Cell &c : cells.cells) {
        const QPoint middle = c.rect.center();
        // One picture pixel is one exported pixel, so a cell's centre indexes the export directly.
        // Shapes other than a disc must show the white page there, not the new colour.
        if (c.shape == Shape::Disc) {
            EXPECT_EQ(ours.pixel(middle), qRgb(0xc0, 0x20, 0x20))
                << c.rect.x() << "," << c.rect.y();
        } else {
            EXPECT_EQ(ours.pixel(middle), qRgb(255, 255, 255)) << c.rect.x() << "," << c.rect.y();
        }
    }
}

TEST_F(TracedAreaExport, PotraceFindsTheSameRegionsAndAreas)
{
    if (potracePath().isEmpty())
        GTEST_SKIP() << "potrace is not installed";
    const QString pgm = testArtifactPath("project", "cells.pgm");
    ASSERT_TRUE(writePgm(cells.image, pgm));
    const QString json = testArtifactPath("project", "cells.json");
    const QString rendered = testArtifactPath("project", "cells-potrace.pgm");
    const QString k = potraceBlackLevel(128);
    ASSERT_TRUE(runPotrace({"-b", "geojson", "-k", k, "-o", json, pgm}));
    ASSERT_TRUE(runPotrace({"-b", "pgm", "-k", k, "-t", "2", "-o", rendered, pgm}));
    PotraceCounts counts;
    ASSERT_TRUE(readGeoJson(json, counts));
    EXPECT_EQ(counts.polygons, t().lastOuterCount);
    // A polygon has one outer ring plus one ring per hole, so 140 areas with 60 holes make 200
    // rings.
    EXPECT_EQ(counts.rings, t().lastOuterCount + t().lastHoleCount);

    const QImage potrace(rendered);
    ASSERT_EQ(potrace.size(), cells.image.size());
    const QImage ours = exportPng("traced-cells-vs-potrace.png");
    const QSize shared(std::min(ours.width(), potrace.width()),
                       std::min(ours.height(), potrace.height()));
    const double potraceMatch = iou(
        inkOf(potrace, shared), thresholded(cells.image.copy(QRect(QPoint(), shared)), 128, 255));
    const double mutual = iou(inkOf(ours, shared), inkOf(potrace, shared));
    RecordProperty("potrace_vs_threshold", QString::number(potraceMatch, 'f', 4).toStdString());
    RecordProperty("png_vs_potrace", QString::number(mutual, 'f', 4).toStdString());
    EXPECT_GE(potraceMatch, 0.98);
    // Two outlines may miss the picture in different places, so they can agree less with each
    // other than with the picture.
    EXPECT_GE(mutual, 0.97);
}
