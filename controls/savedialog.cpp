#include "savedialog.h"

#include "diskpool.h"
#include "savefiledialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

std::optional<std::optional<QString>> SaveDialog::s_nextFileName;
std::optional<int> SaveDialog::s_nextTypeIndex;

namespace {

// Runs on a worker thread: each look may wait on the disk. The folder when it exists, else the
// nearest folder above it that does (the home folder when none does): given a folder that is gone,
// the dialog would open its parent with the gone folder's name filled in as the file name.
QString existingFolder(const QString &dir)
{
    if (dir.isEmpty())
        return dir;
    QString path = QFileInfo(dir).absoluteFilePath();
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            return QDir::homePath();
        path = parent;
    }
    return QDir::toNativeSeparators(path);
}

} // namespace

SaveDialog::SaveDialog(QWidget *parent) : QObject(parent) {}

QWidget *SaveDialog::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

void SaveDialog::setExtension(const QString &extension)
{
    m_types = {{QStringLiteral("قوائم التشغيل"), extension}};
    m_typeIndex = 0;
}

QString SaveDialog::extension() const
{
    return m_typeIndex >= 0 && m_typeIndex < m_types.size() ? m_types[m_typeIndex].extension
                                                            : QString();
}

void SaveDialog::prepare(std::function<void()> ready)
{
    const int call = ++m_preparing;
    auto *watcher = new QFutureWatcher<QString>(this);
    auto *patience = new QTimer(watcher);
    patience->setSingleShot(true);
    const auto answer = [this, call, watcher, patience,
                         ready = std::move(ready)](const QString &folder) {
        patience->stop();
        watcher->disconnect(this);
        watcher->deleteLater();
        if (call != m_preparing)
            return;
        m_startDir = folder;
        ready();
    };
    connect(watcher, &QFutureWatcherBase::finished, this,
            [watcher, answer] { answer(watcher->result()); });
    // The dialog itself would then stop on the folder that does not answer.
    connect(patience, &QTimer::timeout, this, [answer] { answer(QDir::homePath()); });
    patience->start(1000);
    watcher->setFuture(QtConcurrent::run(DiskPool::instance(), existingFolder, m_initialDir));
}

void SaveDialog::setNextFileName(const std::optional<QString> &name, std::optional<int> typeIndex)
{
    s_nextFileName = name;
    s_nextTypeIndex = typeIndex;
}

bool SaveDialog::ShowSave()
{
    std::optional<QString> chosen;
    if (s_nextFileName) {
        chosen = *s_nextFileName;
        s_nextFileName.reset();
        m_typeIndex = s_nextTypeIndex.value_or(m_typeIndex);
        s_nextTypeIndex.reset();
    } else {
        QList<SaveFileDialog::Type> types;
        for (const FileType &type : std::as_const(m_types))
            types.append({QStringLiteral("%1 (*.%2)").arg(type.description, type.extension),
                          type.extension});
        // It never asks before replacing a file: the caller decides from the name returned.
        SaveFileDialog dialog(parentWidget(), QStringLiteral("حفظ قائمة التشغيل"), m_startDir,
                              types, m_typeIndex);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFile();
        m_typeIndex = dialog.typeIndex();
    }
    if (!chosen || chosen->isEmpty())
        return false;

    m_fileName = QDir::toNativeSeparators(*chosen);
    return true;
}
