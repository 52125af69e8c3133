#include "explorertree.h"

#include "namecollator.h"

#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStorageInfo>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

constexpr int PathRole = Qt::UserRole; // native folder path; none on the placeholder row
constexpr int StateRole = Qt::UserRole + 1;

enum ChildState { Unread, Reading, Read };

// Runs on a worker thread. Only the folder's own entries are read, so a link that leads back
// to a parent costs one more level when the user expands it, never a loop. A folder that
// cannot be read yields no names.
QStringList readSubfolders(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext())
        names.append(it.nextFileInfo().fileName());
    const QCollator collator = nameCollator(true);
    std::sort(names.begin(), names.end(), nameOrder(collator));
    return names;
}

#ifndef Q_OS_WIN
bool isUserVolume(const QStorageInfo &volume)
{
    // Pseudo file systems (proc, sysfs, tmpfs, overlay, cgroup...) name no device file; snap
    // packages are squashfs images. Containers bind-mount single files: only folders count.
    return volume.isValid() && volume.isReady() && volume.device().startsWith("/dev/") &&
           volume.fileSystemType() != "squashfs" && QFileInfo(volume.rootPath()).isDir();
}
#endif

} // namespace

ExplorerTree::ExplorerTree(QWidget *parent) : QTreeWidget(parent)
{
    const QFileIconProvider icons;
    m_folderIcon = icons.icon(QAbstractFileIconProvider::Folder);
    m_driveIcon = icons.icon(QAbstractFileIconProvider::Drive);

    setColumnCount(1);
    setHeaderHidden(true);
    // Deep folders widen the column and give a horizontal scroll bar instead of cut names.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(this, &QTreeWidget::itemExpanded, this, &ExplorerTree::loadChildren);
    addStandardFolders();
}

ExplorerTree::~ExplorerTree()
{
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
    return item;
}

void ExplorerTree::mousePressEvent(QMouseEvent *event)
{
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
    const QString path = pathOf(item);
    if (!path.isEmpty())
        m_path = path;
    emit OnDirChanged();
}

void ExplorerTree::addStandardFolders()
{
#ifdef Q_OS_WIN
    // The user's own folder (unless it is a drive's root, listed anyway), then the drives.
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    if (!home.endsWith(u'\\'))
        addTopLevelFolder(home, home);
    for (const QFileInfo &drive : QDir::drives()) {
        const QString root = QDir::toNativeSeparators(drive.absoluteFilePath());
        addTopLevelFolder(root, root)->setIcon(0, m_driveIcon);
    }
#else
    const QString home = QDir::homePath();
    const QString root = QDir::rootPath();
    QStringList seen{QDir::cleanPath(home), root};
    if (seen.first() != root)
        addTopLevelFolder(home, QDir::toNativeSeparators(home));
    addTopLevelFolder(root, root)->setIcon(0, m_driveIcon);

    QList<QStorageInfo> volumes;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString path = QDir::cleanPath(volume.rootPath());
        if (seen.contains(path) || !isUserVolume(volume))
            continue;
        seen.append(path);
        volumes.append(volume);
    }
    const QCollator collator = nameCollator(true);
    std::sort(volumes.begin(), volumes.end(), [&](const QStorageInfo &a, const QStorageInfo &b) {
        return collator.compare(a.rootPath(), b.rootPath()) < 0;
    });
    for (const QStorageInfo &volume : std::as_const(volumes)) {
        const QString path = QDir::toNativeSeparators(QDir::cleanPath(volume.rootPath()));
        const QString name = volume.name();
        const QString label = name.isEmpty() ? path : QStringLiteral("%1 (%2)").arg(path, name);
        addTopLevelFolder(path, label)->setIcon(0, m_driveIcon);
    }
#endif
}

QTreeWidgetItem *ExplorerTree::makeFolderItem(const QString &path, const QString &label) const
{
    auto *item = new QTreeWidgetItem(QStringList{label});
    item->setIcon(0, m_folderIcon);
    item->setData(0, PathRole, path);
    item->setData(0, StateRole, Unread);
    // Stands in for the subfolders until they are read, so the entry can be expanded.
    new QTreeWidgetItem(item, QStringList{QStringLiteral("جارٍ القراءة…")});
    return item;
}

void ExplorerTree::loadChildren(QTreeWidgetItem *item)
{
    const QString path = pathOf(item);
    if (path.isEmpty() || item->data(0, StateRole).toInt() != Unread)
        return;
    item->setData(0, StateRole, Reading);

    auto *watcher = new QFutureWatcher<QStringList>(this);
    const QPersistentModelIndex index(indexFromItem(item));
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, index] {
        // The entry may have gone meanwhile (the tree cleared); its names are then dropped.
        if (QTreeWidgetItem *loaded = index.isValid() ? itemFromIndex(index) : nullptr)
            showChildren(loaded, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(readSubfolders, QDir::fromNativeSeparators(path)));
}

void ExplorerTree::showChildren(QTreeWidgetItem *item, const QStringList &names)
{
    const QString path = pathOf(item);
    const QDir folder(QDir::fromNativeSeparators(path));
    QList<QTreeWidgetItem *> children;
    children.reserve(names.size());
    for (const QString &name : names)
        children.append(makeFolderItem(QDir::toNativeSeparators(folder.filePath(name)), name));

    qDeleteAll(item->takeChildren());
    item->addChildren(children);
    item->setData(0, StateRole, Read);
    emit folderLoaded(path);
}
