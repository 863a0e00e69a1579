#include "curves/CurveData.h"
#include "curves/WidthReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A width function as the thickness pass writes it: an anchor per sample, (offset, width).
vxGraphics widthFunction(const std::vector<QPointF> &values)
{
    const vxGraphics function = CurveData::create(int(values.size()));
    CurveData *curve = function.as<CurveData>();
    for (const QPointF &v : values)
        curve->nodes.append(CurveNode(v, NodeKind::Anchor));
    curve->refresh();
    return function;
}

// The exact mean (offset, width) of nodes [from, to).
QPointF nodeMean(const CurveData &curve, int from, int to)
{
    QPointF sum;
    for (int k = from; k < to; ++k)
        sum += curve.nodes.at(k).point();
    return sum / double(to - from);
}

} // namespace

// The sums a thumbnail reads instead of the nodes give the exact mean of the nodes between any
// two borders of their runs of eight, with a short last run, with offsets (bas-relief) and
// without, and the widest node; between borders, a value between the runs' means.
TEST(WidthMeans, SumsGiveTheMeansOfTheNodes)
{
    struct Case
    {
        const char *name;
        int count;
        bool offsets;
    };
    const Case cases[] = {
        {"whole runs", 40, false},
        {"short last run", 29, false},
        {"offsets", 29, true},
        {"fewer nodes than a run", 5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QPointF> values;
        for (int k = 0; k < c.count; ++k) {
            // Offsets that cancel out in the first run, so that they only show after it.
            const double offset = c.offsets ? (k < 8 ? (k % 2 ? 0.25 : -0.25) : 0.1 * k) : 0.0;
            values.emplace_back(offset, 0.3 + 0.2 * std::sin(k * 0.9) + (k == 13 ? 1.5 : 0.0));
        }
        const vxGraphics function = widthFunction(values);
        CurveData &curve = *function.as<CurveData>();
        curve.keepWidthMeans();
        ASSERT_TRUE(curve.widthMeans.madeFor(c.count));
        const WidthReader reader(curve);
        ASSERT_TRUE(reader.hasMeans());
        double widest = 0.0;
        for (const QPointF &v : values)
            widest = std::max(widest, v.y());
        EXPECT_DOUBLE_EQ(reader.widest(), widest);

        // Node k stands for parameters [k - 1/2, k + 1/2): runs begin at parameters 8 r - 1/2.
        std::vector<int> borders;
        for (int k = 0; k < c.count; k += WidthMeans::NodesPerRun)
            borders.push_back(k);
        borders.push_back(c.count);
        for (size_t i = 0; i < borders.size(); ++i) {
            for (size_t j = i + 1; j < borders.size(); ++j) {
                const int from = borders[i], to = borders[j];
                const QPointF sums = reader.sumsTo(to - 0.5) - reader.sumsTo(from - 0.5);
                const QPointF exact = nodeMean(curve, from, to);
                EXPECT_NEAR(sums.x() / (to - from), exact.x(), 1e-12) << from << "-" << to;
                EXPECT_NEAR(sums.y() / (to - from), exact.y(), 1e-12) << from << "-" << to;
            }
        }
        // Within a run, as if every node of it were its mean.
        const QPointF run = reader.runMeanAt(1.7);
        const QPointF exact = nodeMean(curve, 0, std::min(c.count, WidthMeans::NodesPerRun));
        EXPECT_NEAR(run.y(), exact.y(), 1e-12);
        EXPECT_NEAR((reader.sumsTo(2.5) - reader.sumsTo(0.5)).y(), 2.0 * exact.y(), 1e-12);
        // Before the first node and past the last one nothing more is added.
        EXPECT_EQ(reader.sumsTo(-3.0), QPointF(0.0, 0.0));
        EXPECT_EQ(reader.sumsTo(c.count + 4.0), reader.sumsTo(c.count - 0.5));
    }
}

// The sums stand for the nodes only as they were made: a refresh (after any edit) drops them,
// and curves they cannot describe get none; the nodes are read as before.
TEST(WidthMeans, OnlyCurrentPolylineNodesHaveSums)
{
    const std::vector<QPointF> values = {{0, 0.5}, {0, 0.7}, {0, 0.2}, {0, 0.9}, {0, 0.4}};
    {
        const vxGraphics function = widthFunction(values);
        CurveData &curve = *function.as<CurveData>();
        curve.keepWidthMeans();
        EXPECT_TRUE(WidthReader(curve).hasMeans());
        curve.nodes[2].y = 3.0;
        curve.refresh();
        EXPECT_FALSE(WidthReader(curve).hasMeans());
        // Nodes added without a refresh no longer match the sums' count.
        curve.keepWidthMeans();
        curve.nodes.append(CurveNode(0.0, 0.5, NodeKind::Anchor));
        EXPECT_FALSE(WidthReader(curve).hasMeans());
    }
    {
        // A curved node: the function is read through its segments.
        const vxGraphics function = widthFunction(values);
        CurveData &curve = *function.as<CurveData>();
        curve.nodes[2].state = NodeKind::BezierControl;
        curve.refresh();
        curve.keepWidthMeans();
        EXPECT_FALSE(curve.widthMeans.madeFor(curve.nodeCount()));
    }
    for (const double damaged : {std::numeric_limits<double>::quiet_NaN(), 1e300 * 1e10}) {
        std::vector<QPointF> withDamage = values;
        withDamage[3].setY(damaged);
        const vxGraphics function = widthFunction(withDamage);
        CurveData &curve = *function.as<CurveData>();
        curve.keepWidthMeans();
        EXPECT_FALSE(WidthReader(curve).hasMeans()) << damaged;
    }
}
