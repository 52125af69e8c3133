/*
 * Checks SaveName's two text operations against tables of rows, without touching the disk. In the
 * first pair of slots, one fills rows of path style, shown folder, typed text and chosen suffix,
 * and the other passes each row to SaveName::read and compares the kind, the path and either the
 * target or the pattern. The second pair does the same for taking back a suffix that a dialog has
 * added. Each row runs on its own and shares no state with the others, so rows can be added or
 * moved freely.
 */
#include "savename.h"

#include <QTest>

// Test columns hold their values through Qt's metatype system, so both types are declared to it at
// file scope, ahead of the addColumn and QFETCH calls that use them.
Q_DECLARE_METATYPE(PathStyle)
Q_DECLARE_METATYPE(SaveName::Kind)

// The rule every save dialog's answer goes through, read from the text alone: a table of names
// typed, on each platform's paths, and what they mean.
class TestSaveName : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data: that one fills the table,
    // then the test runs once per row. Renaming one of a pair breaks the link.
    void read_data();
    void read();
    void withoutAppendedSuffix_data();
    void withoutAppendedSuffix();
};

void TestSaveName::read_data()
{
    using Kind = SaveName::Kind;
    // Each row must stream its values in the order of these columns and with their types; a plain
    // string literal is taken for a QString column.
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("folder"); // the folder the dialog shows
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen"); // the chosen type's suffix
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result"); // the file written, or the pattern shown
    const PathStyle unix = PathStyle::Unix;
    const PathStyle windows = PathStyle::Windows;
    const QString music = QStringLiteral("/home/u/Music");
    const QString m3u = QStringLiteral(".m3u");
    const QString m3u8 = QStringLiteral(".m3u8");

    // The path is the name before a suffix is added, the target the name after: "list" gives
    // .../list and .../list.m3u.
    QTest::newRow("a name") << unix << music << "list" << m3u << Kind::File << "/home/u/Music/list"
                            << "/home/u/Music/list.m3u";
    QTest::newRow("the UTF-8 type")
        << unix << music << "list" << m3u8 << Kind::File << "/home/u/Music/list"
        << "/home/u/Music/list.m3u8";
    // A known suffix already typed wins over the chosen type and is matched whatever its case, so
    // .m3u is not added and the capitals stay.
    QTest::newRow("a suffix typed, in capitals")
        << unix << music << "list.M3U8" << m3u << Kind::File << "/home/u/Music/list.M3U8"
        << "/home/u/Music/list.M3U8";
    // Only the suffixes handed to read() count as one; .mp3 is not among them, so .m3u goes after
    // it.
    QTest::newRow("another extension keeps it")
        << unix << music << "Party.mp3" << m3u << Kind::File << "/home/u/Music/Party.mp3"
        << "/home/u/Music/Party.mp3.m3u";
    // The blank has to go before the suffix is looked for; otherwise the target would be "sp.m3u
    // .m3u".
    QTest::newRow("a trailing blank")
        << unix << music << "sp.m3u " << m3u << Kind::File << "/home/u/Music/sp.m3u"
        << "/home/u/Music/sp.m3u";
    QTest::newRow("a trailing full stop")
        << unix << music << "dotted." << m3u << Kind::File << "/home/u/Music/dotted"
        << "/home/u/Music/dotted.m3u";
    // Blanks and full stops are taken off the end in any mixture: removing one run of either kind
    // would still leave some behind "x".
    QTest::newRow("blanks and full stops")
        << unix << music << "x . ." << m3u << Kind::File << "/home/u/Music/x"
        << "/home/u/Music/x.m3u";
    QTest::newRow("leading blanks are the name's")
        << unix << music << " x" << m3u << Kind::File << "/home/u/Music/ x"
        << "/home/u/Music/ x.m3u";
    QTest::newRow("a dotfile's name")
        << unix << music << ".hidden" << m3u << Kind::File << "/home/u/Music/.hidden"
        << "/home/u/Music/.hidden.m3u";
    QTest::newRow("a subfolder's file")
        << unix << music << "rock/x" << m3u << Kind::File << "/home/u/Music/rock/x"
        << "/home/u/Music/rock/x.m3u";
    QTest::newRow("a full path") << unix << music << "/tmp/x" << m3u8 << Kind::File << "/tmp/x"
                                 << "/tmp/x.m3u8";
    QTest::newRow("up a step") << unix << music << "../x" << m3u << Kind::File << "/home/u/x"
                               << "/home/u/x.m3u";
    // The first ".." takes away "a"; the other two find the root and stay there.
    QTest::newRow("never above the root") << unix << "/a"
                                          << "../../../x" << m3u << Kind::File << "/x"
                                          << "/x.m3u";
    QTest::newRow("Arabic") << unix << music << "قائمتي" << m3u << Kind::File
                            << "/home/u/Music/قائمتي"
                            << "/home/u/Music/قائمتي.m3u";

    // Blanks alone are no answer at all, unlike full stops alone, which lead to a folder further
    // down.
    QTest::newRow("blank") << unix << music << "   " << m3u << Kind::Nothing << ""
                           << "";
    QTest::newRow("empty") << unix << music << "" << m3u << Kind::Nothing << ""
                           << "";

    // A separator at the end makes it a folder, whether or not one exists. The result is empty
    // because a folder has no file to write.
    QTest::newRow("a folder, with /")
        << unix << music << "nosuch/" << m3u << Kind::Folder << "/home/u/Music/nosuch"
        << "";
    // On Unix paths a backslash counts as a separator at the end of the text, yet stays a letter
    // inside a name, as "a\\b" below shows.
    QTest::newRow("a folder, with \\")
        << unix << music << "nosuch\\" << m3u << Kind::Folder << "/home/u/Music/nosuch"
        << "";
    QTest::newRow("a folder, with a blank after /")
        << unix << music << "rock/ " << m3u << Kind::Folder << "/home/u/Music/rock"
        << "";
    QTest::newRow("..") << unix << music << ".." << m3u << Kind::Folder << "/home/u"
                        << "";
    QTest::newRow(".") << unix << music << "." << m3u << Kind::Folder << "/home/u/Music"
                       << "";
    // Neither "." nor "..": the row expects the shown folder itself, not a file and not a step up.
    QTest::newRow("only full stops")
        << unix << music << "..." << m3u << Kind::Folder << "/home/u/Music"
        << "";
    QTest::newRow("the root") << unix << music << "/" << m3u << Kind::Folder << "/"
                              << "";
    // The home folder is the one read() is given, /home/u, so the row doesn't depend on who runs
    // the test.
    QTest::newRow("~") << unix << music << "~" << m3u << Kind::Folder << "/home/u"
                       << "";
    QTest::newRow("~/") << unix << music << "~/" << m3u << Kind::Folder << "/home/u"
                        << "";
    // The shown folder is /tmp here, so that a "~" not expanded would show in the path.
    QTest::newRow("~/Music/x") << unix << "/tmp"
                               << "~/Music/x" << m3u << Kind::File << "/home/u/Music/x"
                               << "/home/u/Music/x.m3u";
    QTest::newRow("~ inside a name is a letter")
        << unix << music << "a~" << m3u << Kind::File << "/home/u/Music/a~"
        << "/home/u/Music/a~.m3u";
    QTest::newRow("\\ inside a name is a letter")
        << unix << music << "a\\b" << m3u << Kind::File << "/home/u/Music/a\\b"
        << "/home/u/Music/a\\b.m3u";

    QTest::newRow("*.mp3") << unix << music << "*.mp3" << m3u << Kind::Filter << "/home/u/Music"
                           << "*.mp3";
    QTest::newRow("?") << unix << music << "a?c" << m3u << Kind::Filter << "/home/u/Music"
                       << "a?c";
    // The part before the last separator becomes the path, and only the last part is the pattern.
    QTest::newRow("a pattern in another folder")
        << unix << music << "/tmp/*.m3u" << m3u << Kind::Filter << "/tmp"
        << "*.m3u";

    const QString d = QStringLiteral("C:/Users/u/Music");
    // The shown folder comes with backslashes here and with forward slashes in the rows below; the
    // expected paths use forward slashes either way.
    QTest::newRow("Windows: a name") << windows << "C:\\Users\\u\\Music"
                                     << "list" << m3u << Kind::File << "C:/Users/u/Music/list"
                                     << "C:/Users/u/Music/list.m3u";
    QTest::newRow("Windows: a subfolder with \\")
        << windows << d << "rock\\x" << m3u << Kind::File << "C:/Users/u/Music/rock/x"
        << "C:/Users/u/Music/rock/x.m3u";
    QTest::newRow("Windows: another drive")
        << windows << d << "D:\\x" << m3u << Kind::File << "D:/x"
        << "D:/x.m3u";
    // A drive without a path means its root, with the letter made a capital: "d:" becomes "D:/".
    QTest::newRow("Windows: a drive's letter alone")
        << windows << d << "d:" << m3u << Kind::Folder << "D:/"
        << "";
    // One leading backslash keeps the drive of the shown folder and drops the rest of it.
    QTest::newRow("Windows: the drive's root")
        << windows << d << "\\x" << m3u << Kind::File << "C:/x"
        << "C:/x.m3u";
    QTest::newRow("Windows: a share")
        << windows << d << "\\\\server\\share\\x" << m3u << Kind::File << "//server/share/x"
        << "//server/share/x.m3u";
    // Server and share together form the root: the first ".." removes "a", the second has nothing
    // left to remove.
    QTest::newRow("Windows: never above a share's root")
        << windows << "//server/share/a"
        << "..\\..\\x" << m3u << Kind::File << "//server/share/x"
        << "//server/share/x.m3u";
    QTest::newRow("Windows: a folder with \\")
        << windows << d << "nosuch\\" << m3u << Kind::Folder << "C:/Users/u/Music/nosuch"
        << "";
    QTest::newRow("Windows: ~ is a name")
        << windows << d << "~" << m3u << Kind::File << "C:/Users/u/Music/~"
        << "C:/Users/u/Music/~.m3u";
    QTest::newRow("Windows: a trailing blank")
        << windows << d << "sp.m3u " << m3u << Kind::File << "C:/Users/u/Music/sp.m3u"
        << "C:/Users/u/Music/sp.m3u";
    QTest::newRow("Windows: a pattern")
        << windows << d << "D:\\Music\\*.m3u" << m3u << Kind::Filter << "D:/Music"
        << "*.m3u";
}

void TestSaveName::read()
{
    QFETCH(PathStyle, style);
    QFETCH(QString, folder);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(SaveName::Kind, kind);
    QFETCH(QString, path);
    QFETCH(QString, result);
    const SaveName name =
        SaveName::read(typed, folder, {QStringLiteral(".m3u"), QStringLiteral(".m3u8")}, chosen,
                       QStringLiteral("/home/u"), style);
    QCOMPARE(name.kind, kind);
    QCOMPARE(name.path, path);
    // The last column is compared with the pattern for a filter and with the target otherwise, so
    // folder and blank rows also prove that the target is empty.
    if (kind == SaveName::Kind::Filter)
        QCOMPARE(name.pattern, result);
    else
        QCOMPARE(name.target, result);
    // Case is ignored because the target may keep a suffix as typed, such as .M3U8.
    if (kind == SaveName::Kind::File)
        QVERIFY(result.endsWith(name.suffix, Qt::CaseInsensitive));
}

// What Windows' dialog gives back for a name that ends in the other type's suffix, made the name
// typed again; every other answer is left as it is.
void TestSaveName::withoutAppendedSuffix_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");

    // Without the final .m3u, "list.m3u8" still ends in a listed suffix, so that .m3u was added
    // and goes.
    QTest::newRow("the UTF-8 suffix typed, the first type chosen") << "C:/m/list.m3u8.m3u"
                                                                   << ".m3u"
                                                                   << "C:/m/list.m3u8";
    QTest::newRow("the first suffix typed in capitals, the UTF-8 type chosen")
        << "C:/m/list.M3U.m3u8"
        << ".m3u8"
        << "C:/m/list.M3U";
    // Taking .m3u off would leave "list" with no listed suffix, so it has to stay.
    QTest::newRow("the suffix added to a name without one") << "C:/m/list.m3u"
                                                            << ".m3u"
                                                            << "C:/m/list.m3u";
    QTest::newRow("another extension keeps the suffix") << "C:/m/Party.mp3.m3u8"
                                                        << ".m3u8"
                                                        << "C:/m/Party.mp3.m3u8";
    // What would remain, "x.m3u", ends in the chosen suffix itself; a dialog would not have added
    // it again, so both stay.
    QTest::newRow("the chosen suffix twice is as typed") << "C:/m/x.m3u.m3u"
                                                         << ".m3u"
                                                         << "C:/m/x.m3u.m3u";
    // ".m3u8" contains ".m3u" but does not end in it, so nothing is taken off.
    QTest::newRow("an answer without the chosen suffix") << "C:/m/list.m3u8"
                                                         << ".m3u"
                                                         << "C:/m/list.m3u8";
    QTest::newRow("only a suffix") << "C:/m/.m3u8.m3u"
                                   << ".m3u"
                                   << "C:/m/.m3u8";
}

void TestSaveName::withoutAppendedSuffix()
{
    QFETCH(QString, answer);
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    QCOMPARE(SaveName::withoutAppendedSuffix(
                 answer, {QStringLiteral(".m3u"), QStringLiteral(".m3u8")}, chosen),
             expected);
}

// Runs with a core application and no GUI. The moc include below is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestSaveName)
#include "tst_savename.moc"
