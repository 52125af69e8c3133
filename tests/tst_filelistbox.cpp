#include "filelistbox.h"
#include "namecollator.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "testfiles.h"
#include "testlistings.h"
#include "testprocess.h"

#include <algorithm>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

using TestListings::listed;

namespace {

QStringList rows(const FileListBox &list)
{
    QStringList result;
    for (int row = 0; row < list.ListCount(); ++row)
        result.append(list.List(row));
    return result;
}

} // namespace

class TestFileListBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsOnTheCurrentFolder();
    void startListingIsReadInTheBackground_data();
    void startListingIsReadInTheBackground();
    void startListingTellsWhatItLeavesOutOnce();
    void orderIsTheNameOrderWithTiesByCodePoints();
    void showsVisibleRegularFilesSorted();
    void entriesOfEveryKindAreListedAsQtListsThem();
    void patternRefilters_data();
    void patternRefilters();
    void pathIsCleanedAndNative();
    void badPathKeepsTheList_data();
    void badPathKeepsTheList();
    void unreadableFolderKeepsTheList();
    void refreshPicksUpChangesAndKeepsTheCurrentFile();
    void fileNameIsTheCurrentRow();
    void doubleClickOnARowRaisesDblClick();
    void moreThanMaxCountShowsTheFirstInOrder();
    void unreadableNamesAreCounted();
    void namesNoLongerThereAreFound();

private:
    QString fixture(const QString &name) const { return m_dir->filePath(name); }
    // A list made while the fixture is the current folder, as the window makes File1.
    std::unique_ptr<FileListBox> listStartedInTheFixture() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FileListBox> m_list;
};

// Mixed case, digits, a hidden file, a folder whose name matches the patterns, links to a
// file and to nothing (on Windows, where links need special rights, a plain file for the first).
void TestFileListBox::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    for (const char *name :
         {"b.mp3", "A.MP3", "C.txt", "Song 10.mp3", "song 2.mp3", "noext", "hidden.mp3"})
        QVERIFY(TestFiles::writeFile(fixture(QString::fromUtf8(name))));
    QVERIFY(!TestFiles::hide(fixture("hidden.mp3")).isEmpty());
    QVERIFY(QDir(m_dir->path()).mkdir("folder.mp3"));
    QVERIFY(TestFiles::writeFile(fixture("folder.mp3/inner.mp3")));
#ifdef Q_OS_WIN
    QVERIFY(TestFiles::writeFile(fixture("link.mp3")));
#else
    QVERIFY(QFile::link(fixture("b.mp3"), fixture("link.mp3")));
    QVERIFY(QFile::link(fixture("missing"), fixture("dangling.mp3")));
#endif

    m_list = std::make_unique<FileListBox>();
    m_list->setPath(QDir::toNativeSeparators(m_dir->path()));
    QVERIFY(listed(*m_list));
}

void TestFileListBox::cleanup()
{
    m_list.reset();
    m_dir.reset();
}

void TestFileListBox::startsOnTheCurrentFolder()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    FileListBox list;
    QDir::setCurrent(before);

    QCOMPARE(list.Path(), QDir::toNativeSeparators(QDir(m_dir->path()).absolutePath()));
    QCOMPARE(list.Pattern(), QStringLiteral("*.*"));
    QVERIFY(listed(list));
    QCOMPARE(list.ListCount(), 7);
    QCOMPARE(list.ListIndex(), -1);
}

std::unique_ptr<FileListBox> TestFileListBox::listStartedInTheFixture() const
{
    const QString before = QDir::currentPath();
    if (!QDir::setCurrent(m_dir->path()))
        return nullptr;
    auto list = std::make_unique<FileListBox>();
    QDir::setCurrent(before);
    return list;
}

// The first folder is read on a worker thread like every other. Until the listing is in, the
// list answers for the rows it holds (none) without waiting for it, and what is asked for
// meanwhile applies to the folder being read.
void TestFileListBox::startListingIsReadInTheBackground_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"A.MP3", "b.mp3",       "C.txt",     "link.mp3",
                          "noext", "Song 10.mp3", "song 2.mp3"};
    QTest::newRow("nothing") << "" << all;
    QTest::newRow("a pattern") << "setPattern" << QStringList{"C.txt"};
    QTest::newRow("a key") << "key" << all;
    QTest::newRow("Refresh") << "Refresh" << all;
}

void TestFileListBox::startListingIsReadInTheBackground()
{
    QFETCH(QString, asked);
    QFETCH(QStringList, expected);
    const std::unique_ptr<FileListBox> list = listStartedInTheFixture();
    QVERIFY(list);

    QVERIFY(list->isReading());
    QCOMPARE(list->ListCount(), 0);
    QCOMPARE(list->List(0), QString());
    QCOMPARE(list->matchingCount(), 0);
    if (asked == "setPattern")
        list->setPattern("*.txt");
    else if (asked == "key")
        QTest::keyClick(list.get(), Qt::Key_End);
    else if (asked == "Refresh")
        list->Refresh();
    QCOMPARE(list->ListCount(), 0);

    QVERIFY(listed(*list));
    QCOMPARE(rows(*list), expected);
    QCOMPARE(list->ListIndex(), -1);
    QCOMPARE(list->Path(), QDir::toNativeSeparators(m_dir->path()));
}

// What the first folder's listing leaves out is raised once, from the event loop when the
// listing is taken in; reading the folder again raises nothing more.
void TestFileListBox::startListingTellsWhatItLeavesOutOnce()
{
#ifdef Q_OS_UNIX
    const QByteArray odd = QFile::encodeName(m_dir->path()) + "/\xff.mp3";
    QVERIFY(TestFiles::createRaw(odd));
    const auto removeRaw = qScopeGuard([&] { ::unlink(odd.constData()); });

    const std::unique_ptr<FileListBox> list = listStartedInTheFixture();
    QVERIFY(list);
    QSignalSpy leftOut(list.get(), &FileListBox::FilesLeftOut);
    QCOMPARE(list->unreadableCount(), 0);
    QVERIFY(listed(*list));
    QCOMPARE(leftOut.count(), 1);
    QCOMPARE(leftOut.at(0), (QVariantList{false, true}));
    QCOMPARE(list->ListCount(), 7);
    QCOMPARE(list->unreadableCount(), 1);

    list->Refresh();
    QVERIFY(listed(*list));
    QCOMPARE(list->unreadableCount(), 1);
    QCOMPARE(leftOut.count(), 1);
#else
    QSKIP("names are always text here");
#endif
}

// Names the collator holds equal (differing in letter case only) go by their code points,
// in a folder big enough to be sorted in parts on several threads.
void TestFileListBox::orderIsTheNameOrderWithTiesByCodePoints()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList names;
#ifdef Q_OS_WIN
    // Names that differ in letter case only are one file here: the order is that of the names.
    const QStringList stems{"track", "band", "BEAT", "tRack 2", "أغنية", "Song"};
#else
    const QStringList stems{"track", "Track", "TRACK", "tRack", "أغنية", "Song"};
#endif
    for (int i = 0; i < 1500; ++i) {
        for (const QString &stem : stems.mid(i % 3, 4))
            names.append(QStringLiteral("%1 %2.mp3").arg(stem).arg(i % 700));
    }
    names.removeDuplicates();
    for (const QString &name : std::as_const(names))
        QVERIFY(TestFiles::writeFile(folder.filePath(name)));

    m_list->setPath(folder.path());
    QVERIFY(listed(*m_list));
    const QCollator collator = nameCollator(false);
    std::sort(names.begin(), names.end(), nameOrder(collator));
    QCOMPARE(rows(*m_list), names);
}

// Case ignored, digits compared one by one ("Song 10" before "song 2"), like the file list of
// the platform; no hidden file, no folder, no dangling link; a link to a file counts.
void TestFileListBox::showsVisibleRegularFilesSorted()
{
    const QStringList expected{"A.MP3", "b.mp3",       "C.txt",     "link.mp3",
                               "noext", "Song 10.mp3", "song 2.mp3"};
    QCOMPARE(rows(*m_list), expected);
    QVERIFY(!m_list->isTruncated());
}

// Entries of every kind the system has (hidden, system and read-only ones, links, shortcuts,
// a pipe): the list holds the files that Qt's iterator gave with QDir's default filters, which
// it read through before, on each platform.
void TestFileListBox::entriesOfEveryKindAreListedAsQtListsThem()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(TestFiles::makeEntriesOfEveryKind(folder.path()));
    m_list->setPath(folder.path());
    QVERIFY(listed(*m_list));
    QStringList shown = rows(*m_list);
    std::sort(shown.begin(), shown.end());
    QVERIFY(shown.contains(QStringLiteral("file.m3u")));
    QCOMPARE(shown, TestFiles::namesQtLists(folder.path(), QDir::Files));
}

void TestFileListBox::patternRefilters_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("extension, any case")
        << "*.mp3" << QStringList{"A.MP3", "b.mp3", "link.mp3", "Song 10.mp3", "song 2.mp3"};
    QTest::newRow("two extensions")
        << "*.txt;*.MP3;"
        << QStringList{"A.MP3", "b.mp3", "C.txt", "link.mp3", "Song 10.mp3", "song 2.mp3"};
    QTest::newRow("one character") << "?.*" << QStringList{"A.MP3", "b.mp3", "C.txt"};
    QTest::newRow("double full stop") << "*..mp3" << QStringList{};
    QTest::newRow("bracket") << "*.[" << QStringList{};
}

void TestFileListBox::patternRefilters()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);

    m_list->setListIndex(0);
    m_list->setPattern(pattern);
    QVERIFY(listed(*m_list));
    QCOMPARE(m_list->Pattern(), pattern);
    QCOMPARE(rows(*m_list), expected);
    QCOMPARE(m_list->ListIndex(), -1);

    m_list->setPattern("*.*");
    QVERIFY(listed(*m_list));
    QCOMPARE(m_list->ListCount(), 7);
}

// The playlist joins Path and a name with one separator, so Path carries no trailing one and
// no "." or ".." parts.
void TestFileListBox::pathIsCleanedAndNative()
{
    const QString expected = QDir::toNativeSeparators(m_dir->path());
    m_list->setPath(m_dir->path() + "/folder.mp3/../");
    QVERIFY(listed(*m_list));
    QCOMPARE(m_list->Path(), expected);

    m_list->setPath(QDir::toNativeSeparators(fixture("folder.mp3")));
    QVERIFY(listed(*m_list));
    QCOMPARE(m_list->Path(), QDir::toNativeSeparators(fixture("folder.mp3")));
    QCOMPARE(rows(*m_list), QStringList{"inner.mp3"});
}

void TestFileListBox::badPathKeepsTheList_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("empty") << QString();
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("a file") << "C.txt";
    QTest::newRow("a link to a file") << "link.mp3";
    QTest::newRow("a dangling link") << "dangling.mp3";
    QTest::newRow("a folder under a file") << "C.txt/sub";
}

void TestFileListBox::badPathKeepsTheList()
{
    QFETCH(QString, path);

    m_list->setListIndex(2);
    const QString before = m_list->Path();
    const QStringList shown = rows(*m_list);

    const QString full = path.isEmpty() ? path : QDir::toNativeSeparators(fixture(path));
    m_list->setPath(full);
    QVERIFY(!listed(*m_list));
    QCOMPARE(m_list->Path(), before);
    QCOMPARE(rows(*m_list), shown);
    QCOMPARE(m_list->ListIndex(), 2);
}

// Read as a user whom the permissions bind (the unprivileged user, in a child process, when
// this is root), with the fixture opened to that user but for the folder itself.
void TestFileListBox::unreadableFolderKeepsTheList()
{
#ifdef Q_OS_UNIX
    const QString locked = fixture("folder.mp3");
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadOther |
                                                     QFile::ExeOther));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const QString mismatch = TestProcess::asUnprivilegedUser([&]() -> QString {
        if (!QDir(locked).entryList(QDir::Files).isEmpty())
            return "the folder can be read all the same";
        m_list->setPath(QDir::toNativeSeparators(locked));
        if (listed(*m_list))
            return "the unreadable folder was taken";
        if (m_list->Path() != QDir::toNativeSeparators(m_dir->path()) || m_list->ListCount() != 7)
            return "the list changed";
        return {};
    });
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
#else
    QSKIP("needs POSIX permissions");
#endif
}

void TestFileListBox::refreshPicksUpChangesAndKeepsTheCurrentFile()
{
    m_list->setListIndex(int(rows(*m_list).indexOf("noext")));
    QVERIFY(TestFiles::writeFile(fixture("0 first.txt")));
    QVERIFY(QFile::remove(fixture("b.mp3")));
#ifdef Q_OS_WIN
    QVERIFY(QFile::remove(fixture("link.mp3"))); // the plain file in place of the link to b.mp3
#endif

    m_list->Refresh();
    QVERIFY(listed(*m_list));
    QCOMPARE(rows(*m_list),
             (QStringList{"0 first.txt", "A.MP3", "C.txt", "noext", "Song 10.mp3", "song 2.mp3"}));
    QCOMPARE(m_list->FileName(), QStringLiteral("noext"));

    // The current file is gone: no current row.
    QVERIFY(QFile::remove(fixture("noext")));
    m_list->Refresh();
    QVERIFY(listed(*m_list));
    QCOMPARE(m_list->ListCount(), 5);
    QCOMPARE(m_list->ListIndex(), -1);

    // The folder itself is gone: the rows stay, as does Path.
    const QString path = m_list->Path();
    m_dir->remove();
    m_list->Refresh();
    QVERIFY(!listed(*m_list));
    QCOMPARE(m_list->Path(), path);
    QCOMPARE(m_list->ListCount(), 5);
}

void TestFileListBox::fileNameIsTheCurrentRow()
{
    QCOMPARE(m_list->FileName(), QString());
    for (int row = 0; row < m_list->ListCount(); ++row) {
        m_list->setListIndex(row);
        QCOMPARE(m_list->FileName(), m_list->List(m_list->ListIndex()));
    }
    // Another folder: no current row again.
    m_list->setPath(fixture("folder.mp3"));
    QVERIFY(listed(*m_list));
    QCOMPARE(m_list->ListIndex(), -1);
    QCOMPARE(m_list->FileName(), QString());
}

void TestFileListBox::doubleClickOnARowRaisesDblClick()
{
    m_list->resize(300, 200);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    QSignalSpy spy(m_list.get(), &ListBox::DblClick);

    const QPoint row2 = m_list->visualRect(m_list->model()->index(2, 0)).center();
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, row2);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_list->FileName(), QStringLiteral("C.txt"));

    // Below the last row there is no file.
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {},
                       QPoint(5, m_list->viewport()->height() - 3));
    QCOMPARE(spy.count(), 1);
}

// The list holds at most maxCount rows: then the first ones in sorted order, whatever order
// the folder hands them out in.
void TestFileListBox::moreThanMaxCountShowsTheFirstInOrder()
{
    if (TestFiles::underWine())
        QSKIP("Wine looks through the whole folder for each new file: the fixture takes minutes");
    QTemporaryDir big;
    QVERIFY(big.isValid());
    const int total = ListBox::maxCount + 2;
    for (int i = 0; i < total; ++i)
        QVERIFY(TestFiles::writeFile(
            big.filePath(QStringLiteral("f%1.mp3").arg(i, 5, 10, QChar(u'0')))));

    QSignalSpy leftOut(m_list.get(), &FileListBox::FilesLeftOut);
    m_list->setPath(big.path());
    QVERIFY(listed(*m_list));
    QVERIFY(m_list->isTruncated());
    QCOMPARE(m_list->matchingCount(), total);
    QCOMPARE(m_list->ListCount(), ListBox::maxCount);
    QCOMPARE(m_list->List(0), QStringLiteral("f00000.mp3"));
    QCOMPARE(m_list->List(ListBox::maxCount - 1), QStringLiteral("f32766.mp3"));
    QCOMPARE(leftOut.count(), 1);
    QCOMPARE(leftOut.at(0), (QVariantList{true, false}));

    // A pattern that leaves fewer lifts the limit.
    m_list->setPattern("f1*.mp3");
    QVERIFY(listed(*m_list));
    QVERIFY(!m_list->isTruncated());
    QCOMPARE(m_list->ListCount(), 10000);
    QCOMPARE(m_list->matchingCount(), 10000);

    // Told once for the folder: listing it again, cut or not, raises nothing more; clicking it
    // again is no change of folder.
    m_list->setPattern("*.*");
    QVERIFY(listed(*m_list));
    m_list->Refresh();
    QVERIFY(listed(*m_list));
    m_list->setPath(big.path());
    QVERIFY(listed(*m_list));
    QVERIFY(m_list->isTruncated());
    QCOMPARE(leftOut.count(), 1);
    // Coming back from another folder tells again.
    m_list->setPath(m_dir->path());
    QVERIFY(listed(*m_list));
    m_list->setPath(big.path());
    QVERIFY(listed(*m_list));
    QCOMPARE(leftOut.count(), 2);

    // A folder first shown with a pattern that leaves fewer tells when a pattern cuts it.
    m_list->setPath(m_dir->path());
    QVERIFY(listed(*m_list));
    m_list->setPattern("f1*.mp3");
    QVERIFY(listed(*m_list));
    m_list->setPath(big.path());
    QVERIFY(listed(*m_list));
    QCOMPARE(leftOut.count(), 2);
    m_list->setPattern("*.mp3");
    QVERIFY(listed(*m_list));
    QCOMPARE(leftOut.count(), 3);
    QCOMPARE(leftOut.at(2), (QVariantList{true, false}));
}

// Names whose bytes are not UTF-8 cannot be shown; those the list would show are counted.
void TestFileListBox::unreadableNamesAreCounted()
{
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(m_dir->path()) + '/';
    const auto create = [&](const QByteArray &name) { return TestFiles::createRaw(folder + name); };
    QVERIFY(create("\xff.mp3"));
    QVERIFY(create("caf\xe9.txt"));
    QVERIFY(create(".\xfe hidden.mp3"));
    QVERIFY(::mkdir((folder + "\xfd folder.mp3").constData(), 0755) == 0);
    QVERIFY(::symlink("b.mp3", (folder + "\xfc link.mp3").constData()) == 0);
    QVERIFY(::symlink("missing", (folder + "\xfb dangling.mp3").constData()) == 0);
    // Qt cannot name these to remove them with the fixture.
    const auto removeRaw = qScopeGuard([&] {
        for (const char *name :
             {"\xff.mp3", "caf\xe9.txt", ".\xfe hidden.mp3", "\xfc link.mp3", "\xfb dangling.mp3"})
            ::unlink((folder + name).constData());
        ::rmdir((folder + "\xfd folder.mp3").constData());
    });

    QSignalSpy leftOut(m_list.get(), &FileListBox::FilesLeftOut);
    m_list->setPath(fixture("folder.mp3"));
    QVERIFY(listed(*m_list));
    m_list->setPath(m_dir->path());
    QVERIFY(listed(*m_list));
    // The readable names are shown as before.
    QCOMPARE(m_list->ListCount(), 7);
    QCOMPARE(m_list->matchingCount(), 7);
    QCOMPARE(m_list->unreadableCount(), 3);
    QCOMPARE(leftOut.count(), 1);
    QCOMPARE(leftOut.at(0), (QVariantList{false, true}));

    // Counted as the pattern lets them through; told once for the folder.
    const std::pair<const char *, int> patterns[] = {{"*.mp3", 2}, {"*.txt", 1}, {"*.ogg", 0}};
    for (const auto &[pattern, count] : patterns) {
        m_list->setPattern(QString::fromLatin1(pattern));
        QVERIFY(listed(*m_list));
        QCOMPARE(m_list->unreadableCount(), count);
    }
    QCOMPARE(leftOut.count(), 1);
#else
    QSKIP("names are always text here");
#endif
}

// Which of the names shown are no longer files of the folder, looked at off the UI thread: a
// file removed, a name with stand-in characters that names no file (while a name that really
// holds the stand-in is a file like any other), the whole folder gone. A folder unchanged since
// it was read is trusted to hold the names read.
void TestFileListBox::namesNoLongerThereAreFound()
{
    const QString genuine = QString("ok%1.mp3").arg(QChar(QChar::ReplacementCharacter));
    const QString undecoded = QString("%1%1.mp3").arg(QChar(QChar::ReplacementCharacter));
    QVERIFY(TestFiles::writeFile(fixture(genuine)));
#ifdef Q_OS_UNIX
    // Last changed an hour before it is read.
    const timeval past[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    QVERIFY(::utimes(QFile::encodeName(m_dir->path()).constData(), past) == 0);
#endif
    m_list->Refresh();
    QVERIFY(listed(*m_list));
    const auto absent = [&](const QStringList &names) {
        std::optional<FileListBox::Absence> found;
        m_list->checkPresent(m_list.get(), names,
                             [&](const FileListBox::Absence &absence) { found = absence; });
        if (!QTest::qWaitFor([&] { return found.has_value(); }, 20000))
            return FileListBox::Absence{true, {"<no answer>"}};
        return *found;
    };

    FileListBox::Absence found = absent({"A.MP3", genuine, "noext"});
    QVERIFY(!found.folderGone);
    QCOMPARE(found.names, QStringList{});

    QVERIFY(QFile::remove(fixture("C.txt")));
    found = absent({"A.MP3", "C.txt", genuine, undecoded});
    QVERIFY(!found.folderGone);
    QCOMPARE(found.names, (QStringList{"C.txt", undecoded}));

    QVERIFY(m_dir->remove());
    found = absent({"A.MP3"});
    QVERIFY(found.folderGone);
}

QTEST_MAIN(TestFileListBox)
#include "tst_filelistbox.moc"
