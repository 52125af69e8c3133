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

#include "programstart.h"

// The stand-in for a slow disk (tests/slowdisk), linked before the C library.
extern "C" int korvela_slowdisk_loaded();

// The first keys pressed in the folder tree at start, on a real X server (run by onx11.sh, with
// openbox and without a window manager), typed by xdotool as soon as the window is mapped, as by
// a user who starts typing at once. The home folder is slow to list, as on a network or FUSE
// mount: the keys come before its subfolders are known.
class TestFirstKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstKeysActOnTheCurrentEntry_data();
    void firstKeysActOnTheCurrentEntry();

private:
    QTemporaryDir m_home;
    bool m_windowManager = false;
};

void TestFirstKeys::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(korvela_slowdisk_loaded());
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is not installed");
    QVERIFY(m_home.isValid());
    for (const char *folder : {"alpha/inside", "beta"})
        QVERIFY(QDir(m_home.path()).mkpath(QString::fromLatin1(folder)));
    qputenv("HOME", QFile::encodeName(m_home.path()));
    AppSetup::apply(*qApp);
    // A window manager names itself on the root window.
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    QVERIFY(xprop.waitForFinished());
    m_windowManager = xprop.readAll().contains("window id");
}

void TestFirstKeys::firstKeysActOnTheCurrentEntry_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("current"); // the current entry's path, relative to home

    QTest::newRow("Down moves to the root") << QStringList{"Down"} << "/";
    QTest::newRow("Home, Right opens home") << QStringList{"Home", "Right"} << "";
    QTest::newRow("Home, Right, Down reaches its first subfolder")
        << QStringList{"Home", "Right", "Down"} << "alpha";
}

void TestFirstKeys::firstKeysActOnTheCurrentEntry()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, current);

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
    if (!m_windowManager)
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

QTEST_MAIN(TestFirstKeys)
#include "tst_firstkeys.moc"
