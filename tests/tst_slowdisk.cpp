// The stand-in for a failing disk (tests/slowdisk) reaches the calls that Qt and the program
// make: a test that puts a fault in through it and sees nothing go wrong would otherwise pass
// for the wrong reason.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "testfiles.h"

// Has C linkage, so the name links without C++ mangling. A zero answer fails initTestCase, and Qt
// Test then runs none of the tests.
extern "C" int korvela_slowdisk_loaded();

class TestSlowDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void entriesWithoutTypes();
    void faults_data();
    void faults();

private:
    // Its path goes in front of the rules, so setFaults needs this folder to exist already.
    QTemporaryDir m_dir;
    void setFaults(const QString &rules)
    {
        qputenv("KORVELA_FAULTS", QFile::encodeName(m_dir.path()) + '=' + rules.toUtf8());
    }
};

void TestSlowDisk::initTestCase()
{
    QVERIFY(korvela_slowdisk_loaded());
    QVERIFY(m_dir.isValid());
    // Files and subfolder are made before any fault is set. "sub" gives the listing test something
    // it must leave out.
    QVERIFY(TestFiles::writeFile(m_dir.filePath("a.mp3"), "a"));
    QVERIFY(TestFiles::writeFile(m_dir.filePath("b.mp3"), "b"));
    QVERIFY(QDir(m_dir.path()).mkdir("sub"));
}

void TestSlowDisk::cleanup()
{
    // Runs after each row, so that no fault reaches the next one or the removal of the folder.
    qunsetenv("KORVELA_FAULTS");
}

// Every entry comes without its type, through the program's readdir and Qt's readdir64; Qt,
// which then looks at each, still tells files from folders.
void TestSlowDisk::entriesWithoutTypes()
{
    setFaults("untyped");
    DIR *dir = ::opendir(QFile::encodeName(m_dir.path()).constData());
    QVERIFY(dir);
    int entries = 0;
    while (const dirent *entry = ::readdir(dir)) {
        QCOMPARE(int(entry->d_type), int(DT_UNKNOWN));
        ++entries;
    }
    ::closedir(dir);
    // Two files, "sub", "." and "..". The count holds because this test runs before faults(),
    // which creates new.m3u.
    QCOMPARE(entries, 5);
    QDirIterator files(m_dir.path(), QDir::Files);
    QStringList names;
    while (files.hasNext())
        names.append(files.nextFileInfo().fileName());
    // Directory order is not defined, so the names are sorted before comparing.
    names.sort();
    QCOMPARE(names, QStringList({"a.mp3", "b.mp3"}));
}

// Each fault fails the call it names, with its error, as Qt makes it.
void TestSlowDisk::faults_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("error");
    // The third part is a count: three entries are read before the error. Rows that name no error
    // expect EIO, except tmpfile with EOPNOTSUPP.
    QTest::newRow("readdir part-way") << "readdir:EIO:3"
                                      << "readdir" << EIO;
    QTest::newRow("open") << "open:EACCES"
                          << "open" << EACCES;
    QTest::newRow("no O_TMPFILE") << "tmpfile"
                                  << "tmpfile" << EOPNOTSUPP;
    QTest::newRow("write") << "write"
                           << "write" << EIO;
    QTest::newRow("full part-way") << "write:ENOSPC:4"
                                   << "write" << ENOSPC;
    // The write itself reports success; the loss shows only at the later fdatasync.
    QTest::newRow("writes dropped") << "write:drop"
                                    << "fdatasync" << EIO;
    QTest::newRow("fsync") << "fsync"
                           << "fsync" << EIO;
    // The fsync rule covers fdatasync as well.
    QTest::newRow("fdatasync") << "fsync:EIO"
                               << "fdatasync" << EIO;
    QTest::newRow("close") << "close:EIO"
                           << "close" << EIO;
    QTest::newRow("rename") << "rename:EIO"
                            << "rename" << EIO;
}

void TestSlowDisk::faults()
{
    QFETCH(QString, rules);
    QFETCH(QString, call);
    QFETCH(int, error);
    const QByteArray folder = QFile::encodeName(m_dir.path());
    setFaults(rules);
    // readdir returns null both at the end and on failure; only errno tells them apart, so it
    // starts at zero.
    errno = 0;
    if (call == "readdir") {
        DIR *dir = ::opendir(folder.constData());
        QVERIFY(dir);
        int entries = 0;
        while (::readdir(dir))
            ++entries;
        // Kept now, because closedir may change errno.
        const int after = errno;
        ::closedir(dir);
        QCOMPARE(entries, 3);
        QCOMPARE(after, error);
        return;
    }
    if (call == "tmpfile") {
        QCOMPARE(::open(folder.constData(), O_TMPFILE | O_WRONLY, 0600), -1);
        QCOMPARE(errno, error);
        return;
    }
    if (call == "open") {
        QFile file(m_dir.filePath("a.mp3"));
        QVERIFY(!file.open(QIODevice::ReadOnly));
        QCOMPARE(file.error(), QFileDevice::OpenError);
        return;
    }
    if (call == "rename") {
        // QFile::rename would copy the file where renaming fails.
        QCOMPARE(::rename(QFile::encodeName(m_dir.filePath("a.mp3")).constData(),
                          QFile::encodeName(m_dir.filePath("c.mp3")).constData()),
                 -1);
        QCOMPARE(errno, error);
        QVERIFY(QFile::exists(m_dir.filePath("a.mp3")));
        return;
    }
    QFile file(m_dir.filePath("new.m3u"));
    // Unbuffered, so that write() reaches the system at once and returns its result.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray bytes = "0123456789";
    const qint64 written = file.write(bytes);
    if (call == "write") {
        // A short write first where only part fails.
        QCOMPARE(written, error == ENOSPC ? 4 : -1);
        if (error == ENOSPC)
            QCOMPARE(file.write(bytes.mid(4)), -1);
        QCOMPARE(errno, error);
        return;
    }
    // In the remaining rows the write must succeed in full, so that the error comes from the later
    // call.
    QCOMPARE(written, bytes.size());
    if (call == "fsync" || call == "fdatasync") {
        QCOMPARE(call == "fsync" ? ::fsync(file.handle()) : ::fdatasync(file.handle()), -1);
        QCOMPARE(errno, error);
        return;
    }
    file.close();
    // close() returns nothing, so its failure is read from the file's error state.
    QCOMPARE(file.error(), QFileDevice::UnspecifiedError);
}

QTEST_GUILESS_MAIN(TestSlowDisk)
#include "tst_slowdisk.moc"
