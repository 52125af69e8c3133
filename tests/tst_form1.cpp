#include "appsetup.h"
#include "explorertree.h"
#include "filelistbox.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "frame.h"
#include "label3d.h"
#include "listbox.h"
#include "messagebox.h"
#include "savedialog.h"
#include "twips.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "testfiles.h"
#include <QTimer>

namespace {

QStringList rows(const ListBox *list)
{
    QStringList result;
    for (int i = 0; i < list->ListCount(); ++i)
        result.append(list->List(i));
    return result;
}

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlsStandWhereTheWindowWasDesigned_data();
    void controlsStandWhereTheWindowWasDesigned();
    void startState();
    void extensionBox_data();
    void extensionBox();
    void clickOnAFolderNameShowsItsFiles();
    void folderThatCannotBeShownKeepsTheFileList();
    void doubleClicksAddAndRemove();
    void selectAllAndDeleteAll();
    void executeWritesThePlaylist();
    void nameChosenWithTheSuffixNamesThatFile();
    void replaceQuestion();
    void cancelWritesNothing();
    void unwritableLinesAreReportedBeforeTheDialog();
    void failedSaveIsReportedAndChangesNothing();
    void exitQuestion();
    void aboutOpensTheAboutWindowModally();
    void helpTextNamesTheCaptions();

private:
    ListBox *list(const char *name) { return m_form->findChild<ListBox *>(name); }
    FileListBox *file1() { return m_form->findChild<FileListBox *>("File1"); }
    QAbstractButton *button(const char *name) { return m_form->findChild<QAbstractButton *>(name); }
    void doubleClickRow(ListBox *list, int row);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form1> m_form;
};

void TestForm1::initTestCase()
{
    AppSetup::apply(*qApp);
}

void TestForm1::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("music/sub"));
    for (const char *name : {"b.mp3", "a.mp3", "C.MP3", "notes.txt", "README", ".hidden.mp3"})
        QVERIFY(TestFiles::writeFile(m_dir->filePath(QString("music/") + name)));
    m_form = std::make_unique<Form1>();
    m_form->setPlaylistEncoding("UTF-8");
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(file1()->setPath(QDir::toNativeSeparators(m_dir->filePath("music"))));
}

void TestForm1::cleanup()
{
    m_form.reset();
    m_dir.reset();
    SaveDialog::setNextFileName(std::nullopt);
    MessageBox::clearAnswers();
}

void TestForm1::doubleClickRow(ListBox *list, int row)
{
    const QPoint centre = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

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
    QTest::newRow("Command4") << "Command4"
                              << "Form1" << QRect(120, 6720, 1695, 375) << "خروج";
    QTest::newRow("Frame4") << "Frame4"
                            << "Form1" << QRect(2280, 6240, 975, 855) << "";
    QTest::newRow("Label3D1") << "Label3D1"
                              << "Frame4" << QRect(240, 120, 675, 300) << "الملحق ";
    QTest::newRow("Text1") << "Text1"
                           << "Frame4" << QRect(120, 450, 735, 345) << ".";
    QTest::newRow("Text2") << "Text2"
                           << "Form1" << QRect(3480, 6120, 375, 375) << "";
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

void TestForm1::controlsStandWhereTheWindowWasDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(QString, text);

    auto *widget = m_form->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(), Twips::rect(twips.x(), twips.y(), twips.width(), twips.height()));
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

void TestForm1::startState()
{
    QCOMPARE(m_form->windowTitle(), QString("Korvela"));
    QCOMPARE(m_form->size(), Twips::size(11535, 7170));
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(m_form->builder().pathMode());
    QVERIFY(m_form->findChild<QRadioButton *>("optA")->isChecked());
    QVERIFY(!list("List2")->isVisible());
    QVERIFY(!m_form->findChild<QWidget *>("Text2")->isVisible());
    QCOMPARE(list("List1")->toolTip(), QString("الملفات المطلوب وضعها في الملف "));
    QCOMPARE(file1()->Pattern(), QString("*.*"));
    QCOMPARE(QApplication::focusWidget(), m_form->findChild<QWidget *>("ET"));

    // Tab visits the controls in the designed order; the two options are one stop, and the
    // arrow keys move between them.
    QStringList visited;
    for (int i = 0; i < 11; ++i) {
        visited.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, QStringList({"ET", "File1", "Command1", "List1", "Command2", "Command3",
                                   "Command4", "Command5", "optB", "Text1", "ET"}));
}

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
    QTest::newRow("leading full stop") << ".mp3"
                                       << ".mp3"
                                       << "*..mp3" << QStringList{};
    QTest::newRow("emptied") << ""
                             << "."
                             << "*.*" << all;
    QTest::newRow("bracket is literal") << "["
                                        << "["
                                        << "*.[" << QStringList{};
}

void TestForm1::extensionBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, boxText);
    QFETCH(QString, pattern);
    QFETCH(QStringList, files);

    auto *text1 = m_form->findChild<QLineEdit *>("Text1");
    m_form->builder().addChosenFile(QDir::toNativeSeparators("/elsewhere"), "kept.mp3");
    // Typing over the whole text, as a user changes the extension.
    text1->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(text1, Qt::Key_Backspace);
    else
        QTest::keyClicks(text1, typed);
    QCOMPARE(text1->text(), boxText);
    QCOMPARE(file1()->Pattern(), pattern);
    QCOMPARE(rows(file1()), files);
    // The choice of files is not touched by the filter.
    QCOMPARE(m_form->builder().lines(),
             QStringList({QDir::toNativeSeparators("/elsewhere/kept.mp3")}));
}

void TestForm1::clickOnAFolderNameShowsItsFiles()
{
    auto *tree = m_form->findChild<ExplorerTree *>("ET");
    QTreeWidgetItem *item = tree->addTopLevelFolder(m_dir->filePath("music"), "music");
    tree->scrollToItem(item);
    QVERIFY(file1()->setPath(QDir::toNativeSeparators(m_dir->filePath("music/sub"))));
    QCOMPARE(file1()->ListCount(), 0);

    // The icon is not the name: nothing changes.
    const QRect name = tree->nameRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(name.left() - 8, name.center().y()));
    QCOMPARE(file1()->ListCount(), 0);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, name.center());
    QCOMPARE(file1()->Path(), QDir::toNativeSeparators(m_dir->filePath("music")));
    QCOMPARE(rows(file1()), QStringList({"a.mp3", "b.mp3", "C.MP3", "notes.txt", "README"}));
}

void TestForm1::folderThatCannotBeShownKeepsTheFileList()
{
    auto *tree = m_form->findChild<ExplorerTree *>("ET");
    const QString gone = m_dir->filePath("gone");
    QVERIFY(QDir().mkpath(gone));
    QTreeWidgetItem *item = tree->addTopLevelFolder(gone, "gone");
    tree->scrollToItem(item);
    QVERIFY(QDir(gone).removeRecursively());
    m_form->builder().addChosenFile(QDir::toNativeSeparators("/x"), "kept.mp3");

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->nameRect(item).center());
    QCOMPARE(file1()->Path(), QDir::toNativeSeparators(m_dir->filePath("music")));
    QCOMPARE(file1()->ListCount(), 5);
    QCOMPARE(m_form->builder().lines(), QStringList({QDir::toNativeSeparators("/x/kept.mp3")}));
}

void TestForm1::doubleClicksAddAndRemove()
{
    const QString folder = QDir::toNativeSeparators(m_dir->filePath("music"));
    const QString sep = QDir::separator();
    doubleClickRow(file1(), 1); // b.mp3, full path
    m_form->findChild<QRadioButton *>("optB")->click();
    QVERIFY(!m_form->builder().pathMode());
    doubleClickRow(file1(), 0); // a.mp3, name only
    QCOMPARE(rows(list("List1")), QStringList({"a.mp3", "b.mp3"}));
    QCOMPARE(rows(list("List2")), QStringList({folder + sep + "b.mp3", "a.mp3"}));

    doubleClickRow(list("List1"), 0);
    QCOMPARE(rows(list("List1")), QStringList({"b.mp3"}));
    QCOMPARE(rows(list("List2")), QStringList({folder + sep + "b.mp3"}));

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
    button("Command2")->click();
    QCOMPARE(rows(list("List2")), QStringList({folder + "a.mp3", folder + "b.mp3", folder + "C.MP3",
                                               folder + "notes.txt", folder + "README"}));
    button("Command2")->click();
    QCOMPARE(list("List1")->ListCount(), 10);
    button("Command3")->click();
    QCOMPARE(list("List1")->ListCount(), 0);
    QCOMPARE(list("List2")->ListCount(), 0);
}

void TestForm1::executeWritesThePlaylist()
{
    const QString music = QDir::toNativeSeparators(m_dir->filePath("music"));
    doubleClickRow(file1(), 1);
    doubleClickRow(file1(), 0);
    SaveDialog::setNextFileName(m_dir->filePath("music/list"));
    button("Command1")->click();
    const QString sep = QDir::separator();
    QCOMPARE(TestFiles::readAll(m_dir->filePath("music/list.m3u")),
             (music + sep + "b.mp3\r\n" + music + sep + "a.mp3").toUtf8());
    // The file list was read again and shows the new playlist.
    QVERIFY(rows(file1()).contains("list.m3u"));
    QCOMPARE(m_form->builder().selection().count(), 2);
}

void TestForm1::nameChosenWithTheSuffixNamesThatFile()
{
    doubleClickRow(file1(), 0);
    SaveDialog::setNextFileName(m_dir->filePath("mix.M3U"));
    button("Command1")->click();
    QVERIFY(QFile::exists(m_dir->filePath("mix.m3u")));
    QVERIFY(!QFile::exists(m_dir->filePath("mix.M3U.m3u")));
}

void TestForm1::replaceQuestion()
{
    const QString target = m_dir->filePath("list.m3u");
    QVERIFY(TestFiles::writeFile(target, "earlier playlist"));
    m_form->findChild<QRadioButton *>("optB")->click();
    doubleClickRow(file1(), 0);

    SaveDialog::setNextFileName(m_dir->filePath("list"));
    MessageBox::setNextAnswer(QMessageBox::No);
    button("Command1")->click();
    QVERIFY(MessageBox::lastText().contains(QDir::toNativeSeparators(target)));
    QCOMPARE(TestFiles::readAll(target), QByteArray("earlier playlist"));

    SaveDialog::setNextFileName(m_dir->filePath("list"));
    MessageBox::setNextAnswer(QMessageBox::Yes);
    button("Command1")->click();
    QCOMPARE(TestFiles::readAll(target), QByteArray("a.mp3"));
}

void TestForm1::cancelWritesNothing()
{
    doubleClickRow(file1(), 0);
    const int boxes = MessageBox::count();
    SaveDialog::setNextFileName(QString());
    button("Command1")->click();
    QCOMPARE(MessageBox::count(), boxes);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(m_dir->filePath("music")).entryList({"*.m3u"}, QDir::Files), QStringList());
}

void TestForm1::unwritableLinesAreReportedBeforeTheDialog()
{
    m_form->setPlaylistEncoding("windows-1256");
    m_form->builder().addChosenFile("/m", "日本.mp3");
    const int boxes = MessageBox::count();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    SaveDialog::setNextFileName(m_dir->filePath("list"));
    button("Command1")->click();
    QCOMPARE(MessageBox::count(), boxes + 1);
    QVERIFY(MessageBox::lastText().contains("日本.mp3"));
    QVERIFY(!QFile::exists(m_dir->filePath("list.m3u")));
}

void TestForm1::failedSaveIsReportedAndChangesNothing()
{
    doubleClickRow(file1(), 0);
    const QString target = m_dir->filePath("missing/list.m3u");
    SaveDialog::setNextFileName(m_dir->filePath("missing/list"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    button("Command1")->click();
    QVERIFY(MessageBox::lastText().contains(QDir::toNativeSeparators(target)));
    QCOMPARE(m_form->builder().selection().count(), 1);
    QVERIFY(m_form->isEnabled());
}

void TestForm1::exitQuestion()
{
    m_form->builder().addChosenFile("/m", "a.mp3");
    MessageBox::setNextAnswer(QMessageBox::No);
    button("Command4")->click();
    QCOMPARE(MessageBox::lastText(), QString("هل تريد حقا الخروج من البرنامج"));
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->builder().selection().count(), 1);

    MessageBox::setNextAnswer(QMessageBox::Yes);
    button("Command4")->click();
    QVERIFY(!m_form->isVisible());
}

void TestForm1::aboutOpensTheAboutWindowModally()
{
    QString opened;
    bool mainWindowBlocked = false;
    QTimer::singleShot(0, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        opened = modal->objectName();
        // A click on the main window's buttons goes nowhere while the about window is open.
        mainWindowBlocked = QApplication::activeModalWidget() != m_form.get() && modal->isModal() &&
                            modal->windowModality() == Qt::ApplicationModal;
        modal->findChild<QPushButton *>("Command2")->click();
    });
    button("Command5")->click();
    QCOMPARE(opened, QString("Form2"));
    QVERIFY(mainWindowBlocked);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestForm1::helpTextNamesTheCaptions()
{
    // The help text speaks of the main window's captions: they must stay the same.
    const QString help = Form3::helpText();
    for (const char *name : {"Command1", "Command2", "Command3", "optA", "optB"})
        QVERIFY2(help.contains("(" + button(name)->text() + ")"), name);
    for (const char *name : {"Label3D3", "Label3D4"})
        QVERIFY2(help.contains("(" + m_form->findChild<Label3D *>(name)->caption() + ")"), name);
    QVERIFY(help.contains("[" + m_form->findChild<Frame *>("Frame3")->caption() + "]"));
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
