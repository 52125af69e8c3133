#include "appsetup.h"
#include "diskpool.h"
#include "explorertree.h"
#include "filelistbox.h"
#include "form1.h"
#include "mainwindowtest.h"
#include "messages.h"
#include "savedialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "testlistings.h"
#include "testplaylist.h"

using TestListings::listed;

// The stand-in for a slow or stuck disk (tests/slowdisk), linked into this test before the C
// library: see there for the variables that hold the calls back.
extern "C" int korvela_slowdisk_loaded();
extern "C" long korvela_slowdisk_opened();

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
    void newestFolderWins();
    void actionsDuringAReadTakeTheFolderAskedFor_data();
    void actionsDuringAReadTakeTheFolderAskedFor();
    void extensionBoxReadsTheFolderOncePerChange();
    void exitWithAReadThatNeverReturnsEndsTheProcess();
    void exitWhileTheTreeLooksIntoAFolderThatNeverAnswersEndsTheProcess();
    void startBesideAVolumeWhoseSizeNeverComesOpensTheWindow();
    void saveIntoAFolderThatNeverAnswersCanBeLeft();
    void executeBesideAFileListThatNeverAnswers();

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
                            "slow/z.mp3", "stuck/"}));
    file1()->setPath(folder("fast"));
    QVERIFY(listed(*file1()));
}

void TestSlowStorage::cleanup()
{
    // The slow folders' readings are let finish, so that none outlives its fixture.
    qunsetenv("KORVELA_SLOW_FOLDERS");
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
// reader hears), keeps the rows it had until the names come, and then shows them alone.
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
    QCOMPARE(file1()->viewport()->cursor().shape(), Qt::BusyCursor);
    QCOMPARE(file1()->Path(), folder("fast"));
    QCOMPARE(rows(), QStringList({"a.mp3", "b.mp3"}));

    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->Path(), folder("slow"));
    QCOMPARE(rows(), QStringList({"x.mp3", "y.mp3", "z.mp3"}));
    QVERIFY(!file1()->showsReading());
    QCOMPARE(file1()->accessibleDescription(), QString());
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
    QTest::newRow("Select all twice: the second replaces the first") << "Command2 twice";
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
    } else {
        auto *text1 = m_form->findChild<QLineEdit *>("Text1");
        text1->selectAll();
        QTest::keyClicks(text1, "txt");
    }
    QSignalSpy chosen(m_form.get(), &Form1::filesChosen);
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->Path(), folder("slow"));
    QCOMPARE(rows(), action == "Text1" ? QStringList{} : QStringList({"x.mp3", "y.mp3", "z.mp3"}));
    if (action.startsWith("Command2"))
        QVERIFY(chosen.count() > 0 || chosen.wait());
    QCOMPARE(TestPlaylist::lines(m_form->builder().selection()), expected);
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
    if (std::strcmp(mode, "save") == 0) {
        form1.builder().addChosenFile(QStringLiteral("/music"), QStringLiteral("a.mp3"));
        SaveDialog::setNextFileName(QDir::current().filePath(QStringLiteral("stuck/list")));
        form1.findChild<QPushButton *>("Command1")->click();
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
