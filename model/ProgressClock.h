#pragma once

// The process-wide progress clock: long operations on any thread (the render and preview passes,
// exports) pace their progress reports by it, so that together they report at most once per
// interval. Lock-free; safe from every thread.
namespace ProgressClock {

// The next `due` answers true at once.
void restart();
// True at most once per `intervalMs` across all callers: the caller that gets true reports.
bool due(int intervalMs);

} // namespace ProgressClock
