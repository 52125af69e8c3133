#include "savedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

std::optional<std::optional<QString>> SaveDialog::s_nextFileName;

namespace {

// The folder when it exists, else the nearest folder above it that does (the home folder when
// none does): given a folder that is gone, the dialog would open its parent with the gone
// folder's name filled in as the file name.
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
        QFileDialog dialog(parentWidget(), QStringLiteral("حفظ قائمة التشغيل"),
                           existingFolder(m_initialDir));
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
