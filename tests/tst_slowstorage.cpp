#include "accessiblecontrols.h"
#include "appsetup.h"
#include "biditext.h"
#include "diskpool.h"
#include "explorertree.h"
#include "filelistbox.h"
#include "filewriter.h"
#include "form1.h"
#include "mainwindowtest.h"
#include "messages.h"
#include "savedialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "testfiles.h"
#include "testlistings.h"
#include "testplaylist.h"

using TestListings::listed;

// The stand-in for a slow or stuck disk (tests/slowdisk), linked into this test before the C
// library: see there for the variables that hold the calls back.
extern "C" int korvela_slowdisk_loaded();
extern "C" long korvela_slowdisk_opened();
extern "C" long korvela_slowdisk_held();

// The main window over folders that take long to read and folders that never answer, as on a
// network share, a disk that spins up, or a mount whose server has gone.
class TestSlowStorage : public MainWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAnswersDuringASlowRead();
    void fastFolderShowsNoReading();
    void listTakingTheFocusDuringAReadOffersNoOldRows();
    void newestFolderWins();
    void actionsDuringAReadTakeTheFolderAskedFor_data();
    void actionsDuringAReadTakeTheFolderAskedFor();
    void actionsKeptInOrder_data();
    void actionsKeptInOrder();
    void extensionBoxReadsTheFolderOncePerChange();
    void readingThatFailsPartWayShowsNoneOfIt_data();
    void readingThatFailsPartWayShowsNoneOfIt();
    void entriesWithoutTypesListAsWithTypes();
    void exitWithAReadThatNeverReturnsEndsTheProcess();
    void exitWhileTheTreeLooksIntoAFolderThatNeverAnswersEndsTheProcess();
    void startBesideAVolumeWhoseSizeNeverComesOpensTheWindow();
    void startInTheProgramsFolder_data();
    void startInTheProgramsFolder();
    void saveIntoAFolderThatNeverAnswersCanBeLeft();
    void executeBesideAFileListThatNeverAnswers();
    void leavingLetsASlowSaveEnd();
    void leavingDuringAStuckSaveLeavesNoVisibleFile_data();
    void leavingDuringAStuckSaveLeavesNoVisibleFile();
    void killDuringASaveLeavesNoVisibleFile_data();
    void killDuringASaveLeavesNoVisibleFile();
    void readsOfDeadFoldersLeaveThreadsForTheOthers_data();
    void readsOfDeadFoldersLeaveThreadsForTheOthers();

private:
    QString folder(const char *name) const { return nativePath(QString::fromLatin1(name)); }
    void clickFolder(const QString &path);
    void slowDown(const char *name, int ms)
    {
        qputenv("KORVELA_SLOW_FOLDERS",
                QFile::encodeName(m_dir->filePath(QString::fromLatin1(name))) + '=' +
                    QByteArray::number(ms));
    }
    QStringList rows() const
    {
        QStringList shown;
        for (int i = 0; i < file1()->ListCount(); ++i)
            shown.append(file1()->List(i));
        return shown;
    }
    // Runs this test program as the program itself would run, in a child process (see main):
    // `mode` says what it does. Returns what it wrote, or why it failed; a child that does not
    // end within 10 s is ended, and that is a failure.
    QString runChild(const QString &mode, const QString &workingFolder,
                     const QStringList &environment);
};

void TestSlowStorage::initTestCase()
{
    QVERIFY(korvela_slowdisk_loaded());
    AppSetup::apply(*qApp);
}

void TestSlowStorage::init()
{
    QVERIFY(openMainWindow({"fast/a.mp3", "fast/b.mp3", "other/c.mp3", "slow/x.mp3", "slow/y.mp3",
                            "slow/z.mp3", "stuck/", "bad/w.mp3", "slower/d.mp3"}));
    file1()->setPath(folder("fast"));
    QVERIFY(listed(*file1()));
}

void TestSlowStorage::cleanup()
{
    // The slow folders' readings are let finish, so that none outlives its fixture.
    qunsetenv("KORVELA_SLOW_FOLDERS");
    qunsetenv("KORVELA_DENIED_FOLDERS");
    qunsetenv("KORVELA_FAULTS");
    AccessibleControls::recordAnnouncements(nullptr);
    DiskPool::instance()->waitForDone();
    closeMainWindow();
}

void TestSlowStorage::clickFolder(const QString &path)
{
    auto *tree = m_form->findChild<ExplorerTree *>("ET");
    QTreeWidgetItem *item = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !item; ++i) {
        if (ExplorerTree::pathOf(tree->topLevelItem(i)) == path)
            item = tree->topLevelItem(i);
    }
    if (!item)
        item = tree->addTopLevelFolder(path, QFileInfo(path).fileName());
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->nameRect(item).center());
}

// While each look at a folder takes half a second, an event posted at the click is handled at once;
// the list shows that it reads after a moment (caption, busy pointer, the description a screen
// reader hears, an announcement), offers none of the rows of the folder before meanwhile, and
// then shows the new folder's names.
void TestSlowStorage::windowAnswersDuringASlowRead()
{
    slowDown("slow", 500);
    QElapsedTimer clock;
    qint64 answeredAfter = -1;
    clock.start();
    QTimer::singleShot(0, m_form.get(), [&] { answeredAfter = clock.elapsed(); });
    clickFolder(folder("slow"));
    QTRY_VERIFY_WITH_TIMEOUT(answeredAfter >= 0, 5000);
    QVERIFY2(answeredAfter < 100, qPrintable(QString("answered after %1 ms").arg(answeredAfter)));

    QVERIFY(file1()->isReading());
    QTRY_VERIFY(file1()->showsReading());
    QCOMPARE(file1()->accessibleDescription(), QStringLiteral("جارٍ قراءة المجلد…"));
    QCOMPARE(file1()->bandLines(), QStringList{"جارٍ قراءة المجلد…"});
    QCOMPARE(file1()->viewport()->cursor().shape(), Qt::BusyCursor);
    QCOMPARE(file1()->Path(), folder("fast"));
    QCOMPARE(rows(), QStringList());
    // The rows stand below the band, none under it.
    auto *band = file1()->findChild<QWidget *>("qt_korvela_band");
    QVERIFY(band && band->isVisible());
    QVERIFY(band->geometry().bottom() < file1()->viewport()->geometry().top());

    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->Path(), folder("slow"));
    QCOMPARE(rows(), QStringList({"x.mp3", "y.mp3", "z.mp3"}));
    QVERIFY(!file1()->showsReading());
    QCOMPARE(file1()->accessibleDescription(), QString());
    QVERIFY(band->isHidden());
    QCOMPARE(file1()->viewport()->cursor().shape(), Qt::ArrowCursor);
}

// A folder read at once shows nothing of a reading: no busy pointer, no caption, nothing for a
// screen reader, not even for a moment.
void TestSlowStorage::fastFolderShowsNoReading()
{
    struct CursorWatch : QObject
    {
        int changes = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            changes += event->type() == QEvent::CursorChange ? 1 : 0;
            return false;
        }
    } watch;
    file1()->viewport()->installEventFilter(&watch);
    clickFolder(folder("other"));
    QVERIFY(listed(*file1()));
    QCOMPARE(rows(), QStringList{"c.mp3"});
    QCOMPARE(watch.changes, 0);
    QVERIFY(!file1()->showsReading());
    QCOMPARE(file1()->accessibleDescription(), QString());
    file1()->viewport()->removeEventFilter(&watch);
}

// Tab into the list right after a click on a slow folder, before the band shows: the list
// offers none of the folder before's rows, and gets them back when the new folder cannot be read.
void TestSlowStorage::listTakingTheFocusDuringAReadOffersNoOldRows()
{
    slowDown("slow", 500);
    clickFolder(folder("slow"));
    QVERIFY(file1()->isReading());
    file1()->setFocus();
    QCOMPARE(rows(), QStringList());
    QCOMPARE(file1()->Path(), folder("fast"));

    qputenv("KORVELA_DENIED_FOLDERS", QFile::encodeName(m_dir->filePath("slow")) + "=0");
    QVERIFY(!listed(*file1()));
    QCOMPARE(rows(), QStringList({"a.mp3", "b.mp3"}));
}

// A click on a slow folder, then on another: the other is shown, and the slow folder's names,
// when they come, are dropped.
void TestSlowStorage::newestFolderWins()
{
    slowDown("slow", 300);
    clickFolder(folder("slow"));
    QTRY_VERIFY(file1()->showsReading());
    clickFolder(folder("other"));
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->Path(), folder("other"));

    DiskPool::instance()->waitForDone(); // the slow folder's names are read
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(file1()->Path(), folder("other"));
    QCOMPARE(rows(), QStringList{"c.mp3"});
    QCOMPARE(ExplorerTree::pathOf(m_form->findChild<ExplorerTree *>("ET")->currentItem()),
             folder("other"));
}

void TestSlowStorage::actionsDuringAReadTakeTheFolderAskedFor_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Select all") << "Command2";
    QTest::newRow("Select all twice: both are kept") << "Command2 twice";
    QTest::newRow("the extension box") << "Text1";
}

// Select all pressed while a folder is being read chooses that folder's files, never those of
// the folder shown before; text typed into the extension box applies to the folder being read.
void TestSlowStorage::actionsDuringAReadTakeTheFolderAskedFor()
{
    QFETCH(QString, action);
    slowDown("slow", 300);
    clickFolder(folder("slow"));
    QTRY_VERIFY(file1()->showsReading());
    const QString sep = QDir::separator();
    QStringList expected;
    if (action.startsWith("Command2")) {
        button("Command2")->click();
        if (action.endsWith("twice"))
            button("Command2")->click();
        QCOMPARE(m_form->builder().selection().count(), 0);
        expected = {folder("slow") + sep + "x.mp3", folder("slow") + sep + "y.mp3",
                    folder("slow") + sep + "z.mp3"};
        if (action.endsWith("twice"))
            expected += expected;
    } else {
        auto *text1 = m_form->findChild<QLineEdit *>("Text1");
        text1->selectAll();
        QTest::keyClicks(text1, "txt");
    }
    QSignalSpy chosen(m_form.get(), &Form1::filesChosen);
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->Path(), folder("slow"));
    QCOMPARE(rows(), action == "Text1" ? QStringList{} : QStringList({"x.mp3", "y.mp3", "z.mp3"}));
    for (int i = 0; i < (action.endsWith("twice") ? 2 : action.startsWith("Command2") ? 1 : 0); ++i)
        QVERIFY(chosen.count() > i || chosen.wait());
    QCOMPARE(TestPlaylist::lines(m_form->builder().selection()), expected);
}

void TestSlowStorage::actionsKeptInOrder_data()
{
    // Steps: a folder's name clicks it in the tree ("slow", "stuck" and "bad" also wait until
    // the list shows that it reads them); "all" is Select all, "run" is Execute (saving "out"),
    // "enter" is Enter on the list's first row, "clear" is Delete all, "names" chooses names
    // only, "mp3" types that into the extension box; "listed" waits for the listing asked for,
    // "band" for the band to show that it reads, "settle" for every action so far to be carried
    // out.
    // Folders: "fast" and "other" answer at once, "slow" after a while and "slower" later than a
    // save, "stuck" never within the test, and "bad" is slow and then cannot be opened.
    // What is said: "reading", "count N", "added N/T" (N files added, T in all), "saved", or a
    // sentence as it is.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("lines"); // the chosen files' lines, folder/name
    QTest::addColumn<QStringList>("saved"); // the playlist's lines; none when it is not written
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("band"); // the band's lines at the end
    QTest::addColumn<QString>("shown");    // the folder shown at the end

    const QStringList slow{"slow/x.mp3", "slow/y.mp3", "slow/z.mp3"};
    const QString left = "أُلغي تحديد الكل: انتقلت إلى مجلد آخر";
    QTest::newRow("fast folder: Select all")
        << "other all" << QStringList{"other/c.mp3"} << QStringList()
        << QStringList{"count 1", "added 1/1"} << QStringList() << "other";
    QTest::newRow("slow folder: Select all, then Execute, saves its files")
        << "slow all run" << slow << slow
        << QStringList{"reading", "count 3", "added 3/3", "saved", "reading"} << QStringList()
        << "slow";
    QTest::newRow("slow folder: Select all twice")
        << "slow all all" << slow + slow << QStringList()
        << QStringList{"reading", "count 3", "added 3/3", "added 3/6"} << QStringList() << "slow";
    QTest::newRow("slow folder left for another: Select all dropped")
        << "slow all other" << QStringList() << QStringList()
        << QStringList{"reading", left, "count 1"} << QStringList{left} << "other";
    QTest::newRow("stuck folder left for another: Select all and Execute dropped")
        << "stuck all run other" << QStringList() << QStringList()
        << QStringList{"reading", "أُلغي تحديد الكل والحفظ الذي بعده: انتقلت إلى مجلد آخر",
                       "count 1"}
        << QStringList{"أُلغي تحديد الكل والحفظ الذي بعده: انتقلت إلى مجلد آخر"} << "other";
    QTest::newRow("stuck folder: Execute does not wait for it")
        << "all settle stuck run" << QStringList{"fast/a.mp3", "fast/b.mp3"}
        << QStringList{"fast/a.mp3", "fast/b.mp3"} << QStringList{"added 2/2", "reading", "saved"}
        << QStringList{"جارٍ قراءة المجلد…"} << "fast";
    QTest::newRow("folder that cannot be read: Select all dropped")
        << "bad all" << QStringList() << QStringList()
        << QStringList{"reading", "لا يمكن قراءة هذا المجلد", "أُلغي تحديد الكل: تعذّرت قراءة المجلد"}
        << QStringList{"أُلغي تحديد الكل: تعذّرت قراءة المجلد"} << "fast";
    QTest::newRow("slow re-reading: Enter on a file, then Select all")
        << "slow listed mp3 band enter all" << QStringList{"slow/x.mp3"} + slow << QStringList()
        << QStringList{"reading", "count 3", "reading", "added 1/1", "count 3", "added 3/4"}
        << QStringList() << "slow";
    QTest::newRow("slow folder: Select all, then Delete all, leaves none")
        << "slow all clear" << QStringList() << QStringList()
        << QStringList{"reading", "count 3", "added 3/3", "حُذفت الملفات المطلوبة كلها"}
        << QStringList() << "slow";
    QTest::newRow("slow folder: Select all in full-path mode, then names only")
        << "slow all names" << slow << QStringList()
        << QStringList{"reading", "count 3", "added 3/3"} << QStringList() << "slow";
    QTest::newRow("Execute waits for a file still being looked at")
        << "slow listed enter run" << QStringList{"slow/x.mp3"} << QStringList{"slow/x.mp3"}
        << QStringList{"reading", "count 3", "added 1/1", "saved", "reading"} << QStringList()
        << "slow";
    QTest::newRow("the refresh after a save shows the folder asked for last")
        << "all settle slower band run" << QStringList{"fast/a.mp3", "fast/b.mp3"}
        << QStringList{"fast/a.mp3", "fast/b.mp3"}
        << QStringList{"added 2/2", "reading", "saved", "count 1"} << QStringList() << "slower";
}

// Every action taken while a folder is read is kept, in the order taken, and applies only to
// the folder it was taken on; one still waiting for a folder left (or that cannot be read) is
// dropped, and the window says so; Execute waits for nothing but the actions before it. Each
// announcement is made once.
void TestSlowStorage::actionsKeptInOrder()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, said);
    QFETCH(QStringList, band);
    QFETCH(QString, shown);
    const QString bad = QFileInfo(m_dir->filePath("bad")).absoluteFilePath();
    qputenv("KORVELA_SLOW_FOLDERS",
            QFile::encodeName(QStringLiteral("%1=300;%2=300;%3=600;%4=1500")
                                  .arg(m_dir->filePath("slow"), bad, m_dir->filePath("slower"),
                                       m_dir->filePath("stuck"))));
    qputenv("KORVELA_DENIED_FOLDERS", QFile::encodeName(bad) + "=0");
    QStringList record;
    AccessibleControls::recordAnnouncements(&record);
    QSignalSpy chosen(m_form.get(), &Form1::filesChosen);
    QSignalSpy exported(m_form.get(), &Form1::exportFinished);
    int choices = 0;
    int exports = 0;
    const QString target = m_dir->filePath("out.m3u");

    for (const QString &step : steps.split(u' ')) {
        if (step == "all") {
            ++choices;
            button("Command2")->click();
        } else if (step == "run") {
            ++exports;
            SaveDialog::setNextFileName(target.chopped(4));
            button("Command1")->click();
        } else if (step == "enter") {
            ++choices;
            file1()->setListIndex(0);
            QTest::keyClick(file1(), Qt::Key_Return);
        } else if (step == "clear") {
            button("Command3")->click();
        } else if (step == "names") {
            m_form->findChild<QRadioButton *>("optB")->click();
        } else if (step == "mp3") {
            auto *text1 = m_form->findChild<QLineEdit *>("Text1");
            text1->selectAll();
            QTest::keyClicks(text1, "mp3");
        } else if (step == "listed") {
            QVERIFY(listed(*file1()));
        } else if (step == "band") {
            QTRY_VERIFY(file1()->showsReading());
        } else if (step == "settle") {
            QTRY_COMPARE(chosen.count(), choices);
            QTRY_COMPARE(exported.count(), exports);
        } else {
            clickFolder(folder(qPrintable(step)));
            if (step == "slow" || step == "stuck" || step == "bad")
                QTRY_VERIFY(file1()->showsReading());
        }
    }
    // Each action comes to its end once: carried out, refused or dropped.
    QTRY_COMPARE_WITH_TIMEOUT(chosen.count(), choices, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(exported.count(), exports, 10000);
    if (!steps.endsWith("stuck run"))
        QVERIFY(TestListings::settled(*file1()));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    const auto paths = [this](const QStringList &relative) {
        QStringList full;
        for (const QString &path : relative)
            full.append(QDir::toNativeSeparators(m_dir->filePath(path)));
        return full;
    };
    QCOMPARE(TestPlaylist::lines(m_form->builder().selection()), paths(lines));
    if (saved.isEmpty()) {
        QVERIFY(!QFile::exists(target));
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).split("\r\n"), paths(saved));
    }
    // A folder that never answers is still being read: nothing waited for it.
    QCOMPARE(file1()->isReading(), steps.endsWith("stuck run"));

    QStringList heard;
    for (const QString &text : std::as_const(record)) {
        static const QRegularExpression count("^عدد الملفات في المجلد: (\\d+)$");
        static const QRegularExpression one("^أضيف ملف واحد، ومجموع الملفات المطلوبة (\\d+)$");
        static const QRegularExpression many(
            "^أضيفت الملفات: (\\d+)، ومجموع الملفات المطلوبة (\\d+)$");
        QRegularExpressionMatch match;
        if (text == "جارٍ قراءة المجلد…")
            heard.append("reading");
        else if ((match = count.match(text)).hasMatch())
            heard.append("count " + match.captured(1));
        else if ((match = one.match(text)).hasMatch())
            heard.append("added 1/" + match.captured(1));
        else if ((match = many.match(text)).hasMatch())
            heard.append(QString("added %1/%2").arg(match.captured(1), match.captured(2)));
        else if (text == "حُفظت قائمة التشغيل في «" +
                             BidiText::isolate(QDir::toNativeSeparators(target)) + "».")
            heard.append("saved");
        else
            heard.append(text);
    }
    // A folder that answers at once may yet take a moment on a busy machine.
    if (!said.contains("reading"))
        heard.removeAll("reading");
    QVERIFY2(heard == said, qPrintable(heard.join(" | ")));
    QCOMPARE(file1()->bandLines(), band);
    QCOMPARE(file1()->Path(), folder(qPrintable(shown)));
}

// Emptying the extension box sets the pattern four times (its handler runs again, nested,
// when it puts "." back): the folder is read once.
void TestSlowStorage::extensionBoxReadsTheFolderOncePerChange()
{
    qputenv("KORVELA_COUNTED_FOLDERS", QFile::encodeName(m_dir->filePath("fast")) + "=0");
    auto *text1 = m_form->findChild<QLineEdit *>("Text1");
    text1->setText("mp3");
    QVERIFY(listed(*file1()));
    const long before = korvela_slowdisk_opened();
    text1->selectAll();
    QTest::keyClick(text1, Qt::Key_Backspace);
    QCOMPARE(text1->text(), QStringLiteral("."));
    QVERIFY(listed(*file1()));
    QCOMPARE(korvela_slowdisk_opened() - before, 1);
    QCOMPARE(rows(), QStringList({"a.mp3", "b.mp3"}));
    qunsetenv("KORVELA_COUNTED_FOLDERS");
}

void TestSlowStorage::readingThatFailsPartWayShowsNoneOfIt_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("input/output error after some entries")
        << "readdir:EIO:3" << EIO << "خطأ في القراءة من القرص";
    QTest::newRow("the share gone at the first entry")
        << "readdir:ESTALE:0" << ESTALE << "انقطع الاتصال بالقرص أو بالخادم الذي يحمله";
}

// A folder whose reading fails part-way is not shown, not even in part: the list keeps the
// folder before, and its band says why, in Arabic and in the system's words, and is told once.
void TestSlowStorage::readingThatFailsPartWayShowsNoneOfIt()
{
    QFETCH(QString, fault);
    QFETCH(int, error);
    QFETCH(QString, reason);
    qputenv("KORVELA_FAULTS", QFile::encodeName(m_dir->filePath("slow")) + '=' + fault.toUtf8());
    QStringList said;
    AccessibleControls::recordAnnouncements(&said);
    clickFolder(folder("slow"));
    QVERIFY(!listed(*file1()));
    QCOMPARE(file1()->Path(), folder("fast"));
    QCOMPARE(rows(), QStringList({"a.mp3", "b.mp3"}));
    const QString sentence = QStringLiteral("تعذّرت قراءة المجلد «%1»: %2 (%3%4%5)")
                                 .arg(BidiText::isolate(folder("slow")), reason, QChar(0x2068),
                                      qt_error_string(error), QChar(0x2069));
    QCOMPARE(file1()->bandLines(), QStringList{sentence});
    QCOMPARE(file1()->readError(), sentence);
    QCOMPARE(said, QStringList{sentence});

    // The next listing asked for clears the band.
    qunsetenv("KORVELA_FAULTS");
    clickFolder(folder("slow"));
    QVERIFY(listed(*file1()));
    QCOMPARE(rows(), QStringList({"x.mp3", "y.mp3", "z.mp3"}));
    QCOMPARE(file1()->bandLines(), QStringList());
}

// Where the file system gives no entry's type (DT_UNKNOWN), the list shows exactly what it
// shows where it does: files and links to files, not folders, links to folders or broken links.
void TestSlowStorage::entriesWithoutTypesListAsWithTypes()
{
    const QString mixed = m_dir->filePath("mixed");
    QVERIFY(QDir().mkpath(mixed + "/folder.mp3"));
    QVERIFY(TestFiles::writeFile(mixed + "/a.mp3"));
    QVERIFY(TestFiles::writeFile(mixed + "/b.txt"));
    QVERIFY(QFile::link(mixed + "/a.mp3", mixed + "/to file.mp3"));
    QVERIFY(QFile::link(mixed + "/folder.mp3", mixed + "/to folder.mp3"));
    QVERIFY(QFile::link(mixed + "/nothing", mixed + "/broken.mp3"));
    const QStringList expected{"a.mp3", "b.txt", "to file.mp3"};
    file1()->setPath(mixed);
    QVERIFY(listed(*file1()));
    QCOMPARE(rows(), expected);
    qputenv("KORVELA_FAULTS", QFile::encodeName(mixed) + "=untyped");
    file1()->setPath(folder("fast"));
    QVERIFY(listed(*file1()));
    file1()->setPath(mixed);
    QVERIFY(listed(*file1()));
    QCOMPARE(rows(), expected);
}

QString TestSlowStorage::runChild(const QString &mode, const QString &workingFolder,
                                  const QStringList &environment)
{
    QProcess child;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : environment)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    child.setProcessEnvironment(variables);
    child.setWorkingDirectory(workingFolder);
    child.start(QCoreApplication::applicationFilePath(), {"--child", mode});
    if (!child.waitForStarted(10000))
        return "the child process did not start";
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished();
        return "the child process did not end: " + QString::fromUtf8(child.readAll());
    }
    const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return "the child process failed: " + said +
               QString::fromUtf8(child.readAllStandardError());
    return said;
}

// Started on a folder that never answers (its first listing never comes), Exit and Yes end the
// process: nothing waits for the reading.
void TestSlowStorage::exitWithAReadThatNeverReturnsEndsTheProcess()
{
    const QString said = runChild(
        "exit", m_dir->filePath("stuck"),
        {"KORVELA_SLOW_FOLDERS=" + QFileInfo(m_dir->filePath("stuck")).absoluteFilePath() + "=-1"});
    QCOMPARE(said, QStringLiteral("reading; yes"));
}

// A folder opened in the tree holds one that never answers: the tree is still looking into it
// for folders of its own when Exit and Yes end the process.
void TestSlowStorage::exitWhileTheTreeLooksIntoAFolderThatNeverAnswersEndsTheProcess()
{
    const QString said = runChild(
        "expand", m_dir->path(),
        {"KORVELA_SLOW_FOLDERS=" + QFileInfo(m_dir->filePath("stuck")).absoluteFilePath() + "=-1"});
    QCOMPARE(said, QStringLiteral("opened; yes"));
}

// Beside a mounted volume whose size never comes (here every volume's), the window opens.
void TestSlowStorage::startBesideAVolumeWhoseSizeNeverComesOpensTheWindow()
{
    const QString said = runChild("start", m_dir->path(), {"KORVELA_SLOW_VOLUMES=/=-1"});
    QCOMPARE(said, QStringLiteral("shown"));
}

void TestSlowStorage::startInTheProgramsFolder_data()
{
    QTest::addColumn<QString>("music"); // how the Music folder answers
    QTest::addColumn<QString>("said");
    QTest::newRow("Music answers: shown, and current in the tree") << "fast"
                                                                   << "shown; Music current";
    QTest::newRow("Music never answers: the window opens all the same") << "stuck"
                                                                        << "shown; reading";
    QTest::newRow("Music slow: Select all pressed meanwhile chooses its files")
        << "slow"
        << "shown; Music current; 1 chosen";
}

// Started in its own folder, the program looks for the user's Music folder off the UI thread:
// the window opens at once, and the folder is shown, and opened in the tree, once it is known.
void TestSlowStorage::startInTheProgramsFolder()
{
    QFETCH(QString, music);
    QFETCH(QString, said);
    const QString home = QFileInfo(m_dir->path()).absoluteFilePath();
    QVERIFY(QDir(home).mkpath("Music"));
    QVERIFY(TestFiles::writeFile(home + "/Music/song.mp3"));
    QStringList environment{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                            "KORVELA_MUSIC=" + music};
    if (music != "fast")
        environment.append("KORVELA_SLOW_FOLDERS=" + home +
                           "/Music=" + (music == "stuck" ? "-1" : "500"));
    QCOMPARE(runChild("own folder", QCoreApplication::applicationDirPath(), environment), said);
}

// A save into a folder that never answers shows that it is saving, and the window still
// answers and can be closed, which ends the process; nothing is written there.
void TestSlowStorage::saveIntoAFolderThatNeverAnswersCanBeLeft()
{
    const QString stuck = QFileInfo(m_dir->filePath("stuck")).absoluteFilePath();
    const QString said = runChild("save", m_dir->path(), {"KORVELA_SLOW_FOLDERS=" + stuck + "=-1"});
    QCOMPARE(said, QStringLiteral("saving; closed"));
    QCOMPARE(QDir(stuck).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The file list's folder never answers: Execute opens the save dialog on the home folder all the
// same, each time it is pressed.
void TestSlowStorage::executeBesideAFileListThatNeverAnswers()
{
    // The child starts in the folder, so that the folder tree opens there and gives it to the
    // file list too.
    const QString stuck = QFileInfo(m_dir->filePath("stuck")).absoluteFilePath();
    const QString said = runChild("execute", stuck, {"KORVELA_SLOW_FOLDERS=" + stuck + "=-1"});
    QCOMPARE(said, QStringLiteral("home; home; done"));
}

// Leaving while a save goes on slowly (each write, sync, close and rename held back a little)
// waits for it: the new playlist is whole, and nothing else is left.
void TestSlowStorage::leavingLetsASlowSaveEnd()
{
    const QString stuck = QFileInfo(m_dir->filePath("stuck")).absoluteFilePath();
    QVERIFY(TestFiles::writeFile(stuck + "/list.m3u", "old playlist"));
    const QString said =
        runChild("save-leave", m_dir->path(), {"KORVELA_SLOW_FILES=" + stuck + "=80"});
    QCOMPARE(said, QStringLiteral("left"));
    QCOMPARE(TestFiles::readAll(stuck + "/list.m3u"), QByteArray("/music/a.mp3"));
    QCOMPARE(QDir(stuck).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({"list.m3u"}));
}

void TestSlowStorage::leavingDuringAStuckSaveLeavesNoVisibleFile_data()
{
    QTest::addColumn<QString>("faults");
    QTest::newRow("unnamed temporary file") << "write:hang";
    QTest::newRow("no O_TMPFILE") << "write:hang;%1=tmpfile";
}

// Leaving while a save's write never returns ends the process (after about a second); the
// earlier playlist is as it was, and no file is left that a listing shows.
void TestSlowStorage::leavingDuringAStuckSaveLeavesNoVisibleFile()
{
    QFETCH(QString, faults);
    const QString stuck = QFileInfo(m_dir->filePath("stuck")).absoluteFilePath();
    QVERIFY(TestFiles::writeFile(stuck + "/list.m3u", "old playlist"));
    const QString said = runChild("save-leave", m_dir->path(),
                                  {"KORVELA_FAULTS=" + stuck + '=' + faults.arg(stuck)});
    QCOMPARE(said, QStringLiteral("left"));
    QCOMPARE(TestFiles::readAll(stuck + "/list.m3u"), QByteArray("old playlist"));
    QCOMPARE(QDir(stuck).entryList(QDir::Files), QStringList({"list.m3u"}));
}

void TestSlowStorage::killDuringASaveLeavesNoVisibleFile_data()
{
    leavingDuringAStuckSaveLeavesNoVisibleFile_data();
}

// A save ended by kill -9 while it writes leaves the earlier playlist and no file that a
// listing shows: the temporary file is unnamed or hidden, and recognisably the program's.
void TestSlowStorage::killDuringASaveLeavesNoVisibleFile()
{
    QFETCH(QString, faults);
    const QString stuck = QFileInfo(m_dir->filePath("stuck")).absoluteFilePath();
    QVERIFY(TestFiles::writeFile(stuck + "/list.m3u", "old playlist"));
    QProcess child;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("KORVELA_FAULTS", stuck + '=' + faults.arg(stuck));
    variables.insert("KORVELA_SLOWDISK_NOTICE", "1");
    child.setProcessEnvironment(variables);
    child.setWorkingDirectory(m_dir->path());
    child.start(QCoreApplication::applicationFilePath(), {"--child", "save-run"});
    QVERIFY(child.waitForStarted(10000));
    // The stand-in says when the write is held.
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    while (!said.contains("write held") && clock.elapsed() < 10000 &&
           child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        said += child.readAllStandardError();
    }
    child.kill();
    child.waitForFinished(10000);
    QVERIFY2(said.contains("write held"), said.constData());
    QCOMPARE(TestFiles::readAll(stuck + "/list.m3u"), QByteArray("old playlist"));
    QCOMPARE(QDir(stuck).entryList(QDir::Files), QStringList({"list.m3u"}));
    for (const QString &hidden : QDir(stuck).entryList(QDir::Files | QDir::Hidden)) {
        QVERIFY2(hidden == "list.m3u" || FileWriter::isTemporaryName(hidden), qPrintable(hidden));
    }
}

void TestSlowStorage::readsOfDeadFoldersLeaveThreadsForTheOthers_data()
{
    QTest::addColumn<int>("reads"); // 0: as many as the disk pool has threads
    QTest::addColumn<int>("folders");
    // Clicked in turn: a click on the folder shown reads nothing.
    QTest::newRow("two dead folders read 300 times") << 300 << 2;
    QTest::newRow("two dead folders read as often as the pool has threads") << 0 << 2;
    // More than the machine has cores.
    QTest::newRow("20 dead folders") << 20 << 20;
}

// Folders on a share that has gone, read again and again (a click each, one after the other),
// never hold up a folder that answers: it is listed at once.
void TestSlowStorage::readsOfDeadFoldersLeaveThreadsForTheOthers()
{
    QFETCH(int, reads);
    QFETCH(int, folders);
    const QString stuck = QFileInfo(m_dir->filePath("stuck")).absoluteFilePath();
    const QString said = runChild(QStringLiteral("dead-reads:%1:%2").arg(reads).arg(folders),
                                  m_dir->path(), {"KORVELA_SLOW_FOLDERS=" + stuck + "=-1"});
    QCOMPARE(said, QStringLiteral("listed"));
}

namespace {

// What the child process does: as the program, it shows the main window, and then asks to
// leave while its first folder is read (answering Yes), or once a folder opened in the tree is
// shown, says that the window is shown, or saves a playlist into the folder "stuck" and closes
// the window while the save goes on.
int childMain(int argc, char **argv, const char *mode)
{
    QApplication app(argc, argv);
    AppSetup::apply(app);
    Form1 form1;
    form1.show();
    if (std::strcmp(mode, "start") == 0) {
        if (!QTest::qWaitForWindowExposed(&form1))
            return 2;
        std::puts("shown");
        return 0;
    }
    if (std::strcmp(mode, "own folder") == 0) {
        // As the program's start does.
        form1.openStartFolder();
        if (!QTest::qWaitForWindowExposed(&form1))
            return 2;
        std::fputs("shown; ", stdout);
        if (qgetenv("KORVELA_MUSIC") == "stuck") {
            std::puts(form1.findChild<FileListBox *>("File1")->isReading() ? "reading" : "read");
            return 0;
        }
        const QString music = QDir::toNativeSeparators(QDir::home().filePath("Music"));
        auto *file1 = form1.findChild<FileListBox *>("File1");
        auto *tree = form1.findChild<ExplorerTree *>("ET");
        // Pressed before the folder is known: it is meant for the folder the window starts in.
        QSignalSpy chosen(&form1, &Form1::filesChosen);
        const bool selectAll = qgetenv("KORVELA_MUSIC") == "slow";
        if (selectAll)
            form1.findChild<QPushButton *>("Command2")->click();
        const bool shown = QTest::qWaitFor(
            [&] {
                return !file1->isReading() && file1->Path() == music &&
                       ExplorerTree::pathOf(tree->currentItem()) == music;
            },
            5000);
        std::fputs(shown ? "Music current"
                         : qPrintable("showing " + file1->Path() + ", current " +
                                      ExplorerTree::pathOf(tree->currentItem())),
                   stdout);
        if (selectAll && (!chosen.isEmpty() || chosen.wait(5000)))
            std::printf("; %d chosen", int(form1.builder().selection().count()));
        std::puts("");
        return 0;
    }
    if (std::strncmp(mode, "save", 4) == 0) {
        form1.builder().addChosenFile(QStringLiteral("/music"), QStringLiteral("a.mp3"));
        SaveDialog::setNextFileName(QDir::current().filePath(QStringLiteral("stuck/list")));
        // A playlist there is replaced without a question.
        Messages::setNextAnswer(QMessageBox::Yes);
        form1.findChild<QPushButton *>("Command1")->click();
        if (std::strcmp(mode, "save-run") == 0)
            return app.exec();
        if (std::strcmp(mode, "save-leave") == 0) {
            // The window is closed once the save is in the disk's hands: a call on the disk
            // is held back, or never returns.
            auto *poll = new QTimer(&form1);
            QObject::connect(poll, &QTimer::timeout, &form1, [&form1, poll] {
                if (korvela_slowdisk_held() == 0)
                    return;
                poll->stop();
                std::puts("left");
                std::fflush(stdout);
                form1.close();
            });
            poll->start(5);
            return app.exec();
        }
        QTimer::singleShot(500, &form1, [&] {
            if (form1.cursor().shape() == Qt::BusyCursor)
                std::fputs("saving; ", stdout);
            std::puts("closed");
            std::fflush(stdout);
            form1.close();
        });
        return app.exec();
    }
    if (std::strcmp(mode, "execute") == 0) {
        auto *file1 = form1.findChild<FileListBox *>("File1");
        file1->setPath(QDir::toNativeSeparators(QDir::currentPath()));
        // Cancel in each dialog.
        SaveDialog::setNextFileName(QString());
        SaveDialog::addNextFileName(QString());
        int ended = 0;
        QObject::connect(&form1, &Form1::exportFinished, &form1, [&] {
            if (++ended == 1) {
                form1.findChild<QPushButton *>("Command1")->click();
                return;
            }
            for (const SaveDialog::Shown &shown : SaveDialog::shown()) {
                std::fputs(shown.folder == QDir::toNativeSeparators(QDir::homePath())
                               ? "home; "
                               : qPrintable(shown.folder + "; "),
                           stdout);
            }
            std::puts("done");
            std::fflush(stdout);
            form1.close();
        });
        form1.findChild<QPushButton *>("Command1")->click();
        return app.exec();
    }
    if (std::strncmp(mode, "dead-reads:", 11) == 0) {
        // Reads the folders under "stuck" (which never answer) in turn, each as a click would,
        // then the folder "fast", and says when that is listed.
        int reads = 0;
        int folders = 0;
        if (std::sscanf(mode, "dead-reads:%d:%d", &reads, &folders) != 2 || folders < 1)
            return 2;
        if (reads == 0)
            reads = DiskPool::instance()->maxThreadCount();
        auto *file1 = form1.findChild<FileListBox *>("File1");
        for (int i = 0; i < reads; ++i) {
            file1->setPath(QDir::current().filePath(QStringLiteral("stuck/%1").arg(i % folders)));
            // The reading starts from the event loop, on a timer: one pass of the loop may not
            // run it, and clicks that come faster than that make one reading, not one each.
            QTest::qWait(1);
        }
        file1->setPath(QDir::current().filePath(QStringLiteral("fast")));
        QObject::connect(file1, &FileListBox::Listed, &form1, [](bool shown) {
            std::puts(shown ? "listed" : "not listed");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        return app.exec();
    }
    const auto exit = [&form1] {
        Messages::setNextAnswer(QMessageBox::Yes);
        form1.findChild<QPushButton *>("Command4")->click();
    };
    if (std::strcmp(mode, "expand") == 0) {
        auto *tree = form1.findChild<ExplorerTree *>("ET");
        const QString here = QDir::toNativeSeparators(QDir::currentPath());
        QTreeWidgetItem *item = tree->addTopLevelFolder(here, here);
        QObject::connect(tree, &ExplorerTree::folderLoaded, &form1, [&](const QString &path) {
            if (path != here)
                return;
            std::puts("opened; yes");
            std::fflush(stdout);
            exit();
        });
        tree->expandItem(item);
        return app.exec();
    }
    auto *file1 = form1.findChild<FileListBox *>("File1");
    QTimer::singleShot(300, &form1, [&] {
        if (file1->isReading())
            std::fputs("reading; ", stdout);
        std::puts("yes");
        std::fflush(stdout);
        exit();
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return childMain(1, argv, argv[2]);
    QApplication app(argc, argv);
    TestSlowStorage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_slowstorage.moc"
