#include "savedialog.h"

#include "diskpool.h"
#include "savefiledialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformtheme.h>

#include <deque>
#include <utility>

namespace {

const QString title = QStringLiteral("حفظ قائمة التشغيل");

// The test seam's answers, while a test gives them, and what each showing opened with.
struct Answer
{
    std::optional<QString> name;
    std::optional<int> typeIndex;
};
std::optional<std::deque<Answer>> answers;
QList<SaveDialog::Shown> shownForTests;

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

SaveDialog::SaveDialog(QWidget *parent) : QObject(parent), m_patience(new QTimer(this))
{
    // The dialog itself would then stop on the folder that does not answer.
    m_patience->setSingleShot(true);
    m_patience->setInterval(1000);
    connect(m_patience, &QTimer::timeout, this, [this] { openIn(QDir::homePath()); });
}

QWidget *SaveDialog::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

QString SaveDialog::extension() const
{
    return m_typeIndex >= 0 && m_typeIndex < m_types.size() ? m_types[m_typeIndex].extension
                                                            : QString();
}

void SaveDialog::prepare(std::function<void()> ready)
{
    m_ready = std::move(ready);
    m_patience->start();
    m_preparing.start(
        QString(), [dir = m_initialDir] { return existingFolder(dir); },
        [this](const QString &folder) { openIn(folder); });
}

void SaveDialog::openIn(const QString &folder)
{
    m_patience->stop();
    m_preparing.drop();
    m_startDir = folder;
    m_name.clear();
    std::exchange(m_ready, {})();
}

SaveDialog::Kind SaveDialog::choose(bool platformOffers, bool ownAsked)
{
    return platformOffers && !ownAsked ? Kind::Platform : Kind::Own;
}

SaveDialog::Kind SaveDialog::kind()
{
    const QByteArray own = qgetenv("KORVELA_OWN_SAVE_DIALOG");
    // The theme decides whether QFileDialog shows the platform's dialog; where it does not, Qt
    // shows its widget dialog, which reads the whole folder on the UI thread.
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    return choose(theme && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog),
                  !own.isEmpty() && own != "0");
}

void SaveDialog::setNextFileName(const std::optional<QString> &name, std::optional<int> typeIndex)
{
    shownForTests.clear();
    if (!name) {
        answers.reset();
        return;
    }
    answers.emplace();
    answers->push_back({*name, typeIndex});
}

void SaveDialog::addNextFileName(const QString &name, std::optional<int> typeIndex)
{
    if (!answers)
        answers.emplace();
    answers->push_back({name, typeIndex});
}

QList<SaveDialog::Shown> SaveDialog::shown()
{
    return shownForTests;
}

QStringList SaveDialog::filters() const
{
    QStringList filters;
    for (const FileType &type : std::as_const(m_types))
        filters.append(QStringLiteral("%1 (*.%2)").arg(type.description, type.extension));
    return filters;
}

QStringList SaveDialog::suffixes() const
{
    QStringList suffixes;
    for (const FileType &type : std::as_const(m_types))
        suffixes.append(u'.' + type.extension);
    return suffixes;
}

void SaveDialog::openFolder(const QString &folder)
{
    m_startDir = QDir::toNativeSeparators(folder);
    m_name.clear();
}

bool SaveDialog::ShowSave()
{
    const QString folder = m_startDir;
    std::optional<QString> answer;
    if (answers) {
        shownForTests.append({m_startDir, m_name, m_typeIndex});
        if (!answers->empty()) {
            const Answer next = answers->front();
            answers->pop_front();
            m_typeIndex = next.typeIndex.value_or(m_typeIndex);
            answer = next.name;
            if (answer)
                m_name = *answer;
        }
    } else {
        answer = kind() == Kind::Platform ? showPlatform() : showOwn();
    }
    if (!answer || answer->isEmpty())
        return false;
    m_chosen =
        SaveName::read(*answer, QDir::fromNativeSeparators(folder), suffixes(), u'.' + extension());
    return true;
}

std::optional<QString> SaveDialog::showOwn()
{
    QList<SaveFileDialog::Type> types;
    for (const FileType &type : std::as_const(m_types))
        types.append(
            {QStringLiteral("%1 (*.%2)").arg(type.description, type.extension), type.extension});
    // It never asks before replacing a file: the caller decides from the name returned.
    SaveFileDialog dialog(parentWidget(), title, m_startDir, types, m_typeIndex);
    dialog.setFileName(m_name);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    m_typeIndex = dialog.typeIndex();
    m_startDir = QDir::toNativeSeparators(dialog.folder());
    m_name = dialog.fileName();
    if (!accepted)
        return std::nullopt;
    return dialog.selectedFile();
}

std::optional<QString> SaveDialog::showPlatform()
{
    const QStringList filters = this->filters();
    QString selected = filters.value(m_typeIndex);
    const QString start =
        m_name.isEmpty() ? m_startDir : QDir::toNativeSeparators(QDir(m_startDir).filePath(m_name));
    // The platform's dialog reads the folders itself, off this program's thread. Its own
    // question before replacing a file is left out: the program asks, since the file written
    // may differ from the name chosen ("Party.mp3" is written as "Party.mp3.m3u").
    QString answer = QFileDialog::getSaveFileName(parentWidget(), title, start,
                                                  filters.join(QLatin1String(";;")), &selected,
                                                  QFileDialog::DontConfirmOverwrite);
    if (const qsizetype index = filters.indexOf(selected); index >= 0)
        m_typeIndex = int(index);
    if (answer.isEmpty())
        return std::nullopt;
#ifdef Q_OS_WIN
    answer = SaveName::withoutAppendedSuffix(answer, suffixes(), u'.' + extension());
#endif
    // From the path alone: the folder it is in, and its name, to show again after a refusal.
    const QString path = QDir::fromNativeSeparators(answer);
    const qsizetype cut = path.lastIndexOf(u'/');
    if (cut >= 0 && cut + 1 < path.size()) {
        m_startDir = QDir::toNativeSeparators(cut == 0 ? QStringLiteral("/") : path.left(cut));
        m_name = path.mid(cut + 1);
    }
    return answer;
}
