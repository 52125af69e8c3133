/*
 * Checks how a file's path is turned into one playlist line, relative to the playlist's folder
 * where the two share enough of their paths and the full path otherwise. A table gives each case
 * its folder, file, known mounts and path style together with the exact line wanted, and one test
 * body runs every row through PortablePath::line and compares the result. The style is an argument
 * rather than taken from the system, so the Windows rows run on Unix too and the other way round.
 * Rows share no state, so a new case is just a new row.
 */
#include "portablepath.h"

#include <QTest>

// The enum is a column of the table, which holds its values by meta-type; this has to stand before
// the first addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(PathStyle)

// The line of each file in a portable playlist, for the paths of each platform.
class TestPortablePath : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two slots by name: it calls the one ending in _data first, then line()
    // once for each row, so renaming one means renaming both.
    void line_data();
    void line();
};

void TestPortablePath::line_data()
{
    // Columns have to be declared before the first row, and each row streams its values in this
    // order: style, folder, file, expected line, mounts. Plain literals become QString on the way
    // in, but the mounts must be given as a QStringList even when empty.
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("playlistFolder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");
    const PathStyle unix = PathStyle::Unix;
    const PathStyle windows = PathStyle::Windows;
    // The mounts nest: /home/u/Music lies under both "/" and "/home", and the rows below expect
    // the deeper one to count.
    const QStringList mounts{"/", "/home", "/media/u/STICK"};
    QTest::addColumn<QStringList>("mounts");

    QTest::newRow("beside the playlist") << unix << "/home/u/Music"
                                         << "/home/u/Music/a.mp3"
                                         << "a.mp3" << mounts;
    QTest::newRow("in a subfolder") << unix << "/home/u/Music"
                                    << "/home/u/Music/Album/01.mp3"
                                    << "Album/01.mp3" << mounts;
    QTest::newRow("deeper") << unix << "/home/u/Music"
                            << "/home/u/Music/A/B/C/01.mp3"
                            << "A/B/C/01.mp3" << mounts;
    QTest::newRow("a Playlists folder beside the albums") << unix << "/home/u/Music/Playlists"
                                                          << "/home/u/Music/Albums/01.mp3"
                                                          << "../Albums/01.mp3" << mounts;
    QTest::newRow("two steps up") << unix << "/home/u/Music/Playlists/Rock"
                                  << "/home/u/Music/Albums/01.mp3"
                                  << "../../Albums/01.mp3" << mounts;
    // The shared part is /home, itself a mount's root, so the path stays full instead of becoming
    // ../../v/a.mp3.
    QTest::newRow("only the mount's root in common") << unix << "/home/u/Music"
                                                     << "/home/v/a.mp3"
                                                     << "/home/v/a.mp3" << mounts;
    QTest::newRow("another mount") << unix << "/home/u/Music"
                                   << "/media/u/STICK/a.mp3"
                                   << "/media/u/STICK/a.mp3" << mounts;
    QTest::newRow("only the root in common, no mounts known") << unix << "/home/u"
                                                              << "/srv/a.mp3"
                                                              << "/srv/a.mp3" << QStringList{};
    QTest::newRow("only another mount's root in common") << unix << "/media/u/STICK/Lists"
                                                         << "/media/u/STICK/Music/a.mp3"
                                                         << "/media/u/STICK/Music/a.mp3" << mounts;
    // Here the shared part is /media/u/STICK/Music, one folder below the mount's root, which is
    // enough for a relative line with one step up.
    QTest::newRow("the same mount, below its root") << unix << "/media/u/STICK/Music/Lists"
                                                    << "/media/u/STICK/Music/Albums/a.mp3"
                                                    << "../Albums/a.mp3" << mounts;
    // The file is on another mount, yet no ".." is needed to reach it, so the line is still
    // relative.
    QTest::newRow("a mount inside the playlist's folder goes along") << unix << "/media/u"
                                                                     << "/media/u/STICK/a.mp3"
                                                                     << "STICK/a.mp3" << mounts;
    // Sharing only "/" does not force a full path when the playlist itself is there: the file is
    // below its folder.
    QTest::newRow("a playlist at the root") << unix << "/"
                                            << "/srv/a.mp3"
                                            << "srv/a.mp3" << mounts;
    QTest::newRow("letter case counts") << unix << "/home/u/music"
                                        << "/home/u/Music/a.mp3"
                                        << "../Music/a.mp3" << mounts;
    // A line starting with # is a comment in an M3U playlist, so "./" goes in front to keep the
    // name from being read as one.
    QTest::newRow("a name starting with #") << unix << "/home/u/Music"
                                            << "/home/u/Music/#1.mp3"
                                            << "./#1.mp3" << mounts;
    QTest::newRow("a folder starting with #") << unix << "/home/u/Music"
                                              << "/home/u/Music/#1/a.mp3"
                                              << "./#1/a.mp3" << mounts;
    QTest::newRow("a blank first") << unix << "/home/u/Music"
                                   << "/home/u/Music/ a.mp3"
                                   << "./ a.mp3" << mounts;
    QTest::newRow("a byte-order mark first")
        << unix << "/home/u/Music" << QStringLiteral("/home/u/Music/\uFEFFa.mp3")
        << QStringLiteral("./\uFEFFa.mp3") << mounts;
    QTest::newRow("a colon in the first folder") << unix << "/home/u/Music"
                                                 << "/home/u/Music/Live:2001/a.mp3"
                                                 << "./Live:2001/a.mp3" << mounts;
    // The guard comes even before "..": unlike a leading #, a semicolon is still in the line after
    // the step up.
    QTest::newRow("a semicolon") << unix << "/home/u/Music/P"
                                 << "/home/u/Music/A;B/a.mp3"
                                 << "./../A;B/a.mp3" << mounts;
    QTest::newRow("a star") << unix << "/home/u/Music"
                            << "/home/u/Music/a*.mp3"
                            << "./a*.mp3" << mounts;
    // The line already starts with "..", so the # is no longer its first character.
    QTest::newRow("no guard after ..") << unix << "/home/u/Music/P"
                                       << "/home/u/Music/#/a.mp3"
                                       << "../#/a.mp3" << mounts;

    // The Windows rows pass no mounts: the drive or share at the start of each path sets the limit
    // instead.
    QTest::newRow("Windows: in a subfolder") << windows << "C:\\Music"
                                             << "C:\\Music\\Album\\01.mp3"
                                             << "Album\\01.mp3" << QStringList{};
    QTest::newRow("Windows: .. steps") << windows << "C:\\Music\\Playlists"
                                       << "C:\\Music\\Albums\\01.mp3"
                                       << "..\\Albums\\01.mp3" << QStringList{};
    // Case is ignored only for matching. C:\Music is found to be shared, and what is written keeps
    // the file's own spelling, Albums.
    QTest::newRow("Windows: letter case ignored") << windows << "c:\\MUSIC\\playlists"
                                                  << "C:\\Music\\Albums\\01.mp3"
                                                  << "..\\Albums\\01.mp3" << QStringList{};
    QTest::newRow("Windows: another drive") << windows << "C:\\Music"
                                            << "D:\\Music\\01.mp3"
                                            << "D:\\Music\\01.mp3" << QStringList{};
    QTest::newRow("Windows: only the drive's root in common")
        << windows << "C:\\Music"
        << "C:\\Other\\01.mp3"
        << "C:\\Other\\01.mp3" << QStringList{};
    QTest::newRow("Windows: a playlist at the drive's root") << windows << "C:\\"
                                                             << "C:\\Music\\01.mp3"
                                                             << "Music\\01.mp3" << QStringList{};
    QTest::newRow("Windows: a share") << windows << "\\\\nas\\music\\Rock\\Lists"
                                      << "\\\\nas\\music\\Rock\\Albums\\01.mp3"
                                      << "..\\Albums\\01.mp3" << QStringList{};
    // \\nas\music as a whole is the root, like a drive's, so sharing just that leaves the full
    // path.
    QTest::newRow("Windows: only a share's root in common")
        << windows << "\\\\nas\\music\\Lists"
        << "\\\\nas\\music\\Albums\\01.mp3"
        << "\\\\nas\\music\\Albums\\01.mp3" << QStringList{};
    QTest::newRow("Windows: a share's name in another case") << windows << "\\\\NAS\\Music\\Lists"
                                                             << "\\\\nas\\music\\Lists\\01.mp3"
                                                             << "01.mp3" << QStringList{};
    QTest::newRow("Windows: another share") << windows << "\\\\nas\\music\\Lists"
                                            << "\\\\nas\\films\\Lists\\01.mp3"
                                            << "\\\\nas\\films\\Lists\\01.mp3" << QStringList{};
    QTest::newRow("Windows: a share and a drive") << windows << "\\\\nas\\music"
                                                  << "C:\\01.mp3"
                                                  << "C:\\01.mp3" << QStringList{};
    QTest::newRow("Windows: a guard") << windows << "C:\\Music"
                                      << "C:\\Music\\#1\\a.mp3"
                                      << ".\\#1\\a.mp3" << QStringList{};
}

// The local named line holds the expected text and hides this method, hence the qualified call
// below. The call takes its arguments in another order than the columns, with the mounts before
// the style.
void TestPortablePath::line()
{
    QFETCH(PathStyle, style);
    QFETCH(QString, playlistFolder);
    QFETCH(QString, file);
    QFETCH(QString, line);
    QFETCH(QStringList, mounts);
    QCOMPARE(PortablePath::line(playlistFolder, file, mounts, style), line);
}

// Only strings are compared, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestPortablePath)
#include "tst_portablepath.moc"
