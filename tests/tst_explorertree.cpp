#include "diskpool.h"
#include "explorertree.h"
#include "mounttable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
#ifdef Q_OS_UNIX
#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "testfiles.h"
#include "testprocess.h"

#ifdef Q_OS_LINUX
// The stand-in for a disk (tests/slowdisk), linked before the C library; asking it whether it is
// there also keeps the linker from leaving it out.
extern "C" int korvela_slowdisk_loaded();
#endif

namespace {

// The fixture's subfolders as listed here: Windows has no folder link "loop".
QStringList listed(QStringList names)
{
#ifdef Q_OS_WIN
    names.removeAll(QStringLiteral("loop"));
#endif
    return names;
}

QStringList childNames(const QTreeWidgetItem *item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names.append(item->child(i)->text(0));
    return names;
}

QTreeWidgetItem *childNamed(const QTreeWidgetItem *item, const QString &name)
{
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == name)
            return item->child(i);
    }
    return nullptr;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Waits until the readings of all these folders have been shown.
bool waitForLoaded(const QSignalSpy &loaded, const QStringList &paths)
{
    return QTest::qWaitFor(
        [&] {
            return std::all_of(paths.begin(), paths.end(), [&](const QString &path) {
                return std::any_of(loaded.begin(), loaded.end(),
                                   [&](const QList<QVariant> &args) { return args[0] == path; });
            });
        },
        5000);
}

} // namespace

class TestExplorerTree : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void topLevelHoldsHomeRootAndVolumes();
    void mountTableLinesListedOrNot_data();
    void mountTableLinesListedOrNot();
    void volumeMountedAndUnmountedWhileShown();
    void childrenAreVisibleFoldersSortedByName();
    void entriesOfEveryKindAreListedAsQtListsThem();
    void expandingAgainMergesWhatChanged();
    void goneSelectedEntryLeavesNothingSelected();
    void expandedAgainWhileReading();
    void symbolicLinkLoopExpandsOneLevelAtATime();
    void unreadableFolderShowsNoChildren();
    void subfoldersAsTheFileSystemGivesThem_data();
    void subfoldersAsTheFileSystemGivesThem();
    void entryGoneWhileReading_data();
    void entryGoneWhileReading();
    void clickOnNameRaisesWithThePath();
    void clickPlaces_data();
    void clickPlaces();
    void enterOnTheCurrentEntry_data();
    void enterOnTheCurrentEntry();
    void keyboardMovesRaiseNothing();
    void firstKeysActOnTheCurrentEntry_data();
    void firstKeysActOnTheCurrentEntry();
    void folderWhoseNameIsNotTextIsShownAndCannotBeOpened();
    void revealPathOpensTheTreeDownToTheFolder_data();
    void revealPathOpensTheTreeDownToTheFolder();
    void revealedFolderStaysInSightWhenAScrollBarComes();
    void placeholderClickKeepsThePath();
    void selectPath_data();
    void selectPath();
    void nameWiderThanTheTreeWidensTheColumn();

private:
    bool expand(QTreeWidgetItem *item);
    QString fixture(const QString &name) const { return m_dir->filePath(name); }
    void click(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ExplorerTree> m_tree;
    QTreeWidgetItem *m_top = nullptr;
};

// Folders whose names sort differently by code point, by case and by number; a hidden folder,
// a file, folders with a folder inside, and (where folders link, not on Windows) a link back
// to the fixture itself.
void TestExplorerTree::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir dir(m_dir->path());
    for (const char *name :
         {"folder 10", "folder 2", "alpha", "Beta/inside", "hidden", "locked/inside"})
        QVERIFY(dir.mkpath(QString::fromUtf8(name)));
    QVERIFY(!TestFiles::hide(fixture("hidden")).isEmpty());
    QFile file(fixture("file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
#ifndef Q_OS_WIN
    QVERIFY(QFile::link(m_dir->path(), fixture("loop")));
#endif

    m_tree = std::make_unique<ExplorerTree>();
    m_tree->clear();
    m_top = m_tree->addTopLevelFolder(native(m_dir->path()), "Fixture");
    m_tree->resize(400, 300);
    m_tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
}

void TestExplorerTree::cleanup()
{
    m_tree.reset();
    m_dir.reset();
}

bool TestExplorerTree::expand(QTreeWidgetItem *item)
{
    // Other folders may be read meanwhile (the subfolders looked into for their own subfolders):
    // the reading waited for is this item's.
    QSignalSpy loaded(m_tree.get(), &ExplorerTree::folderLoaded);
    item->setExpanded(true);
    const QString path = ExplorerTree::pathOf(item);
    const QDeadlineTimer deadline(20000);
    for (qsizetype seen = 0;; ++seen) {
        while (seen >= loaded.size()) {
            if (deadline.hasExpired() || !loaded.wait(int(deadline.remainingTime())))
                return false;
        }
        if (loaded.at(seen).first().toString() == path)
            return true;
    }
}

void TestExplorerTree::click(const QPoint &pos, Qt::MouseButton button)
{
    QTest::mouseClick(m_tree->viewport(), button, {}, pos);
}

void TestExplorerTree::topLevelHoldsHomeRootAndVolumes()
{
    const ExplorerTree tree;
    QStringList paths;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree.topLevelItem(i);
        const QString path = ExplorerTree::pathOf(item);
        QVERIFY2(QFileInfo(QDir::fromNativeSeparators(path)).isDir(), qPrintable(path));
        QVERIFY2(item->text(0).startsWith(path), qPrintable(item->text(0)));
        QVERIFY2(!item->isExpanded(), qPrintable(path));
        paths.append(path);
    }
#ifdef Q_OS_WIN
    // The user's own folder, then every drive.
    QStringList expected{native(QDir::homePath())};
    for (const QFileInfo &drive : QDir::drives())
        expected.append(native(drive.absoluteFilePath()));
    QCOMPARE(paths, expected);
#else
    QVERIFY(paths.contains(native(QDir::homePath())));
    QVERIFY(paths.contains(QDir::rootPath()));
    QVERIFY(!paths.contains("/proc"));
    QVERIFY(!paths.contains("/sys"));
#endif
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), paths.size());
    // The first entry is the current one from the start, for the first key to act on.
    QCOMPARE(tree.currentItem(), tree.topLevelItem(0));
    QCOMPARE(tree.selectedItems(), QList<QTreeWidgetItem *>{tree.topLevelItem(0)});
    QVERIFY(tree.Path().isEmpty());
}

void TestExplorerTree::mountTableLinesListedOrNot_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("path"); // empty when the line names no mount
    QTest::addColumn<bool>("listed");

    QTest::newRow("a stick") << QByteArray("98 29 8:17 / /media/u/STICK rw,nosuid,nodev,relatime "
                                           "shared:52 - vfat /dev/sdb1 rw,fmask=0022")
                             << "/media/u/STICK" << true;
    QTest::newRow("a disk, no optional fields")
        << QByteArray("30 1 8:2 / /data rw,relatime - ext4 /dev/sda2 rw") << "/data" << true;
    QTest::newRow("blanks and a backslash in the place, escaped")
        << QByteArray("99 29 8:33 / /media/u/My\\040Card\\134x rw shared:1 master:2 - exfat "
                      "/dev/sdc1 rw")
        << "/media/u/My Card\\x" << true;
    QTest::newRow("a CD, read-only but not an image")
        << QByteArray("100 29 11:0 / /media/u/CDROM ro shared:3 - iso9660 /dev/sr0 ro")
        << "/media/u/CDROM" << true;
    QTest::newRow("a mapped volume")
        << QByteArray("31 1 253:1 / /home rw shared:2 - ext4 /dev/mapper/vg-home rw") << "/home"
        << true;
    QTest::newRow("a snap: a squashfs image")
        << QByteArray("120 29 7:3 / /snap/core22/1122 ro,nodev,relatime shared:60 - squashfs "
                      "/dev/loop3 ro")
        << "/snap/core22/1122" << false;
    QTest::newRow("an erofs image")
        << QByteArray("121 29 7:4 / /opt/image ro - erofs /dev/loop4 ro") << "/opt/image" << false;
    QTest::newRow("a cramfs image")
        << QByteArray("122 29 7:5 / /mnt/cram ro - cramfs /dev/loop5 ro") << "/mnt/cram" << false;
    QTest::newRow("proc") << QByteArray("22 1 0:21 / /proc rw,nosuid - proc proc rw") << "/proc"
                          << false;
    QTest::newRow("sysfs") << QByteArray("23 1 0:22 / /sys rw - sysfs sysfs rw") << "/sys" << false;
    QTest::newRow("tmpfs") << QByteArray("40 25 0:34 / /run/user/1000 rw - tmpfs tmpfs rw")
                           << "/run/user/1000" << false;
    QTest::newRow("devtmpfs") << QByteArray("24 1 0:5 / /dev rw - devtmpfs udev rw") << "/dev"
                              << false;
    QTest::newRow("cgroup2") << QByteArray("28 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw")
                             << "/sys/fs/cgroup" << false;
    QTest::newRow("overlay") << QByteArray("500 400 0:50 / /var/lib/docker/overlay2/x/merged rw - "
                                           "overlay overlay rw,lowerdir=/a")
                             << "/var/lib/docker/overlay2/x/merged" << false;
    QTest::newRow("a FUSE daemon's") << QByteArray("45 40 0:40 / /run/user/1000/doc rw - "
                                                   "fuse.portal portal rw")
                                     << "/run/user/1000/doc" << false;
    QTest::newRow("autofs") << QByteArray("33 23 0:30 / /proc/sys/fs/binfmt_misc rw - autofs "
                                          "systemd-1 rw")
                            << "/proc/sys/fs/binfmt_misc" << false;
    QTest::newRow("a place that is not text: no path names it")
        << QByteArray("101 29 8:49 / /media/u/caf\\351 rw - vfat /dev/sdd1 rw") << "" << false;
    QTest::newRow("not a line of the table") << QByteArray("garbage") << "" << false;
}

// The volumes the tree lists at the top level: those of devices, not pseudo file systems nor the
// read-only images that software is installed from.
void TestExplorerTree::mountTableLinesListedOrNot()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, path);
    QFETCH(bool, listed);

    const QList<MountTable::Volume> volumes = MountTable::parse(line + '\n');
    QCOMPARE(volumes.size(), path.isEmpty() ? 0 : 1);
    if (path.isEmpty())
        return;
    QCOMPARE(volumes.first().path, path);
    QCOMPARE(MountTable::isShown(volumes.first()), listed);
}

// A volume mounted while the program runs gets its top-level entry, and loses it when it is
// unmounted: on Linux a bind mount in a mount namespace of its own, so that the system's table
// stays as it is; on Windows a drive letter.
void TestExplorerTree::volumeMountedAndUnmountedWhileShown()
{
#ifdef Q_OS_LINUX
    if (geteuid() != 0)
        QSKIP("mounting needs root");
    QVERIFY(QDir(m_dir->path()).mkpath("device"));
    QVERIFY(QDir(m_dir->path()).mkpath("point"));
    const QByteArray device = QFile::encodeName(fixture("device"));
    const QByteArray point = QFile::encodeName(fixture("point"));
    const QString entry = native(QFileInfo(fixture("point")).absoluteFilePath());
    const QString mismatch = TestProcess::inChildProcess([&]() -> QString {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("no mount namespace of its own: %1").arg(qt_error_string(errno));
        ExplorerTree tree;
        tree.show();
        const auto entries = [&tree] {
            QStringList paths;
            for (int i = 0; i < tree.topLevelItemCount(); ++i)
                paths.append(ExplorerTree::pathOf(tree.topLevelItem(i)));
            return paths;
        };
        if (entries().contains(entry))
            return QStringLiteral("listed before it is mounted");
        QSignalSpy removed(&tree, &ExplorerTree::volumeRemoved);
        // A bind mount: in the table it is the disk's volume, mounted once more.
        if (::mount(device.constData(), point.constData(), nullptr, MS_BIND, nullptr) != 0)
            return QStringLiteral("cannot mount: %1").arg(qt_error_string(errno));
        if (!QTest::qWaitFor([&] { return entries().contains(entry); }, 10000))
            return QStringLiteral("not listed once mounted: %1").arg(entries().join(u' '));
        ::umount2(point.constData(), MNT_DETACH);
        if (!QTest::qWaitFor([&] { return !entries().contains(entry); }, 10000))
            return QStringLiteral("still listed once unmounted");
        if (removed.size() != 1 || removed.first().first().toString() != entry)
            return QStringLiteral("its going not told: %1 times").arg(removed.size());
        return {};
    });
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
#elif defined(Q_OS_WIN)
    // A drive letter given to a folder (as subst does; under Wine, a link in dosdevices): the
    // system tells no program of it, and the tree finds it all the same.
    const QString letter = [] {
        const DWORD used = GetLogicalDrives();
        for (int i = 25; i >= 3; --i) {
            if (!(used & (1u << i)))
                return QString(QChar(u'A' + i)) + u':';
        }
        return QString();
    }();
    QVERIFY(!letter.isEmpty());
    const auto wide = [](const QString &text) {
        return reinterpret_cast<const wchar_t *>(text.utf16());
    };
    ExplorerTree tree;
    QSignalSpy removed(&tree, &ExplorerTree::volumeRemoved);
    const QString entry = letter + u'\\';
    const auto entries = [&tree] {
        QStringList paths;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            paths.append(ExplorerTree::pathOf(tree.topLevelItem(i)));
        return paths;
    };
    QVERIFY(!entries().contains(entry));
    const QString target = native(m_dir->path());
    QVERIFY(DefineDosDeviceW(0, wide(letter), wide(target)));
    auto undefine = qScopeGuard([&] {
        DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, wide(letter),
                         wide(target));
    });
    QTRY_VERIFY_WITH_TIMEOUT(entries().contains(entry), 10000);
    undefine.dismiss();
    QVERIFY(DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, wide(letter),
                             wide(target)));
    QTRY_VERIFY_WITH_TIMEOUT(!entries().contains(entry), 10000);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().first().toString(), entry);
#else
    QSKIP("needs Linux's mount namespaces or Windows' drive letters");
#endif
}

void TestExplorerTree::childrenAreVisibleFoldersSortedByName()
{
    QSignalSpy lookedInto(m_tree.get(), &ExplorerTree::subfoldersLookedInto);
    QVERIFY(expand(m_top));
    QCOMPARE(childNames(m_top),
             listed({"alpha", "Beta", "folder 2", "folder 10", "locked", "loop"}));
    QCOMPARE(ExplorerTree::pathOf(childNamed(m_top, "folder 2")), native(fixture("folder 2")));

    // Once it is known which children hold folders, a child that does shows an arrow before it
    // has been read, and can be expanded; one that holds none (or only hidden ones, or files)
    // shows none.
    QTRY_VERIFY_WITH_TIMEOUT(lookedInto.contains({native(m_dir->path())}), 5000);
    QTreeWidgetItem *locked = childNamed(m_top, "locked");
    QCOMPARE(locked->childCount(), 1);
    QVERIFY(expand(locked));
    QCOMPARE(childNames(locked), QStringList{"inside"});
    QTRY_VERIFY_WITH_TIMEOUT(lookedInto.contains({native(fixture("locked"))}), 5000);
    QCOMPARE(childNamed(locked, "inside")->childCount(), 0);
    QVERIFY(QDir(fixture("folder 2")).mkdir("hidden inside"));
    QVERIFY(!TestFiles::hide(fixture("folder 2/hidden inside")).isEmpty());
    QVERIFY(QFile(fixture("folder 10/file.mp3")).open(QIODevice::WriteOnly));
    // Read again without the subfolder open inside it, which would be read with it.
    locked->setExpanded(false);
    m_top->setExpanded(false);
    lookedInto.clear();
    QVERIFY(expand(m_top));
    QTRY_VERIFY_WITH_TIMEOUT(lookedInto.contains({native(m_dir->path())}), 5000);
    for (const char *name : {"alpha", "folder 2", "folder 10"})
        QVERIFY2(childNamed(m_top, name)->childCount() == 0, name);
}

// Entries that remain are the same items: what is open inside them, the current entry and the
// selection stay as they were. A subfolder shown open inside is read again with it.
// Entries of every kind the system has (hidden and system folders, links, shortcuts, a
// folder named like a shortcut): the subfolders, and which of them have an expand arrow, are
// those that Qt's iterator gave with QDir's default filters, which the tree read through
// before, on each platform.
void TestExplorerTree::entriesOfEveryKindAreListedAsQtListsThem()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(TestFiles::makeEntriesOfEveryKind(folder.path()));
    QVERIFY(QDir(folder.filePath("folder")).mkdir("inside"));
    QTreeWidgetItem *top = m_tree->addTopLevelFolder(folder.path(), QStringLiteral("every kind"));
    QSignalSpy lookedInto(m_tree.get(), &ExplorerTree::subfoldersLookedInto);
    QVERIFY(expand(top));
    QTRY_VERIFY_WITH_TIMEOUT(lookedInto.contains({native(folder.path())}), 5000);

    QStringList shown;
    QStringList withArrows;
    for (int row = 0; row < top->childCount(); ++row) {
        shown.append(top->child(row)->text(0));
        if (top->child(row)->childCount() > 0)
            withArrows.append(shown.last());
    }
    std::sort(shown.begin(), shown.end());
    std::sort(withArrows.begin(), withArrows.end());
    const QStringList folders = TestFiles::namesQtLists(folder.path(), QDir::Dirs);
    QStringList holding;
    for (const QString &name : folders) {
        if (!TestFiles::namesQtLists(folder.filePath(name), QDir::Dirs).isEmpty())
            holding.append(name);
    }
    QVERIFY(withArrows.contains(QStringLiteral("folder")));
    QCOMPARE(shown, folders);
    QCOMPARE(withArrows, holding);
}

void TestExplorerTree::expandingAgainMergesWhatChanged()
{
    QVERIFY(expand(m_top));
    QTreeWidgetItem *locked = childNamed(m_top, "locked");
    QVERIFY(expand(locked));
    QTreeWidgetItem *alpha = childNamed(m_top, "alpha");
    QVERIFY(expand(alpha));
    QCOMPARE(alpha->childCount(), 0); // no expand arrow any more
    QTreeWidgetItem *beta = childNamed(m_top, "Beta");
    m_tree->setCurrentItem(beta);
    m_top->setExpanded(false);

    QDir dir(m_dir->path());
    for (const char *name :
         {"added later", "0 first", "zz last", "alpha/made inside", "locked/new inside"})
        QVERIFY(dir.mkdir(name));
    QVERIFY(dir.rmdir("folder 2"));
    const QStringList before = childNames(m_top);
    QSignalSpy loaded(m_tree.get(), &ExplorerTree::folderLoaded);
    m_top->setExpanded(true);
    QCOMPARE(childNames(m_top), before); // read in the background: nothing changed yet
    QCOMPARE(childNames(locked), QStringList{"inside"});
    QVERIFY(waitForLoaded(loaded, {native(m_dir->path()), native(fixture("locked"))}));

    QCOMPARE(childNames(m_top), listed({"0 first", "added later", "alpha", "Beta", "folder 10",
                                        "locked", "loop", "zz last"}));
    QCOMPARE(ExplorerTree::pathOf(childNamed(m_top, "added later")),
             native(fixture("added later")));
    QCOMPARE(childNamed(m_top, "locked"), locked);
    QVERIFY(locked->isExpanded());
    QCOMPARE(childNames(locked), (QStringList{"inside", "new inside"}));
    QCOMPARE(m_tree->currentItem(), beta);
    QCOMPARE(m_tree->selectedItems(), QList<QTreeWidgetItem *>{beta});

    // The folder that had no subfolders can be expanded again and shows its new one.
    QCOMPARE(childNamed(m_top, "alpha"), alpha);
    QVERIFY(expand(alpha));
    QCOMPARE(childNames(alpha), QStringList{"made inside"});
}

// The view would otherwise select the entry after it, which stands for another folder.
void TestExplorerTree::goneSelectedEntryLeavesNothingSelected()
{
    QVERIFY(expand(m_top));
    m_tree->setCurrentItem(childNamed(m_top, "folder 2"));
    QVERIFY(QDir(m_dir->path()).rmdir("folder 2"));
    m_top->setExpanded(false);
    QVERIFY(expand(m_top));
    QVERIFY(!childNamed(m_top, "folder 2"));
    QVERIFY(m_tree->selectedItems().isEmpty());
}

// Expanded again before the first reading was shown: one more reading follows it, so the
// folder made in between appears, and each name is shown once.
void TestExplorerTree::expandedAgainWhileReading()
{
    QSignalSpy loaded(m_tree.get(), &ExplorerTree::folderLoaded);
    m_top->setExpanded(true);
    m_top->setExpanded(false);
    QVERIFY(QDir(m_dir->path()).mkdir("added later"));
    m_top->setExpanded(true);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 5000);
    QVERIFY(DiskPool::instance()->waitForDone(5000)); // the tree reads on the disk pool
    QCoreApplication::processEvents();
    QCOMPARE(loaded.count(), 2);
    QCOMPARE(childNames(m_top),
             listed({"added later", "alpha", "Beta", "folder 2", "folder 10", "locked", "loop"}));
}

void TestExplorerTree::symbolicLinkLoopExpandsOneLevelAtATime()
{
#ifdef Q_OS_WIN
    QSKIP("needs a folder link, which Windows makes only with special rights");
#endif
    QVERIFY(expand(m_top));
    QTreeWidgetItem *loop = childNamed(m_top, "loop");
    QVERIFY(loop);
    QVERIFY(expand(loop));
    QCOMPARE(childNames(loop), childNames(m_top));

    QTreeWidgetItem *again = childNamed(loop, "loop");
    QVERIFY(expand(again));
    QCOMPARE(ExplorerTree::pathOf(again), native(fixture("loop/loop")));
    QCOMPARE(childNamed(again, "loop")->childCount(), 1); // not read until expanded
}

// Read as a user whom the permissions bind (the unprivileged user, in a child process, when
// this is root), with the fixture opened to that user but for the folder itself.
void TestExplorerTree::unreadableFolderShowsNoChildren()
{
#ifdef Q_OS_UNIX
    QVERIFY(expand(m_top));
    const QString locked = fixture("locked");
    QTreeWidgetItem *item = childNamed(m_top, "locked");
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadOther |
                                                     QFile::ExeOther));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // The child starts its own worker threads: none of this process's is left to it.
    QVERIFY(DiskPool::instance()->waitForDone(5000)); // the tree reads on the disk pool
    const QString mismatch = TestProcess::asUnprivilegedUser([&]() -> QString {
        if (!QDir(locked).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
            return "the folder can be read all the same";
        if (!expand(item))
            return "the reading was not shown";
        if (item->childCount() != 0)
            return QString("%1 children shown").arg(item->childCount());
        return {};
    });
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
#else
    QSKIP("needs POSIX permissions");
#endif
}

void TestExplorerTree::subfoldersAsTheFileSystemGivesThem_data()
{
    QTest::addColumn<QString>("fault");  // in the stand-in's terms
    QTest::addColumn<QString>("where");  // the fixture's subfolder it is put in, or the fixture
    QTest::addColumn<bool>("readFirst"); // read once without the fault, then with it
    QTest::addColumn<bool>("fails");

    const QString itself; // the fixture itself
    QTest::newRow("entries with their types") << QString() << itself << false << false;
    QTest::newRow("entries without types (DT_UNKNOWN)") << "untyped" << itself << false << false;
    QTest::newRow("reading fails part of the way") << "readdir:EIO:4" << itself << false << true;
    QTest::newRow("reading again fails: the entries stay")
        << "readdir:EIO:4" << itself << true << true;
    // Whether it holds folders is not known: it can still be expanded, and then says why.
    QTest::newRow("a subfolder's reading fails: it keeps its arrow")
        << "readdir:EIO:2" << QString("alpha") << false << false;
}

// A file system whose entries carry no type lists the same folders, with the same expand
// arrows, as one whose entries do. A reading that fails part of the way is never shown as the
// folder's content: a row says why, beside what was shown before.
void TestExplorerTree::subfoldersAsTheFileSystemGivesThem()
{
#ifdef Q_OS_LINUX
    QFETCH(QString, fault);
    QFETCH(QString, where);
    QFETCH(bool, readFirst);
    QFETCH(bool, fails);
    const QStringList all = listed({"alpha", "Beta", "folder 2", "folder 10", "locked", "loop"});
    if (readFirst) {
        QVERIFY(expand(m_top));
        m_top->setExpanded(false);
    }
    QVERIFY(korvela_slowdisk_loaded());
    const auto noFaults = qScopeGuard([] { qunsetenv("KORVELA_FAULTS"); });
    if (!fault.isEmpty())
        qputenv("KORVELA_FAULTS",
                QFile::encodeName(where.isEmpty() ? m_dir->path() : fixture(where)) + '=' +
                    fault.toUtf8());

    QSignalSpy lookedInto(m_tree.get(), &ExplorerTree::subfoldersLookedInto);
    QVERIFY(expand(m_top));
    const QString why =
        QStringLiteral("\u2067تعذّرت قراءة المجلد: \u2068%1\u2069\u2069").arg(qt_error_string(EIO));
    if (fails) {
        QCOMPARE(childNames(m_top), (readFirst ? all : QStringList()) + QStringList{why});
        QVERIFY(ExplorerTree::pathOf(m_top->child(m_top->childCount() - 1)).isEmpty());
        return;
    }
    QCOMPARE(childNames(m_top), all);
    QTRY_VERIFY_WITH_TIMEOUT(lookedInto.contains({native(m_dir->path())}), 5000);
    QCOMPARE(childNamed(m_top, "locked")->childCount(), 1);
    QCOMPARE(childNamed(m_top, "Beta")->childCount(), 1);
    QCOMPARE(childNamed(m_top, "alpha")->childCount(), where == u"alpha" ? 1 : 0);
#else
    QSKIP("the stand-in for a disk is Linux's");
#endif
}

void TestExplorerTree::entryGoneWhileReading_data()
{
    QTest::addColumn<QString>("gone");
    QTest::newRow("first reading, tree cleared") << "cleared";
    QTest::newRow("reading again, entry deleted") << "deleted";
    QTest::newRow("reading again, tree destroyed") << "destroyed";
}

// The reading outlives its entry, or the whole tree: its names go nowhere.
void TestExplorerTree::entryGoneWhileReading()
{
    QFETCH(QString, gone);
    if (gone != "cleared") {
        QVERIFY(expand(m_top));
        m_top->setExpanded(false);
    }
    QSignalSpy loaded(m_tree.get(), &ExplorerTree::folderLoaded);
    m_top->setExpanded(true);
    if (gone == "cleared")
        m_tree->clear();
    else if (gone == "deleted")
        delete m_top;
    else
        m_tree.reset();
    QVERIFY(DiskPool::instance()->waitForDone(5000)); // the tree reads on the disk pool
    QCoreApplication::processEvents();
    QVERIFY(loaded.isEmpty());
    if (m_tree)
        QCOMPARE(m_tree->topLevelItemCount(), 0);
}

void TestExplorerTree::clickOnNameRaisesWithThePath()
{
    QVERIFY(expand(m_top));
    QSignalSpy changed(m_tree.get(), &ExplorerTree::OnDirChanged);
    QTreeWidgetItem *folder = childNamed(m_top, "folder 2");

    click(m_tree->nameRect(folder).center());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_tree->Path(), native(fixture("folder 2")));
    QCOMPARE(m_tree->currentItem(), folder);

    // Already selected: raised again.
    click(m_tree->nameRect(folder).center());
    QCOMPARE(changed.count(), 2);

    click(m_tree->nameRect(m_top).center());
    QCOMPARE(changed.count(), 3);
    QCOMPARE(m_tree->Path(), native(m_dir->path()));
}

void TestExplorerTree::clickPlaces_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("onName");
    QTest::addColumn<bool>("raises");

    QTest::newRow("name, middle") << "middle" << true << true;
    QTest::newRow("name, first pixel") << "first" << true << true;
    QTest::newRow("name, last pixel") << "last" << true << true;
    QTest::newRow("name, right button") << "right button" << true << false;
    QTest::newRow("icon") << "icon" << false << false;
    QTest::newRow("expand arrow") << "arrow" << false << false;
    QTest::newRow("beside the name, in the row") << "beside" << false << false;
    QTest::newRow("beside the name, far right") << "far right" << false << false;
}

void TestExplorerTree::clickPlaces()
{
    QFETCH(QString, place);
    QFETCH(bool, onName);
    QFETCH(bool, raises);

    QVERIFY(expand(m_top));
    // The shortest name, so the column leaves room beside it.
    QTreeWidgetItem *item = childNamed(m_top, "Beta");
    const QRect name = m_tree->nameRect(item);
    const QRect cell = m_tree->visualRect(m_tree->indexFromItem(item));
    QVERIFY(!name.isEmpty());
    QVERIFY(cell.contains(name));
    QVERIFY(!item->icon(0).isNull());

    const int y = name.center().y();
    QPoint pos;
    if (place == "middle" || place == "right button")
        pos = name.center();
    else if (place == "first")
        pos = QPoint(name.left(), y);
    else if (place == "last")
        pos = QPoint(name.right(), y);
    else if (place == "icon")
        pos = QPoint((cell.left() + name.left()) / 2, y);
    else if (place == "arrow")
        pos = QPoint(cell.left() - m_tree->indentation() / 2, y);
    else if (place == "beside")
        pos = QPoint(name.right() + 4, y);
    else if (place == "far right")
        pos = QPoint(m_tree->viewport()->width() - 2, y);
    QCOMPARE(name.contains(pos), onName);

    QSignalSpy changed(m_tree.get(), &ExplorerTree::OnDirChanged);
    QSignalSpy loaded(m_tree.get(), &ExplorerTree::folderLoaded);
    click(pos, place == "right button" ? Qt::RightButton : Qt::LeftButton);
    QCOMPARE(changed.count(), raises ? 1 : 0);
    QCOMPARE(m_tree->Path(), raises ? native(fixture("Beta")) : QString());
    if (place == "arrow") {
        QVERIFY(item->isExpanded());
        QTRY_COMPARE(loaded.count(), 1);
    }
}

void TestExplorerTree::enterOnTheCurrentEntry_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("raises");

    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << "Beta" << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << "Beta" << true;
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << "Beta" << false;
    QTest::newRow("placeholder: raised, Path kept")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers() << "placeholder" << true;
}

// Enter does what a click on the current entry's name does.
void TestExplorerTree::enterOnTheCurrentEntry()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, entry);
    QFETCH(bool, raises);

    QVERIFY(expand(m_top));
    QTreeWidgetItem *item = childNamed(m_top, "Beta");
    QSignalSpy loaded(m_tree.get(), &ExplorerTree::folderLoaded);
    if (entry == "placeholder") {
        item->setExpanded(true); // its reading is shown only once events run
        item = item->child(0);
    }
    m_tree->setFocus();
    m_tree->setCurrentItem(item);
    QSignalSpy changed(m_tree.get(), &ExplorerTree::OnDirChanged);
    QTest::keyClick(m_tree.get(), Qt::Key(key), modifiers);
    QCOMPARE(changed.count(), raises ? 1 : 0);
    QCOMPARE(m_tree->Path(), raises ? ExplorerTree::pathOf(item) : QString());
    QCOMPARE(m_tree->currentItem(), item);
    if (entry == "placeholder")
        QVERIFY(loaded.wait(5000));
}

void TestExplorerTree::keyboardMovesRaiseNothing()
{
    QSignalSpy changed(m_tree.get(), &ExplorerTree::OnDirChanged);
    QSignalSpy loaded(m_tree.get(), &ExplorerTree::folderLoaded);
    m_tree->setFocus();
    m_tree->setCurrentItem(m_top);
    QTest::keyClick(m_tree.get(), Qt::Key_Right); // expands
    QTRY_COMPARE(loaded.count(), 1);
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Home,
                        Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Left})
        QTest::keyClick(m_tree.get(), key);
    QTest::keyClicks(m_tree.get(), "fo");

    QCOMPARE(changed.count(), 0);
    QVERIFY(m_tree->Path().isEmpty());
}

void TestExplorerTree::firstKeysActOnTheCurrentEntry_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("current"); // the entry's name once the readings are in

    const QList<int> down{Qt::Key_Down};
    const QList<int> homeRight{Qt::Key_Home, Qt::Key_Right};
    const QList<int> homeRightDown{Qt::Key_Home, Qt::Key_Right, Qt::Key_Down};
    QTest::newRow("Down moves to the next entry") << "" << down << "Second";
    QTest::newRow("Home, Right: the first entry opened") << "" << homeRight << "Fixture";
    QTest::newRow("Home, Right, Down before the reading: onto its first subfolder")
        << "" << homeRightDown << "alpha";
    QTest::newRow("Down where nothing is highlighted: moves on")
        << "unhighlighted" << down << "Second";
}

// Whatever has come before, the tree has a current entry that the keys act on, as in the
// system's own trees: the first Down moves, the first Right opens. The row that stands in for
// subfolders not yet read stands for the first of them.
void TestExplorerTree::firstKeysActOnTheCurrentEntry()
{
    QFETCH(QString, before);
    QFETCH(QList<int>, keys);
    QFETCH(QString, current);

    m_tree->addTopLevelFolder(native(fixture("alpha")), "Second");
    m_tree->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_tree.get()));
    m_tree->setFocus(Qt::TabFocusReason);
    QCOMPARE(m_tree->currentItem(), m_top);
    if (before == "unhighlighted") {
        m_tree->selectPath(native(fixture("nowhere")));
        QVERIFY(m_tree->selectedItems().isEmpty());
    }

    QSignalSpy loaded(m_tree.get(), &ExplorerTree::folderLoaded);
    for (const int key : std::as_const(keys))
        QTest::keyClick(m_tree.get(), Qt::Key(key));
    if (keys.contains(Qt::Key_Right)) {
        QVERIFY(m_top->isExpanded());
        QVERIFY(waitForLoaded(loaded, {native(m_dir->path())}));
        QVERIFY(m_top->isExpanded());
    }
    QVERIFY(m_tree->currentItem());
    QCOMPARE(m_tree->currentItem()->text(0), current);
    QCOMPARE(m_tree->selectedItems(), QList<QTreeWidgetItem *>{m_tree->currentItem()});
}

// A folder whose name's bytes are not text (on Unix, not UTF-8) is listed with those bytes
// written out, among the others in order; no path names it, so it has no expand arrow and a
// click on it keeps Path as it was.
void TestExplorerTree::folderWhoseNameIsNotTextIsShownAndCannotBeOpened()
{
#ifdef Q_OS_UNIX
    const QByteArray odd = QFile::encodeName(m_dir->path()) + "/caf\xe9 \xff";
    QVERIFY(::mkdir(odd.constData(), 0755) == 0);
    QVERIFY(::mkdir((odd + "/inside").constData(), 0755) == 0);
    // Qt cannot name these to remove them.
    const auto removeRaw = qScopeGuard([&] {
        ::rmdir((odd + "/inside").constData());
        ::rmdir(odd.constData());
    });
    QVERIFY(expand(m_top));
    QCOMPARE(childNames(m_top), QStringList({"alpha", "Beta", "caf\\xE9 \\xFF", "folder 2",
                                             "folder 10", "locked", "loop"}));
    QTreeWidgetItem *item = childNamed(m_top, "caf\\xE9 \\xFF");
    QVERIFY(ExplorerTree::pathOf(item).isEmpty());
    QCOMPARE(item->childCount(), 0);
    QVERIFY(!item->toolTip(0).isEmpty());

    click(m_tree->nameRect(childNamed(m_top, "Beta")).center());
    QSignalSpy changed(m_tree.get(), &ExplorerTree::OnDirChanged);
    click(m_tree->nameRect(item).center());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_tree->Path(), native(fixture("Beta")));
#else
    QSKIP("names are always text here");
#endif
}

void TestExplorerTree::revealPathOpensTheTreeDownToTheFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("userKey"); // pressed at once, before any reading is in
    QTest::addColumn<QString>("current");

    QTest::newRow("two levels down") << "locked/inside"
                                     << ""
                                     << "inside";
    QTest::newRow("the top-level entry itself") << ""
                                                << ""
                                                << "Fixture";
    QTest::newRow("a hidden folder: the tree opened, the current entry kept") << "hidden"
                                                                              << ""
                                                                              << "Fixture";
    QTest::newRow("a key pressed meanwhile comes first") << "locked/inside"
                                                         << "Down"
                                                         << "alpha";
}

// The start folder is shown opened and current in the tree, unless the user has moved
// meanwhile: then the tree stays where the user took it.
void TestExplorerTree::revealPathOpensTheTreeDownToTheFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, userKey);
    QFETCH(QString, current);

#ifndef Q_OS_WIN
    if (path == "hidden")
        path = ".hidden";
#endif
    m_tree->setFocus();
    m_tree->revealPath(native(path.isEmpty() ? m_dir->path() : fixture(path)));
    if (!userKey.isEmpty())
        QTest::keyClick(m_tree.get(), Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(!m_tree->isRevealing(), 5000);
    QVERIFY(DiskPool::instance()->waitForDone(5000)); // the tree reads on the disk pool
    QCoreApplication::processEvents();
    QVERIFY(m_tree->currentItem());
    QCOMPARE(m_tree->currentItem()->text(0), current);
    QCOMPARE(m_tree->selectedItems(), QList<QTreeWidgetItem *>{m_tree->currentItem()});
    if (current == "inside") {
        QVERIFY(childNamed(m_top, "locked")->isExpanded());
        QCOMPARE(ExplorerTree::pathOf(m_tree->currentItem()), native(fixture(path)));
    }
}

// The folder revealed stays in sight, whole, when a horizontal scroll bar comes after the tree
// scrolled to it (a longer name, or the icons drawn later, widen the tree) and takes room from
// the view; once the user has moved, the tree stays where the user took it.
void TestExplorerTree::revealedFolderStaysInSightWhenAScrollBarComes()
{
    const QDir dir(m_dir->path());
    for (int i = 0; i < 40; ++i)
        QVERIFY(dir.mkpath(QStringLiteral("y%1").arg(i, 2, 10, QChar(u'0'))));
    QVERIFY(dir.mkpath(QStringLiteral("zz/start")));
    const auto inSight = [this](const QTreeWidgetItem *item) {
        const QRect row = m_tree->visualItemRect(item);
        return row.top() >= 0 && row.bottom() < m_tree->viewport()->height();
    };
    m_tree->revealPath(native(fixture("zz/start")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_tree->isRevealing(), 5000);
    QVERIFY(DiskPool::instance()->waitForDone(5000));
    QCoreApplication::processEvents();
    QTreeWidgetItem *start = m_tree->currentItem();
    QCOMPARE(start->text(0), QStringLiteral("start"));
    QVERIFY(!m_tree->horizontalScrollBar()->isVisible());
    QVERIFY(inSight(start));

    // A name in sight grows longer than the tree is wide.
    childNamed(m_top, "y39")->setText(0, QStringLiteral("a long name ").repeated(20));
    QTRY_VERIFY_WITH_TIMEOUT(m_tree->horizontalScrollBar()->isVisible(), 1000);
    QCoreApplication::processEvents();
    QVERIFY(inSight(start));

    // The user scrolls the folder out of sight: a change of size leaves the view there.
    m_tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    QVERIFY(!inSight(start));
    m_tree->resize(m_tree->width(), m_tree->height() - 40);
    QCoreApplication::processEvents();
    QVERIFY(!inSight(start));
}

// An entry that stands for no folder: the signal comes, Path stays.
void TestExplorerTree::placeholderClickKeepsThePath()
{
    QVERIFY(expand(m_top));
    QSignalSpy changed(m_tree.get(), &ExplorerTree::OnDirChanged);
    QTreeWidgetItem *beta = childNamed(m_top, "Beta");
    click(m_tree->nameRect(beta).center());
    QCOMPARE(m_tree->Path(), native(fixture("Beta")));

    // Until the reading is shown (no events run here) the child is the placeholder.
    QTreeWidgetItem *locked = childNamed(m_top, "locked");
    QSignalSpy loaded(m_tree.get(), &ExplorerTree::folderLoaded);
    locked->setExpanded(true);
    QTreeWidgetItem *placeholder = locked->child(0);
    QVERIFY(ExplorerTree::pathOf(placeholder).isEmpty());
    click(m_tree->nameRect(placeholder).center());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_tree->Path(), native(fixture("Beta")));
    QVERIFY(loaded.wait(5000));
}

void TestExplorerTree::selectPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("selected"); // the entry's name, empty for none

    QTest::newRow("entry in view") << "Beta"
                                   << "Beta";
    QTest::newRow("spelled with a trailing separator") << "Beta/"
                                                       << "Beta";
    QTest::newRow("inside a collapsed branch, opened") << "locked/inside"
                                                       << "inside";
    QTest::newRow("folder listed twice: the entry highlighted last") << "twice"
                                                                     << "Beta again";
    QTest::newRow("not in the tree: nothing selected") << "nowhere"
                                                       << "";
}

// As after a click on "alpha" whose folder could not be shown.
void TestExplorerTree::selectPath()
{
    QFETCH(QString, path);
    QFETCH(QString, selected);

    QVERIFY(expand(m_top));
    QTreeWidgetItem *locked = childNamed(m_top, "locked");
    QVERIFY(expand(locked));
    locked->setExpanded(false);
    QTreeWidgetItem *alpha = childNamed(m_top, "alpha");
    if (path == "twice") {
        path = "Beta";
        QTreeWidgetItem *again = m_tree->addTopLevelFolder(native(fixture("Beta")), "Beta again");
        m_tree->setCurrentItem(again);
        m_tree->selectPath(native(fixture("Beta"))); // as when that entry's folder was shown
    }
    m_tree->setCurrentItem(alpha);

    m_tree->selectPath(native(fixture(path)));
    const QList<QTreeWidgetItem *> chosen = m_tree->selectedItems();
    if (selected.isEmpty()) {
        QVERIFY(chosen.isEmpty());
        QCOMPARE(m_tree->currentItem(), alpha);
        return;
    }
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first()->text(0), selected);
    QCOMPARE(m_tree->currentItem(), chosen.first());
    QVERIFY(locked->isExpanded() == (selected == "inside"));
}

// A name wider than the tree makes its column as wide, with a horizontal scroll bar to reach
// the end, rather than being cut.
void TestExplorerTree::nameWiderThanTheTreeWidensTheColumn()
{
    const QString label = QString(QChar(u'W')).repeated(120);
    m_tree->addTopLevelFolder(native(fixture("alpha")), label);
    QTRY_VERIFY(m_tree->header()->sectionSize(0) >= m_tree->fontMetrics().horizontalAdvance(label));
    QVERIFY(m_tree->horizontalScrollBar()->maximum() > 0);
}

QTEST_MAIN(TestExplorerTree)
#include "tst_explorertree.moc"
