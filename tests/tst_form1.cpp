#include "accessiblecontrols.h"
#include "appsetup.h"
#include "biditext.h"
#include "explorertree.h"
#include "filelistbox.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "frame.h"
#include "label3d.h"
#include "listbox.h"
#include "mainwindowtest.h"
#include "messagequeue.h"
#include "messages.h"
#include "savedialog.h"
#include "twips.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtMath>

#include "modaldriver.h"
#include "programstart.h"
#include "testfiles.h"
#include "testlistings.h"
#include "testmessages.h"
#include "testplaylist.h"
#include "testprocess.h"
#include "testwindows.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

using TestListings::listed;
using TestListings::settled;

namespace {

// Takes the rows by index from 0 up, so order and duplicates are kept, and an empty list gives an
// empty result that compares equal to QStringList().
QStringList rows(const ListBox *list)
{
    QStringList result;
    for (int i = 0; i < list->ListCount(); ++i)
        result.append(list->List(i));
    return result;
}

// Where an area of a picture holds ink: the bounding rectangle of its pixels of any colour but
// the area's background (the colour most of its pixels have); empty when it holds none.
QRect inkIn(const QImage &image, const QRect &area)
{
    // Counts the pixels of each colour. Every pixel of the area is read, so the area must lie
    // inside the image: callers clip it first. An empty area runs neither loop and ends as an
    // empty rectangle of width 0.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb background = 0;
    int most = 0;
    // The strict comparison keeps the first of two equally common colours, and a hash has no fixed
    // order, so the area needs one colour that clearly prevails.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The difference adds up the three colour channels and so runs from 0 to 765; alpha is
            // ignored. Black on white gives 765 and is ink; a light grey of 230 on white gives 3 *
            // 25 = 75, not above 96, and is passed over, so that faint smoothing at the edges of
            // letters does not widen the ink.
            const int difference = std::abs(qRed(pixel) - qRed(background)) +
                                   std::abs(qGreen(pixel) - qGreen(background)) +
                                   std::abs(qBlue(pixel) - qBlue(background));
            if (difference > 96)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

} // namespace

#ifdef Q_OS_LINUX
// The stand-in for a disk (tests/slowdisk), linked before the C library.
extern "C" int korvela_slowdisk_loaded();
#endif

class TestForm1 : public MainWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs again for each row of a table too, so no row sees what an earlier one chose, typed or
    // wrote in the folder.
    void init();
    void cleanup();

    void controlsStandWhereTheWindowWasDesigned_data();
    void controlsStandWhereTheWindowWasDesigned();
    void fontsAndColoursAsDesigned_data();
    void fontsAndColoursAsDesigned();
    void resizingKeepsEveryControlInPlace_data();
    void resizingKeepsEveryControlInPlace();
    void startState();
    void startFolderIsTheMusicFolderInsteadOfTheProgramsOwn();
    void startFolderIsOpenedAndCurrentInTheTree();
    void volumeRemovedUnderTheFolderShownIsTold();
    void namesInEveryScriptAreDrawn();
    void extensionBox_data();
    void extensionBox();
    void extensionBoxShowsItsTextWhole();
    void clickOnAFolderNameShowsItsFiles();
    void enterOnAFolderShowsItsFiles();
    void folderReachedThroughALinkIsListedAsBrowsed();
    void folderThatCannotBeShownKeepsTheFileList_data();
    void folderThatCannotBeShownKeepsTheFileList();
    void filesLeftOutAreToldOncePerFolder();
    void startFolderIsToldOnceTheWindowIsShown_data();
    void startFolderIsToldOnceTheWindowIsShown();
    void doubleClicksAddAndRemove();
    void selectAllAndDeleteAll();
    void executeWritesThePlaylist();
    void nameChosenWithTheSuffixNamesThatFile_data();
    void nameChosenWithTheSuffixNamesThatFile();
    void replaceQuestion();
    void cancelWritesNothing();
    void unwritableLinesAreReportedBeforeTheDialog();
    void typeChosenInTheDialog_data();
    void typeChosenInTheDialog();
    void utf8PlaylistOffered_data();
    void utf8PlaylistOffered();
    void failedSaveIsReportedAndChangesNothing();
    void exitQuestion();
    void saveQuestionWaitsForABoxAlreadyUp();
    void aboutOpensTheAboutWindowModally();
    void closeBoxEndsWithoutAQuestion_data();
    void closeBoxEndsWithoutAQuestion();
    void helpTextNamesTheCaptions();

private:
    void doubleClickRow(ListBox *list, int row);
};

// Runs once, after QTEST_MAIN has made the application object and before init() opens the first
// window, so every window is made with the setup in force.
void TestForm1::initTestCase()
{
    AppSetup::apply(*qApp);
}

// The files cover the cases the tests rely on. File1 shows five of them in the order a.mp3, b.mp3,
// C.MP3, notes.txt, README: case does not count in the order, a name without an extension is
// listed under "*.*", and the hidden file is left out. The folder "sub" is empty.
void TestForm1::init()
{
    QVERIFY(openMainWindow({"music/sub/", "music/b.mp3", "music/a.mp3", "music/C.MP3",
                            "music/notes.txt", "music/README", "music/.hidden.mp3"}));
    // Setting the path only starts the reading; the rows can be relied on once listed() has
    // returned true.
    file1()->setPath(nativePath("music"));
    QVERIFY(listed(*file1()));
}

void TestForm1::cleanup()
{
    AccessibleControls::recordAnnouncements(nullptr);
    closeMainWindow();
}

// Double-clicks the middle of a row. The row's rectangle is in viewport coordinates, so the click
// goes to the viewport, and the row must be in view. For File1 the method returns only when the
// file has been handed on, so callers can compare List1 and the builder straight away. If that
// fails, the test is marked failed and the caller goes on.
void TestForm1::doubleClickRow(ListBox *list, int row)
{
    // A file chosen in File1 is added once it has been looked at on the disk.
    QSignalSpy chosen(m_form.get(), &Form1::filesChosen);
    const QPoint centre = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    // The wait counts only signals that arrive while it runs, so it relies on the file being
    // announced from the event loop and not inside the click itself.
    if (list == file1())
        QVERIFY(chosen.wait());
}

// Positions are in twips, of which 1440 make an inch, and relative to the container named in the
// row. So optA at (480, 240) in Frame3, itself at (6240, 6120), stands at (6720, 6360) in the
// window. The table also serves the resizing test.
void TestForm1::controlsStandWhereTheWindowWasDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");

    QTest::newRow("Label3D2") << "Label3D2"
                              << "Form1" << QRect(1320, 0, 750, 300) << "المجلدات";
    QTest::newRow("Label3D3") << "Label3D3"
                              << "Form1" << QRect(5400, 0, 660, 300) << "الملفات";
    QTest::newRow("Label3D4") << "Label3D4"
                              << "Form1" << QRect(9120, 0, 1245, 300) << "الملفات المطلوبة";
    QTest::newRow("Frame2") << "Frame2"
                            << "Form1" << QRect(0, 0, 615, 255) << "";
    QTest::newRow("Frame1") << "Frame1"
                            << "Form1" << QRect(0, 240, 3735, 5895) << "";
    QTest::newRow("ET") << "ET"
                        << "Frame1" << QRect(0, 0, 3735, 5895) << "";
    QTest::newRow("File1") << "File1"
                           << "Form1" << QRect(3840, 240, 3855, 5880) << "";
    QTest::newRow("List1") << "List1"
                           << "Form1" << QRect(7800, 240, 3735, 5880) << "";
    QTest::newRow("Command5") << "Command5"
                              << "Form1" << QRect(120, 6360, 1695, 375) << "حول";
    // Command5 reaches down to 6360 + 375 = 6735, so it overlaps the top of Command4 by 15 twips;
    // Command2 and Command3 overlap in the same way.
    QTest::newRow("Command4") << "Command4"
                              << "Form1" << QRect(120, 6720, 1695, 375) << "خروج";
    QTest::newRow("Frame4") << "Frame4"
                            << "Form1" << QRect(2280, 6240, 975, 855) << "";
    // The space at the end of this caption, and the one at the start of Frame3's, belong to the
    // text: captions are compared exactly.
    QTest::newRow("Label3D1") << "Label3D1"
                              << "Frame4" << QRect(240, 120, 675, 300) << "الملحق ";
    QTest::newRow("Text1") << "Text1"
                           << "Frame4" << QRect(120, 450, 735, 345) << ".";
    QTest::newRow("List2") << "List2"
                           << "Form1" << QRect(3480, 6120, 495, 420) << "";
    QTest::newRow("Frame3") << "Frame3"
                            << "Form1" << QRect(6240, 6120, 2535, 975) << " اختر";
    QTest::newRow("optA") << "optA"
                          << "Frame3" << QRect(480, 240, 1695, 255) << "مسار الملفات كاملاً";
    QTest::newRow("optB") << "optB"
                          << "Frame3" << QRect(480, 600, 1695, 255) << "أسماء الملفات فقط";
    QTest::newRow("Command1") << "Command1"
                              << "Form1" << QRect(9120, 6360, 735, 735) << "نفذ";
    QTest::newRow("Command2") << "Command2"
                              << "Form1" << QRect(9840, 6360, 1575, 375) << "تحديد الكل";
    QTest::newRow("Command3") << "Command3"
                              << "Form1" << QRect(9840, 6720, 1575, 375) << "حذف الكل";
}

// Finds the control by its object name and checks parent, place and text. The parent comes first,
// since the geometry means nothing without knowing what it is relative to.
void TestForm1::controlsStandWhereTheWindowWasDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(QString, text);

    auto *widget = m_form->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), container);
    // The expected place goes through Twips::rect too, so the table can stay in design units
    // whatever the number of pixels to a twip.
    QCOMPARE(widget->geometry(), Twips::rect(twips.x(), twips.y(), twips.width(), twips.height()));
    // Stays null for controls of none of the kinds below, such as the tree and the lists; a null
    // string compares equal to the "" in their rows. A frame without a border shows no caption, so
    // it counts as having none whatever is set.
    QString shown;
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        shown = button->text();
    else if (auto *frame = qobject_cast<Frame *>(widget))
        shown = frame->borderStyle() == Frame::None ? QString() : frame->caption();
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        shown = edit->text();
    else if (auto *label = qobject_cast<Label3D *>(widget))
        shown = label->caption();
    QCOMPARE(shown, text);
}

// The sizes are fractions because they match whole pixels at 96 to the inch: 8.25 * 96 / 72 = 11
// and 9.75 * 96 / 72 = 13. They are therefore read back with pointSizeF().
void TestForm1::fontsAndColoursAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("points");
    QTest::addColumn<QColor>("face"); // shadowed labels: the face; the shadow is yellow

    const QColor darkRed(0xC0, 0, 0);
    QTest::newRow("Label3D2") << "Label3D2" << 8.25 << darkRed;
    QTest::newRow("Label3D3") << "Label3D3" << 8.25 << darkRed;
    QTest::newRow("Label3D4") << "Label3D4" << 8.25 << darkRed;
    QTest::newRow("Label3D1") << "Label3D1" << 8.25 << QColor(0xFF, 0, 0);
    // Text1 is no Label3D, so its colour is never compared and an invalid one serves to fill the
    // column.
    QTest::newRow("Text1") << "Text1" << 9.75 << QColor();
}

// The controls with a font of their own have "MS Sans Serif" at their size, named by the family
// that serves for it; every other one has the window's font.
void TestForm1::fontsAndColoursAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(double, points);
    QFETCH(QColor, face);

    const auto *control = m_form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->font().family(), TestWindows::designSansFamily());
    QCOMPARE(control->font().pointSizeF(), points);
    QCOMPARE(control->font().weight(), QFont::Normal);
    QVERIFY(!control->font().italic() && !control->font().underline());
    if (const auto *label = qobject_cast<const Label3D *>(control)) {
        QCOMPARE(label->facecolor(), face);
        QCOMPARE(label->shadowcolor(), QColor(0xFF, 0xFF, 0));
    }

    // These are the names in the table above. A control given a font of its own has to be entered
    // in both places, or the loop below fails on it.
    const QStringList own{"Label3D1", "Label3D2", "Label3D3", "Label3D4", "Text1"};
    for (const QWidget *other : m_form->findChildren<QWidget *>()) {
        // Children without an object name are passed over. Parts that Qt names itself, such as the
        // viewport of a scroll area, are compared as well.
        if (!other->objectName().isEmpty() && !own.contains(other->objectName()))
            QVERIFY2(other->font() == m_form->font(), qPrintable(other->objectName()));
    }
}

// The window can be made larger and smaller; no control moves or changes its size, so the
// new space stays empty and what lies beyond the edges is hidden.
void TestForm1::resizingKeepsEveryControlInPlace_data()
{
    // Uses the design table again; only the name and the rectangle are fetched from it.
    controlsStandWhereTheWindowWasDesigned_data();
}

void TestForm1::resizingKeepsEveryControlInPlace()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);

    const auto *widget = m_form->findChild<QWidget *>(name);
    QVERIFY(widget);
    const QSize designed = m_form->size();
    // Larger, smaller, then the size it began with: 300 by 200 pixels more, then 400 by 300 fewer
    // than designed. The last step shows that controls cut off by the small window are still in
    // place afterwards.
    for (const QSize &size : {designed + QSize(300, 200), designed - QSize(400, 300), designed}) {
        m_form->resize(size);
        // A window manager may carry out the resize later, so the new size is waited for;
        // comparing the control any earlier could test the old layout.
        QTRY_COMPARE(m_form->size(), size);
        QCOMPARE(widget->geometry(),
                 Twips::rect(twips.x(), twips.y(), twips.width(), twips.height()));
    }
}

// Checks the window as it opens, before any input. The path mode of the builder and the checked
// option are two records of the same choice and have to agree from the start.
void TestForm1::startState()
{
    QCOMPARE(m_form->windowTitle(), QString("Korvela"));
    QCOMPARE(m_form->size(), Twips::size(11535, 7170));
    // The window can be resized, yet it has no maximize button.
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(m_form->builder().pathMode());
    QVERIFY(m_form->findChild<QRadioButton *>("optA")->isChecked());
    QVERIFY(!list("List2")->isVisible());
    QCOMPARE(list("List1")->toolTip(), QString("الملفات المطلوب وضعها في الملف "));
    QCOMPARE(file1()->Pattern(), QString("*.*"));
    QCOMPARE(QApplication::focusWidget(), m_form->findChild<QWidget *>("ET"));

    // Tab visits the controls in the designed order; the two options are one stop, on the
    // checked one, and the arrow keys move between them.
    QStringList visited;
    // Eleven names are noted, each before its Tab press. The tabbing passes ten different
    // controls, so the eleventh name is "ET" again, which shows that the chain closes. optB must
    // not turn up.
    for (int i = 0; i < 11; ++i) {
        visited.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, QStringList({"ET", "File1", "Command1", "List1", "Command2", "Command3",
                                   "Command4", "Command5", "optA", "Text1", "ET"}));
}

// The program starts in the folder it was started in, but for its own folder (where a Start-menu
// shortcut or the installer starts it), which holds only the program and its libraries: then in
// the user's Music folder, or in the user's own where there is none.
void TestForm1::startFolderIsTheMusicFolderInsteadOfTheProgramsOwn()
{
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process. The guard puts it back even when a check
    // below returns early, so later tests do not start somewhere else.
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // Compared with what the system reports and not with m_dir's path, since the two can be
    // spelled differently where a temporary folder is reached through a symbolic link.
    QCOMPARE(AppSetup::startFolder(), QDir::currentPath());

    // The folder of the running test plays the part of the program's own folder from here on.
    QVERIFY(QDir::setCurrent(QCoreApplication::applicationDirPath()));
#ifdef Q_OS_UNIX
    // A home of the test's own, first without a Music folder, then with one.
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // The environment is shared by the whole process as well, so both variables are put back on
    // every way out.
    const auto restoreHome = qScopeGuard([&] {
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", config);
    });
    qputenv("HOME", QFile::encodeName(m_dir->path()));
    // Qt looks for the user's choice of Music folder in a settings file below this folder. There
    // is none in the fixture, so the choice of whoever runs the tests has no say, and Music is
    // looked for in the new home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath("config")));
    // There is no "Music" in this home yet, so the home folder itself is expected. Making the
    // folder below is the one thing that changes the answer.
    QCOMPARE(AppSetup::startFolder(), m_dir->path());
    QVERIFY(QDir(m_dir->path()).mkpath("Music"));
    QCOMPARE(QFileInfo(AppSetup::startFolder()).canonicalFilePath(),
             QFileInfo(m_dir->filePath("Music")).canonicalFilePath());
#else
    // No home of the test's own here: the expected folder is worked out by the same rule from the
    // folders of the user who runs the test.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    QCOMPARE(AppSetup::startFolder(), QFileInfo(music).isDir() ? music : QDir::homePath());
#endif
}

// The folder the program starts in is shown in the file list and opened, and current, in the
// folder tree, where the keys then act.
void TestForm1::startFolderIsOpenedAndCurrentInTheTree()
{
    QVERIFY(QDir(m_dir->path()).mkpath("inner/start"));
    const QString start = QDir::toNativeSeparators(m_dir->filePath("inner/start"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->filePath("inner/start")));
    Form1 form;
    form.show();
    form.openStartFolder();
    QDir::setCurrent(before);
    auto *tree = form.findChild<ExplorerTree *>("ET");
    QTRY_COMPARE_WITH_TIMEOUT(ExplorerTree::pathOf(tree->currentItem()), start, 10000);
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>{tree->currentItem()});
    QCOMPARE(form.findChild<FileListBox *>("File1")->Path(), start);
    QVERIFY(tree->currentItem()->parent()->isExpanded());
}

// A volume unmounted while the file list shows a folder of it: the user is told, and the list
// leaves for the folder the volume was mounted in. In a mount namespace of its own, as root.
void TestForm1::volumeRemovedUnderTheFolderShownIsTold()
{
#ifdef Q_OS_LINUX
    if (::geteuid() != 0)
        QSKIP("mounting needs root");
    QVERIFY(QDir(m_dir->path()).mkpath("device/songs"));
    QVERIFY(TestFiles::writeFile(m_dir->filePath("device/songs/a.mp3")));
    QVERIFY(QDir(m_dir->path()).mkpath("point"));
    const QByteArray device = QFile::encodeName(m_dir->filePath("device"));
    const QByteArray point = QFile::encodeName(m_dir->filePath("point"));
    const QString songs = nativePath("point/songs");
    Messages::setNextAnswer(QMessageBox::Ok);
    const QString mismatch = TestProcess::inChildProcess([&]() -> QString {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("no mount namespace of its own: %1").arg(qt_error_string(errno));
        if (::mount(device.constData(), point.constData(), nullptr, MS_BIND, nullptr) != 0)
            return QStringLiteral("cannot mount: %1").arg(qt_error_string(errno));
        Form1 form;
        form.show();
        auto *list = form.findChild<FileListBox *>("File1");
        list->setPath(songs);
        if (!listed(*list) || list->names() != QStringList{"a.mp3"})
            return QStringLiteral("the volume's folder not shown");
        const int boxes = Messages::count();
        QSignalSpy read(list, &FileListBox::Listed);
        ::umount2(point.constData(), MNT_DETACH);
        if (!QTest::qWaitFor([&] { return Messages::count() > boxes; }, 10000))
            return QStringLiteral("nothing said");
        const QString said =
            QStringLiteral("أُزيل القرص «%1»، فلم تعد ملفات المجلد «%2» متاحة.")
                .arg(BidiText::isolate(nativePath("point")), BidiText::isolate(songs));
        if (Messages::lastText() != said)
            return QStringLiteral("said: ") + Messages::lastText();
        if (read.isEmpty() && !read.wait(5000))
            return QStringLiteral("the list did not leave");
        if (list->Path() != QDir::toNativeSeparators(m_dir->path()) || !list->names().isEmpty())
            return QStringLiteral("the list shows %1: %2")
                .arg(list->Path(), list->names().join(u' '));
        return {};
    });
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
#else
    QSKIP("a mount namespace is Linux's");
#endif
}

// Names in several scripts and with emoji that only a colour emoji font has (a flag, a note)
// are drawn in both lists at the rows' one height, each with its letters whole: every name's ink
// is at least as wide as its letters without the emoji.
void TestForm1::namesInEveryScriptAreDrawn()
{
    const QStringList names{QStringLiteral("flag 🇸🇦.mp3"),     QStringLiteral("note 🎵.mp3"),
                            QStringLiteral("نشيد الصباح.mp3"), QStringLiteral("שיר.mp3"),
                            QStringLiteral("夜の歌.mp3"),      QStringLiteral("plain.mp3")};
    QVERIFY(QDir(m_dir->path()).mkpath("scripts"));
    for (const QString &name : names)
        QVERIFY(TestFiles::writeFile(m_dir->filePath(QStringLiteral("scripts/") + name)));
    file1()->setPath(nativePath("scripts"));
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->ListCount(), int(names.size()));
    QVERIFY(selectAll());
    // List1 shows bare names even when whole paths are chosen, so both lists can be checked
    // against the same names.
    QCOMPARE(list("List1")->ListCount(), int(names.size()));

    for (ListBox *shown : {static_cast<ListBox *>(file1()), list("List1")}) {
        // A list in the same font that holds one plain Latin name gives the height expected: no
        // script or emoji may make the rows taller than that.
        ListBox plain;
        plain.setFont(shown->font());
        QStringListModel plainNames({QStringLiteral("plain.mp3")});
        plain.setModel(&plainNames);
        QCOMPARE(shown->rowHeight(), plain.rowHeight());

        const QImage image = shown->viewport()->grab().toImage();
        // The grabbed image is in device pixels, while row rectangles and font metrics are in
        // logical ones. At a ratio of 2 a row of 200 by 16 is looked up as 400 by 32, and 120
        // pixels of ink count as 60.
        const qreal ratio = image.devicePixelRatio();
        const QFontMetrics metrics(shown->font());
        for (int row = 0; row < shown->ListCount(); ++row) {
            const QString name = shown->List(row);
            QString letters = name;
            // Keeps letters, digits, full stops and spaces only: the name with the note becomes
            // "note .mp3". An emoji's width depends on the font that supplies it, so it is not
            // asked for.
            letters.remove(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}. ]")));
            const QRect rect = shown->visualRect(shown->model()->index(row, 0));
            const QRect pixels(rect.topLeft() * ratio, rect.size() * ratio);
            // Each row is examined by itself, so that a highlighted row is measured against its
            // own background. The clipping keeps the search inside the image for rows partly out
            // of view.
            const int inkWidth = qRound(inkIn(image, pixels & image.rect()).width() / ratio);
            // Three quarters of the advance width are enough, as an advance includes the blank
            // space around letters: letters that advance 40 pixels need 30 of ink. Letters that
            // are missing or cut off fall below that.
            QVERIFY2(inkWidth >= metrics.horizontalAdvance(letters.trimmed()) * 3 / 4,
                     qPrintable(QStringLiteral("%1 in %2: %3 px of ink, the letters %4 px")
                                    .arg(name, shown->objectName())
                                    .arg(inkWidth)
                                    .arg(metrics.horizontalAdvance(letters.trimmed()))));
        }
    }
}

// The filter is "*." followed by the text of the box, but "." and "*" both stand for every file.
// Case does not count, so "mp3" finds C.MP3 too.
void TestForm1::extensionBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("files");

    const QStringList all{"a.mp3", "b.mp3", "C.MP3", "notes.txt", "README"};
    QTest::newRow("extension") << "mp3"
                               << "mp3"
                               << "*.mp3" << QStringList{"a.mp3", "b.mp3", "C.MP3"};
    QTest::newRow("full stop") << "."
                               << "."
                               << "*.*" << all;
    QTest::newRow("asterisk") << "*"
                              << "*"
                              << "*.*" << all;
    // The full stop typed is added to the one in "*.", and no file has two in a row.
    QTest::newRow("leading full stop") << ".mp3"
                                       << ".mp3"
                                       << "*..mp3" << QStringList{};
    // The box never stays empty: it fills itself with ".", which shows every file again.
    QTest::newRow("emptied") << ""
                             << "."
                             << "*.*" << all;
    // In wildcard patterns a bracket usually opens a set of characters; here it must match only
    // itself.
    QTest::newRow("bracket is literal") << "["
                                        << "["
                                        << "*.[" << QStringList{};
    // "\b" is Backspace, "\x7f" Delete. The emptied box holds "." with the caret before it.
    QTest::newRow("typed after emptying") << "\bmp3"
                                          << "mp3."
                                          << "*.mp3." << QStringList{"a.mp3", "b.mp3", "C.MP3"};
    // The first Backspace deletes the selected text and the box refills with "."; the second has
    // nothing before the caret to delete, so the full stop stays.
    QTest::newRow("backspace on the refilled box") << "\b\b"
                                                   << "."
                                                   << "*.*" << all;
    // Backspace leaves "." with the caret before it; Delete takes that full stop away, and the
    // box, empty again, refills. Typing then gives "mp3.", which finds the same files as "mp3". In
    // the literal, the hex escape ends at the "m"; a letter from a to f there would become part of
    // it.
    QTest::newRow("delete on the refilled box")
        << "\b\x7fmp3"
        << "mp3."
        << "*.mp3." << QStringList{"a.mp3", "b.mp3", "C.MP3"};
}

void TestForm1::extensionBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, boxText);
    QFETCH(QString, pattern);
    QFETCH(QStringList, files);

    auto *text1 = m_form->findChild<QLineEdit *>("Text1");
    m_form->builder().addChosenFile(QDir::toNativeSeparators("/elsewhere"), "kept.mp3");
    QStringList said;
    AccessibleControls::recordAnnouncements(&said);
    // Typing over the whole text, as a user changes the extension.
    text1->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(text1, Qt::Key_Backspace);
    for (const QChar c : typed) {
        if (c == u'\b')
            QTest::keyClick(text1, Qt::Key_Backspace);
        else if (c == u'\x7f')
            QTest::keyClick(text1, Qt::Key_Delete);
        else
            QTest::keyClicks(text1, c);
    }
    QCOMPARE(text1->text(), boxText);
    QCOMPARE(file1()->Pattern(), pattern);
    QVERIFY(settled(*file1()));
    QCOMPARE(rows(file1()), files);
    // The choice of files is not touched by the filter.
    QCOMPARE(TestPlaylist::lines(m_form->builder().selection()),
             QStringList({QDir::toNativeSeparators("/elsewhere/kept.mp3")}));
    // Once typing has settled the count of the files shown is told, once: what is said after
    // it (Delete all's words) follows it directly.
    const QString count = QStringLiteral("عدد الملفات في المجلد: %1").arg(files.size());
    QTRY_VERIFY(said.contains(count));
    button("Command3")->click();
    QCOMPARE(said, QStringList({count, "حُذفت الملفات المطلوبة كلها"}));
}

// The extension box shows its text whole, whatever font stands in for the design's: the ink
// of "mp3" in the box is as tall as that of the same text drawn where nothing cuts it.
void TestForm1::extensionBoxShowsItsTextWhole()
{
    auto *text1 = m_form->findChild<QLineEdit *>("Text1");
    text1->setText(QStringLiteral("mp3"));
    QVERIFY(!text1->hasFocus()); // no text cursor among the letters

    // Both pictures in device pixels.
    const QImage box = text1->grab().toImage();
    const qreal ratio = box.devicePixelRatio();
    // A sheet of 200 by 200 logical pixels at the box's own ratio, so that the heights of the two
    // pictures can be compared directly. With the ratio set, the painter below works in logical
    // units.
    QImage free(QSize(200, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
    free.setDevicePixelRatio(ratio);
    free.fill(Qt::white);
    {
        // The painter has a block of its own so that it has finished with the image before the
        // pixels are read. The baseline at (20, 100) leaves room on all sides, so nothing is cut
        // here.
        QPainter painter(&free);
        painter.setFont(text1->font());
        painter.setPen(Qt::black);
        painter.drawText(QPointF(20, 100), text1->text());
    }
    const QRect whole = inkIn(free, free.rect());
    QVERIFY(!whole.isEmpty());

    // The width of the frame and one pixel more are left out, so that the border does not count as
    // ink. Rounding up keeps a partly covered pixel out: a frame of 2 at a ratio of 1.5 gives (2 +
    // 1) * 1.5 = 4.5, so 5.
    const int frame = qCeil(
        (text1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, text1) + 1) * ratio);
    const QRect inside = box.rect().adjusted(frame, frame, -frame, -frame);
    const QRect shown = inkIn(box, inside);
    // Height alone would not do: ink that touches the first or last row inside the frame may go on
    // beyond it, so a free row is asked for above and below.
    QVERIFY2(shown.height() >= whole.height() && shown.top() > inside.top() &&
                 shown.bottom() < inside.bottom(),
             qPrintable(QStringLiteral("ink at rows %1 to %2 of %3 to %4; the text is %5 px tall")
                            .arg(shown.top())
                            .arg(shown.bottom())
                            .arg(inside.top())
                            .arg(inside.bottom())
                            .arg(whole.height())));
}

void TestForm1::clickOnAFolderNameShowsItsFiles()
{
    auto *tree = m_form->findChild<ExplorerTree *>("ET");
    QTreeWidgetItem *item = tree->addTopLevelFolder(m_dir->filePath("music"), "music");
    // The name has to be in view, as the clicks below go to places in the viewport.
    tree->scrollToItem(item);
    // Starts from the empty folder, so any row that appears later must come from the click on the
    // name.
    file1()->setPath(QDir::toNativeSeparators(m_dir->filePath("music/sub")));
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->ListCount(), 0);

    // The icon is not the name: nothing changes.
    const QRect name = tree->nameRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(name.left() - 8, name.center().y()));
    QCOMPARE(file1()->ListCount(), 0);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, name.center());
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->Path(), QDir::toNativeSeparators(m_dir->filePath("music")));
    QCOMPARE(rows(file1()), QStringList({"a.mp3", "b.mp3", "C.MP3", "notes.txt", "README"}));
}

void TestForm1::enterOnAFolderShowsItsFiles()
{
    auto *tree = m_form->findChild<ExplorerTree *>("ET");
    QTreeWidgetItem *item = tree->addTopLevelFolder(m_dir->filePath("music"), "music");
    file1()->setPath(QDir::toNativeSeparators(m_dir->filePath("music/sub")));
    QVERIFY(listed(*file1()));
    QCOMPARE(QApplication::focusWidget(), tree);
    // The new folder was added as the last top-level entry, so the one at count - 2 stands just
    // above it: of five entries, index 3 is made current and Down moves to index 4.
    tree->setCurrentItem(tree->topLevelItem(tree->topLevelItemCount() - 2));

    QTest::keyClick(tree, Qt::Key_Down); // moving shows nothing
    QCOMPARE(tree->currentItem(), item);
    QCOMPARE(file1()->ListCount(), 0);
    QTest::keyClick(tree, Qt::Key_Return);
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->Path(), QDir::toNativeSeparators(m_dir->filePath("music")));
    QCOMPARE(rows(file1()), QStringList({"a.mp3", "b.mp3", "C.MP3", "notes.txt", "README"}));
}

// A folder reached through a symbolic link is listed, and written into lines, as the path the
// user browsed, not as the link's target.
void TestForm1::folderReachedThroughALinkIsListedAsBrowsed()
{
#ifdef Q_OS_UNIX
    const QString link = m_dir->filePath("linked");
    QVERIFY(QFile::link(m_dir->filePath("music"), link));
    auto *tree = m_form->findChild<ExplorerTree *>("ET");
    QTreeWidgetItem *item = tree->addTopLevelFolder(link, "linked");
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->nameRect(item).center());
    QVERIFY(listed(*file1()));
    QCOMPARE(file1()->Path(), link);
    QCOMPARE(rows(file1()), QStringList({"a.mp3", "b.mp3", "C.MP3", "notes.txt", "README"}));
    QVERIFY(selectAll());
    const QStringList lines = TestPlaylist::lines(m_form->builder().selection());
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.constFirst(), link + "/a.mp3");
#else
    QSKIP("symbolic links to folders are a Unix habit");
#endif
}

void TestForm1::folderThatCannotBeShownKeepsTheFileList_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("shownInTree");
    QTest::newRow("deleted") << "deleted" << true;
    QTest::newRow("no read permission") << "unreadable" << true;
    // With no entry for the folder in File1 there is nothing for the highlight to go back to, and
    // the tree must end with nothing selected.
    QTest::newRow("deleted, the folder shown not in the tree") << "deleted" << false;
}

// The file list keeps its folder, and the tree's highlight goes back to that folder's entry.
void TestForm1::folderThatCannotBeShownKeepsTheFileList()
{
    QFETCH(QString, fault);
    QFETCH(bool, shownInTree);
#ifndef Q_OS_UNIX
    if (fault == "unreadable")
        QSKIP("needs POSIX permissions");
#endif
    auto *tree = m_form->findChild<ExplorerTree *>("ET");
    const QString music = QDir::toNativeSeparators(m_dir->filePath("music"));
    QTreeWidgetItem *shown = shownInTree ? tree->addTopLevelFolder(music, "music") : nullptr;
    const QString bad = m_dir->filePath("bad");
    // The folder is sound when it enters the tree and is spoiled only afterwards, so the click
    // meets an entry whose folder has changed since.
    QVERIFY(QDir().mkpath(bad));
    QTreeWidgetItem *item = tree->addTopLevelFolder(bad, "bad");
    tree->scrollToItem(item);
    // Puts the highlight on the entry for "music" by a click, so that there is a place to return
    // to. Without such an entry File1 has "music" from init() alone.
    if (shown) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->nameRect(shown).center());
        QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>{shown});
    }
    if (fault == "deleted")
        QVERIFY(QDir(bad).removeRecursively());
    else
        QVERIFY(QFile::setPermissions(bad, QFileDevice::Permissions()));
    // Stands for an earlier choice that the failed click must leave alone.
    m_form->builder().addChosenFile(QDir::toNativeSeparators("/x"), "kept.mp3");

    // Gives back the first mismatch as text, empty when all is well, and does not use QVERIFY:
    // that macro returns without a value, and the steps may run in a child process, from which
    // only a result can come back.
    const auto clickAndCompare = [&]() -> QString {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->nameRect(item).center());
        if (tree->Path() != QDir::toNativeSeparators(bad))
            return "the click did not reach the folder";
        // The folder is found to be unreadable only in the background, so a reading must be under
        // way right after the click. Otherwise the unchanged list below would prove nothing.
        if (!file1()->isReading())
            return "the folder clicked is not read";
        if (!settled(*file1()))
            return "the folder clicked is never read";
        // Five is the number of files that "music" shows.
        if (file1()->Path() != music || file1()->ListCount() != 5)
            return "the file list changed";
        if (TestPlaylist::lines(m_form->builder().selection()) !=
            QStringList({QDir::toNativeSeparators("/x/kept.mp3")}))
            return "the chosen files changed";
        const auto highlighted =
            shown ? QList<QTreeWidgetItem *>{shown} : QList<QTreeWidgetItem *>{};
        // The current entry, where the arrow keys go on from, has to return together with the
        // highlight. It is compared only when there is an entry to return to.
        if (tree->selectedItems() != highlighted || (shown && tree->currentItem() != shown))
            return "the tree highlights another folder than the file list shows";
        return {};
    };
    QString mismatch;
#ifdef Q_OS_UNIX
#ifdef Q_OS_LINUX
    if (fault == "unreadable" && geteuid() == 0) {
        // Permissions do not bind root: the disk stand-in refuses to open the folder, as the
        // system does to a user without read permission.
        QVERIFY(korvela_slowdisk_loaded());
        // Set only for the click, so that nothing else the test does with the folder is refused.
        qputenv("KORVELA_DENIED_FOLDERS", QFile::encodeName(bad) + "=0");
        mismatch = clickAndCompare();
        qunsetenv("KORVELA_DENIED_FOLDERS");
    } else
#endif
        if (fault == "unreadable" && geteuid() == 0) {
        // Permissions do not bind root: the click is made as the unprivileged user, in a child
        // process, with the fixture opened to it.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::ExeOther));
        mismatch = TestProcess::asUnprivilegedUser([&] {
            // The child has none of this process's threads, and Qt paints large areas with the
            // help of a pool of them: the window does not paint there.
            m_form->setUpdatesEnabled(false);
            return clickAndCompare();
        });
    } else
#endif
    {
        mismatch = clickAndCompare();
    }
    // Gives the permissions back so that the fixture can be removed. This stands before the check,
    // because a failing QVERIFY returns at once. For the deleted folder the call fails, and its
    // result is not used.
    QFile::setPermissions(bad, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// A listing that leaves files out (more than a list holds, names that are not text) is told
// once for each folder shown; the start folder's once the window is there.
void TestForm1::filesLeftOutAreToldOncePerFolder()
{
#ifdef Q_OS_UNIX
    const QString big = m_dir->filePath("big");
    const QString odd = m_dir->filePath("odd");
    QVERIFY(QDir().mkpath(big));
    QVERIFY(QDir().mkpath(odd));
    // The loop includes maxCount itself and so makes one file more than a list holds: f00000.mp3
    // to f32767.mp3, 32768 in all. The padding with zeros makes the order of names the order of
    // numbers.
    for (int i = 0; i <= ListBox::maxCount; ++i)
        QVERIFY(TestFiles::writeFile(big + QString("/f%1.mp3").arg(i, 5, 10, QChar(u'0'))));
    QVERIFY(TestFiles::createRaw(QFile::encodeName(big) + "/\xff.mp3"));
    // The space after the escape is needed: a digit directly behind it would be read as part of
    // the hex number. The byte 0xFE occurs in no valid UTF-8, so the name cannot be turned into
    // text.
    QVERIFY(TestFiles::createRaw(QFile::encodeName(odd) + "/\xfe 1.mp3"));
    // One odd name ends in ".mp3" and the other in ".txt", so the extension typed later lowers the
    // count from 2 to 1.
    QVERIFY(TestFiles::createRaw(QFile::encodeName(odd) + "/\xfe 2.txt"));
    // Qt cannot name these to remove them with the fixture.
    const auto removeRaw = qScopeGuard([&] {
        for (const QByteArray &path :
             {QFile::encodeName(big) + "/\xff.mp3", QFile::encodeName(odd) + "/\xfe 1.mp3",
              QFile::encodeName(odd) + "/\xfe 2.txt"})
            ::unlink(path.constData());
    });
    const auto isolated = [](const QString &path) {
        return BidiText::isolate(QDir::toNativeSeparators(path));
    };

    const int boxes = Messages::count();
    // One answer more than the three boxes expected, so a fourth box would be answered as well and
    // show up in the count.
    for (int i = 0; i < 4; ++i)
        Messages::setNextAnswer(QMessageBox::Ok);
    const QString before = QDir::currentPath();
    // The window takes its start folder from the current folder while it is constructed, so the
    // old one can be put back directly afterwards.
    QVERIFY(QDir::setCurrent(big));
    Form1 form;
    QDir::setCurrent(before);
    QCOMPARE(Messages::count(), boxes);
    form.show();
    // Both shortcomings of this folder come in a single box: 32768 files that can be named, of
    // which 32767 are shown, and one that cannot, counted apart.
    QTRY_COMPARE(Messages::count(), boxes + 1);
    QCOMPARE(Messages::lastText(),
             QString("في المجلد «%1» ملفات أكثر مما تتسع له قائمة الملفات: عددها 32768، ولا يظهر "
                     "منها إلا أول 32767 بترتيب الأسماء، ولا يضيف «تحديد الكل» غيرها.\n"
                     "في المجلد «%1» ملفات لا يمكن عرضها، لأن أسماءها ليست نصاً صالحاً بترميز "
                     "النظام: عددها 1.")
                 .arg(isolated(big)));

    // File1 of this test's own window, not the fixture's, which file1() would give.
    auto *list = form.findChild<FileListBox *>("File1");
    list->setPath(odd);
    QVERIFY(listed(*list));
    QTRY_COMPARE(Messages::count(), boxes + 2);
    QCOMPARE(Messages::lastText(),
             QString("في المجلد «%1» ملفات لا يمكن عرضها، لأن أسماءها ليست نصاً صالحاً بترميز "
                     "النظام: عددها 2.")
                 .arg(isolated(odd)));
    // The same folder listed again says nothing more.
    list->Refresh();
    QVERIFY(listed(*list));
    auto *text1 = form.findChild<QLineEdit *>("Text1");
    text1->selectAll();
    QTest::keyClicks(text1, "mp3");
    QVERIFY(listed(*list));
    // Of the two odd names only the ".mp3" one passes the filter. The new count shows that the
    // folder was really listed again, although nothing was said.
    QCOMPARE(list->unreadableCount(), 1);
    // Lets the event loop run, so that a box merely waiting to be shown would be counted below.
    QCoreApplication::processEvents();
    QCOMPARE(Messages::count(), boxes + 2);

    // Back in the big folder, with the extension: told again, of the matching files.
    list->setPath(big);
    QVERIFY(listed(*list));
    QTRY_COMPARE(Messages::count(), boxes + 3);
    QVERIFY(Messages::lastText().startsWith(
        QString("في المجلد «%1» ملفات مطابقة للملحق أكثر").arg(isolated(big))));
    // Saving a playlist there reads it again without a word.
    SaveDialog::setNextFileName(big + "/list");
    QSignalSpy exported(&form, &Form1::exportFinished);
    // The window is not the fixture's, so its own button and signal are used. Nothing has been
    // chosen in it, and the playlist is written all the same.
    form.findChild<QAbstractButton *>("Command1")->click();
    QVERIFY(exported.wait());
    QVERIFY(QFile::exists(big + "/list.m3u"));
    QVERIFY(listed(*list));
    QCoreApplication::processEvents();
    QCOMPARE(Messages::count(), boxes + 3);
#else
    QSKIP("names are always text here");
#endif
}

void TestForm1::startFolderIsToldOnceTheWindowIsShown_data()
{
    QTest::addColumn<bool>("askedFirst");
    QTest::newRow("listing taken in when it is read") << false;
    QTest::newRow("listing taken in before the window is shown") << true;
}

// The start folder's listing is read in the background: what it leaves out is told once, over
// the shown window, whether the listing was taken in before the window was shown or after.
void TestForm1::startFolderIsToldOnceTheWindowIsShown()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, askedFirst);
    // Put together as bytes, since a QString could not carry this name to the file system
    // unchanged.
    const QByteArray odd = QFile::encodeName(m_dir->path()) + "/\xfe 1.mp3";
    QVERIFY(TestFiles::createRaw(odd));
    const auto removeRaw = qScopeGuard([&] { ::unlink(odd.constData()); });

    const int boxes = Messages::count();
    Messages::setNextAnswer(QMessageBox::Ok);
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    Form1 form;
    QDir::setCurrent(before);
    auto *list = form.findChild<FileListBox *>("File1");
    // Waiting here brings the listing in while the window is still hidden, and the events that
    // follow give a box shown too early its chance to appear. In the other row the window is shown
    // without waiting for the reading.
    if (askedFirst) {
        QVERIFY(listed(*list));
        QCOMPARE(list->unreadableCount(), 1);
        QCoreApplication::processEvents();
    }
    QCOMPARE(Messages::count(), boxes);
    form.show();
    QTRY_COMPARE(Messages::count(), boxes + 1);
    QCOMPARE(Messages::lastText(),
             QString("في المجلد «%1» ملفات لا يمكن عرضها، لأن أسماءها ليست نصاً صالحاً بترميز "
                     "النظام: عددها 1.")
                 .arg(BidiText::isolate(QDir::toNativeSeparators(m_dir->path()))));
    // What the event loop still holds, and reading the folder again, tell nothing more.
    QCoreApplication::sendPostedEvents();
    list->Refresh();
    QVERIFY(listed(*list));
    QCOMPARE(Messages::count(), boxes + 1);
#else
    QSKIP("names are always text here");
#endif
}

void TestForm1::doubleClicksAddAndRemove()
{
    const QString folder = QDir::toNativeSeparators(m_dir->filePath("music"));
    const QString sep = QDir::separator();
    QStringList said;
    AccessibleControls::recordAnnouncements(&said);
    doubleClickRow(file1(), 1); // b.mp3, full path
    m_form->findChild<QRadioButton *>("optB")->click();
    QVERIFY(!m_form->builder().pathMode());
    doubleClickRow(file1(), 0); // a.mp3, name only
    QCOMPARE(rows(list("List1")), QStringList({"a.mp3", "b.mp3"}));
    QCOMPARE(rows(list("List2")), QStringList({folder + sep + "b.mp3", "a.mp3"}));

    doubleClickRow(list("List1"), 0);
    QCOMPARE(rows(list("List1")), QStringList({"b.mp3"}));
    QCOMPARE(rows(list("List2")), QStringList({folder + sep + "b.mp3"}));
    // Each change is told with the new total, removing as adding.
    QCOMPARE(said, QStringList({"أضيف ملف واحد، ومجموع الملفات المطلوبة 1",
                                "أضيف ملف واحد، ومجموع الملفات المطلوبة 2",
                                "حُذف ملف واحد، ومجموع الملفات المطلوبة 1"}));

    // A double-click on the empty part of a list changes nothing.
    QTest::mouseDClick(list("List1")->viewport(), Qt::LeftButton, {},
                       QPoint(10, list("List1")->viewport()->height() - 5));
    QCOMPARE(list("List1")->ListCount(), 1);
    m_form->findChild<QRadioButton *>("optA")->click();
    QVERIFY(m_form->builder().pathMode());
}

void TestForm1::selectAllAndDeleteAll()
{
    const QString folder = QDir::toNativeSeparators(m_dir->filePath("music")) + QDir::separator();
    QVERIFY(selectAll());
    QCOMPARE(rows(list("List2")), QStringList({folder + "a.mp3", folder + "b.mp3", folder + "C.MP3",
                                               folder + "notes.txt", folder + "README"}));
    // Choosing everything a second time adds the same files again: duplicates are kept, so 5 + 5 =
    // 10.
    QVERIFY(selectAll());
    QCOMPARE(list("List1")->ListCount(), 10);
    button("Command3")->click();
    QCOMPARE(list("List1")->ListCount(), 0);
    QCOMPARE(list("List2")->ListCount(), 0);
}

void TestForm1::executeWritesThePlaylist()
{
    const QString music = QDir::toNativeSeparators(m_dir->filePath("music"));
    // b.mp3 is chosen before a.mp3, so the file shows that lines are written in the order chosen
    // and not sorted as in List1.
    doubleClickRow(file1(), 1);
    doubleClickRow(file1(), 0);
    SaveDialog::setNextFileName(m_dir->filePath("music/list"));
    QVERIFY(execute());
    const QString sep = QDir::separator();
    // The suffix ".m3u" has been added to the name. CR LF stands between the lines and not after
    // the last one.
    QCOMPARE(TestFiles::readAll(m_dir->filePath("music/list.m3u")),
             (music + sep + "b.mp3\r\n" + music + sep + "a.mp3").toUtf8());
    // The file list was read again and shows the new playlist (the reading may be over by now).
    QVERIFY(settled(*file1()));
    QVERIFY(rows(file1()).contains("list.m3u"));
    // Saving does not empty the selection, so it can be saved again.
    QCOMPARE(m_form->builder().selection().count(), 2);
}

// A suffix in any mix of cases counts as given, so "Party.M3U" must not turn into "Party.M3U.m3u".
void TestForm1::nameChosenWithTheSuffixNamesThatFile_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("exists");
    QTest::newRow("existing file picked") << "Party.M3U" << true;
    QTest::newRow("new name typed") << "z.M3U" << false;
    QTest::newRow("lower case") << "list.m3u" << true;
}

void TestForm1::nameChosenWithTheSuffixNamesThatFile()
{
    QFETCH(QString, chosen);
    QFETCH(bool, exists);
    const QString target = m_dir->filePath(chosen);
    if (exists)
        QVERIFY(TestFiles::writeFile(target, "earlier playlist"));
    m_form->findChild<QRadioButton *>("optB")->click();
    doubleClickRow(file1(), 0);
    const int boxes = Messages::count();
    SaveDialog::setNextFileName(target);
    // Queued for the new name as well, where no question is due. clearAnswers() then drops the
    // unused answer, which could otherwise reply to a box in a later test.
    Messages::setNextAnswer(QMessageBox::Yes);
    QVERIFY(execute());
    Messages::clearAnswers();

    // The replace question is asked about that very file, and that file is written.
    QCOMPARE(Messages::count(), boxes + (exists ? 1 : 0));
    if (exists)
        QVERIFY(Messages::lastText().contains(QDir::toNativeSeparators(target)));
    QCOMPARE(TestFiles::readAll(target), QByteArray("a.mp3"));
    // The exact list of files shows that no second file with an added suffix was made beside the
    // chosen one.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({chosen}));
}

void TestForm1::replaceQuestion()
{
    const QString target = m_dir->filePath("list.m3u");
    QVERIFY(TestFiles::writeFile(target, "earlier playlist"));
    m_form->findChild<QRadioButton *>("optB")->click();
    doubleClickRow(file1(), 0);

    // Chosen without a suffix, yet the question has to name list.m3u: the suffix is added before
    // the program looks for an existing file.
    SaveDialog::setNextFileName(m_dir->filePath("list"));
    Messages::setNextAnswer(QMessageBox::No);
    QVERIFY(execute());
    // Compares title, text, icon, buttons and default button together. The default is No, so a
    // hasty Enter keeps the old playlist.
    QCOMPARE(Messages::last(),
             (Messages::Box{"Korvela",
                            QString("الملف «%1» موجود. هل تريد استبداله بقائمة التشغيل الجديدة؟")
                                .arg(TestMessages::isolated(QDir::toNativeSeparators(target))),
                            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No}));
    QCOMPARE(TestFiles::readAll(target), QByteArray("earlier playlist"));

    SaveDialog::setNextFileName(m_dir->filePath("list"));
    Messages::setNextAnswer(QMessageBox::Yes);
    QVERIFY(execute());
    QCOMPARE(TestFiles::readAll(target), QByteArray("a.mp3"));
}

void TestForm1::cancelWritesNothing()
{
    doubleClickRow(file1(), 0);
    const int boxes = Messages::count();
    // An empty name is what a cancelled dialog gives.
    SaveDialog::setNextFileName(QString());
    QVERIFY(execute());
    QCOMPARE(Messages::count(), boxes);
    // Both folders are looked at: the fixture's top folder, where other tests save, and the one
    // File1 shows.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(m_dir->filePath("music")).entryList({"*.m3u"}, QDir::Files), QStringList());
}

void TestForm1::unwritableLinesAreReportedBeforeTheDialog()
{
    m_form->setPlaylistEncoding("windows-1256");
    // Code page 1256 has no Japanese letters, so this line cannot be written in it.
    m_form->builder().addChosenFile("/m", "日本.mp3");
    const int boxes = Messages::count();
    Messages::setNextAnswer(QMessageBox::Ok);
    // A usable name is queued, so that if the dialog were reached after all, a list.m3u could
    // appear and the last check would catch it.
    SaveDialog::setNextFileName(m_dir->filePath("list"));
    QVERIFY(execute());
    QTRY_COMPARE(Messages::count(), boxes + 1);
    QVERIFY(Messages::lastText().contains("日本.mp3"));
    QVERIFY(!QFile::exists(m_dir->filePath("list.m3u")));
}

// The type chosen in the save dialog gives its suffix to a name without one; a name with either
// suffix is that file, written in its own type's encoding.
void TestForm1::typeChosenInTheDialog_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("written");
    QTest::newRow("m3u type") << "list" << 0 << "list.m3u";
    QTest::newRow("m3u8 type") << "list" << 1 << "list.m3u8";
    // A suffix in the name outranks the type picked in the dialog, here and in the next row.
    QTest::newRow("m3u8 name, m3u type") << "list.M3U8" << 0 << "list.M3U8";
    QTest::newRow("m3u name, m3u8 type") << "list.m3u" << 1 << "list.m3u";
}

void TestForm1::typeChosenInTheDialog()
{
    QFETCH(QString, chosen);
    QFETCH(int, typeIndex);
    QFETCH(QString, written);
    // Arabic letters, which the code page 1256 writes in other bytes than UTF-8.
    m_form->setPlaylistEncoding("windows-1256");
    m_form->findChild<QRadioButton *>("optB")->click();
    m_form->builder().addChosenFile(nativePath("music"), "أغنية.mp3");
    doubleClickRow(file1(), 0);
    const int boxes = Messages::count();
    SaveDialog::setNextFileName(m_dir->filePath(chosen), typeIndex);
    Messages::setNextAnswer(QMessageBox::Ok); // for a refusal
    QVERIFY(execute());

    const QByteArray bytes = TestFiles::readAll(m_dir->filePath(written));
    // The comparison minds case and the end of the name: "list.m3u8" and "list.M3U8" both go to
    // the other branch.
    if (written.endsWith("m3u")) {
        QCOMPARE(Messages::count(), boxes);
        // The same two lines take 16 bytes here and 21 in UTF-8, as each of the five Arabic
        // letters is one byte in the code page and two in UTF-8.
        QCOMPARE(bytes, QByteArray::fromHex("c3dbe4edc92e6d70330d0a612e6d7033"));
    } else {
#ifdef Q_OS_WIN
        QCOMPARE(Messages::count(), boxes);
        QCOMPARE(bytes, QByteArray::fromHex("d8a3d8bad986d98ad8a92e6d70330d0a612e6d7033"));
#else
        // Names are bytes here, as the encoding makes them: bytes that are not UTF-8 are no
        // ".m3u8".
        QCOMPARE(Messages::count(), boxes + 1);
        QVERIFY(Messages::lastText().contains(TestMessages::isolated("أغنية.mp3")));
        QVERIFY(Messages::lastText().contains(TestMessages::isolated("*.m3u")));
        QCOMPARE(bytes, QByteArray("<missing>"));
        // The check after the branches expects a written file, and here there is none.
        return;
#endif
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{written});
}

// A name that the code page cannot write: the message names it and offers a UTF-8 playlist,
// No by default; Yes opens the dialog on that type, where a name given the ".m3u" type is
// refused again.
void TestForm1::utf8PlaylistOffered_data()
{
    // Each answer stands for one box expected, so the length of the list is also the number of
    // boxes. An empty "written" means that no file may appear.
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("typeIndex"); // -1: the type the dialog opened with
    QTest::addColumn<QString>("written");
    using B = QMessageBox::StandardButton;
    QTest::newRow("no") << QList<B>{B::No} << "list" << -1 << "";
    QTest::newRow("closed unanswered") << QList<B>{B::Escape} << "list" << -1 << "";
    QTest::newRow("yes") << QList<B>{B::Yes} << "list" << -1 << "list.m3u8";
    // The second answer is for the refusal that follows when the name ends up as ".m3u" after all.
    QTest::newRow("yes, then the m3u type") << QList<B>{B::Yes, B::Ok} << "list" << 0 << "";
    QTest::newRow("yes, then a name with .m3u")
        << QList<B>{B::Yes, B::Ok} << "list.m3u" << -1 << "";
    // Only one box here: the name's own ".m3u8" suffix decides for UTF-8, whatever type is picked.
    QTest::newRow("yes, then the m3u type and a .m3u8 name")
        << QList<B>{B::Yes} << "x.M3U8" << 0 << "x.M3U8";
}

void TestForm1::utf8PlaylistOffered()
{
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(QString, chosen);
    QFETCH(int, typeIndex);
    QFETCH(QString, written);
    m_form->setPlaylistEncoding("windows-1256");
    m_form->findChild<QRadioButton *>("optB")->click();
    doubleClickRow(file1(), 0);
    m_form->builder().addChosenFile(nativePath("music"), "日本.mp3");
    const int boxes = Messages::count();
    for (const QMessageBox::StandardButton answer : std::as_const(answers))
        Messages::setNextAnswer(answer);
    SaveDialog::setNextFileName(m_dir->filePath(chosen),
                                typeIndex < 0 ? std::nullopt : std::optional(typeIndex));
    QVERIFY(execute());

#ifdef Q_OS_WIN
    QCOMPARE(Messages::count(), boxes + answers.size());
    const QString refusal = "لم تُحفظ قائمة التشغيل: في هذه الأسطر حروف لا يكتبها ترميز النظام (" +
                            TestMessages::isolated("windows-1256") +
                            ")، ولو كُتبت بغيرها لدلّت على ملفات غير موجودة:\n«" +
                            TestMessages::isolated("日本.mp3") + "»";
    const Messages::Box question{
        "Korvela",
        refusal + "\nهل تريد حفظها بدلاً من ذلك بالنوع «قوائم التشغيل بترميز " +
            TestMessages::isolated("UTF-8") + " (" + TestMessages::isolated("*.m3u8") +
            ")»، الذي يكتب كل الحروف؟",
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
    if (answers.size() == 1 && answers.front() != QMessageBox::Yes) {
        QCOMPARE(Messages::last(), question);
    } else if (answers.size() == 2) {
        // The .m3u type chosen after all: the question again, and anything but Yes brings the
        // dialog back for another name (here Cancel).
        QCOMPARE(Messages::last(), question);
        QCOMPARE(SaveDialog::shown().size(), 2);
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             written.isEmpty() ? QStringList() : QStringList{written});
    if (!written.isEmpty())
        QCOMPARE(TestFiles::readAll(m_dir->filePath(written)), "a.mp3\r\n日本.mp3");
#else
    // A name is bytes here: one that the encoding cannot make is no UTF-8 either, so the refusal
    // is told as it stands, and nothing more is offered.
    QCOMPARE(Messages::count(), boxes + 1);
    QCOMPARE(Messages::last().buttons, QMessageBox::Ok);
    QVERIFY(Messages::lastText().contains(TestMessages::isolated("日本.mp3")));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
#endif
}

void TestForm1::failedSaveIsReportedAndChangesNothing()
{
    doubleClickRow(file1(), 0);
    // The folder "missing" is never made, so the file cannot be opened for writing.
    const QString target = m_dir->filePath("missing/list.m3u");
    SaveDialog::setNextFileName(m_dir->filePath("missing/list"));
    Messages::setNextAnswer(QMessageBox::Ok);
    QVERIFY(execute());
    // The failure may be reported only after execute() has returned, so the message is waited for.
    // It names the file with its suffix, not the name as chosen.
    QTRY_VERIFY(Messages::lastText().contains(QDir::toNativeSeparators(target)));
    QCOMPARE(m_form->builder().selection().count(), 1);
    // A window left disabled after a failed save would take no more input.
    QVERIFY(m_form->isEnabled());
}

// Execute's question (here, whether to replace a playlist) is asked in its turn: with a box
// already up, it waits until that box has closed, never over it.
void TestForm1::saveQuestionWaitsForABoxAlreadyUp()
{
    doubleClickRow(file1(), 0);
    const QString target = m_dir->filePath("list.m3u");
    QVERIFY(TestFiles::writeFile(target, "earlier"));
    SaveDialog::setNextFileName(m_dir->filePath("list"));
    Messages::clearAnswers();
    auto *queue = m_form->findChild<MessageQueue *>();
    QVERIFY(queue);
    const QString other = QStringLiteral("رسالة أخرى");
    QStringList shown;
    qsizetype mostUp = 0;
    const auto boxesUp = [] {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        return std::count_if(windows.cbegin(), windows.cend(), [](const QWidget *w) {
            return qobject_cast<const QMessageBox *>(w) && w->isVisible();
        });
    };
    // The box already up is answered once the question waits for it.
    const auto answer = [&](QMessageBox::StandardButton button, bool once) {
        return [&, button, once](QWidget *modal) {
            mostUp = std::max(mostUp, boxesUp());
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box || !box->button(button) || (once && !queue->isBusy()))
                return false;
            shown.append(box->text());
            ModalDriver::clickLater(box->button(button));
            return true;
        };
    };
    ModalDriver driver({answer(QMessageBox::Ok, true), answer(QMessageBox::No, false)});
    QSignalSpy finished(m_form.get(), &Form1::exportFinished);
    QTimer::singleShot(0, m_form.get(), [this] { button("Command1")->click(); });
    Messages::tell(m_form.get(), QStringLiteral("Korvela"), other, QMessageBox::Information);
    QTRY_VERIFY2(driver.finished() || !driver.closedAtDeadline().isEmpty(),
                 qPrintable(driver.report()));
    QVERIFY2(driver.closedAtDeadline().isEmpty(), qPrintable(driver.report()));
    QCOMPARE(mostUp, 1);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.first(), other);
    QVERIFY2(shown.last().contains(QDir::toNativeSeparators(target)), qPrintable(shown.last()));
    // No: the dialog comes back, and with no name given the export ends.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(TestFiles::readAll(target), QByteArray("earlier"));
}

void TestForm1::exitQuestion()
{
    m_form->builder().addChosenFile("/m", "a.mp3");
    Messages::setNextAnswer(QMessageBox::No);
    const int boxes = Messages::count();
    button("Command4")->click();
    // Asked from the event loop once the click is over.
    QCOMPARE(Messages::count(), boxes);
    QTRY_COMPARE(Messages::count(), boxes + 1);
    QCOMPARE(Messages::last(),
             (Messages::Box{"Korvela", "هل تريد حقا الخروج من البرنامج", QMessageBox::Information,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes}));
    // After No the window and the choice of files are both as before. The second click then gets
    // Yes and closes the window.
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->builder().selection().count(), 1);

    Messages::setNextAnswer(QMessageBox::Yes);
    button("Command4")->click();
    QTRY_VERIFY(!m_form->isVisible());
}

void TestForm1::aboutOpensTheAboutWindowModally()
{
    bool mainWindowBlocked = false;
    // Set up before the click, because the about window is modal and is dealt with while the click
    // is still being handled. What the step finds is kept in a variable and checked afterwards, as
    // QVERIFY cannot be used in a function that returns a value.
    ModalDriver driver({[&](QWidget *modal) {
        if (!modal)
            return false;
        // A click on the main window's buttons goes nowhere while the about window is open.
        mainWindowBlocked = modal != m_form.get() && modal->isModal() &&
                            modal->windowModality() == Qt::ApplicationModal;
        // This is the about window's own Command2, not the button of that name in the main window.
        if (auto *ok = modal->findChild<QPushButton *>("Command2"))
            ModalDriver::clickLater(ok);
        return true;
    }});
    button("Command5")->click();
    // Nothing closed at the deadline means that the window went away by its own button and did not
    // have to be forced.
    QVERIFY2(driver.closedAtDeadline().isEmpty(), qPrintable(driver.report()));
    QCOMPARE(driver.seen(), QStringList{"Form2"});
    QVERIFY(mainWindowBlocked);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestForm1::closeBoxEndsWithoutAQuestion_data()
{
    QTest::addColumn<bool>("fromWindowManager");
    QTest::newRow("closed by the program") << false;
    QTest::newRow("close box, as the window manager sends it") << true;
}

void TestForm1::closeBoxEndsWithoutAQuestion()
{
    QFETCH(bool, fromWindowManager);
    m_form->builder().addChosenFile("/m", "a.mp3");
    // A box that asked would be shown and closed unanswered: it is seen, and the window stays.
    ModalDriver closer({}, ModalDriver::Then::CloseEach);
    const int boxes = Messages::count();
    if (fromWindowManager) {
        QCloseEvent close;
        // The event goes to the native window behind the widget, the way a click on the close box
        // arrives, and not straight to the widget.
        QCoreApplication::sendEvent(m_form->windowHandle(), &close);
        // An event left unaccepted would mean that the window refused to close; in the other
        // branch close() returns false for the same reason.
        QVERIFY(close.isAccepted());
    } else {
        QVERIFY(m_form->close());
    }
    QCOMPARE(Messages::count(), boxes);
    // Messages::count() covers the program's message boxes; this covers any other modal window.
    QCOMPARE(closer.seen(), QStringList());
    QVERIFY(!m_form->isVisible());
}

void TestForm1::helpTextNamesTheCaptions()
{
    // The help text speaks of the main window's captions: they must stay the same.
    const QString help = Form3::helpText();
    // The help text quotes button and label captions in round brackets and the frame's in square
    // ones. Captions are taken as they stand, so the space that begins Frame3's must be in the
    // help text too. Changing a caption means changing the help with it.
    for (const char *name : {"Command1", "Command2", "Command3", "optA", "optB"})
        QVERIFY2(help.contains("(" + button(name)->text() + ")"), name);
    for (const char *name : {"Label3D3", "Label3D4"})
        QVERIFY2(help.contains("(" + m_form->findChild<Label3D *>(name)->caption() + ")"), name);
    QVERIFY(help.contains("[" + m_form->findChild<Frame *>("Frame3")->caption() + "]"));
}

// Makes the application object and runs the tests. The include after it brings in the code that
// moc generates, which a class with Q_OBJECT needs when it is defined in a source file.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
