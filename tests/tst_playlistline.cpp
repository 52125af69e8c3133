/*
 * Checks how the text of a playlist line is formed from a folder, a file name and a separator, and
 * which names are refused because no line can hold them. Both tests are table-driven: Qt Test
 * calls line() and fault() once for each row that the matching _data slot adds, and QFETCH takes
 * the columns by name. The separator is a column rather than the platform's own, so Windows and
 * Unix lines are both tested on whichever system runs this. No file is touched.
 */
#include "playlistline.h"

#include <QTest>

class TestPlaylistLine : public QObject
{
    Q_OBJECT

private slots:
    void line_data();
    void line();
    void fault_data();
    void fault();
};

void TestPlaylistLine::line_data()
{
    // Column names and types must match the QFETCH lines in line(): a mismatch is found only at
    // run time.
    QTest::addColumn<bool>("fullPath");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("line");

    const QChar win(u'\\');
    const QChar unix(u'/');
    QTest::newRow("windows folder") << true << "C:\\Music"
                                    << "a.mp3" << win << "C:\\Music\\a.mp3";
    // A folder that already ends in the separator gets no second one: "C:\" and "a.mp3" give
    // "C:\a.mp3".
    QTest::newRow("windows drive root") << true << "C:\\"
                                        << "a.mp3" << win << "C:\\a.mp3";
    QTest::newRow("windows share") << true << "\\\\server\\music"
                                   << "a.mp3" << win << "\\\\server\\music\\a.mp3";
    QTest::newRow("windows share's root") << true << "\\\\server\\music\\"
                                          << "a.mp3" << win << "\\\\server\\music\\a.mp3";
    QTest::newRow("linux folder") << true << "/home/u/Music"
                                  << "a.mp3" << unix << "/home/u/Music/a.mp3";
    QTest::newRow("linux root") << true << "/"
                                << "a.mp3" << unix << "/a.mp3";
    // With "/" as the separator the folder "/srv/a\" does not count as ending in one, so a "/" is
    // still added.
    QTest::newRow("backslash is a name character on linux") << true << "/srv/a\\"
                                                            << "b.mp3" << unix << "/srv/a\\/b.mp3";
    QTest::newRow("arabic") << true << "/موسيقى"
                            << "أغنية.mp3" << unix << "/موسيقى/أغنية.mp3";
    // With full paths off the folder plays no part, and a harmless name gets an empty prefix.
    QTest::newRow("names only") << false << "C:\\Music"
                                << "a.mp3" << win << "a.mp3";
    QTest::newRow("names only keeps inner blanks") << false << "/m"
                                                   << "my song .mp3" << unix << "my song .mp3";
    // Players read "#..." as a comment and trim leading blanks: such a name gets "./".
    QTest::newRow("names only, comment sign") << false << "/m"
                                              << "#1.mp3" << unix << "./#1.mp3";
    // The guard is built with the row's separator, so it is ".\" here and "./" on Unix.
    QTest::newRow("names only, comment sign on windows") << false << "C:\\m"
                                                         << "#1.mp3" << win << ".\\#1.mp3";
    QTest::newRow("names only, leading blank") << false << "/m"
                                               << " intro.mp3" << unix << "./ intro.mp3";
    QTest::newRow("names only, leading tab") << false << "/m"
                                             << "\tx.mp3" << unix << "./\tx.mp3";
    // The line begins with the folder, so the sign is no longer its first character and needs no
    // guard.
    QTest::newRow("full path keeps a leading comment sign") << true << "/m"
                                                            << "#1.mp3" << unix << "/m/#1.mp3";
    // A "#" matters at the start of a bare name, while the rows below show that ":", ";" and "*"
    // bring the guard wherever they stand.
    QTest::newRow("hash inside the name") << false << "/m"
                                          << "a#1.mp3" << unix << "a#1.mp3";
    // Players take "Intro:" for the scheme of an address.
    QTest::newRow("names only, colon") << false << "/m"
                                       << "Intro:Part1.mp3" << unix << "./Intro:Part1.mp3";
    QTest::newRow("names only, colon on windows")
        << false << "C:\\m"
        << "Intro:Part1.mp3" << win << ".\\Intro:Part1.mp3";
    QTest::newRow("names only, leading colon") << false << "/m"
                                               << ":x.mp3" << unix << "./:x.mp3";
    // VLC fails to open a bare name holding ";" or "*"; a byte-order mark that begins the
    // first line is taken for the file's own.
    QTest::newRow("names only, semicolon") << false << "/m"
                                           << "a;b.mp3" << unix << "./a;b.mp3";
    QTest::newRow("names only, semicolon on windows") << false << "C:\\m"
                                                      << "a;b.mp3" << win << ".\\a;b.mp3";
    QTest::newRow("names only, star") << false << "/m"
                                      << "a*b.mp3" << unix << "./a*b.mp3";
    QTest::newRow("names only, trailing star") << false << "/m"
                                               << "ab.mp3*" << unix << "./ab.mp3*";
    QTest::newRow("names only, byte-order mark")
        << false << "/m" << QChar(0xFEFF) + QString("a.mp3") << unix
        << QString("./") + QChar(0xFEFF) + "a.mp3";
    // Unlike the row above, the mark does not come first here, so the name stays bare.
    QTest::newRow("byte-order mark inside the name")
        << false << "/m"
        << "a" + QString(QChar(0xFEFF)) + ".mp3" << unix << "a" + QString(QChar(0xFEFF)) + ".mp3";
    QTest::newRow("full path keeps a semicolon") << true << "/m"
                                                 << "a;b*.mp3" << unix << "/m/a;b*.mp3";
    QTest::newRow("full path keeps a colon") << true << "/m"
                                             << "Intro:Part1.mp3" << unix << "/m/Intro:Part1.mp3";
}

void TestPlaylistLine::line()
{
    QFETCH(bool, fullPath);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QChar, separator);
    QFETCH(QString, line);
    // prefix() returns just what goes before the name, so the name is appended here unchanged.
    QCOMPARE(PlaylistLine::prefix(fullPath, folder, name, separator) + name, line);
}

void TestPlaylistLine::fault_data()
{
    using Fault = PlaylistLine::Fault;
    QTest::addColumn<QString>("name");
    QTest::addColumn<Fault>("fault");
    QTest::newRow("plain") << "a.mp3" << Fault::None;
    // Signs that call for "./" in a bare line are no fault: prefix() deals with them, and the name
    // is accepted.
    QTest::newRow("blanks and signs") << " a b;*?:.mp3" << Fault::None;
    QTest::newRow("line feed") << "a\nb.mp3" << Fault::LineBreak;
    QTest::newRow("carriage return") << "a\rb.mp3" << Fault::LineBreak;
    // The name also ends in white space, but the line break is the fault reported.
    QTest::newRow("trailing line feed") << "a.mp3\n" << Fault::LineBreak;
    // Players trim the end of a line.
    QTest::newRow("trailing blank") << "a.mp3 " << Fault::TrailingBlank;
    QTest::newRow("trailing tab") << "a.mp3\t" << Fault::TrailingBlank;
    // Blanks beyond ASCII count too, here U+00A0.
    QTest::newRow("trailing no-break space") << "a.mp3\u00a0" << Fault::TrailingBlank;
    QTest::newRow("only blanks") << "  " << Fault::TrailingBlank;
}

void TestPlaylistLine::fault()
{
    QFETCH(QString, name);
    QFETCH(PlaylistLine::Fault, fault);
    QCOMPARE(PlaylistLine::fault(name), fault);
}

// No application object is created, as the tested functions work on plain strings. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestPlaylistLine)
#include "tst_playlistline.moc"
