#include "diskpool.h"

#include <QDir>
#include <QHash>
#include <QMutex>

#include <deque>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace DiskPool {

namespace {

QThreadPool *makePool()
{
    auto *threads = new QThreadPool; // never deleted: deleting would wait for its threads
    threads->setMaxThreadCount(256);
    threads->setExpiryTimeout(10000);
    return threads;
}

// The places with a job running, each with the jobs waiting behind it. Never destroyed: a job
// stuck on a disk that does not answer still holds them when the process ends.
struct Places
{
    QMutex mutex;
    QHash<QString, std::deque<std::function<void()>>> waiting;
};

#ifdef Q_OS_UNIX
// A process forked from this one has none of its threads, but the pool would count the idle
// ones as there, and the places their jobs as running: it gets a pool and places of its own.
template <typename T> T *ownedByThisProcess(T *(*make)())
{
    static pid_t owner = ::getpid();
    static T *made = make();
    if (owner != ::getpid()) {
        owner = ::getpid();
        made = make();
    }
    return made;
}
#endif

Places &places()
{
    const auto make = [] { return new Places; };
#ifdef Q_OS_UNIX
    return *ownedByThisProcess<Places>(make);
#else
    static Places *const all = make();
    return *all;
#endif
}

// Runs the job, then the jobs that came for its place meanwhile, on one thread of the pool.
void runFrom(const QString &place, std::function<void()> job)
{
    instance()->start([place, job = std::move(job)]() mutable {
        for (;;) {
            job();
            Places &all = places();
            const QMutexLocker locker(&all.mutex);
            const auto next = all.waiting.find(place);
            if (next == all.waiting.end() || next->empty()) {
                all.waiting.remove(place);
                return;
            }
            job = std::move(next->front());
            next->pop_front();
        }
    });
}

} // namespace

QThreadPool *instance()
{
#ifdef Q_OS_UNIX
    return ownedByThisProcess<QThreadPool>(makePool);
#else
    static QThreadPool *const pool = makePool();
    return pool;
#endif
}

void startAt(const QString &place, std::function<void()> job)
{
    if (place.isEmpty()) {
        instance()->start(std::move(job));
        return;
    }
    const QString key = QDir::cleanPath(QDir::fromNativeSeparators(place));
    {
        Places &all = places();
        const QMutexLocker locker(&all.mutex);
        const auto running = all.waiting.find(key);
        if (running != all.waiting.end()) {
            running->push_back(std::move(job));
            return;
        }
        all.waiting.insert(key, {});
    }
    runFrom(key, std::move(job));
}

} // namespace DiskPool
