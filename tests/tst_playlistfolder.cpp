// The save dialog's reading of a folder: what it lists, whether the directory's entries carry
// their types or not, and what it says when the folder cannot be read.
#include "playlistfolder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "testfiles.h"

using PlaylistFolder::Listing;

#ifdef Q_OS_LINUX
extern "C" int korvela_slowdisk_loaded();
#endif

class TestPlaylistFolder : public QObject
{
    Q_OBJECT

private slots:
    void listsFoldersAndPlaylists_data();
    void listsFoldersAndPlaylists();
    void entriesOfEveryKindAreListedAsQtListsThem();
    void aFolderThatCannotBeReadIsNoListing();
};

void TestPlaylistFolder::listsFoldersAndPlaylists_data()
{
    QTest::addColumn<bool>("untyped");
    QTest::newRow("entries with their types") << false;
#ifdef Q_OS_LINUX
    // As on the many FUSE, network and older file systems whose entries carry DT_UNKNOWN.
    QTest::newRow("entries without types") << true;
#endif
}

// The same folders and playlists whether the entries carry their types or not: links count as
// what they lead to, other files and hidden entries stay out, suffixes in any letter case.
void TestPlaylistFolder::listsFoldersAndPlaylists()
{
    QFETCH(bool, untyped);
    Q_UNUSED(untyped) // read only where a file system can be made to leave the types out
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    QVERIFY(dir.mkpath(QStringLiteral("rock")));
    QVERIFY(dir.mkpath(QStringLiteral("أغاني")));
    QVERIFY(dir.mkpath(QStringLiteral(".hidden")));
    QVERIFY(dir.mkpath(QStringLiteral("folder.m3u")));
    for (const char *name :
         {"b.m3u", "Party.M3U", "c.m3u8", "song.mp3", ".x.m3u", "m3u", "songm3u"})
        QVERIFY(TestFiles::writeFile(dir.filePath(QString::fromUtf8(name))));
    QStringList folders{"folder.m3u", "rock", "أغاني"};
    QStringList playlists{"b.m3u", "c.m3u8", "Party.M3U"};
#ifdef Q_OS_UNIX
    QVERIFY(QFile::link(dir.filePath("rock"), dir.filePath("to rock")));
    QVERIFY(QFile::link(dir.filePath("b.m3u"), dir.filePath("to b.m3u")));
    QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("broken.m3u")));
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe.m3u")).constData(), 0600) == 0);
    const QByteArray raw = QFile::encodeName(dir.path()) + "/bad\xff.m3u";
    QVERIFY(TestFiles::createRaw(raw));
    // Qt cannot name it to remove it with the folder.
    const auto removeRaw = qScopeGuard([&raw] { ::unlink(raw.constData()); });
    folders = QStringList{"folder.m3u", "rock", "to rock", "أغاني"};
    playlists = QStringList{"b.m3u", "c.m3u8", "Party.M3U", "to b.m3u"};
#endif
#ifdef Q_OS_LINUX
    if (untyped) {
        QVERIFY(korvela_slowdisk_loaded());
        qputenv("KORVELA_FAULTS", QFile::encodeName(root.path()) + "=untyped");
    }
    const auto typed = qScopeGuard([] { qunsetenv("KORVELA_FAULTS"); });
#endif
    const Listing listing =
        PlaylistFolder::read(root.path(), {QStringLiteral("m3u"), QStringLiteral("m3u8")});
    QCOMPARE(listing.outcome, Listing::Outcome::Read);
    QCOMPARE(listing.folders, folders);
    QCOMPARE(listing.playlists, playlists);
}

// Entries of every kind the system has (hidden, system and read-only ones, links, shortcuts,
// a pipe): the folders and the playlists are those that Qt's iterator gave with QDir's default
// filters, which the dialog read through before, on each platform.
void TestPlaylistFolder::entriesOfEveryKindAreListedAsQtListsThem()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(TestFiles::makeEntriesOfEveryKind(root.path()));
    const Listing listing = PlaylistFolder::read(root.path(), {QStringLiteral("m3u")});
    QCOMPARE(listing.outcome, Listing::Outcome::Read);
    QStringList folders = listing.folders;
    QStringList playlists = listing.playlists;
    std::sort(folders.begin(), folders.end());
    std::sort(playlists.begin(), playlists.end());
    QStringList files = TestFiles::namesQtLists(root.path(), QDir::Files);
    files.removeIf([](const QString &name) { return !name.endsWith(u".m3u"); });
    QVERIFY(playlists.contains(QStringLiteral("file.m3u")));
    QCOMPARE(folders, TestFiles::namesQtLists(root.path(), QDir::AllDirs));
    QCOMPARE(playlists, files);
}

// A folder gone, or one that may not be read, is no listing, with the system's reason.
void TestPlaylistFolder::aFolderThatCannotBeReadIsNoListing()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const Listing gone =
        PlaylistFolder::read(root.filePath(QStringLiteral("gone")), {QStringLiteral("m3u")});
    QCOMPARE(gone.outcome, Listing::Outcome::Failed);
    QCOMPARE(gone.error, ENOENT);
    QVERIFY(!PlaylistFolder::errorText(gone.error).isEmpty());
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
        QSKIP("Permissions do not bind root (the dialog's test has the stand-in refuse instead)");
    const QString closed = root.filePath(QStringLiteral("closed"));
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("closed")));
    QVERIFY(TestFiles::writeFile(closed + QStringLiteral("/a.m3u")));
    QVERIFY(QFile::setPermissions(closed, QFile::WriteOwner | QFile::ExeOwner));
    const Listing denied = PlaylistFolder::read(closed, {QStringLiteral("m3u")});
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(denied.outcome, Listing::Outcome::Denied);
    QVERIFY(denied.playlists.isEmpty());
#endif
}

QTEST_MAIN(TestPlaylistFolder)
#include "tst_playlistfolder.moc"
