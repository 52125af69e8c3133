#pragma once

#include <QFuture>
#include <QList>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

// Work that falls into parts done side by side: how many parts `count` items make when each
// part is to hold at least `least` of them, one part per core at most.
inline int partsFor(qsizetype count, qsizetype least)
{
    return int(std::clamp<qsizetype>(count / least, 1, std::max(1, QThread::idealThreadCount())));
}

// Runs work(part) for parts 0 to parts - 1 and returns when all are done: part 0 on this
// thread, the others on the global pool. A part no pool thread has started yet is taken back and
// run here (QFuture::waitForFinished() does that), so a pool kept busy by slow folders never
// holds this thread up; QtConcurrent::blockingMap() only waits, and can wait for ever. The parts
// must not wait for each other.
template <typename Work> void inParallel(int parts, const Work &work)
{
    QList<QFuture<void>> others;
    others.reserve(std::max(0, parts - 1));
    for (int part = 1; part < parts; ++part)
        others.append(QtConcurrent::run([&work, part] { work(part); }));
    work(0);
    for (QFuture<void> &other : others)
        other.waitForFinished();
}

// The first `limit` of the `count` items itemAt(i), in the order of a comparison made by
// makeOrder(): parts sorted side by side, then merged in pairs. Each part and merge makes its own
// comparison, since a QCollator is not to be shared between threads. Equal items keep their
// order, except in a part cut by the limit (std::nth_element), so a cut needs a total order.
// Sort keys made once per item would cost about as much as they save for file names.
template <typename ItemAt, typename MakeOrder>
auto sortedInParts(qsizetype count, const ItemAt &itemAt, const MakeOrder &makeOrder,
                   qsizetype limit = std::numeric_limits<qsizetype>::max())
{
    using Item = std::decay_t<decltype(itemAt(qsizetype(0)))>;
    using Run = std::vector<Item>;
    // A part costs more than it saves below a few thousand items (its thread may have to wait for
    // a core), and each part more is one more merge.
    constexpr qsizetype leastPart = 2048;
    constexpr int mostParts = 8;
    const int parts = std::min(partsFor(count, leastPart), mostParts);
    std::vector<Run> runs(static_cast<size_t>(parts));
    inParallel(parts, [&](int part) {
        const qsizetype first = count * part / parts;
        const qsizetype last = count * (part + 1) / parts;
        const auto order = makeOrder();
        const auto before = [&order](const Item &a, const Item &b) { return order(a, b); };
        Run &run = runs[size_t(part)];
        run.reserve(size_t(last - first));
        for (qsizetype i = first; i < last; ++i)
            run.push_back(itemAt(i));
        if (qsizetype(run.size()) > limit) {
            std::nth_element(run.begin(), run.begin() + limit, run.end(), before);
            run.resize(size_t(limit));
            std::sort(run.begin(), run.end(), before);
        } else {
            std::stable_sort(run.begin(), run.end(), before);
        }
    });
    // Merged in pairs, the earlier part first among equals.
    while (runs.size() > 1) {
        std::vector<Run> merged((runs.size() + 1) / 2);
        inParallel(int(merged.size()), [&](int pair) {
            Run &into = merged[size_t(pair)];
            const size_t left = 2 * size_t(pair);
            if (left + 1 == runs.size()) {
                into = std::move(runs[left]);
                return;
            }
            const Run &a = runs[left];
            const Run &b = runs[left + 1];
            const auto order = makeOrder();
            into.resize(std::min(a.size() + b.size(), size_t(limit)));
            auto ia = a.cbegin();
            auto ib = b.cbegin();
            for (Item &item : into)
                item = ib == b.cend() || (ia != a.cend() && !order(*ib, *ia)) ? *ia++ : *ib++;
        });
        runs = std::move(merged);
    }
    return std::move(runs.front());
}
