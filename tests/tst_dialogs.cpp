// The standard dialogs as the user meets them: Qt's own and the save dialog, in Arabic, right to
// left.
#include "appsetup.h"
#include "diskpool.h"
#include "filelistbox.h"
#include "form1.h"
#include "icons.h"
#include "messagequeue.h"
#include "messages.h"
#include "messagetext.h"
#include "modaldriver.h"
#include "programstart.h"
#include "savedialog.h"
#include "savefiledialog.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "testfiles.h"
#include "testlistings.h"
#include "testprocess.h"

using TestListings::listed;

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

extern "C" int korvela_slowdisk_loaded();
#endif

namespace {

// One type, as the program offers its first.
const QList<SaveDialog::FileType> m3uOnly{{QStringLiteral("قوائم التشغيل"), QStringLiteral("m3u")}};

const QList<SaveFileDialog::Type> playlistTypes{
    {QStringLiteral("قوائم التشغيل (*.m3u)"), QStringLiteral("m3u")},
    {QStringLiteral("قوائم التشغيل بترميز UTF-8 (*.m3u8)"), QStringLiteral("m3u8")}};

// The own dialog on `folder`, shown (not modal), once the folder's entries are in.
std::unique_ptr<SaveFileDialog> shownDialog(const QString &folder, QWidget *owner = nullptr,
                                            int typeIndex = 0)
{
    auto dialog = std::make_unique<SaveFileDialog>(owner, QStringLiteral("حفظ قائمة التشغيل"),
                                                   folder, playlistTypes, typeIndex);
    QSignalSpy shown(dialog.get(), &SaveFileDialog::folderShown);
    dialog->show();
    // Active, as the user meets it: its shortcuts (Alt+Up, F5) act only in the active window.
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get()) || (shown.isEmpty() && !shown.wait(10000)))
        return nullptr;
    return dialog;
}

// Waits for the folder the dialog reads now.
bool folderShown(SaveFileDialog &dialog)
{
    QSignalSpy shown(&dialog, &SaveFileDialog::folderShown);
    return shown.wait(10000);
}

QStringList rowsOf(const QListView *list)
{
    QStringList rows;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        rows.append(list->model()->index(i, 0).data().toString());
    return rows;
}

// The text without the marks that set a part of it apart in its own direction.
QString plain(QString text)
{
    return text.remove(QChar(0x2066)).remove(QChar(0x2069)).remove(QChar(0x2068));
}

QListView *entriesOf(const QWidget *dialog)
{
    return dialog->findChild<QListView *>(QStringLiteral("listView"));
}

// Clicks Execute and waits for the export to end, and for what it tells to be told.
bool executed(Form1 &form)
{
    QSignalSpy done(&form, &Form1::exportFinished);
    form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    if (done.isEmpty() && !done.wait(20000))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

// Lets the dialog find the folder it opens in.
bool prepared(SaveDialog &dialog)
{
    bool ready = false;
    dialog.prepare([&] { ready = true; });
    return QTest::qWaitFor([&] { return ready; }, 20000);
}

// The kind of icon a box shows, told by its picture: the style's picture of that kind, drawn
// once for every box of it.
QMessageBox::Icon shownIcon(const QMessageBox *box)
{
    const QPixmap shown = box->iconPixmap();
    for (const auto kind : {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical,
                            QMessageBox::Question}) {
        if (!shown.isNull() && shown.cacheKey() == Icons::messageBox(kind, box).cacheKey())
            return kind;
    }
    return QMessageBox::NoIcon;
}

} // namespace

namespace {

// A step that waits for a message box to be the active window: a window manager maps and
// activates it a moment after it is shown, drawing it inactive and taking no click till then.
bool messageBoxActive(QWidget *modal)
{
    return qobject_cast<QMessageBox *>(modal) && modal->isActiveWindow();
}

// What Qt's Arabic translation makes of a standard button's text.
QString translated(const char *text)
{
    return QCoreApplication::translate("QPlatformTheme", text);
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void questionsAsShown_data();
    void questionsAsShown();
    void messageBoxShowsNamesWhole_data();
    void messageBoxShowsNamesWhole();
    void messageLinesReadRightToLeft();
    void messageHeightFollowsTextFontAndMargins();
    void messagesShownOneAfterTheOther_data();
    void messagesShownOneAfterTheOther();
    void messageButtonsShowTheirWordsJoined_data();
    void messageButtonsShowTheirWordsJoined();
    void saveDialogSpeaksArabicAndTakesArabicFolderNames();
    void saveDialogOpensOnAFolderThatExists_data();
    void saveDialogOpensOnAFolderThatExists();
    void saveDialogOffersBothTypes_data();
    void saveDialogOffersBothTypes();
    void replacingIsAskedOnceByTheProgram();
    void saveDialogAnswersInAFolderOfManyFiles();
    void saveDialogKeys_data();
    void saveDialogKeys();
    void saveDialogListsThePlaylistsOfTheTypeChosen_data();
    void saveDialogListsThePlaylistsOfTheTypeChosen();
    void saveDialogLaysNamesOutInTheirOwnDirection_data();
    void saveDialogLaysNamesOutInTheirOwnDirection();
    void saveDialogShowsACutNameWholeInATip();
    void saveDialogOffersPlaces();
    void saveDialogOffersTheRootWhateverTheTableSays_data();
    void saveDialogOffersTheRootWhateverTheTableSays();
    void saveDialogMakesANewFolder();
    void saveDialogSaysWhyAFolderIsNotListed_data();
    void saveDialogSaysWhyAFolderIsNotListed();
    void saveDialogKeepsTheFolderShownInSight();
    void saveDialogDropsAnOlderReading();
    void saveDialogShowsTheReadingBandAfterItsDelay();
    void saveDialogTakesNoThemeFont();
    // Last: it leaves a reading that never returns on the disk pool.
    void saveDialogAnswersWhileAFolderNeverDoes();
};

void TestDialogs::initTestCase()
{
    AppSetup::apply(*qApp);
    Messages::clearAnswers();
}

void TestDialogs::questionsAsShown_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("text"); // "%1": the playlist's path
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QMessageBox::StandardButton>("defaultButton");

    QTest::newRow("exit") << "exit"
                          << "هل تريد حقا الخروج من البرنامج" << QMessageBox::Information
                          << QMessageBox::Yes;
    QTest::newRow("replace") << "replace"
                             << "الملف «\u2066%1\u2069» موجود. هل تريد استبداله بقائمة التشغيل "
                                "الجديدة؟"
                             << QMessageBox::Question << QMessageBox::No;
}

// The main window's questions as they are shown, not through the tests' seam: Qt's own box
// with its title, text and icon, Yes and No in Arabic, the designed default, right to left.
// No leaves everything as it was.
void TestDialogs::questionsAsShown()
{
    QFETCH(QString, question);
    QFETCH(QString, text);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QMessageBox::StandardButton, defaultButton);
    QVERIFY2(translated("&Yes") != QLatin1String("&Yes"), "Qt's Arabic translation is not loaded");

    struct
    {
        QString title, text, yes, no;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        bool rightToLeft = false;
    } shown;
    ModalDriver driver({messageBoxActive, ModalDriver::on<QMessageBox>([&](QMessageBox *box) {
                            shown.title = box->windowTitle();
                            shown.text = box->text();
                            shown.icon = shownIcon(box);
                            shown.buttons = box->standardButtons();
                            shown.rightToLeft = box->layoutDirection() == Qt::RightToLeft;
                            QAbstractButton *yes = box->button(QMessageBox::Yes);
                            QAbstractButton *no = box->button(QMessageBox::No);
                            if (!yes || !no)
                                return; // left for the deadline to close
                            shown.yes = yes->text();
                            shown.no = no->text();
                            if (box->defaultButton())
                                shown.defaultButton = box->standardButton(box->defaultButton());
                            ModalDriver::clickLater(no);
                        })});

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString playlist = root.filePath(QStringLiteral("list.m3u"));
    QVERIFY(TestFiles::writeFile(playlist, "earlier playlist"));
    Form1 form;
    form.builder().addChosenFile(QStringLiteral("/music"), QStringLiteral("a.mp3"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (question == u"exit") {
        form.findChild<QPushButton *>(QStringLiteral("Command4"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished(), 10000); // asked from the event loop
    } else {
        SaveDialog::setNextFileName(root.filePath(QStringLiteral("list")));
        QVERIFY(executed(form));
        SaveDialog::setNextFileName(std::nullopt);
    }

    QVERIFY2(driver.finished() && driver.closedAtDeadline().isEmpty(), qPrintable(driver.report()));
    QCOMPARE(shown.title, QStringLiteral("Korvela"));
    QCOMPARE(shown.text,
             text.contains(u"%1") ? text.arg(QDir::toNativeSeparators(playlist)) : text);
    QCOMPARE(shown.icon, icon);
    QCOMPARE(shown.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(shown.yes, translated("&Yes").remove(u'&'));
    QCOMPARE(shown.no, translated("&No").remove(u'&'));
    QCOMPARE(shown.defaultButton, defaultButton);
    QVERIFY(shown.rightToLeft);
    QVERIFY(form.isVisible());
    QCOMPARE(TestFiles::readAll(playlist), QByteArray("earlier playlist"));
}

void TestDialogs::messageBoxShowsNamesWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownName");
    const QString longPath = "/home/listener/Music/" + QString(300, u'x') + ".m3u";
    const QString longArabic = QString(200, QChar(0x0645)) + ".mp3";
    QTest::newRow("long name without a break") << longPath << longPath;
    QTest::newRow("long arabic name") << longArabic << longArabic;
    const QString marked = QStringLiteral("مَ").repeated(100) + QStringLiteral("😀").repeated(20);
    QTest::newRow("long name with vowel marks and emoji") << marked << marked;
    QTest::newRow("name with a line break") << "bad\nname.mp3"
                                            << "bad↵name.mp3";
    QTest::newRow("name with a carriage return and line feed") << "bad\r\nname.mp3"
                                                               << "bad↵name.mp3";
    QTest::newRow("short name") << "a.mp3"
                                << "a.mp3";
}

void TestDialogs::messageBoxShowsNamesWhole()
{
    QFETCH(QString, name);
    QFETCH(QString, shownName);
    // The message's own line break stays; the name's do not break the message.
    const QString message = QStringLiteral("لم يُضف الملف «\u2066%1\u2069»:\nاسمه لا يصلح.");
    // The box as the program shows it, looked at while it is up.
    struct Seen
    {
        bool textShown = false;
        QString text;
        QString boxText;
        QString accessibleName;
        QStringList lines;
        int room = 0;
        bool heightFits = false;
        QFont font;
        QRect frame;
        QRect screen;
    };
    std::optional<Seen> seen;
    ModalDriver driver(
        {messageBoxActive, ModalDriver::on<QMessageBox>([&](QMessageBox *box) {
             if (auto *text = box->findChild<MessageText *>()) {
                 QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(text);
                 seen = Seen{text->isVisible(),
                             text->text(),
                             box->text(),
                             accessible ? accessible->text(QAccessible::Name) : QString(),
                             text->shownLines(text->width()),
                             text->contentsRect().width(),
                             text->height() >= text->heightForWidth(text->width()),
                             text->font(),
                             box->frameGeometry(),
                             box->screen()->availableGeometry()};
             }
             box->accept();
         })},
        ModalDriver::Then::CloseEach);
    Messages::tell(nullptr, QStringLiteral("Korvela"), message.arg(name), QMessageBox::Warning);
    QVERIFY2(driver.finished(), qPrintable(driver.report()));
    QVERIFY(seen);
    QVERIFY(seen->textShown);

    // The box fits on the screen.
    QVERIFY2(seen->screen.contains(seen->frame), qPrintable(QString("box %1,%2 %3x%4 on %5x%6")
                                                                .arg(seen->frame.x())
                                                                .arg(seen->frame.y())
                                                                .arg(seen->frame.width())
                                                                .arg(seen->frame.height())
                                                                .arg(seen->screen.width())
                                                                .arg(seen->screen.height())));
    // The name's line breaks show as marks; the text is otherwise the same, with nothing put
    // into it, and it is what a screen reader is given, by the box and by its text.
    const QString expected = message.arg(shownName);
    QCOMPARE(seen->text, expected);
    QCOMPARE(seen->boxText, expected);
    QCOMPARE(seen->accessibleName, expected);

    // Nothing is cut off: every line laid out fits in the text's room, and the lines hold the
    // whole text. A line may end between any two characters, never inside one (a letter and its
    // vowel mark, an emoji's two halves).
    const QFontMetrics metrics(seen->font);
    for (const QString &line : std::as_const(seen->lines)) {
        QVERIFY2(
            metrics.horizontalAdvance(line.trimmed()) <= seen->room,
            qPrintable(QString("%1 > %2").arg(metrics.horizontalAdvance(line)).arg(seen->room)));
        QVERIFY(!line.isEmpty() && !line.front().isMark() && !line.front().isLowSurrogate());
    }
    QCOMPARE(seen->lines.join(QString()), QString(expected).remove(u'\n'));
    QVERIFY(seen->heightFits);
}

// Every line of a message reads right to left, also one that begins with a Latin name: the name
// stands at the right end, the full stop at the left, not the other way round.
void TestDialogs::messageLinesReadRightToLeft()
{
    MessageText shown(QStringLiteral("\u2066MMMM↵MMMM.mp3\u2069: لم يُضف."));
    shown.resize(400, shown.heightForWidth(400));
    const QImage image = shown.grab().toImage();
    const QColor ground = image.pixelColor(0, 0);
    const auto inked = [&](int x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != ground)
                return true;
        }
        return false;
    };
    int right = image.width() - 1;
    while (right > 0 && !inked(right))
        --right;
    // The rightmost glyphs are the name's letters, a wide mark of ink; a full stop there would
    // leave a narrow dot and a gap.
    int inkedColumns = 0;
    for (int x = right; x > right - 8 && x >= 0; --x)
        inkedColumns += inked(x) ? 1 : 0;
    QVERIFY2(right > image.width() / 2 && inkedColumns >= 6,
             qPrintable(QString("ink ends at %1 of %2, %3 of its last 8 columns inked")
                            .arg(right)
                            .arg(image.width())
                            .arg(inkedColumns)));
}

// A message's size, and its height at a width, asked again after its text, font or margins
// changed, are those a new one of the same text, font and margins gives.
void TestDialogs::messageHeightFollowsTextFontAndMargins()
{
    const QString longer = QStringLiteral("لم يُكتب الملف «\u2066%1\u2069» لأن المجلد غير موجود.")
                               .arg(QString(60, u'x'));
    MessageText shown(QStringLiteral("قصير"));
    struct Sizes
    {
        QSize hint;
        int height = 0;
        bool operator==(const Sizes &) const = default;
    };
    const auto sizesOf = [](const MessageText &text) {
        return Sizes{text.sizeHint(), text.heightForWidth(200)};
    };
    const auto asNew = [&] {
        MessageText fresh(shown.text());
        fresh.setFont(shown.font());
        fresh.setContentsMargins(shown.contentsMargins());
        return sizesOf(fresh);
    };
    QList<int> heights;
    QList<int> widths;
    const auto check = [&] {
        const Sizes sizes = sizesOf(shown);
        heights.append(sizes.height);
        widths.append(sizes.hint.width());
        return sizes == asNew();
    };
    QVERIFY(check());
    shown.setText(longer);
    QVERIFY(check());
    QFont bigger = shown.font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    shown.setFont(bigger);
    QVERIFY(check());
    shown.setContentsMargins(0, 10, 0, 10);
    QVERIFY(check());
    // Each change made the text take more room: none of them went unseen.
    QVERIFY2(std::is_sorted(heights.begin(), heights.end()) &&
                 std::adjacent_find(heights.begin(), heights.end()) == heights.end(),
             qPrintable(QDebug::toString(heights)));
    QVERIFY2(widths[1] > widths[0], qPrintable(QDebug::toString(widths)));
}

void TestDialogs::messagesShownOneAfterTheOther_data()
{
    QTest::addColumn<bool>("boxOpen"); // a box of other code open as they are posted
    QTest::addColumn<QStringList>("posted");
    QTest::newRow("one while another box is open") << true << QStringList{"أ"};
    QTest::newRow("three in a row") << false << QStringList{"أ", "ب", "ج"};
    QTest::newRow("three while another box is open") << true << QStringList{"أ", "ب", "ج"};
}

// Messages posted to the queue are each shown, in the order posted, each box alone: one posted
// while another box is up waits for it to close, and the last one posted is a question whose
// answer comes back.
void TestDialogs::messagesShownOneAfterTheOther()
{
    QFETCH(bool, boxOpen);
    QFETCH(QStringList, posted);
    const QStringList expected =
        (boxOpen ? QStringList{QStringLiteral("سؤال آخر")} : QStringList()) + posted;
    Messages::clearAnswers();
    QWidget window;
    MessageQueue queue(&window);
    const QString other = QStringLiteral("سؤال آخر");
    const auto post = [&] {
        for (const QString &text : std::as_const(posted).first(posted.size() - 1))
            queue.post(QStringLiteral("Korvela"), text, QMessageBox::Information);
        queue.ask(QStringLiteral("Korvela"), posted.last(), QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes, QMessageBox::Question, [&](QMessageBox::StandardButton answer) {
                      posted.append(answer == QMessageBox::No ? "No" : "?");
                  });
    };
    const auto boxesUp = [] {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        return std::count_if(windows.cbegin(), windows.cend(), [](const QWidget *w) {
            return qobject_cast<const QMessageBox *>(w) && w->isVisible();
        });
    };
    QStringList shown;
    qsizetype mostUp = 0;
    int ticks = 0;
    // Each box is looked at for a few turns of the event loop before it is answered.
    const ModalDriver::Step each = [&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        mostUp = std::max(mostUp, boxesUp());
        if (!box || ++ticks < 5)
            return false;
        ticks = 0;
        shown.append(box->text());
        QAbstractButton *no = box->button(QMessageBox::No);
        ModalDriver::clickLater(no ? no : box->buttons().constFirst());
        return true;
    };
    QList<ModalDriver::Step> steps(posted.size() + (boxOpen ? 1 : 0), each);
    ModalDriver driver(steps);
    if (boxOpen) {
        QTimer::singleShot(0, &window, post);
        Messages::ask(&window, QStringLiteral("Korvela"), other, QMessageBox::Ok, QMessageBox::Ok,
                      QMessageBox::Information);
    } else {
        post();
    }
    QTRY_VERIFY2(driver.finished() || !driver.closedAtDeadline().isEmpty(),
                 qPrintable(driver.report()));
    QVERIFY2(driver.closedAtDeadline().isEmpty(), qPrintable(driver.report()));
    QTRY_COMPARE(posted.constLast(), QStringLiteral("No"));
    QCOMPARE(shown, expected);
    QCOMPARE(mostUp, 1);
}

void TestDialogs::messageButtonsShowTheirWordsJoined_data()
{
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("pressed"); // by its letter, without Alt
    QTest::newRow("yes and no, yes") << (QMessageBox::Yes | QMessageBox::No) << QMessageBox::Yes;
    QTest::newRow("yes and no, no") << (QMessageBox::Yes | QMessageBox::No) << QMessageBox::No;
    QTest::newRow("yes to all") << (QMessageBox::YesToAll | QMessageBox::Cancel)
                                << QMessageBox::YesToAll;
}

// Each button of a box draws its caption as the word drawn plainly on the same button: joined,
// with no underline splitting it (Alt held, for a style that shows the underlines only then),
// and the caption's letter still presses it.
void TestDialogs::messageButtonsShowTheirWordsJoined()
{
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, pressed);
    QStringList unlike;
    int compared = 0;
    ModalDriver driver({messageBoxActive, ModalDriver::on<QMessageBox>([&](QMessageBox *box) {
                            QTest::keyPress(box, Qt::Key_Alt);
                            QCoreApplication::processEvents();
                            QChar letter;
                            for (QAbstractButton *button : box->buttons()) {
                                const QString word = button->text().remove(u'&');
                                const QImage shown = button->grab().toImage();
                                const QString caption = button->text();
                                const QKeySequence key = button->shortcut();
                                button->setText(word);
                                const QImage plain = button->grab().toImage();
                                button->setText(caption);
                                button->setShortcut(key);
                                ++compared;
                                if (shown != plain)
                                    unlike.append(word);
                                if (box->standardButton(button) == pressed && !key.isEmpty())
                                    letter = QChar(key[0].key());
                            }
                            QTest::keyRelease(box, Qt::Key_Alt);
                            QKeyEvent press(QEvent::KeyPress, letter.unicode(), Qt::NoModifier,
                                            QString(letter));
                            QCoreApplication::sendEvent(box, &press);
                        })});
    Messages::clearAnswers();
    const QMessageBox::StandardButton answer =
        Messages::ask(nullptr, QStringLiteral("Korvela"), QStringLiteral("هل تريد حقا الخروج"),
                      buttons, QMessageBox::NoButton, QMessageBox::Question);
    QVERIFY2(driver.finished() && driver.closedAtDeadline().isEmpty(), qPrintable(driver.report()));
    QCOMPARE(compared, 2);
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike.join(u' ')));
    QCOMPARE(answer, pressed);
}

void TestDialogs::saveDialogSpeaksArabicAndTakesArabicFolderNames()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = QStringLiteral("أغاني قديمة");
    QVERIFY(QDir(root.path()).mkdir(folder));

    QWidget owner;
    SaveDialog dialog(&owner);
    dialog.setFileTypes(m3uOnly);
    dialog.setInitialDir(root.path());

    bool rightToLeft = false;
    QString saveText;
    ModalDriver driver({ModalDriver::on<SaveFileDialog>([&](SaveFileDialog *fileDialog) {
        rightToLeft = fileDialog->layoutDirection() == Qt::RightToLeft;
        if (auto *buttons = fileDialog->findChild<QDialogButtonBox *>())
            if (QPushButton *save = buttons->button(QDialogButtonBox::Save))
                saveText = save->text();
        // The user types the name into a subfolder with an Arabic name and presses Enter.
        auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            return; // left for the deadline to close
        for (const QChar c : folder + QStringLiteral("/قائمتي")) {
            // Typed as a keyboard types Arabic: a key event that carries the character.
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(name, Qt::Key_Return);
    })});
    QVERIFY(prepared(dialog));
    const bool saved = dialog.ShowSave();

    QVERIFY2(driver.finished() && driver.closedAtDeadline().isEmpty(), qPrintable(driver.report()));
    QVERIFY(saved);
    QVERIFY(rightToLeft);
    QVERIFY2(!saveText.isEmpty() && saveText != QLatin1String("&Save"), qPrintable(saveText));
    // The dialog adds the playlist suffix to a name typed without one.
    QCOMPARE(dialog.FileName(),
             QDir::toNativeSeparators(root.path() + u'/' + folder + QStringLiteral("/قائمتي.m3u")));
}

void TestDialogs::saveDialogOpensOnAFolderThatExists_data()
{
    // Folders under a fresh folder: the dialog is given `initial` after `removed` is deleted.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("opened");
    QTest::newRow("folder that exists") << "music"
                                        << ""
                                        << "music";
    QTest::newRow("folder removed") << "vanish"
                                    << "vanish"
                                    << "";
    QTest::newRow("folder removed with its parent") << "music/gone/vanish"
                                                    << "music/gone"
                                                    << "music";
}

void TestDialogs::saveDialogOpensOnAFolderThatExists()
{
    QFETCH(QString, initial);
    QFETCH(QString, removed);
    QFETCH(QString, opened);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(initial));
    if (!removed.isEmpty())
        QVERIFY(QDir(root.filePath(removed)).removeRecursively());

    QWidget owner;
    SaveDialog dialog(&owner);
    dialog.setFileTypes(m3uOnly);
    dialog.setInitialDir(QDir::toNativeSeparators(root.filePath(initial)));
    QString shownFolder;
    QString shownName = QStringLiteral("<not shown>");
    ModalDriver driver({ModalDriver::on<SaveFileDialog>([&](SaveFileDialog *fileDialog) {
        shownFolder = fileDialog->folder();
        if (auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            shownName = name->text();
        fileDialog->reject();
    })});
    QVERIFY(prepared(dialog));
    QVERIFY(!dialog.ShowSave());
    QVERIFY2(driver.finished(), qPrintable(driver.report()));
    QCOMPARE(shownFolder, QDir::cleanPath(root.filePath(opened)));
    QCOMPARE(shownName, QString());
}

void TestDialogs::saveDialogOffersBothTypes_data()
{
    QTest::addColumn<int>("openedWith");
    QTest::addColumn<int>("keyDown"); // how many times the user presses Down in the type list
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("typeIndex");
    QTest::newRow("as it opens") << 0 << 0 << "list"
                                 << "list.m3u" << 0;
    QTest::newRow("UTF-8 type chosen") << 0 << 1 << "list"
                                       << "list.m3u8" << 1;
    QTest::newRow("opened on the UTF-8 type") << 1 << 0 << "list"
                                              << "list.m3u8" << 1;
    QTest::newRow("a suffix typed is kept") << 0 << 0 << "list.M3U8"
                                            << "list.M3U8" << 0;
}

// The main window's save dialog lists the types, the design's first; the type chosen, as
// the dialog opens or by the user, gives its suffix to a name typed without one and is told back.
void TestDialogs::saveDialogOffersBothTypes()
{
    QFETCH(int, openedWith);
    QFETCH(int, keyDown);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(int, typeIndex);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    Form1 form;
    auto *coco = form.findChild<SaveDialog *>(QStringLiteral("Coco"));
    QVERIFY(coco);
    coco->setInitialDir(root.path());
    coco->setTypeIndex(openedWith);

    QStringList filters;
    QString selected;
    ModalDriver driver({ModalDriver::on<SaveFileDialog>([&](SaveFileDialog *fileDialog) {
        auto *types = fileDialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!types || !name)
            return; // left for the deadline to close
        for (int i = 0; i < types->count(); ++i)
            filters.append(plain(types->itemText(i)));
        selected = plain(types->currentText());
        for (int i = 0; i < keyDown; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
    })});
    QVERIFY(prepared(*coco));
    const bool saved = coco->ShowSave();

    QVERIFY2(driver.finished() && driver.closedAtDeadline().isEmpty(), qPrintable(driver.report()));
    QCOMPARE(filters,
             (QStringList{QStringLiteral("قوائم التشغيل (*.m3u)"),
                          QStringLiteral("قوائم التشغيل بترميز UTF-8 (*.m3u8)"),
                          QStringLiteral("قوائم تشغيل قابلة للنقل (*.m3u)"),
                          QStringLiteral("قوائم تشغيل قابلة للنقل بترميز UTF-8 (*.m3u8)")}));
    QCOMPARE(selected, filters.value(openedWith));
    QVERIFY(saved);
    QCOMPARE(coco->FileName(), QDir::toNativeSeparators(root.filePath(chosen)));
    QCOMPARE(coco->typeIndex(), typeIndex);
}

// Choosing the name of a playlist that exists: the dialog takes it without a question of its
// own, and the program asks once whether to replace it.
void TestDialogs::replacingIsAskedOnceByTheProgram()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString target = root.filePath(QStringLiteral("list.m3u"));
    QVERIFY(TestFiles::writeFile(target, "earlier playlist"));
    Form1 form;
    form.setPlaylistEncoding("UTF-8");
    auto *file1 = form.findChild<FileListBox *>(QStringLiteral("File1"));
    file1->setPath(root.path());
    QVERIFY(listed(*file1));
    form.builder().addChosenFile(QDir::toNativeSeparators(QStringLiteral("/music")),
                                 QStringLiteral("a.mp3"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    ModalDriver driver(
        {ModalDriver::on<SaveFileDialog>([](SaveFileDialog *fileDialog) {
            if (auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
                QTest::keyClicks(name, QStringLiteral("list"));
                QTest::keyClick(name, Qt::Key_Return);
            }
        })},
        ModalDriver::Then::CloseEach);
    const int boxes = Messages::count();
    Messages::setNextAnswer(QMessageBox::Yes);
    QVERIFY(executed(form));
    Messages::clearAnswers();

    QVERIFY2(driver.finished(), qPrintable(driver.report()));
    QCOMPARE(driver.seen(), QStringList{QStringLiteral("SaveFileDialog")});
    QCOMPARE(Messages::count(), boxes + 1);
    QVERIFY(Messages::lastText().contains(QDir::toNativeSeparators(target)));
    QCOMPARE(TestFiles::readAll(target),
             QDir::toNativeSeparators(QStringLiteral("/music/a.mp3")).toUtf8());
}

// Opened on a folder of 100,000 files, the dialog keeps answering: no turn of the event loop
// waits more than 200 ms while it shows the folder and lists its playlist. (Qt's own file
// dialog takes in every file on the UI thread and stops answering for about 3 s here.)
void TestDialogs::saveDialogAnswersInAFolderOfManyFiles()
{
    if (TestFiles::underWine())
        QSKIP("Wine looks through the whole folder for each new file: the fixture takes minutes");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (int i = 0; i < 100000; ++i) {
        QFile song(root.filePath(QStringLiteral("song %1.mp3").arg(i)));
        QVERIFY(song.open(QIODevice::WriteOnly));
    }
    QVERIFY(TestFiles::writeFile(root.filePath(QStringLiteral("list.m3u")), "a.mp3\n"));

    QWidget owner;
    SaveDialog dialog(&owner);
    dialog.setFileTypes(m3uOnly);
    dialog.setInitialDir(root.path());
    QVERIFY(prepared(dialog));

    // From the moment the dialog is shown, the longest time between two ticks of a 10 ms timer,
    // for the next 3 s; then the dialog is closed.
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 longestGap = 0;
    bool listed = false; // the playlist shown in the list
    QTimer ticks;
    ticks.setInterval(10);
    connect(&ticks, &QTimer::timeout, &ticks, [&] {
        if (!clock.isValid())
            return;
        const qint64 now = clock.elapsed();
        if (lastTick >= 0)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *list =
                modal ? modal->findChild<QListView *>(QStringLiteral("listView")) : nullptr)
            listed = listed ||
                     !list->model()
                          ->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole,
                                  QStringLiteral("list.m3u"), 1, Qt::MatchExactly)
                          .isEmpty();
        if (now > 3000)
            if (auto *shown = qobject_cast<QDialog *>(modal))
                shown->reject();
    });
    ticks.start();
    ModalDriver driver({[&](QWidget *modal) {
        if (modal && !clock.isValid())
            clock.start();
        return modal != nullptr;
    }});
    QVERIFY(!dialog.ShowSave());
    QVERIFY2(driver.finished(), qPrintable(driver.report()));
    QVERIFY2(longestGap <= 200, qPrintable(QStringLiteral("the longest gap between two events "
                                                          "was %1 ms")
                                               .arg(longestGap)));
    QVERIFY(listed);
}

void TestDialogs::saveDialogKeys_data()
{
    // The dialog opens in "music", which holds the folder "rock" and the playlists "old.m3u" and
    // "other.m3u8". Each step: "type:TEXT" into the name box, "row:NAME" to the list's row that
    // shows NAME, "make:PATH" a playlist made on the disk, "note" what the name box and the list
    // show, or a key ("Return", "KeypadEnter", "Backspace", "Alt+Up", "F5") pressed where the
    // focus is. `chosen` is the file chosen, then "|" and the notes, if any.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("chosen"); // under the fresh folder
    QTest::newRow("Enter on a folder opens it")
        << QStringList{"row:rock", "Return", "type:list", "Return"} << "music/rock/list.m3u";
    QTest::newRow("a folder's name typed opens it")
        << QStringList{"type:rock", "Return", "type:list", "Return"} << "music/rock/list.m3u";
    QTest::newRow("Enter on a playlist chooses it")
        << QStringList{"row:old.m3u", "Return"} << "music/old.m3u";
    QTest::newRow("Backspace in the list goes up")
        << QStringList{"row:rock", "Backspace", "type:list", "Return"} << "list.m3u";
    QTest::newRow("Alt+Up goes up") << QStringList{"Alt+Up", "type:list", "Return"} << "list.m3u";
    QTest::newRow("a full path typed")
        << QStringList{"type:<root>/music/rock/x", "Return"} << "music/rock/x.m3u";
    QTest::newRow("keypad Enter on a folder opens it")
        << QStringList{"row:rock", "KeypadEnter", "type:list", "Return"} << "music/rock/list.m3u";
    QTest::newRow("a name of blanks saves nothing")
        << QStringList{"type:   ", "Return", "type:list", "Return"} << "music/list.m3u";
    QTest::newRow("the name box is emptied once the folder typed opens")
        << QStringList{"type:rock", "Return", "note", "type:list", "Return"}
        << "music/rock/list.m3u|name=;rows=";
    QTest::newRow("F5 reads the folder shown again")
        << QStringList{"row:rock", "Return",      "make:music/rock/new.m3u",
                       "F5",       "row:new.m3u", "Return"}
        << "music/rock/new.m3u";
    QTest::newRow("a pattern typed filters the list")
        << QStringList{"type:o*", "Return", "note", "row:old.m3u", "Return"}
        << "music/old.m3u|name=o*;rows=rock,old.m3u";
    QTest::newRow("a pattern that fits no playlist")
        << QStringList{"type:x?.m3u", "Return", "note", "type:list", "Return"}
        << "music/list.m3u|name=x?.m3u;rows=rock";
    QTest::newRow("a folder that is not there keeps the dialog")
        << QStringList{"type:nosuch/", "Return", "type:x. ", "Return"} << "music/x.m3u";
    QTest::newRow("a folder's path typed opens it")
        << QStringList{"type:<root>/music/rock/", "Return", "type:y", "Return"}
        << "music/rock/y.m3u";
}

// The save dialog's keys, as in a Windows save dialog; each step waits until the dialog has
// shown what the one before asked for (the folder read, the name checked).
void TestDialogs::saveDialogKeys()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, chosen);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("music/rock")));
    QStringList notes;
    QVERIFY(TestFiles::writeFile(root.filePath(QStringLiteral("music/old.m3u")), "a.mp3\n"));
    QVERIFY(TestFiles::writeFile(root.filePath(QStringLiteral("music/other.m3u8")), "a.mp3\n"));

    QWidget owner;
    SaveDialog dialog(&owner);
    dialog.setFileTypes(m3uOnly);
    dialog.setInitialDir(root.filePath(QStringLiteral("music")));
    QVERIFY(prepared(dialog));

    // The row of the list that shows `name`, once the folder's names are in.
    const auto rowOf = [](QListView *list, const QString &name) {
        const QModelIndexList found = list->model()->match(
            list->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        return found.value(0);
    };
    QStringList done;
    ModalDriver driver({[&](QWidget *modal) {
        auto *window = qobject_cast<SaveFileDialog *>(modal);
        auto *list = window ? window->findChild<QListView *>(QStringLiteral("listView")) : nullptr;
        auto *name =
            window ? window->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!list || !name || window->isBusy() || done.size() == steps.size())
            return false;
        const QString step = steps[done.size()];
        if (step.startsWith(QLatin1String("row:"))) {
            const QModelIndex row = rowOf(list, step.mid(4));
            if (!row.isValid())
                return false;
            list->setFocus();
            list->setCurrentIndex(row);
        } else if (step.startsWith(QLatin1String("make:"))) {
            TestFiles::writeFile(root.filePath(step.mid(5)));
        } else if (step == u"note") {
            QStringList rows;
            for (int i = 0; i < list->model()->rowCount(); ++i)
                rows.append(list->model()->index(i, 0).data().toString());
            notes.append(QStringLiteral("name=%1;rows=%2").arg(name->text(), rows.join(u',')));
        } else if (step == u"KeypadEnter") {
            QWidget *focused = QApplication::focusWidget();
            if (!focused || focused->window() != window)
                return false;
            QTest::keyClick(focused, Qt::Key_Enter, Qt::KeypadModifier);
        } else if (step.startsWith(QLatin1String("type:"))) {
            name->setFocus();
            QString text = step.mid(5);
            text.replace(QLatin1String("<root>"), root.path());
            name->setText(text);
        } else {
            // A key goes where the focus is, once the dialog has it (a window manager may make
            // the dialog active only a moment after it is shown).
            QWidget *focused = QApplication::focusWidget();
            if (!focused || focused->window() != window)
                return false;
            const QKeySequence key(step);
            QTest::keyClick(focused, key[0].key(), key[0].keyboardModifiers());
        }
        done.append(step);
        return done.size() == steps.size();
    }});
    const bool saved = dialog.ShowSave();
    QVERIFY2(driver.finished() && driver.closedAtDeadline().isEmpty(), qPrintable(driver.report()));
    QVERIFY(saved);
    const QStringList expected = chosen.split(u'|');
    QCOMPARE(dialog.FileName(), QDir::toNativeSeparators(root.filePath(expected.first())));
    QCOMPARE(notes, expected.mid(1));
}

void TestDialogs::saveDialogListsThePlaylistsOfTheTypeChosen_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<bool>("untyped"); // the folder's entries carry no types (DT_UNKNOWN)
    QTest::addColumn<QStringList>("rows");
    QTest::newRow(".m3u") << 0 << false << QStringList{"sub", "b.m3u", "Party.M3U"};
    QTest::newRow(".m3u8") << 1 << false << QStringList{"sub", "c.M3U8", "d.m3u8"};
#ifdef Q_OS_LINUX
    QTest::newRow(".m3u, entries without types")
        << 0 << true << QStringList{"sub", "b.m3u", "Party.M3U"};
#endif
}

// The folders, then the playlists of the type chosen whatever the letter case of their suffix;
// other files, hidden ones and the other type's playlists are not listed.
void TestDialogs::saveDialogListsThePlaylistsOfTheTypeChosen()
{
    QFETCH(int, typeIndex);
    QFETCH(bool, untyped);
    Q_UNUSED(untyped) // read only where a file system can be made to leave the types out
    QFETCH(QStringList, rows);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("sub")));
    for (const char *name :
         {"Party.M3U", "b.m3u", "c.M3U8", "d.m3u8", "song.mp3", "m3u", "list.m3u.txt", "x.m3u"})
        QVERIFY(TestFiles::writeFile(root.filePath(QString::fromUtf8(name))));
    QVERIFY(!TestFiles::hide(root.filePath(QStringLiteral("x.m3u"))).isEmpty());
#ifdef Q_OS_LINUX
    if (untyped) {
        QVERIFY(korvela_slowdisk_loaded());
        qputenv("KORVELA_FAULTS", QFile::encodeName(root.path()) + "=untyped");
    }
#endif
    const auto typed = qScopeGuard([] { qunsetenv("KORVELA_FAULTS"); });
    const auto dialog = shownDialog(root.path(), nullptr, typeIndex);
    QVERIFY(dialog);
    QCOMPARE(rowsOf(entriesOf(dialog.get())), rows);
}

void TestDialogs::saveDialogLaysNamesOutInTheirOwnDirection_data()
{
    // Two places between characters of the name (each inside a run of one direction): whether
    // the first is drawn left of the second.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("leftOfSecond");
    QTest::newRow("digits before a Latin name") << "01 intro.m3u" << 1 << 4 << true;
    QTest::newRow("an emoji before a Latin name") << "🎵 emoji.m3u" << 2 << 4 << true;
    QTest::newRow("digits before an Arabic name") << "01 أغاني.m3u" << 1 << 4 << false;
}

// Each name reads in its own direction inside the right-to-left list: the delegate gives the
// style the name set apart, so that "01 intro.m3u" is drawn as written, not as "intro.m3u 01".
void TestDialogs::saveDialogLaysNamesOutInTheirOwnDirection()
{
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, leftOfSecond);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(TestFiles::writeFile(root.filePath(name)));
    const auto dialog = shownDialog(root.path());
    QVERIFY(dialog);
    QListView *list = entriesOf(dialog.get());
    QCOMPARE(rowsOf(list), QStringList{name});
    QCOMPARE(list->layoutDirection(), Qt::RightToLeft);
    const auto *delegate = qobject_cast<QStyledItemDelegate *>(list->itemDelegate());
    QVERIFY(delegate);
    const QString drawn = delegate->displayText(list->model()->index(0, 0).data(), QLocale());
    // Laid out as the style lays a row out: one line in the list's direction.
    QTextLayout layout(drawn, list->font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    const int offset = int(drawn.indexOf(name));
    QVERIFY(offset >= 0);
    const qreal x1 = line.cursorToX(offset + first);
    const qreal x2 = line.cursorToX(offset + second);
    QVERIFY2(
        (x1 < x2) == leftOfSecond,
        qPrintable(QStringLiteral("%1 at %2, %3 at %4").arg(first).arg(x1).arg(second).arg(x2)));
    QCOMPARE(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), name);
}

// A name cut short shows whole in a tool tip; a name that fits has none.
void TestDialogs::saveDialogShowsACutNameWholeInATip()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString longName = QStringLiteral("a very long playlist name ").repeated(8) + ".m3u";
    QVERIFY(TestFiles::writeFile(root.filePath(longName)));
    QVERIFY(TestFiles::writeFile(root.filePath(QStringLiteral("short.m3u"))));
    const auto dialog = shownDialog(root.path());
    QVERIFY(dialog);
    QListView *list = entriesOf(dialog.get());
    QCOMPARE(rowsOf(list), (QStringList{longName, "short.m3u"}));
    const auto tipOf = [&](int row) {
        QToolTip::hideText();
        const QRect place = list->visualRect(list->model()->index(row, 0));
        QHelpEvent help(QEvent::ToolTip, place.center(),
                        list->viewport()->mapToGlobal(place.center()));
        QCoreApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipOf(1), QString());
    QVERIFY(tipOf(0).contains(longName));
}

// Beside the list: the home folder, Music, Desktop and Documents where they are, then the
// volumes of the mount table; choosing one shows that folder.
void TestDialogs::saveDialogOffersPlaces()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Music/rock")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Desktop")));
    const QByteArray earlierHome = qgetenv("HOME");
    const QByteArray earlierConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", earlierHome);
        qputenv("XDG_CONFIG_HOME", earlierConfig);
    });
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const auto dialog = shownDialog(elsewhere.path());
    QVERIFY(dialog);
    auto *places = dialog->findChild<QListWidget *>(QStringLiteral("placesList"));
    QVERIFY(places);
    QTRY_VERIFY(places->count() > 0);
    QStringList names;
    QStringList paths;
    for (int i = 0; i < places->count(); ++i) {
        names.append(places->item(i)->text());
        paths.append(QDir::cleanPath(places->item(i)->data(Qt::UserRole).toString()));
    }
#ifdef Q_OS_WIN
    // Windows keeps its own folders where its settings say, whatever HOME says: the user's
    // folder first, the drives after.
    QCOMPARE(names.value(0), QStringLiteral("المجلد الشخصي"));
    QCOMPARE(paths.value(0), QDir::cleanPath(QDir::homePath()));
    QVERIFY2(paths.contains(QStringLiteral("C:/")), qPrintable(paths.join(u' ')));
    QTest::mouseClick(places->viewport(), Qt::LeftButton, {},
                      places->visualItemRect(places->item(0)).center());
    QVERIFY(folderShown(*dialog));
    QCOMPARE(dialog->folder(), QDir::cleanPath(QDir::homePath()));
#else
    QCOMPARE(names.mid(0, 3), (QStringList{"المجلد الشخصي", "الموسيقى", "سطح المكتب"}));
    QCOMPARE(paths.mid(0, 3),
             (QStringList{home.path(), home.filePath("Music"), home.filePath("Desktop")}));
    QVERIFY2(paths.contains(QStringLiteral("/")), qPrintable(paths.join(u' ')));
    // No Documents folder, none listed.
    QVERIFY(!names.contains(QStringLiteral("المستندات")));

    QTest::mouseClick(places->viewport(), Qt::LeftButton, {},
                      places->visualItemRect(places->item(1)).center());
    QVERIFY(folderShown(*dialog));
    QCOMPARE(dialog->folder(), QDir::cleanPath(home.filePath(QStringLiteral("Music"))));
    QCOMPARE(rowsOf(entriesOf(dialog.get())), QStringList{"rock"});
    // And by keys: Enter on a place.
    places->setFocus();
    places->setCurrentRow(0);
    QTest::keyClick(places, Qt::Key_Return);
    QVERIFY(folderShown(*dialog));
    QCOMPARE(dialog->folder(), QDir::cleanPath(home.path()));
#endif
}

// The root is a place as it is an entry of the folder tree, once, whether the table of mounts
// has it as a disk's volume or as an overlay (a live system's root, a container's), which is no
// volume; the other volumes follow. On Linux, as root: the table is a file bound over this
// process's own in a mount namespace of its own.
void TestDialogs::saveDialogOffersTheRootWhateverTheTableSays_data()
{
    QTest::addColumn<QByteArray>("table");
    const QByteArray stick = "26 25 8:17 / /media/stick rw,relatime - vfat /dev/sdb1 rw\n";
    QTest::newRow("a disk") << "25 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n" + stick;
    QTest::newRow("an overlay") << "25 1 0:31 / / rw,relatime - overlay overlay rw,lowerdir=/l\n" +
                                       stick;
}

void TestDialogs::saveDialogOffersTheRootWhateverTheTableSays()
{
#ifdef Q_OS_LINUX
    if (geteuid() != 0)
        QSKIP("mounting needs root");
    // A child process would talk to the X server over the parent's connection and break it.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("the child process needs the offscreen platform");
    QFETCH(QByteArray, table);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(TestFiles::writeFile(home.filePath(QStringLiteral("mountinfo")), table));
    const QByteArray tableFile = QFile::encodeName(home.filePath(QStringLiteral("mountinfo")));
    const QString mismatch = TestProcess::inChildProcess([&]() -> QString {
        const QByteArray own = "/proc/" + QByteArray::number(getpid()) + "/mountinfo";
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(tableFile.constData(), own.constData(), nullptr, MS_BIND, nullptr) != 0)
            return QStringLiteral("no table of mounts of its own: %1").arg(qt_error_string(errno));
        // A home without Music, Desktop or Documents: its own place alone comes before.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        // The places are found as the dialog is made: it need not be shown.
        SaveFileDialog dialog(nullptr, QStringLiteral("حفظ قائمة التشغيل"), home.path(),
                              playlistTypes, 0);
        auto *places = dialog.findChild<QListWidget *>(QStringLiteral("placesList"));
        if (!places || !QTest::qWaitFor([&] { return places->count() > 0; }, 10000))
            return QStringLiteral("no places");
        QStringList paths;
        for (int i = 0; i < places->count(); ++i)
            paths.append(places->item(i)->data(Qt::UserRole).toString());
        const QStringList expected{home.path(), "/", "/media/stick"};
        return paths == expected ? QString() : paths.join(u' ');
    });
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
#else
    QSKIP("the table of mounts is Linux's");
#endif
}

// The new-folder button makes a folder (a second one gets the next free name) and shows it
// with its name open for typing; the name typed renames it, and it is then the current row.
void TestDialogs::saveDialogMakesANewFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const auto dialog = shownDialog(root.path());
    QVERIFY(dialog);
    auto *button = dialog->findChild<QToolButton *>(QStringLiteral("newFolderButton"));
    QVERIFY(button);
    QListView *list = entriesOf(dialog.get());
    const QString made = QStringLiteral("مجلد جديد");

    button->click();
    QVERIFY(folderShown(*dialog));
    QVERIFY(QFileInfo(root.filePath(made)).isDir());
    QTRY_VERIFY(list->findChild<QLineEdit *>() && list->findChild<QLineEdit *>()->isVisible());
    auto *editor = list->findChild<QLineEdit *>();
    QCOMPARE(editor->text(), made);
    QCOMPARE(list->currentIndex().data().toString(), made);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("party"));
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(folderShown(*dialog));
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("party"))).isDir());
    QVERIFY(!QFileInfo::exists(root.filePath(made)));
    QTRY_COMPARE(list->currentIndex().data().toString(), QStringLiteral("party"));
    QVERIFY(dialog->isVisible()); // Enter in the editor saved nothing

    button->click();
    QVERIFY(folderShown(*dialog));
    QTRY_VERIFY(list->findChild<QLineEdit *>() && list->findChild<QLineEdit *>()->isVisible());
    QTest::keyClick(list->findChild<QLineEdit *>(), Qt::Key_Escape);
    button->click();
    QVERIFY(folderShown(*dialog));
    QCOMPARE(rowsOf(list), (QStringList{"party", made, made + " (2)"}));
}

void TestDialogs::saveDialogSaysWhyAFolderIsNotListed_data()
{
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("band");
    QTest::newRow("no read permission") << "denied"
                                        << "لا يمكن قراءة هذا المجلد";
    QTest::newRow("gone") << "gone"
                          << "تعذّرت قراءة المجلد «\u2066%1\u2069».\n(\u2068%2\u2069)";
    // A reading that breaks off part-way is no listing: never a part of the folder.
    QTest::newRow("reading broken off") << "broken"
                                        << "تعذّرت قراءة المجلد «\u2066%1\u2069».\n(\u2068%2\u2069)";
}

// A folder that cannot be read says so under the list, never shows as empty without a word.
void TestDialogs::saveDialogSaysWhyAFolderIsNotListed()
{
    QFETCH(QString, why);
    QFETCH(QString, band);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("closed"));
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("closed")));
    QVERIFY(TestFiles::writeFile(folder + QStringLiteral("/inside.m3u")));
    if (why == u"denied") {
#ifdef Q_OS_LINUX
        QVERIFY(korvela_slowdisk_loaded());
        qputenv("KORVELA_DENIED_FOLDERS", QFile::encodeName(folder) + "=0");
#else
        QSKIP("Folder permissions are tried on Linux");
#endif
    } else if (why == u"broken") {
#ifdef Q_OS_LINUX
        for (const char *name : {"b.m3u", "c.m3u", "d.m3u"})
            QVERIFY(TestFiles::writeFile(folder + u'/' + QString::fromUtf8(name)));
        QVERIFY(korvela_slowdisk_loaded());
        qputenv("KORVELA_FAULTS", QFile::encodeName(folder) + "=readdir:EIO:4");
#else
        QSKIP("Faults of a disk are put in on Linux");
#endif
    } else {
        QVERIFY(QDir(folder).removeRecursively());
    }
    const auto allow = qScopeGuard([] {
        qunsetenv("KORVELA_DENIED_FOLDERS");
        qunsetenv("KORVELA_FAULTS");
    });
    const auto dialog = shownDialog(folder);
    QVERIFY(dialog);
    QCOMPARE(dialog->bandText(), band.arg(QDir::toNativeSeparators(folder),
                                          qt_error_string(why == u"broken" ? EIO : ENOENT)));
    QCOMPARE(rowsOf(entriesOf(dialog.get())), QStringList());
}

// The folder shown stays in sight whatever the length of the path: the path is cut at its
// start, and the whole of it is the tip and what screen readers read.
void TestDialogs::saveDialogKeepsTheFolderShownInSight()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString deep = QStringLiteral("مجلد طويل الاسم جدا/").repeated(6) + "الأخير";
    QVERIFY(QDir(root.path()).mkpath(deep));
    const QString folder = QDir::toNativeSeparators(root.filePath(deep));
    const auto dialog = shownDialog(folder);
    QVERIFY(dialog);
    auto *lookIn = dialog->findChild<QLabel *>(QStringLiteral("lookIn"));
    QVERIFY(lookIn);
    const QString shown = QString(lookIn->text()).remove(QChar(0x2066)).remove(QChar(0x2069));
    // Cut at its start (the mark of the cut is the font's), its end whole.
    QVERIFY2(!shown.contains(QDir::toNativeSeparators(root.path())) &&
                 shown.endsWith(QDir::toNativeSeparators(QStringLiteral("جدا/الأخير"))),
             qPrintable(shown));
    QVERIFY(lookIn->fontMetrics().horizontalAdvance(lookIn->text()) <=
            lookIn->contentsRect().width());
    QCOMPARE(lookIn->toolTip(), folder);
    QCOMPARE(lookIn->accessibleName(), folder);
}

// Going into a slow folder and straight back up: the folder shown is listed, and the slow
// folder's names, when they come, are dropped.
void TestDialogs::saveDialogDropsAnOlderReading()
{
#ifdef Q_OS_LINUX
    QVERIFY(korvela_slowdisk_loaded());
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("slow")));
    QVERIFY(TestFiles::writeFile(root.filePath(QStringLiteral("slow/inner.m3u"))));
    QVERIFY(TestFiles::writeFile(root.filePath(QStringLiteral("outer.m3u"))));
    const auto dialog = shownDialog(root.path());
    QVERIFY(dialog);
    QListView *list = entriesOf(dialog.get());
    qputenv("KORVELA_SLOW_FOLDERS", QFile::encodeName(root.filePath("slow")) + "=400");
    const auto fast = qScopeGuard([] { qunsetenv("KORVELA_SLOW_FOLDERS"); });
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(dialog->folder(), QDir::cleanPath(root.filePath(QStringLiteral("slow"))));
    QTest::keyClick(list, Qt::Key_Backspace);
    QVERIFY(folderShown(*dialog));
    // Every reading begun has ended and told what it found.
    QVERIFY(DiskPool::instance()->waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(dialog->folder(), QDir::cleanPath(root.path()));
    QCOMPARE(rowsOf(list), (QStringList{"slow", "outer.m3u"}));
    QVERIFY(!dialog->isBusy());
#else
    QSKIP("The slow-disk stand-in is a Linux library");
#endif
}

// The band that says a folder is being read comes only after a moment (a folder that answers
// at once never flashes it), and stays until the names are in.
void TestDialogs::saveDialogShowsTheReadingBandAfterItsDelay()
{
#ifdef Q_OS_LINUX
    QVERIFY(korvela_slowdisk_loaded());
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("slow")));
    const auto dialog = shownDialog(root.path());
    QVERIFY(dialog);
    qputenv("KORVELA_SLOW_FOLDERS", QFile::encodeName(root.filePath("slow")) + "=1500");
    const auto fast = qScopeGuard([] { qunsetenv("KORVELA_SLOW_FOLDERS"); });
    QListView *list = entriesOf(dialog.get());
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QElapsedTimer sinceEntered;
    sinceEntered.start();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(dialog->bandText(), QString());
    QTRY_COMPARE(dialog->bandText(), QStringLiteral("جارٍ قراءة المجلد…"));
    QVERIFY2(sinceEntered.elapsed() >= 150, qPrintable(QString::number(sinceEntered.elapsed())));
    QVERIFY(dialog->isBusy());
    QVERIFY(folderShown(*dialog));
    QCOMPARE(dialog->bandText(), QString());
#else
    QSKIP("The slow-disk stand-in is a Linux library");
#endif
}

// A desktop theme's fonts change none of the dialog's controls: it takes the font of the
// window it belongs to, the main window's design font.
void TestDialogs::saveDialogTakesNoThemeFont()
{
    const QFont earlier = QApplication::font();
    Form1 form;
    const QFont designed = form.font();
    QFont theme(QStringLiteral("Noto Sans"), 18);
    theme.setItalic(true);
    QApplication::setFont(theme);
    for (const char *kind : {"QPushButton", "QAbstractItemView", "QLineEdit", "QLabel", "QComboBox",
                             "QListView", "QToolButton"})
        QApplication::setFont(theme, kind);
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(earlier);
        for (const char *kind : {"QPushButton", "QAbstractItemView", "QLineEdit", "QLabel",
                                 "QComboBox", "QListView", "QToolButton"})
            QApplication::setFont(earlier, kind);
    });
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const auto dialog = shownDialog(root.path(), &form);
    QVERIFY(dialog);
    QStringList different;
    for (const QWidget *control : dialog->findChildren<QWidget *>()) {
        if (control->font().family() != designed.family() ||
            control->font().pointSizeF() != designed.pointSizeF() || control->font().italic())
            different.append(QStringLiteral("%1 %2: %3 %4")
                                 .arg(control->metaObject()->className(), control->objectName(),
                                      control->font().family())
                                 .arg(control->font().pointSizeF()));
    }
    QVERIFY2(different.isEmpty(), qPrintable(different.join(u'\n')));
}

// A folder that never answers (a network share whose server has gone) shows the reading band,
// and the dialog keeps answering: the folder above opens, and Cancel closes it.
void TestDialogs::saveDialogAnswersWhileAFolderNeverDoes()
{
#ifdef Q_OS_LINUX
    QVERIFY(korvela_slowdisk_loaded());
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("stuck")));
    QVERIFY(TestFiles::writeFile(root.filePath(QStringLiteral("outer.m3u"))));
    const auto dialog = shownDialog(root.path());
    QVERIFY(dialog);
    QListView *list = entriesOf(dialog.get());
    qputenv("KORVELA_SLOW_FOLDERS", QFile::encodeName(root.filePath("stuck")) + "=-1");
    const auto fast = qScopeGuard([] { qunsetenv("KORVELA_SLOW_FOLDERS"); });
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(dialog->bandText(), QStringLiteral("جارٍ قراءة المجلد…"));
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    QVERIFY(folderShown(*dialog));
    QCOMPARE(rowsOf(list), (QStringList{"stuck", "outer.m3u"}));
    QCOMPARE(dialog->bandText(), QString());
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    buttons->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
#else
    QSKIP("The slow-disk stand-in is a Linux library");
#endif
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
