#include "playlistexport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "testfiles.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

class TestPlaylistExport : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void bytes_data();
    void bytes();
    void targetNameAppendsTheSuffix();
    void unencodableLinesWriteNothing();
    void systemEncoding_data();
    void systemEncoding();
    void unknownEncodingWritesNothing();
    void replacesALongerFileEntirely();
    void exportingTwiceGivesTheSameFile();
    void targetThatIsAFolderFails();
    void missingFolderFails();
    void folderWithoutWriteAccess();
    void failedWriteLeavesTheOldFile_data();
    void failedWriteLeavesTheOldFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPlaylistExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPlaylistExport::bytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty selection") << QStringList{} << QByteArray("UTF-8") << QByteArray();
    QTest::newRow("one line, no line break")
        << QStringList{"C:\\Music\\a.mp3"} << QByteArray("UTF-8") << QByteArray("C:\\Music\\a.mp3");
    QTest::newRow("two lines") << QStringList{"C:\\Music\\a.mp3", "C:\\Music\\b.mp3"}
                               << QByteArray("windows-1256")
                               << QByteArray("C:\\Music\\a.mp3\r\nC:\\Music\\b.mp3");
    QTest::newRow("mixed modes, in order of adding")
        << QStringList{"/m/b.mp3", "a.mp3", "./#1.mp3"} << QByteArray("UTF-8")
        << QByteArray("/m/b.mp3\r\na.mp3\r\n./#1.mp3");
    QTest::newRow("empty lines kept")
        << QStringList{"", "", ""} << QByteArray("UTF-8") << QByteArray("\r\n\r\n");
    QTest::newRow("arabic in windows-1256")
        << QStringList{"أغنية.mp3"} << QByteArray("windows-1256")
        << QByteArray::fromHex("c3dbe4edc92e6d7033");
    QTest::newRow("arabic in UTF-8, no byte-order mark")
        << QStringList{"أغنية.mp3"} << QByteArray("UTF-8")
        << QByteArray::fromHex("d8a3d8bad986d98ad8a92e6d7033");
}

void TestPlaylistExport::bytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, expected);

    const QString target = PlaylistExport::targetName(m_dir->filePath("list"));
    const Outcome outcome = PlaylistExport::exportPlaylist(lines, target, encoding);
    QVERIFY2(outcome.ok(), qPrintable(outcome.message));
    const QByteArray written = TestFiles::readAll(m_dir->filePath("list.m3u"));
    QCOMPARE(written, expected);
    QCOMPARE(written.count("\r\n"), std::max<qsizetype>(0, lines.size() - 1));
}

void TestPlaylistExport::targetNameAppendsTheSuffix()
{
    QCOMPARE(PlaylistExport::targetName("C:\\Music\\list"), QString("C:\\Music\\list.m3u"));
    // The builder appends in every case; the save dialog hands it names without the suffix.
    QCOMPARE(PlaylistExport::targetName("C:\\Music\\list.m3u"), QString("C:\\Music\\list.m3u.m3u"));
}

void TestPlaylistExport::unencodableLinesWriteNothing()
{
    const QString target = m_dir->filePath("list.m3u");
    const Outcome outcome = PlaylistExport::exportPlaylist(
        {"/m/ok.mp3", "/m/日本.mp3", "/m/أغنية.mp3", "/m/😀.mp3"}, target, "windows-1256");
    QCOMPARE(outcome.status, Outcome::Status::Refused);
    QCOMPARE(outcome.names, QStringList({"/m/日本.mp3", "/m/😀.mp3"}));
    QVERIFY(outcome.message.contains("/m/日本.mp3"));
    QVERIFY(!QFile::exists(target));
}

// The system's own encoding: on Windows the ANSI code page, here the Arabic 1256, which writes an
// Arabic name as its 1256 bytes and refuses a name with a letter it lacks rather than writing "?"
// or a look-alike; elsewhere the locale's, UTF-8 in the tests. Empty bytes: refused.
void TestPlaylistExport::systemEncoding_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("expected");
#ifdef Q_OS_WIN
    QTest::newRow("arabic") << "C:\\أغنية.mp3" << QByteArray::fromHex("433a5cc3dbe4edc92e6d7033");
    QTest::newRow("hebrew") << "C:\\שיר.mp3" << QByteArray();
    QTest::newRow("emoji") << "C:\\😀.mp3" << QByteArray();
    QTest::newRow("no look-alike letter") << "C:\\ā.mp3" << QByteArray();
#else
    QTest::newRow("arabic") << "/m/أغنية.mp3"
                            << QByteArray::fromHex("2f6d2fd8a3d8bad986d98ad8a92e6d7033");
#endif
}

void TestPlaylistExport::systemEncoding()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, expected);
#ifdef Q_OS_WIN
    if (GetACP() != 1256)
        QSKIP("needs the Arabic ANSI code page 1256");
#endif
    const QString target = m_dir->filePath("list.m3u");
    const Outcome outcome = PlaylistExport::exportPlaylist({"a.mp3", line}, target);
    if (expected.isEmpty()) {
        QCOMPARE(outcome.status, Outcome::Status::Refused);
        QCOMPARE(outcome.names, QStringList{line});
        QVERIFY(outcome.message.contains(line));
        QVERIFY(!QFile::exists(target));
    } else {
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QCOMPARE(TestFiles::readAll(target), "a.mp3\r\n" + expected);
    }
}

void TestPlaylistExport::unknownEncodingWritesNothing()
{
    const QString target = m_dir->filePath("list.m3u");
    QCOMPARE(PlaylistExport::exportPlaylist({"a"}, target, "no-such-encoding").status,
             Outcome::Status::Failed);
    QVERIFY(!QFile::exists(target));
}

void TestPlaylistExport::replacesALongerFileEntirely()
{
    const QString target = m_dir->filePath("list.m3u");
    QVERIFY(TestFiles::writeFile(target, QByteArray(5000, 'x')));
    QVERIFY(PlaylistExport::exportPlaylist({"a.mp3", "b.mp3"}, target, "UTF-8").ok());
    QCOMPARE(TestFiles::readAll(target), QByteArray("a.mp3\r\nb.mp3"));
}

void TestPlaylistExport::exportingTwiceGivesTheSameFile()
{
    const QString first = m_dir->filePath("one.m3u");
    const QString second = m_dir->filePath("two.m3u");
    const QStringList lines{"/m/a.mp3", "b.mp3"};
    QVERIFY(PlaylistExport::exportPlaylist(lines, first).ok());
    QVERIFY(PlaylistExport::exportPlaylist(lines, first).ok());
    QVERIFY(PlaylistExport::exportPlaylist(lines, second).ok());
    QCOMPARE(TestFiles::readAll(first), TestFiles::readAll(second));
    QCOMPARE(TestFiles::readAll(first), QByteArray("/m/a.mp3\r\nb.mp3"));
}

void TestPlaylistExport::targetThatIsAFolderFails()
{
    QVERIFY(QDir(m_dir->path()).mkdir("list.m3u"));
    const QString target = m_dir->filePath("list.m3u");
    const Outcome outcome = PlaylistExport::exportPlaylist({"a"}, target);
    QCOMPARE(outcome.status, Outcome::Status::Failed);
    QVERIFY(outcome.message.contains(QDir::toNativeSeparators(target)));
    QVERIFY(QFileInfo(target).isDir());
}

void TestPlaylistExport::missingFolderFails()
{
    const QString folder = QDir::toNativeSeparators(m_dir->filePath("موسيقى"));
    const QString target = m_dir->filePath("موسيقى/list.m3u");
    const Outcome outcome = PlaylistExport::exportPlaylist({"a"}, target);
    QCOMPARE(outcome.status, Outcome::Status::Failed);
    QVERIFY(outcome.message.contains("غير موجود"));
    // The Arabic sentence names the file and the folder each set apart, left to right, so the
    // path's own Arabic part does not turn it around.
    const auto isolated = [](const QString &text) { return u'\u2066' + text + u'\u2069'; };
    QVERIFY(outcome.message.contains(isolated(QDir::toNativeSeparators(target))));
    QVERIFY(outcome.message.contains(isolated(folder)));
}

void TestPlaylistExport::folderWithoutWriteAccess()
{
#ifdef Q_OS_UNIX
    const QString locked = m_dir->filePath("locked");
    const QString target = locked + "/list.m3u";
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(TestFiles::writeFile(target, "old playlist"));
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(m_dir->path(), readOnly | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(locked, readOnly));

    const auto attempt = [&] {
        const Outcome outcome = PlaylistExport::write("new", target);
        return outcome.status == Outcome::Status::Failed && outcome.message.contains(target) &&
               outcome.message.contains("لا يوجد إذن بالكتابة");
    };
    bool held = false;
    if (geteuid() == 0) {
        // Permissions do not bind root: try it as the unprivileged user.
        const pid_t child = fork();
        if (child == 0)
            _exit(setgid(65534) == 0 && setuid(65534) == 0 && attempt() ? 0 : 1);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        held = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        held = attempt();
    }
    QFile::setPermissions(locked, readOnly | QFile::WriteOwner);
    QVERIFY(held);
    QCOMPARE(TestFiles::readAll(target), QByteArray("old playlist"));
#else
    QSKIP("needs POSIX permissions");
#endif
}

void TestPlaylistExport::failedWriteLeavesTheOldFile_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("size");
    // A big playlist fails as it is written; a small one only when its buffer is flushed.
    QTest::newRow("big playlist") << 4096 << 100000;
    QTest::newRow("small playlist") << 4 << 30;
}

void TestPlaylistExport::failedWriteLeavesTheOldFile()
{
#ifdef Q_OS_UNIX
    QFETCH(int, limit);
    QFETCH(int, size);
    // A limit on the size of the files this process writes stands in for a full disk.
    const QString target = m_dir->filePath("list.m3u");
    QVERIFY(TestFiles::writeFile(target, "old playlist"));

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = rlim_t(limit);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome outcome = PlaylistExport::write(QByteArray(size, 'n'), target);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(outcome.status, Outcome::Status::Failed);
    QVERIFY(outcome.message.contains(QDir::toNativeSeparators(target)));
    QCOMPARE(TestFiles::readAll(target), QByteArray("old playlist"));
    // No temporary file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"list.m3u"}));
#else
    QSKIP("needs a file size limit");
#endif
}

QTEST_APPLESS_MAIN(TestPlaylistExport)
#include "tst_playlistexport.moc"
