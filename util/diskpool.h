#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// The threads that read and write folders and files for the windows. A folder on a network
// share or a disk that has gone away may keep a thread waiting for ever; the end of the program
// must not wait for it. The global pool is waited for when the application object is destroyed,
// so this one is never destroyed: its threads end with the process. It may grow large, so that
// readings that hang never hold up the next; threads that are not needed end after a while.
namespace DiskPool {

inline QThreadPool *instance()
{
    const auto make = [] {
        auto *threads = new QThreadPool; // never deleted: deleting would wait for its threads
        threads->setMaxThreadCount(256);
        threads->setExpiryTimeout(10000);
        return threads;
    };
#ifdef Q_OS_UNIX
    // A process forked from this one has none of its threads, but the pool would count the idle
    // ones as there: it gets a pool of its own.
    static pid_t owner = ::getpid();
    static QThreadPool *pool = make();
    if (owner != ::getpid()) {
        owner = ::getpid();
        pool = make();
    }
#else
    static QThreadPool *const pool = make();
#endif
    return pool;
}

} // namespace DiskPool

// Runs `work` (which may wait on a slow or vanished disk) on the disk pool, and then `then` with
// its result on the thread of `context`, from the event loop. When `context` goes first,
// `then` is never called; the work finishes on its own.
template <typename Work, typename Then> void onDisk(QObject *context, Work work, Then then)
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, then = std::move(then)] {
                         watcher->deleteLater();
                         then(watcher->result());
                     });
    watcher->setFuture(QtConcurrent::run(DiskPool::instance(), std::move(work)));
}
