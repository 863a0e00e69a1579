#include "MeshOutputFixtures.h"

#include "curves/CurvePostScript.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace FreeMeshPostScriptTestFile {

using namespace MeshOutput;

namespace {

// Points: about 60 mm, a whole number of pixels at 600 dpi so that both pictures line up.
constexpr double Side = 172.8;

// A 60 mm page at 300 dpi with a mesh over it whose linear template (round ends) was rendered by
// the engine over a ramp from 30 % grey on the left to 70 % on the right.
struct RampMesh
{
    RampMesh(double baseWidth = 0.2, double multiplier = 2.0, int cup = 1)
    {
        const double factor = 300.0 / 72.0;
        QImage image(int(Side * factor), int(Side * factor), QImage::Format_RGB32);
        for (int x = 0; x < image.width(); ++x) {
            const double darkness = 0.3 + 0.4 * x / (image.width() - 1);
            const int grey = int(std::round(255 * (1.0 - darkness)));
            for (int y = 0; y < image.height(); ++y)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgb(grey, grey, grey);
        }
        mesh.m().setSourcePicture(PictData::create(image, factor, factor));
        const vxGraphics linear = mesh.add(LinearStrokesTemplateData::create());
        auto *t = LinearStrokesTemplateData::of(linear);
        t->interval = 3.0 * LinearStrokesTemplateData::PointsPerMm;
        t->angle = 0.0;
        t->base_width = baseWidth;
        t->multiplier = multiplier;
        t->curve_cup = cup;
        templ = linear;
        StrokesRenderContext context;
        context.pixelsPerPoint = factor;
        mesh.m().render(context);
    }
    StrokesTemplateData &t() { return *StrokesTemplateData::fromHandle(templ); }

    InstalledDocument document{QSizeF(60, 60), 300};
    Mesh mesh{QRectF(0, 0, Side, Side)};
    vxGraphics templ;
};

QImage paintAt(const vxGraphics &mesh, int dpi)
{
    const int pixels = int(std::ceil(Side * dpi / 72.0));
    QImage image(pixels, pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.scale(dpi / 72.0, dpi / 72.0);
    FreeMeshData::fromHandle(mesh)->paint(painter, PaintContext());
    return image;
}

// PostScript's y grows upwards.
QTransform flipY()
{
    return QTransform(1, 0, 0, -1, 0, Side);
}

int count(const QString &text, const QString &line)
{
    return text.split('\n').count(line);
}

} // namespace

// The strokes the engine rendered, written as filled outlines and drawn by Ghostscript, ink the
// same pixels as the mesh's own painter.
TEST(FreeMeshPostScript, GhostscriptInksWhereThePainterPaints)
{
    RampMesh scene;
    ASSERT_GT(scene.t().strokesCount(), 10);
    ExportContext context = epsContext(ExportContext::FilledStrokes);
    context.transform = flipY();
    const QString text = writeMesh(scene.mesh.handle, context);
    ASSERT_GT(count(text, "f"), 10);

    QTemporaryDir dir;
    QString error;
    const QImage page = ghostscript(text, Side, Side, 600, dir.path(), error);
    if (page.isNull() && error.startsWith("Ghostscript is not"))
        GTEST_SKIP() << error.toStdString();
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    const QImage painted = paintAt(scene.mesh.handle, 600);
    ASSERT_EQ(page.size(), painted.size());
    page.save(testArtifactPath("meshes", "ramp-gs.png"));
    painted.save(testArtifactPath("meshes", "ramp-painter.png"));
    const QVector<bool> a = inkMask(page);
    const QVector<bool> b = inkMask(painted);
    EXPECT_GT(std::count(a.begin(), a.end(), true), a.size() / 10);
    int onlyGhostscript = 0;
    int onlyPainter = 0;
    for (int i = 0; i < a.size(); ++i) {
        onlyGhostscript += a[i] && !b[i];
        onlyPainter += b[i] && !a[i];
    }
    RecordProperty("iou", QString::number(intersectionOverUnion(a, b), 'f', 4).toStdString());
    EXPECT_GE(intersectionOverUnion(a, b), 0.98)
        << "ink only in Ghostscript's picture: " << onlyGhostscript
        << ", only in the painter's: " << onlyPainter;
}

namespace {

// One path of the output: its points (control points included) and its last operator.
struct Path
{
    QVector<QPointF> points;
    QString end;
    QString width;
};

QVector<Path> paths(const QString &text)
{
    QVector<Path> out;
    Path current;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(' ');
        const QString op = parts.last();
        if (op == "m" || op == "L" || op == "C") {
            for (int i = 0; i + 1 < parts.size() - 1; i += 2)
                current.points.append(QPointF(parts.at(i).toDouble(), parts.at(i + 1).toDouble()));
        } else if (op == "w") {
            current.width = parts.first();
        } else if (op == "f" || op == "s" || op == "S") {
            current.end = op;
            out.append(current);
            current = Path();
        }
    }
    return out;
}

QRectF boundsOf(const QVector<QPointF> &points)
{
    QPointF low = points.value(0);
    QPointF high = low;
    for (const QPointF &p : points) {
        low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
        high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
    }
    return QRectF(low, high);
}

// A template of the given strokes in black, variable width (its base width and thickness
// differ), ends rounded when `cup`.
vxGraphics widthTemplate(const QVector<vxGraphics> &strokes, int cup = 0, int drawMode = 1)
{
    const vxGraphics t = templateOf(strokes, drawMode);
    TestTemplate::of(t)->base_width = 0.1;
    TestTemplate::of(t)->multiplier = 1.0;
    TestTemplate::of(t)->curve_cup = cup;
    return t;
}

} // namespace

TEST(FreeMeshPostScript, WhatEachTemplateWrites)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    ExportContext context = epsContext(ExportContext::FilledStrokes);
    {
        Mesh empty;
        context.level = 0;
        EXPECT_EQ(writeMesh(empty.handle, context), "");
    }
    struct Case
    {
        const char *what;
        int drawMode;
        bool visible;
        int level;
        bool withStroke;
        const char *expected; // null: some output
    };
    const Case cases[] = {
        {"level beyond the templates", 1, true, 1, true, ""},
        {"invisible template", 1, false, -1, true, ""},
        {"unknown grouping", 3, true, -1, true, ""},
        {"compound without strokes", 2, true, -1, false, "*u\n*U\n"},
        {"compound", 2, true, 0, true, nullptr},
        {"separate", 1, true, -1, true, nullptr},
    };
    for (const Case &c : cases) {
        Mesh mesh;
        QVector<vxGraphics> strokes;
        if (c.withStroke)
            strokes.append(visibleStroke({{10, 10}, {60, 10}}, false, 4));
        const vxGraphics t = mesh.add(widthTemplate(strokes, 0, c.drawMode));
        t->visible = c.visible;
        context.level = c.level;
        const QString text = writeMesh(mesh.handle, context);
        if (c.expected) {
            EXPECT_EQ(text, QString(c.expected)) << c.what;
            continue;
        }
        EXPECT_EQ(paths(text).size(), 1) << c.what;
        EXPECT_EQ(text.startsWith("*u\n") && text.endsWith("*U\n"), c.drawMode == 2) << c.what;
    }
}

// Strokes go out from the last child to the first; strokes shorter than 1e-4, with fewer than
// two nodes or without visible stretches write nothing.
TEST(FreeMeshPostScript, StrokeOrderAndDegenerateStrokes)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    ExportContext context = epsContext(ExportContext::FilledStrokes);
    Mesh mesh;
    const vxGraphics hidden = visibleStroke({{10, 80}, {60, 80}}, false, 4);
    CurveData::setIntervalSet(hidden, 6, IntervalSet());
    mesh.add(widthTemplate({visibleStroke({{10, 10}, {60, 10}}, false, 4),
                            visibleStroke({{10, 40}, {60, 40}}, false, 4),
                            visibleStroke({{10, 60}, {10.00001, 60}}, false, 4),
                            visibleStroke({{10, 70}}, false, 4), hidden}));
    const QVector<Path> written = paths(writeMesh(mesh.handle, context));
    ASSERT_EQ(written.size(), 2);
    EXPECT_NEAR(boundsOf(written.at(0).points).center().y(), 40, 1e-6);
    EXPECT_NEAR(boundsOf(written.at(1).points).center().y(), 10, 1e-6);
}

// Mode 0: one filled path per visible stretch; round ends reach half the width beyond each end.
TEST(FreeMeshPostScript, FilledOutlinesPerVisibleStretchWithCaps)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    ExportContext context = epsContext(ExportContext::FilledStrokes);
    for (int cup : {0, 1}) {
        Mesh mesh;
        const vxGraphics s = visibleStroke({{10, 10}, {60, 10}, {110, 10}}, false, 6);
        CurveData::setIntervalSet(s, 6, {0.0, 0.5, 1.0, 2.0});
        mesh.add(widthTemplate({s}, cup));
        const QVector<Path> written = paths(writeMesh(mesh.handle, context));
        ASSERT_EQ(written.size(), 2) << cup;
        const double reach = cup ? 3.0 : 0.0;
        const QRectF first = boundsOf(written.at(0).points);
        const QRectF second = boundsOf(written.at(1).points);
        EXPECT_EQ(written.at(0).end, "f");
        EXPECT_NEAR(first.left(), 10 - reach, 0.05) << cup;
        EXPECT_NEAR(first.right(), 35 + reach, 0.6) << cup;
        EXPECT_NEAR(second.left(), 60 - reach, 0.05) << cup;
        EXPECT_NEAR(second.right(), 110 + reach, 0.05) << cup;
        EXPECT_NEAR(first.top(), 7, 0.05);
        EXPECT_NEAR(first.bottom(), 13, 0.05);
    }
}

// A closed stroke visible all round is one path of two rings, without caps.
TEST(FreeMeshPostScript, AWholeClosedStrokeIsTwoRings)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    ExportContext context = epsContext(ExportContext::FilledStrokes);
    Mesh mesh;
    mesh.add(widthTemplate({visibleStroke({{20, 20}, {80, 20}, {80, 80}, {20, 80}}, true, 4)}, 1));
    const QString text = writeMesh(mesh.handle, context);
    const QVector<Path> written = paths(text);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(count(text, "f"), 1);
    const QRectF outer = boundsOf(written.at(0).points);
    EXPECT_NEAR(outer.left(), 18, 0.05);
    EXPECT_NEAR(outer.right(), 82, 0.05);
    // Ghostscript fills the band between the rings and leaves the middle open.
    QTemporaryDir dir;
    QString error;
    const QImage page = ghostscript(text, 100, 100, 72, dir.path(), error);
    if (page.isNull())
        GTEST_SKIP() << error.toStdString();
    EXPECT_LT(qGray(page.pixel(50, 100 - 20)), 128);
    EXPECT_LT(qGray(page.pixel(80, 100 - 50)), 128);
    EXPECT_EQ(qGray(page.pixel(50, 50)), 255);
}

// Mode 2: a straight stroke of 100 points at one zigzag per millimetre has 36 samples, two
// points each, in one open path; samples pushed more than 10 along the normal are left out.
TEST(FreeMeshPostScript, ZigzagSamples)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    ExportContext context = epsContext(ExportContext::ZigzagLines);
    context.zigzag_on_mm = 1;
    Mesh mesh;
    const vxGraphics s = visibleStroke({{10, 10}, {110, 10}}, false, 0);
    GraphFuncData::setWidthFunction(
        s, CurveData::fromPoints({{0, 4}, {0, 4}, {20, 4}}, false, Qt::black, Qt::black));
    mesh.add(widthTemplate({s, visibleStroke({{10, 50}, {110, 50}}, false, 4)}));
    const QVector<Path> written = paths(writeMesh(mesh.handle, context));
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written.at(0).points.size(), 72);
    EXPECT_EQ(written.at(0).end, "S");
    EXPECT_NEAR(boundsOf(written.at(0).points).height(), 4.0, 1e-9);
    // From the middle on the offset passes 10: those samples are gone.
    EXPECT_LT(written.at(1).points.size(), 72);
    EXPECT_GT(written.at(1).points.size(), 36);
    EXPECT_GT(boundsOf(written.at(1).points).right(), 60);
    EXPECT_LT(boundsOf(written.at(1).points).right(), 90);
}

// Mode 1: the centre line, then pairs of lines spaced by 1 / lines-per-millimetre, then the
// zigzag. Two lines to the millimetre over a full width of 3: the centre, ±1.415 and ±1.5.
TEST(FreeMeshPostScript, OffsetLinesFollowLinesPerMillimetre)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    ExportContext context = epsContext(ExportContext::StrokedLines);
    context.lines_on_mm = 2;
    Mesh mesh;
    mesh.add(widthTemplate({visibleStroke({{10, 10}, {110, 10}}, false, 3)}));
    const QVector<Path> written = paths(writeMesh(mesh.handle, context));
    QVector<double> offsets;
    for (const Path &p : written) {
        const QRectF r = boundsOf(p.points);
        if (r.height() < 1e-6)
            offsets.append(r.top() - 10);
    }
    const QVector<double> expected = {0, -1.415, 1.415, -1.5, 1.5};
    ASSERT_EQ(offsets.size(), expected.size());
    for (int i = 0; i < offsets.size(); ++i)
        EXPECT_NEAR(offsets.at(i), expected.at(i), 1e-9) << i;
    ASSERT_EQ(written.size(), 6);
    EXPECT_NEAR(boundsOf(written.last().points).height(), 3.0, 1e-9); // the zigzag
}

// Densities from the settings may be anything: they are held to 1 … 100 per millimetre.
TEST(FreeMeshPostScript, DensitySettingsAreClamped)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    Mesh mesh;
    mesh.add(widthTemplate({visibleStroke({{10, 10}, {110, 10}}, false, 3)}));
    struct Case
    {
        int setting;
        int same;
    };
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1000000, 100}}) {
        for (int mode : {ExportContext::StrokedLines, ExportContext::ZigzagLines}) {
            ExportContext wild = epsContext(mode);
            ExportContext sane = epsContext(mode);
            wild.lines_on_mm = wild.zigzag_on_mm = c.setting;
            sane.lines_on_mm = sane.zigzag_on_mm = c.same;
            EXPECT_EQ(writeMesh(mesh.handle, wild), writeMesh(mesh.handle, sane)) << c.setting;
        }
    }
}

// Constant width: the cut strokes first, then the whole ones joined end to end, each an open
// path as wide as the base width; the same text in every mode.
TEST(FreeMeshPostScript, ConstantWidthStrokes)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    Mesh mesh;
    const vxGraphics cut = visibleStroke({{10, 50}, {60, 50}, {110, 50}}, false, 0);
    CurveData::setIntervalSet(cut, 6, {0.2, 0.8, 1.2, 1.8});
    const vxGraphics t = mesh.add(templateOf({visibleStroke({{10, 10}, {60, 10}}, false, 0), cut,
                                              visibleStroke({{60, 10}, {110, 20}}, false, 0)}));
    TestTemplate::of(t)->base_width = 0.5;
    TestTemplate::of(t)->multiplier = 0.5;
    const QString before = strokesState(t);
    ExportContext context = epsContext(ExportContext::FilledStrokes, ExportContext::AI);
    const QString text = writeMesh(mesh.handle, context);
    const QVector<Path> written = paths(text);
    ASSERT_EQ(written.size(), 3);
    for (const Path &p : written) {
        EXPECT_EQ(p.width, "1.415");
        EXPECT_EQ(p.end, "S");
    }
    EXPECT_NEAR(boundsOf(written.at(0).points).left(), 20, 1e-6);
    EXPECT_NEAR(boundsOf(written.at(1).points).left(), 70, 1e-6);
    EXPECT_EQ(boundsOf(written.at(2).points), QRectF(QPointF(10, 10), QPointF(110, 20)));
    for (int mode : {1, 2, 7}) {
        context.export_strokes_mode = mode;
        EXPECT_EQ(writeMesh(mesh.handle, context), text) << mode;
    }
    // The strokes keep their own width and colours.
    EXPECT_EQ(strokesState(t), before);
}

// Ghostscript inks a constant-width line as wide as the base width: 0.5 mm is 1.415 points,
// 11.8 pixels at 600 dpi.
TEST(FreeMeshPostScript, GhostscriptInksTheBaseWidth)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    Mesh mesh;
    const vxGraphics t = mesh.add(templateOf({visibleStroke({{10, 50}, {150, 50}}, false, 0)}));
    TestTemplate::of(t)->base_width = 0.5;
    TestTemplate::of(t)->multiplier = 0.5;
    ExportContext context = epsContext(ExportContext::FilledStrokes, ExportContext::AI);
    context.transform = flipY();
    QTemporaryDir dir;
    QString error;
    const QImage page =
        ghostscript(writeMesh(mesh.handle, context), Side, Side, 600, dir.path(), error);
    if (page.isNull() && error.startsWith("Ghostscript is not"))
        GTEST_SKIP() << error.toStdString();
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    int column = 0;
    for (int y = 0; y < page.height(); ++y)
        column += qGray(page.pixel(page.width() / 2, y)) < 128;
    EXPECT_NEAR(column, 1.415 * 600 / 72, 1.0);
}

// A transform in the context moves every path; without one the strokes are written where they
// lie.
TEST(FreeMeshPostScript, TheExportTransformMovesEveryPath)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    Mesh mesh;
    mesh.add(widthTemplate({visibleStroke({{10, 10}, {60, 10}}, false, 4),
                            visibleStroke({{20, 20}, {40, 20}, {40, 40}}, true, 0)},
                           1));
    for (int mode : {0, 1, 2}) {
        ExportContext plain = epsContext(mode);
        ExportContext moved = epsContext(mode);
        moved.transform = QTransform::fromTranslate(100, 200);
        const QVector<Path> a = paths(writeMesh(mesh.handle, plain));
        const QVector<Path> b = paths(writeMesh(mesh.handle, moved));
        ASSERT_EQ(a.size(), b.size());
        ASSERT_GE(a.size(), 2);
        for (int i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a.at(i).points.size(), b.at(i).points.size());
            for (int k = 0; k < a.at(i).points.size(); ++k) {
                EXPECT_NEAR(b.at(i).points.at(k).x(), a.at(i).points.at(k).x() + 100, 1e-5);
                EXPECT_NEAR(b.at(i).points.at(k).y(), a.at(i).points.at(k).y() + 200, 1e-5);
            }
        }
    }
}

// Strokes from damaged files: coordinates and widths that are no numbers or huge give bounded
// output without NaN text, in every mode.
TEST(FreeMeshPostScript, DamagedStrokesGiveBoundedOutput)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    Mesh mesh;
    const vxGraphics nan = visibleStroke({{10, 10}, {qQNaN(), 10}, {60, 10}}, false, 4);
    const vxGraphics far = visibleStroke({{0, 0}, {1e30, 0}, {1e30, 1e30}}, false, 4);
    const vxGraphics wide = visibleStroke({{10, 10}, {60, 10}}, false, 1e30);
    const vxGraphics nanWidth = visibleStroke({{10, 10}, {60, 10}}, false, 0);
    GraphFuncData::setWidthFunction(
        nanWidth, CurveData::fromPoints({{qQNaN(), qQNaN()}, {0, 1}}, false, Qt::black, Qt::black));
    const vxGraphics badIntervals = visibleStroke({{10, 10}, {60, 10}}, false, 4);
    CurveData::setIntervalSet(badIntervals, 6, {-1e30, 1e30, qQNaN(), 3.0, 5.0});
    mesh.add(widthTemplate({nan, far, wide, nanWidth, badIntervals}, 1));
    for (int mode : {0, 1, 2}) {
        ExportContext context = epsContext(mode);
        context.lines_on_mm = 100;
        context.zigzag_on_mm = 100;
        const QString text = writeMesh(mesh.handle, context);
        EXPECT_LT(text.size(), 200 * 1000 * 1000) << mode;
        EXPECT_FALSE(text.contains("nan", Qt::CaseInsensitive)) << mode;
        EXPECT_FALSE(text.contains("inf", Qt::CaseInsensitive)) << mode;
    }
}

// The zigzag's round ends reach half the width before the start and beyond the end of an open
// stroke, and only where there is width to round.
TEST(FreeMeshPostScript, ZigzagCapsReachBeyondTheEnds)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    ExportContext context = epsContext(ExportContext::ZigzagLines);
    struct Case
    {
        int cup;
        double width;
        double reach;
    };
    for (const Case c : {Case{1, 6, 3}, Case{0, 6, 0}, Case{1, 0.001, 0}}) {
        Mesh mesh;
        mesh.add(widthTemplate({visibleStroke({{10, 10}, {110, 10}}, false, c.width)}, c.cup));
        const QVector<Path> written = paths(writeMesh(mesh.handle, context));
        ASSERT_EQ(written.size(), 1);
        const QRectF r = boundsOf(written.at(0).points);
        EXPECT_NEAR(r.left(), 10 - c.reach, 1e-6) << c.cup << " " << c.width;
        EXPECT_NEAR(r.right(), 110 + c.reach, 1e-6) << c.cup << " " << c.width;
    }
}

// In a template of variable width, a closed stroke without width function is written as a closed
// copy in its own colours; an open one is not written.
TEST(FreeMeshPostScript, ClosedStrokesWithoutWidthAreCopied)
{
    InstalledDocument document(QSizeF(60, 60), 300);
    ExportContext context = epsContext(ExportContext::StrokedLines);
    Mesh mesh;
    const vxGraphics ring = visibleStroke({{20, 20}, {40, 20}, {40, 40}}, true, 0);
    GraphFuncData::setBrushColor(ring, Qt::blue);
    mesh.add(widthTemplate({ring, visibleStroke({{10, 10}, {110, 10}}, false, 0)}));
    const QString text = writeMesh(mesh.handle, context);
    const QVector<Path> written = paths(text);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0).end, "f");
    EXPECT_TRUE(text.startsWith(cmykText(Qt::blue) + " k\n"));
}

} // namespace FreeMeshPostScriptTestFile
