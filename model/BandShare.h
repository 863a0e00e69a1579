#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// What the painters of one picture split into bands would each make again. For a shape that
// reaches several bands (a stroke's outline walk across the page) the first band to need it
// makes it, the other bands it reaches wait for it and read it; such an entry is let go once
// every band it reaches has taken it, so that no more than the shapes in flight are held. What
// every band needs of every shape (where a stroke reaches) is a table the bands fill together.
//
// THREAD-SAFETY: every member may be called from the band threads at once.
class BandShare
{
public:
    // The device rows each band paints, margins included, in the rows of the whole picture.
    explicit BandShare(std::vector<std::pair<int, int>> bandRows) : rows(std::move(bandRows)) {}

    // The bands whose rows a shape from device row `top` to `bottom` reaches, as a painter's
    // picture of those rows would find it: two rows beyond the shape on either side count, for
    // antialiasing and hairline pens.
    int bandsReaching(double top, double bottom) const
    {
        int count = 0;
        for (const auto &band : rows)
            count += top - 2.0 < band.second && bottom + 2.0 > band.first ? 1 : 0;
        return count;
    }

    // The entry of `key`, made by `make` on the calling thread when no band made it yet, else
    // waited for. `users` is the number of bands that will ask for it (bandsReaching); a wrong
    // count only holds an entry too long or has it made again, with the same result.
    template <class T>
    std::shared_ptr<const T> take(const void *key, int users,
                                  const std::function<std::shared_ptr<const T>()> &make)
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            auto found = entries.find(key);
            if (found == entries.end())
                break;
            if (found->second.ready) {
                auto data = std::static_pointer_cast<const T>(found->second.data);
                if (--found->second.users <= 0)
                    entries.erase(found);
                return data;
            }
            // Being made by another band; the entry may be gone when it wakes (a short count).
            madeOnce.wait(lock);
        }
        entries.emplace(key, Entry{nullptr, users, false});
        lock.unlock();
        std::shared_ptr<const T> made = make();
        lock.lock();
        auto found = entries.find(key);
        found->second.data = made;
        found->second.ready = true;
        if (--found->second.users <= 0)
            entries.erase(found);
        madeOnce.notify_all();
        return made;
    }

    // A table of `size` values for `key`, filled by the bands together: each band that asks takes
    // slices not yet taken and fills them with fill(i), then waits for the slices other bands
    // are filling. Nothing waits for a band that never asks. The table lasts as long as the share.
    template <class T>
    const std::vector<T> &table(const void *key, int size, const std::function<T(int)> &fill)
    {
        std::unique_lock<std::mutex> lock(mutex);
        std::unique_ptr<TableBase> &slot = tables[key];
        if (!slot)
            slot = std::make_unique<Table<T>>(size);
        auto &shared = static_cast<Table<T> &>(*slot);
        lock.unlock();
        const int slices = (size + TableSlice - 1) / TableSlice;
        int filled = 0;
        for (int slice = shared.next.fetch_add(1); slice < slices;
             slice = shared.next.fetch_add(1)) {
            const int end = std::min(size, (slice + 1) * TableSlice);
            for (int i = slice * TableSlice; i < end; ++i)
                shared.values[size_t(i)] = fill(i);
            ++filled;
        }
        lock.lock();
        shared.filled += filled;
        if (filled > 0)
            tableFilled.notify_all();
        tableFilled.wait(lock, [&] { return shared.filled >= slices; });
        return shared.values;
    }

private:
    static constexpr int TableSlice = 16;

    struct TableBase
    {
        virtual ~TableBase() = default;
        std::atomic<int> next{0};
        int filled = 0; // slices, under the mutex
    };
    template <class T>
    struct Table : TableBase
    {
        explicit Table(int size) : values(size_t(std::max(0, size))) {}
        std::vector<T> values;
    };

    struct Entry
    {
        std::shared_ptr<const void> data;
        int users = 0;
        bool ready = false;
    };

    const std::vector<std::pair<int, int>> rows;
    std::mutex mutex;
    std::condition_variable madeOnce;
    std::condition_variable tableFilled;
    std::unordered_map<const void *, Entry> entries;
    std::unordered_map<const void *, std::unique_ptr<TableBase>> tables;
};
