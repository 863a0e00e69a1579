#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/WrinkleSettings.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QLineF>

#include <cmath>
#include <limits>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace WrinklePassTestFile {

namespace {

constexpr double PointsPerMm = 2.83;

const QVector<vxGraphics> &sourceList(const StrokesTemplateData &t)
{
    return t.sourceCurves().as<GraphicsGroupData>()->childList();
}

// A straight wrinkle as a free mesh hands it to the render: resampled, its settings (begin and
// end alike) carried as text.
vxGraphics wrinkle(const QLineF &line, const WrinkleSettings *settings = nullptr)
{
    const vxGraphics source = CurveData::fromLine(line, Qt::green, QColor(0, 0, 0, 0));
    const vxGraphics resampled = resampleCurve(source, 10, QTransform());
    if (settings) {
        for (quint32 id : {1001u, 1002u})
            resampled->setProperty(id, WrinkleSettings::toXml(*settings));
    }
    resampled.as<CurveData>()->refresh();
    return resampled;
}

// An open polyline stroke of `segments` equal segments along the line.
vxGraphics stroke(const QLineF &line, int segments, int strokeIndex)
{
    QVector<QPointF> points;
    for (int i = 0; i <= segments; ++i)
        points << line.pointAt(double(i) / segments);
    const vxGraphics curve = CurveData::fromPoints(points, false, Qt::black, QColor(0, 0, 0, 0));
    curve.as<CurveData>()->refresh();
    curve.as<CurveData>()->strokeIndex = strokeIndex;
    return curve;
}

// A template whose source curves are the given strokes, run through the wrinkle pass.
struct WrinkledTemplate
{
    QVector<vxGraphics> run(const QVector<vxGraphics> &strokes, const QList<vxGraphics> &wrinkles)
    {
        auto *t = TestTemplate::of(templ);
        auto *group = t->sourceCurves().as<GraphicsGroupData>();
        group->clear();
        for (const vxGraphics &s : strokes)
            group->append(s);
        StrokesRenderContext context;
        context.wrinkleCurves = wrinkles;
        t->applyWrinkles(context, group->childList());
        return group->childList();
    }
    ~WrinkledTemplate() { templ->dispose(); }

    vxGraphics templ = TestTemplate::create();
};

const CurveData &curveOf(const vxGraphics &c)
{
    return *c.as<CurveData>();
}

void expectFiniteNodes(const CurveData &c)
{
    for (const CurveNode &node : c.nodes)
        ASSERT_TRUE(std::isfinite(node.x) && std::isfinite(node.y));
}

TEST(WrinklePass, BrokenEndsMoveAlongTheWrinkleByTheShiftAtItsMiddle)
{
    WrinkledTemplate f;
    // A single straight segment: the start bend of the second piece ends inside its first
    // segment, the zone that divided 0 by 0.
    const vxGraphics crossing = stroke(QLineF(-100, 50, 200, 50), 1, 0);
    const vxGraphics apart = stroke(QLineF(-100, 150, 200, 150), 6, 1);
    const QVector<vxGraphics> out = f.run({crossing, apart}, {wrinkle(QLineF(50, 0, 50, 100))});

    ASSERT_EQ(out.size(), 3);
    const CurveData &before = curveOf(out[0]);
    const CurveData &after = curveOf(out[1]);
    EXPECT_EQ(out[2], apart) << "a stroke crossing no wrinkle stays the same object";
    for (const CurveData *piece : {&before, &after}) {
        expectFiniteNodes(*piece);
        EXPECT_EQ(piece->strokeIndex, 0);
        // One segment each, resampled into ten.
        EXPECT_EQ(piece->nodes.size(), 11);
    }
    // The broken ends meet the wrinkle 2.83 points on. The far ends stay: the second piece's
    // zone is its start node alone, the first bends as a whole, its far node by (1/4)^6.
    const QPointF moved(50, 50 + PointsPerMm);
    EXPECT_NEAR(QLineF(before.nodes.first().point(), QPointF(-100, 50)).length(), 0.0, 1e-3);
    EXPECT_NEAR(QLineF(after.nodes.last().point(), QPointF(200, 50)).length(), 0.0, 1e-6);
    EXPECT_NEAR(QLineF(before.nodes.last().point(), moved).length(), 0.0, 0.03);
    EXPECT_NEAR(QLineF(after.nodes.first().point(), moved).length(), 0.0, 0.03);
}

TEST(WrinklePass, SettingsDecideHowFarTheEndsMove)
{
    struct Case
    {
        const char *what;
        double smooth;
        double shift;
        QLineF wrinkle;
        // Where the end of the piece before the crossing lands.
        QPointF end;
    };
    const QLineF middle(50, 0, 50, 100);
    const Case cases[] = {
        // Zero smooth and shift: cut and resampled, nothing moves.
        {"still", 0.0, 0.0, middle, QPointF(50, 50)},
        {"shift 2", 5.0, 2.0, middle, QPointF(50, 50 + 2 * PointsPerMm)},
        // 40 mm is over half the 50-point piece: the zone is halved, the shift halved with it.
        {"over-long zone", 40.0, 1.0, middle, QPointF(50, 50 + 0.5 * PointsPerMm)},
        // Where the wrinkle ends the move vanishes.
        {"wrinkle end", 5.0, 3.0, QLineF(50, 49.999, 50, 150), QPointF(50, 50)},
        {"backwards", 5.0, 1.0, QLineF(51, 100, 51, 0), QPointF(51, 50 - PointsPerMm)},
    };
    for (const Case &c : cases) {
        WrinkledTemplate f;
        WrinkleSettings settings;
        settings.smooth = c.smooth;
        settings.shift = c.shift;
        const QVector<vxGraphics> out =
            f.run({stroke(QLineF(0, 50, 100, 50), 10, 3)}, {wrinkle(c.wrinkle, &settings)});
        ASSERT_EQ(out.size(), 2) << c.what;
        const CurveData &before = curveOf(out[0]);
        const CurveData &after = curveOf(out[1]);
        expectFiniteNodes(before);
        expectFiniteNodes(after);
        EXPECT_NEAR(QLineF(before.nodes.last().point(), c.end).length(), 0.0, 0.03) << c.what;
        EXPECT_NEAR(QLineF(after.nodes.first().point(), c.end).length(), 0.0, 0.03) << c.what;
        EXPECT_NEAR(QLineF(before.nodes.first().point(), QPointF(0, 50)).length(), 0.0, 1e-6)
            << c.what;
        EXPECT_NEAR(QLineF(after.nodes.last().point(), QPointF(100, 50)).length(), 0.0, 1e-6)
            << c.what;
        EXPECT_EQ(before.strokeIndex, 3);
        // The bend zone reaches at most two segments of the stroke (10 points each, the control
        // nodes of the one before the zone move a little) past its length: the rest stays.
        const double zoneStart = c.end.x() - c.smooth * PointsPerMm - 20.0;
        for (const CurveNode &node : before.nodes) {
            if (node.x < zoneStart) {
                EXPECT_NEAR(node.y, 50.0, 1e-9) << c.what;
            }
        }
        if (c.smooth == 0.0) {
            for (const CurveData *piece : {&before, &after}) {
                // Ten points for each segment of the piece as cut (five, and a sliver when
                // the crossing falls a hair before a node).
                EXPECT_EQ((piece->nodes.size() - 1) % 10, 0);
                EXPECT_GE(piece->nodes.size(), 51);
                for (const CurveNode &node : piece->nodes)
                    EXPECT_NEAR(node.y, 50.0, 1e-9) << c.what;
            }
            // Evenly spaced along the piece.
            const double step = before.nodes[1].x - before.nodes[0].x;
            for (int i = 1; i < before.nodes.size(); ++i)
                EXPECT_NEAR(before.nodes[i].x - before.nodes[i - 1].x, step, 1e-6);
        }
    }
}

TEST(WrinklePass, TwoWrinklesCutAStrokeInThree)
{
    WrinkledTemplate f;
    WrinkleSettings still;
    still.smooth = still.shift = 0.0;
    // The wrinkles in the reverse of their order along the stroke: pieces follow the stroke.
    const QVector<vxGraphics> out =
        f.run({stroke(QLineF(0, 50, 300, 50), 3, 0)}, {wrinkle(QLineF(200, 0, 200, 100), &still),
                                                       wrinkle(QLineF(100, 0, 100, 100), &still)});
    ASSERT_EQ(out.size(), 3);
    const double bounds[4] = {0, 100, 200, 300};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(curveOf(out[k]).nodes.first().x, bounds[k], 1e-3);
        EXPECT_NEAR(curveOf(out[k]).nodes.last().x, bounds[k + 1], 1e-3);
    }
}

TEST(WrinklePass, AWrinkleWithDamagedNodesCutsNothingAndSpoilsNoOther)
{
    WrinkledTemplate f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const vxGraphics damaged = CurveData::fromPoints(
        {QPointF(20, 0), QPointF(nan, 50), QPointF(1e300, 100)}, false, Qt::green, Qt::green);
    damaged.as<CurveData>()->refresh();
    const QVector<vxGraphics> out =
        f.run({stroke(QLineF(0, 50, 100, 50), 10, 0)}, {damaged, wrinkle(QLineF(51, 0, 51, 100))});
    ASSERT_EQ(out.size(), 2);
    for (const vxGraphics &piece : out)
        expectFiniteNodes(curveOf(piece));
    EXPECT_NEAR(curveOf(out[0]).nodes.last().x, 51.0, 0.03);
}

TEST(WrinkleSettings, TextRoundTripAndDamagedValues)
{
    WrinkleSettings written;
    written.smooth = 3.5;
    written.shift = 0.25;
    written.active = false;
    WrinkleSettings read;
    ASSERT_TRUE(WrinkleSettings::fromXml(read, WrinkleSettings::toXml(written)));
    EXPECT_EQ(read.smooth, 3.5);
    EXPECT_EQ(read.shift, 0.25);
    EXPECT_FALSE(read.active);

    struct Case
    {
        const char *text;
        double smooth;
        double shift;
        bool active;
    };
    const Case cases[] = {
        {"<wrinkle smooth=\"2\" shift=\"4\"/>", 2.0, 4.0, false},
        {"<wrinkle smooth=\"nan\" shift=\"inf\" active=\"1\"/>", 10.0, 1.0, true},
        {"<wrinkle smooth=\"-1\" shift=\"-inf\" active=\"1\"/>", 10.0, 1.0, true},
        {"<wrinkle smooth=\"1e308\" shift=\"0\" active=\"1\"/>", 10.0, 0.0, true},
        {"<wrinkle/>", 10.0, 1.0, false},
    };
    for (const Case &c : cases) {
        WrinkleSettings s;
        s.smooth = s.shift = 7.0;
        ASSERT_TRUE(WrinkleSettings::fromXml(s, QString::fromLatin1(c.text))) << c.text;
        EXPECT_EQ(s.smooth, c.smooth) << c.text;
        EXPECT_EQ(s.shift, c.shift) << c.text;
        EXPECT_EQ(s.active, c.active) << c.text;
    }
    for (const char *text : {"", "<other smooth=\"2\"/>", "not xml <"}) {
        WrinkleSettings s;
        s.smooth = 7.0;
        EXPECT_FALSE(WrinkleSettings::fromXml(s, QString::fromLatin1(text))) << text;
        EXPECT_EQ(s.smooth, 7.0) << text;
    }
}

TEST(WrinkleSettings, TheGroupsFileKeepsItsWrinklesAndTheirSettings)
{
    const vxGraphics group = StrokesGroupData::create();
    WrinkleSettings begin;
    begin.smooth = 2.5;
    begin.shift = 0.0;
    WrinkleSettings end;
    end.shift = 4.0;
    end.active = false;
    const vxGraphics w = CurveData::fromLine(QLineF(0, 0, 30, 40), Qt::green, Qt::green);
    w->setProperty(1001, WrinkleSettings::toXml(begin));
    w->setProperty(1002, WrinkleSettings::toXml(end));
    group.as<StrokesGroupData>()->addWrinkle(w);

    QDomDocument doc;
    QDomElement element;
    XmlIoContext writeContext;
    writeGraphicsObject(group, element, QStringLiteral("Object"), doc, &writeContext);
    doc.appendChild(element);
    QDomDocument reparsed;
    ASSERT_TRUE(reparsed.setContent(doc.toString()));
    const vxGraphics copy(new StrokesGroupData);
    XmlIoContext readContext;
    ASSERT_TRUE(copy->readXml(reparsed.documentElement(), &readContext));

    const QList<vxGraphics> &wrinkles = copy.as<StrokesGroupData>()->wrinkles;
    ASSERT_EQ(wrinkles.size(), 1);
    EXPECT_EQ(curveOf(wrinkles[0]).nodes.last().point(), QPointF(30, 40));
    WrinkleSettings readBegin;
    WrinkleSettings readEnd;
    ASSERT_TRUE(
        WrinkleSettings::fromXml(readBegin, wrinkles[0]->property(1001, QString()).toString()));
    ASSERT_TRUE(
        WrinkleSettings::fromXml(readEnd, wrinkles[0]->property(1002, QString()).toString()));
    EXPECT_EQ(readBegin.smooth, 2.5);
    EXPECT_EQ(readBegin.shift, 0.0);
    EXPECT_TRUE(readBegin.active);
    EXPECT_EQ(readEnd.smooth, 10.0);
    EXPECT_EQ(readEnd.shift, 4.0);
    EXPECT_FALSE(readEnd.active);
    group->dispose();
    copy->dispose();
}

// A 200 × 100 free mesh of horizontal lines with a vertical wrinkle through its middle column.
struct WrinkledMesh
{
    WrinkledMesh()
    {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(qRgb(128, 128, 128));
        m()->setSourcePicture(PictData::create(image, 1.0, 1.0));
        LinearStrokesTemplateData::of(linear)->interval = 10.0;
        m()->appendChild(linear);
    }
    ~WrinkledMesh() { mesh->dispose(); }
    FreeMeshData *m() { return FreeMeshData::fromHandle(mesh); }
    StrokesTemplateData &t() { return *StrokesTemplateData::fromHandle(linear); }
    void render()
    {
        t().invalidate(1);
        StrokesRenderContext context;
        context.pixelsPerPoint = 1;
        m()->render(context);
    }

    vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 200, 100));
    vxGraphics linear = LinearStrokesTemplateData::create();
};

TEST(WrinklePass, FreeMeshStrokesBreakAtItsWrinkle)
{
    WrinkledMesh page;
    page.render();
    const int plain = sourceList(page.t()).size();
    ASSERT_GT(plain, 5);

    // From above the mesh to below it: its middle, where the move is whole, lies at y = 50.
    const vxGraphics w = CurveData::fromLine(QLineF(100, -20, 100, 120), Qt::green, Qt::green);
    page.m()->addWrinkle(w);
    page.render();
    const QVector<vxGraphics> &pieces = sourceList(page.t());
    int broken = 0;
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        const CurveData &a = curveOf(pieces[i]);
        const CurveData &b = curveOf(pieces[i + 1]);
        if (a.strokeIndex != b.strokeIndex)
            continue;
        ++broken;
        const double y = a.nodes.first().y;
        const double share = 1.0 - std::abs(70.0 - (y + 20.0)) / 70.0;
        const QPointF expected(100, y + share * PointsPerMm);
        EXPECT_NEAR(QLineF(a.nodes.last().point(), expected).length(), 0.0, 0.05) << y;
        EXPECT_NEAR(QLineF(b.nodes.first().point(), expected).length(), 0.0, 0.05) << y;
    }
    EXPECT_GE(broken, plain - 1);
    EXPECT_EQ(page.t().childCount(), pieces.size()) << "the rendered strokes are the pieces";

    // Switched off for the template, the wrinkle leaves its lines whole.
    page.t().wrinkles_enbl = false;
    page.render();
    EXPECT_EQ(sourceList(page.t()).size(), plain);
}

} // namespace

} // namespace WrinklePassTestFile
