#include "explorertree.h"

#include "accessiblecontrols.h"
#include "deferredicon.h"
#include "diskpool.h"
#include "folderreader.h"
#include "mounttable.h"
#include "namecollator.h"
#include "ownpictures.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QStyle>
#include <QTreeWidgetItemIterator>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QTimer>

#include <qt_windows.h>
#endif

// One subfolder as read. A name whose bytes are not text in the system's encoding (on Unix,
// UTF-8) is shown with those bytes written out; no path can name that folder, so it cannot be
// opened.
struct Subfolder
{
    QString name;
    bool named = true;
};

// What a reading of a folder's subfolders found: `read` is false when the folder could not be
// opened; `error` is the system's reason when the reading failed part of the way, and then the
// names read are not the folder's content.
struct Subfolders
{
    bool read = false;
    QString error;
    QList<Subfolder> folders;
};

namespace {

constexpr int PathRole = Qt::UserRole; // native folder path; none on the placeholder row
constexpr int StateRole = Qt::UserRole + 1;
constexpr int ReadingRole = Qt::UserRole + 2;
constexpr int KindRole = Qt::UserRole + 3;
constexpr int VolumeRole = Qt::UserRole + 4; // a volume's place (clean path); none elsewhere

// Whether the children shown are the placeholder or the folder's subfolders.
enum ChildState { Unread, Read };
// A folder has at most one reading at a time; an expansion during it asks for one more.
enum Reading { NotReading, ReadingOnce, ReadingAgain };
// What a row stands for: a folder, a folder that no path can name, or a note in place of
// subfolders (the placeholder until they are read, or why they could not be).
enum RowKind { FolderRow, UnnamedRow, NoteRow };

RowKind kindOf(const QTreeWidgetItem *item)
{
    return RowKind(item->data(0, KindRole).toInt());
}

#ifdef Q_OS_UNIX
// The name that a folder's bytes are: UTF-8 where they are text as Qt's decoder takes it, each
// byte that is not part of a character written as \xHH otherwise, so that the name is shown
// whole and never taken for another folder's.
Subfolder decodedFolder(QByteArrayView bytes)
{
    QStringDecoder whole(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    Subfolder folder{whole.decode(bytes), true};
    if (!whole.hasError())
        return folder;
    folder.named = false;
    folder.name.clear();
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype length = 1;
        for (; length <= 4 && at + length <= bytes.size(); ++length) {
            QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
            const QString character = one.decode(bytes.sliced(at, length));
            if (!one.hasError()) {
                folder.name += character;
                break;
            }
        }
        if (length > 4 || at + length > bytes.size()) {
            folder.name += QStringLiteral("\\x") +
                           QString::number(uchar(bytes[at]), 16).toUpper().rightJustified(2, u'0');
            length = 1;
        }
        at += length;
    }
    return folder;
}
#endif

// Whether the entry is a folder the tree shows: a folder, or a link to one, not hidden.
bool isShownFolder(const FolderReader &entries)
{
    return !entries.isHidden() && entries.kind() == FolderReader::Kind::Folder;
}

// Runs on a worker thread. Only the folder's own entries are read, so a link that leads back
// to a parent costs one more level when the user expands it, never a loop.
Subfolders readSubfolders(const QString &folder)
{
    Subfolders result;
#ifndef Q_OS_UNIX
    if (!QFileInfo(folder).isDir())
        return result;
#endif
    FolderReader entries(folder);
    if (!entries.isOpen())
        return result;
    while (entries.next()) {
        if (!isShownFolder(entries))
            continue;
#ifdef Q_OS_UNIX
        // Decoded here rather than by Qt, which passes over the names whose bytes are not text.
        result.folders.append(decodedFolder(entries.name()));
#else
        result.folders.append({entries.name(), true});
#endif
    }
    if (entries.error() != 0)
        result.error = qt_error_string(entries.error());
    result.read = true;
    const QCollator collator = nameCollator(true);
    const auto before = nameOrder(collator);
    std::sort(result.folders.begin(), result.folders.end(),
              [&](const Subfolder &a, const Subfolder &b) { return before(a.name, b.name); });
    return result;
}

// Whether the folder holds a folder that the tree would show; read only until the first one. A
// reading that breaks off before one is found may have missed some: the folder keeps its arrow,
// and expanding it says why it cannot be read.
bool holdsFolders(const QString &folder)
{
    FolderReader entries(folder);
    while (entries.next()) {
        if (isShownFolder(entries))
            return true;
    }
    return entries.isOpen() && entries.error() != 0;
}

// Runs on a worker thread, once the subfolders are shown: those of them that hold folders the
// tree would show in turn.
QSet<QString> subfoldersHoldingFolders(const QString &folder, const QStringList &names)
{
    QSet<QString> parents;
    const QDir parent(folder);
    for (const QString &name : names) {
        if (holdsFolders(parent.filePath(name)))
            parents.insert(name);
    }
    return parents;
}

// Stands in for the subfolders until they are read, so the entry can be expanded.
// A row in place of subfolders, saying something in Arabic: read right to left inside the
// tree's left-to-right rows, with the system's own words (an error's) in their own direction.
void addNote(QTreeWidgetItem *item, const QString &text)
{
    auto *note = new QTreeWidgetItem(item, QStringList{QChar(0x2067) + text + QChar(0x2069)});
    note->setData(0, KindRole, NoteRow);
}

void addPlaceholder(QTreeWidgetItem *item)
{
    addNote(item, QStringLiteral("جارٍ القراءة…"));
}

QString unnamedTip()
{
    return QStringLiteral("لا يمكن فتح هذا المجلد: اسمه ليس نصاً صالحاً بترميز النظام");
}

// The form in which two paths of one folder are equal.
QString comparablePath(const QString &path)
{
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
#ifdef Q_OS_WIN
    return clean.toCaseFolded();
#else
    return clean;
#endif
}

// Whether `path` is `folder` or lies inside it (both in comparable form).
bool isWithin(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

bool isInView(const QTreeWidgetItem *item)
{
    for (const QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent()) {
        if (!parent->isExpanded())
            return false;
    }
    return true;
}

#ifdef Q_OS_LINUX
// The places of the volumes the tree lists, from the table of mounts.
QStringList shownVolumes()
{
    return MountTable::shownPaths();
}

// What a volume answers once asked, on a worker thread: whether it is a folder that can be
// shown (containers bind-mount single files; a drive may hold no medium), and its name.
struct VolumeAnswer
{
    bool shown = false;
    QString name;
};

VolumeAnswer askVolume(const QString &path)
{
    const QStorageInfo volume(path);
    return {volume.isValid() && volume.isReady() && QFileInfo(path).isDir(), volume.name()};
}
#endif

#ifdef Q_OS_WIN
// Runs on a worker thread: the drives, as the system lists them (without asking any of them).
QStringList shownVolumes()
{
    QStringList paths;
    for (const QFileInfo &drive : QDir::drives())
        paths.append(drive.absoluteFilePath());
    return paths;
}

// Tells the tree to look at the drives again when the system says that a device came or went.
class DeviceChangeFilter : public QAbstractNativeEventFilter
{
public:
    explicit DeviceChangeFilter(ExplorerTree *tree) : m_tree(tree) {}
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type == "windows_generic_MSG" &&
            static_cast<MSG *>(message)->message == WM_DEVICECHANGE)
            QMetaObject::invokeMethod(m_tree, "lookAtVolumes", Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<ExplorerTree> m_tree;
};
#endif

// The icon the platform gives a folder or a drive. Where the desktop names no icon theme, Qt
// falls back to "hicolor", which holds programs' icons and no folders: the style then draws its
// own pictures, found only after a search through every folder of that theme (a fifth of the
// program's start). Those pictures are taken here at once, in the sizes the tree draws.
QIcon platformIcon(QAbstractFileIconProvider::IconType type, QLatin1StringView closed,
                   QLatin1StringView open)
{
    const QString pictures = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
    if (QIcon::themeName() != QIcon::fallbackThemeName() ||
        !QFile::exists(pictures + closed + QLatin1StringView("-16.png")))
        return QFileIconProvider().icon(type);
    QIcon icon;
    QList<int> sizes{16, 32};
    if (qApp->devicePixelRatio() > 2)
        sizes.append(128);
    for (const int size : std::as_const(sizes)) {
        const QString suffix = QStringLiteral("-%1.png").arg(size);
        OwnPictures::addToIcon(icon, pictures + closed + suffix, QIcon::Normal, QIcon::Off);
        if (!open.isEmpty())
            OwnPictures::addToIcon(icon, pictures + open + suffix, QIcon::Normal, QIcon::On);
    }
    return icon;
}

// The tree's header, which is never shown. Its sections are as wide as the names below them;
// measuring its own caption would load a bold font only for that.
class HiddenHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    QSize sectionSizeFromContents(int) const override { return QSize(0, 0); }
};

} // namespace

ExplorerTree::ExplorerTree(QWidget *parent) : QTreeWidget(parent)
{
    AccessibleControls::install();
    // The style decodes each icon's pictures of every size; they are made when first drawn.
    m_folderIcon = DeferredIcon::make([] {
        return platformIcon(QAbstractFileIconProvider::Folder, QLatin1StringView("dirclosed"),
                            QLatin1StringView("diropen"));
    });
    m_driveIcon = DeferredIcon::make([] {
        return platformIcon(QAbstractFileIconProvider::Drive, QLatin1StringView("harddrive"),
                            QLatin1StringView());
    });

    setHeader(new HiddenHeader(Qt::Horizontal, this));
    setColumnCount(1);
    setHeaderHidden(true);
    // The hidden header's least section width would otherwise be the font's widest character,
    // which loads every fallback font at once to find it; the column is as wide as its names.
    header()->setMinimumSectionSize(0);
    // Deep folders widen the column and give a horizontal scroll bar instead of cut names.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(this, &QTreeWidget::itemExpanded, this, &ExplorerTree::loadChildren);
    // The wheel, or a scroll bar dragged or clicked: the user has moved the tree.
    for (const QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_keepInSight = false; });
    addStandardFolders();
}

ExplorerTree::~ExplorerTree()
{
#ifdef Q_OS_LINUX
    if (m_mountTable >= 0)
        ::close(m_mountTable);
#endif
    // Readings still running finish on their worker threads; their results go nowhere.
    for (QObject *watcher : findChildren<QFutureWatcherBase *>(Qt::FindDirectChildrenOnly))
        watcher->disconnect(this);
}

QString ExplorerTree::pathOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, PathRole).toString() : QString();
}

QRect ExplorerTree::nameRect(const QTreeWidgetItem *item) const
{
    const QModelIndex index = indexFromItem(item);
    const QRect cell = index.isValid() ? visualRect(index) : QRect();
    if (cell.isEmpty())
        return QRect();

    // The same option the delegate paints with, so the rectangle is where the text is drawn.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cell;
    option.index = index;
    option.text = item->text(0);
    option.features |= QStyleOptionViewItem::HasDisplay;
    const QIcon icon = item->icon(0);
    if (!icon.isNull()) {
        option.icon = icon;
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = icon.actualSize(option.decorationSize);
    }
    option.viewItemPosition = QStyleOptionViewItem::OnlyOne;

    const QRect textRect = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
    const int width =
        std::min(textRect.width(), option.fontMetrics.horizontalAdvance(option.text) + 2 * margin);
    const Qt::Alignment alignment =
        (option.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    return QStyle::alignedRect(option.direction, alignment, QSize(width, textRect.height()),
                               textRect);
}

QTreeWidgetItem *ExplorerTree::addTopLevelFolder(const QString &path, const QString &label)
{
    QTreeWidgetItem *item = makeFolderItem(QDir::toNativeSeparators(path), label);
    addTopLevelItem(item);
    // There is always a current entry for the keys to act on, as in the system's own trees:
    // the first one until the user or revealPath() chooses another.
    if (!currentItem())
        setCurrentItem(item);
    return item;
}

void ExplorerTree::selectPath(const QString &path)
{
    m_revealing.clear();
    const QString wanted = comparablePath(path);
    const auto isWanted = [&](const QTreeWidgetItem *item) {
        const QString itemPath = pathOf(item);
        return !itemPath.isEmpty() && comparablePath(itemPath) == wanted;
    };

    QTreeWidgetItem *found = nullptr;
    QTreeWidgetItem *shown = m_shown.isValid() ? itemFromIndex(m_shown) : nullptr;
    if (isWanted(currentItem())) {
        found = currentItem();
    } else if (isWanted(shown)) {
        found = shown;
    } else {
        QTreeWidgetItem *collapsed = nullptr;
        for (QTreeWidgetItemIterator it(this); *it && !found; ++it) {
            if (!isWanted(*it))
                continue;
            if (isInView(*it))
                found = *it;
            else if (!collapsed)
                collapsed = *it;
        }
        if (!found)
            found = collapsed;
    }

    if (!found) {
        m_shown = QPersistentModelIndex();
        clearSelection();
        return;
    }
    for (QTreeWidgetItem *parent = found->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    showAndKeepInSight(found);
}

void ExplorerTree::showAndKeepInSight(QTreeWidgetItem *item)
{
    m_shown = indexFromItem(item);
    setCurrentItem(item);
    scrollToItem(item);
    m_keepInSight = true;
}

void ExplorerTree::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    // A horizontal scroll bar that comes after the tree scrolled to the folder shown (a longer
    // name read, the icons drawn) takes its room from the view, and would cover that folder.
    if (m_keepInSight && currentItem())
        scrollToItem(currentItem());
}

void ExplorerTree::revealPath(const QString &path)
{
    m_revealing = comparablePath(path);
    m_revealAt = QPersistentModelIndex();
    // From the top-level entry that holds the folder most closely: the home folder, not the
    // root, for a folder inside it.
    QTreeWidgetItem *from = nullptr;
    qsizetype longest = -1;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = topLevelItem(i);
        const QString folder = comparablePath(pathOf(top));
        if (!pathOf(top).isEmpty() && isWithin(m_revealing, folder) && folder.size() > longest) {
            from = top;
            longest = folder.size();
        }
    }
    if (from)
        revealFrom(from);
    else
        m_revealing.clear();
}

void ExplorerTree::revealFrom(QTreeWidgetItem *item)
{
    m_revealAt = QPersistentModelIndex();
    const QString here = comparablePath(pathOf(item));
    if (here == m_revealing) {
        m_revealing.clear();
        showAndKeepInSight(item);
        return;
    }
    const bool read = item->data(0, StateRole).toInt() == Read &&
                      item->data(0, ReadingRole).toInt() == NotReading;
    if (!item->isExpanded() || !read) {
        // Expanding reads it; this goes on once its subfolders are shown.
        m_revealAt = indexFromItem(item);
        item->setExpanded(true);
        return;
    }
    const QString base = here.endsWith(u'/') ? here : here + u'/';
    const QString next = base + m_revealing.sliced(base.size()).section(u'/', 0, 0);
    for (int row = 0; row < item->childCount(); ++row) {
        QTreeWidgetItem *child = item->child(row);
        if (!pathOf(child).isEmpty() && comparablePath(pathOf(child)) == next) {
            revealFrom(child);
            return;
        }
    }
    // The folder is not shown in the tree (hidden, or gone meanwhile).
    m_revealing.clear();
}

void ExplorerTree::keyPressEvent(QKeyEvent *event)
{
    m_revealing.clear();
    m_keepInSight = false;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (const QTreeWidgetItem *item = currentItem())
            raiseDirChanged(item);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void ExplorerTree::mousePressEvent(QMouseEvent *event)
{
    m_revealing.clear();
    m_keepInSight = false;
    // Decided before the view reacts: selecting may scroll the name away from the pointer.
    m_pressedName = QPersistentModelIndex();
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        QTreeWidgetItem *item = itemAt(pos);
        if (item && nameRect(item).contains(pos))
            m_pressedName = indexFromItem(item);
    }
    QTreeWidget::mousePressEvent(event);
}

void ExplorerTree::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    const QPersistentModelIndex pressed = m_pressedName;
    m_pressedName = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton || !pressed.isValid())
        return;
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (!item || indexFromItem(item) != pressed)
        return;
    raiseDirChanged(item);
}

void ExplorerTree::raiseDirChanged(const QTreeWidgetItem *item)
{
    const QString path = pathOf(item);
    if (!path.isEmpty())
        m_path = path;
    else if (kindOf(item) == UnnamedRow)
        AccessibleControls::announce(this, unnamedTip());
    emit OnDirChanged();
}

void ExplorerTree::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Not QTreeView's, whose notice counts the hidden header among the entries.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the skip is the point
    QAbstractItemView::currentChanged(current, previous);
    if (hasFocus() && !m_takingFocus)
        AccessibleControls::notifyFolderEntry(this, current, QAccessible::Focus);
}

void ExplorerTree::focusInEvent(QFocusEvent *event)
{
    // The current entry is told after the tree itself, which Qt tells of after this handler:
    // screen readers say the last one told, so coming into the tree says the current folder.
    m_takingFocus = true;
    QTreeWidget::focusInEvent(event);
    m_takingFocus = false;
    if (!QAccessible::isActive())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                AccessibleControls::notifyFolderEntry(this, currentIndex(), QAccessible::Focus);
        },
        Qt::QueuedConnection);
}

void ExplorerTree::selectionChanged(const QItemSelection &selected,
                                    const QItemSelection &deselected)
{
    // Not QTreeView's, for the same reason.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the skip is the point
    QAbstractItemView::selectionChanged(selected, deselected);
    AccessibleControls::notifyFolderEntry(this, selected.indexes().value(0),
                                          QAccessible::SelectionAdd);
    AccessibleControls::notifyFolderEntry(this, deselected.indexes().value(0),
                                          QAccessible::SelectionRemove);
}

void ExplorerTree::addStandardFolders()
{
#ifdef Q_OS_WIN
    // The user's own folder (unless it is a drive's root, listed anyway), then the drives.
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    if (!home.endsWith(u'\\'))
        addTopLevelFolder(home, home);
    // Drives come and go without a word to a program (a stick, a card, a share mapped to a
    // letter, a drive that Wine adds): the system's notice of a device is followed, and the list
    // of drives, which costs the system nothing, is looked at every two seconds besides.
    showVolumes(shownVolumes());
    auto *filter = new DeviceChangeFilter(this);
    qApp->installNativeEventFilter(filter);
    connect(this, &QObject::destroyed, qApp, [filter] {
        qApp->removeNativeEventFilter(filter);
        delete filter;
    });
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &ExplorerTree::lookAtVolumes);
    poll->start(2000);
#else
    const QString home = QDir::homePath();
    const QString root = QDir::rootPath();
    if (QDir::cleanPath(home) != root)
        addTopLevelFolder(home, QDir::toNativeSeparators(home));
    addTopLevelFolder(root, root)->setIcon(0, m_driveIcon);
#ifdef Q_OS_LINUX
    // The kernel's table is in memory: reading it asks no volume anything.
    showVolumes(shownVolumes());
    // The table is marked changed whenever a volume is mounted or unmounted.
    m_mountTable = ::open(MountTable::path, O_RDONLY | O_CLOEXEC);
    if (m_mountTable >= 0) {
        auto *notifier = new QSocketNotifier(m_mountTable, QSocketNotifier::Exception, this);
        connect(notifier, &QSocketNotifier::activated, this, &ExplorerTree::lookAtVolumes);
    }
#endif
#endif
}

void ExplorerTree::lookAtVolumes()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_WIN)
    if (m_lookingAtVolumes) {
        m_lookAgain = true;
        return;
    }
    m_lookingAtVolumes = true;
    onDisk(this, &shownVolumes, [this](const QStringList &paths) {
        m_lookingAtVolumes = false;
        showVolumes(paths);
        if (std::exchange(m_lookAgain, false))
            lookAtVolumes();
    });
#endif
}

void ExplorerTree::showVolumes(const QStringList &paths)
{
    QStringList wanted;
    for (const QString &path : paths) {
#ifndef Q_OS_WIN
        // The home folder and the root have entries of their own.
        if (path == QDir::rootPath() || path == QDir::cleanPath(QDir::homePath()))
            continue;
#endif
        if (!wanted.contains(path))
            wanted.append(path);
    }
    const QCollator collator = nameCollator(true);
    std::sort(wanted.begin(), wanted.end(),
              [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });

    // Entries of volumes that went: the file list is told if it shows a folder of theirs.
    QStringList shown;
    for (int i = topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *item = topLevelItem(i);
        const QString volume = item->data(0, VolumeRole).toString();
        if (volume.isEmpty())
            continue;
        if (wanted.contains(volume)) {
            shown.append(volume);
            continue;
        }
        const QString path = pathOf(item);
        delete item;
        emit volumeRemoved(path);
    }
    for (const QString &volume : std::as_const(wanted)) {
        if (shown.contains(volume))
            continue;
        const QString path = QDir::toNativeSeparators(volume);
        QTreeWidgetItem *item = makeFolderItem(path, path);
        item->setIcon(0, m_driveIcon);
        item->setData(0, VolumeRole, volume);
        // In its sorted place among the volumes, after the home folder and the root.
        int row = topLevelItemCount();
        for (int i = 0; i < topLevelItemCount(); ++i) {
            const QString other = topLevelItem(i)->data(0, VolumeRole).toString();
            if (!other.isEmpty() && collator.compare(volume, other) < 0) {
                row = i;
                break;
            }
        }
        insertTopLevelItem(row, item);
        if (!currentItem())
            setCurrentItem(item);
#ifdef Q_OS_LINUX
        // Shown at once; asked in the background whether it is a folder that can be shown, and
        // for its name. One that never answers stays, and simply reads nothing.
        const QPersistentModelIndex index(indexFromItem(item));
        onDisk(
            this, [volume] { return askVolume(volume); },
            [this, index, path](const VolumeAnswer &answer) {
                QTreeWidgetItem *asked = index.isValid() ? itemFromIndex(index) : nullptr;
                if (!asked)
                    return;
                if (!answer.shown)
                    delete asked;
                else if (!answer.name.isEmpty())
                    asked->setText(0, QStringLiteral("%1 (%2)").arg(path, answer.name));
            });
#endif
    }
}

QTreeWidgetItem *ExplorerTree::makeFolderItem(const QString &path, const QString &label) const
{
    auto *item = new QTreeWidgetItem(QStringList{label});
    item->setIcon(0, m_folderIcon);
    item->setData(0, PathRole, path);
    item->setData(0, StateRole, Unread);
    item->setData(0, ReadingRole, NotReading);
    addPlaceholder(item);
    return item;
}

QTreeWidgetItem *ExplorerTree::makeUnnamedItem(const QString &label) const
{
    auto *item = new QTreeWidgetItem(QStringList{label});
    item->setIcon(0, m_folderIcon);
    item->setData(0, KindRole, UnnamedRow);
    item->setToolTip(0, unnamedTip());
    item->setData(0, Qt::AccessibleDescriptionRole, unnamedTip());
    item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
    return item;
}

void ExplorerTree::loadChildren(QTreeWidgetItem *item)
{
    // The subfolders shown open inside it come back into view with it: they are read again
    // too, each on its own.
    QList<QTreeWidgetItem *> open{item};
    while (!open.isEmpty()) {
        QTreeWidgetItem *folder = open.takeLast();
        if (pathOf(folder).isEmpty())
            continue;
        // A reading that is running may have read the folder before this: one more follows.
        if (folder->data(0, ReadingRole).toInt() != NotReading)
            folder->setData(0, ReadingRole, ReadingAgain);
        else
            startReading(folder);
        for (int row = 0; row < folder->childCount(); ++row) {
            QTreeWidgetItem *child = folder->child(row);
            if (child->isExpanded() && child->childCount() > 0)
                open.append(child);
        }
    }
}

void ExplorerTree::startReading(QTreeWidgetItem *item)
{
    item->setData(0, ReadingRole, ReadingOnce);
    const QPersistentModelIndex index(indexFromItem(item));
    const QString folder = QDir::fromNativeSeparators(pathOf(item));
    onDisk(
        this, folder, [folder] { return readSubfolders(folder); },
        [this, index](const Subfolders &read) {
            // The entry may have gone meanwhile (the tree cleared, its parent read again without
            // it); its names are then dropped.
            QTreeWidgetItem *loaded = index.isValid() ? itemFromIndex(index) : nullptr;
            if (!loaded)
                return;
            const bool again = loaded->data(0, ReadingRole).toInt() == ReadingAgain;
            loaded->setData(0, ReadingRole, NotReading);
            const QString path = pathOf(loaded);
            showChildren(loaded, read);
            if (read.error.isEmpty()) {
                QStringList names;
                for (const Subfolder &folder : read.folders) {
                    if (folder.named)
                        names.append(folder.name);
                }
                lookInto(loaded, names);
            }
            if (!m_revealing.isEmpty() && m_revealAt == QModelIndex(index))
                revealFrom(loaded);
            if (again && loaded->isExpanded())
                startReading(loaded);
            emit folderLoaded(path);
        });
}

void ExplorerTree::lookInto(QTreeWidgetItem *item, const QStringList &names)
{
    const QPersistentModelIndex index(indexFromItem(item));
    // Looking into the subfolders waits on each of them: looks into one folder's subfolders
    // wait for one another, not for the folder's own reading.
    const QString folder = QDir::fromNativeSeparators(pathOf(item));
    onDisk(
        this, folder + QStringLiteral("/*"),
        [folder, names] { return subfoldersHoldingFolders(folder, names); },
        [this, index](const QSet<QString> &parents) {
            QTreeWidgetItem *folder = index.isValid() ? itemFromIndex(index) : nullptr;
            if (!folder)
                return;
            for (int row = 0; row < folder->childCount(); ++row) {
                QTreeWidgetItem *child = folder->child(row);
                if (!pathOf(child).isEmpty())
                    showArrow(child, parents.contains(child->text(0)));
            }
            emit subfoldersLookedInto(pathOf(folder));
        });
}

// Both the entries shown and the names read are in the same order, so one pass merges them:
// entries whose folder is gone are removed, new names are inserted in their sorted place, and
// the entries that remain are the same items as before, with their own subfolders, expansion,
// selection and current state. A reading that failed part of the way is not the folder's
// content: the entries stay as they were, and a row says why.
void ExplorerTree::showChildren(QTreeWidgetItem *item, const Subfolders &read)
{
    // Removing the selected entry would let the view select a neighbour instead.
    const QPersistentModelIndex selected(selectedIndexes().value(0));
    // The placeholder stood for the subfolders: the user who moved onto it moves onto the first.
    const QTreeWidgetItem *current = currentItem();
    const bool onNote = current && current->parent() == item && kindOf(current) == NoteRow;
    for (int row = item->childCount() - 1; row >= 0; --row) {
        if (kindOf(item->child(row)) == NoteRow)
            delete item->takeChild(row);
    }
    item->setData(0, StateRole, Read);

    if (!read.error.isEmpty()) {
        addNote(item, QStringLiteral("تعذّرت قراءة المجلد: %1%2%3")
                          .arg(QChar(0x2068), read.error, QChar(0x2069)));
    } else {
        const QDir folder(QDir::fromNativeSeparators(pathOf(item)));
        const QCollator collator = nameCollator(true);
        const auto before = nameOrder(collator);
        const QList<Subfolder> &names = read.folders;
        int row = 0;
        qsizetype next = 0;
        while (next < names.size() || row < item->childCount()) {
            QTreeWidgetItem *child = item->child(row); // none past the last row
            if (child && (next == names.size() || before(child->text(0), names[next].name))) {
                delete item->takeChild(row);
                continue;
            }
            if (child && child->text(0) == names[next].name) {
                keepChild(child);
                ++row;
                ++next;
                continue;
            }
            QList<QTreeWidgetItem *> added;
            while (next < names.size() && (!child || before(names[next].name, child->text(0)))) {
                const Subfolder &name = names[next++];
                added.append(name.named ? makeFolderItem(
                                              QDir::toNativeSeparators(folder.filePath(name.name)),
                                              name.name)
                                        : makeUnnamedItem(name.name));
            }
            item->insertChildren(row, added);
            row += int(added.size());
        }
    }

    if (QModelIndex(selected) != selectedIndexes().value(0)) {
        if (selected.isValid())
            selectionModel()->select(selected, QItemSelectionModel::ClearAndSelect);
        else
            clearSelection();
    }
    if (onNote)
        setCurrentItem(item->childCount() > 0 ? item->child(0) : item);
}

// A remaining entry keeps what it shows. One read without subfolders has lost its expand
// arrow: it gets its placeholder back, so that it can be expanded and read again, until it is
// known to hold no folders.
void ExplorerTree::keepChild(QTreeWidgetItem *child) const
{
    if (pathOf(child).isEmpty() || child->childCount() > 0 ||
        child->data(0, ReadingRole).toInt() != NotReading)
        return;
    child->setExpanded(false);
    child->setData(0, StateRole, Unread);
    addPlaceholder(child);
}

// The expand arrow of an entry not yet read, or read without subfolders, follows what was
// found inside it: only an entry that holds folders can be expanded.
void ExplorerTree::showArrow(QTreeWidgetItem *child, bool holdsFolders) const
{
    if (child->data(0, ReadingRole).toInt() != NotReading || child->isExpanded())
        return;
    if (holdsFolders)
        keepChild(child);
    else if (child->data(0, StateRole).toInt() == Unread)
        qDeleteAll(child->takeChildren());
}
