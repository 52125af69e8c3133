#pragma once

#include "diskpool.h"

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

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
