#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// The threads that read and write folders and files for the windows. A folder on a network
// share or a disk that has gone away may keep a thread waiting for ever; the end of the program
// must not wait for it. The global pool is waited for when the application object is destroyed,
// so this one is never destroyed: its threads end with the process. It may grow large, so that
// readings that hang never hold up the next; threads that are not needed end after a while.
//
// Work may name the place it looks at (a folder): work for one place runs after the work asked
// for there before has ended, on the same thread. A place that never answers then holds one
// thread however often it is asked again, and the others keep theirs.
namespace DiskPool {

QThreadPool *instance();

// Starts `job` on the pool once the jobs started for `place` before it have ended; at once, on
// a thread of its own, for an empty place.
void startAt(const QString &place, std::function<void()> job);

// Runs `work(promise)` on the pool, as startAt() orders it. Work cancelled through its future
// before its turn comes is not run; work that runs may look at the promise to stop early.
template <typename T, typename Work> QFuture<T> runReporting(const QString &place, Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    // Started now, so that its future is waited for while it waits for its turn.
    promise->start();
    startAt(place, [promise, work = std::move(work)]() mutable {
        if (!promise->isCanceled())
            work(*promise);
        promise->finish();
    });
    return future;
}

// Runs `work()` on the pool, as startAt() orders it, for its result.
template <typename Work> auto run(const QString &place, Work work)
{
    using Result = std::invoke_result_t<Work>;
    return runReporting<Result>(place, [work = std::move(work)](QPromise<Result> &promise) mutable {
        promise.addResult(work());
    });
}

} // namespace DiskPool

namespace DiskPoolDetail {

template <typename Result, typename Then>
void whenDone(QObject *context, const QFuture<Result> &future, Then then)
{
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, then = std::move(then)] {
                         watcher->deleteLater();
                         then(watcher->result());
                     });
    watcher->setFuture(future);
}

} // namespace DiskPoolDetail

// Runs `work` (which may wait on a slow or vanished disk) on the disk pool, and then `then` with
// its result on the thread of `context`, from the event loop. When `context` goes first,
// `then` is never called; the work finishes on its own.
template <typename Work, typename Then> void onDisk(QObject *context, Work work, Then then)
{
    DiskPoolDetail::whenDone(context, QtConcurrent::run(DiskPool::instance(), std::move(work)),
                             std::move(then));
}

// The same for work that looks at one place (a folder, given as a path): it waits for the work
// asked for there before, instead of taking another thread while that one may be stuck.
template <typename Work, typename Then>
void onDisk(QObject *context, const QString &place, Work work, Then then)
{
    DiskPoolDetail::whenDone(context, DiskPool::run(place, std::move(work)), std::move(then));
}

// Disk work of which only the newest counts, as a folder shown replaces the one shown before.
// Starting work drops the work started before it: that work's `then` is never called, and the
// work is cancelled (not run when its turn has not come yet). A member of its `context`, whose
// thread runs `then` from the event loop.
class NewestOnDisk
{
public:
    explicit NewestOnDisk(QObject *context) : m_context(context) {}
    ~NewestOnDisk() { drop(); }
    NewestOnDisk(const NewestOnDisk &) = delete;
    NewestOnDisk &operator=(const NewestOnDisk &) = delete;

    // Runs `work(promise)` as DiskPool::runReporting() does; work that may take long looks at
    // the promise to stop once dropped. `then` gets its result, or T() when it gave none.
    template <typename T, typename Work, typename Then>
    void startReporting(const QString &place, Work work, Then then)
    {
        drop();
        auto *watcher = new QFutureWatcher<T>(m_context);
        m_watcher = watcher;
        QObject::connect(watcher, &QFutureWatcherBase::finished, m_context,
                         [this, watcher, then = std::move(then)] {
                             m_watcher = nullptr;
                             watcher->deleteLater();
                             then(watcher->future().resultCount() > 0 ? watcher->result() : T());
                         });
        watcher->setFuture(DiskPool::runReporting<T>(place, std::move(work)));
    }

    // Runs `work()` for its result, at `place` (at once, on a thread of its own, for none).
    template <typename Work, typename Then> void start(const QString &place, Work work, Then then)
    {
        using Result = std::invoke_result_t<Work>;
        startReporting<Result>(
            place,
            [work = std::move(work)](QPromise<Result> &promise) mutable {
                promise.addResult(work());
            },
            std::move(then));
    }

    // Drops the work started last, if it has not answered yet.
    void drop()
    {
        if (!m_watcher)
            return;
        m_watcher->disconnect(m_context);
        m_watcher->cancel();
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }

    // Whether the work started last has yet to answer.
    bool isPending() const { return m_watcher != nullptr; }

private:
    QObject *m_context;
    QFutureWatcherBase *m_watcher = nullptr;
};
