#include "form1.h"

#include "accessiblecontrols.h"
#include "appsetup.h"
#include "biditext.h"
#include "commandbutton.h"
#include "diskpool.h"
#include "explorertree.h"
#include "filelistbox.h"
#include "form2.h"
#include "frame.h"
#include "label3d.h"
#include "listbox.h"
#include "messagequeue.h"
#include "messages.h"
#include "mounttable.h"
#include "ownpictures.h"
#include "playlistexport.h"
#include "savedialog.h"
#include "twips.h"
#include "vbcolor.h"
#include "windowplacement.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <tuple>

namespace {

const QString programName = QStringLiteral("Korvela");

using WindowPlacement::place;

// "MS Sans Serif" at a point size, with Arabic script: the font the window was designed with.
QFont designFont(qreal pointSize)
{
    return AppSetup::designFont(QStringLiteral("MS Sans Serif"), pointSize);
}

// The colour a control shows on its container's ground.
QColor groundOf(const QWidget *container)
{
    return container->palette().color(container->backgroundRole());
}

// A caption of the window: a shadowed label in the design font, yellow shadow. The design's
// reds read on a light ground; on a dark scheme's ground the face is made to read there.
Label3D *shadowedLabel(QWidget *parent, const QString &caption, quint32 face)
{
    auto *label = new Label3D(parent);
    label->setCaption(caption);
    label->setFont(designFont(8.25));
    const QColor ground = groundOf(parent);
    label->setFacecolor(VbColor::isDark(ground) ? VbColor::readableOn(VbColor::fixed(face), ground)
                                                : VbColor::fixed(face));
    label->setShadowcolor(VbColor::fixed(0x0000FFFF));
    return label;
}

// An option's circle is filled with the colour of boxes, as dark as the frame's ground under a
// dark scheme, where the unchecked circle vanished: there it is made to read on the ground, and
// the checked mark on it.
void makeCircleReadable(QRadioButton *option, const QColor &ground)
{
    if (!VbColor::isDark(ground))
        return;
    QPalette palette = option->palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor circle = VbColor::readableOn(palette.color(group, QPalette::Base), ground);
        palette.setColor(group, QPalette::Base, circle);
        // The mark is drawn partly see-through: black or white, whichever reads on the circle.
        palette.setColor(group, QPalette::Text,
                         VbColor::isDark(circle) ? QColor(Qt::white) : QColor(Qt::black));
    }
    option->setPalette(palette);
}

void setBackground(QWidget *widget, quint32 colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, VbColor::resolve(colour, palette));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_background(OwnPictures::pixmap(QStringLiteral(":/korvela/background.bmp")))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(programName);
    AppSetup::useDesignFont(this);
    resize(Twips::size(11535, 7170));
    // Resizable, but never maximised; and the program stays on the screen while a modal window
    // is up, whatever the window manager offers.
    WindowPlacement::keepWindowsAsDesigned(this);

    m_messages = new MessageQueue(this);
    createControls();
    setTabOrder();
    connectEvents();
    Form_Load();
}

Form1::~Form1() = default;

void Form1::createControls()
{
    // Controls as they stand in the window: name, container, place and size in twips, text.
    Label3D2 = place(shadowedLabel(this, QStringLiteral("المجلدات"), 0x000000C0),
                     QStringLiteral("Label3D2"), Twips::rect(1320, 0, 750, 300));
    Label3D3 = place(shadowedLabel(this, QStringLiteral("الملفات"), 0x000000C0),
                     QStringLiteral("Label3D3"), Twips::rect(5400, 0, 660, 300));
    Label3D4 = place(shadowedLabel(this, QStringLiteral("الملفات المطلوبة"), 0x000000C0),
                     QStringLiteral("Label3D4"), Twips::rect(9120, 0, 1245, 300));

    Frame2 = place(new Frame(this), QStringLiteral("Frame2"), Twips::rect(0, 0, 615, 255));
    Frame2->setCaption(QStringLiteral("Frame2"));
    Frame2->setBorderStyle(Frame::None);
    setBackground(Frame2, 0x80000000);

    Frame1 = place(new Frame(this), QStringLiteral("Frame1"), Twips::rect(0, 240, 3735, 5895));
    Frame1->setCaption(QStringLiteral("Frame1"));
    Frame1->setBorderStyle(Frame::None);
    setBackground(Frame1, 0x80000005);
    ET = place(new ExplorerTree(Frame1), QStringLiteral("ET"), Twips::rect(0, 0, 3735, 5895));

    File1 =
        place(new FileListBox(this), QStringLiteral("File1"), Twips::rect(3840, 240, 3855, 5880));

    List1 = place(new ListBox(this), QStringLiteral("List1"), Twips::rect(7800, 240, 3735, 5880));
    List1->setModel(m_builder.selection().displayModel());
    List1->setToolTip(QStringLiteral("الملفات المطلوب وضعها في الملف "));

    Command5 = place(new CommandButton(QStringLiteral("حول"), this), QStringLiteral("Command5"),
                     Twips::rect(120, 6360, 1695, 375));
    Command4 = place(new CommandButton(QStringLiteral("خروج"), this), QStringLiteral("Command4"),
                     Twips::rect(120, 6720, 1695, 375));

    Frame4 = place(new Frame(this), QStringLiteral("Frame4"), Twips::rect(2280, 6240, 975, 855));
    Label3D1 = place(shadowedLabel(Frame4, QStringLiteral("الملحق "), 0x000000FF),
                     QStringLiteral("Label3D1"), Twips::rect(240, 120, 675, 300));
    Text1 = place(new QLineEdit(QStringLiteral("."), Frame4), QStringLiteral("Text1"),
                  Twips::rect(120, 450, 735, 345));
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setFont(designFont(9.75));

    // The playlist text is assembled as plain bytes when it is saved: a hidden text box would
    // hold a second copy of it and not keep carriage returns exactly.
    List2 = place(new ListBox(this), QStringLiteral("List2"), Twips::rect(3480, 6120, 495, 420));
    List2->setModel(m_builder.selection().lineModel());
    List2->hide();

    Frame3 = place(new Frame(this), QStringLiteral("Frame3"), Twips::rect(6240, 6120, 2535, 975));
    Frame3->setCaption(QStringLiteral(" اختر"));
    Frame3->setLayoutDirection(Qt::RightToLeft);
    optA = place(new QRadioButton(QStringLiteral("مسار الملفات كاملاً"), Frame3),
                 QStringLiteral("optA"), Twips::rect(480, 240, 1695, 255));
    optB = place(new QRadioButton(QStringLiteral("أسماء الملفات فقط"), Frame3),
                 QStringLiteral("optB"), Twips::rect(480, 600, 1695, 255));
    // The options read left to right inside the right-to-left frame.
    optA->setLayoutDirection(Qt::LeftToRight);
    optB->setLayoutDirection(Qt::LeftToRight);
    optA->setChecked(true);
    makeCircleReadable(optA, groundOf(Frame3));
    makeCircleReadable(optB, groundOf(Frame3));
    // Tab comes into the options on the checked one, as on Windows; the arrows move between
    // them.
    for (QRadioButton *option : {optA, optB}) {
        connect(option, &QAbstractButton::toggled, option, [option](bool checked) {
            option->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        });
    }
    optB->setFocusPolicy(Qt::ClickFocus);

    Command1 = place(new CommandButton(QStringLiteral("نفذ"), this), QStringLiteral("Command1"),
                     Twips::rect(9120, 6360, 735, 735));
    Command2 = place(new CommandButton(QStringLiteral("تحديد الكل"), this),
                     QStringLiteral("Command2"), Twips::rect(9840, 6360, 1575, 375));
    Command3 = place(new CommandButton(QStringLiteral("حذف الكل"), this),
                     QStringLiteral("Command3"), Twips::rect(9840, 6720, 1575, 375));

    Coco = new SaveDialog(this);
    Coco->setObjectName(QStringLiteral("Coco"));
    // The design's type first and chosen, then the same lines in UTF-8, then both as portable
    // playlists.
    QList<SaveDialog::FileType> types;
    for (const PlaylistType type : PlaylistTypes::all)
        types.append({PlaylistTypes::description(type), PlaylistTypes::suffix(type).sliced(1)});
    Coco->setFileTypes(types);

    // A screen reader names the lists and the box after the captions above them.
    ET->setAccessibleName(Label3D2->caption());
    File1->setAccessibleName(Label3D3->caption());
    List1->setAccessibleName(Label3D4->caption());
    // The box is named once, by its caption: its frame, which shows no caption, is a plain
    // pane. What its first text means is said after the name.
    Text1->setAccessibleName(Label3D1->caption().trimmed());
    Text1->setAccessibleDescription(QStringLiteral(". تعني كل الملفات"));
    AccessibleControls::makeTextBox(Text1);

    // The folder tree has the focus when the window opens.
    ET->setFocus();
}

void Form1::setTabOrder()
{
    const QWidget *order[] = {ET,       File1,    Command1, List1, Command2, Command3,
                              Command4, Command5, optB,     optA,  Text1};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget *>(order[i - 1]), const_cast<QWidget *>(order[i]));
}

void Form1::connectEvents()
{
    connect(ET, &ExplorerTree::OnDirChanged, this, &Form1::ET_OnDirChanged);
    connect(ET, &ExplorerTree::volumeRemoved, this, &Form1::ET_VolumeRemoved);
    connect(Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    connect(File1, &ListBox::DblClick, this, &Form1::File1_DblClick);
    connect(List1, &ListBox::DblClick, this, &Form1::List1_DblClick);
    connect(optA, &QRadioButton::clicked, this, &Form1::optA_Click);
    connect(optB, &QRadioButton::clicked, this, &Form1::optB_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(File1, &FileListBox::FilesLeftOut, this, &Form1::File1_FilesLeftOut);
    connect(File1, &FileListBox::Listed, this, &Form1::File1_Listed);

    // How many files the extension lets through is told once typing has paused, of the
    // listing then asked for.
    m_patternSettled = new QTimer(this);
    m_patternSettled->setSingleShot(true);
    m_patternSettled->setInterval(500);
    connect(m_patternSettled, &QTimer::timeout, this, [this] {
        File1->whenListed(this, [this] {
            if (!m_countTold)
                announceCount();
        });
    });
}

void Form1::paintEvent(QPaintEvent *)
{
    // The background picture, unscaled, at the top-left corner.
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void Form1::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        WindowPlacement::centreOnScreen(this, screen());
        // What the first folder's listing leaves out is told over the window, once it stands.
        // A listing still being read tells it when it is in; one taken in already told it to
        // a window not yet shown.
        if (m_leftOutUnshown)
            tellFilesLeftOut(File1->isTruncated(), File1->unreadableCount() > 0);
    }
    QWidget::showEvent(event);
}

void Form1::tell(const Outcome &outcome)
{
    if (outcome.message.isEmpty())
        return;
    m_messages->post(programName, outcome.message,
                     outcome.status == Outcome::Status::Failed ? QMessageBox::Critical
                                                               : QMessageBox::Warning);
}

void Form1::tellFilesLeftOut(bool cut, bool unreadable)
{
    if (!cut && !unreadable)
        return;
    const QString folder = BidiText::isolate(File1->Path());
    // The counts are of the files that the extension lets through.
    const QString files = File1->Pattern() == QLatin1StringView("*.*")
                              ? QStringLiteral("ملفات")
                              : QStringLiteral("ملفات مطابقة للملحق");
    QStringList sentences;
    if (cut) {
        sentences.append(QStringLiteral("في المجلد «%1» %2 أكثر مما تتسع له قائمة الملفات: عددها "
                                        "%3، ولا يظهر منها إلا أول %4 بترتيب الأسماء، ولا يضيف "
                                        "«تحديد الكل» غيرها.")
                             .arg(folder, files, QString::number(File1->matchingCount()),
                                  QString::number(File1->ListCount())));
    }
    if (unreadable) {
        sentences.append(QStringLiteral("في المجلد «%1» %2 لا يمكن عرضها، لأن أسماءها ليست نصاً "
                                        "صالحاً بترميز النظام: عددها %3.")
                             .arg(folder, files, QString::number(File1->unreadableCount())));
    }
    m_messages->post(programName, sentences.join(u'\n'), QMessageBox::Information);
}

void Form1::announceChosen(int before)
{
    const int now = List1->ListCount();
    const QString total = QString::number(now);
    QString text;
    if (now == before + 1)
        text = QStringLiteral("أضيف ملف واحد، ومجموع الملفات المطلوبة %1").arg(total);
    else if (now > before)
        text = QStringLiteral("أضيفت الملفات: %1، ومجموع الملفات المطلوبة %2")
                   .arg(QString::number(now - before), total);
    else if (now == before - 1)
        text = QStringLiteral("حُذف ملف واحد، ومجموع الملفات المطلوبة %1").arg(total);
    AccessibleControls::announce(this, text);
}

void Form1::announceCount()
{
    m_countTold = true;
    AccessibleControls::announce(
        this, QStringLiteral("عدد الملفات في المجلد: %1").arg(File1->ListCount()));
}

void Form1::Form_Load()
{
    m_builder.setPathMode(true);
}

void Form1::openStartFolder()
{
    // The file list reads the working folder from the start; the program's own folder is left
    // for the one that AppSetup::startFolder() finds, which may wait for the disk.
    if (!AppSetup::startsInOwnFolder()) {
        ET->revealPath(File1->Path());
        return;
    }
    File1->awaitPath();
    onDisk(this, &AppSetup::startFolder, [this](const QString &folder) {
        File1->setPath(folder);
        ET->revealPath(folder);
    });
}

void Form1::ET_OnDirChanged()
{
    // The list reads the folder in the background; File1_Listed follows when it is in.
    m_folderAsked = true;
    File1->setPath(ET->Path());
    if (!File1->isReading()) // not a folder path at all: nothing to wait for
        File1_Listed(false);
}

void Form1::File1_Listed(bool shown)
{
    if (shown)
        m_toldGone.clear();
    // A folder that cannot be shown leaves the file list as it was; the tree's highlight then
    // goes back to the folder that the list shows. A screen reader is told how many files a
    // folder shown holds, or that it could not be read (a reading that failed part-way is told
    // by the list's band).
    if (std::exchange(m_folderAsked, false)) {
        if (shown)
            announceCount();
        else if (File1->readError().isEmpty())
            AccessibleControls::announce(this, QStringLiteral("لا يمكن قراءة هذا المجلد"));
        ET->selectPath(File1->Path());
    }
}

void Form1::ET_VolumeRemoved(const QString &path)
{
    // The files shown are no longer there: the list leaves for the folder the volume was
    // mounted in (the user's own for a drive), and the user is told why.
    const QString shown = QDir::cleanPath(QDir::fromNativeSeparators(File1->folderAsked()));
    const QString volume = QDir::cleanPath(QDir::fromNativeSeparators(path));
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity caseRule = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity caseRule = Qt::CaseSensitive;
#endif
    const QString inside = volume.endsWith(u'/') ? volume : volume + u'/';
    if (shown.compare(volume, caseRule) != 0 && !shown.startsWith(inside, caseRule))
        return;
    m_messages->post(
        programName,
        QStringLiteral("أُزيل القرص «%1»، فلم تعد ملفات المجلد «%2» متاحة.")
            .arg(BidiText::isolate(path), BidiText::isolate(QDir::toNativeSeparators(shown))),
        QMessageBox::Information);
    const QFileInfo place(volume);
    File1->setPath(place.isRoot() ? QDir::homePath() : place.path());
}

void Form1::Text1_Change()
{
    if (Text1->text().isEmpty()) {
        Text1->setText(QStringLiteral(".")); // runs this handler again, nested
        // The caret goes to the start, as in a Windows text box whose text is set: what is typed
        // next stands before the "." ("mp3." gives "*.mp3.", which the pattern reads as "*.mp3").
        Text1->setCursorPosition(0);
    }
    File1->setPattern(QStringLiteral("*.") + Text1->text());
    if (Text1->text() == QLatin1StringView("."))
        File1->setPattern(QStringLiteral("*.*"));
    m_countTold = false;
    m_patternSettled->start();
}

void Form1::File1_DblClick()
{
    // The rows shown are those of the folder shown, also while it is read again; the file is
    // added once whatever was asked for before it has been.
    const QString name = File1->FileName();
    if (name.isEmpty()) {
        emit filesChosen();
        return;
    }
    const std::shared_ptr<Step> step = addStep(Step::Kind::Choose);
    step->folder = File1->Path();
    step->names = QStringList{name};
    check(step);
}

std::shared_ptr<Form1::Step> Form1::addStep(Step::Kind kind, bool all)
{
    auto step = std::make_shared<Step>();
    step->kind = kind;
    step->all = all;
    step->fullPath = m_builder.pathMode();
    m_steps.push_back(step);
    return step;
}

void Form1::check(const std::shared_ptr<Step> &step)
{
    // The files are looked at off the UI thread, several steps' side by side; each step is
    // carried out in its turn, once its look is over.
    File1->checkPresent(this, step->names, [this, step](const FileListBox::Absence &absence) {
        step->absence = absence;
        if (!step->all || absence.folderGone) {
            advance();
            return;
        }
        // Select all's names are sorted for the chosen files' list off the UI thread too.
        using Sorted = std::pair<QStringList, std::vector<qsizetype>>;
        auto *sorting = new QFutureWatcher<Sorted>(this);
        connect(sorting, &QFutureWatcherBase::finished, this, [this, step, sorting] {
            sorting->deleteLater();
            // Taken, not copied: the future would hold the order until the watcher is gone.
            std::tie(step->names, step->order) = sorting->future().takeResult();
            advance();
        });
        sorting->setFuture(QtConcurrent::run(
            [names = step->names, absent = absence.names, locale = m_builder.selection().locale()] {
                QStringList present = names;
                if (!absent.isEmpty()) {
                    const QSet<QString> gone(absent.cbegin(), absent.cend());
                    present.removeIf([&](const QString &name) { return gone.contains(name); });
                }
                std::vector<qsizetype> order = Selection::nameOrder(present, locale);
                return Sorted{std::move(present), std::move(order)};
            }));
    });
}

void Form1::drop(const std::shared_ptr<Step> &step, FileListBox::Drop why)
{
    step->dropped = true;
    // An export asked for after it waited for its files: it would save a playlist without them.
    bool exportDropped = false;
    const auto at = std::find(m_steps.begin(), m_steps.end(), step);
    for (auto later = at; later != m_steps.end(); ++later) {
        if ((*later)->kind == Step::Kind::Execute && !(*later)->dropped) {
            (*later)->dropped = true;
            exportDropped = true;
        }
    }
    const QString reason = why == FileListBox::Drop::FolderLeft
                               ? QStringLiteral("انتقلت إلى مجلد آخر")
                               : QStringLiteral("تعذّرت قراءة المجلد");
    File1->showNotice((exportDropped ? QStringLiteral("أُلغي تحديد الكل والحفظ الذي بعده: %1")
                                     : QStringLiteral("أُلغي تحديد الكل: %1"))
                          .arg(reason));
    advance();
}

void Form1::advance()
{
    while (!m_steps.empty()) {
        const std::shared_ptr<Step> next = m_steps.front();
        const bool looked =
            next->absence && (!next->all || next->absence->folderGone || next->order);
        if (next->kind == Step::Kind::Choose && !looked && !next->dropped)
            return;
        m_steps.pop_front();
        if (next->kind == Step::Kind::Execute) {
            if (next->dropped)
                emit exportFinished();
            else
                exportPlaylist();
        } else if (next->kind == Step::Kind::Clear) {
            clearAll();
        } else if (next->dropped) {
            emit filesChosen();
        } else {
            addChoice(*next);
        }
    }
}

void Form1::addChoice(const Step &choice)
{
    const FileListBox::Absence &absence = *choice.absence;
    const int before = List1->ListCount();
    const QString folder = BidiText::isolate(choice.folder);
    if (absence.folderGone) {
        // Said once for the folder, however often its files are chosen.
        if (m_toldGone != choice.folder) {
            m_toldGone = choice.folder;
            m_messages->post(
                programName,
                QStringLiteral("المجلد «%1» لم يعد موجوداً، فلم يُضف منه شيء.").arg(folder),
                QMessageBox::Warning);
        }
        emit filesChosen();
        return;
    }

    QStringList present = choice.names;
    if (!absence.names.isEmpty()) {
        const QSet<QString> absent(absence.names.cbegin(), absence.names.cend());
        present.removeIf([&](const QString &name) { return absent.contains(name); });
    }
    QStringList sentences;
    qsizetype gone = 0;
    for (const QString &name : absence.names) {
        // A name whose bytes are not text reaches the list with stand-in characters: written
        // out, it would name a file that does not exist.
        if (name.contains(QChar::ReplacementCharacter)) {
            sentences.append(QStringLiteral("لم يُضف الملف «%1»: اسمه ليس نصاً صالحاً بترميز "
                                            "النظام، فلو كُتب لدلّ على ملف آخر.")
                                 .arg(BidiText::isolate(name)));
        } else if (!choice.all) {
            sentences.append(QStringLiteral("لم يُضف الملف «%1»: لم يعد موجوداً في المجلد «%2».")
                                 .arg(BidiText::isolate(name), folder));
        } else {
            ++gone;
        }
    }
    if (gone > 0) {
        sentences.prepend(QStringLiteral("لم تُضف ملفات لم تعد موجودة في المجلد «%1»: عددها %2.")
                              .arg(folder, QString::number(gone)));
    }

    // Each file's line takes the path mode in force when it was chosen.
    const bool pathMode = m_builder.pathMode();
    m_builder.setPathMode(choice.fullPath);
    Outcome outcome = Outcome::done();
    if (choice.all)
        outcome =
            m_builder.addAllFiles(choice.folder, present, choice.order ? &*choice.order : nullptr);
    else if (!present.isEmpty())
        outcome = m_builder.addChosenFile(choice.folder, present.constFirst());
    m_builder.setPathMode(pathMode);
    if (!outcome.message.isEmpty())
        sentences.prepend(outcome.message);
    if (!sentences.isEmpty()) {
        m_messages->post(programName, sentences.join(u'\n'),
                         outcome.status == Outcome::Status::Failed ? QMessageBox::Critical
                                                                   : QMessageBox::Warning);
    }
    announceChosen(before);
    emit filesChosen();
}

void Form1::List1_DblClick()
{
    const int before = List1->ListCount();
    m_builder.removeEntry(List1->ListIndex());
    announceChosen(before);
}

void Form1::optA_Click()
{
    m_builder.setPathMode(true);
}

void Form1::optB_Click()
{
    m_builder.setPathMode(false);
}

void Form1::offerUtf8Playlist(const EncodedPlaylist &playlist, std::function<void(bool)> answered)
{
    const Outcome &refused = playlist.outcome(PlaylistType::M3u);
    // Offered only when a UTF-8 playlist can hold every line.
    if (refused.status != Outcome::Status::Refused || !playlist.outcome(PlaylistType::M3u8).ok()) {
        tell(refused);
        answered(false);
        return;
    }
    const QString question =
        QStringLiteral("\nهل تريد حفظها بدلاً من ذلك بالنوع «%1»، الذي يكتب كل الحروف؟")
            .arg(PlaylistTypes::shownName(PlaylistType::M3u8));
    m_messages->ask(programName, refused.message + question, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No, QMessageBox::Warning,
                    [answered = std::move(answered)](QMessageBox::StandardButton answer) {
                        answered(answer == QMessageBox::Yes);
                    });
}

void Form1::Command1_Click()
{
    // The playlist holds the files chosen before, once they are added; the names of no folder
    // are waited for otherwise.
    addStep(Step::Kind::Execute);
    advance();
}

void Form1::exportPlaylist()
{
    // While one export runs, Execute starts no other.
    if (m_exporting)
        return;

    // Lines that the code page cannot write are reported before a name is asked for, and the
    // dialog then opens on the UTF-8 type if the user wants it.
    const EncodedPlaylist playlist(m_builder.selection(), m_encoding);
    m_exporting = true;
    if (!playlist.outcome(PlaylistType::M3u).ok()) {
        offerUtf8Playlist(playlist, [this, playlist](bool yes) {
            if (yes)
                openDialog(playlist, PlaylistType::M3u8);
            else
                endExport(QStringLiteral("لم تُحفظ قائمة التشغيل."));
        });
        return;
    }
    openDialog(playlist, PlaylistType::M3u);
}

void Form1::openDialog(const EncodedPlaylist &playlist, PlaylistType type)
{
    // Every look at the disk, the dialog's start folder, whether the file is there and the
    // writing, runs off the UI thread; the steps follow one another from the event loop.
    // The dialog opens on the folder of the last save of this run, or else on the folder asked
    // for last (it does not wait for one that does not answer).
    Coco->setInitialDir(m_lastSaveFolder.isEmpty() ? File1->folderAsked() : m_lastSaveFolder);
    Coco->setTypeIndex(int(type));
    Coco->prepare([this, playlist] { askTarget(playlist); });
}

void Form1::askTarget(const EncodedPlaylist &playlist)
{
    if (!Coco->ShowSave()) {
        endExport(QStringLiteral("أُلغي حفظ قائمة التشغيل."));
        return;
    }
    // The dialog comes back, where the user left it, after what is told.
    const auto askAgain = [this, playlist](const QString &message) {
        if (message.isEmpty()) {
            QMetaObject::invokeMethod(
                this, [this, playlist] { askTarget(playlist); }, Qt::QueuedConnection);
            return;
        }
        m_messages->ask(programName, message, QMessageBox::Ok, QMessageBox::Ok,
                        QMessageBox::Warning,
                        [this, playlist](QMessageBox::StandardButton) { askTarget(playlist); });
    };
    const SaveName chosen = Coco->chosen();
    switch (chosen.kind) {
    case SaveName::Kind::Nothing:
        askAgain({});
        return;
    case SaveName::Kind::Filter:
        // Only a dialog that does not filter by it gives a pattern back.
        askAgain(QStringLiteral("«%1» ليس اسم ملف: لا يكون في اسم الملف «*» ولا «?».")
                     .arg(BidiText::isolate(chosen.pattern)));
        return;
    case SaveName::Kind::Folder:
    case SaveName::Kind::File:
        break;
    }

    // A name typed that names a folder opens it; so does a name ending in a separator, which
    // is said not to exist when it does not.
    showSaving(true);
    onDisk(
        this,
        [chosen] {
            return SaveLook{QFileInfo(chosen.path).isDir(), lookAt(chosen.target)};
        },
        [this, playlist, chosen, askAgain](const SaveLook &look) {
            showSaving(false);
            if (look.folder) {
                Coco->openFolder(chosen.path);
                askAgain({});
                return;
            }
            if (chosen.kind == SaveName::Kind::Folder) {
                askAgain(QStringLiteral("المجلد «%1» غير موجود.")
                             .arg(BidiText::isolate(QDir::toNativeSeparators(chosen.path))));
                return;
            }
            QString target = QDir::toNativeSeparators(chosen.target);
            // The name's suffix decides the type.
            PlaylistType type =
                PlaylistTypes::withSuffix(PlaylistType(Coco->typeIndex()), chosen.suffix);
            if (!playlist.outcome(type).ok()) {
                const PlaylistType encoding = PlaylistTypes::encodingOf(type);
                if (encoding == PlaylistType::M3u && playlist.outcome(PlaylistType::M3u8).ok()) {
                    // A name with the other suffix mends it: offered, or the dialog comes back.
                    target.chop(chosen.suffix.size());
                    target += PlaylistTypes::suffix(PlaylistType::M3u8);
                    const PlaylistType utf8 = PlaylistTypes::withSuffix(type, u".m3u8");
                    offerUtf8Playlist(playlist, [this, playlist, target, utf8, askAgain](bool yes) {
                        if (!yes) {
                            askAgain({});
                            return;
                        }
                        Coco->setTypeIndex(int(utf8));
                        write(playlist, target, utf8, std::nullopt);
                    });
                    return;
                }
                if (encoding == PlaylistType::M3u8 && playlist.outcome(PlaylistType::M3u).ok()) {
                    askAgain(playlist.outcome(type).message);
                    return;
                }
                tell(playlist.outcome(type));
                endExport(QStringLiteral("لم تُحفظ قائمة التشغيل."));
                return;
            }
            write(playlist, target, type, look.target);
        });
}

Form1::TargetLook Form1::lookAt(const QString &target)
{
    TargetLook look;
    look.exists = !target.isEmpty() && QFileInfo::exists(target) && !QFileInfo(target).isDir();
#ifdef Q_OS_LINUX
    // For a portable playlist: which volume each path lies on, from the table of mounts alone.
    for (const MountTable::Volume &volume : MountTable::parse(MountTable::read()))
        look.mounts.append(volume.path);
#endif
    return look;
}

void Form1::write(const EncodedPlaylist &playlist, const QString &target, PlaylistType type,
                  std::optional<TargetLook> look)
{
    if (!look) {
        // The name changed since the look: the file is looked at again.
        showSaving(true);
        onDisk(
            this, [target] { return lookAt(target); },
            [this, playlist, target, type](const TargetLook &there) {
                showSaving(false);
                write(playlist, target, type, there);
            });
        return;
    }
    if (!look->exists) {
        writeNow(playlist, target, type, *look);
        return;
    }
    m_messages->ask(programName,
                    QStringLiteral("الملف «%1» موجود. هل تريد استبداله بقائمة التشغيل الجديدة؟")
                        .arg(BidiText::isolate(target)),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Question,
                    [this, playlist, target, type, look](QMessageBox::StandardButton answer) {
                        if (answer == QMessageBox::Yes)
                            writeNow(playlist, target, type, *look);
                        else
                            askTarget(playlist); // another name, in the dialog as it was left
                    });
}

void Form1::writeNow(const EncodedPlaylist &playlist, const QString &target, PlaylistType type,
                     const TargetLook &look)
{
    QByteArray bytes = playlist.bytes(type);
    int keptFull = 0;
    if (PlaylistTypes::isPortable(type)) {
        const QString folder = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
        const Outcome encoded = playlist.portable(type, folder, look.mounts, &bytes, &keptFull);
        if (!encoded.ok()) {
            tell(encoded);
            endExport(QStringLiteral("لم تُحفظ قائمة التشغيل."));
            return;
        }
    }
    const bool replacing = look.exists;
    showSaving(true);
    onDisk(
        this, [bytes, target] { return PlaylistExport::write(bytes, target); },
        [this, playlist, target, replacing, keptFull](const Outcome &written) {
            showSaving(false);
            const QString shown = BidiText::isolate(target);
            if (written.status == Outcome::Status::Failed) {
                File1->Refresh();
                if (written.elsewhereMends) {
                    // Another name or folder may do: the dialog comes back after the message.
                    m_messages->ask(
                        programName, written.message, QMessageBox::Ok, QMessageBox::Ok,
                        QMessageBox::Critical,
                        [this, playlist](QMessageBox::StandardButton) { askTarget(playlist); });
                    announceSave(QStringLiteral("لم تُحفظ قائمة التشغيل في «%1».").arg(shown));
                    return;
                }
                tell(written);
                endExport(QStringLiteral("لم تُحفظ قائمة التشغيل في «%1».").arg(shown));
                return;
            }
            tell(written);
            m_lastSaveFolder = QFileInfo(target).absolutePath();
            File1->Refresh();
            QString saved = replacing ? QStringLiteral("حُفظت قائمة التشغيل في «%1» مكان الملف الذي "
                                                       "كان بهذا الاسم.")
                                            .arg(shown)
                                      : QStringLiteral("حُفظت قائمة التشغيل في «%1».").arg(shown);
            if (keptFull > 0) {
                // Those lines break when the folder is copied elsewhere: the user is told.
                saved += u' ' + keptFullSentence(keptFull);
                m_messages->post(programName, saved, QMessageBox::Information);
            }
            endExport(saved);
        });
}

QString Form1::keptFullSentence(int count)
{
    if (count == 1)
        return QStringLiteral("بقي سطر واحد بمساره الكامل لأن ملفه على قرص آخر.");
    if (count == 2)
        return QStringLiteral("بقي سطران بمساريهما الكاملين لأن ملفيهما على قرص آخر.");
    if (count <= 10)
        return QStringLiteral("بقيت %1 أسطر بمساراتها الكاملة لأن ملفاتها على قرص آخر.").arg(count);
    return QStringLiteral("بقي %1 سطراً بمساراتها الكاملة لأن ملفاتها على قرص آخر.").arg(count);
}

void Form1::endExport(const QString &announcement)
{
    m_exporting = false;
    announceSave(announcement);
    emit exportFinished();
}

void Form1::announceSave(const QString &text)
{
    AccessibleControls::announce(this, text);
    emit saveAnnounced(text);
}

void Form1::showSaving(bool saving)
{
    // The window goes on painting and answering, and can be left: the playlist on disk is then
    // the earlier one, since the new one replaces it only once it is complete.
    if (saving)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    Command1->setAccessibleDescription(saving ? QStringLiteral("جارٍ حفظ قائمة التشغيل…")
                                              : QString());
}

void Form1::Command2_Click()
{
    // The names of the folder asked for last, once they are in; the list's own names, shared
    // rather than copied. Dropped when the user leaves that folder first.
    const std::shared_ptr<Step> step = addStep(Step::Kind::Choose, true);
    File1->whenListed(
        this,
        [this, step] {
            step->folder = File1->Path();
            step->names = File1->names();
            check(step);
        },
        [this, step](FileListBox::Drop why) { drop(step, why); });
}

void Form1::Command3_Click()
{
    // After the files chosen before it, if they are still being looked at.
    addStep(Step::Kind::Clear);
    advance();
}

void Form1::clearAll()
{
    m_builder.clearAll();
    AccessibleControls::announce(this, QStringLiteral("حُذفت الملفات المطلوبة كلها"));
}

void Form1::Command4_Click()
{
    // Asked from the event loop in its turn, not inside the click's own mouse or key event.
    m_messages->ask(programName, QStringLiteral("هل تريد حقا الخروج من البرنامج"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Information,
                    [this](QMessageBox::StandardButton answer) {
                        if (answer == QMessageBox::Yes)
                            close();
                    });
}

void Form1::Command5_Click()
{
    Form2 form2(this);
    form2.exec();
}

void Form1::File1_FilesLeftOut(bool cut, bool unreadable)
{
    // Before the window is shown nothing is told: its first showing tells what is left out then.
    if (m_placed)
        tellFilesLeftOut(cut, unreadable);
    else
        m_leftOutUnshown = true;
}
