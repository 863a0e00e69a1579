#include "curves/CubicSegment.h"
#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/CircleStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "templates/PeanoStrokesTemplateData.h"
#include "templates/RadialStrokesTemplateData.h"
#include "templates/SigmoidStrokesTemplateData.h"
#include "templates/SpiralStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <QVector>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A one-cell mesh of 120 x 90 points whose four sides bow, so that the form bends the kinds'
// curves everywhere and no grid line cuts them.
struct BowedCell
{
    BowedCell()
    {
        FormApplyData data;
        data.rows = 1;
        data.columns = 1;
        const auto side = [](QPointF a, QPointF bow, QPointF b) {
            FormCurveData curve;
            curve.nodes = {CurveNode(a, NodeKind::Anchor), CurveNode(bow, NodeKind::Spline),
                           CurveNode(b, NodeKind::Anchor)};
            curve.gridNodes = {0, 2};
            return curve;
        };
        data.rowCurves = {side({0, 0}, {60, -8}, {120, 0}), side({0, 90}, {60, 102}, {120, 90})};
        data.columnCurves = {side({0, 0}, {-7, 45}, {0, 90}), side({120, 0}, {131, 45}, {120, 90})};
        FreeMeshData::fromHandle(mesh)->applyFormData(data);
        FreeMeshData::fromHandle(mesh)->prepareRender(StrokesRenderContext(), prepared);
    }
    ~BowedCell() { mesh->dispose(); }

    vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 120, 90));
    MeshRenderPreparation prepared;
};

// The cubic through p[0..3] at 0, 1/3, 2/3 and 1, at s.
QPointF throughThirds(const QPointF p[4], double s)
{
    const double a = s - 1.0 / 3.0, b = s - 2.0 / 3.0, c = s - 1.0;
    return -4.5 * a * b * c * p[0] + 13.5 * s * b * c * p[1] - 13.5 * s * a * c * p[2] +
           4.5 * s * a * b * p[3];
}

// A unit-square curve drawn on the form as mapping cut it before it followed the form's bend:
// every source segment in one cubic piece per point of its mapped length, 1 to 10 of them, each
// through the images of its points at thirds. Points every `step` of a piece's parameter, and
// its end.
QVector<QPointF> cutByLength(const vxGraphics &source, FormCalculator &form, double step,
                             int &piecesMade)
{
    QVector<QPointF> points;
    const CurveSegments segments(source);
    for (const CubicSegment &segment : segments.segmentList()) {
        QPointF m[4];
        for (int i = 0; i < 4; ++i)
            m[i] = form.map(segment.pointAt(i / 3.0));
        const double length =
            QLineF(m[0], m[1]).length() + QLineF(m[1], m[2]).length() + QLineF(m[2], m[3]).length();
        if (!(length > 0.0))
            continue;
        const int pieces = std::max(1, std::min(10, int(length)));
        piecesMade += pieces;
        for (int j = 0; j < pieces; ++j) {
            const CubicSegment q = segment.subSegment(double(j) / pieces, double(j + 1) / pieces);
            QPointF p[4];
            for (int i = 0; i < 4; ++i)
                p[i] = form.map(q.pointAt(i / 3.0));
            for (double s = 0.0; s < 1.0; s += step)
                points.append(throughThirds(p, s));
            points.append(p[3]);
        }
    }
    return points;
}

// Points of a mapped curve every `step` of each segment's parameter, and its end.
QVector<QPointF> walk(const vxGraphics &curve, double step)
{
    QVector<QPointF> points;
    const CurveSegments segments(curve);
    for (const CubicSegment &segment : segments.segmentList()) {
        for (double s = 0.0; s < 1.0; s += step)
            points.append(segment.pointAt(s));
    }
    if (!segments.segmentList().isEmpty())
        points.append(segments.segmentList().last().pointAt(1.0));
    return points;
}

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    const double t = lengthSquared > 0.0
                         ? std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0)
                         : 0.0;
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// The farthest any point of `from` lies from the polyline `to`. Both run the same way along the
// same path, so each point is looked for near where the one before it was found.
double farthest(const QVector<QPointF> &from, const QVector<QPointF> &to)
{
    if (to.size() < 2)
        return from.isEmpty() ? 0.0 : 1e9;
    double worst = 0.0;
    int at = 0;
    constexpr int Window = 400;
    for (const QPointF &p : from) {
        double best = 1e9;
        int bestAt = at;
        const int last = std::min(int(to.size()) - 2, at + Window);
        for (int i = std::max(0, at - Window); i <= last; ++i) {
            const double d = distanceToSegment(p, to[i], to[i + 1]);
            if (d < best) {
                best = d;
                bestAt = i;
            }
        }
        at = bestAt;
        worst = std::max(worst, best);
    }
    return worst;
}

struct KindCase
{
    const char *name;
    std::function<vxGraphics()> make;
    // The most nodes the kind's strokes may take, as a share of the nodes the cut by length
    // gave: the kinds whose generators lay their curves out of short segments (which mapping
    // joins) must come out with far fewer. 0: not compared (the straight kinds, whose long
    // pieces keep their cuts).
    double mostNodes;
};

template <class Kind> vxGraphics spaced(double interval)
{
    const vxGraphics t = Kind::create();
    static_cast<LinearStrokesTemplateData *>(StrokesTemplateData::fromHandle(t))->interval =
        interval;
    return t;
}

// Every kind drawn from a formula, on a bent form: the strokes that mapping makes lie within a
// twentieth of a point of the strokes that cutting each source segment by its length made, both
// ways, and the kinds built of short segments take far fewer nodes for it.
TEST(CurvedKindsMapping, StrokesStayWithinATwentiethOfAPointOfTheCutByLength)
{
    const KindCase cases[] = {
        {"linear", [] { return spaced<LinearStrokesTemplateData>(4.0); }, 0.0},
        {"wave",
         [] {
             const vxGraphics t = spaced<SigmoidStrokesTemplateData>(4.0);
             auto *w = SigmoidStrokesTemplateData::of(t);
             w->amplitude_start = w->amplitude_end = 5.0;
             w->period = 6.0;
             return t;
         },
         0.5},
        {"circle", [] { return spaced<CircleStrokesTemplateData>(4.0); }, 0.2},
        {"spiral", [] { return spaced<SpiralStrokesTemplateData>(4.0); }, 0.2},
        {"radial", [] { return spaced<RadialStrokesTemplateData>(4.0); }, 0.0},
        {"peano",
         [] {
             const vxGraphics t = PeanoStrokesTemplateData::create();
             PeanoStrokesTemplateData::of(t)->peanoDepth = 5;
             return t;
         },
         0.25},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.name);
        BowedCell cell;
        StrokesRenderContext &context = cell.prepared.context;
        ASSERT_NE(context.form, nullptr);
        const vxGraphics handle = c.make();
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(handle);
        t->generate(context);
        QVector<vxGraphics> sources;
        for (const vxGraphics &curve : t->sourceCurves().as<GraphicsGroupData>()->childList())
            sources.append(copyCurve(curve));
        ASSERT_FALSE(sources.isEmpty());
        t->mapOntoForm(context);
        const QVector<vxGraphics> &mapped = t->sourceCurves().as<GraphicsGroupData>()->childList();
        ASSERT_EQ(mapped.size(), sources.size());

        double worst = 0.0;
        qint64 nodes = 0;
        qint64 nodesBefore = 0;
        for (int i = 0; i < sources.size(); ++i) {
            int pieces = 0;
            const QVector<QPointF> before =
                cutByLength(sources[i], *context.form, 1.0 / 16.0, pieces);
            const CurveData *m = mapped[i].as<CurveData>();
            const QVector<QPointF> after = walk(mapped[i], 1.0 / 64.0);
            worst = std::max({worst, farthest(before, after), farthest(after, before)});
            nodes += m->nodes.size();
            nodesBefore += 1 + 3 * pieces;
        }
        EXPECT_LT(worst, 0.05);
        if (c.mostNodes > 0.0)
            EXPECT_LT(nodes, c.mostNodes * nodesBefore) << nodes << " of " << nodesBefore;
    }
}

} // namespace
