#include "savedialog.h"

#include "diskpool.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

std::optional<std::optional<QString>> SaveDialog::s_nextFileName;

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

void SaveDialog::setNextFileName(const std::optional<QString> &name)
{
    s_nextFileName = name;
}

bool SaveDialog::ShowSave()
{
    std::optional<QString> chosen;
    if (s_nextFileName) {
        chosen = *s_nextFileName;
        s_nextFileName.reset();
    } else {
        QFileDialog dialog(parentWidget(), QStringLiteral("حفظ قائمة التشغيل"), m_startDir);
        dialog.setLayoutDirection(Qt::RightToLeft);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's own dialog looks and behaves the same on every desktop and speaks Arabic.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The caller decides the file from the name returned, so it asks itself before
        // replacing one.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilter(QStringLiteral("قوائم التشغيل (*.%1)").arg(m_extension));
        dialog.setDefaultSuffix(m_extension);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen || chosen->isEmpty())
        return false;

    m_fileName = QDir::toNativeSeparators(*chosen);
    return true;
}
