// Real players reading the playlists back: mpv and VLC each open a playlist written by the
// export and are asked which files they opened. Every entry must be opened, and each once.
#include "encodedplaylist.h"
#include "playlistbuilder.h"
#include "playlistexport.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "testfiles.h"

#include <unistd.h>

Q_DECLARE_METATYPE(PlaylistType)

namespace {

// A sound of a twentieth of a second: a WAV file of 8 kHz mono silence, which both players open.
QByteArray silence()
{
    const QByteArray samples(800, '\0');
    QByteArray wav;
    const auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto put16 = [&](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    put32(quint32(36 + samples.size()));
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);     // PCM
    put16(1);     // mono
    put32(8000);  // samples a second
    put32(16000); // bytes a second
    put16(2);     // bytes a sample
    put16(16);    // bits a sample
    wav.append("data");
    put32(quint32(samples.size()));
    return wav + samples;
}

// Reports each file mpv has opened and read, as a line "OPENED<tab>path". A hook, which mpv waits
// for, rather than an event, which it sends on and may be at the next file before the script
// asks for the path.
constexpr char mpvScript[] = R"(mp.add_hook("on_preloaded", 50, function()
    io.stdout:write("OPENED\t" .. mp.get_property("path") .. "\n")
    io.stdout:flush()
end)
)";

} // namespace

class TestPlayers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyEntryIsOpened_data();
    void everyEntryIsOpened();
    void portablePlaylistPlaysFromACopy_data();
    void portablePlaylistPlaysFromACopy();

private:
    // The files the player opened from the playlist, by their canonical paths; empty with the
    // test failed when the player could not be run to its end.
    QStringList opened(const QString &player, const QString &playlist);

    QTemporaryDir m_dir;
    int m_rows = 0;
    QString m_output; // of the last player run
};

void TestPlayers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // VLC does not run as root: it is run as the unprivileged user, who must read the files.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) |
                                                    QFile::ReadOther | QFile::ExeOther));
    for (const char *player : {"mpv", "cvlc"}) {
        QVERIFY2(!QStandardPaths::findExecutable(player).isEmpty(),
                 qPrintable(QString("%1 is missing (./dev test installs it)").arg(player)));
    }
}

void TestPlayers::everyEntryIsOpened_data()
{
    QTest::addColumn<QString>("player");
    QTest::addColumn<PlaylistType>("type");
    QTest::addColumn<bool>("fullPath");
    QTest::addColumn<QStringList>("names");
    // Names of many scripts, and those that need "./" in names-only mode.
    const QStringList names{"أغنية.wav",       "שיר.wav",      "😀.wav",       "日本.wav",
                            "ā.wav",           " lead.wav",    "a;b [2].wav", "100%.wav",
                            "Intro:Part1.wav", "آخر أغنية.wav"};
    for (const char *player : {"mpv", "cvlc"}) {
        for (const PlaylistType type : {PlaylistType::M3u8, PlaylistType::M3u}) {
            for (const bool fullPath : {true, false}) {
                QTest::addRow("%s, %s, %s", player,
                              PlaylistTypes::suffix(type).toString().toLatin1().constData(),
                              fullPath ? "full paths" : "names only")
                    << QString(player) << type << fullPath << names;
            }
        }
    }
    // VLC reads a line as an address even when it is a path: "#" starts a fragment and "?" a
    // query there, so such a name names another file for it.
    QTest::newRow("cvlc, .m3u8, full paths, # and ?")
        << "cvlc" << PlaylistType::M3u8 << true << QStringList{"#1.wav", "what?.wav"};
    QTest::newRow("mpv, .m3u8, names only, # and ?")
        << "mpv" << PlaylistType::M3u8 << false << QStringList{"#1.wav", "what?.wav"};
}

void TestPlayers::everyEntryIsOpened()
{
    QFETCH(QString, player);
    QFETCH(PlaylistType, type);
    QFETCH(bool, fullPath);
    QFETCH(QStringList, names);
    // A folder with a name of its own script and a blank; in full-path mode the playlist lies
    // elsewhere, so the lines must name the folder.
    const QString row = m_dir.filePath(QString::number(++m_rows));
    const QString folder = row + QStringLiteral("/موسيقى قديمة");
    QVERIFY(QDir().mkpath(folder));
    QStringList expected;
    for (const QString &name : std::as_const(names)) {
        QVERIFY(TestFiles::writeFile(folder + u'/' + name, silence()));
        expected.append(QFileInfo(folder + u'/' + name).canonicalFilePath());
    }
    expected.sort();

    PlaylistBuilder builder;
    builder.setPathMode(fullPath);
    QVERIFY(builder.addAllFiles(folder, names).ok());
    QByteArray bytes;
    const Outcome encoded = PlaylistExport::encode(builder.selection(), &bytes, type);
    QVERIFY2(encoded.ok(), qPrintable(encoded.message));
    const QString target = PlaylistTypes::targetName((fullPath ? row : folder) + "/list", type);
    QVERIFY(PlaylistExport::write(bytes, target).ok());

    const QStringList files = opened(player, target);
    if (QTest::currentTestFailed())
        return;
    // What the player said, to tell why when an entry was missed.
    if (files != expected && !(player == u"cvlc" && names.contains("#1.wav")))
        qWarning().noquote() << m_output;
    if (player == u"cvlc" && names.contains("#1.wav"))
        QEXPECT_FAIL("", "VLC reads \"#\" and \"?\" in a path as parts of an address", Continue);
    QCOMPARE(files, expected);
}

void TestPlayers::portablePlaylistPlaysFromACopy_data()
{
    QTest::addColumn<QString>("player");
    QTest::addColumn<PlaylistType>("type");
    QTest::addColumn<QString>("playlistFolder"); // under the music folder
    for (const char *player : {"mpv", "cvlc"}) {
        for (const PlaylistType type : {PlaylistType::PortableM3u, PlaylistType::PortableM3u8}) {
            for (const char *folder : {"ألبوم أول", ".", "Playlists"}) {
                QTest::addRow("%s, %s, playlist in %s", player,
                              PlaylistTypes::suffix(type).toString().toLatin1().constData(), folder)
                    << QString(player) << type << QString::fromUtf8(folder);
            }
        }
    }
}

// A music folder with a portable playlist in an album, at its top or in a Playlists folder
// beside the albums, copied whole elsewhere and the original removed: the player opens every
// entry from the copy.
void TestPlayers::portablePlaylistPlaysFromACopy()
{
    QFETCH(QString, player);
    QFETCH(PlaylistType, type);
    QFETCH(QString, playlistFolder);
    const QString row = m_dir.filePath(QString::number(++m_rows));
    const QString music = row + QStringLiteral("/Music");
    const QStringList albums{QStringLiteral("ألبوم أول"), QStringLiteral("Second; live")};
    const QStringList names{"أغنية.wav", "😀.wav", " lead.wav", "a;b [2].wav", "Intro:Part1.wav"};
    PlaylistBuilder builder;
    for (const QString &album : albums) {
        QVERIFY(QDir().mkpath(music + u'/' + album));
        for (const QString &name : names)
            QVERIFY(TestFiles::writeFile(music + u'/' + album + u'/' + name, silence()));
        QVERIFY(builder.addAllFiles(music + u'/' + album, names).ok());
    }
    const QString folder = QDir::cleanPath(music + u'/' + playlistFolder);
    QVERIFY(QDir().mkpath(folder));
    const EncodedPlaylist playlist(builder.selection(), {});
    QByteArray bytes;
    int keptFull = -1;
    const Outcome encoded = playlist.portable(type, folder, {}, &bytes, &keptFull);
    QVERIFY2(encoded.ok(), qPrintable(encoded.message));
    QCOMPARE(keptFull, 0);
    QVERIFY2(!bytes.contains(music.toUtf8()), bytes.constData());
    QVERIFY(PlaylistExport::write(bytes, folder + "/list" + PlaylistTypes::suffix(type)).ok());

    // Copied whole, and the original gone, so that no full path could still name a file.
    const QString copy = row + QStringLiteral("/elsewhere/نسخة");
    QVERIFY(QDir().mkpath(copy));
    QCOMPARE(QProcess::execute("cp", {"-a", music, copy}), 0);
    QVERIFY(QDir(music).removeRecursively());
    QStringList expected;
    for (const QString &album : albums) {
        for (const QString &name : names)
            expected.append(QFileInfo(copy + "/Music/" + album + u'/' + name).canonicalFilePath());
    }
    expected.sort();
    const QString copied =
        QDir::cleanPath(copy + "/Music/" + playlistFolder) + "/list" + PlaylistTypes::suffix(type);
    const QStringList files = opened(player, copied);
    if (QTest::currentTestFailed())
        return;
    if (files != expected)
        qWarning().noquote() << bytes << m_output;
    QCOMPARE(files, expected);
}

QStringList TestPlayers::opened(const QString &player, const QString &playlist)
{
    QProcess process;
    QStringList arguments;
    if (player == u"mpv") {
        const QString script = m_dir.filePath("opened.lua");
        if (!QFile::exists(script) && !TestFiles::writeFile(script, mpvScript)) {
            QTest::qFail("cannot write the script for mpv", __FILE__, __LINE__);
            return {};
        }
        arguments = {"--no-config",        "--ao=null",          "--vo=null",
                     "--msg-level=all=no", "--script=" + script, playlist};
    } else {
        // Verbose, for the line that says each input was opened; a folder is not played whole.
        arguments = {"--ignore-config", "--play-and-exit",  "--no-audio",
                     "--no-video",      "--recursive=none", "-vv",
                     playlist};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_dir.path());
        process.setProcessEnvironment(environment);
        if (geteuid() == 0) {
            process.setChildProcessModifier([] {
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(127);
            });
        }
    }
    process.setProgram(QStandardPaths::findExecutable(player));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        QTest::qFail(qPrintable(player + " did not finish in 30 s"), __FILE__, __LINE__);
        return {};
    }
    m_output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    const QString &output = m_output;
    QStringList files;
    if (player == u"mpv") {
        static const QRegularExpression line(QStringLiteral("^OPENED\t(.*)$"),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(output); it.hasNext();)
            files.append(QFileInfo(it.next().captured(1)).canonicalFilePath());
    } else {
        // What it opened besides the playlist, a folder as well; and what it tried but could
        // not open, marked so.
        static const QRegularExpression line(
            QStringLiteral("`(file://[^']*)' successfully opened|cannot open file (.*) \\("));
        for (auto it = line.globalMatch(output); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.hasCaptured(2)) {
                files.append("not opened: " + match.captured(2));
                continue;
            }
            const QString path = QUrl::fromEncoded(match.captured(1).toUtf8()).toLocalFile();
            if (QFileInfo(path) != QFileInfo(playlist))
                files.append(QFileInfo(path).canonicalFilePath());
        }
    }
    files.sort();
    return files;
}

QTEST_GUILESS_MAIN(TestPlayers)
#include "tst_players.moc"
