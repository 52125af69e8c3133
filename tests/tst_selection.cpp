/*
 * Drives a PlaylistBuilder and compares the two lists its selection exposes: names in collated
 * display order, and playlist lines in the order of adding. Every test gets a fresh builder from
 * init, with a model tester on each list, and cleanup deletes it. The tests add, remove and clear
 * through the builder, then read both lists back as strings, since the two must go on describing
 * the same entries. The last test repeats this with random operations against a simple model of
 * its own.
 */
#include "biditext.h"
#include "namecollator.h"
#include "playlistbuilder.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "testplaylist.h"

namespace {

// A path written as on Windows ("C:\\Music\\a.mp3"), in the platform's own form: as written on
// Windows, "/Music/a.mp3" elsewhere.
QString n(const char *windowsPath)
{
    QString path = QString::fromUtf8(windowsPath);
#ifndef Q_OS_WIN
    // The drive goes first: "C:\\Music\\a.mp3" becomes "/Music\\a.mp3", then "/Music/a.mp3". With
    // the slashes turned first, "C:\\" would no longer be found.
    path.replace(QLatin1String("C:\\"), QLatin1String("/")).replace(u'\\', u'/');
#endif
    return path;
}

// Reads the rows through index() and data() with the default display role, as a view would, so the
// tests see what the model publishes and not its inner state.
QStringList rows(const QAbstractItemModel *model)
{
    QStringList result;
    for (int row = 0; row < model->rowCount(); ++row)
        result.append(model->index(row, 0).data().toString());
    return result;
}

QStringList displayed(const PlaylistBuilder &builder)
{
    return rows(builder.selection().displayModel());
}

QStringList listed(const PlaylistBuilder &builder)
{
    return rows(builder.selection().lineModel());
}

} // namespace

class TestSelection : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, and around each row of a table, so
    // no entry or path mode carries over.
    void init();
    void cleanup();

    void modeActsOnLaterAdditionsOnly();
    void bothAddOperationsFormTheSameLine();
    void duplicatesAreSeparateEntries();
    void removalTakesTheLineOfThatRow();
    void displayCollation_data();
    void displayCollation();
    void cLocaleStillIgnoresCaseAndComparesNumbers();
    void addAllFollowsTheFileListOrder();
    void addAllMergesIntoExistingEntries();
    void bigAddAllKeepsEqualNamesInTheirOrder();
    void noCurrentEntryChangesNothing();
    void namesWithLineBreaksAreRefused();
    void namesEndingInABlankAreRefused_data();
    void namesEndingInABlankAreRefused();
    void limitIsNeverPassed();
    void clearAll();
    void randomOperationsKeepBothListsLinked();

private:
    // Owned by this class: made in init, deleted in cleanup.
    PlaylistBuilder *m_builder = nullptr;
    // Pointers only; the testers belong to the selection, their QObject parent.
    QList<QAbstractItemModelTester *> m_testers;
};

void TestSelection::init()
{
    // A fixed locale keeps the collation the same whatever the machine's own settings are.
    m_builder = new PlaylistBuilder(QLocale(QLocale::English, QLocale::UnitedStates));
    // The testers check every signal of both list models against the models' contents.
    for (QAbstractItemModel *model :
         {static_cast<QAbstractItemModel *>(m_builder->selection().displayModel()),
          static_cast<QAbstractItemModel *>(m_builder->selection().lineModel())}) {
        // A broken model signal is reported as a failure of the running test, even where that test
        // compares only the final lists.
        m_testers.append(new QAbstractItemModelTester(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest,
            &m_builder->selection()));
    }
}

void TestSelection::cleanup()
{
    // The testers are children of the selection and are not deleted here one by one; clearing the
    // list only drops pointers, so that the next init starts empty.
    delete m_builder;
    m_builder = nullptr;
    m_testers.clear();
}

void TestSelection::modeActsOnLaterAdditionsOnly()
{
    QVERIFY(m_builder->pathMode()); // full paths from the start
    QVERIFY(m_builder->addChosenFile(n("C:\\Music"), "b.mp3").ok());
    m_builder->setPathMode(false);
    QVERIFY(m_builder->addChosenFile(n("C:\\Music"), "a.mp3").ok());

    // The line is formed when the file is added: b.mp3 keeps its full path after the mode changes.
    // The display shows bare names in both modes, sorted, so a.mp3 comes first though it was added
    // second.
    QCOMPARE(listed(*m_builder), QStringList({n("C:\\Music\\b.mp3"), "a.mp3"}));
    QCOMPARE(displayed(*m_builder), QStringList({"a.mp3", "b.mp3"}));
}

void TestSelection::bothAddOperationsFormTheSameLine()
{
    m_builder->addChosenFile(n("C:\\"), "a.mp3");
    m_builder->addAllFiles(n("C:\\"), {"a.mp3"});
    m_builder->addChosenFile(n("C:\\Music"), "a.mp3");
    m_builder->addAllFiles(n("C:\\Music"), {"a.mp3"});
    QCOMPARE(listed(*m_builder), QStringList({n("C:\\a.mp3"), n("C:\\a.mp3"), n("C:\\Music\\a.mp3"),
                                              n("C:\\Music\\a.mp3")}));
}

void TestSelection::duplicatesAreSeparateEntries()
{
    m_builder->addChosenFile(n("C:\\Music"), "a.mp3");
    m_builder->addChosenFile(n("C:\\Music"), "a.mp3");
    QCOMPARE(displayed(*m_builder), QStringList({"a.mp3", "a.mp3"}));
    QCOMPARE(listed(*m_builder), QStringList({n("C:\\Music\\a.mp3"), n("C:\\Music\\a.mp3")}));
    // The two entries look the same in both lists, yet removing one must leave the other.
    m_builder->removeEntry(0);
    QCOMPARE(displayed(*m_builder), QStringList({"a.mp3"}));
    QCOMPARE(listed(*m_builder), QStringList({n("C:\\Music\\a.mp3")}));
}

void TestSelection::removalTakesTheLineOfThatRow()
{
    // The mixed selection: removing the first row (a.mp3, added last) leaves the other line.
    m_builder->addChosenFile(n("C:\\Music"), "b.mp3");
    m_builder->setPathMode(false);
    m_builder->addChosenFile(n("C:\\Music"), "a.mp3");
    // Display row 0 is the second line, so using the row number directly as a line number would
    // remove b.mp3 instead.
    m_builder->removeEntry(0);
    QCOMPARE(displayed(*m_builder), QStringList({"b.mp3"}));
    QCOMPARE(listed(*m_builder), QStringList({n("C:\\Music\\b.mp3")}));

    // Equal names from different folders: each row keeps its own line.
    m_builder->clearAll();
    m_builder->setPathMode(true);
    m_builder->addChosenFile(n("C:\\x"), "a.mp3");
    m_builder->addChosenFile(n("C:\\y"), "a.mp3");
    m_builder->addChosenFile(n("C:\\z"), "a.mp3");
    // Equal names keep the order of adding, so rows 0, 1 and 2 are x, y and z, and row 1 takes out
    // the line from y.
    m_builder->removeEntry(1);
    QCOMPARE(listed(*m_builder), QStringList({n("C:\\x\\a.mp3"), n("C:\\z\\a.mp3")}));
}

void TestSelection::displayCollation_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("numbers by value") << QStringList{"track 10.mp3", "track 2.mp3", "track 1.mp3"}
                                      << QStringList{"track 1.mp3", "track 2.mp3", "track 10.mp3"};
    QTest::newRow("letter case ignored") << QStringList{"b.mp3", "B2.mp3", "a.mp3", "A1.mp3"}
                                         << QStringList{"a.mp3", "A1.mp3", "b.mp3", "B2.mp3"};
    // A.mp3 and a.mp3 compare equal, so the one added first stays first, though x.mp3 was added
    // between them.
    QTest::newRow("equal names next to each other, in order of adding")
        << QStringList{"x.mp3", "A.mp3", "y.mp3", "a.mp3"}
        << QStringList{"A.mp3", "a.mp3", "x.mp3", "y.mp3"};
    QTest::newRow("arabic and latin side by side")
        << QStringList{"نغم.mp3", "zed.mp3", "أغنية.mp3", "alpha.mp3"}
        << QStringList{"alpha.mp3", "zed.mp3", "أغنية.mp3", "نغم.mp3"};
    // The refused name stands between two good ones. In the run with an order found beforehand,
    // that order was made from all three names, so leaving one out must not upset the places of
    // the others.
    QTest::newRow("a name refused among them")
        << QStringList{"b 10.mp3", "x\ny.mp3", "B 9.mp3"} << QStringList{"B 9.mp3", "b 10.mp3"};
}

void TestSelection::displayCollation()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, shown);
    // One by one and all at once give the same order.
    for (const QString &name : added)
        m_builder->addChosenFile(n("C:\\m"), name);
    QCOMPARE(displayed(*m_builder), shown);
    m_builder->clearAll();
    m_builder->addAllFiles(n("C:\\m"), added);
    QCOMPARE(displayed(*m_builder), shown);
    // And so does an order found beforehand, as Select all finds it off the UI thread.
    m_builder->clearAll();
    // Uses the selection's own locale, so that the order matches the collation of the entries it
    // is merged with. The list is passed on unchanged, because the order was found for exactly
    // these names.
    const std::vector<qsizetype> order =
        Selection::nameOrder(added, m_builder->selection().locale());
    m_builder->addAllFiles(n("C:\\m"), added, &order);
    QCOMPARE(displayed(*m_builder), shown);
}

void TestSelection::cLocaleStillIgnoresCaseAndComparesNumbers()
{
    // A plain comparison by character code would put "B 2.mp3" before "a.mp3", as capitals have
    // lower codes. The builder has to keep its own rules even for the C locale.
    PlaylistBuilder builder(QLocale::c());
    builder.addAllFiles("/m", {"b 10.mp3", "B 2.mp3", "a.mp3"});
    QCOMPARE(displayed(builder), QStringList({"a.mp3", "B 2.mp3", "b 10.mp3"}));
}

void TestSelection::addAllFollowsTheFileListOrder()
{
    // An empty list is a success that adds nothing, not a refusal.
    QVERIFY(m_builder->addAllFiles(n("C:\\m"), {}).ok());
    QCOMPARE(m_builder->selection().count(), 0);

    QVERIFY(m_builder->addAllFiles(n("C:\\m"), {"c.mp3", "a.mp3", "b.mp3"}).ok());
    // The lines keep the order of the list passed in; only the display is sorted.
    QCOMPARE(listed(*m_builder),
             QStringList({n("C:\\m\\c.mp3"), n("C:\\m\\a.mp3"), n("C:\\m\\b.mp3")}));
    QCOMPARE(displayed(*m_builder), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
}

void TestSelection::addAllMergesIntoExistingEntries()
{
    m_builder->addChosenFile(n("C:\\old"), "b.mp3");
    m_builder->addChosenFile(n("C:\\old"), "d.mp3");
    // The display b, d becomes a, b, b, d, e, while the three new lines go after the two old ones
    // in the order given: e, b, a.
    m_builder->addAllFiles(n("C:\\new"), {"e.mp3", "b.mp3", "a.mp3"});
    QCOMPARE(displayed(*m_builder), QStringList({"a.mp3", "b.mp3", "b.mp3", "d.mp3", "e.mp3"}));
    QCOMPARE(listed(*m_builder),
             QStringList({n("C:\\old\\b.mp3"), n("C:\\old\\d.mp3"), n("C:\\new\\e.mp3"),
                          n("C:\\new\\b.mp3"), n("C:\\new\\a.mp3")}));
    // The earlier b.mp3 stands first among the equal names: taking out the first of them
    // takes out its line.
    m_builder->removeEntry(1);
    QCOMPARE(listed(*m_builder), QStringList({n("C:\\old\\d.mp3"), n("C:\\new\\e.mp3"),
                                              n("C:\\new\\b.mp3"), n("C:\\new\\a.mp3")}));
}

// Enough names to be sorted in parts side by side: names the collation holds equal (letter case
// aside) stay in the order of adding, across the parts too.
void TestSelection::bigAddAllKeepsEqualNamesInTheirOrder()
{
    QStringList names;
    const QStringList stems{"Track", "track", "TRACK", "أغنية", "Song"};
    // Stepping by 7 over five stems reaches all of them, and the numbers repeat every 97. So i = 0
    // gives "Track 0.mp3" and i = 291 gives "TRACK 0.mp3": equal to the collation, but different
    // as text, so a swap between them shows.
    for (int i = 0; i < 9000; ++i)
        names.append(QStringLiteral("%1 %2.mp3").arg(stems[(i * 7) % 5]).arg(i % 97));
    QVERIFY(m_builder->addAllFiles(n("C:\\m"), names).ok());

    const QCollator collator = nameCollator(true);
    QStringList expected = names;
    // One stable sort of the whole list is the reference: whatever parts the builder sorts in, the
    // result must be the same.
    std::stable_sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    QCOMPARE(displayed(*m_builder), expected);
    QCOMPARE(listed(*m_builder).size(), names.size());

    m_builder->clearAll();
    const std::vector<qsizetype> order =
        Selection::nameOrder(names, m_builder->selection().locale());
    QVERIFY(m_builder->addAllFiles(n("C:\\m"), names, &order).ok());
    QCOMPARE(displayed(*m_builder), expected);
}

void TestSelection::noCurrentEntryChangesNothing()
{
    m_builder->addChosenFile(n("C:\\m"), "a.mp3");
    // A null name stands for no current file: the call reports success and adds nothing.
    QVERIFY(m_builder->addChosenFile(n("C:\\m"), QString()).ok());
    // One row exists, so -1 and 5 both lie outside the list and must be ignored.
    m_builder->removeEntry(-1);
    m_builder->removeEntry(5);
    QCOMPARE(listed(*m_builder), QStringList({n("C:\\m\\a.mp3")}));
}

void TestSelection::namesWithLineBreaksAreRefused()
{
    const Outcome one = m_builder->addChosenFile(n("C:\\m"), "bad\nname.mp3");
    QCOMPARE(one.status, Outcome::Status::Refused);
    QVERIFY(one.message.contains("bad\nname.mp3"));
    QCOMPARE(m_builder->selection().count(), 0);

    // Names are judged one by one: the two good ones are added in order, the other two refused,
    // which makes the outcome partial.
    const Outcome all = m_builder->addAllFiles(n("C:\\m"), {"a.mp3", "b\r.mp3", "c.mp3", "d\n"});
    QCOMPARE(all.status, Outcome::Status::Partial);
    QVERIFY(all.message.contains(BidiText::isolate("b\r.mp3")));
    QVERIFY(all.message.contains(BidiText::isolate("d\n")));
    // The message lists only the names left out.
    QVERIFY(!all.message.contains("a.mp3") && !all.message.contains("c.mp3"));
    QCOMPARE(listed(*m_builder), QStringList({n("C:\\m\\a.mp3"), n("C:\\m\\c.mp3")}));

    // With no name left to add, the outcome is refused, not partial, and the two earlier entries
    // stay.
    const Outcome none = m_builder->addAllFiles(n("C:\\m"), {"x\n"});
    QCOMPARE(none.status, Outcome::Status::Refused);
    QCOMPARE(m_builder->selection().count(), 2);
}

void TestSelection::namesEndingInABlankAreRefused_data()
{
    // Both modes are covered because the name ends the line with or without a folder before it.
    // The last row shows that the rule is not limited to ASCII blanks.
    QTest::addColumn<bool>("fullPath");
    QTest::addColumn<QString>("name");
    QTest::newRow("full path, space") << true << "outro.mp3 ";
    QTest::newRow("names only, space") << false << "outro.mp3 ";
    QTest::newRow("names only, tab") << false << "outro.mp3\t";
    QTest::newRow("full path, ideographic space") << true << "outro.mp3\u3000";
}

void TestSelection::namesEndingInABlankAreRefused()
{
    QFETCH(bool, fullPath);
    QFETCH(QString, name);
    m_builder->setPathMode(fullPath);

    const Outcome one = m_builder->addChosenFile(n("C:\\m"), name);
    QCOMPARE(one.status, Outcome::Status::Refused);
    QVERIFY(one.message.contains(BidiText::isolate(name)));
    // The reason says why: a blank at the end of a line is lost.
    QVERIFY2(one.message.contains("ينتهي بفراغ"), qPrintable(one.message));
    QCOMPARE(m_builder->selection().count(), 0);

    // " b.mp3" begins with a blank and is still accepted; with a.mp3 that makes two entries.
    const Outcome all = m_builder->addAllFiles(n("C:\\m"), {"a.mp3", name, " b.mp3"});
    QCOMPARE(all.status, Outcome::Status::Partial);
    QVERIFY(all.message.contains(BidiText::isolate(name)));
    QVERIFY(!all.message.contains("a.mp3"));
    QCOMPARE(m_builder->selection().count(), 2);
}

void TestSelection::limitIsNeverPassed()
{
    QStringList names;
    // One name short of the limit, so that exactly one place stays free.
    for (int i = 0; i < PlaylistBuilder::maxEntries - 1; ++i)
        names.append(QString("f%1.mp3").arg(i));
    QVERIFY(m_builder->addAllFiles(n("C:\\m"), names).ok());
    // Two more would pass the limit: nothing is added, not even the one that would fit.
    const Outcome over = m_builder->addAllFiles(n("C:\\m"), {"x.mp3", "y.mp3"});
    QCOMPARE(over.status, Outcome::Status::Refused);
    // The limit has to appear in the message as plain digits, without a grouping sign.
    QVERIFY(over.message.contains("32767"));
    QCOMPARE(m_builder->selection().count(), PlaylistBuilder::maxEntries - 1);

    // The refused pair used up nothing: the last place can still be filled, and the next file is
    // refused.
    QVERIFY(m_builder->addChosenFile(n("C:\\m"), "last.mp3").ok());
    QCOMPARE(m_builder->selection().count(), PlaylistBuilder::maxEntries);
    QCOMPARE(m_builder->addChosenFile(n("C:\\m"), "more.mp3").status, Outcome::Status::Refused);
    QCOMPARE(m_builder->selection().count(), PlaylistBuilder::maxEntries);
    // The refused file left no line behind either.
    QCOMPARE(TestPlaylist::lines(m_builder->selection()).last(), n("C:\\m\\last.mp3"));
}

void TestSelection::clearAll()
{
    // Clearing an empty selection must do no harm; the model testers watch the signals of this
    // call too.
    m_builder->clearAll();
    QCOMPARE(m_builder->selection().count(), 0);
    m_builder->addAllFiles(n("C:\\m"), {"a.mp3", "b.mp3"});
    m_builder->clearAll();
    QVERIFY(displayed(*m_builder).isEmpty());
    QVERIFY(listed(*m_builder).isEmpty());
}

void TestSelection::randomOperationsKeepBothListsLinked()
{
    // A plain model of the selection: entries in the order of adding; its display order is
    // a stable sort of it by the same collation.
    struct Entry
    {
        // Tells apart entries with the same name and line, which the small pool and three folders
        // make frequent.
        int id;
        QString name;
        QString line;
    };
    QList<Entry> model;
    // Set up here by hand, with the locale from init, so that the expected order doesn't come from
    // the builder being tested.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const auto displayOrder = [&] {
        QList<Entry> sorted = model;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const Entry &a, const Entry &b) {
            return collator.compare(a.name, b.name) < 0;
        });
        return sorted;
    };

    // A fixed seed gives the same operations on every run, so a failure can be repeated.
    QRandomGenerator random(20261222);
    // Chosen to make ties and hard cases: B.mp3 and b.mp3 compare equal, 2 must precede 10, and
    // one name is Arabic.
    const QStringList pool{"a.mp3", "B.mp3", "b.mp3", "track 2.mp3", "track 10.mp3", "أ.mp3"};
    int nextId = 0;
    // Forms the line from the path mode in force now, so it must run after setPathMode and before
    // the mode changes again.
    const auto remember = [&](const QString &folder, const QString &name) {
        model.append(
            {nextId++, name, m_builder->pathMode() ? folder + QDir::separator() + name : name});
    };

    for (int step = 0; step < 400; ++step) {
        // Of ten values, 0 to 3 add one file, 4 adds up to three at once, 5 to 8 remove a row, and
        // 9 clears the selection one time in eight, about five times in 400 steps. A removal drawn
        // on an empty model does nothing.
        const int op = random.bounded(10);
        const QString folder = n("C:\\f%1").arg(random.bounded(3));
        if (op < 4) {
            const QString name = pool[random.bounded(pool.size())];
            m_builder->setPathMode(random.bounded(2) == 0);
            m_builder->addChosenFile(folder, name);
            remember(folder, name);
        } else if (op < 5) {
            QStringList names;
            // The count is drawn once, from 0 to 3, so empty lists are tried too.
            for (int i = random.bounded(4); i > 0; --i)
                names.append(pool[random.bounded(pool.size())]);
            m_builder->addAllFiles(folder, names);
            for (const QString &name : std::as_const(names))
                remember(folder, name);
        } else if (op < 9 && !model.isEmpty()) {
            const int row = random.bounded(int(model.size()));
            // The row is turned into an id before either side changes; afterwards the same row
            // would name another entry.
            const int id = displayOrder()[row].id;
            m_builder->removeEntry(row);
            model.removeIf([id](const Entry &entry) { return entry.id == id; });
        } else if (op == 9 && random.bounded(8) == 0) {
            m_builder->clearAll();
            model.clear();
        }

        QStringList lines;
        for (const Entry &entry : std::as_const(model))
            lines.append(entry.line);
        // Both lists are compared after every step, so a failure points at the operation that
        // caused it.
        QCOMPARE(listed(*m_builder), lines);
        const QList<Entry> sorted = displayOrder();
        // Checked before the loop, so that every row asked for below exists.
        QCOMPARE(m_builder->selection().count(), int(sorted.size()));
        for (int row = 0; row < sorted.size(); ++row)
            QCOMPARE(m_builder->selection().displayName(row), sorted[row].name);
    }
}

// No application object is created, so a test added here can't rely on one or on its event loop.
QTEST_APPLESS_MAIN(TestSelection)
#include "tst_selection.moc"
