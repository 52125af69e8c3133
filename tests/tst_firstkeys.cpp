#include "appsetup.h"
#include "diskpool.h"
#include "explorertree.h"
#include "form1.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "programstart.h"

// The first keys pressed in the folder tree at start, on a real X display (Xvfb, started here),
// typed by xdotool as soon as the window is mapped, as a user who starts typing at once, with a
// window manager (openbox) and without one. The home folder is slow to list, as on a network
// or FUSE mount: the keys come before its subfolders are known.
class TestFirstKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstKeysActOnTheCurrentEntry_data();
    void firstKeysActOnTheCurrentEntry();

private:
    QTemporaryDir m_home;
    QProcess m_windowManager;
};

void TestFirstKeys::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is not installed");
    QVERIFY2(!QStandardPaths::findExecutable("openbox").isEmpty(), "openbox is not installed");
    QVERIFY(m_home.isValid());
    for (const char *folder : {"alpha/inside", "beta"})
        QVERIFY(QDir(m_home.path()).mkpath(QString::fromLatin1(folder)));
    qputenv("HOME", QFile::encodeName(m_home.path()));
    AppSetup::apply(*qApp);
}

void TestFirstKeys::cleanupTestCase()
{
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.kill();
        m_windowManager.waitForFinished();
    }
}

void TestFirstKeys::firstKeysActOnTheCurrentEntry_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("current"); // the current entry's path, relative to home

    for (const bool manager : {false, true}) {
        const char *under = manager ? "openbox" : "no window manager";
        QTest::addRow("%s: Down moves to the root", under) << manager << QStringList{"Down"} << "/";
        QTest::addRow("%s: Home, Right opens home", under)
            << manager << QStringList{"Home", "Right"} << "";
        QTest::addRow("%s: Home, Right, Down reaches its first subfolder", under)
            << manager << QStringList{"Home", "Right", "Down"} << "alpha";
    }
}

void TestFirstKeys::firstKeysActOnTheCurrentEntry()
{
    QFETCH(bool, windowManager);
    QFETCH(QStringList, keys);
    QFETCH(QString, current);

    if (windowManager && m_windowManager.state() == QProcess::NotRunning) {
        m_windowManager.start("openbox", {});
        QVERIFY(m_windowManager.waitForStarted());
    }
    // The home folder takes half a second to list, each time.
    qputenv("KORVELA_SLOW_FOLDERS", QFile::encodeName(m_home.path()) + "=500");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_home.path()));

    // As the program's start does; the window is found by its caption, as a user sees it.
    Form1 form1;
    form1.show();
    form1.openStartFolder();
    QDir::setCurrent(before);
    QProcess typing;
    QStringList arguments{"search", "--sync", "--onlyvisible", "--name", "^Korvela$"};
    // Without a window manager nothing gives the window the keyboard: xdotool does.
    if (!windowManager)
        arguments << "windowfocus"
                  << "--sync";
    arguments << "key"
              << "--delay"
              << "0" << keys;
    typing.start("xdotool", arguments);
    QVERIFY(typing.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(typing.state(), QProcess::NotRunning, 10000);
    QCOMPARE(typing.exitCode(), 0);

    auto *tree = form1.findChild<ExplorerTree *>("ET");
    const QString wanted = QDir::toNativeSeparators(
        current == "/" ? QDir::rootPath() : QDir(m_home.path()).filePath(current));
    QTRY_COMPARE_WITH_TIMEOUT(ExplorerTree::pathOf(tree->currentItem()), wanted, 5000);
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>{tree->currentItem()});
    if (keys.contains("Right"))
        QVERIFY(tree->topLevelItem(0)->isExpanded());
    qunsetenv("KORVELA_SLOW_FOLDERS");
    QVERIFY(DiskPool::instance()->waitForDone(10000));
}

namespace {

// Starts Xvfb on a display of its own; its number, or -1.
int startDisplay(pid_t *server)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return -1;
    *server = ::fork();
    if (*server == 0) {
        ::close(ends[0]);
        const QByteArray fd = QByteArray::number(ends[1]);
        // Its complaints about the displays that others have taken go nowhere.
        const int nowhere = ::open("/dev/null", O_WRONLY);
        ::dup2(nowhere, STDERR_FILENO);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x800x24",
                 "-nolisten", "tcp", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    QByteArray number;
    pollfd waiting{ends[0], POLLIN, 0};
    char buffer[16];
    while (!number.contains('\n') && ::poll(&waiting, 1, 10000) > 0) {
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, n);
    }
    ::close(ends[0]);
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    return ok ? display : -1;
}

} // namespace

int main(int argc, char **argv)
{
    pid_t server = -1;
    const int display = startDisplay(&server);
    if (display < 0) {
        std::fputs("FAIL: Xvfb did not start (is it installed?)\n", stderr);
        return 1;
    }
    qputenv("DISPLAY", ":" + QByteArray::number(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 1;
    {
        QApplication app(argc, argv);
        TestFirstKeys test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return result;
}

#include "tst_firstkeys.moc"
