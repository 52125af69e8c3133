#include "biditext.h"
#include "filewriter.h"
#include "playlistbuilder.h"
#include "playlistencoder.h"
#include "playlistexport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "testfiles.h"
#include "testmessages.h"
#include "testplaylist.h"
#include "testprocess.h"

#include <atomic>
#include <optional>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

Q_DECLARE_METATYPE(PlaylistType)

#ifdef Q_OS_LINUX
// The stand-in for a failing disk (tests/slowdisk), linked before the C library.
extern "C" int korvela_slowdisk_loaded();
#endif

class TestPlaylistExport : public QObject
{
    Q_OBJECT

public:
    // Ways a save can be made to fail, one for each row of saveFailureReasons(). They are set up
    // differently: two need a mounted volume, one a limit on file size, one another user, and two
    // only a path that cannot work.
    enum class SaveFault {
        FileSizeLimit,
        DiskFull,
        ReadOnly,
        NoPermission,
        FolderGone,
        NameTooLong
    };
    Q_ENUM(SaveFault)

private slots:
    // Qt Test calls this before every test and again before every data row, so no row sees the
    // files or permissions of the one before.
    void init();

    void bytes_data();
    void bytes();
    void targetName_data();
    void targetName();
    void typeOfTarget();
    void bytesOfEachType_data();
    void bytesOfEachType();
    void unencodableLinesWriteNothing();
    void selectionEncodesAsItsLines_data();
    void selectionEncodesAsItsLines();
    void systemEncoding_data();
    void systemEncoding();
    void bigPlaylistEncodesAsItsTextWhole_data();
    void bigPlaylistEncodesAsItsTextWhole();
    void busyThreadPoolDoesNotHoldTheEncodingUp();
    void unknownEncodingWritesNothing();
    void replacesALongerFileEntirely();
    void exportingTwiceGivesTheSameFile();
    void targetThatIsAFolderFails();
    void missingFolderFails();
    void folderWithoutWriteAccess_data();
    void folderWithoutWriteAccess();
    void failedWriteLeavesTheOldFile_data();
    void failedWriteLeavesTheOldFile();
    void saveFailureReasons_data();
    void saveFailureReasons();
    void diskFaultsLeaveTheOldFile_data();
    void diskFaultsLeaveTheOldFile();
    void staleTemporaryFilesGo();
    void playlistReachedThroughALinkKeepsTheLink();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPlaylistExport::init()
{
    // The new folder is made first; the assignment then destroys the earlier QTemporaryDir, which
    // removes its folder with what is in it. Folders a test has locked must therefore be removable
    // again by the time it ends.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The expected bytes are those of the whole file, so a byte-order mark or a line break after the
// last line would make a row fail.
void TestPlaylistExport::bytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("expected");

    // An empty selection still makes a file, one of no bytes.
    QTest::newRow("empty selection") << QStringList{} << QByteArray("UTF-8") << QByteArray();
    QTest::newRow("one line, no line break")
        << QStringList{"C:\\Music\\a.mp3"} << QByteArray("UTF-8") << QByteArray("C:\\Music\\a.mp3");
    QTest::newRow("two lines") << QStringList{"C:\\Music\\a.mp3", "C:\\Music\\b.mp3"}
                               << QByteArray("windows-1256")
                               << QByteArray("C:\\Music\\a.mp3\r\nC:\\Music\\b.mp3");
    QTest::newRow("mixed modes, in order of adding")
        << QStringList{"/m/b.mp3", "a.mp3", "./#1.mp3"} << QByteArray("UTF-8")
        << QByteArray("/m/b.mp3\r\na.mp3\r\n./#1.mp3");
    // The break stands between lines and does not end them: three empty lines give two breaks,
    // four bytes in all.
    QTest::newRow("empty lines kept")
        << QStringList{"", "", ""} << QByteArray("UTF-8") << QByteArray("\r\n\r\n");
    // Five Arabic letters take one byte each here, c3 db e4 ed c9, followed by ".mp3": nine bytes.
    QTest::newRow("arabic in windows-1256")
        << QStringList{"أغنية.mp3"} << QByteArray("windows-1256")
        << QByteArray::fromHex("c3dbe4edc92e6d7033");
    // The same five letters take two bytes each in UTF-8, so the name is 14 bytes long and begins
    // at once with d8 a3, the first letter.
    QTest::newRow("arabic in UTF-8, no byte-order mark")
        << QStringList{"أغنية.mp3"} << QByteArray("UTF-8")
        << QByteArray::fromHex("d8a3d8bad986d98ad8a92e6d7033");
}

void TestPlaylistExport::bytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, expected);

    const QString target = PlaylistTypes::targetName(m_dir->filePath("list"), PlaylistType::M3u);
    const Outcome outcome = TestPlaylist::exportPlaylist(lines, target, encoding);
    QVERIFY2(outcome.ok(), qPrintable(outcome.message));
    const QByteArray written = TestFiles::readAll(m_dir->filePath("list.m3u"));
    QCOMPARE(written, expected);
    QCOMPARE(written.count("\r\n"), std::max<qsizetype>(0, lines.size() - 1));
}

void TestPlaylistExport::targetName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<PlaylistType>("type");
    QTest::addColumn<QString>("target");
    const PlaylistType m3u = PlaylistType::M3u;
    const PlaylistType m3u8 = PlaylistType::M3u8;
    QTest::newRow("no suffix") << "C:\\Music\\list" << m3u << "C:\\Music\\list.m3u";
    QTest::newRow("no suffix, UTF-8 type") << "C:\\Music\\list" << m3u8 << "C:\\Music\\list.m3u8";
    QTest::newRow("another extension") << "/m/list.mp3" << m3u << "/m/list.mp3.m3u";
    QTest::newRow("another extension, UTF-8 type") << "/m/list.mp3" << m3u8 << "/m/list.mp3.m3u8";
    // A name with either suffix is that very file, in its own letter case, whatever the type.
    QTest::newRow("suffix") << "C:\\Music\\list.m3u" << m3u << "C:\\Music\\list.m3u";
    QTest::newRow("upper-case suffix") << "/m/Party.M3U" << m3u << "/m/Party.M3U";
    QTest::newRow("mixed-case suffix") << "/m/z.m3U" << m3u << "/m/z.m3U";
    QTest::newRow("m3u suffix, UTF-8 type") << "/m/list.m3u" << m3u8 << "/m/list.m3u";
    QTest::newRow("m3u8 suffix, m3u type") << "/m/list.M3u8" << m3u << "/m/list.M3u8";
    QTest::newRow("m3u8 suffix") << "/m/list.m3u8" << m3u8 << "/m/list.m3u8";
    QTest::newRow("suffix inside the name") << "/m/a.m3u.old" << m3u << "/m/a.m3u.old.m3u";
    QTest::newRow("m3u8 inside the name") << "/m/a.m3u8.old" << m3u8 << "/m/a.m3u8.old.m3u8";
}

void TestPlaylistExport::targetName()
{
    QFETCH(QString, chosen);
    QFETCH(PlaylistType, type);
    QFETCH(QString, target);
    QCOMPARE(PlaylistTypes::targetName(chosen, type), target);
}

void TestPlaylistExport::typeOfTarget()
{
    // The suffix, in any letter case, makes the type; nothing else does.
    for (const char *name : {"/m/a.m3u8", "/m/a.M3U8", "C:\\m\\a.m3U8"})
        QCOMPARE(PlaylistTypes::typeOf(name), PlaylistType::M3u8);
    for (const char *name : {"/m/a.m3u", "/m/a.m3u8.m3u", "/m/a.m3u8 ", "/m/m3u8"})
        QCOMPARE(PlaylistTypes::typeOf(name), PlaylistType::M3u);
}

// The bytes of each type, for names in the system's encoding: the ANSI code page 1256 on
// Windows, where an ".m3u8" holds every name in UTF-8; elsewhere the name's own bytes in either
// type, so that the UTF-8 locale writes both alike and a name whose bytes are not UTF-8 (a
// locale of another encoding, such as ISO-8859-6) cannot be an ".m3u8" line. Empty expected
// bytes: refused, naming the lines `refused` and saying `reason`.
void TestPlaylistExport::bytesOfEachType_data()
{
    QTest::addColumn<QString>("folder"); // empty: names only
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<PlaylistType>("type");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("reason");
    const PlaylistType m3u = PlaylistType::M3u;
    const PlaylistType m3u8 = PlaylistType::M3u8;
    const QByteArray arabic = QByteArray::fromHex("d8a3d8bad986d98ad8a92e6d7033");
    const QStringList all{"أغنية.mp3", "שיר.mp3", "😀.mp3", "日本.mp3", "ā.mp3", "#1.mp3"};
    const QByteArray allUtf8 = arabic + "\r\n" + QByteArray::fromHex("d7a9d799d7a82e6d7033") +
                               "\r\n" + QByteArray::fromHex("f09f98802e6d7033") + "\r\n" +
                               QByteArray::fromHex("e697a5e69cac2e6d7033") + "\r\n" +
                               QByteArray::fromHex("c4812e6d7033") + "\r\n." +
                               QDir::separator().toLatin1() + "#1.mp3";
    const QString none;
#ifdef Q_OS_WIN
    const QString codePage = "(" + BidiText::isolate("windows-1256") + ")";
    QTest::newRow("arabic, m3u") << none << QStringList{"أغنية.mp3", "a.mp3"} << QByteArray() << m3u
                                 << QByteArray::fromHex("c3dbe4edc92e6d70330d0a612e6d7033")
                                 << QStringList() << none;
    QTest::newRow("arabic, m3u8") << none << QStringList{"أغنية.mp3", "a.mp3"} << QByteArray()
                                  << m3u8 << arabic + "\r\na.mp3" << QStringList() << none;
    QTest::newRow("letters 1256 lacks, m3u")
        << none << all << QByteArray() << m3u << QByteArray()
        << QStringList{"שיר.mp3", "😀.mp3", "日本.mp3", "ā.mp3"} << codePage;
    QTest::newRow("letters 1256 lacks, m3u8")
        << none << all << QByteArray() << m3u8 << allUtf8 << QStringList() << none;
    QTest::newRow("full path, m3u8") << "C:\\موسيقى" << QStringList{"😀.mp3"} << QByteArray() << m3u8
                                     << "C:\\" + QByteArray::fromHex("d985d988d8b3d98ad982d989") +
                                            "\\" + QByteArray::fromHex("f09f98802e6d7033")
                                     << QStringList() << none;
    // A name that is no text at all (half of a pair of UTF-16 units) neither type writes.
    const QString broken = QString("a%1.mp3").arg(QChar(0xD800));
    QTest::newRow("broken name, m3u8")
        << none << QStringList{"a.mp3", broken} << QByteArray() << m3u8 << QByteArray()
        << QStringList{broken} << BidiText::isolate("UTF-8");
#else
    QTest::newRow("utf-8 locale, m3u")
        << none << all << QByteArray() << m3u << allUtf8 << QStringList() << none;
    QTest::newRow("utf-8 locale, m3u8")
        << none << all << QByteArray() << m3u8 << allUtf8 << QStringList() << none;
    QTest::newRow("utf-8 locale, full path, m3u8")
        << "/موسيقى" << QStringList{"😀.mp3"} << QByteArray() << m3u8
        << "/" + QByteArray::fromHex("d985d988d8b3d98ad982d989") + "/" +
               QByteArray::fromHex("f09f98802e6d7033")
        << QStringList() << none;
    // Names kept in ISO-8859-6: an ".m3u" holds their bytes; an ".m3u8" cannot.
    QTest::newRow("iso-8859-6 name, m3u")
        << none << QStringList{"أغنية.mp3", "a.mp3"} << QByteArray("ISO-8859-6") << m3u
        << QByteArray::fromHex("c3dae6eac92e6d70330d0a612e6d7033") << QStringList() << none;
    QTest::newRow("iso-8859-6 name, m3u8")
        << none << QStringList{"أغنية.mp3", "a.mp3"} << QByteArray("ISO-8859-6") << m3u8
        << QByteArray() << QStringList{"أغنية.mp3"}
        << "«قوائم التشغيل (" + BidiText::isolate("*.m3u") + ")»";
    QTest::newRow("iso-8859-6 folder, m3u8")
        << "/موسيقى" << QStringList{"a.mp3"} << QByteArray("ISO-8859-6") << m3u8 << QByteArray()
        << QStringList{"/موسيقى/a.mp3"} << "«قوائم التشغيل (" + BidiText::isolate("*.m3u") + ")»";
    QTest::newRow("iso-8859-6, names in ascii, m3u8")
        << none << QStringList{"a.mp3", "b.mp3"} << QByteArray("ISO-8859-6") << m3u8
        << QByteArray("a.mp3\r\nb.mp3") << QStringList() << none;
    // Bytes that happen to be UTF-8 are the name's own, and an ".m3u8" holds them so.
    QTest::newRow("latin-1 bytes that are utf-8, m3u8")
        << none << QStringList{"cafÃ©.mp3"} << QByteArray("ISO-8859-1") << m3u8
        << QByteArray::fromHex("636166c3a92e6d7033") << QStringList() << none;
#endif
}

void TestPlaylistExport::bytesOfEachType()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, encoding);
    QFETCH(PlaylistType, type);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, refused);
    QFETCH(QString, reason);
#ifdef Q_OS_WIN
    if (GetACP() != 1256)
        QSKIP("needs the Arabic ANSI code page 1256");
#endif
    PlaylistBuilder builder;
    builder.setPathMode(!folder.isEmpty());
    for (const QString &name : std::as_const(names))
        QVERIFY(builder.addChosenFile(folder, name).ok());

    QByteArray bytes;
    const Outcome encoded = PlaylistExport::encode(builder.selection(), &bytes, type, encoding);
    if (!refused.isEmpty()) {
        QCOMPARE(encoded.status, Outcome::Status::Refused);
        for (const QString &line : std::as_const(refused))
            QVERIFY2(encoded.message.contains(BidiText::isolate(line)), qPrintable(line));
        QCOMPARE(encoded.message.count("\n«"), refused.size());
        QVERIFY2(encoded.message.contains(reason), qPrintable(encoded.message));
        QVERIFY2(TestMessages::speaksOnlyArabic(encoded.message), qPrintable(encoded.message));
        return;
    }
    QVERIFY2(encoded.ok(), qPrintable(encoded.message));
    const QString target = PlaylistTypes::targetName(m_dir->filePath("list"), type);
    QVERIFY(PlaylistExport::write(bytes, target).ok());
    QCOMPARE(QFileInfo(target).fileName(), "list" + PlaylistTypes::suffix(type));
    QCOMPARE(TestFiles::readAll(target), expected);
}

// One line that cannot be encoded stops the whole playlist. Two good and two bad lines are mixed,
// so that the message can be checked for what it names and for what it leaves out.
void TestPlaylistExport::unencodableLinesWriteNothing()
{
    const QString target = m_dir->filePath("list.m3u");
    const Outcome outcome = TestPlaylist::exportPlaylist(
        {"/m/ok.mp3", "/m/日本.mp3", "/m/أغنية.mp3", "/m/😀.mp3"}, target, "windows-1256");
    QCOMPARE(outcome.status, Outcome::Status::Refused);
    // The message names the lines that cannot be written, and only those.
    QVERIFY(outcome.message.contains(BidiText::isolate("/m/日本.mp3")));
    // This letter lies outside the 16-bit range and is two units in a QString, so it also shows
    // that such a pair reaches the message unbroken.
    QVERIFY(outcome.message.contains(BidiText::isolate("/m/😀.mp3")));
    QVERIFY(!outcome.message.contains("/m/ok.mp3"));
    QVERIFY(!outcome.message.contains("/m/أغنية.mp3"));
    QVERIFY(!QFile::exists(target));
}

void TestPlaylistExport::selectionEncodesAsItsLines_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("windows-1256") << QByteArray("windows-1256");
}

void TestPlaylistExport::selectionEncodesAsItsLines()
{
    // The selection is encoded from the parts it keeps of each line: the same bytes, and the
    // same refusal, as its lines joined.
    QFETCH(QByteArray, encoding);
    // Entries are added on both sides of the switch of path mode, and one name begins with "#",
    // which in a bare M3U line would mark a comment.
    PlaylistBuilder builder;
    builder.addAllFiles("/m", {"b.mp3", "أغنية.mp3"});
    builder.setPathMode(false);
    builder.addChosenFile("/m", "#1.mp3");
    builder.addChosenFile("/m", "a.mp3");
    QByteArray fromSelection;
    QByteArray fromLines;
    QVERIFY(PlaylistExport::encode(builder.selection(), &fromSelection, encoding).ok());
    QVERIFY(
        TestPlaylist::encode(TestPlaylist::lines(builder.selection()), &fromLines, encoding).ok());
    QCOMPARE(fromSelection, fromLines);
    // Four entries make three breaks. Without this count, two results that were empty or short in
    // the same way would still compare equal.
    QCOMPARE(fromSelection.count("\r\n"), 3);

    // UTF-8 can write this name and windows-1256 cannot, so the same step is a success in one row
    // and a refusal in the other.
    builder.addChosenFile("/m", "日本.mp3");
    const Outcome refused = PlaylistExport::encode(builder.selection(), &fromSelection, encoding);
    QCOMPARE(refused.ok(), encoding == "UTF-8");
    // The whole message is compared, so both ways must name the same lines in the same words.
    if (!refused.ok())
        QCOMPARE(refused.message, TestPlaylist::encode(TestPlaylist::lines(builder.selection()),
                                                       &fromLines, encoding)
                                      .message);
}

// The system's own encoding: on Windows the ANSI code page, here the Arabic 1256, which writes an
// Arabic name as its 1256 bytes and refuses a name with a letter it lacks rather than writing "?"
// or a look-alike; elsewhere the locale's, UTF-8 in the tests. Empty bytes: refused.
void TestPlaylistExport::systemEncoding_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("expected");
#ifdef Q_OS_WIN
    // The first three bytes, 43 3a 5c, are "C:\"; the rest are the nine bytes of the name as in
    // the windows-1256 row of bytes_data().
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
    // The expected bytes and refusals hold for code page 1256 alone, so under another one the rows
    // are skipped, not failed.
    if (GetACP() != 1256)
        QSKIP("needs the Arabic ANSI code page 1256");
#endif
    const QString target = m_dir->filePath("list.m3u");
    // No encoding is passed, which selects the system's own. The plain first line shows that a
    // refusal holds back the good lines too.
    const Outcome outcome = TestPlaylist::exportPlaylist({"a.mp3", line}, target);
    if (expected.isEmpty()) {
        QCOMPARE(outcome.status, Outcome::Status::Refused);
        QVERIFY(outcome.message.contains(line));
        QVERIFY(!QFile::exists(target));
    } else {
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QCOMPARE(TestFiles::readAll(target), "a.mp3\r\n" + expected);
    }
}

void TestPlaylistExport::bigPlaylistEncodesAsItsTextWhole_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("windows-1256") << QByteArray("windows-1256");
}

// A playlist long enough to be encoded in parts gives the bytes of its whole text encoded at
// once; a line the encoding cannot write, late in it, is named and nothing else.
void TestPlaylistExport::bigPlaylistEncodesAsItsTextWhole()
{
    QFETCH(QByteArray, encoding);
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("/m/%1 أغنية %2.mp3").arg(i % 7 ? "a" : "#").arg(i));
    // The reference is one encoder run over the joined text. It must be free of errors itself, or
    // the comparison below would prove nothing.
    PlaylistEncoder whole(encoding);
    const QByteArray expected = whole.encode(lines.join(QStringLiteral("\r\n")));
    QVERIFY(!whole.hasError());
    QByteArray bytes;
    QVERIFY(TestPlaylist::encode(lines, &bytes, encoding).ok());
    // Size goes first, so a break lost or doubled where two parts meet shows up as a plain
    // difference in numbers.
    QCOMPARE(bytes.size(), expected.size());
    QCOMPARE(bytes, expected);

    // Ten lines from the end, so the bad line is far from the first part. The line just before it
    // must stay out of the message.
    lines[19990] = QStringLiteral("/m/日本.mp3");
    const Outcome refused = TestPlaylist::encode(lines, &bytes, encoding);
    QCOMPARE(refused.ok(), encoding == "UTF-8");
    if (!refused.ok()) {
        QVERIFY(refused.message.contains(BidiText::isolate(lines[19990])));
        QVERIFY(!refused.message.contains(lines[19989]));
    }
}

// With every thread of the pool busy elsewhere, a big playlist is still encoded at once: the
// parts that no pool thread takes are encoded by the caller.
void TestPlaylistExport::busyThreadPoolDoesNotHoldTheEncodingUp()
{
    // This is the pool shared by the whole process, so the test has to give every thread back
    // before it ends.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    std::atomic<bool> heldUp{false};
    for (int i = 0; i < threads; ++i) {
        // The tasks hold references to the local semaphores and flag. The function must not return
        // while one still runs, which is why nothing is asserted until waitForDone() is through.
        pool->start([&] {
            started.release();
            // Let go on their own after a while, so that a failure fails instead of hanging.
            if (!release.tryAcquire(1, 20000))
                heldUp = true;
        });
    }
    // Waits until every task has begun. Tasks merely queued would leave threads free, and the
    // encoding could use them unnoticed.
    started.acquire(threads);

    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("/m/%1.mp3").arg(i));
    QByteArray bytes;
    const bool encoded = TestPlaylist::encode(lines, &bytes, "UTF-8").ok();
    // One permit for each task, given before the checks. Had the encoding waited for a pool
    // thread, it could have gone on only after a task gave up at 20 seconds, and heldUp would be
    // set.
    release.release(threads);
    pool->waitForDone();
    QVERIFY(!heldUp);
    QVERIFY(encoded);
    QCOMPARE(bytes, lines.join(QStringLiteral("\r\n")).toUtf8());
}

// An unknown encoding counts as Failed and not Refused: no line is at fault, so there is none to
// name.
void TestPlaylistExport::unknownEncodingWritesNothing()
{
    const QString target = m_dir->filePath("list.m3u");
    QCOMPARE(TestPlaylist::exportPlaylist({"a"}, target, "no-such-encoding").status,
             Outcome::Status::Failed);
    QVERIFY(!QFile::exists(target));
}

void TestPlaylistExport::replacesALongerFileEntirely()
{
    const QString target = m_dir->filePath("list.m3u");
    // The old file has 5000 bytes and the new one 12, so writing over the start without cutting
    // the rest would leave a tail of "x".
    QVERIFY(TestFiles::writeFile(target, QByteArray(5000, 'x')));
    QVERIFY(TestPlaylist::exportPlaylist({"a.mp3", "b.mp3"}, target, "UTF-8").ok());
    QCOMPARE(TestFiles::readAll(target), QByteArray("a.mp3\r\nb.mp3"));
}

// The first target is exported to twice and the second once; equal contents show that a repeat
// replaces the file and does not append. The names are ASCII, which UTF-8 and windows-1256 write
// alike, so the bytes can be spelled out although no encoding is passed.
void TestPlaylistExport::exportingTwiceGivesTheSameFile()
{
    const QString first = m_dir->filePath("one.m3u");
    const QString second = m_dir->filePath("two.m3u");
    const QStringList lines{"/m/a.mp3", "b.mp3"};
    QVERIFY(TestPlaylist::exportPlaylist(lines, first).ok());
    QVERIFY(TestPlaylist::exportPlaylist(lines, first).ok());
    QVERIFY(TestPlaylist::exportPlaylist(lines, second).ok());
    QCOMPARE(TestFiles::readAll(first), TestFiles::readAll(second));
    QCOMPARE(TestFiles::readAll(first), QByteArray("/m/a.mp3\r\nb.mp3"));
}

void TestPlaylistExport::targetThatIsAFolderFails()
{
    QVERIFY(QDir(m_dir->path()).mkdir("list.m3u"));
    const QString target = m_dir->filePath("list.m3u");
    const Outcome outcome = TestPlaylist::exportPlaylist({"a"}, target);
    QCOMPARE(outcome.status, Outcome::Status::Failed);
    QVERIFY(outcome.message.contains(TestMessages::isolated(QDir::toNativeSeparators(target))));
    QVERIFY2(TestMessages::speaksOnlyArabic(outcome.message), qPrintable(outcome.message));
    // The folder must still be there: a save that clears its target out of the way first would
    // fail here.
    QVERIFY(QFileInfo(target).isDir());
}

// The folder is never created, and the export must report that instead of making it. Its Arabic
// name puts right-to-left text inside the path.
void TestPlaylistExport::missingFolderFails()
{
    const QString folder = QDir::toNativeSeparators(m_dir->filePath("موسيقى"));
    const QString target = m_dir->filePath("موسيقى/list.m3u");
    const Outcome outcome = TestPlaylist::exportPlaylist({"a"}, target);
    QCOMPARE(outcome.status, Outcome::Status::Failed);
    QVERIFY(outcome.message.contains("غير موجود"));
    // The Arabic sentence names the file and the folder each set apart, left to right, so the
    // path's own Arabic part does not turn it around.
    QVERIFY(outcome.message.contains(TestMessages::isolated(QDir::toNativeSeparators(target))));
    QVERIFY(outcome.message.contains(TestMessages::isolated(folder)));
    QVERIFY2(TestMessages::speaksOnlyArabic(outcome.message), qPrintable(outcome.message));
}

void TestPlaylistExport::folderWithoutWriteAccess_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("fileWritable");
    // Largest file size in bytes, with 0 for no limit. In the last row a limit of 2 lets through
    // two of the three bytes of "new", hence the content "ne".
    QTest::addColumn<int>("sizeLimit");
    QTest::addColumn<QString>("reason"); // empty: written
    // What the target holds afterwards; "<missing>" is what the read helper gives when there is no
    // file.
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("no file yet") << false << false << 0 << "لا يوجد إذن بالكتابة في المجلد"
                                 << QByteArray("<missing>");
    QTest::newRow("write-protected file")
        << true << false << 0 << "محمي من الكتابة" << QByteArray("old playlist");
    // The file may be written, so it is written in place.
    QTest::newRow("writable file") << true << true << 0 << "" << QByteArray("new");
    // In place there is no earlier file to keep: the message says the file may be incomplete.
    QTest::newRow("writable file, disk full while writing")
        << true << true << 2 << "فقد يكون الآن ناقصاً" << QByteArray("ne");
}

// In a folder closed to writing no temporary file can be made beside the target, so the result
// depends on the file's own permissions: a writable one is changed in place, otherwise the save
// fails.
void TestPlaylistExport::folderWithoutWriteAccess()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, fileExists);
    QFETCH(bool, fileWritable);
    QFETCH(int, sizeLimit);
    QFETCH(QString, reason);
    QFETCH(QByteArray, content);
    const QString locked = m_dir->filePath("locked");
    const QString target = locked + "/w.m3u";
    QVERIFY(QDir().mkpath(locked));
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    if (fileExists) {
        QVERIFY(TestFiles::writeFile(target, "old playlist"));
        const auto read = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        // When the tests run as root, the write below is done by another user, who is neither
        // owner nor group, so the file must be writable for others as well.
        const auto write =
            geteuid() == 0 ? QFile::WriteOwner | QFile::WriteOther : QFile::WriteOwner;
        QVERIFY(QFile::setPermissions(target, fileWritable ? read | write : read));
    }
    // A QTemporaryDir is open to its owner alone, so others need leave to pass through it to reach
    // the folder. That folder is locked last, after the old file has been put into it.
    QVERIFY(QFile::setPermissions(m_dir->path(), readOnly | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(locked, readOnly));

    // The verdict comes back as a string, empty when the save went as the row expects, and is
    // asserted outside, since the checks of Qt Test belong in the test function itself.
    const QString failure = TestProcess::asUnprivilegedUser([&] {
        // Optional, so that rows without a limit set none; it lives inside the lambda and so
        // covers the write but not the checks after it.
        std::optional<TestProcess::FileSizeLimit> limit;
        if (sizeLimit > 0)
            limit.emplace(rlim_t(sizeLimit));
        const Outcome outcome = PlaylistExport::write("new", target);
        if (reason.isEmpty())
            return outcome.ok() ? QString() : outcome.message;
        const bool told = outcome.status == Outcome::Status::Failed &&
                          outcome.message.contains(TestMessages::isolated(target)) &&
                          outcome.message.contains(reason) &&
                          TestMessages::speaksOnlyArabic(outcome.message);
        return told ? QString() : outcome.message;
    });
    // Write access is restored before the first check, because a failed check leaves the function
    // at once and the temporary folder could then not be emptied.
    QFile::setPermissions(locked, readOnly | QFile::WriteOwner);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(TestFiles::readAll(target), content);
    // Nothing else was made in the folder.
    QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden),
             fileExists ? QStringList{"w.m3u"} : QStringList{});
#else
    QSKIP("needs POSIX permissions");
#endif
}

void TestPlaylistExport::failedWriteLeavesTheOldFile_data()
{
    // Both numbers are bytes, and in both rows the playlist is larger than the limit, so it can
    // never be written whole.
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
    // Written before the limit is set: its 12 bytes would not fit under the limit of 4 either.
    QVERIFY(TestFiles::writeFile(target, "old playlist"));

    // The lambda is called on the spot to give the limit a scope of its own. It ends with the
    // write, so it cannot cut short what the test itself writes later, such as its log.
    const Outcome outcome = [&] {
        const TestProcess::FileSizeLimit full{rlim_t(limit)};
        return PlaylistExport::write(QByteArray(size, 'n'), target);
    }();

    QCOMPARE(outcome.status, Outcome::Status::Failed);
    QVERIFY(outcome.message.contains(TestMessages::isolated(QDir::toNativeSeparators(target))));
    // The system reports a file-size limit with an error of its own, not the one for a full disk;
    // the message must speak of a full disk all the same.
    QVERIFY2(outcome.message.contains("ممتلئ"), qPrintable(outcome.message));
    QVERIFY2(TestMessages::speaksOnlyArabic(outcome.message), qPrintable(outcome.message));
    QCOMPARE(TestFiles::readAll(target), QByteArray("old playlist"));
    // No temporary file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"list.m3u"}));
#else
    QSKIP("needs a file size limit");
#endif
}

void TestPlaylistExport::saveFailureReasons_data()
{
    QTest::addColumn<SaveFault>("fault");
    QTest::addColumn<QString>("reason"); // "%1": the folder, set apart
    // Shared by two rows, since the size limit and the full disk are different errors that must be
    // told in the same sentence.
    const QString full =
        QStringLiteral("لا تتسع المساحة الباقية على القرص لقائمة التشغيل، وقد يكون ممتلئاً.");
    QTest::newRow("file-size limit") << SaveFault::FileSizeLimit << full;
    QTest::newRow("full disk") << SaveFault::DiskFull << full;
    QTest::newRow("read-only disk")
        << SaveFault::ReadOnly << QStringLiteral("القرص الذي يحمل المجلد «%1» للقراءة فقط.");
    QTest::newRow("no permission")
        << SaveFault::NoPermission << QStringLiteral("لا يوجد إذن بالكتابة في المجلد «%1».");
    QTest::newRow("folder gone") << SaveFault::FolderGone
                                 << QStringLiteral("المجلد «%1» غير موجود.");
    QTest::newRow("name too long")
        << SaveFault::NameTooLong << QStringLiteral("اسم الملف أطول مما يقبله نظام الملفات.");
}

// Each reason the system gives for a failed save is told in its own sentence, never in the one
// for a failure no reason fits (which would also pass for a full disk: "قد يكون ممتلئاً").
void TestPlaylistExport::saveFailureReasons()
{
#ifdef Q_OS_LINUX
    QFETCH(SaveFault, fault);
    QFETCH(QString, reason);
    // The defaults suit the file-size limit; the other faults change the folder or the name, and
    // the target is put together only after the switch.
    QString folder = m_dir->path();
    QString name = QStringLiteral("list.m3u");
    // Lives to the end of the test, so the volume is still mounted while the save runs and the
    // target is read back.
    std::optional<TestProcess::SmallVolume> volume;
    if (fault == SaveFault::DiskFull || fault == SaveFault::ReadOnly) {
        folder = m_dir->filePath("volume");
        QVERIFY(QDir().mkpath(folder));
        volume.emplace(folder);
        // Skips this row alone; the faults that need no mount are still tested.
        if (!volume->isMounted())
            QSKIP("mounting a file system needs root");
    }
    switch (fault) {
    case SaveFault::FileSizeLimit:
        break;
    case SaveFault::DiskFull: {
        // Unbuffered, so each write goes straight to the file system and its result is the real
        // one.
        QFile filler(folder + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // A write cut short still returns more than 0 and the loop tries again; it stops only when
        // not even one byte goes in.
        while (filler.write(QByteArray(4096, 'f')) > 0) {
        }
        break;
    }
    case SaveFault::ReadOnly:
        QVERIFY(volume->makeReadOnly());
        break;
    case SaveFault::NoPermission:
        // The outer folder is opened for others to pass through, while the inner one lets nobody
        // write. Root is not bound by these permissions, so the save below runs as the
        // unprivileged user.
        folder = m_dir->filePath("locked");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::ExeOther));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
        break;
    case SaveFault::FolderGone:
        folder = m_dir->filePath("gone");
        break;
    case SaveFault::NameTooLong:
        // With the suffix the name has 304 characters, above the 255 bytes that the common Linux
        // file systems allow for one name.
        name = QString(300, u'x') + ".m3u";
        break;
    }
    const QString target = folder + QLatin1Char('/') + name;
    // Only this fault starts with an older playlist, which must survive. In the other rows there
    // was no target, and none may appear.
    const bool earlier = fault == SaveFault::FileSizeLimit;
    if (earlier)
        QVERIFY(TestFiles::writeFile(target, "old playlist"));

    const QByteArray bytes(30, 'n');
    QString message;
    if (fault == SaveFault::NoPermission) {
        message = TestProcess::asUnprivilegedUser(
            [&] { return PlaylistExport::write(bytes, target).message; });
    } else {
        // The limit ends with this block, before the target is read back. Its 4 bytes are fewer
        // than the 30 to be written, so the save must fail.
        std::optional<TestProcess::FileSizeLimit> limit;
        if (fault == SaveFault::FileSizeLimit)
            limit.emplace(rlim_t(4));
        const Outcome outcome = PlaylistExport::write(bytes, target);
        QCOMPARE(outcome.status, Outcome::Status::Failed);
        message = outcome.message;
    }

    // Both marks are filled in one call, so a "%1" within a path is not taken for a mark. The
    // folder goes into the reason first, and only where the reason has a place for it, as arg()
    // warns when there is none.
    const QString expected =
        QStringLiteral("لم تُحفظ قائمة التشغيل في الملف «%1»، وبقي كل ملف موجود على حاله:\n%2")
            .arg(TestMessages::isolated(QDir::toNativeSeparators(target)),
                 reason.contains(u"%1")
                     ? reason.arg(TestMessages::isolated(QDir::toNativeSeparators(folder)))
                     : reason);
    // Looked for before the full comparison, so that a fall-back to the general wording shows
    // itself as such, with the message printed.
    QVERIFY2(!message.contains(QStringLiteral("تعذرت الكتابة على القرص")) &&
                 !message.contains(QStringLiteral("تعذر إنشاء الملف")),
             qPrintable(message));
    QCOMPARE(message, expected);
    QCOMPARE(TestFiles::readAll(target), earlier ? QByteArray("old playlist") : "<missing>");
#else
    QSKIP("needs Linux mounts and a file size limit");
#endif
}

void TestPlaylistExport::diskFaultsLeaveTheOldFile_data()
{
    QTest::addColumn<QString>("faults"); // KORVELA_FAULTS's rules for the folder
    QTest::addColumn<QString>("reason");
    const QString full =
        QStringLiteral("لا تتسع المساحة الباقية على القرص لقائمة التشغيل، وقد يكون ممتلئاً.");
    const QString failing =
        QStringLiteral("أبلغ القرص عن خطأ في الإدخال والإخراج، فقد يكون تالفاً أو منفصلاً.");
    QTest::newRow("write fails") << "write:EIO" << failing;
    QTest::newRow("disk fills part-way") << "write:ENOSPC:40000" << full;
    // The device takes every write and keeps none, which the sync then tells.
    QTest::newRow("writes dropped") << "write:drop" << failing;
    QTest::newRow("sync fails") << "fsync:EIO" << failing;
    QTest::newRow("quota used up at the sync") << "fsync:EDQUOT" << full;
    // A network file system may write only as the file is closed.
    QTest::newRow("close fails") << "close:EIO" << failing;
    QTest::newRow("close finds the disk full") << "close:ENOSPC" << full;
    QTest::newRow("rename fails") << "rename:EIO" << failing;
    // Where the folder takes no unnamed file, the temporary file has a name, and goes too.
    for (const char *fault : {"write:EIO", "fsync:EIO", "close:EIO", "rename:EIO"}) {
        QTest::addRow("no O_TMPFILE, %s", fault)
            << QStringLiteral("tmpfile;") + QString::fromLatin1(fault) << failing;
    }
}

// A save that fails at any step before the new file is complete on the device (a write, the
// sync, the close, the rename) leaves the earlier file byte for byte and no temporary file, and
// says why in its own sentence: an I/O error is not told as a full disk.
void TestPlaylistExport::diskFaultsLeaveTheOldFile()
{
#ifdef Q_OS_LINUX
    QFETCH(QString, faults);
    QFETCH(QString, reason);
    QVERIFY(korvela_slowdisk_loaded());
    const QString target = m_dir->filePath("list.m3u");
    const QByteArray old = "old playlist\r\nsecond line";
    QVERIFY(TestFiles::writeFile(target, old));

    QByteArray rules;
    for (const QString &fault : faults.split(u';'))
        rules += QFile::encodeName(m_dir->path()) + '=' + fault.toLatin1() + ';';
    qputenv("KORVELA_FAULTS", rules);
    const Outcome outcome = PlaylistExport::write(QByteArray(100000, 'n'), target);
    qunsetenv("KORVELA_FAULTS");

    QCOMPARE(outcome.status, Outcome::Status::Failed);
    QCOMPARE(outcome.message,
             QStringLiteral("لم تُحفظ قائمة التشغيل في الملف «%1»، وبقي كل ملف موجود على حاله:\n%2")
                 .arg(TestMessages::isolated(target), reason));
    QCOMPARE(TestFiles::readAll(target), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({"list.m3u"}));
#else
    QSKIP("needs the stand-in for a failing disk");
#endif
}

// A save removes the temporary files that earlier saves into its folder left (ended by kill -9,
// or stuck on the disk) once they are a few minutes old: none younger, none of another name.
void TestPlaylistExport::staleTemporaryFilesGo()
{
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addSecs(-10 * 60);
    const QStringList leftOver{".korvela-save-Ab3dEf9h", ".korvela-save-00000000"};
    const QStringList kept{".korvela-save-Zz0zZz0z", ".korvela-save-notes",
                           "korvela-save-Ab3dEf9h"};
    for (const QString &name : leftOver + kept) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (name != kept.front())
            QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    QVERIFY(FileWriter::isTemporaryName(leftOver.front()));

    QVERIFY(PlaylistExport::write("a.mp3", m_dir->filePath("list.m3u")).ok());
    // They go once the save has been told, as work of its own.
    QVERIFY(FileWriter::waitForWrites(10000));
    QStringList expected = kept + QStringList{"list.m3u"};
    expected.sort();
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
             expected);
}

// Saving onto a link to a playlist replaces the playlist it leads to and keeps the link.
void TestPlaylistExport::playlistReachedThroughALinkKeepsTheLink()
{
#ifdef Q_OS_UNIX
    QVERIFY(QDir(m_dir->path()).mkdir("lists"));
    const QString real = m_dir->filePath("lists/real.m3u");
    const QString link = m_dir->filePath("link.m3u");
    QVERIFY(TestFiles::writeFile(real, "old playlist"));
    QVERIFY(QFile::link(real, link));
    QVERIFY(PlaylistExport::write("a.mp3", link).ok());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(TestFiles::readAll(real), QByteArray("a.mp3"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({"link.m3u"}));
#else
    QSKIP("needs symbolic links");
#endif
}

// Runs without an application object, so a test added here cannot count on QCoreApplication or its
// event loop. The moc file is included below because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_APPLESS_MAIN(TestPlaylistExport)
#include "tst_playlistexport.moc"
