/*
 * Renders one uniformly grey halftone scene and checks that its two output paths, the Qt painter
 * and PostScript run through Ghostscript, ink the same separate squares. Both paths are reduced to
 * ink masks, which are compared by inked area, by number of connected regions and by overlap. The
 * last test goes below the masks to the placed copies of the cell shape. Each scene has to be
 * rendered before its cells are painted, exported or read.
 */
#include "HalftoneFixtures.h"

#include "meshes/MeshStrokeSampler.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include <cmath>

using namespace HalftoneFixtures;
using namespace MeshOutput;

namespace {

// 600 dpi is 8.33 pixels per point, so a square of side 2.12 points is about 17.7 pixels wide.
constexpr int Dpi = 600;
const QRectF Form(0, 0, 100, 60);
// Grey 64 inverted to 191, of the multiplier 1, in points.
const double Side = 191.0 / 255.0 * 2.83;

QImage paintAt(const vxGraphics &mesh, int dpi, QSize size = QSize())
{
    // Without a given size, partial pixels round up: the 100 x 60 form at 600 dpi needs 833.3 x
    // 500 pixels and gets 834 x 500.
    if (size.isEmpty())
        size = QSize(int(std::ceil(Form.width() * dpi / 72.0)),
                     int(std::ceil(Form.height() * dpi / 72.0)));
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, which could otherwise count as ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Smoothed edges would give in-between greys and make the counts depend on where the mask
    // draws its threshold.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.scale(dpi / 72.0, dpi / 72.0);
    FreeMeshData::fromHandle(mesh)->paint(painter, PaintContext());
    return image;
}

// Connected inked regions (4-neighbours).
int blobs(const QVector<bool> &ink, int width)
{
    const int height = ink.size() / width;
    QVector<bool> seen(ink.size());
    QVector<int> stack;
    int count = 0;
    for (int start = 0; start < ink.size(); ++start) {
        if (!ink[start] || seen[start])
            continue;
        ++count;
        stack = {start};
        // Pixels are marked when pushed, not when popped, so none enters the stack twice.
        seen[start] = true;
        while (!stack.isEmpty()) {
            const int i = stack.takeLast();
            const int x = i % width;
            const int y = i / width;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : next) {
                // Checked on x and y before the index is formed: at x = 0 the left neighbour would
                // otherwise be the last pixel of the row above.
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height)
                    continue;
                const int j = n[1] * width + n[0];
                if (ink[j] && !seen[j]) {
                    seen[j] = true;
                    stack.append(j);
                }
            }
        }
    }
    return count;
}

struct GreyScene : Scene
{
    GreyScene() : Scene(Form, uniform(QSize(100, 60), 64))
    {
        // Set ahead of render(), so the cells the tests read are laid out with it.
        t().parity = 2;
        render();
    }
};

} // namespace

TEST(HalftoneOutput, PainterInksEverySquareApart)
{
    GreyScene scene;
    // The expected area and region count below both rest on this number, so a different layout
    // stops the test here.
    ASSERT_EQ(scene.visible(), 735);
    const QImage painted = paintAt(scene.mesh.handle, Dpi);
    painted.save(testArtifactPath("templates", "halftone-painter.png"));
    const QVector<bool> ink = inkMask(painted);
    const double pixelsPerPoint = Dpi / 72.0;
    // Squares times side squared, in pixels: 735 x 4.49 x 69.4, about 229,000.
    const double expected = 735 * Side * Side * pixelsPerPoint * pixelsPerPoint;
    EXPECT_NEAR(std::count(ink.begin(), ink.end(), true), expected, expected * 0.02);
    // Area alone would not notice squares that touch; two sharing an edge would merge into one
    // region and lower this count.
    EXPECT_EQ(blobs(ink, painted.width()), 735);
}

TEST(HalftoneOutput, PostScriptHoldsOneCompoundPathThatGhostscriptInksLikeThePainter)
{
    GreyScene scene;
    ExportContext context = epsContext(ExportContext::FilledStrokes);
    // PostScript's y axis points up, so y becomes 60 - y: the top edge 0 goes to 60 and the bottom
    // edge 60 to 0.
    context.transform = QTransform(1, 0, 0, -1, 0, Form.height());
    const QString text = writeMesh(scene.mesh.handle, context);
    const QStringList lines = text.split('\n');
    // Matches whole lines only, so the operators are counted where they stand alone; a single pair
    // means all cells share one compound path.
    EXPECT_EQ(lines.count("*u"), 1);
    EXPECT_EQ(lines.count("*U"), 1);
    EXPECT_LT(lines.indexOf("*u"), lines.indexOf("*U"));

    QTemporaryDir dir;
    QString error;
    const QImage page = ghostscript(text, Form.width(), Form.height(), Dpi, dir.path(), error);
    // Only an absent Ghostscript skips the test; any other failure to produce a page fails at the
    // next assertion.
    if (page.isNull() && error.startsWith("Ghostscript is not"))
        GTEST_SKIP() << error.toStdString();
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    // Ghostscript rounds the page to whole pixels; the painter paints the same pixels.
    const QImage painted = paintAt(scene.mesh.handle, Dpi, page.size());
    page.save(testArtifactPath("templates", "halftone-gs.png"));
    // Overlap also catches displacement: 18-pixel squares shifted by one pixel would score 17/19,
    // about 0.89.
    const double iou = intersectionOverUnion(inkMask(page), inkMask(painted));
    RecordProperty("iou", QString::number(iou, 'f', 4).toStdString());
    EXPECT_GE(iou, 0.98);
}

// Painter and PostScript take each cell through templateChildAt: a copy of the shared shape put
// in its place, so that a walk never moves the shape every other cell shows.
TEST(HalftoneOutput, TemplateChildAtPlacesCopiesAndLeavesTheSharedShapeWhereItIs)
{
    const auto pointsOf = [](const vxGraphics &curve) {
        QVector<QPointF> points;
        for (const CurveNode &node : curve.as<CurveData>()->nodes)
            points << node.point();
        return points;
    };
    GreyScene scene;
    // The first cell, one further in and the last of the 735.
    for (int i : {0, 17, 734}) {
        const vxGraphics shared = scene.t().strokeAt(i);
        const QTransform placement = scene.t().strokePlacement(i);
        ASSERT_TRUE(isCurve(shared)) << i;
        // Taken before templateChildAt runs, so the comparison at the end of the loop can reveal a
        // moved shared shape.
        const QVector<QPointF> before = pointsOf(shared);
        const vxGraphics child = templateChildAt(scene.templ, i);
        ASSERT_TRUE(isCurve(child)) << i;
        EXPECT_TRUE(child != shared) << i;
        const CurveData *placed = child.as<CurveData>();
        const QVector<QPointF> points = pointsOf(child);
        ASSERT_EQ(points.size(), before.size());
        for (int k = 0; k < points.size(); ++k) {
            EXPECT_NEAR(points[k].x(), placement.map(before[k]).x(), 1e-9) << i << " " << k;
            EXPECT_NEAR(points[k].y(), placement.map(before[k]).y(), 1e-9) << i << " " << k;
        }
        EXPECT_TRUE(placed->closed);
        EXPECT_EQ(placed->brushColor(), shared.as<CurveData>()->brushColor());
        EXPECT_EQ(pointsOf(shared), before) << i;
    }
    // Past the cells there is nothing to place.
    EXPECT_FALSE(templateChildAt(scene.templ, scene.t().strokesCount()));

    // A kind whose strokes are their own curves gives them as they are.
    MeshOutput::Mesh mesh(Form);
    const vxGraphics linear = mesh.add(LinearStrokesTemplateData::create());
    StrokesRenderContext context;
    mesh.m().render(context);
    // Makes index 0 valid for the comparison that follows.
    ASSERT_GT(StrokesTemplateData::fromHandle(linear)->strokesCount(), 0);
    EXPECT_TRUE(templateChildAt(linear, 0) == StrokesTemplateData::fromHandle(linear)->strokeAt(0));
    EXPECT_FALSE(templateChildAt(vxGraphics(), 0));
}
