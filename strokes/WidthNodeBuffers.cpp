/*
 * Moves node buffers out of strokes about to be destroyed into a map keyed by template address,
 * from which the next take for that address empties them. One mutex guards the map, while the
 * strokes themselves are examined and released outside it. The address serves only as a key and is
 * never dereferenced.
 */
#include "strokes/WidthNodeBuffers.h"

#include "curves/CurveData.h"

#include <mutex>
#include <unordered_map>

namespace WidthNodeBuffers {

namespace {

struct Store
{
    std::mutex mutex;
    std::unordered_map<const StrokesTemplateData *, std::vector<CurveNodeList>> buffers;
};

Store &store()
{
    // Allocated once and never deleted, so calls made during static destruction still find a live
    // mutex and map.
    static Store *kept = new Store;
    return *kept;
}

} // namespace

void keep(const StrokesTemplateData *owner, QVector<vxGraphics> &dropped)
{
    std::vector<CurveNodeList> spare;
    // A list another holder shares may still be read: its strokes stay as they are.
    if (dropped.isDetached()) {
        spare.reserve(size_t(dropped.size()));
        for (const vxGraphics &stroke : qAsConst(dropped)) {
            // A count of one means the list holds the sole reference, so emptying the nodes cannot
            // alter a stroke in use elsewhere.
            if (!isCurve(stroke) || stroke->ref.loadAcquire() != 1)
                continue;
            const vxGraphics &function = stroke.as<CurveData>()->widthFunction();
            if (!isCurve(function) || function->ref.loadAcquire() != 1)
                continue;
            CurveNodeList &nodes = function.as<CurveData>()->nodes;
            if (nodes.capacity() > 0) {
                spare.emplace_back();
                spare.back().swap(nodes);
            }
        }
    }
    dropped.clear();
    Store &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // After the swap, spare holds the template's previous buffers; declared before the lock, it
    // frees them once the mutex is released.
    if (spare.empty())
        s.buffers.erase(owner);
    else
        s.buffers[owner].swap(spare);
}

std::vector<CurveNodeList> take(const StrokesTemplateData *owner)
{
    std::vector<CurveNodeList> taken;
    Store &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.buffers.find(owner);
    if (it != s.buffers.end()) {
        taken.swap(it->second);
        s.buffers.erase(it);
    }
    return taken;
}

int count(const StrokesTemplateData *owner)
{
    Store &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.buffers.find(owner);
    return it == s.buffers.end() ? 0 : int(it->second.size());
}

void forget(const StrokesTemplateData *owner)
{
    // Declared outside the locked block so the buffers are freed after unlocking.
    std::vector<CurveNodeList> released;
    {
        Store &s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = s.buffers.find(owner);
        if (it == s.buffers.end())
            return;
        released.swap(it->second);
        s.buffers.erase(it);
    }
}

} // namespace WidthNodeBuffers
