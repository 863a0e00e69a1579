#include "templates/AutoWireFrameStrokesTemplateData.h"

#include "TracingFixtures.h"

#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/ObjectFactory.h"
#include "strokes/PropertyIds.h"

#include <gtest/gtest.h>

#include <QDomDocument>

#include <QPainter>
#include <atomic>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace OutlinesTemplateTestFile {

using namespace Tracing;

namespace {

struct Outlines
{
    Outlines() : handle(AutoWireFrameStrokesTemplateData::create()) {}
    AutoWireFrameStrokesTemplateData &t() { return *AutoWireFrameStrokesTemplateData::of(handle); }

    QVector<vxGraphics> generate(const QImage &image)
    {
        context.sourcePicture = picture(image);
        t().setTemplateRect(QRectF(0, 0, image.width(), image.height()));
        t().generateOutlines(context);
        return curvesOf(t().sourceCurves());
    }

    vxGraphics handle;
    StrokesRenderContext context;
};

QImage uniform(int w, int h, int grey)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(grey, grey, grey));
    return image;
}

} // namespace

TEST(OutlinesTemplate, StartsWithTheXmlDefaults)
{
    Outlines f;
    EXPECT_EQ(f.t().classId(), 0x01001107u);
    EXPECT_EQ(f.t().caption, "Outlines");
    EXPECT_EQ(f.t().passMask, 0x1f);
    EXPECT_EQ(f.t().detailing, 90);
    EXPECT_EQ(f.t().smoothness, 10);
    EXPECT_EQ(f.t().clearing_level, 10);
    EXPECT_EQ(f.t().depth, 1);
    EXPECT_EQ(f.t().dispersion, 0.0);
    EXPECT_EQ(f.t().angle, 45.0);
    EXPECT_EQ(f.t().outline_type, 0);
    const quint32 expected = ((0x01001107u * 16u + 90u) * 256u + 10u) * 4096u + 10u + 10u;
    EXPECT_EQ(f.t().parameterSignature(), quint64(expected));
    f.t().outline_type = 1;
    EXPECT_EQ(f.t().parameterSignature(), quint64(expected + 100u));
    EXPECT_NE(
        AutoWireFrameStrokesTemplateData::of(createGraphicsObject(ClassIds::OutlinesTemplate)),
        nullptr);
}

TEST(OutlinesTemplate, LevelsFallByTheDetailingStepWithinTheWindow)
{
    struct Case
    {
        int detailing;
        int up;
        int down;
        int count;
        int first;
        int last;
    };
    const Case cases[] = {
        {90, 0, 255, 24, 255, 2},           {100, 0, 255, 254, 255, 2},
        {150, 0, 255, 254, 255, 2},         {2147483647, 0, 255, 254, 255, 2},
        {-2147483647, 0, 255, 1, 255, 255}, {90, 100, 200, 9, 155, 67},
        {90, 200, 50, 1, 55, 55},
    };
    for (const Case &c : cases) {
        Outlines f;
        f.t().detailing = c.detailing;
        f.t().uplimit = c.up;
        f.t().downlimit = c.down;
        const QVector<int> levels = f.t().levels();
        ASSERT_EQ(levels.size(), c.count) << c.detailing << " " << c.up << " " << c.down;
        EXPECT_EQ(levels.first(), c.first);
        EXPECT_EQ(levels.last(), c.last);
    }
}

// Every shape of the cells picture is a region at each level above its grey: one contour for a
// disc, two for a ring or a square frame (their holes too). Above the background every pixel is
// one region.
TEST(OutlinesTemplate, LevelContoursOfTheCellsPictureFollowItsGreys)
{
    const CellsPicture cells = CellsPicture::make();
    Outlines f;
    f.t().outline_type = 1;
    f.t().clearing_level = 0;
    // The page's 4,800 contours hold more nodes than a render keeps; what is traced is the point.
    f.t().nodeBudget = qint64(4) << 20;
    const QVector<vxGraphics> curves = f.generate(cells.image);
    const QVector<int> levels = f.t().levels();
    ASSERT_EQ(levels.size(), 24);
    ASSERT_EQ(f.t().lastLevelCounts.size(), levels.size());
    int expectedTotal = 0;
    for (int i = 0; i < levels.size(); ++i) {
        int expected = 0;
        if (levels[i] > Background) {
            expected = 1;
        } else {
            for (const Cell &c : cells.cells)
                expected += c.grey < levels[i] ? c.contours() : 0;
        }
        EXPECT_EQ(f.t().lastLevelCounts[i], expected) << "level " << levels[i];
        expectedTotal += expected;
    }
    EXPECT_EQ(f.t().lastLevelCounts[levels.indexOf(123)], 200);
    EXPECT_EQ(curves.size(), expectedTotal);
    for (const vxGraphics &c : curves) {
        ASSERT_TRUE(c.as<CurveData>()->closed);
        const QRectF r = c.as<CurveData>()->boundingRect();
        EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(r));
    }
}

TEST(OutlinesTemplate, ClearingRemovesContoursUpToTheThresholdBothWays)
{
    QImage image = uniform(200, 100, 255);
    {
        QPainter p(&image);
        p.fillRect(QRect(20, 20, 10, 10), Qt::black); // 10 × 10 pixels
        p.fillRect(QRect(60, 20, 10, 60), Qt::black); // narrow but tall
        p.fillRect(QRect(100, 20, 40, 40), Qt::black);
    }
    Outlines f;
    f.t().outline_type = 1;
    f.t().smoothness = 0;
    // Steps of 100 from 255 while at least 157: the one level 255.
    f.t().detailing = 1;
    f.t().uplimit = 0;
    f.t().downlimit = 100;
    f.t().clearing_level = 4; // 11.32 pixels
    EXPECT_EQ(f.t().levels(), QVector<int>{255});
    EXPECT_EQ(f.generate(image).size(), 2);
    f.t().clearing_level = 0;
    EXPECT_EQ(f.generate(image).size(), 3);
}

TEST(OutlinesTemplate, OtherTypesDrawNothing)
{
    Outlines f;
    f.t().outline_type = 2;
    EXPECT_TRUE(f.generate(uniform(60, 60, 0)).isEmpty());
}

TEST(OutlinesTemplate, PanelRowsFollowTheType)
{
    using namespace PropertyIds;
    Outlines f;
    const QList<int> base = {ContinuityControl, ThicknessControl, StyleControl,      ColorControl,
                             DashesControl,     BasreliefControl, PropertiesControl, MaskControl};
    EXPECT_EQ(f.t().propertyIds(), base + (QList<int>{OutlinesType, Detailing, PeanoDepth,
                                                      Dispersion, Angle, Smoothness}));
    f.t().baseDirty = false;
    f.t().setIntProperty(AutoWireFrameStrokesTemplateData::OutlinesTypeId, 1);
    EXPECT_TRUE(f.t().baseDirty);
    EXPECT_EQ(f.t().propertyIds(),
              base + (QList<int>{OutlinesType, Detailing, ClearingLevel, Smoothness}));
}

TEST(OutlinesTemplate, SettersTruncateAndKeepADepthOfAtLeastOne)
{
    Outlines f;
    using T = AutoWireFrameStrokesTemplateData;
    f.t().setDoubleProperty(T::DepthId, 2.7);
    EXPECT_EQ(f.t().depth, 2);
    f.t().setDoubleProperty(T::DepthId, 0.0);
    EXPECT_EQ(f.t().depth, 1);
    f.t().setDoubleProperty(T::DetailingId, 55.9);
    EXPECT_EQ(f.t().detailing, 55);
    f.t().setDoubleProperty(T::AngleId, 12.5);
    EXPECT_EQ(f.t().angle, 12.5);
    f.t().baseDirty = false;
    f.t().setDoubleProperty(T::AngleId, 12.5);
    EXPECT_FALSE(f.t().baseDirty);
}

TEST(OutlinesTemplate, XmlKeepsTheFieldsAndReadsDefaultsForMissingOnes)
{
    Outlines f;
    f.t().detailing = 70;
    f.t().depth = 3;
    f.t().angle = 30;
    f.t().dispersion = 0.5;
    f.t().outline_type = 1;
    QDomDocument doc;
    QDomElement e = doc.createElement("AutoWareFrameTemp");
    f.t().writeXml(e, doc, nullptr);
    Outlines back;
    ASSERT_TRUE(back.t().readXml(e, nullptr));
    EXPECT_EQ(back.t().detailing, 70);
    EXPECT_EQ(back.t().depth, 3);
    EXPECT_EQ(back.t().angle, 30.0);
    EXPECT_EQ(back.t().dispersion, 0.5);
    EXPECT_EQ(back.t().outline_type, 1);

    QDomElement bare = doc.createElement("AutoWareFrameTemp");
    ASSERT_TRUE(back.t().readXml(bare, nullptr));
    EXPECT_EQ(back.t().detailing, 90);
    EXPECT_EQ(back.t().smoothness, 10);
    EXPECT_EQ(back.t().clearing_level, 10);
    EXPECT_EQ(back.t().outline_type, 0);
    EXPECT_EQ(back.t().depth, 1);
    EXPECT_EQ(back.t().dispersion, 0.0);
    EXPECT_EQ(back.t().angle, 45.0);
}

// A walk turns toward the darkest of the three pixels ahead and brightens what it passes: seeds
// are dense on a dark stripe across a white picture, and the walks keep to it.
TEST(OutlinesTemplate, WalksKeepToDarkPixels)
{
    QImage image = uniform(300, 300, 255);
    {
        QPainter p(&image);
        p.fillRect(QRect(140, 0, 20, 300), QColor(40, 40, 40));
    }
    Outlines f;
    f.t().smoothness = 0;
    const QVector<vxGraphics> curves = f.generate(image);
    ASSERT_GT(curves.size(), 5);
    int inside = 0;
    int all = 0;
    for (const vxGraphics &c : curves) {
        for (const CurveNode &n : c.as<CurveData>()->nodes) {
            if (!n.onCurve())
                continue;
            ++all;
            inside += std::abs(n.x * 300.0 - 150.0) <= 13.0;
        }
    }
    EXPECT_GT(double(inside) / all, 0.9) << inside << " of " << all;
}

TEST(OutlinesTemplate, WalksStayInsideEndByLengthInBlackAndBarelyStartOnWhite)
{
    {
        Outlines f;
        const QVector<vxGraphics> curves = f.generate(uniform(200, 150, 0));
        ASSERT_GT(curves.size(), 10);
        for (const vxGraphics &c : curves) {
            EXPECT_FALSE(c.as<CurveData>()->closed);
            double left = 1.0, right = 0.0, top = 1.0, bottom = 0.0;
            for (const CurveNode &n : c.as<CurveData>()->nodes) {
                if (!n.onCurve())
                    continue;
                left = std::min(left, n.x);
                right = std::max(right, n.x);
                top = std::min(top, n.y);
                bottom = std::max(bottom, n.y);
            }
            EXPECT_GE(left, 0.0);
            EXPECT_LE(right, 1.0);
            EXPECT_GE(top, 0.0);
            EXPECT_LE(bottom, 1.0);
            // At most depth × 100 nodes, one pixel apart.
            EXPECT_LE((right - left) * 200, 102.0);
            EXPECT_LE((bottom - top) * 150, 102.0);
        }
        EXPECT_TRUE(f.t().imageCacheValid);
        EXPECT_EQ(f.t().imageCache.size(), QSize(600, 450));
    }
    {
        Outlines f;
        // About one pixel in 258 seeds a walk, and each ends at once: the white saturates.
        EXPECT_TRUE(f.generate(uniform(200, 150, 255)).isEmpty());
    }
}

TEST(OutlinesTemplate, HostileParametersEndBounded)
{
    Outlines f;
    f.t().angle = std::nan("");
    f.t().dispersion = std::nan("");
    f.t().depth = 2147483647;
    f.t().detailing = 2147483647;
    f.t().smoothness = 2147483647;
    const QVector<vxGraphics> curves = f.generate(uniform(120, 120, 30));
    qint64 nodes = 0;
    for (const vxGraphics &c : curves) {
        for (const CurveNode &n : c.as<CurveData>()->nodes)
            ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y));
        nodes += c.as<CurveData>()->nodeCount();
    }
    EXPECT_LE(nodes, PictureTracing::MaxTracedNodes);
}

TEST(OutlinesTemplate, ABrokenOffGenerationStartsAgainAtTheNextRender)
{
    std::atomic<bool> quit{true};
    DocumentGuard::Session session(DocumentGuard::instance(), &quit);
    for (int type : {0, 1}) {
        Outlines f;
        f.t().outline_type = type;
        f.context.guard = &session;
        EXPECT_TRUE(f.generate(uniform(100, 100, 20)).isEmpty()) << type;
        EXPECT_TRUE(f.t().generationBroken) << type;
        f.t().baseDirty = false;
        f.t().prepare(f.context);
        EXPECT_TRUE(f.t().baseDirty) << type;
    }
}

// Where the three pixels ahead are equally dark a walk keeps its heading. Black never brightens
// (0 × 1.1 is 0), so on a black picture every pixel ahead ties at every step and every walk is a
// straight line; a walk that broke ties toward either side would wheel round at every step.
TEST(OutlinesTemplate, WalksGoStraightWhereThePixelsAheadTie)
{
    const QSize size(120, 120);
    Outlines f;
    f.t().smoothness = 0;
    const QVector<vxGraphics> curves = f.generate(uniform(size.width(), size.height(), 0));
    ASSERT_GT(curves.size(), 100);
    int longWalks = 0;
    for (const vxGraphics &c : curves) {
        const CurveNodeList &nodes = c.as<CurveData>()->nodes;
        const QPointF a(nodes.first().x * size.width(), nodes.first().y * size.height());
        const QPointF b(nodes.last().x * size.width(), nodes.last().y * size.height());
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        ASSERT_GT(length, 3.0);
        longWalks += length > 40.0;
        // Pixel positions lie within half a pixel's diagonal of the line they were taken from,
        // and so does each end of the chord. The refitted curve's control points may stray
        // within its tolerance; its ends of pieces are walk positions.
        double furthest = 0.0;
        for (const CurveNode &n : nodes) {
            if (!n.onCurve())
                continue;
            const QPointF p(n.x * size.width() - a.x(), n.y * size.height() - a.y());
            furthest = std::max(furthest, std::abs(p.x() * d.y() - p.y() * d.x()) / length);
        }
        EXPECT_LE(furthest, 1.5) << "a walk of " << nodes.size() << " nodes, " << length
                                 << " px from end to end";
    }
    // Most walks run their whole length: the pixels ahead never stop them.
    EXPECT_GT(longWalks, curves.size() / 2);
}

// A picture 20,000 pixels wide: the walks' overlay, three times the picture (60,000 pixels wide)
// at the most detailing, is held within its pixel budget and keeps the picture's proportions, and
// both types still find the dark squares where they are.
TEST(OutlinesTemplate, AWidePictureIsTracedWithinTheOverlayBudget)
{
    const QSize size(20000, 200);
    QImage image = uniform(size.width(), size.height(), 255);
    const int lefts[] = {500, 7000, 13000, 19000};
    {
        QPainter p(&image);
        for (int left : lefts)
            p.fillRect(QRect(left, 50, 100, 100), QColor(40, 40, 40));
    }
    auto nearASquare = [&](const vxGraphics &c) {
        const QRectF r = c.as<CurveData>()->boundingRect();
        for (int left : lefts) {
            if (r.left() * size.width() >= left - 2 && r.right() * size.width() <= left + 102 &&
                r.top() * size.height() >= 48 && r.bottom() * size.height() <= 152)
                return true;
        }
        return false;
    };

    Outlines walks;
    walks.t().detailing = 2147483647;
    const QVector<vxGraphics> walked = walks.generate(image);
    ASSERT_FALSE(walked.isEmpty());
    for (const vxGraphics &c : walked)
        EXPECT_TRUE(nearASquare(c));
    const QSize overlay = walks.t().imageCache.size();
    EXPECT_LE(qint64(overlay.width()) * overlay.height(),
              AutoWireFrameStrokesTemplateData::MaxOverlayPixels);
    EXPECT_NEAR(double(overlay.width()) / overlay.height(), 100.0, 1.0);
    // The walks are painted over every square, the last one too.
    const double o = double(overlay.width()) / size.width();
    for (int left : lefts) {
        int painted = 0;
        for (int y = int(50 * o); y < int(150 * o); y += 2)
            for (int x = int(left * o); x < int((left + 100) * o); x += 2)
                painted += qAlpha(walks.t().imageCache.pixel(x, y)) > 0;
        EXPECT_GT(painted, 100) << "square at " << left;
    }

    Outlines levels;
    levels.t().outline_type = 1;
    levels.t().clearing_level = 0;
    const QVector<vxGraphics> contours = levels.generate(image);
    const QVector<int> at = levels.t().levels();
    ASSERT_EQ(levels.t().lastLevelCounts.size(), at.size());
    for (int i = 0; i < at.size(); ++i)
        EXPECT_EQ(levels.t().lastLevelCounts[i], at[i] > 40 ? 4 : 0) << "level " << at[i];
    for (const vxGraphics &c : contours)
        EXPECT_TRUE(nearASquare(c));
}

namespace {

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    const double t =
        length2 > 0.0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * d - p;
    return std::sqrt(QPointF::dotProduct(q, q));
}

double distanceToPolyline(const QPointF &p, const CurveNodeList &line)
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i + 1 < line.size(); ++i)
        best = std::min(best, distanceToSegment(p, line[i].point(), line[i + 1].point()));
    return best;
}

} // namespace

// Thinning a smoothed contour keeps a subsequence of its nodes, both ends included, and the
// spline through the kept nodes stays on the line of all of them: within the tolerance at the
// dropped nodes, and within half a pixel anywhere along the drawn curve, sharp turns included.
TEST(OutlinesTemplate, ThinnedContoursKeepTheirLineWithFewerNodes)
{
    struct Case
    {
        const char *name;
        std::function<void(QPainter &)> paint;
        int window;
    };
    const Case cases[] = {
        {"disc", [](QPainter &p) { p.drawEllipse(QPointF(100, 100), 70, 70); }, 10},
        {"tilted square", [](QPainter &p) {
             p.translate(100, 100);
             p.rotate(30);
             p.drawRect(QRectF(-60, -60, 120, 120));
         }, 10},
        {"square barely smoothed", [](QPainter &p) { p.drawRect(QRect(30, 40, 140, 120)); }, 2},
        {"wavy band", [](QPainter &p) {
             QPainterPath band;
             band.moveTo(20, 100);
             for (int x = 20; x <= 180; x += 2)
                 band.lineTo(x, 100 + 25 * std::sin(x / 9.0));
             for (int x = 180; x >= 20; x -= 2)
                 band.lineTo(x, 112 + 25 * std::sin(x / 9.0));
             band.closeSubpath();
             p.drawPath(band);
         }, 6},
    };
    const double tolerance = AutoWireFrameStrokesTemplateData::ChordTolerance;
    for (const Case &c : cases) {
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(PictureTracing::BorderPixel);
        {
            QPainter p(&image);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(PictureTracing::RegionPixel));
            c.paint(p);
        }
        int contours = 0;
        PictureTracing::traceRegions(image, [&](const PictureTracing::TracedContour &contour) {
            ++contours;
            CurveNodeList before;
            for (const QPointF &p : contour.points)
                before.append(CurveNode(p, NodeKind::Spline));
            vxGraphics smoothed = CurveData::fromNodes(before, false, Qt::black, Qt::transparent);
            smoothed.as<CurveData>()->setClosed(true);
            smoothed.as<CurveData>()->smoothNodes(c.window, 3);
            before = smoothed.as<CurveData>()->nodes;

            CurveNodeList after = before;
            AutoWireFrameStrokesTemplateData::dropNodesAlongChords(
                after, tolerance, AutoWireFrameStrokesTemplateData::MaxChord);
            EXPECT_LT(after.size() * 2, before.size()) << c.name;
            EXPECT_EQ(after.first().point(), before.first().point()) << c.name;
            EXPECT_EQ(after.last().point(), before.last().point()) << c.name;
            int k = 0;
            for (const CurveNode &n : after) {
                while (k < before.size() && before[k].point() != n.point())
                    ++k;
                EXPECT_LT(k, before.size()) << c.name << ": a kept node that was not there";
            }
            double worstNode = 0.0;
            for (const CurveNode &n : before)
                worstNode = std::max(worstNode, distanceToPolyline(n.point(), after));
            EXPECT_LE(worstNode, 1.5 * tolerance) << c.name;

            vxGraphics thinned = CurveData::fromNodes(after, false, Qt::black, Qt::transparent);
            thinned.as<CurveData>()->setClosed(true);
            thinned.as<CurveData>()->refresh();
            double worstCurve = 0.0;
            for (const QPolygonF &polygon : thinned.as<CurveData>()->path().toSubpathPolygons())
                for (const QPointF &p : polygon)
                    worstCurve = std::max(worstCurve, distanceToPolyline(p, before));
            EXPECT_LE(worstCurve, 0.5) << c.name;
            return true;
        });
        EXPECT_EQ(contours, 1) << c.name;
    }
}

// A picture richer than the node budget keeps contours at every level that has any, within the
// budget, and uses most of it: the budget is shared out rather than spent by the first levels.
TEST(OutlinesTemplate, ANodeBudgetTooSmallForThePictureIsSharedByEveryLevel)
{
    // 1,600 small discs in every grey from black to near white on white.
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 1600; ++i) {
            const int grey = i * 250 / 1600;
            p.setBrush(QColor(grey, grey, grey));
            p.drawEllipse(QPointF(5 + (i % 40) * 10, 5 + (i / 40) * 10), 4, 4);
        }
    }
    Outlines whole;
    whole.t().outline_type = 1;
    whole.t().clearing_level = 0;
    qint64 wholeNodes = 0;
    for (const vxGraphics &c : whole.generate(image))
        wholeNodes += c.as<CurveData>()->nodeCount();

    Outlines f;
    f.t().outline_type = 1;
    f.t().clearing_level = 0;
    f.t().nodeBudget = wholeNodes / 8;
    qint64 nodes = 0;
    for (const vxGraphics &c : f.generate(image))
        nodes += c.as<CurveData>()->nodeCount();
    EXPECT_LE(nodes, f.t().nodeBudget);
    EXPECT_GE(nodes, f.t().nodeBudget / 2);
    const QVector<int> levels = f.t().levels();
    ASSERT_EQ(f.t().lastLevelCounts.size(), levels.size());
    const QVector<int> &traced = f.t().lastTracedLevels;
    ASSERT_GE(traced.size(), 2);
    for (int i = 0; i < levels.size(); ++i) {
        // The darkest discs are black, below every level.
        if (traced.contains(levels[i]))
            EXPECT_GT(f.t().lastLevelCounts[i], 0) << "level " << levels[i];
        else
            EXPECT_EQ(f.t().lastLevelCounts[i], 0) << "level " << levels[i];
        EXPECT_LE(f.t().lastLevelCounts[i], whole.t().lastLevelCounts[i]) << "level " << levels[i];
    }
}

// A picture of the same detail all over, too rich for the budget, keeps its contours over the
// whole page and the whole grey range: the lower half of the page as many as the upper, and
// levels from the bright end of the range to the dark one, where the budget once ran out row by row
// at every level.
TEST(OutlinesTemplate, ALevelBudgetTooSmallKeepsContoursOverTheWholePageAndGreyRange)
{
    // Soft dark bumps of every grey, 24 pixels apart, in rows down the page.
    QImage image(480, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double dx = (x % 24) - 11.5;
            const double dy = (y % 24) - 11.5;
            const int g = std::clamp(int(std::sqrt(dx * dx + dy * dy) * 255 / 12.0), 0, 255);
            image.setPixel(x, y, qRgb(g, g, g));
        }
    }
    const auto halves = [](const QVector<vxGraphics> &curves, qint64 half[2]) {
        half[0] = half[1] = 0;
        for (const vxGraphics &c : curves) {
            for (const CurveNode &n : c.as<CurveData>()->nodes)
                ++half[n.y >= 0.5 ? 1 : 0];
        }
    };
    Outlines whole;
    whole.t().outline_type = 1;
    whole.t().detailing = 97;
    whole.t().clearing_level = 0;
    qint64 wholeHalf[2];
    halves(whole.generate(image), wholeHalf);
    ASSERT_GT(wholeHalf[0], 1000);
    EXPECT_EQ(whole.t().lastTracedLevels, whole.t().levels());

    for (const qint64 part : {3, 10}) {
        SCOPED_TRACE(part);
        Outlines f;
        f.t().outline_type = 1;
        f.t().detailing = 97;
        f.t().clearing_level = 0;
        f.t().nodeBudget = (wholeHalf[0] + wholeHalf[1]) / part;
        qint64 half[2];
        halves(f.generate(image), half);
        EXPECT_LE(half[0] + half[1], f.t().nodeBudget);
        EXPECT_GE(half[0] + half[1], f.t().nodeBudget / 2);
        EXPECT_GE(half[1], half[0] * 4 / 5) << half[0] << " nodes above, " << half[1] << " below";
        EXPECT_GE(half[0], half[1] * 4 / 5) << half[0] << " nodes above, " << half[1] << " below";
        // The traced levels reach from the bright end of the range to the dark end, none far
        // from the next.
        const QVector<int> levels = f.t().levels();
        const QVector<int> &traced = f.t().lastTracedLevels;
        ASSERT_GE(traced.size(), 3);
        EXPECT_LT(traced.size(), levels.size());
        EXPECT_EQ(traced.first(), levels.first());
        EXPECT_LE(traced.last() - levels.last(),
                  4 * (levels.first() - levels.last()) / traced.size());
        for (int i = 1; i < traced.size(); ++i)
            EXPECT_LE(traced[i - 1] - traced[i], (levels.first() - levels.last()) / 6)
                << "from level " << traced[i - 1];
    }
}

namespace {

// The level contours of a picture as tracing each level of it alone makes them: the picture
// binarised at the level and traced, each contour of five points or more wider or taller than the
// clearing size closed, smoothed, cleared again and thinned, within each level's share of
// `budget`; in working-image pixels.
QVector<CurveNodeList> contoursLevelByLevel(AutoWireFrameStrokesTemplateData &t,
                                            const QImage &image, const QVector<int> &levels,
                                            qint64 budget)
{
    using namespace PictureTracing;
    const double minimum = t.clearing_level * AutoWireFrameStrokesTemplateData::ClearingScale;
    QVector<CurveNodeList> out;
    QImage work;
    for (int i = 0; i < levels.size(); ++i) {
        AutoWireFrameStrokesTemplateData::binarizeLevel(image, levels[i], work);
        qint64 share = budget / (levels.size() - i);
        traceRegions(work, [&](const TracedContour &contour) {
            CurveNodeList nodes;
            for (const QPointF &p : contour.points)
                nodes.append(CurveNode(p, NodeKind::Spline));
            const vxGraphics curve = CurveData::fromNodes(nodes, false, Qt::black, Qt::black);
            auto *c = curve.as<CurveData>();
            c->setClosed(true);
            if (nodes.size() < 5)
                return true;
            if (t.smoothness != 0)
                c->smoothNodes(t.smoothness, 3);
            c->refresh();
            if (c->boundingRect().width() <= minimum && c->boundingRect().height() <= minimum)
                return true;
            if (t.smoothness >= 2)
                AutoWireFrameStrokesTemplateData::dropNodesAlongChords(
                    c->nodes, AutoWireFrameStrokesTemplateData::ChordTolerance,
                    AutoWireFrameStrokesTemplateData::MaxChord);
            share -= c->nodes.size();
            if (share < 0)
                return false;
            budget -= c->nodes.size();
            out.append(c->nodes);
            return true;
        });
    }
    return out;
}

} // namespace

// The outlines trace all their levels in one pass over the picture; the curves are those that
// tracing each level alone gives, node for node and in the same order. Where the node budget
// leaves levels out or thins them, the curves are some of those of the levels it traced, still
// node for node and in order.
TEST(OutlinesTemplate, LevelContoursAreThoseOfEachLevelTracedAlone)
{
    std::srand(11);
    QImage image(180, 130, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = std::clamp(int(128 + 70 * std::sin(x / 9.0) * std::cos(y / 7.0) +
                                         40 * std::sin((x + 2 * y) / 13.0) + std::rand() % 21 - 10),
                                     0, 255);
            image.setPixel(x, y, qRgb(g, g, g));
        }
    struct Case
    {
        int detailing;
        int smoothness;
        int clearing;
        qint64 budget;
    };
    const Case cases[] = {{100, 10, 1, PictureTracing::MaxTracedNodes},
                          {90, 10, 10, PictureTracing::MaxTracedNodes},
                          {97, 0, 0, PictureTracing::MaxTracedNodes},
                          {100, 4, 2, 3000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.detailing);
        Outlines f;
        f.t().outline_type = 1;
        f.t().detailing = c.detailing;
        f.t().smoothness = c.smoothness;
        f.t().clearing_level = c.clearing;
        f.t().nodeBudget = c.budget;
        QVector<vxGraphics> curves;
        StrokesRenderContext context;
        ASSERT_TRUE(f.t().traceLevels(image, context, curves));
        EXPECT_GT(curves.size(), 20);
        if (c.budget == PictureTracing::MaxTracedNodes) {
            EXPECT_EQ(f.t().lastTracedLevels, f.t().levels());
            const QVector<CurveNodeList> expected =
                contoursLevelByLevel(f.t(), image, f.t().levels(), c.budget);
            ASSERT_EQ(curves.size(), expected.size());
            for (int i = 0; i < curves.size(); ++i) {
                ASSERT_TRUE(curves[i].as<CurveData>()->closed);
                const CurveNodeList &nodes = curves[i].as<CurveData>()->nodes;
                ASSERT_EQ(nodes.size(), expected[i].size()) << "curve " << i;
                for (int k = 0; k < nodes.size(); ++k) {
                    ASSERT_EQ(nodes[k].x, expected[i][k].x) << "curve " << i << " node " << k;
                    ASSERT_EQ(nodes[k].y, expected[i][k].y) << "curve " << i << " node " << k;
                    ASSERT_EQ(nodes[k].state, expected[i][k].state)
                        << "curve " << i << " node " << k;
                }
            }
            continue;
        }
        const QVector<CurveNodeList> traced = contoursLevelByLevel(
            f.t(), image, f.t().lastTracedLevels, std::numeric_limits<qint64>::max());
        const auto same = [](const CurveNodeList &a, const CurveNodeList &b) {
            if (a.size() != b.size())
                return false;
            for (int k = 0; k < a.size(); ++k) {
                if (a[k].x != b[k].x || a[k].y != b[k].y || a[k].state != b[k].state)
                    return false;
            }
            return true;
        };
        int from = 0;
        for (int i = 0; i < curves.size(); ++i) {
            ASSERT_TRUE(curves[i].as<CurveData>()->closed);
            const CurveNodeList &nodes = curves[i].as<CurveData>()->nodes;
            while (from < traced.size() && !same(nodes, traced[from]))
                ++from;
            ASSERT_LT(from, traced.size()) << "curve " << i << " is none of the traced levels'";
            ++from;
        }
    }
}

namespace {

qint64 keptNodes(const QVector<vxGraphics> &curves)
{
    qint64 n = 0;
    for (const vxGraphics &c : curves)
        n += c.as<CurveData>()->nodes.size();
    return n;
}

} // namespace

// Walks that ask for more nodes than the budget are thinned out over the whole picture: each
// quarter keeps a fair part of the nodes, not the quarters whose seeds come first.
TEST(OutlinesTemplate, WalksPastTheNodeBudgetThinOutOverTheWholePicture)
{
    struct Case
    {
        const char *name;
        int grey;
    };
    for (const Case &k : {Case{"black, straight walks", 0}, Case{"dark grey", 60}}) {
        SCOPED_TRACE(k.name);
        const QImage image = uniform(160, 160, k.grey);
        Outlines whole;
        const qint64 wholeNodes = keptNodes(whole.generate(image));
        ASSERT_GT(wholeNodes, 800);

        Outlines f;
        f.t().nodeBudget = wholeNodes / 8;
        const QVector<vxGraphics> curves = f.generate(image);
        const qint64 nodes = keptNodes(curves);
        EXPECT_LE(nodes, f.t().nodeBudget);
        EXPECT_GE(nodes, f.t().nodeBudget / 2);
        EXPECT_EQ(f.t().lastNodeCount, nodes);
        qint64 quarter[4] = {0, 0, 0, 0};
        for (const vxGraphics &c : curves) {
            for (const CurveNode &n : c.as<CurveData>()->nodes)
                ++quarter[(n.x >= 0.5 ? 1 : 0) + (n.y >= 0.5 ? 2 : 0)];
        }
        for (int q = 0; q < 4; ++q)
            EXPECT_GE(quarter[q], nodes / 8) << "quarter " << q << " of " << nodes << " nodes";
        // The overlay is painted from the thinned walks alone, over the whole picture too.
        const QImage &overlay = f.t().imageCache;
        ASSERT_FALSE(overlay.isNull());
        for (int q = 0; q < 4; ++q) {
            const int x0 = (q % 2) * overlay.width() / 2;
            const int y0 = (q / 2) * overlay.height() / 2;
            int painted = 0;
            for (int y = y0; y < y0 + overlay.height() / 2; ++y) {
                for (int x = x0; x < x0 + overlay.width() / 2; ++x)
                    painted += qAlpha(overlay.pixel(x, y)) > 0;
            }
            EXPECT_GT(painted, 0) << "quarter " << q;
        }
    }
}

// A picture whose walks fit the budget is walked node for node as without one, up to a budget
// exactly its size.
TEST(OutlinesTemplate, WalksWithinTheNodeBudgetAreUnchanged)
{
    QImage image = uniform(200, 160, 255);
    {
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(QPointF(70, 80), 50, 40);
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(QRect(130, 20, 50, 120));
    }
    std::srand(11);
    Outlines whole;
    const QVector<vxGraphics> expected = whole.generate(image);
    const qint64 wholeNodes = keptNodes(expected);
    ASSERT_GT(expected.size(), 20);

    std::srand(11);
    Outlines f;
    f.t().nodeBudget = wholeNodes;
    const QVector<vxGraphics> curves = f.generate(image);
    ASSERT_EQ(curves.size(), expected.size());
    for (int i = 0; i < curves.size(); ++i) {
        const CurveNodeList &a = curves[i].as<CurveData>()->nodes;
        const CurveNodeList &b = expected[i].as<CurveData>()->nodes;
        ASSERT_EQ(a.size(), b.size()) << "curve " << i;
        for (int j = 0; j < a.size(); ++j)
            ASSERT_EQ(a[j].point(), b[j].point()) << "curve " << i << " node " << j;
    }
    EXPECT_EQ(f.t().lastNodeCount, wholeNodes);
    EXPECT_EQ(f.t().imageCache, whole.t().imageCache);
}

// Both kinds read a 32-bit picture where it lies, in its own format: an opaque picture without
// alpha (RGB32) gives the walks, their overlay and the level contours that the same pixels with
// alpha give, over the whole picture and under a form on part of it.
TEST(OutlinesTemplate, ThePictureIsReadInPlaceInEitherThirtyTwoBitFormat)
{
    QImage image = uniform(180, 140, 230);
    {
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QPointF(60, 70), 45, 35);
        p.setBrush(QColor(140, 140, 140));
        p.drawRect(QRect(110, 15, 50, 110));
    }
    const QImage withAlpha = image.convertToFormat(QImage::Format_ARGB32);
    const auto generate = [](const QImage &picture, int type, const QRectF &rect) {
        Outlines f;
        f.t().outline_type = type;
        f.context.sourcePicture = Tracing::picture(picture);
        f.t().setTemplateRect(rect);
        std::srand(17);
        f.t().generateOutlines(f.context);
        return std::make_pair(curvesOf(f.t().sourceCurves()), f.t().imageCache);
    };
    for (const QRectF &rect : {QRectF(0, 0, 180, 140), QRectF(23.5, 11.25, 120, 97)}) {
        for (const int type : {0, 1}) {
            SCOPED_TRACE(QString("type %1, x %2").arg(type).arg(rect.x()).toStdString());
            const auto opaque = generate(image, type, rect);
            const auto alpha = generate(withAlpha, type, rect);
            ASSERT_GT(opaque.first.size(), 3);
            ASSERT_EQ(opaque.first.size(), alpha.first.size());
            for (int i = 0; i < opaque.first.size(); ++i) {
                const CurveNodeList &a = opaque.first[i].as<CurveData>()->nodes;
                const CurveNodeList &b = alpha.first[i].as<CurveData>()->nodes;
                ASSERT_EQ(a.size(), b.size()) << "curve " << i;
                for (int j = 0; j < a.size(); ++j)
                    ASSERT_EQ(a[j].point(), b[j].point()) << "curve " << i << " node " << j;
            }
            EXPECT_EQ(opaque.second, alpha.second);
            EXPECT_EQ(opaque.second.isNull(), type != 0);
        }
    }
}

// A picture that asks for many times the steps a render keeps is walked thinned out at once: the
// steps walked in all, those thrown away included, stay near the budget instead of walking it
// twice (once in full, then thinned).
TEST(OutlinesTemplate, WalksFarPastTheStepBudgetWalkItOnce)
{
    struct Case
    {
        const char *name;
        int grey;
        int depth;
    };
    // Black walks run straight to their length; grey ones turn and stop on brightened pixels.
    for (const Case &k :
         {Case{"black", 0, 1}, Case{"dark grey", 40, 1}, Case{"black, long walks", 0, 50}}) {
        SCOPED_TRACE(k.name);
        const QImage image = uniform(1000, 1000, k.grey);
        Outlines f;
        f.t().depth = k.depth;
        const QVector<vxGraphics> curves = f.generate(image);
        ASSERT_FALSE(curves.isEmpty());
        const qint64 budget = AutoWireFrameStrokesTemplateData::MaxWalkSteps;
        EXPECT_LE(f.t().lastStepCount, budget + budget / 4);
        EXPECT_GE(f.t().lastStepCount, budget / 2);
    }
}

} // namespace OutlinesTemplateTestFile

namespace OutlinesTemplateTestFile {

// The walks scale their raster themselves, a byte a pixel, from where Qt's nearest-pixel scaling
// of each side takes its pixels: the raster is the one scaling the whole picture made, so walks
// at a detailing above 100 keep their curves.
TEST(OutlinesTemplate, TheWalksRasterIsThePictureScaledByQt)
{
    const struct
    {
        int w, h, scaledW, scaledH;
    } cases[] = {{37, 23, 51, 31},        {200, 160, 277, 222}, {101, 67, 202, 134},
                 {640, 480, 888, 667},    {9, 5, 9, 17},        {300, 200, 300, 200},
                 {1240, 1754, 1721, 2435}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1x%2 to %3x%4")
                         .arg(c.w)
                         .arg(c.h)
                         .arg(c.scaledW)
                         .arg(c.scaledH)
                         .toStdString());
        QImage image(c.w, c.h, QImage::Format_ARGB32);
        std::srand(3);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x)
                image.setPixel(x, y, qRgb(std::rand() % 256, std::rand() % 256, std::rand() % 256));
        }
        const QImage scaled =
            image.scaled(c.scaledW, c.scaledH, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const std::vector<int> xs =
            AutoWireFrameStrokesTemplateData::nearestSources(c.w, c.scaledW, false);
        const std::vector<int> ys =
            AutoWireFrameStrokesTemplateData::nearestSources(c.h, c.scaledH, true);
        ASSERT_EQ(int(xs.size()), c.scaledW);
        ASSERT_EQ(int(ys.size()), c.scaledH);
        int wrong = 0;
        for (int y = 0; y < c.scaledH; ++y) {
            for (int x = 0; x < c.scaledW; ++x) {
                if (scaled.pixel(x, y) != image.pixel(xs[size_t(x)], ys[size_t(y)]) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace OutlinesTemplateTestFile
