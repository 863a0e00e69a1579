// What the bands of one picture share: an entry made once however many bands ask for it at once,
// let go when the bands it reaches have all taken it, and tables filled by whichever bands ask.

#include "model/BandShare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Four bands of 100 rows, each with 16 rows of margin into its neighbours.
BandShare fourBands()
{
    return BandShare({{0, 116}, {84, 216}, {184, 316}, {284, 400}});
}

TEST(BandShare, BandsReachedCountMarginsAndTwoRowsOfInk)
{
    const BandShare share = fourBands();
    const struct
    {
        double top;
        double bottom;
        int bands;
    } cases[] = {
        {10, 50, 1},    // inside the first band's own rows
        {90, 110, 2},   // in the rows the first two bands both paint
        {120, 170, 1},  // the second band's alone
        {0, 400, 4},    // across the page
        {117, 150, 2},  // two rows of ink above the shape reach the first band's last row
        {118, 150, 1},  // from a row further down they do not
        {-50, -10, 0},  // above the picture
        {390, 900, 1},  // running off the bottom
    };
    for (const auto &c : cases)
        EXPECT_EQ(share.bandsReaching(c.top, c.bottom), c.bands) << c.top << ".." << c.bottom;
}

// Every band asks at once: one of them makes the entry, all get the same, and once all have it
// the entry is gone (a later ask makes it again).
TEST(BandShare, AnEntryIsMadeOnceForTheBandsThatReachItThenLetGo)
{
    BandShare share = fourBands();
    const int key = 0;
    std::atomic<int> made{0};
    std::atomic<int> waiting{0};
    const std::function<std::shared_ptr<const int>()> make = [&] {
        made.fetch_add(1);
        // Holds on until the other bands are asking, so that they have to wait for it.
        while (waiting.load() < 4)
            std::this_thread::yield();
        return std::make_shared<const int>(42);
    };
    std::vector<std::shared_ptr<const int>> got(4);
    std::vector<std::thread> bands;
    for (int b = 0; b < 4; ++b) {
        bands.emplace_back([&, b] {
            waiting.fetch_add(1);
            got[size_t(b)] = share.take<int>(&key, 4, make);
        });
    }
    for (std::thread &t : bands)
        t.join();
    EXPECT_EQ(made.load(), 1);
    for (const auto &value : got) {
        ASSERT_TRUE(value);
        EXPECT_EQ(value.get(), got[0].get());
        EXPECT_EQ(*value, 42);
    }
    const auto again = share.take<int>(&key, 1, make);
    EXPECT_EQ(made.load(), 2);
    EXPECT_EQ(*again, 42);
}

// A count too short lets the entry go early: the band that comes later makes it again, with the
// same result, rather than finding nothing or waiting for ever.
TEST(BandShare, ABandBeyondTheCountMakesTheEntryAgain)
{
    BandShare share = fourBands();
    const int key = 0;
    int made = 0;
    const std::function<std::shared_ptr<const int>()> make = [&] {
        ++made;
        return std::make_shared<const int>(7);
    };
    EXPECT_EQ(*share.take<int>(&key, 1, make), 7);
    EXPECT_EQ(*share.take<int>(&key, 1, make), 7);
    EXPECT_EQ(made, 2);
    // Two users: the second takes what the first made.
    EXPECT_EQ(*share.take<int>(&key, 2, make), 7);
    EXPECT_EQ(*share.take<int>(&key, 2, make), 7);
    EXPECT_EQ(made, 3);
}

// A table is filled whole, each value once, by however many bands ask for it; a band alone
// fills all of it and does not wait for bands that never ask.
TEST(BandShare, ATableIsFilledOnceByTheBandsThatAsk)
{
    for (int askers : {1, 2, 4}) {
        SCOPED_TRACE(askers);
        BandShare share = fourBands();
        const int key = 0;
        constexpr int Size = 1000;
        std::vector<std::atomic<int>> fills(Size);
        const std::function<int(int)> fill = [&](int i) {
            fills[size_t(i)].fetch_add(1);
            return 3 * i + 1;
        };
        std::vector<const std::vector<int> *> seen(size_t(askers), nullptr);
        std::vector<std::thread> bands;
        for (int b = 0; b < askers; ++b)
            bands.emplace_back(
                [&, b] { seen[size_t(b)] = &share.table<int>(&key, Size, fill); });
        for (std::thread &t : bands)
            t.join();
        for (int i = 0; i < Size; ++i)
            ASSERT_EQ(fills[size_t(i)].load(), 1) << "value " << i;
        for (const std::vector<int> *table : seen) {
            ASSERT_EQ(table, seen[0]);
            ASSERT_EQ(table->size(), size_t(Size));
            for (int i = 0; i < Size; ++i)
                ASSERT_EQ((*table)[size_t(i)], 3 * i + 1) << "value " << i;
        }
    }
}

} // namespace
