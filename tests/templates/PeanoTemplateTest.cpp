/*
 * Checks that a depth given to the Peano strokes template comes out as the right curve, and that
 * it is kept through saving and loading. Depth enters by property, by direct write to the field,
 * from XML or from an older stream record, and each way must end between 3 and 10. The drawing
 * tests then call generate or generateCurve before they collect the nodes through peanoNodes, and
 * compare their number with 4^(depth - 1). The last test looks at PeanoData alone, counting its
 * leaves and the nodes they chain into. Each test makes its own objects, so their order does not
 * matter.
 */
#include "templates/PeanoStrokesTemplateData.h"

#include "model/ObjStreamReader.h"
#include "strokes/StrokesRenderContext.h"
#include "tests/templates/FormulaKindsFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>
#include <QSet>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace PeanoTemplateTestFile {

using namespace formulakinds;
using Peano = PeanoStrokesTemplateData;

namespace {

// The curve's nodes; a long curve comes as strokes of at most 4096 nodes sharing their ends.
QVector<QPointF> peanoNodes(const Peano &t, const QRectF &rect)
{
    // A stroke that is too long is reported without ending the helper, so the caller still gets
    // the joined nodes to check.
    for (const auto &stroke : curvesInRect(t, rect, false))
        EXPECT_LE(stroke.size(), 4096);
    return joinedStrokes(t, rect);
}

} // namespace

// Over a square the corners of the leaves form a Hilbert curve: 4^(depth - 1) points on a grid
// of 2^(depth - 1) points a side, each a grid step along an axis from the one before, every
// grid point once.
TEST(PeanoTemplate, DepthGivesAHilbertCurveOnItsGrid)
{
    const QRectF rect(0, 0, 100, 100);
    // Depth 8 gives 4^7 = 16384 nodes, more than one stroke may hold, so this case also covers the
    // joining of strokes.
    const struct
    {
        int depth;
        int nodes;
        int side;
    } cases[] = {{3, 16, 4}, {4, 64, 8}, {6, 1024, 32}, {8, 16384, 128}};
    for (const auto &c : cases) {
        const vxGraphics object = Peano::create();
        Peano *t = Peano::of(object);
        t->setDoubleProperty(Peano::DepthId, c.depth);
        RectForm form(rect);
        StrokesRenderContext context;
        // The context keeps a pointer into form, so form has to outlive the call to generate.
        context.form = &form.form;
        t->generate(context);
        EXPECT_EQ(t->templateRect(), rect);

        const QVector<QPointF> nodes = peanoNodes(*t, rect);
        ASSERT_EQ(nodes.size(), c.nodes) << c.depth;
        // The stroke, which swings a little past its outer nodes, fills the inset rect; the
        // nodes lie on a grid a little inside it (99.9 / 31 apart on this rect were the nodes
        // themselves fitted).
        const QRectF unit = t->sourceCurves().as<GraphicsGroupData>()->boundingRect();
        // The source curves are in units of the rect: 0.0005 times the width of 100 is the inset
        // of 0.05, which leaves 99.9 between the two sides.
        EXPECT_NEAR(unit.left() * 100, 0.05, 1e-6);
        EXPECT_NEAR(unit.right() * 100, 99.95, 1e-6);
        EXPECT_NEAR(unit.top() * 100, 0.05, 1e-6);
        EXPECT_NEAR(unit.bottom() * 100, 99.95, 1e-6);
        QPolygonF hull;
        for (const QPointF &p : nodes)
            hull << p;
        const QRectF grid = hull.boundingRect();
        EXPECT_GT(grid.left(), 0.05);
        EXPECT_LT(grid.right(), 99.95);
        // A side of n points has n - 1 gaps: 32 points at depth 6 give 31 steps.
        const double stepX = grid.width() / (c.side - 1);
        const double stepY = grid.height() / (c.side - 1);
        // One percent of a step over 31 gaps lets the stroke pass the nodes by 0.31 of a step in
        // all. With 4 points a side it would be only 0.03, so the shallow curves are left out.
        if (c.depth >= 6) {
            EXPECT_NEAR(stepX, 99.9 / (c.side - 1), 0.01 * stepX) << c.depth;
            EXPECT_NEAR(stepY, 99.9 / (c.side - 1), 0.01 * stepY) << c.depth;
        }
        QSet<int> seen;
        for (int n = 0; n < nodes.size(); ++n) {
            const double gx = (nodes[n].x() - grid.left()) / stepX;
            const double gy = (nodes[n].y() - grid.top()) / stepY;
            const int ix = int(std::lround(gx));
            const int iy = int(std::lround(gy));
            ASSERT_NEAR(gx, ix, 1e-6) << c.depth << " node " << n;
            ASSERT_NEAR(gy, iy, 1e-6) << c.depth << " node " << n;
            // The range has to hold before the point is numbered: on a side of 4, a stray (4, 0)
            // would get the number 4, the same as (0, 1).
            ASSERT_TRUE(ix >= 0 && ix < c.side && iy >= 0 && iy < c.side) << n;
            seen.insert(iy * c.side + ix);
            if (n > 0) {
                // One grid step along one axis.
                const QPointF d = nodes[n] - nodes[n - 1];
                // The sum alone would also accept half a step along both axes, so the next check
                // asks that one of the two differences be zero.
                EXPECT_NEAR(std::abs(d.x()) / stepX + std::abs(d.y()) / stepY, 1.0, 1e-6)
                    << c.depth << " " << n;
                EXPECT_TRUE(std::abs(d.x()) < 1e-6 || std::abs(d.y()) < 1e-6) << n;
            }
        }
        // The set drops repeats, and nodes equals side * side, so a full count means that no grid
        // point was missed or visited twice.
        EXPECT_EQ(seen.size(), c.nodes) << c.depth;
    }
}

TEST(PeanoTemplate, DepthIsClampedToThePanelsRange)
{
    const vxGraphics object = Peano::create();
    Peano *t = Peano::of(object);
    EXPECT_EQ(t->peanoDepth, 6);
    EXPECT_EQ(t->vertexStep, 8);
    EXPECT_EQ(t->passMask, 0x3f);
    EXPECT_TRUE(t->caption.isEmpty());

    // The fraction is cut off, not rounded: 7.8 gives 7. The huge and infinite values do not fit
    // an int, and converting them before clamping would be undefined.
    const struct
    {
        double value;
        int depth;
    } cases[] = {{1.0, 3}, {-5.0, 3}, {2.9, 3}, {7.8, 7}, {20.0, 10}, {1e300, 10}, {-inf, 3}};
    for (const auto &c : cases) {
        t->setDoubleProperty(Peano::DepthId, c.value);
        EXPECT_EQ(t->peanoDepth, c.depth) << c.value;
        // The property reads back the clamped depth, not the value that was set: after 20.0 it
        // gives 10.
        EXPECT_EQ(t->doubleProperty(Peano::DepthId, 0.0), c.depth) << c.value;
    }
    t->setDoubleProperty(Peano::DepthId, 5.0);
    // The flag is cleared by hand to show which calls raise it. The same depth again and a NaN
    // must leave it down; NaN compares false with both limits, so clamping alone would not stop
    // it.
    t->baseDirty = false;
    t->setDoubleProperty(Peano::DepthId, 5.0);
    t->setDoubleProperty(Peano::DepthId, notANumber);
    EXPECT_EQ(t->peanoDepth, 5);
    EXPECT_FALSE(t->baseDirty);
    t->setDoubleProperty(Peano::DepthId, 4.0);
    EXPECT_TRUE(t->baseDirty);

    // A depth set on the field by other means is clamped when it is drawn.
    for (int wild : {0, 1, -7, 20, 1 << 30}) {
        t->peanoDepth = wild;
        t->generateCurve(QRectF(0, 0, 10, 10));
        // The wild values all lie below 3 or above 10, so two outcomes are enough. Drawing also
        // writes the clamped depth back to the field.
        const int expected = wild < 3 ? 3 : 10;
        EXPECT_EQ(t->peanoDepth, expected) << wild;
        // The shift is 4^(expected - 1): 16 nodes at depth 3 and 262144 at depth 10.
        EXPECT_EQ(peanoNodes(*t, QRectF(0, 0, 10, 10)).size(), 1 << (2 * (expected - 1))) << wild;
    }
}

TEST(PeanoTemplate, DepthSurvivesSavingAndOlderFilesReadTheDefault)
{
    const vxGraphics object = Peano::create();
    Peano *t = Peano::of(object);
    // 8 is not the default of 6, so the copy can only match if the depth was really written and
    // read.
    t->setDoubleProperty(Peano::DepthId, 8.0);
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("PeanoStrokesTmpl"));
    t->writeXml(e, doc, nullptr);
    // The element must be in the document before toString, or the text would lack it and could not
    // be parsed again.
    doc.appendChild(e);

    const vxGraphics copy = Peano::create();
    QDomDocument again;
    ASSERT_TRUE(again.setContent(doc.toString()));
    ASSERT_TRUE(copy->readXml(again.documentElement(), nullptr));
    EXPECT_EQ(Peano::of(copy)->peanoDepth, 8);

    // A missing or unreadable number gives the default 6, while a readable one out of range is
    // clamped: 99 becomes 10 and -2 becomes 3.
    const struct
    {
        const char *attribute;
        int depth;
    } cases[] = {{"", 6}, {"peano_depth=\"4\"", 4}, {"peano_depth=\"99\"", 10},
                 {"peano_depth=\"-2\"", 3}, {"peano_depth=\"x\"", 6}};
    for (const auto &c : cases) {
        QDomDocument d;
        ASSERT_TRUE(d.setContent(QStringLiteral("<PeanoStrokesTmpl %1/>").arg(c.attribute)));
        // 9 is none of the expected depths, so a reader that left the old value in place would
        // fail, even where the default is due.
        Peano::of(copy)->peanoDepth = 9;
        ASSERT_TRUE(copy->readXml(d.documentElement(), nullptr));
        EXPECT_EQ(Peano::of(copy)->peanoDepth, c.depth) << c.attribute;
    }
}

TEST(PeanoTemplate, OlderStreamRecordFollowsTheBaseRecord)
{
    // The order of the writes is the layout the reader must follow; the 0.75 comes back as
    // storedValue and the height after it as motifHeight.
    auto record = [](qint32 depth, quint8 motifOn, qint32 step, double height) {
        StreamBytes s;
        s.baseTemplateRecord();
        s.int32(depth);
        s.byte(motifOn);
        s.int32(7); // class number of the motif: a reference to the first table entry
        s.int32(0);
        s.bytes.append(2, '\0');
        s.int32(step);
        for (int i = 0; i < 5; ++i)
            s.int32(-1);
        s.real(0.75);
        s.real(height);
        s.real(0.0);
        return s.bytes;
    };
    const struct
    {
        qint32 depth;
        int expected;
    } depths[] = {{5, 5}, {1, 3}, {0, 3}, {-100, 3}, {20, 10}, {0x7fffffff, 10}};
    for (const auto &d : depths) {
        // QBuffer works on this array without copying it, so the array must be a variable that
        // outlives the buffer.
        QByteArray bytes = record(d.depth, 1, 4, 2.5);
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        ObjStreamReader reader(&buffer);
        const vxGraphics motif = CurveData::fromPoints({{0, 0}, {1, 1}, {2, 0}}, false, Qt::black,
                                                       Qt::transparent);
        // The record only refers to the motif, so the table has to hold it before readStream is
        // called.
        reader.appendTableEntry(motif);
        const vxGraphics object = Peano::create();
        Peano *t = Peano::of(object);
        ASSERT_TRUE(t->readStream(reader)) << d.depth;
        // Nothing may be left over: a field read too short would leave bytes behind even if the
        // depth was right.
        EXPECT_TRUE(buffer.atEnd());
        EXPECT_EQ(t->peanoDepth, d.expected) << d.depth;
        EXPECT_TRUE(t->motifEnabled);
        EXPECT_EQ(t->motifCurve, motif);
        EXPECT_EQ(t->motifStep, 4);
        EXPECT_EQ(t->storedValue, 0.75);
        EXPECT_EQ(t->motifHeight, 2.5);
        EXPECT_EQ(t->multiplier, 1.5);

        // The motif is laid along the curve, which still fits the inset rect.
        t->generateCurve(QRectF(0, 0, 50, 50));
        const QVector<QPointF> nodes = peanoNodes(*t, QRectF(0, 0, 50, 50));
        // Without a motif, depth 5 would give 4^4 = 256 nodes; another count shows that the motif
        // has changed the path.
        EXPECT_NE(nodes.size(), 1 << (2 * (d.expected - 1)));
        for (const QPointF &p : nodes)
            EXPECT_TRUE(QRectF(0.05, 0.05, 49.9, 49.9).adjusted(-1e-9, -1e-9, 1e-9, 1e-9)
                            .contains(p));
    }

    // Every cut of the record fails.
    const QByteArray whole = record(5, 0, 16, 1.0);
    // Lengths run 0, 5, 10 and so on, always short of the whole record, and steps of five fall
    // inside four-byte fields as well as between them.
    for (int length = 0; length < whole.size(); length += 5) {
        QByteArray cut = whole.left(length);
        QBuffer buffer(&cut);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        ObjStreamReader reader(&buffer);
        // With an entry in the table the motif reference can be resolved, so the failure comes
        // from the missing bytes.
        reader.appendTableEntry(CurveData::create());
        const vxGraphics object = Peano::create();
        EXPECT_FALSE(Peano::of(object)->readStream(reader)) << length;
    }
}

TEST(PeanoTemplate, PeanoDataChainsItsLeaves)
{
    const vxGraphics data = PeanoData::create(QRectF(0, 0, 1, 1), 2);
    const PeanoData *p = PeanoData::fromHandle(data);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->classId(), 0xFFFFFFFFu);
    EXPECT_EQ(p->caption, QStringLiteral("Peano"));
    EXPECT_EQ(p->leafCount(), 16);
    // Subdivision depth 2: a grid of spacing 1/4 spanning -(1/2 - 1/8) ... 1 + 1/2 - 1/8.
    const QRectF bounds = p->boundingRect();
    EXPECT_NEAR(bounds.left(), -0.375, 1e-12);
    EXPECT_NEAR(bounds.top(), -0.375, 1e-12);
    EXPECT_NEAR(bounds.right(), 1.375, 1e-12);
    EXPECT_NEAR(bounds.bottom(), 1.375, 1e-12);
    const vxGraphics curve = p->toCurve();
    // Each of the 16 leaves gives 4 nodes, making a grid of 8 by 8; its 7 gaps of 1/4 span the
    // 1.75 between -0.375 and 1.375.
    EXPECT_EQ(curve.as<CurveData>()->nodes.size(), 64);
    EXPECT_FALSE(curve.as<CurveData>()->closed);
    // The copy holds the first leaf alone.
    const vxGraphics copy(p->newInstance());
    EXPECT_EQ(PeanoData::fromHandle(copy)->leafCount(), 1);
}

} // namespace PeanoTemplateTestFile
