#include "savefiledialog.h"

#include "accessiblecontrols.h"
#include "biditext.h"
#include "diskpool.h"
#include "filepattern.h"
#include "icons.h"
#include "linebreaks.h"
#include "mounttable.h"
#include "playlistfolder.h"
#include "savename.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cerrno>

namespace {

using PlaylistFolder::Listing;

// Looks the text up in the context of Qt's own file dialog, so a loaded Qt translation supplies
// the label; without one the English text comes back.
QString qtText(const char *text)
{
    return QCoreApplication::translate("QFileDialog", text);
}

// Whether a name typed names a folder: asked off the UI thread.
bool isFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

// A place beside the list: a folder of the user's or a volume.
struct Place
{
    QString name;
    QString path;
    QStyle::StandardPixmap icon = QStyle::SP_DirIcon;
};

// The places, found off the UI thread: the user's folders are looked at (one that is not there
// is left out), the volumes only listed.
QList<Place> findPlaces()
{
    QList<Place> places;
    const QString home = QDir::homePath();
    places.append({QStringLiteral("المجلد الشخصي"), home, QStyle::SP_DirHomeIcon});
    const struct
    {
        QStandardPaths::StandardLocation location;
        const char16_t *name;
    } folders[] = {
        {QStandardPaths::MusicLocation, u"الموسيقى"},
        {QStandardPaths::DesktopLocation, u"سطح المكتب"},
        {QStandardPaths::DocumentsLocation, u"المستندات"},
    };
    for (const auto &folder : folders) {
        const QString path = QStandardPaths::writableLocation(folder.location);
        if (!path.isEmpty() && QDir::cleanPath(path) != QDir::cleanPath(home) &&
            QFileInfo(path).isDir())
            places.append({QString::fromUtf16(folder.name), path, QStyle::SP_DirIcon});
    }
#ifdef Q_OS_WIN
    for (const QFileInfo &drive : QDir::drives()) {
        const QString root = QDir::toNativeSeparators(drive.absoluteFilePath());
        places.append({root, drive.absoluteFilePath(), QStyle::SP_DriveHDIcon});
    }
#elif defined(Q_OS_LINUX)
    // The root, then the volumes the folder tree lists, from the kernel's table alone: nothing
    // asks a volume anything, so a network mount that no longer answers is listed and stops
    // nothing. The root is listed whatever the table says of it, as the tree lists it: on a live
    // system or in a container it is an overlay, which is no volume of a device.
    const QString root = QDir::rootPath();
    places.append({root, root, QStyle::SP_DriveHDIcon});
    for (const QString &volume : MountTable::shownPaths()) {
        if (volume != root)
            places.append({volume, volume, QStyle::SP_DriveHDIcon});
    }
#endif
    return places;
}

// A new folder's name that the folder does not hold yet, made there: the name, or the error.
struct MadeFolder
{
    QString name;
    int error = 0;
};

MadeFolder makeNewFolder(const QString &folder)
{
    const QString base = QStringLiteral("مجلد جديد");
    const QDir dir(folder);
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (dir.exists(name))
            continue;
        errno = 0;
        if (dir.mkdir(name))
            return {name, 0};
        if (!dir.exists(name))
            return {{}, errno != 0 ? errno : EIO};
    }
    return {{}, EEXIST};
}

int renameEntry(const QString &folder, const QString &from, const QString &to)
{
    QDir dir(folder);
    if (dir.exists(to))
        return EEXIST;
    errno = 0;
    return dir.rename(from, to) ? 0 : (errno != 0 ? errno : EIO);
}

// The system's reason, set apart in the direction of its own first letter.
QString reasonOf(int error)
{
    const QString reason = PlaylistFolder::errorText(error);
    return reason.isEmpty()
               ? QString()
               : QStringLiteral("\n(%1%2%3)").arg(QChar(0x2068), reason, QChar(0x2069));
}

QString shownPath(const QString &path)
{
    return BidiText::isolate(QDir::toNativeSeparators(path));
}

} // namespace

// The folder shown, in one line: cut at its start where it does not fit, so that the end, the
// folder itself, is always in sight. The whole path is its tool tip and what screen readers read.
class PathLabel : public QLabel
{
public:
    explicit PathLabel(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setFrameShape(QFrame::StyledPanel);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setPath(const QString &path)
    {
        m_path = QDir::toNativeSeparators(path);
        setAccessibleName(m_path);
        layOut();
    }
    QString path() const { return m_path; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        layOut();
    }

private:
    void layOut()
    {
        const int room = contentsRect().width() - 2 * margin() - fontMetrics().averageCharWidth();
        const QString shown = fontMetrics().elidedText(m_path, Qt::ElideLeft, std::max(room, 0));
        setToolTip(shown == m_path ? QString() : m_path);
        // A path reads left to right, as the system writes it, inside the right-to-left window.
        setText(BidiText::isolate(shown));
    }

    QString m_path;
};

// The rows of the list: the folders first, then the playlists of the type chosen. The folder
// just made may be renamed in place.
class FolderEntries : public QAbstractListModel
{
public:
    using Rename = std::function<void(const QString &from, const QString &to)>;

    FolderEntries(QObject *parent, Rename rename)
        : QAbstractListModel(parent), m_rename(std::move(rename))
    {}

    void setEntries(const QStringList &folders, const QStringList &files)
    {
        beginResetModel();
        m_folders = folders;
        m_files = files;
        endResetModel();
    }
    void setRenamable(const QString &folder) { m_renamable = folder; }
    QString renamable() const { return m_renamable; }
    bool isFolder(int row) const { return row < m_folders.size(); }
    QString name(int row) const
    {
        return isFolder(row) ? m_folders.value(row) : m_files.value(row - m_folders.size());
    }
    int rowOf(const QString &name) const
    {
        const qsizetype folder = m_folders.indexOf(name);
        if (folder >= 0)
            return int(folder);
        const qsizetype file = m_files.indexOf(name);
        return file >= 0 ? int(m_folders.size() + file) : -1;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_folders.size() + m_files.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::EditRole)
            return name(index.row());
        if (role == Qt::DecorationRole)
            return Icons::standard(isFolder(index.row()) ? QStyle::SP_DirIcon
                                                         : QStyle::SP_FileIcon);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QAbstractListModel::flags(index);
        if (index.isValid() && isFolder(index.row()) && !m_renamable.isEmpty() &&
            name(index.row()) == m_renamable)
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        const QString to = value.toString();
        if (to != name(index.row()))
            m_rename(name(index.row()), to);
        return true;
    }

private:
    Rename m_rename;
    QStringList m_folders;
    QStringList m_files;
    QString m_renamable;
};

// Lays each name out in its own direction inside the right-to-left list, as the main window's
// lists do: "01 intro.m3u" reads as it is written, not as "intro.m3u 01". A name cut short
// shows whole in a tool tip.
class EntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        QString text = QStyledItemDelegate::displayText(value, locale);
        if (std::any_of(text.cbegin(), text.cend(), LineBreaks::isLineBreak))
            text = LineBreaks::marked(value.toString());
        // FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE: the name's own first letter decides.
        return QChar(0x2068) + text + QChar(0x2069);
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        if (!isCut(option, index)) {
            QToolTip::hideText();
            event->ignore();
            return false;
        }
        // The tip reads right to left as the list does; the name in it in its own direction.
        QToolTip::showText(event->globalPos(),
                           QChar(0x200F) + displayText(index.data(), option.locale),
                           view->viewport(), option.rect);
        return true;
    }

    // Whether the row shows its name cut short.
    bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const QWidget *widget = row.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return row.fontMetrics.horizontalAdvance(row.text) > room.width() - 2 * margin;
    }
};

// A list that tells screen readers of its current row as it takes the focus. They settle on the
// last control told to have the focus, and Qt tells of the list after its focus-in handler, in
// which the list may make its first row current: the row is told after the list, so that the
// reader says the row (not "list with 6 items"), and the first Down goes on to the next one.
template <typename View> class RowTellingList : public View
{
public:
    using View::View;

    bool isEditing() const { return this->state() == QAbstractItemView::EditingState; }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        View::focusInEvent(event);
        if (QAccessible::isActive())
            QMetaObject::invokeMethod(
                this, [this] { tellCurrentRow(); }, Qt::QueuedConnection);
    }

private:
    void tellCurrentRow()
    {
        const QModelIndex current = this->currentIndex();
        if (!QAccessible::isActive() || !current.isValid() || !this->hasFocus())
            return;
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
};

class EntryList : public RowTellingList<QListView>
{
public:
    using RowTellingList::RowTellingList;
};

using PlacesList = RowTellingList<QListWidget>;

SaveFileDialog::SaveFileDialog(QWidget *parent, const QString &title, const QString &folder,
                               const QList<Type> &types, int typeIndex)
    : QDialog(parent), m_types(types)
{
    setWindowTitle(title);
    setLayoutDirection(Qt::RightToLeft);
    // The font its window was designed with, for every control, whatever a desktop theme sets
    // for a kind of control.
    if (parent)
        setFont(parent->window()->font());

    auto *lookInLabel = new QLabel(qtText("Look in:"), this);
    m_lookIn = new PathLabel(this);
    m_lookIn->setObjectName(QStringLiteral("lookIn"));
    lookInLabel->setBuddy(m_lookIn);
    auto *up = new QToolButton(this);
    up->setObjectName(QStringLiteral("toParentButton"));
    up->setText(qtText("Parent Directory"));
    up->setToolTip(up->text());
    up->setAccessibleName(up->text());
    up->setIcon(Icons::standard(QStyle::SP_FileDialogToParent));
    up->setAutoRaise(true);
    m_newFolder = new QToolButton(this);
    m_newFolder->setObjectName(QStringLiteral("newFolderButton"));
    m_newFolder->setText(QStringLiteral("مجلد جديد"));
    m_newFolder->setToolTip(QStringLiteral("إنشاء مجلد جديد"));
    m_newFolder->setAccessibleName(m_newFolder->toolTip());
    m_newFolder->setIcon(Icons::standard(QStyle::SP_FileDialogNewFolder));
    m_newFolder->setAutoRaise(true);

    m_places = new PlacesList(this);
    m_places->setObjectName(QStringLiteral("placesList"));
    m_places->setAccessibleName(QStringLiteral("الأماكن"));
    m_places->setUniformItemSizes(true);
    m_places->setMaximumWidth(160);
    m_places->setTextElideMode(Qt::ElideMiddle);
    m_places->installEventFilter(this);

    m_entries = new FolderEntries(
        this, [this](const QString &from, const QString &to) { renameFolder(from, to); });
    m_list = new EntryList(this);
    m_list->setObjectName(QStringLiteral("listView"));
    m_list->setAccessibleName(QStringLiteral("محتويات المجلد"));
    m_list->setModel(m_entries);
    m_list->setItemDelegate(new EntryDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_list->installEventFilter(this);
    m_busy = new QLabel(this);
    m_busy->setObjectName(QStringLiteral("readingBand"));
    m_busy->setWordWrap(true);
    m_busy->setTextFormat(Qt::PlainText);
    m_busy->hide();
    m_busyDelay = new QTimer(this);
    m_busyDelay->setSingleShot(true);
    m_busyDelay->setInterval(200);

    auto *nameLabel = new QLabel(qtText("File &name:"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("fileNameEdit"));
    AccessibleControls::makeTextBox(m_name);
    nameLabel->setBuddy(m_name);
    auto *typeLabel = new QLabel(qtText("Files of type:"), this);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("fileTypeCombo"));
    for (const Type &type : types)
        m_type->addItem(type.filter, type.filter);
    m_type->setCurrentIndex(std::clamp(typeIndex, 0, int(types.size()) - 1));
    typeLabel->setBuddy(m_type);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setDefault(true);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lookInLabel, 0, 0);
    layout->addWidget(m_lookIn, 0, 1);
    layout->addWidget(up, 0, 2);
    layout->addWidget(m_newFolder, 0, 3);
    layout->addWidget(m_places, 1, 0);
    layout->addWidget(m_list, 1, 1, 1, 3);
    layout->addWidget(m_busy, 2, 1, 1, 3);
    layout->addWidget(nameLabel, 3, 0);
    layout->addWidget(m_name, 3, 1, 1, 3);
    layout->addWidget(typeLabel, 4, 0);
    layout->addWidget(m_type, 4, 1, 1, 3);
    layout->addWidget(buttons, 5, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    setTabOrder(m_name, m_type);
    setTabOrder(m_type, buttons);
    setTabOrder(buttons, m_list);
    setTabOrder(m_list, m_places);
    setTabOrder(m_places, up);
    setTabOrder(up, m_newFolder);
    m_name->setFocus();
    resize(680, 420);

    connect(buttons, &QDialogButtonBox::accepted, this, &SaveFileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SaveFileDialog::reject);
    connect(up, &QToolButton::clicked, this, &SaveFileDialog::goUp);
    connect(m_newFolder, &QToolButton::clicked, this, &SaveFileDialog::makeFolder);
    connect(m_places, &QListWidget::itemClicked, this, &SaveFileDialog::showPlace);
    connect(m_busyDelay, &QTimer::timeout, this,
            [this] { showBand(QStringLiteral("جارٍ قراءة المجلد…")); });
    // Orca 43 finds no value in Qt 6.4's combo box (it asks for a selection interface that Qt
    // does not offer): the box describes itself by the type chosen, which Orca reads with it,
    // and a change is announced.
    m_type->setAccessibleDescription(m_type->currentData().toString());
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        m_nameFilter.clear();
        showListing();
        m_type->setAccessibleDescription(m_type->currentData().toString());
        AccessibleControls::announce(m_type, m_type->currentData().toString());
    });
    connect(m_list, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { activateRow(index.row()); });
    // As on Windows, choosing a playlist in the list puts its name in the name box; coming into
    // the list, which makes a row current without choosing it, does not.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndex index = m_list->currentIndex();
        if (index.isValid() && m_list->selectionModel()->isSelected(index) &&
            !m_entries->isFolder(index.row()))
            m_name->setText(m_entries->name(index.row()));
    });
    auto *toParent = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    connect(toParent, &QShortcut::activated, this, &SaveFileDialog::goUp);
    auto *again = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(again, &QShortcut::activated, this, [this] { showFolder(m_folder); });

    addPlaces();
    showFolder(folder.isEmpty() ? QDir::currentPath() : folder);
}

int SaveFileDialog::typeIndex() const
{
    return m_type->currentIndex();
}

QString SaveFileDialog::bandText() const
{
    return m_busy->isHidden() ? QString() : m_busy->text();
}

void SaveFileDialog::showBand(const QString &text)
{
    m_busy->setText(text);
    m_busy->show();
    AccessibleControls::announce(this, text);
}

void SaveFileDialog::addPlaces()
{
    onDisk(this, findPlaces, [this](const QList<Place> &places) {
        for (const Place &place : places) {
            auto *item = new QListWidgetItem(Icons::standard(place.icon), place.name, m_places);
            item->setData(Qt::UserRole, place.path);
            item->setToolTip(QDir::toNativeSeparators(place.path));
        }
    });
}

void SaveFileDialog::showPlace(QListWidgetItem *place)
{
    if (place)
        showFolder(place->data(Qt::UserRole).toString());
}

void SaveFileDialog::showFolder(const QString &folder)
{
    const QString shown = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (shown != m_folder) {
        m_entries->setRenamable({});
        m_editAfterReading.clear();
    }
    m_folder = shown;
    m_lookIn->setPath(m_folder);
    m_folders.clear();
    m_playlists.clear();
    showListing();
    m_busy->hide();
    m_busyDelay->start();

    QStringList extensions;
    for (const Type &type : std::as_const(m_types))
        extensions.append(type.extension);
    // A folder no longer shown gives no answer.
    m_reading.start(
        m_folder,
        [folder = m_folder, extensions] { return PlaylistFolder::read(folder, extensions); },
        [this](const Listing &listing) {
            m_busyDelay->stop();
            m_busy->hide();
            switch (listing.outcome) {
            case Listing::Outcome::Read:
                m_folders = listing.folders;
                m_playlists = listing.playlists;
                showListing();
                tellFolder();
                break;
            case Listing::Outcome::Denied:
                showBand(QStringLiteral("لا يمكن قراءة هذا المجلد"));
                break;
            case Listing::Outcome::Failed:
                showBand(QStringLiteral("تعذّرت قراءة المجلد «%1».%2")
                             .arg(shownPath(listing.folder), reasonOf(listing.error)));
                break;
            }
            emit folderShown();
        });
}

// Tells screen-reader users which folder is shown and how much it holds, as the folder's
// entries come in.
void SaveFileDialog::tellFolder()
{
    const QString name = QFileInfo(m_folder).fileName();
    AccessibleControls::announce(this, QStringLiteral("المجلد «%1»، عدد العناصر: %2")
                                           .arg(name.isEmpty() ? shownPath(m_folder) : name)
                                           .arg(m_entries->rowCount()));
}

void SaveFileDialog::goUp()
{
    // From the path alone, without asking the disk; the root is its own parent.
    const QString parent = QFileInfo(m_folder).absolutePath();
    if (parent != m_folder)
        showFolder(parent);
}

void SaveFileDialog::showListing()
{
    const QString extension = m_types.value(typeIndex()).extension;
    const FilePattern pattern(m_nameFilter);
    QStringList shown;
    for (const QString &name : std::as_const(m_playlists))
        if (name.endsWith(u'.' + extension, Qt::CaseInsensitive) &&
            (m_nameFilter.isEmpty() || pattern.matches(name)))
            shown.append(name);
    m_entries->setEntries(m_folders, shown);

    // The folder just made, with its name ready to be typed over.
    const int made = m_editAfterReading.isEmpty() ? -1 : m_entries->rowOf(m_editAfterReading);
    if (made >= 0) {
        m_entries->setRenamable(m_editAfterReading);
        m_editAfterReading.clear();
        const QModelIndex index = m_entries->index(made);
        m_list->setFocus();
        m_list->setCurrentIndex(index);
        m_list->scrollTo(index);
        m_list->edit(index);
    }
}

void SaveFileDialog::activateRow(int row)
{
    // With no current row in the list, the row arrives as -1 and nothing happens.
    if (row < 0 || row >= m_entries->rowCount())
        return;
    if (m_entries->isFolder(row)) {
        showFolder(m_folder + u'/' + m_entries->name(row));
        return;
    }
    m_name->setText(m_entries->name(row));
    accept();
}

void SaveFileDialog::makeFolder()
{
    if (m_makePending)
        return;
    m_makePending = true;
    const QString folder = m_folder;
    onDisk(
        this, [folder] { return makeNewFolder(folder); },
        [this, folder](const MadeFolder &made) {
            m_makePending = false;
            if (made.name.isEmpty()) {
                showBand(QStringLiteral("تعذّر إنشاء مجلد جديد في المجلد «%1».%2")
                             .arg(shownPath(folder), reasonOf(made.error)));
                return;
            }
            if (folder != m_folder)
                return; // the user has gone on; the folder is there when they come back
            m_editAfterReading = made.name;
            showFolder(m_folder);
        });
}

void SaveFileDialog::renameFolder(const QString &from, const QString &to)
{
    const QString name = to.trimmed();
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." ||
        name == u"..") {
        showBand(QStringLiteral("لا يصلح «%1» اسماً لمجلد.").arg(BidiText::isolate(to)));
        return;
    }
    m_makePending = true;
    const QString folder = m_folder;
    onDisk(
        this, [folder, from, name] { return renameEntry(folder, from, name); },
        [this, folder, from, name](int error) {
            m_makePending = false;
            if (error != 0) {
                showBand(
                    QStringLiteral("تعذّرت تسمية المجلد «%1» باسم «%2».%3")
                        .arg(BidiText::isolate(from), BidiText::isolate(name), reasonOf(error)));
                return;
            }
            if (folder != m_folder)
                return;
            m_entries->setRenamable(name);
            showFolder(m_folder);
            // Chosen once listed, so that Enter opens it.
            auto *once = new QObject(this);
            connect(this, &SaveFileDialog::folderShown, once, [this, once, name] {
                once->deleteLater();
                const int row = m_entries->rowOf(name);
                if (row >= 0)
                    m_list->setCurrentIndex(m_entries->index(row));
            });
        });
}

// Takes the name typed, read by the rule every save dialog's answer goes through: a folder is
// opened (or said not to exist, the name kept), a pattern filters the list of its folder, as in
// Windows' dialog, and a file name gives the file chosen, unless a folder of that name exists.
// The disk is asked off the UI thread.
void SaveFileDialog::accept()
{
    QStringList suffixes;
    for (const Type &type : std::as_const(m_types))
        suffixes.append(u'.' + type.extension);
    const SaveName name = SaveName::read(m_name->text(), m_folder, suffixes,
                                         u'.' + m_types.value(typeIndex()).extension);
    if (name.kind == SaveName::Kind::Nothing)
        return;
    if (name.kind == SaveName::Kind::Filter) {
        m_nameFilter = name.pattern;
        if (QDir::cleanPath(name.path) != m_folder)
            showFolder(name.path);
        else
            showListing();
        return;
    }
    m_checking.start(
        QString(), [path = name.path] { return isFolder(path); },
        [this, name](bool folder) {
            if (folder) {
                m_name->clear();
                showFolder(name.path);
                return;
            }
            if (name.kind == SaveName::Kind::Folder) {
                showBand(QStringLiteral("المجلد «%1» غير موجود.").arg(shownPath(name.path)));
                return;
            }
            m_selected = name.target;
            QDialog::accept();
        });
}

QString SaveFileDialog::fileName() const
{
    return m_name->text();
}

void SaveFileDialog::setFileName(const QString &name)
{
    // Selected, as Windows' dialog shows a name it comes back with: typing replaces it.
    m_name->setText(name);
    m_name->selectAll();
}

bool SaveFileDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_list && !m_list->isEditing()) {
        if (enter) {
            activateRow(m_list->currentIndex().row());
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            goUp();
            return true;
        }
    }
    if (watched == m_places && enter) {
        showPlace(m_places->currentItem());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
