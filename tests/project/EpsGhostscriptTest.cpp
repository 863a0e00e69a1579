/*
 * Exports pages through the project handler and checks the resulting files by running Ghostscript
 * on them. Two tests set the ink of our PNG against Ghostscript's picture of the EPS, one sets the
 * Illustrator text against the EPS, and one checks the EPS structure in each strokes mode. Each
 * test first installs a document into the fixture's handler, then exports into the "project"
 * artifact folder. The strokes mode travels through the stored settings rather than through the
 * export call, so it has to be set before exporting.
 */
#include "ProjectFixture.h"

#include "bench/RenderedA4Mesh.h"
#include "curves/CurveData.h"
#include "model/ExportContext.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/InkCompare.h"
#include "tests/support/TestArtifacts.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

// Ghostscript renders our EPS and Illustrator text as our own painter renders the page.
namespace {

// The value goes into stored settings, not into the fixture, so it outlasts a test and holds until
// it is written again.
void setStrokesMode(int mode)
{
    QSettings("tessarin_config", "project_config").setValue("export_strokes_mode", mode);
}

// Picks the integer box out of the bbox device's report: "%%BoundingBox: 0 0 596 842" gives "0 0
// 596 842". The %%HiResBoundingBox line does not match the prefix. With no box line the result is
// a null string, which the caller's check for four corners turns into a failure.
QString bboxOf(const QByteArray &err)
{
    for (const QByteArray &line : err.split('\n')) {
        if (line.startsWith("%%BoundingBox:"))
            return QString::fromLatin1(line.mid(14).trimmed());
    }
    return QString();
}

} // namespace

// The project handler on a canvas, skipped without Ghostscript; `installA4Page` puts the render
// benchmark's A4 page on an A4 document at 300 dpi into it.
class EpsGhostscript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running.
        if (!ghostscriptInstalled())
            GTEST_SKIP() << "Ghostscript is not installed";
    }
    void installA4Page()
    {
        a4Document = DocumentData::create(QSizeF(210, 297), 300);
        groupOf(DocumentData::model(a4Document))->appendChild(renderedA4Mesh());
        f.install(a4Document, Qt::white);
    }

    HandlerFixture f;
    vxGraphics a4Document;
};

TEST_F(EpsGhostscript, TheA4PageExportedAsEpsInksLikeThePng)
{
    installA4Page();
    setStrokesMode(0);
    const QString eps = testArtifactPath("project", "a4.eps");
    const QString png = testArtifactPath("project", "a4.png");
    ASSERT_TRUE(f.handler->exportProject(eps, ExportContext::EPS, -1));
    ASSERT_TRUE(f.handler->exportProject(png, ExportContext::PNG, 300));

    const QImage ours(png);
    EXPECT_EQ(ours.size(), QSize(2476, 3502));
    GsRun run;
    const QImage theirs = renderEps(eps, testArtifactPath("project", "a4-gs.png"), run);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    // 210 mm at 300 dpi is 2480.3 pixels and 297 mm is 3507.9, hence 2480 by 3508. Our PNG is a
    // few pixels smaller each way, so the two sizes are pinned separately.
    EXPECT_EQ(theirs.size(), QSize(2480, 3508));
    const double iou = inkIntersectionOverUnion(ours, theirs);
    RecordProperty("ink_iou", QString::number(iou, 'f', 4).toStdString());
    EXPECT_GE(iou, 0.98);

    // The ink lies inside the declared box.
    const GsRun box = ghostscript({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", eps});
    ASSERT_EQ(box.exitCode, 0);
    // The bbox device reports on stderr, so here that stream holds the result, while the rendering
    // run above must leave it empty.
    const QStringList corners = bboxOf(box.err).split(' ');
    ASSERT_EQ(corners.size(), 4) << box.err.constData();
    EXPECT_GE(corners[0].toDouble(), -1.0);
    EXPECT_GE(corners[1].toDouble(), -1.0);
    EXPECT_LE(corners[2].toDouble(), 596 + 1.0); // the bbox device rounds outwards to whole points
    EXPECT_LE(corners[3].toDouble(), 842 + 1.0);
    // Without a lower bound, a page with hardly any ink would pass the four checks above.
    EXPECT_GT(corners[2].toDouble(), 500.0); // the mesh covers the page
}

TEST_F(EpsGhostscript, EveryStrokesModeGivesAValidEps)
{
    installA4Page();
    for (const int mode : {0, 1, 2}) {
        setStrokesMode(mode);
        const QString eps = testArtifactPath("project", QString("a4-mode%1.eps").arg(mode));
        ASSERT_TRUE(f.handler->exportProject(eps, ExportContext::EPS, -1));
        const QByteArray text = fileBytes(eps);
        QList<QByteArray> lines = text.split('\n');
        // A text ending in a newline splits into a last empty piece. It is required, then dropped,
        // so that lines.last() below is the %%EOF line.
        ASSERT_TRUE(lines.last().isEmpty());
        lines.removeLast();
        EXPECT_EQ(lines.at(0).toStdString(), "%!PS-Adobe-3.0 EPSF-3.0") << mode;
        EXPECT_EQ(lines.at(1).toStdString(), "%%BoundingBox: 0 0 596 842") << mode;
        // The exact box is the pixel page in points: 2480 * 72 / 300 = 595.2 and 3508 * 72 / 300 =
        // 841.92. The integer box above rounds both up, so it still encloses the page.
        EXPECT_EQ(lines.at(2).toStdString(), "%%HiResBoundingBox: 0 0 595.2 841.92") << mode;
        // EPS forbids setpagedevice, since it would disturb the page of a document that embeds the
        // file.
        EXPECT_FALSE(text.contains("setpagedevice")) << mode;
        EXPECT_EQ(lines.last().toStdString(), "%%EOF") << mode;
        EXPECT_GT(text.count("\n"), 1000) << mode; // the strokes are there
        // The nullpage device draws nothing but still interprets the whole program, so PostScript
        // errors show in the exit code and on stderr.
        const GsRun run = ghostscript(
            {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", "-dEPSCrop", eps});
        EXPECT_EQ(run.exitCode, 0) << mode << run.err.constData();
        EXPECT_TRUE(run.err.isEmpty()) << mode << run.err.constData();
    }
    // The grouped curves test exports without choosing a mode, so the setting is put back to 0
    // here.
    setStrokesMode(0);
}

TEST_F(EpsGhostscript, OurPrologFollowedByTheIllustratorTextInksLikeTheEps)
{
    installA4Page();
    setStrokesMode(0);
    const QString eps = testArtifactPath("project", "a4-ai-ref.eps");
    const QString ai = testArtifactPath("project", "a4.ai");
    ASSERT_TRUE(f.handler->exportProject(eps, ExportContext::EPS, -1));
    ASSERT_TRUE(f.handler->exportProject(ai, ExportContext::AI, -1));
    const QByteArray aiText = fileBytes(ai);
    EXPECT_FALSE(aiText.contains('\r'));

    QFile prolog(":/headers/resources/files/header_eps.txt");
    ASSERT_TRUE(prolog.open(QIODevice::ReadOnly));
    const QString combined = testArtifactPath("project", "a4-prolog-ai.eps");
    // The three header lines repeat those of our own EPS, so both files are rendered with the same
    // page box and their ink can be compared.
    ASSERT_TRUE(writeFileBytes(combined, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 596 842\n"
                                         "%%HiResBoundingBox: 0 0 595.2 841.92\n" +
                                             prolog.readAll() + aiText));
    GsRun run;
    const QImage fromAi = renderEps(combined, testArtifactPath("project", "a4-ai-gs.png"), run);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    const QImage fromEps = renderEps(eps, testArtifactPath("project", "a4-eps-gs.png"), run);
    ASSERT_EQ(run.exitCode, 0);
    const double iou = inkIntersectionOverUnion(fromAi, fromEps);
    RecordProperty("ink_iou", QString::number(iou, 'f', 4).toStdString());
    EXPECT_GE(iou, 0.99);
}

TEST_F(EpsGhostscript, GroupedCurvesInkWhereThePngPutsThem)
{
    // Filled shapes off the page's centre lines, so that a flip or a shift moves their ink: a
    // triangle in a plain group at the top left, a moved square in a plain group in a section at
    // the bottom right.
    const vxGraphics document = DocumentData::create(QSizeF(100, 50), 300);
    const vxGraphics model = DocumentData::model(document);
    const auto shape = [](const QVector<QPointF> &points) {
        return CurveData::fromPoints(points, true, QColor(0, 0, 0, 0), Qt::black);
    };
    const vxGraphics topLeft = GraphicsGroupData::create();
    groupOf(topLeft)->appendChild(shape({{20, 15}, {90, 15}, {20, 60}}));
    groupOf(model)->appendChild(topLeft);
    const vxGraphics section = LrSectionData::create();
    const vxGraphics bottomRight = GraphicsGroupData::create();
    const vxGraphics square = shape({{0, 0}, {40, 0}, {40, 30}, {0, 30}});
    // The points stay at the origin and only the transform carries the shape to x 200 to 240, y 95
    // to 125. An export that dropped the transform would ink the top left corner instead.
    square.as<GraphicsBaseData>()->changeTransform(QTransform::fromTranslate(200, 95));
    groupOf(bottomRight)->appendChild(square);
    groupOf(section)->appendChild(bottomRight);
    groupOf(model)->appendChild(section);
    f.install(document, Qt::white);

    const QString eps = testArtifactPath("project", "grouped-curves.eps");
    const QString png = testArtifactPath("project", "grouped-curves.png");
    ASSERT_TRUE(f.handler->exportProject(eps, ExportContext::EPS, -1));
    ASSERT_TRUE(f.handler->exportProject(png, ExportContext::PNG, 300));
    GsRun run;
    const QImage theirs = renderEps(eps, testArtifactPath("project", "grouped-curves-gs.png"), run);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QImage ours(png);
    ASSERT_FALSE(ours.isNull());
    const double iou = inkIntersectionOverUnion(ours, theirs);
    RecordProperty("ink_iou", QString::number(iou, 'f', 4).toStdString());
    EXPECT_GE(iou, 0.97);
    // The triangle's ink, 300/72 pixels a point: inside near its right-angle corner in both.
    const QPoint inTriangle(int(30 * 300 / 72.0), int(25 * 300 / 72.0));
    // The square's centre, (220, 110) in points, falls on pixel (916, 458).
    const QPoint inSquare(int(220 * 300 / 72.0), int(110 * 300 / 72.0));
    // The overlap above only compares the pictures with each other, and the same displacement in
    // both would go unnoticed. These fixed positions tie each one to the document's coordinates.
    for (const QImage *image : {&ours, &theirs}) {
        EXPECT_LT(qGray(image->pixel(inTriangle)), 128);
        EXPECT_LT(qGray(image->pixel(inSquare)), 128);
    }
}
