#pragma once

#include <functional>

// Threads for work that splits into independent tasks: the templates of a strokes group that
// render side by side, the bands of a page painted into a picture, the strokes of a pass.
//
// THREAD-SAFETY: count and setCount may be called from any thread. run waits for its threads'
// tasks before it returns, so whatever a task wrote is seen by the caller afterwards; the
// tasks themselves must not share anything they write. forEachShared is called from the thread
// that does the loop, and its body runs on threads of the same run at once.
namespace WorkerThreads {

// Threads a split may use: the machine's cores unless setCount fixed another number.
int count();
// n > 0 fixes the number (tests and benchmarks compare one thread with several); 0 goes back to
// the machine's cores.
void setCount(int n);

// Runs task(0) .. task(tasks - 1), each once, on at most `threads` threads, the calling thread
// being one of them. The first tasks go one to each thread, the rest in index order to the
// threads that come free. Returns when every task has returned. A thread out of tasks stays
// until the last task has returned, helping the loops those tasks open with forEachShared. The
// threads other than the caller's are kept between runs, and a run hands out the same ones in
// the same order, so that a task run again allocates from the same thread's heap.
void run(int tasks, int threads, const std::function<void(int)> &task);

// As run, but on all `threads` threads even when there are fewer tasks: the threads beyond the
// tasks only help the loops the tasks open. For tasks that do most of their work in such loops
// (the templates of a group, each spreading its strokes), where a core left out would idle
// through the whole run.
void runHelped(int tasks, int threads, const std::function<void(int)> &task);

// Runs body(0) .. body(items - 1), each once, and returns when every one has returned. Inside a
// task of run, the run's threads that are out of tasks join in, so a large task does not hold
// the run up while its other threads idle; outside any run the loop is split on count() threads
// of its own.
void forEachShared(int items, const std::function<void(int)> &body);

} // namespace WorkerThreads
