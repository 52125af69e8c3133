#include "savedialog.h"

#include <QDir>
#include <QFileDialog>

std::optional<std::optional<QString>> SaveDialog::s_nextFileName;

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
        QFileDialog dialog(parentWidget(), QStringLiteral("حفظ قائمة التشغيل"), m_initialDir);
        dialog.setLayoutDirection(Qt::RightToLeft);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's own dialog looks and behaves the same on every desktop and speaks Arabic.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The caller appends the extension, so it asks itself before replacing a file.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilter(QStringLiteral("قوائم التشغيل (*.%1)").arg(m_extension));
        dialog.setDefaultSuffix(m_extension);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen || chosen->isEmpty())
        return false;

    QString name = QDir::toNativeSeparators(*chosen);
    const QString suffix = QLatin1Char('.') + m_extension;
    if (!m_extension.isEmpty() && name.endsWith(suffix, Qt::CaseInsensitive))
        name.chop(suffix.size());
    m_fileName = name;
    return true;
}
