#pragma once

#include "model/WorkerThreads.h"

// The worker threads a test's splits use; the machine's cores again when it ends.
struct WorkerThreadCount
{
    explicit WorkerThreadCount(int n) { WorkerThreads::setCount(n); }
    ~WorkerThreadCount() { WorkerThreads::setCount(0); }
    WorkerThreadCount(const WorkerThreadCount &) = delete;
    WorkerThreadCount &operator=(const WorkerThreadCount &) = delete;
};
