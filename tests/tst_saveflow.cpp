#include "mainwindowtest.h"
#include "savedialog.h"
#include "testlistings.h"

#ifdef Q_OS_UNIX
#include "testprocess.h"
#endif

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>

#include <cstdio>
#include <optional>

Q_DECLARE_METATYPE(SaveDialog::Kind)

using TestListings::listed;

// The save from Execute to the file: the names typed into the dialog (answered through its seam,
// as every dialog's answer is read), the dialog coming back where the user left it after each
// refusal another name mends, and what screen-reader users are told of how it ended.
class TestSaveFlow : public MainWindowTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void namesTyped_data();
    void namesTyped();
    void eachEndIsAnnounced_data();
    void eachEndIsAnnounced();
    void portableTypes_data();
    void portableTypes();
    void dialogChoice_data();
    void dialogChoice();
    void platformThemeGivesItsDialog();

private:
    // The chosen file's line, as the playlist holds it.
    QByteArray line() const { return nativePath("a.mp3").toUtf8(); }
    // Each showing of the dialog as "folder|name", the folder relative to the test's own.
    QStringList shownRelative() const;
};

void TestSaveFlow::init()
{
    QVERIFY(openMainWindow({"a.mp3", "old.m3u", "old2.m3u", "rock/"}));
    file1()->setPath(QDir::toNativeSeparators(m_dir->path()));
    QVERIFY(listed(*file1()));
    m_form->builder().addChosenFile(QDir::toNativeSeparators(m_dir->path()),
                                    QStringLiteral("a.mp3"));
}

void TestSaveFlow::cleanup()
{
    closeMainWindow();
}

QStringList TestSaveFlow::shownRelative() const
{
    QStringList shown;
    for (const SaveDialog::Shown &showing : SaveDialog::shown()) {
        shown.append(
            QDir(m_dir->path()).relativeFilePath(QDir::fromNativeSeparators(showing.folder)) +
            u'|' + showing.name);
    }
    return shown;
}

void TestSaveFlow::namesTyped_data()
{
    // Each answer is a name typed into the dialog ("<cancel>": Cancel), each box answer the
    // button pressed in the next message or question, in order. The folder shown first is the
    // test's own, which holds a.mp3, old.m3u, old2.m3u and the folder rock.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("written"); // the file written, or none
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("told"); // words of the last box, or none

    QTest::newRow("a trailing blank")
        << QStringList{"sp.m3u "} << QStringList{} << "sp.m3u" << QStringList{".|"} << "";
    QTest::newRow("a trailing full stop")
        << QStringList{"dotted."} << QStringList{} << "dotted.m3u" << QStringList{".|"} << "";
    QTest::newRow("another extension")
        << QStringList{"Party.mp3"} << QStringList{} << "Party.mp3.m3u" << QStringList{".|"} << "";
    QTest::newRow("a blank name") << QStringList{"   ", "x"} << QStringList{} << "x.m3u"
                                  << QStringList{".|", ".|   "} << "";
    QTest::newRow("a folder that is not there")
        << QStringList{"nosuch/", "x"} << QStringList{"Ok"} << "x.m3u"
        << QStringList{".|", ".|nosuch/"} << "غير موجود";
    QTest::newRow("a folder, with /") << QStringList{"rock/", "x"} << QStringList{} << "rock/x.m3u"
                                      << QStringList{".|", "rock|"} << "";
    QTest::newRow("a folder, with \\") << QStringList{"rock\\", "x"} << QStringList{}
                                       << "rock/x.m3u" << QStringList{".|", "rock|"} << "";
    QTest::newRow("a folder's name") << QStringList{"rock", "x"} << QStringList{} << "rock/x.m3u"
                                     << QStringList{".|", "rock|"} << "";
    QTest::newRow("a pattern") << QStringList{"*.mp3", "x"} << QStringList{"Ok"} << "x.m3u"
                               << QStringList{".|", ".|*.mp3"} << "ليس اسم ملف";
    QTest::newRow("a file in a folder that is not there")
        << QStringList{"gone/x", "x"} << QStringList{"Ok"} << "x.m3u"
        << QStringList{".|", ".|gone/x"} << "غير موجود";
    QTest::newRow("a name too long")
        << QStringList{QString(300, u'n'), "x"} << QStringList{"Ok"} << "x.m3u"
        << QStringList{".|", ".|" + QString(300, u'n')} << "أطول";
    QTest::newRow("No, then another name") << QStringList{"old", "fresh"} << QStringList{"No"}
                                           << "fresh.m3u" << QStringList{".|", ".|old"} << "old";
    QTest::newRow("No, then another that is there, then Yes")
        << QStringList{"old", "old2"} << QStringList{"No", "Yes"} << "old2.m3u"
        << QStringList{".|", ".|old"} << "old2";
    QTest::newRow("No, then Cancel") << QStringList{"old", "<cancel>"} << QStringList{"No"} << ""
                                     << QStringList{".|", ".|old"} << "old";
    QTest::newRow("Cancel") << QStringList{"<cancel>"} << QStringList{} << "" << QStringList{".|"}
                            << "";
}

// Names typed, as Windows reads them, and the dialog kept after each refusal another name mends:
// on the same folder with the same name, after the message.
void TestSaveFlow::namesTyped()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, boxes);
    QFETCH(QString, written);
    QFETCH(QStringList, shown);
    QFETCH(QString, told);

    SaveDialog::setNextFileName(std::nullopt);
    for (const QString &answer : answers)
        SaveDialog::addNextFileName(answer == QLatin1String("<cancel>") ? QString() : answer);
    for (const QString &box : boxes) {
        Messages::setNextAnswer(box == QLatin1String("Yes")  ? QMessageBox::Yes
                                : box == QLatin1String("No") ? QMessageBox::No
                                                             : QMessageBox::Ok);
    }
    const int before = Messages::count();
    const QStringList filesBefore = QDir(m_dir->path()).entryList(QDir::Files);
    QVERIFY(execute());

    QCOMPARE(shownRelative(), shown);
    QCOMPARE(Messages::count() - before, int(boxes.size()));
    if (!told.isEmpty())
        QVERIFY2(Messages::lastText().contains(told), qPrintable(Messages::lastText()));
    QStringList filesAfter = QDir(m_dir->path()).entryList(QDir::Files);
    if (!written.isEmpty()) {
        QCOMPARE(TestFiles::readAll(m_dir->filePath(written)), line());
        if (!filesBefore.contains(written))
            filesAfter.removeOne(written);
    }
    // Nothing else is written, and the file a No kept is as it was.
    QCOMPARE(filesAfter, filesBefore);
    if (written != QLatin1String("old.m3u"))
        QCOMPARE(TestFiles::readAll(m_dir->filePath("old.m3u")), QByteArray());
}

void TestSaveFlow::eachEndIsAnnounced_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("announced"); // the beginnings of what was said, in order
    QTest::newRow("saved") << "saved" << QStringList{"حُفظت قائمة التشغيل في «"};
    QTest::newRow("replaced") << "replaced" << QStringList{"حُفظت قائمة التشغيل في «"};
    QTest::newRow("cancelled") << "cancelled" << QStringList{"أُلغي حفظ قائمة التشغيل."};
    QTest::newRow("refused") << "refused" << QStringList{"لم تُحفظ قائمة التشغيل."};
    QTest::newRow("failed where another name may do, then cancelled")
        << "failed elsewhere"
        << QStringList{"لم تُحفظ قائمة التشغيل في «", "أُلغي حفظ قائمة التشغيل."};
#ifdef Q_OS_UNIX
    QTest::newRow("failed while writing") << "failed" << QStringList{"لم تُحفظ قائمة التشغيل في «"};
#endif
}

// Each way a save ends is told to screen-reader users in words of its own; a failure is never
// told as saved.
void TestSaveFlow::eachEndIsAnnounced()
{
    QFETCH(QString, how);
    QFETCH(QStringList, announced);
    QSignalSpy said(m_form.get(), &Form1::saveAnnounced);
    const QString target = how == QLatin1String("replaced") ? QStringLiteral("old") : "list";
    if (how == QLatin1String("refused")) {
        // The line cannot be written in the code page, and No to saving it as UTF-8.
        m_form->setPlaylistEncoding("windows-1256");
        m_form->builder().addChosenFile(QDir::toNativeSeparators(m_dir->path()),
                                        QStringLiteral("日本.mp3"));
        Messages::setNextAnswer(QMessageBox::No);
    } else if (how == QLatin1String("cancelled")) {
        SaveDialog::setNextFileName(QString());
    } else if (how == QLatin1String("failed elsewhere")) {
        SaveDialog::setNextFileName(QStringLiteral("gone/list"));
        SaveDialog::addNextFileName(QString());
        Messages::setNextAnswer(QMessageBox::Ok);
    } else {
        SaveDialog::setNextFileName(target);
        Messages::setNextAnswer(QMessageBox::Yes); // replace, when asked
    }
#ifdef Q_OS_UNIX
    std::optional<TestProcess::FileSizeLimit> full;
    if (how == QLatin1String("failed")) {
        full.emplace(4); // the disk fills up once four bytes are written
        QVERIFY(full->isSet());
        Messages::setNextAnswer(QMessageBox::Ok);
    }
#endif
    QVERIFY(execute());
#ifdef Q_OS_UNIX
    full.reset();
#endif
    QStringList texts;
    for (const QList<QVariant> &signal : std::as_const(said))
        texts.append(signal.value(0).toString());
    QCOMPARE(texts.size(), announced.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        QVERIFY2(texts[i].startsWith(announced[i]), qPrintable(texts.join(u'\n')));
    const bool replaced = how == QLatin1String("replaced");
    if (how == QLatin1String("saved") || replaced) {
        QCOMPARE(texts.constLast().contains(QStringLiteral("مكان الملف الذي كان")), replaced);
        QCOMPARE(TestFiles::readAll(m_dir->filePath(target + ".m3u")), line());
    }
}

void TestSaveFlow::portableTypes_data()
{
    // The playlist is saved in Music/Playlists (typed as "Music/Playlists/NAME"), with the type
    // of `typeIndex`. Its lines: a file of Music/Album (full path), a file elsewhere (full
    // path: only the root in common), #1.mp3 beside the playlist (which needs "./") and b.mp3
    // (names only). <dir> is the test's folder.
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("toldKept");
    const QString full =
        QStringLiteral("<dir>/Music/Album/أغنية "
                       "01.mp3\r\n<elsewhere>/x.mp3\r\n<dir>/Music/Playlists/#1.mp3\r\nb.mp3");
    const QString portable =
        QStringLiteral("../Album/أغنية 01.mp3\r\n<elsewhere>/x.mp3\r\n./#1.mp3\r\nb.mp3");
    QTest::newRow("the first type, today's lines") << 0 << "list"
                                                   << "list.m3u" << full << false;
    QTest::newRow("UTF-8") << 1 << "list"
                           << "list.m3u8" << full << false;
    QTest::newRow("portable") << 2 << "list"
                              << "list.m3u" << portable << true;
    QTest::newRow("portable UTF-8") << 3 << "list"
                                    << "list.m3u8" << portable << true;
    QTest::newRow("portable, a name typed with .m3u8") << 2 << "list.m3u8"
                                                       << "list.m3u8" << portable << true;
    QTest::newRow("the first type, a name typed with .m3u8") << 0 << "list.M3U8"
                                                             << "list.M3U8" << full << false;
}

// The four types write their lines as the table says, and the dialog opens on the first:
// a user who picks no portable type gets the lines as they always were.
void TestSaveFlow::portableTypes()
{
    QFETCH(int, typeIndex);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, lines);
    QFETCH(bool, toldKept);
    // A folder with only the root in common with the test's: on Windows on another drive.
#ifdef Q_OS_WIN
    const QString elsewhere = QStringLiteral("Q:/srv");
#else
    const QString elsewhere = QStringLiteral("/srv");
#endif
    QVERIFY(QDir(m_dir->path()).mkpath("Music/Playlists"));
    QVERIFY(QDir(m_dir->path()).mkpath("Music/Album"));
    m_form->builder().clearAll();
    m_form->builder().addChosenFile(nativePath("Music/Album"), QStringLiteral("أغنية 01.mp3"));
    m_form->builder().addChosenFile(QDir::toNativeSeparators(elsewhere), QStringLiteral("x.mp3"));
    m_form->builder().addChosenFile(nativePath("Music/Playlists"), QStringLiteral("#1.mp3"));
    m_form->builder().setPathMode(false);
    m_form->builder().addChosenFile(nativePath("Music/Album"), QStringLiteral("b.mp3"));
    SaveDialog::setNextFileName(QStringLiteral("Music/Playlists/") + typed, typeIndex);
    QSignalSpy said(m_form.get(), &Form1::saveAnnounced);
    const int boxes = Messages::count();
    if (toldKept)
        Messages::setNextAnswer(QMessageBox::Ok);
    QVERIFY(execute());

    QCOMPARE(SaveDialog::shown().value(0).typeIndex, 0);
    QString expected = lines;
    expected.replace(QLatin1String("<dir>"), m_dir->path());
    expected.replace(QLatin1String("<elsewhere>"), elsewhere);
    expected = QDir::toNativeSeparators(expected);
    QCOMPARE(QString::fromUtf8(TestFiles::readAll(m_dir->filePath("Music/Playlists/" + written))),
             expected);
    const QString kept = QStringLiteral("بقي سطر واحد بمساره الكامل لأن ملفه على قرص آخر.");
    QCOMPARE(Messages::count() - boxes, toldKept ? 1 : 0);
    QCOMPARE(said.value(0).value(0).toString().contains(kept), toldKept);
    if (toldKept)
        QVERIFY(Messages::lastText().contains(kept));
}

void TestSaveFlow::dialogChoice_data()
{
    QTest::addColumn<bool>("platformOffers");
    QTest::addColumn<bool>("ownAsked");
    QTest::addColumn<SaveDialog::Kind>("kind");
    QTest::newRow("the platform offers one") << true << false << SaveDialog::Kind::Platform;
    QTest::newRow("Korvela's own asked for") << true << true << SaveDialog::Kind::Own;
    QTest::newRow("the platform has none") << false << false << SaveDialog::Kind::Own;
    QTest::newRow("none, and the own asked for") << false << true << SaveDialog::Kind::Own;
}

void TestSaveFlow::dialogChoice()
{
    QFETCH(bool, platformOffers);
    QFETCH(bool, ownAsked);
    QFETCH(SaveDialog::Kind, kind);
    QCOMPARE(SaveDialog::choose(platformOffers, ownAsked), kind);
}

// Run as a program of its own: with Qt's GTK platform theme the platform's dialog is chosen,
// unless Korvela's own is asked for; without a theme that offers one, Korvela's own.
void TestSaveFlow::platformThemeGivesItsDialog()
{
#ifndef Q_OS_LINUX
    QSKIP("Qt's platform themes of Linux desktops");
#else
    const auto kindIn = [](const QStringList &environment) {
        QProcess child;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.remove(QStringLiteral("KORVELA_OWN_SAVE_DIALOG"));
        for (const QString &variable : environment)
            variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        // Qt's GTK theme needs a display: an X server of its own.
        variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(variables);
        child.start(QStringLiteral("xvfb-run"),
                    {QStringLiteral("-a"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--kind")});
        if (!child.waitForFinished(20000)) {
            child.kill();
            child.waitForFinished();
            return QStringLiteral("did not end");
        }
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    };
    QCOMPARE(kindIn({"QT_QPA_PLATFORMTHEME=gtk3"}), QStringLiteral("platform"));
    QCOMPARE(kindIn({"QT_QPA_PLATFORMTHEME=gtk3", "KORVELA_OWN_SAVE_DIALOG=1"}),
             QStringLiteral("own"));
    QCOMPARE(kindIn({"QT_QPA_PLATFORMTHEME="}), QStringLiteral("own"));
#endif
}

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--kind") == 0) {
        QApplication app(argc, argv);
        std::puts(SaveDialog::kind() == SaveDialog::Kind::Platform ? "platform" : "own");
        return 0;
    }
    QApplication app(argc, argv);
    TestSaveFlow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_saveflow.moc"
