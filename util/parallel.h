#pragma once

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

// Work that falls into parts done side by side: how many parts `count` items make when each
// part is to hold at least `least` of them, one part per core at most.
inline int partsFor(qsizetype count, qsizetype least)
{
    return int(std::clamp<qsizetype>(count / least, 1, std::max(1, QThread::idealThreadCount())));
}

// Runs work(part) for every part from 0 to parts - 1: part 0 on this thread, the others on the
// global thread pool, and returns when all are done. The parts must not wait for each other.
template <typename Work> void inParallel(int parts, const Work &work)
{
    QSemaphore done;
    for (int part = 1; part < parts; ++part) {
        QThreadPool::globalInstance()->start([&work, &done, part] {
            work(part);
            done.release();
        });
    }
    work(0);
    done.acquire(parts - 1);
}
