/*
 * Checks interval sets stored as one flat list of bounds, in which elements 2i and 2i + 1 are the
 * start and end of an interval. Tables of cases go through two runners, one for operations that
 * take a single interval and one for those that take a second set. Both run the operation in place
 * on a copy and compare the bounds exactly. The tables fix the edge rules: what touching,
 * zero-length, swapped and nearly covered intervals turn into. A random sequence of unions and
 * cuts, checked after each step, then covers combinations that the tables don't list.
 */
#include "curves/IntervalSet.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Prints the bounds as one flat list, not as pairs, so an odd count or a swapped pair stays
// visible in a failure message.
QString show(const IntervalSet &set)
{
    QStringList bounds;
    for (const double x : set)
        bounds << QString::number(x);
    return "{" + bounds.join(", ") + "}";
}

struct OneIntervalCase
{
    const char *name;
    IntervalSet set;
    double s;
    double e;
    IntervalSet expected;
};

// Exact comparison of doubles works here because each expected bound in these tables is one of the
// input numbers, not a computed one.
void runOneIntervalCases(const std::vector<OneIntervalCase> &cases,
                         void (*operation)(IntervalSet &, double, double))
{
    for (const OneIntervalCase &c : cases) {
        IntervalSet set = c.set;
        operation(set, c.s, c.e);
        // EXPECT rather than ASSERT, so one failing row still lets the rest of the table run; the
        // name tells the rows apart.
        EXPECT_EQ(set, c.expected) << c.name << ": got " << show(set).toStdString();
    }
}

struct TwoSetCase
{
    const char *name;
    IntervalSet a;
    IntervalSet b;
    IntervalSet expected;
};

// The second set is handed over as written in the table, so its pairs may be swapped or out of
// order, as in {3, 2, 0.5, 1.5}.
void runTwoSetCases(const std::vector<TwoSetCase> &cases,
                    void (*operation)(IntervalSet &, const IntervalSet &))
{
    for (const TwoSetCase &c : cases) {
        IntervalSet set = c.a;
        operation(set, c.b);
        EXPECT_EQ(set, c.expected) << c.name << ": got " << show(set).toStdString();
    }
}

// Zero-length intervals such as {2, 2} pass, but two intervals sharing a bound, {0, 1, 1, 2},
// fail: a union has to merge them.
bool sortedAndDisjoint(const IntervalSet &set)
{
    if (set.size() % 2 != 0)
        return false;
    for (int k = 0; k + 1 < set.size(); k += 2) {
        if (set.at(k) > set.at(k + 1))
            return false;
        if (k + 2 < set.size() && !(set.at(k + 1) < set.at(k + 2)))
            return false;
    }
    return true;
}

} // namespace

// No ordering happens here: {3, 1} comes back as given, so code that needs start before end must
// order the bounds itself.
TEST(IntervalSetTest, MakeIntervalKeepsTheGivenOrder)
{
    EXPECT_EQ(makeInterval(1, 2), IntervalSet({1, 2}));
    EXPECT_EQ(makeInterval(3, 1), IntervalSet({3, 1}));
}

// Touching counts as overlapping: [1, 2] added to {0, 1, 4, 5} extends the first interval to {0,
// 2, 4, 5}. A single point in a gap is kept as a zero-length pair, and a trailing bound without a
// partner is discarded.
TEST(IntervalSetTest, Unite)
{
    runOneIntervalCases(
        {
            {"into empty", {}, 1, 2, {1, 2}},
            {"after the last", {0, 1}, 2, 3, {0, 1, 2, 3}},
            {"before the first", {0, 1}, -2, -1, {-2, -1, 0, 1}},
            {"closes a gap it touches", {0, 2, 3, 5}, 2, 3, {0, 5}},
            {"already covered", {0, 2}, 1, 1.5, {0, 2}},
            {"covered by the last at its end", {0, 1, 4, 5}, 5, 5, {0, 1, 4, 5}},
            {"overlaps two", {0, 2, 3, 5}, 1, 4, {0, 5}},
            {"swallows all", {0, 1, 2, 3, 4, 5}, -1, 6, {-1, 6}},
            {"into a gap", {0, 1, 4, 5}, 2, 3, {0, 1, 2, 3, 4, 5}},
            {"touches an end", {0, 1, 4, 5}, 1, 2, {0, 2, 4, 5}},
            {"touches a start", {0, 1, 4, 5, 8, 9}, 3, 4, {0, 1, 3, 5, 8, 9}},
            {"point inside a gap", {0, 1, 4, 5}, 2, 2, {0, 1, 2, 2, 4, 5}},
            {"dangling bound dropped", {0, 1, 2}, 5, 6, {0, 1, 5, 6}},
        },
        intervalsUnite);
}

TEST(IntervalSetTest, UniteAll)
{
    runTwoSetCases(
        {
            {"pairs ordered first", {0, 1}, {3, 2, 0.5, 1.5}, {0, 1.5, 2, 3}},
            {"empty other", {0, 1}, {}, {0, 1}},
            {"into empty", {}, {4, 5, 0, 1}, {0, 1, 4, 5}},
        },
        intervalsUniteAll);

    // The argument is the very set being changed, so walking it while it is rewritten could skip
    // or repeat pairs.
    IntervalSet self{0, 1, 2, 3};
    intervalsUniteAll(self, self);
    EXPECT_EQ(self, IntervalSet({0, 1, 2, 3}));
}

// Remainders of 0.005 vanish while remainders of 0.02 stay. Cutting [1.005, 2] from [1, 2.005]
// would leave 0.005 at either end, so the whole interval goes.
TEST(IntervalSetTest, Subtract)
{
    runOneIntervalCases(
        {
            {"cut inside", {0, 5}, 1, 2, {0, 1, 2, 5}},
            {"sliver tolerance", {1, 2.005, 4, 5}, 1.005, 2, {4, 5}},
            {"almost covered", {0, 5}, 0.005, 4.995, {}},
            {"just outside the tolerance", {0, 5}, 0.02, 4.98, {0, 0.02, 4.98, 5}},
            {"after the set", {0, 1}, 2, 3, {0, 1}},
            {"before the set", {2, 3}, 0, 1, {2, 3}},
            {"over the start", {0, 5}, -1, 2, {2, 5}},
            {"over the end", {0, 5}, 3, 6, {0, 3}},
            {"across three", {0, 2, 3, 5, 6, 8}, 1, 7, {0, 1, 7, 8}},
            {"covers all", {0, 1, 2, 3}, -1, 6, {}},
            {"from empty", {}, 0, 1, {}},
        },
        intervalsSubtract);
}

TEST(IntervalSetTest, SubtractAll)
{
    runTwoSetCases(
        {
            {"pairs ordered first", {0, 10}, {3, 2, 6, 5}, {0, 2, 3, 5, 6, 10}},
            {"empty other", {0, 1}, {}, {0, 1}},
        },
        intervalsSubtractAll);

    // Removing the first pair shortens the list that supplies the second one; the result still has
    // to be empty.
    IntervalSet self{0, 1, 2, 3};
    intervalsSubtractAll(self, self);
    EXPECT_TRUE(self.isEmpty()) << show(self).toStdString();
}

// This is not a strict intersection. An interval that only touches the clip range is kept whole,
// so {0, 2} clipped to [2, 3] stays {0, 2}, while one that lies clear of the range is dropped.
TEST(IntervalSetTest, Clip)
{
    runOneIntervalCases(
        {
            {"two partial", {0, 2, 3, 5}, 1, 4, {1, 2, 3, 4}},
            {"touching at one end stays whole", {0, 2}, 2, 3, {0, 2}},
            {"touching at the start stays whole", {3, 5}, 1, 3, {3, 5}},
            {"disjoint empties", {0, 1}, 2, 3, {}},
            {"disjoint before empties", {2, 3}, 0, 1, {}},
            {"inside one", {0, 10}, 2, 3, {2, 3}},
            {"three", {0, 1, 2, 3, 4, 5}, 0.5, 4.5, {0.5, 1, 2, 3, 4, 4.5}},
            {"drops outer ones", {0, 1, 2, 3, 4, 5}, 1.5, 3.5, {2, 3}},
            {"empty stays empty", {}, 0, 1, {}},
        },
        intervalsClip);
}

// In the last row [3, 7] spans the gap between 4 and 6 and so yields two pieces, [3, 4] and [6,
// 7]. An empty second set empties the result, whereas for union and subtraction it changes
// nothing.
TEST(IntervalSetTest, Intersect)
{
    runTwoSetCases(
        {
            {"one interval", {0, 2, 3, 5}, {1, 4}, {1, 2, 3, 4}},
            {"pairs ordered and result sorted", {0, 10}, {4, 3, 1, 2}, {1, 2, 3, 4}},
            {"empty other empties", {0, 1}, {}, {}},
            {"empty stays empty", {}, {0, 1}, {}},
            {"touching intervals kept by the clip", {0, 2, 3, 5}, {2, 3}, {0, 2, 3, 5}},
            {"pieces of two cuts", {0, 4, 6, 10}, {1, 2, 3, 7, 9, 12}, {1, 2, 3, 4, 6, 7, 9, 10}},
        },
        intervalsIntersect);

    IntervalSet self{0, 1, 2, 3};
    intervalsIntersect(self, self);
    EXPECT_EQ(self, IntervalSet({0, 1, 2, 3}));
}

// Both bounds belong to the interval, so 1 and 2 are inside although the gap between them is not.
TEST(IntervalSetTest, Contain)
{
    struct Case
    {
        double x;
        bool expected;
    };
    const IntervalSet set{0, 1, 2, 3};
    const Case cases[] = {{-0.1, false}, {0, true}, {0.5, true}, {1, true},
                          {1.5, false},  {2, true}, {3, true},   {3.1, false}};
    for (const Case &c : cases)
        EXPECT_EQ(intervalsContain(set, c.x), c.expected) << c.x;
    EXPECT_FALSE(intervalsContain(IntervalSet(), 0));
    EXPECT_TRUE(intervalsContain(IntervalSet({2, 2}), 2));
}

// Short intervals are dropped and short gaps closed, in order from the left. With length 0.25, {0,
// 1, 1.2, 1.3, 1.6, 3} first closes the gap 1 to 1.2, which saves the short piece up to 1.3;
// dropping short intervals first would give {0, 1, 1.6, 3}. A stretch exactly as long as the limit
// counts as short.
TEST(IntervalSetTest, DropShort)
{
    struct Case
    {
        const char *name;
        IntervalSet set;
        double length;
        IntervalSet expected;
    };
    const Case cases[] = {
        {"short intervals one after another", {0, 0.2, 0.6, 0.7, 3, 4}, 0.5, {3, 4}},
        {"short gap joins", {0, 1, 1.2, 2}, 0.5, {0, 2}},
        {"length itself is short", {0, 1}, 1, {}},
        {"longer stays", {0, 1}, 0.99, {0, 1}},
        {"gaps closing in a row", {0, 1, 1.5, 2.5, 2.9, 4}, 0.5, {0, 4}},
        {"interval inside", {0, 1, 1.5, 1.6, 1.7, 3}, 0.2, {0, 1, 1.7, 3}},
        {"gap then interval", {0, 1, 1.2, 1.3, 1.6, 3}, 0.25, {0, 1.3, 1.6, 3}},
        {"empty", {}, 1, {}},
    };
    for (const Case &c : cases) {
        IntervalSet set = c.set;
        intervalsDropShort(set, c.length);
        EXPECT_EQ(set, c.expected) << c.name << ": got " << show(set).toStdString();
    }
}

// The mapping is linear: 1 in 0 to 4 becomes 10 + 1 * 10 / 4 = 12.5. The result is a new set and
// the source keeps its bounds.
TEST(IntervalSetTest, Remap)
{
    const IntervalSet set{0, 1, 2, 4};
    EXPECT_EQ(intervalsRemap(set, 0, 4, 10, 20), IntervalSet({10, 12.5, 15, 20}));
    // A reversed target range reverses each pair; the pairs are not put back in order.
    EXPECT_EQ(intervalsRemap(IntervalSet({0.25, 0.5}), 0, 1, 1, 0), IntervalSet({0.75, 0.5}));
    EXPECT_EQ(set, IntervalSet({0, 1, 2, 4}));
    EXPECT_TRUE(intervalsRemap(IntervalSet(), 0, 1, 2, 3).isEmpty());
}

// Random unions and cuts with whole-number bounds against a model of the half-unit cells they
// cover: the set must stay sorted and disjoint and cover exactly the model's cells.
TEST(IntervalSetTest, RandomUnitesAndSubtractsMatchCellModel)
{
    const int cells = 40;
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> bound(0, cells);
    std::uniform_int_distribution<int> coin(0, 2);
    for (int round = 0; round < 20; ++round) {
        IntervalSet set;
        std::vector<bool> model(cells, false);
        for (int step = 0; step < 60; ++step) {
            int s = bound(random);
            int e = bound(random);
            // An empty range covers no cell, so the model would have nothing to record.
            if (s == e)
                continue;
            if (s > e)
                std::swap(s, e);
            // Two steps in three are unions, on average.
            const bool unite = coin(random) != 0;
            if (unite)
                intervalsUnite(set, s, e);
            else
                intervalsSubtract(set, s, e);
            // The range 3 to 6 sets cells 3, 4 and 5; cell 6 begins at the end bound.
            for (int cell = s; cell < e; ++cell)
                model[cell] = unite;

            ASSERT_TRUE(sortedAndDisjoint(set)) << show(set).toStdString();
            // Cells are sampled at their middle because bounds count as contained: after cutting
            // [1, 2] out of [0, 3], the points 1 and 2 are still in the set.
            for (int cell = 0; cell < cells; ++cell)
                ASSERT_EQ(intervalsContain(set, cell + 0.5), bool(model[cell]))
                    << "cell " << cell << " in " << show(set).toStdString();
        }
    }
}
