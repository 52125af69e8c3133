#include "savefiledialog.h"

#include "biditext.h"
#include "diskpool.h"
#include "icons.h"
#include "namecollator.h"
#include "savename.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// What a folder holds that the dialog shows, read off the UI thread.
struct Listing
{
    QString folder;
    bool read = false;
    QStringList folders;
    QStringList playlists; // files of any of the extensions
};

Listing readFolder(const QString &folder, const QStringList &extensions)
{
    Listing listing;
    listing.folder = folder;
    const QDir dir(folder);
    if (!dir.exists())
        return listing;
    QDirIterator entries(folder, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        if (entry.isDir())
            listing.folders.append(entry.fileName());
        else if (extensions.contains(entry.suffix(), Qt::CaseInsensitive))
            listing.playlists.append(entry.fileName());
    }
    const QCollator collator = nameCollator(true);
    std::sort(listing.folders.begin(), listing.folders.end(), nameOrder(collator));
    std::sort(listing.playlists.begin(), listing.playlists.end(), nameOrder(collator));
    listing.read = true;
    return listing;
}

// Whether a name typed names a folder: asked off the UI thread.
bool isFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

QString qtText(const char *text)
{
    return QCoreApplication::translate("QFileDialog", text);
}

} // namespace

// The rows of the list: the folders first, then the playlists of the type chosen.
class FolderEntries : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setEntries(const QStringList &folders, const QStringList &files)
    {
        beginResetModel();
        m_folders = folders;
        m_files = files;
        endResetModel();
    }
    bool isFolder(int row) const { return row < m_folders.size(); }
    QString name(int row) const
    {
        return isFolder(row) ? m_folders.value(row) : m_files.value(row - m_folders.size());
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_folders.size() + m_files.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return name(index.row());
        if (role == Qt::DecorationRole)
            return Icons::standard(isFolder(index.row()) ? QStyle::SP_DirIcon
                                                         : QStyle::SP_FileIcon);
        return {};
    }

private:
    QStringList m_folders;
    QStringList m_files;
};

SaveFileDialog::SaveFileDialog(QWidget *parent, const QString &title, const QString &folder,
                               const QList<Type> &types, int typeIndex)
    : QDialog(parent), m_types(types)
{
    setWindowTitle(title);
    setLayoutDirection(Qt::RightToLeft);

    auto *lookInLabel = new QLabel(qtText("Look in:"), this);
    m_lookIn = new QLineEdit(this);
    m_lookIn->setObjectName(QStringLiteral("lookIn"));
    m_lookIn->setReadOnly(true);
    lookInLabel->setBuddy(m_lookIn);
    auto *up = new QToolButton(this);
    up->setObjectName(QStringLiteral("toParentButton"));
    up->setText(qtText("Parent Directory"));
    up->setToolTip(up->text());
    up->setAccessibleName(up->text());
    up->setIcon(Icons::standard(QStyle::SP_FileDialogToParent));
    up->setAutoRaise(true);

    m_entries = new FolderEntries(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("listView"));
    m_list->setModel(m_entries);
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->installEventFilter(this);
    m_busy = new QLabel(this);
    m_busy->hide();
    m_busyDelay = new QTimer(this);
    m_busyDelay->setSingleShot(true);
    m_busyDelay->setInterval(200);

    auto *nameLabel = new QLabel(qtText("File &name:"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("fileNameEdit"));
    nameLabel->setBuddy(m_name);
    auto *typeLabel = new QLabel(qtText("Files of type:"), this);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("fileTypeCombo"));
    for (const Type &type : types)
        m_type->addItem(type.filter);
    m_type->setCurrentIndex(std::clamp(typeIndex, 0, int(types.size()) - 1));
    typeLabel->setBuddy(m_type);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setDefault(true);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lookInLabel, 0, 0);
    layout->addWidget(m_lookIn, 0, 1);
    layout->addWidget(up, 0, 2);
    layout->addWidget(m_list, 1, 0, 1, 3);
    layout->addWidget(m_busy, 2, 0, 1, 3);
    layout->addWidget(nameLabel, 3, 0);
    layout->addWidget(m_name, 3, 1, 1, 2);
    layout->addWidget(typeLabel, 4, 0);
    layout->addWidget(m_type, 4, 1, 1, 2);
    layout->addWidget(buttons, 5, 0, 1, 3);
    setTabOrder(m_name, m_type);
    setTabOrder(m_type, buttons);
    setTabOrder(buttons, m_list);
    setTabOrder(m_list, m_lookIn);
    setTabOrder(m_lookIn, up);
    m_name->setFocus();
    resize(560, 400);

    connect(buttons, &QDialogButtonBox::accepted, this, &SaveFileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SaveFileDialog::reject);
    connect(up, &QToolButton::clicked, this, &SaveFileDialog::goUp);
    connect(m_busyDelay, &QTimer::timeout, m_busy, &QWidget::show);
    connect(m_type, &QComboBox::currentIndexChanged, this, &SaveFileDialog::showListing);
    connect(m_list, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { activateRow(index.row()); });
    // As on Windows, choosing a playlist in the list puts its name in the name box.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) {
                if (index.isValid() && !m_entries->isFolder(index.row()))
                    m_name->setText(m_entries->name(index.row()));
            });
    auto *toParent = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    connect(toParent, &QShortcut::activated, this, &SaveFileDialog::goUp);
    auto *again = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(again, &QShortcut::activated, this, [this] { showFolder(m_folder); });

    showFolder(folder.isEmpty() ? QDir::currentPath() : folder);
}

int SaveFileDialog::typeIndex() const
{
    return m_type->currentIndex();
}

void SaveFileDialog::showFolder(const QString &folder)
{
    m_folder = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    m_lookIn->setText(QDir::toNativeSeparators(m_folder));
    m_folders.clear();
    m_playlists.clear();
    showListing();
    m_busy->setText(QStringLiteral("جارٍ قراءة المجلد…"));
    m_busy->hide();
    m_busyDelay->start();

    QStringList extensions;
    for (const Type &type : std::as_const(m_types))
        extensions.append(type.extension);
    const int reading = ++m_reading;
    m_readPending = true;
    onDisk(
        this, [folder = m_folder, extensions] { return readFolder(folder, extensions); },
        [this, reading](const Listing &listing) {
            if (reading != m_reading)
                return; // a folder no longer shown
            m_readPending = false;
            m_busyDelay->stop();
            if (!listing.read) {
                m_busy->setText(QStringLiteral("تعذّرت قراءة المجلد «%1».")
                                    .arg(QDir::toNativeSeparators(listing.folder)));
                m_busy->show();
                return;
            }
            m_busy->hide();
            m_folders = listing.folders;
            m_playlists = listing.playlists;
            showListing();
        });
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
    QStringList shown;
    for (const QString &name : std::as_const(m_playlists))
        if (name.endsWith(u'.' + extension, Qt::CaseInsensitive))
            shown.append(name);
    m_entries->setEntries(m_folders, shown);
}

void SaveFileDialog::activateRow(int row)
{
    if (row < 0 || row >= m_entries->rowCount())
        return;
    if (m_entries->isFolder(row)) {
        showFolder(m_folder + u'/' + m_entries->name(row));
        return;
    }
    m_name->setText(m_entries->name(row));
    accept();
}

// Takes the name typed, read by the rule every save dialog's answer goes through: a folder is
// opened (or said not to exist, the name kept), a pattern is left for the list, and a file name
// gives the file chosen, unless a folder of that name exists. The disk is asked off the UI thread.
void SaveFileDialog::accept()
{
    QStringList suffixes;
    for (const Type &type : std::as_const(m_types))
        suffixes.append(u'.' + type.extension);
    const SaveName name = SaveName::read(m_name->text(), m_folder, suffixes,
                                         u'.' + m_types.value(typeIndex()).extension);
    if (name.kind == SaveName::Kind::Nothing || name.kind == SaveName::Kind::Filter)
        return;
    const int checking = ++m_checking;
    m_checkPending = true;
    onDisk(
        this, [path = name.path] { return isFolder(path); },
        [this, checking, name](bool folder) {
            if (checking != m_checking)
                return;
            m_checkPending = false;
            if (folder) {
                m_name->clear();
                showFolder(name.path);
                return;
            }
            if (name.kind == SaveName::Kind::Folder) {
                m_busy->setText(QStringLiteral("المجلد «%1» غير موجود.")
                                    .arg(BidiText::isolate(QDir::toNativeSeparators(name.path))));
                m_busy->show();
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
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            activateRow(m_list->currentIndex().row());
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            goUp();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
