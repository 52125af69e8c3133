#pragma once

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

// Work that falls into parts done side by side: how many parts `count` items make when each
// part is to hold at least `least` of them, one part per core at most.
inline int partsFor(qsizetype count, qsizetype least)
{
    return int(std::clamp<qsizetype>(count / least, 1, std::max(1, QThread::idealThreadCount())));
}

// Runs work(part) for every part from 0 to parts - 1 on this thread and on threads of the
// global pool, and returns when all are done. Each thread takes the next part not yet taken,
// so this thread never waits for a pool thread that has not started (the pool may be busy with
// other work): it does those parts itself. The parts must not wait for each other.
template <typename Work> void inParallel(int parts, const Work &work)
{
    struct Shared
    {
        std::atomic<int> next{0};
        QSemaphore done;
    };
    const auto shared = std::make_shared<Shared>();
    // A pool thread that starts after the last part was taken finds nothing left to do and
    // touches nothing but the shared counters.
    const auto runParts = [shared, parts, &work] {
        for (int part = shared->next++; part < parts; part = shared->next++) {
            work(part);
            shared->done.release();
        }
    };
    for (int thread = 1; thread < parts; ++thread)
        QThreadPool::globalInstance()->start(runParts);
    runParts();
    shared->done.acquire(parts);
}
