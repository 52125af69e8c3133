#include "filepattern.h"

#include <QTest>

#include "patternreference.h"

class TestFilePattern : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void defaultLetsEveryNameThrough();
    void hostileText_data();
    void hostileText();
    void answersAsThePlainMatcher();
};

void TestFilePattern::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    // Letter case, also beyond ASCII.
    QTest::newRow("extension") << "*.mp3"
                               << "song.mp3" << true;
    QTest::newRow("name in capitals") << "*.mp3"
                                      << "SONG.MP3" << true;
    QTest::newRow("pattern in capitals") << "*.MP3"
                                         << "Song.mp3" << true;
    QTest::newRow("umlauts") << "*.ÄÖ"
                             << "x.äö" << true;
    QTest::newRow("Arabic") << "*.ملف"
                            << "أغنية.ملف" << true;
    QTest::newRow("longer extension") << "*.mp3"
                                      << "song.mp3x" << false;
    QTest::newRow("extension alone without its dot") << "*.mp3"
                                                     << "mp3" << false;

    // "?" takes one character; before a full stop or at the end of the name, also none.
    QTest::newRow("? one") << "?.mp3"
                           << "a.mp3" << true;
    QTest::newRow("? two") << "?.mp3"
                           << "ab.mp3" << false;
    // The "?" stands right before the full stop, so it takes nothing and ".mp3" is left to match
    // ".mp3".
    QTest::newRow("? none before a full stop") << "?.mp3"
                                               << ".mp3" << true;
    QTest::newRow("? none at the end") << "*.mp?"
                                       << "d.mp" << true;
    QTest::newRow("? one at the end") << "*.mp?"
                                      << "d.mp3" << true;
    // The single "?" takes the first 3; the second is left over, and a match has to use up the
    // whole name.
    QTest::newRow("?? two at the end") << "*.mp?"
                                       << "d.mp33" << false;
    // After "a" comes "c", neither a full stop nor the end, so "?" has to take it and nothing is
    // left for the "c" of the pattern.
    QTest::newRow("? not none inside") << "a?c"
                                       << "ac" << false;
    QTest::newRow("? never a full stop") << "a?c"
                                         << "a.c" << false;
    QTest::newRow("?* at least one") << "?*"
                                     << "a" << true;

    // Backtracking of the last star.
    QTest::newRow("star then repeat") << "*ab"
                                      << "aab" << true;
    // With the star empty, "ab" meets "aa" and fails; the star then grows to one "a" and "ab" fits
    // the rest.
    QTest::newRow("inner star repeat") << "a*ab"
                                       << "aaab" << true;
    QTest::newRow("stars in order") << "*a*b*c"
                                    << "xaybzc" << true;
    QTest::newRow("stars missing tail") << "*a*b*c"
                                        << "xaybz" << false;
    QTest::newRow("anchored end") << "a*b"
                                  << "acbd" << false;
    QTest::newRow("doubled stars") << "a**b"
                                   << "ab" << true;

    // Several patterns; empty parts are ignored, a text of empty parts lets nothing through.
    QTest::newRow("second part") << "*.mp3;*.ogg"
                                 << "a.ogg" << true;
    QTest::newRow("no part") << "*.mp3;*.ogg"
                             << "a.wav" << false;
    QTest::newRow("empty parts") << ";;*.mp3;"
                                 << "a.mp3" << true;
    QTest::newRow("only separators") << ";"
                                     << "a" << false;
    QTest::newRow("empty text") << ""
                                << "a" << false;

    // A pattern ending in ".*" takes names without any full stop too.
    QTest::newRow("*.* no dot") << "*.*"
                                << "README" << true;
    QTest::newRow("*.* dot") << "*.*"
                             << "a.b.c" << true;
    QTest::newRow("a*.* no dot") << "a*.*"
                                 << "abc" << true;
    QTest::newRow("a*.* other start") << "a*.*"
                                      << "bc" << false;
    QTest::newRow("x.* exact") << "x.*"
                               << "x" << true;
    // The ".*" may be absent only where the name ends: after "x" comes "y", so this fails although
    // "x" alone matches.
    QTest::newRow("x.* longer") << "x.*"
                                << "xy" << false;
    // Only an ending of exactly ".*" makes the full stop optional; ".m*" still needs a real one.
    QTest::newRow(".m* is no .*") << "*.m*"
                                  << "mp3" << false;
    QTest::newRow("*.* in a list") << "*.mp3;*.*"
                                   << "notes" << true;

    // What the extension box makes of a text starting with a full stop.
    QTest::newRow("*..mp3 double dot") << "*..mp3"
                                       << "a..mp3" << true;
    QTest::newRow("*..mp3 single dot") << "*..mp3"
                                       << "a.mp3" << false;
    QTest::newRow("*. trailing dot") << "*."
                                     << "a." << true;

    // A full stop at the end stands for the end of the name too; "*." is the names without an
    // extension.
    QTest::newRow("trailing dot ignored") << "*.mp3."
                                          << "a.mp3" << true;
    // The last full stop stands for the end of the name, and the star takes "a.b", inner full stop
    // included.
    QTest::newRow("trailing dot, dot in the name") << "*.MP3."
                                                   << "a.b.mp3" << true;
    QTest::newRow("trailing dot, other extension") << "*.mp3."
                                                   << "a.mp3x" << false;
    QTest::newRow("*. no extension") << "*."
                                     << "README" << true;
    // If the star could take all of "a.mp3" and the full stop then stand for the end, this would
    // match. The end counts for "*." only when the name has no full stop.
    QTest::newRow("*. with extension") << "*."
                                       << "a.mp3" << false;
    QTest::newRow("*. two full stops") << "*."
                                       << "a.b.c" << false;
    QTest::newRow("*.? no extension") << "*.?"
                                      << "README" << true;
    // The "?" takes "m" and leaves "p3". As with "*.", the star must not swallow the whole name
    // and let ".?" match nothing at its end.
    QTest::newRow("*.? longer extension") << "*.?"
                                          << "a.mp3" << false;
    QTest::newRow("a*. no extension") << "a*."
                                      << "abc" << true;

    // Brackets and the rest stand for themselves.
    QTest::newRow("brackets literal") << "[ab].mp3"
                                      << "[ab].mp3" << true;
    // Guards against reading "[ab]" as a set of characters, which would accept this name.
    QTest::newRow("brackets no class") << "[ab].mp3"
                                       << "a.mp3" << false;
    QTest::newRow("lone bracket") << "*[*"
                                  << "x[y" << true;
    // The pattern is a, backslash, star. A backslash that escaped the star would make it literal,
    // and this name would fail.
    QTest::newRow("backslash") << "a\\*"
                               << "a\\b" << true;
    QTest::newRow("control character") << "\t*"
                                       << "\tx" << true;
}

void TestFilePattern::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, expected);

    const FilePattern filePattern(pattern);
    // The text comes back as given, with its letter case, empty parts and trailing separators,
    // whatever the matcher makes of it.
    QCOMPARE(filePattern.text(), pattern);
    QCOMPARE(filePattern.matches(name), expected);
}

void TestFilePattern::defaultLetsEveryNameThrough()
{
    const FilePattern pattern;
    QCOMPARE(pattern.text(), QStringLiteral("*.*"));
    // The name is passed as the failure message too, since a loop has no row name to tell which
    // one failed.
    for (const char *name : {"a", "a.b", "UPPER.TXT", "x..y", "~"})
        QVERIFY2(pattern.matches(QString::fromLatin1(name)), name);
}

// Texts that a backtracking matcher would take forever on, or that could read past an end.
// A regression shows as a hang caught by the test's timeout, not as a timing assertion.
void TestFilePattern::hostileText_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    const QString as(300, u'a');
    // No "b" exists in the 300 letters, so a matcher retrying every star would go through a huge
    // number of splits before giving up.
    QTest::newRow("many stars, no match") << QString("a*").repeated(150) + "b" << as << false;
    QTest::newRow("many stars, match") << QString("*a").repeated(150) << as << true;
    QTest::newRow("long pattern, short name") << QString(100000, u'x') << "x" << false;
    QTest::newRow("long name") << "*.mp3" << QString(100000, u'n') + ".mp3" << true;
    QTest::newRow("only stars") << QString(10000, u'*') << as << true;
    // 300 of the marks take one letter each and the last takes none at the end; with 299, one
    // letter is left over.
    QTest::newRow("question marks, one more") << QString(301, u'?') << as << true;
    QTest::newRow("question marks, one less") << QString(299, u'?') << as << false;
    // Half of a UTF-16 pair on its own: it must equal itself without a look at a following unit
    // that is not there.
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << QString(QChar(0xd800)) << true;
}

void TestFilePattern::hostileText()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, expected);

    QCOMPARE(FilePattern(pattern).matches(name), expected);
}

// Every pattern of up to five of "a", ".", "*" and "?" against every name of up to six of "a",
// "B" and ".": the same answers as the plain step-by-step matcher, whose time grows with the
// pattern's length (tests/patternreference.h). The matcher here makes each run of stars and
// question marks one or two steps, which that comparison holds to.
void TestFilePattern::answersAsThePlainMatcher()
{
    const auto all = [](const QString &letters, int longest) {
        QStringList texts{QString()};
        QStringList last{QString()};
        for (int length = 1; length <= longest; ++length) {
            QStringList longer;
            for (const QString &text : std::as_const(last)) {
                for (QChar letter : letters)
                    longer.append(text + letter);
            }
            texts += longer;
            last = longer;
        }
        return texts;
    };
    const QStringList names = all(QStringLiteral("aB."), 6);
    int differing = 0;
    for (const QString &pattern : all(QStringLiteral("a.*?"), 5)) {
        const FilePattern filePattern(pattern);
        for (const QString &name : names) {
            const bool expected = PatternReference::matches(pattern, name);
            if (filePattern.matches(name) != expected && ++differing <= 10)
                qWarning("\"%ls\" on \"%ls\": %d", qUtf16Printable(pattern), qUtf16Printable(name),
                         int(expected));
        }
    }
    QCOMPARE(differing, 0);
}

QTEST_APPLESS_MAIN(TestFilePattern)
#include "tst_filepattern.moc"
