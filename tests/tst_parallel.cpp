#include "diskpool.h"
#include "parallel.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace {

// Items with many equal keys, so that the order among equals shows: the key and where the item
// stood.
struct Item
{
    int key = 0;
    int place = 0;

    bool operator==(const Item &) const = default;
};

std::vector<Item> shuffledItems(int count, int keys)
{
    std::vector<Item> items;
    for (int i = 0; i < count; ++i)
        items.push_back({int((i * 7919LL) % keys), i});
    return items;
}

auto byKey()
{
    return [](const Item &a, const Item &b) { return a.key < b.key; };
}

// Keys and places both, a total order.
auto byKeyThenPlace()
{
    return [](const Item &a, const Item &b) {
        return a.key != b.key ? a.key < b.key : a.place > b.place;
    };
}

// Every thread of the global pool held by work that lets go only when told (or after a while,
// so that a failure fails instead of hanging), as slow folders being read hold it.
class BusyPool
{
public:
    explicit BusyPool(int leaveFree = 0)
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount() - leaveFree;
        for (int i = 0; i < threads; ++i) {
            pool->start([this] {
                m_started.release();
                if (!m_release.tryAcquire(1, 20000))
                    m_heldUp = true;
            });
        }
        m_started.acquire(threads);
        m_threads = threads;
    }
    ~BusyPool() { letGo(); }

    // Lets the threads go; true when nothing had to wait for them to go on their own.
    bool letGo()
    {
        m_release.release(m_threads);
        m_threads = 0;
        QThreadPool::globalInstance()->waitForDone();
        return !m_heldUp;
    }

private:
    QSemaphore m_started;
    QSemaphore m_release;
    std::atomic<bool> m_heldUp{false};
    int m_threads = 0;
};

} // namespace

class TestParallel : public QObject
{
    Q_OBJECT

private slots:
    void sortsAsOneStableSort_data();
    void sortsAsOneStableSort();
    void busyPoolDoesNotHoldTheSortUp_data();
    void busyPoolDoesNotHoldTheSortUp();
    void workForAStuckPlaceWaitsBehindIt();
    void onlyTheNewestWorkAnswers();
};

void TestParallel::sortsAsOneStableSort_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("limit"); // 0: none
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("one part") << 2000 << 0;
    QTest::newRow("many parts") << 50000 << 0;
    QTest::newRow("many parts, odd count") << 30001 << 0;
    QTest::newRow("limit beyond the count") << 30000 << 40000;
    QTest::newRow("limit cuts the merges") << 30000 << 20000;
    QTest::newRow("limit cuts each part") << 30000 << 1000;
    QTest::newRow("limit of one") << 30000 << 1;
}

// In parts or not, with a limit or not: the first items of one stable sort of them all.
void TestParallel::sortsAsOneStableSort()
{
    QFETCH(int, count);
    QFETCH(int, limit);
    const std::vector<Item> items = shuffledItems(count, 97);
    const auto itemAt = [&items](qsizetype i) { return items[size_t(i)]; };
    std::vector<Item> expected = items;
    if (limit == 0) {
        // Equal keys: the order among equals is the items' own.
        std::stable_sort(expected.begin(), expected.end(), byKey());
        QCOMPARE(sortedInParts(count, itemAt, byKey), expected);
    } else {
        // A cut needs a total order.
        std::stable_sort(expected.begin(), expected.end(), byKeyThenPlace());
        expected.resize(std::min<size_t>(expected.size(), size_t(limit)));
        QCOMPARE(sortedInParts(count, itemAt, byKeyThenPlace, limit), expected);
    }
}

void TestParallel::busyPoolDoesNotHoldTheSortUp_data()
{
    QTest::addColumn<bool>("onPoolThread");
    QTest::newRow("called from a thread of its own") << false;
    // As the file list sorts a folder it has read on a pool thread while other folders are read.
    QTest::newRow("called from a pool thread") << true;
}

// With every other thread of the pool busy, the sort is done at once by the thread that asked
// for it.
void TestParallel::busyPoolDoesNotHoldTheSortUp()
{
    QFETCH(bool, onPoolThread);
    if (QThreadPool::globalInstance()->maxThreadCount() < 2)
        QSKIP("needs a pool of two threads or more");
    const std::vector<Item> items = shuffledItems(50000, 97);
    const auto sort = [&items] {
        return sortedInParts(
            qsizetype(items.size()), [&items](qsizetype i) { return items[size_t(i)]; }, byKey);
    };
    std::vector<Item> sorted;
    bool letGo = false;
    {
        BusyPool busy(onPoolThread ? 1 : 0);
        if (onPoolThread) {
            QSemaphore done;
            QThreadPool::globalInstance()->start([&] {
                sorted = sort();
                done.release();
            });
            done.tryAcquire(1, 30000);
        } else {
            sorted = sort();
        }
        letGo = busy.letGo();
    }
    QVERIFY2(letGo, "the sort waited for the busy pool");
    std::vector<Item> expected = items;
    std::stable_sort(expected.begin(), expected.end(), byKey());
    QCOMPARE(sorted, expected);
}

QTEST_GUILESS_MAIN(TestParallel)
// Work for a place whose first look never ends (a folder on a share that has gone) waits behind
// it, holding no thread: another place is served at once. Once the first ends, the rest run in
// the order asked, except what was cancelled meanwhile.
void TestParallel::workForAStuckPlaceWaitsBehindIt()
{
    QSemaphore stuck;
    QMutex mutex;
    QList<int> ran;
    QList<QFuture<int>> asked;
    asked.append(DiskPool::run(QStringLiteral("/dead"), [&stuck] {
        stuck.acquire();
        return 0;
    }));
    for (int i = 1; i <= 300; ++i) {
        asked.append(DiskPool::run(QStringLiteral("/dead/"), [&mutex, &ran, i] {
            const QMutexLocker locker(&mutex);
            ran.append(i);
            return i;
        }));
    }
    QFuture<int> elsewhere = DiskPool::run(QStringLiteral("/local"), [] { return 7; });
    QCOMPARE(elsewhere.result(), 7);
    {
        const QMutexLocker locker(&mutex);
        QCOMPARE(ran, QList<int>());
    }
    asked[5].cancel();
    stuck.release();
    for (QFuture<int> &future : asked)
        future.waitForFinished();
    QList<int> expected;
    for (int i = 1; i <= 300; ++i) {
        if (i != 5)
            expected.append(i);
    }
    QCOMPARE(ran, expected);
}

void TestParallel::onlyTheNewestWorkAnswers()
{
    QObject context;
    NewestOnDisk newest(&context);
    const QString place = QStringLiteral("/newest");
    QSemaphore stuck;
    std::atomic<bool> replacedRan{false};
    QList<int> answers;
    const auto answer = [&answers](int value) { answers.append(value); };

    // Replaced while running, replaced before its turn, and the newest.
    QSemaphore running;
    newest.start(
        place,
        [&running, &stuck] {
            running.release();
            stuck.acquire();
            return 1;
        },
        answer);
    QVERIFY(running.tryAcquire(1, 20000));
    newest.start(
        place,
        [&replacedRan] {
            replacedRan = true;
            return 2;
        },
        answer);
    newest.start(
        place, [] { return 3; }, answer);
    QVERIFY(newest.isPending());
    stuck.release();
    QTRY_VERIFY(!newest.isPending());
    QCOMPARE(answers, QList<int>{3});
    QVERIFY(!replacedRan);

    // Work that gives no result answers with a default one.
    newest.startReporting<int>(
        place, [](QPromise<int> &) {}, answer);
    QTRY_VERIFY(!newest.isPending());
    QCOMPARE(answers, (QList<int>{3, 0}));

    // Dropped: no answer, even once work asked for after it at the same place has answered.
    newest.start(
        place, [] { return 4; }, answer);
    newest.drop();
    QVERIFY(!newest.isPending());
    bool after = false;
    onDisk(
        &context, place, [] { return 5; }, [&after](int) { after = true; });
    QTRY_VERIFY(after);
    QCoreApplication::processEvents();
    QCOMPARE(answers, (QList<int>{3, 0}));
}

#include "tst_parallel.moc"
