/*
 * Drives the real main window through choosing files and saving, under conditions that go wrong:
 * failing disks, vanished files and folders, odd names and odd filter text. Dialogs are scripted:
 * a test queues the file name for SaveDialog and the answers for Messages, calls execute(), then
 * reads the message count and the last text. The order matters, since the queued values must be in
 * place before the action that uses them. Results are checked from outside, by the bytes of the
 * saved playlist, the files left in the folder and the builder's selection. Tests that mount
 * volumes skip themselves where that is not possible.
 */
#include "appsetup.h"
#include "filelistbox.h"
#include "form1.h"
#include "mainwindowtest.h"
#include "messages.h"
#include "savedialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "testfiles.h"
#include "testlistings.h"
#include "testmessages.h"
#include "testplaylist.h"
#include "testprocess.h"

#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

using TestListings::listed;
using TestListings::settled;

// What the main window does with faults while saving, odd names on disk and any text in the
// extension box: a clear message, nothing lost, no wrong line, no crash.
class TestReliability : public MainWindowTest
{
    Q_OBJECT

public:
    // The ways in which saveFaults() makes a save fail. Q_ENUM registers the type with the
    // meta-object system.
    enum class Fault { FolderGone, TargetIsFolder, NameTooLong, DiskFull };
    Q_ENUM(Fault)

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveFaults_data();
    void saveFaults();
    void fileSizeLimitFailsOnlyTheSave();
    void oddNamesOnDisk_data();
    void oddNamesOnDisk();
    void filesThatVanishWhileShownAreRefused();
    void folderDeeperThanTheOldPathLimit();
    void hugeFolder();
    void fullSmallFileSystem();
    void readOnlyFileSystem();
    void volumeThatGoesAway();
    void anyTextInTheExtensionBox_data();
    void anyTextInTheExtensionBox();

private:
    void click(const char *name) { button(name)->click(); }
    // The folder in native form: tests append QDir::separator() and a name to it to get the full
    // line they expect.
    QString music() const { return nativePath("music"); }
};

// Runs once, before the first test. The setup also lets a process outlive SIGXFSZ, which
// fileSizeLimitFailsOnlyTheSave() relies on when it applies the setup again in its child process.
void TestReliability::initTestCase()
{
    AppSetup::apply(*qApp);
}

// Runs before each test and each data row, so none sees the files or the selection of another. If
// the check fails, Qt Test does not run the test function.
void TestReliability::init()
{
    QVERIFY(openMainWindow({"music/", "out/"}));
}

void TestReliability::cleanup()
{
    closeMainWindow();
}

// The reason is a fragment of the Arabic message, not the whole of it. The path is checked
// separately, as it changes with the temporary folder.
void TestReliability::saveFaults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder removed after the dialog closed") << Fault::FolderGone << "غير موجود";
    QTest::newRow("target is a folder") << Fault::TargetIsFolder << "اسم مجلد";
    QTest::newRow("name too long for the file system") << Fault::NameTooLong << "أطول";
    QTest::newRow("full disk") << Fault::DiskFull << "ممتلئ";
}

// Sets up one fault, runs a save that has to fail, and checks the message, the selection and the
// folder. A second save then shows that the failure left no lasting state in the window.
void TestReliability::saveFaults()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);

    m_form->builder().addAllFiles(QDir::toNativeSeparators("/music"), {"a.mp3", "b.mp3"});
    const QStringList linesBefore = TestPlaylist::lines(m_form->builder().selection());
    // Chosen without an extension: the save is expected to add ".m3u", so the target below is the
    // name with it.
    QString chosen = m_dir->filePath("out/list");
    QByteArray earlier("earlier playlist");
    switch (fault) {
    case Fault::FolderGone:
        chosen = m_dir->filePath("gone/list");
        break;
    case Fault::TargetIsFolder:
        // A folder now holds the very name that the playlist file would take.
        QVERIFY(QDir(m_dir->path()).mkpath("out/list.m3u"));
        break;
    case Fault::NameTooLong:
        // With ".m3u" the name is 304 characters long, beyond the 255 that common file systems
        // allow.
        chosen = m_dir->filePath("out/" + QString(300, u'x'));
        break;
    case Fault::DiskFull:
        // The earlier file makes the save ask before replacing it, and later shows that a failed
        // save leaves the old content whole. It has to be written before the size limit is set.
        QVERIFY(TestFiles::writeFile(chosen + ".m3u", earlier));
        break;
    }
    const QString target = QDir::toNativeSeparators(chosen + ".m3u");

#ifdef Q_OS_UNIX
    // A limit on the size of the files this process writes stands in for a full disk.
    std::optional<TestProcess::FileSizeLimit> full;
    // The playlist takes 26 bytes on Unix, two lines of 12 and a line break of 2, so it cannot fit
    // within this limit.
    if (fault == Fault::DiskFull)
        full.emplace(4);
#else
    if (fault == Fault::DiskFull)
        QSKIP("needs a file size limit");
#endif
    SaveDialog::setNextFileName(chosen);
    // Yes to replacing the earlier file; the box that tells of the failure is answered the same.
    Messages::setNextAnswer(QMessageBox::Yes);
    Messages::setNextAnswer(QMessageBox::Ok);
    // The counter is not reset between saves, so the test works with the difference.
    const int boxes = Messages::count();
    QVERIFY(execute());
    const int asked = Messages::count() - boxes;
#ifdef Q_OS_UNIX
    // Lifted before the checks, because the second save has to write its 26 bytes and would fail
    // under the limit as well.
    full.reset();
#endif

    // A full disk brings the question about replacing and then the failure. The other faults bring
    // the failure alone.
    QCOMPARE(asked, fault == Fault::DiskFull ? 2 : 1);
    // Where one box was shown, one of the two queued answers is left over. It must not answer a
    // box of the next save.
    Messages::clearAnswers();
    const QString message = Messages::lastText();
    QVERIFY2(message.contains(TestMessages::isolated(target)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The reason is given in Arabic, not in the system's English words.
    QVERIFY2(TestMessages::speaksOnlyArabic(message), qPrintable(message));
    QCOMPARE(TestPlaylist::lines(m_form->builder().selection()), linesBefore);
    if (fault == Fault::DiskFull)
        QCOMPARE(TestFiles::readAll(target), earlier);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show.
    // The folder "list.m3u" of the TargetIsFolder case does not appear, since only files are asked
    // for.
    QCOMPARE(QDir(m_dir->filePath("out")).entryList(QDir::Files | QDir::Hidden),
             fault == Fault::DiskFull ? QStringList{"list.m3u"} : QStringList{});

    // The window goes on working: the next save succeeds.
    QVERIFY(m_form->isEnabled());
    SaveDialog::setNextFileName(m_dir->filePath("out/second"));
    QVERIFY(execute());
    // Lines are parted by CR LF on every platform, and none follows the last line.
    QCOMPARE(TestFiles::readAll(m_dir->filePath("out/second.m3u")),
             QDir::toNativeSeparators("/music/a.mp3\r\n/music/b.mp3").toUtf8());
}

// A limit on the size of the files the program writes (ulimit -f, a quota enforced so) fails the
// save with its message; it does not end the program. Tried in a child process that begins with
// the signal's default action and sets up as the program's start does, since this test process
// ignores the signal.
void TestReliability::fileSizeLimitFailsOnlyTheSave()
{
#ifdef Q_OS_UNIX
    m_form->builder().addAllFiles(QDir::toNativeSeparators("/music"), {"a.mp3", "b.mp3"});
    const QString chosen = m_dir->filePath("out/list");
    // The child reports in text: an empty string means success, anything else says what went
    // wrong. QVERIFY does not fit in here, as it returns without a value on failure.
    const QString failure = TestProcess::inChildProcess([&]() -> QString {
        const TestProcess::FileSizeLimit limit{4};
        if (!limit.isSet())
            return "no file size limit";
        // The default action comes first and the setup second. The other way round would undo what
        // the setup does about the signal, and the write would end the child.
        std::signal(SIGXFSZ, SIG_DFL);
        AppSetup::apply(*qApp);
        SaveDialog::setNextFileName(chosen);
        // One answer is enough: no earlier "list.m3u" exists, so the save has nothing to ask about
        // and shows the failure alone.
        Messages::setNextAnswer(QMessageBox::Ok);
        const int boxes = Messages::count();
        if (!execute())
            return "the save did not end";
        const QString message = Messages::lastText();
        if (Messages::count() != boxes + 1 || !message.contains("ممتلئ") || !m_form->isVisible())
            return "the failed save was not told: " + message;
        return {};
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Checked in the parent, on the disk that both share: the child's failed save left no file,
    // hidden ones included.
    QCOMPARE(QDir(m_dir->filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList{});
#else
    QSKIP("needs a file size limit");
#endif
}

// Gives each name with the line expected when names alone are written. The lines use "/", which
// the test turns into the native separator.
void TestReliability::oddNamesOnDisk_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bareLine");
    QTest::newRow("arabic") << "أغنية جميلة.mp3"
                            << "أغنية جميلة.mp3";
    QTest::newRow("emoji") << "😀 song.mp3"
                           << "😀 song.mp3";
    QTest::newRow("leading blank") << " intro.mp3"
                                   << "./ intro.mp3";
#ifdef Q_OS_WIN
    // Windows takes no "*", "?" or ":" in a name.
    QTest::newRow("pattern signs") << "a;b[c].mp3"
                                   << "./a;b[c].mp3";
#else
    QTest::newRow("colon") << "Intro:Part1.mp3"
                           << "./Intro:Part1.mp3";
    QTest::newRow("pattern signs") << "a;b*c?.mp3"
                                   << "./a;b*c?.mp3";
    // The bytes of a UTF-8 byte-order mark begin the name, and are part of it: names are bytes
    // here (the ANSI code pages of Windows have no such character to write).
    QTest::newRow("byte-order mark")
        << QChar(0xFEFF) + QString("song.mp3") << QString("./") + QChar(0xFEFF) + "song.mp3";
    QTest::newRow("only a byte-order mark")
        << QString(QChar(0xFEFF)) << "./" + QString(QChar(0xFEFF));
#endif
    QTest::newRow("comment sign") << "#1.mp3"
                                  << "./#1.mp3";
    // 251 letters and ".mp3" make 255, the longest name that common file systems take.
    QTest::newRow("255 bytes") << QString(251, u'n') + ".mp3" << QString(251, u'n') + ".mp3";
    // The letter U+0645 takes two bytes in UTF-8, so the name has 125 * 2 + 4 = 254 bytes. One
    // letter more would make 256, over the limit of 255.
    QTest::newRow("254 bytes of arabic")
        << QString(125, QChar(0x0645)) + ".mp3" << QString(125, QChar(0x0645)) + ".mp3";
}

void TestReliability::oddNamesOnDisk()
{
    QFETCH(QString, name);
    QFETCH(QString, bareLine);
    QVERIFY(TestFiles::writeFile(m_dir->filePath("music/" + name)));
    file1()->setPath(music());
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->ListCount(), 1);
    QCOMPARE(file1()->List(0), name);

    // The same file is added twice, first with its full path and then, after the click on optB, by
    // its name alone. The saved playlist therefore holds both forms, one under the other.
    QVERIFY(selectAll());
    m_form->findChild<QRadioButton *>("optB")->click();
    QVERIFY(selectAll());
    SaveDialog::setNextFileName(m_dir->filePath("out/list"));
    QVERIFY(execute());
    const QString fullLine = music() + QDir::separator() + name;
    QCOMPARE(TestFiles::readAll(m_dir->filePath("out/list.m3u")),
             (fullLine + "\r\n" + QDir::toNativeSeparators(bareLine)).toUtf8());
    // Each line names the file.
    QVERIFY(QFileInfo::exists(fullLine));
    // A bare line carries no folder, so it is resolved from the music folder. "./#1.mp3" has to
    // lead to the same file as "#1.mp3".
    QVERIFY(QFileInfo::exists(QDir(music()).filePath(bareLine)));
}

// Files deleted while their folder is shown are not chosen: a double-click (or Enter) names
// the file, Select all tells how many in one message and adds the rest, and a folder that is
// gone is said once. What was chosen before stays chosen and is saved.
void TestReliability::filesThatVanishWhileShownAreRefused()
{
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
        QVERIFY(TestFiles::writeFile(m_dir->filePath(QString("music/") + name)));
    file1()->setPath(music());
    QVERIFY(listed(*file1()));
    const QString folder = TestMessages::isolated(music());
    const QString a = music() + QDir::separator() + "a.mp3";

    QVERIFY(QFile::remove(m_dir->filePath("music/b.mp3")));
    QVERIFY(QFile::remove(m_dir->filePath("music/c.mp3")));
    const int boxes = Messages::count();
    // One answer for each message the test expects: some files gone, one file gone, folder gone.
    for (int i = 0; i < 3; ++i)
        Messages::setNextAnswer(QMessageBox::Ok);
    QVERIFY(selectAll());
    // The list still shows three rows, but b.mp3 and c.mp3 are no longer on disk: one file is
    // added and the message counts 2.
    QCOMPARE(TestPlaylist::lines(m_form->builder().selection()), QStringList{a});
    QCOMPARE(Messages::count(), boxes + 1);
    QCOMPARE(Messages::lastText(),
             QString("لم تُضف ملفات لم تعد موجودة في المجلد «%1»: عددها 2.").arg(folder));

    QVERIFY(QFile::remove(m_dir->filePath("music/a.mp3")));
    // The spy has to exist before the key is pressed, or a signal sent at once would be missed.
    QSignalSpy chosen(m_form.get(), &Form1::filesChosen);
    file1()->setFocus();
    // Row 0 is a.mp3, which the list still shows although the file has just been deleted.
    file1()->setListIndex(0);
    QTest::keyClick(file1(), Qt::Key_Return);
    QVERIFY(chosen.wait());
    // Delivers events still queued after the signal, so that the message has been shown before the
    // count is read.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(Messages::count(), boxes + 2);
    QCOMPARE(Messages::lastText(), QString("لم يُضف الملف «%1»: لم يعد موجوداً في المجلد «%2».")
                                       .arg(TestMessages::isolated("a.mp3"), folder));

    QVERIFY(QDir(music()).removeRecursively());
    // Two tries, one message: the count below rises by one, so the second try on the same missing
    // folder stays silent.
    QVERIFY(selectAll());
    QVERIFY(selectAll());
    QCOMPARE(Messages::count(), boxes + 3);
    QCOMPARE(Messages::lastText(),
             QString("المجلد «%1» لم يعد موجوداً، فلم يُضف منه شيء.").arg(folder));
    QCOMPARE(TestPlaylist::lines(m_form->builder().selection()), QStringList{a});

    SaveDialog::setNextFileName(m_dir->filePath("out/list"));
    QVERIFY(execute()); // saves, then reads the vanished folder again
    QCOMPARE(TestFiles::readAll(m_dir->filePath("out/list.m3u")), a.toUtf8());
    QVERIFY(settled(*file1()));
    // The path is kept although the folder is gone; the window does not jump to another one.
    QCOMPARE(file1()->Path(), music());
    QVERIFY(m_form->isEnabled());
}

// Paths longer than the 260 characters that older Windows programs were held to.
void TestReliability::folderDeeperThanTheOldPathLimit()
{
    // Each level adds 56 characters: a slash, 50 letters, a blank and a four-letter Arabic word.
    // Five levels and "music" make 285, and the path of the temporary folder comes on top.
    QString relative = QStringLiteral("music");
    for (int level = 0; level < 5; ++level)
        relative += QStringLiteral("/%1 مجلد").arg(QString(50, QChar(u'a' + level)));
    QVERIFY(QDir(m_dir->path()).mkpath(relative));
    const QString deep = QDir::toNativeSeparators(m_dir->filePath(relative));
    QVERIFY(deep.size() > 300);
    QVERIFY(TestFiles::writeFile(m_dir->filePath(relative + "/a.mp3")));
    file1()->setPath(deep);
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->ListCount(), 1);

    QVERIFY(selectAll());
    SaveDialog::setNextFileName(m_dir->filePath(relative + "/list"));
    QVERIFY(execute());
    QCOMPARE(TestFiles::readAll(m_dir->filePath(relative + "/list.m3u")),
             (deep + QDir::separator() + "a.mp3").toUtf8());
}

void TestReliability::hugeFolder()
{
    if (TestFiles::underWine())
        QSKIP("Wine looks through the whole folder for each new file: the fixture takes minutes");
    // A hundred files more than the list takes, so the cut has to happen.
    const int total = ListBox::maxCount + 100;
    for (int i = 0; i < total; ++i)
        QVERIFY(TestFiles::writeFile(
            m_dir->filePath(QString("music/%1.mp3").arg(i, 6, 10, QChar(u'0')))));
    // The cut is told, naming the folder and both counts.
    Messages::setNextAnswer(QMessageBox::Ok);
    file1()->setPath(music());
    // Counted after setPath() has returned: the message about the cut is expected later, while the
    // folder is being read.
    const int boxes = Messages::count();
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->ListCount(), ListBox::maxCount);
    // Polls while events are processed, as the message need not be there at the moment the list is
    // complete.
    QTRY_COMPARE(Messages::count(), boxes + 1);
    for (const QString &part :
         {music(), QString::number(total), QString::number(ListBox::maxCount)})
        QVERIFY2(Messages::lastText().contains(part), qPrintable(Messages::lastText()));

    QVERIFY(selectAll());
    QCOMPARE(m_form->builder().selection().count(), ListBox::maxCount);
    // Another select all would pass the limit: refused whole, with a message.
    Messages::setNextAnswer(QMessageBox::Ok);
    QVERIFY(selectAll());
    QCOMPARE(m_form->builder().selection().count(), ListBox::maxCount);
    QTRY_COMPARE(Messages::count(), boxes + 2);
    QVERIFY(Messages::lastText().contains("32767"));
}

// Fills a small mounted volume to the end, so that the failure comes from the file system itself
// and not from a limit on the process as in saveFaults().
void TestReliability::fullSmallFileSystem()
{
#ifdef Q_OS_LINUX
    const QString where = m_dir->filePath("volume");
    QVERIFY(QDir().mkpath(where));
    TestProcess::SmallVolume volume(where);
    if (!volume.isMounted())
        QSKIP("mounting a file system needs root");
    const QString target = where + "/list.m3u";
    QVERIFY(TestFiles::writeFile(target, "earlier playlist"));
    // Fill the rest of the volume.
    QFile filler(where + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    // Flushed after each block, because QFile buffers writes and the lack of room may show only
    // when the data reaches the system. The first failing write or flush ends the loop.
    while (filler.write(QByteArray(4096, 'f')) > 0 && filler.flush()) {
    }
    filler.close();

    QStringList names;
    // 2000 lines come to about 45 kB, so they cannot slip into a scrap of room left beside the
    // filler.
    for (int i = 0; i < 2000; ++i)
        names.append(QString("track %1.mp3").arg(i));
    m_form->builder().addAllFiles("/music", names);
    SaveDialog::setNextFileName(where + "/list");
    Messages::setNextAnswer(QMessageBox::Yes);
    Messages::setNextAnswer(QMessageBox::Ok);
    QVERIFY(execute());
    QVERIFY2(Messages::lastText().contains("ممتلئ"), qPrintable(Messages::lastText()));
    QCOMPARE(TestFiles::readAll(target), QByteArray("earlier playlist"));
    // entryList() sorts by name. No third entry means that the failed save cleaned up after
    // itself.
    QCOMPARE(QDir(where).entryList(QDir::Files | QDir::Hidden),
             QStringList({"filler", "list.m3u"}));
#else
    QSKIP("needs Linux mounts");
#endif
}

void TestReliability::readOnlyFileSystem()
{
#ifdef Q_OS_LINUX
    const QString where = m_dir->filePath("disc");
    QVERIFY(QDir().mkpath(where));
    TestProcess::SmallVolume volume(where);
    if (!volume.isMounted())
        QSKIP("mounting a file system needs root");
    const QString target = where + "/list.m3u";
    // Has to be written before the volume becomes read-only.
    QVERIFY(TestFiles::writeFile(target, "earlier playlist"));
    QVERIFY(volume.makeReadOnly());

    m_form->builder().addAllFiles("/music", {"a.mp3"});
    // One round replaces an existing file, the other would create a new one. Both have to fail
    // with the same reason.
    for (const QString &chosen : {target, where + "/new"}) {
        SaveDialog::setNextFileName(chosen);
        Messages::setNextAnswer(QMessageBox::Yes);
        Messages::setNextAnswer(QMessageBox::Ok);
        QVERIFY(execute());
        // A round may need fewer answers than were queued, so the rest is dropped before the next
        // one.
        Messages::clearAnswers();
        const QString message = Messages::lastText();
        QVERIFY2(message.contains("للقراءة فقط"), qPrintable(message));
        QVERIFY2(TestMessages::speaksOnlyArabic(message), qPrintable(message));
    }
    QCOMPARE(TestFiles::readAll(target), QByteArray("earlier playlist"));
#else
    QSKIP("needs Linux mounts");
#endif
}

void TestReliability::volumeThatGoesAway()
{
#ifdef Q_OS_LINUX
    const QString where = m_dir->filePath("stick");
    QVERIFY(QDir().mkpath(where));
    TestProcess::SmallVolume volume(where);
    if (!volume.isMounted())
        QSKIP("mounting a file system needs root");
    QVERIFY(TestFiles::writeFile(where + "/a.mp3"));
    QVERIFY(TestFiles::writeFile(where + "/b.mp3"));
    file1()->setPath(where);
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->ListCount(), 2);
    QVERIFY(selectAll());

    // Unmounting leaves the mount point behind as an empty folder. The path is therefore still
    // valid and the refreshed list has no rows, rather than an error.
    volume.unmount();
    // What was chosen stays chosen; the list shows what the folder holds now.
    file1()->Refresh();
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->ListCount(), 0);
    QCOMPARE(m_form->builder().selection().count(), 2);
    SaveDialog::setNextFileName(m_dir->filePath("out/list"));
    // The save writes the chosen lines although their files can no longer be reached.
    QVERIFY(execute());
    QCOMPARE(TestFiles::readAll(m_dir->filePath("out/list.m3u")),
             (where + "/a.mp3\r\n" + where + "/b.mp3").toUtf8());
#else
    QSKIP("needs Linux mounts");
#endif
}

// Each text is put after "*." to form the pattern, and the second column holds the rows it should
// leave, in list order.
void TestReliability::anyTextInTheExtensionBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("very long") << QString(5000, u'm') << QStringList{};
    QTest::newRow("arabic") << "صوت" << QStringList{"a.صوت"};
    // The bracket stands for itself and does not open a set of characters, so it matches the name
    // "a.[".
    QTest::newRow("open bracket") << "[" << QStringList{"a.["};
    QTest::newRow("close bracket") << "]" << QStringList{};
#ifdef Q_OS_WIN
    QTest::newRow("backslash") << "\\" << QStringList{}; // no name holds one there
#else
    QTest::newRow("backslash") << "\\" << QStringList{"b.\\"};
#endif
    QTest::newRow("slash") << "/" << QStringList{};
    QTest::newRow("two full stops") << ".." << QStringList{};
    QTest::newRow("control characters") << QString("\t\x01") << QStringList{};
#ifdef Q_OS_WIN
    QTest::newRow("question mark") << "?" << QStringList{"a.[", "c.x"};
#else
    // "?" stands for exactly one character: "a.[", "b.\" and "c.x" match, while "d.mp3" and the
    // Arabic ending have three characters after the full stop.
    QTest::newRow("question mark") << "?" << QStringList{"a.[", "b.\\", "c.x"};
#endif
}

void TestReliability::anyTextInTheExtensionBox()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    for (const char *name : {"a.[", "b.\\", "c.x", "a.صوت", "d.mp3"}) {
#ifdef Q_OS_WIN
        // On Windows the backslash parts folders, so this name cannot be created there.
        if (QByteArray(name).contains('\\'))
            continue;
#endif
        QVERIFY(TestFiles::writeFile(m_dir->filePath(QString("music/") + QString::fromUtf8(name))));
    }
    file1()->setPath(music());
    QVERIFY(listed(*file1()));

    auto *text1 = m_form->findChild<QLineEdit *>("Text1");
    // QLineEdit cuts text that is longer than its maximum length, and the 5000 characters of the
    // first row have to arrive whole.
    text1->setMaxLength(32767);
    text1->setText(text);
    // The pattern follows the text at once; the rows are read after listed() has confirmed the new
    // listing.
    QCOMPARE(file1()->Pattern(), "*." + text);
    QVERIFY(listed(*file1()));
    QStringList rows;
    for (int i = 0; i < file1()->ListCount(); ++i)
        rows.append(file1()->List(i));
    QCOMPARE(rows, shown);
}

// Creates a QApplication before the first test, which the widgets and the use of qApp in
// initTestCase() need.
QTEST_MAIN(TestReliability)
#include "tst_reliability.moc"
