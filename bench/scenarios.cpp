#include "scenarios.h"

#include "paintwatch.h"

#include "filefixture.h"
#include "filelistbox.h"
#include "form1.h"
#include "listbox.h"
#include "namecollator.h"
#include "playlistbuilder.h"
#include "playlistexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

volatile qsizetype resultSink = 0;

// Flushes a written file's data to the disk, as the safe replace does before its rename.
bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#if defined(Q_OS_WIN)
    return _commit(file.handle()) == 0;
#elif defined(Q_OS_LINUX)
    return ::fdatasync(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Keeps the compiler from dropping a baseline's result.
void keep(const QStringList &names)
{
    resultSink = names.size();
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Sorts the names as the lists do, the baselines' sorting: numeric for the chosen files, digit
// by digit for the file list.
void sortByCollation(QStringList &names, bool numeric)
{
    const QCollator collator = nameCollator(numeric);
    std::sort(names.begin(), names.end(),
              [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

// Removing the middle item `count` times, the baseline of both removal scenarios.
qint64 removeMiddleItems(QStringList names, int count)
{
    names.detach();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        names.removeAt(names.size() / 2);
    const qint64 elapsed = timer.nsecsElapsed();
    keep(names);
    return elapsed;
}

} // namespace

Scenarios::Scenarios(const FileFixture &fixture)
    : m_fixture(fixture), m_form(std::make_unique<Form1>())
{
    m_form->setPlaylistEncoding("UTF-8");
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qFatal("The main window was not shown.");
    m_file1 = m_form->findChild<FileListBox *>(QStringLiteral("File1"));
    m_list1 = m_form->findChild<ListBox *>(QStringLiteral("List1"));
    m_command2 = m_form->findChild<QPushButton *>(QStringLiteral("Command2"));
    m_command3 = m_form->findChild<QPushButton *>(QStringLiteral("Command3"));
    if (!m_file1 || !m_list1 || !m_command2 || !m_command3)
        qFatal("The main window lacks File1, List1, Command2 or Command3.");
}

Scenarios::~Scenarios() = default;

void Scenarios::settle(ListBox *list)
{
    // Until the list has painted what it now holds: the event loop runs the paint the change
    // asked for; only when it ran none is the list painted here, so no run paints twice.
    PaintWatch watch(list->viewport());
    QCoreApplication::processEvents();
    if (watch.paints() == 0)
        list->viewport()->repaint();
}

void Scenarios::showFolder(int count)
{
    const QString folder = native(m_fixture.folder(count));
    if (m_file1->Path() != folder && !m_file1->setPath(folder))
        qFatal("File1 cannot show %s.", qPrintable(folder));
    settle(m_file1);
}

QStringList Scenarios::shownFiles(int count)
{
    showFolder(count);
    QStringList shown;
    for (int i = 0; i < m_file1->ListCount(); ++i)
        shown.append(m_file1->List(i));
    return shown;
}

void Scenarios::fillSelection(int count)
{
    showFolder(count);
    m_command3->click();
    m_command2->click();
    settle(m_list1);
    if (m_list1->ListCount() != count)
        qFatal("List1 shows %d entries, not %d.", m_list1->ListCount(), count);
}

Comparison Scenarios::folderChange(int count, int runs)
{
    const QString folder = m_fixture.folder(count);
    const auto subject = [&] {
        m_file1->setPath(native(m_fixture.emptyFolder()));
        settle(m_file1);
        QElapsedTimer timer;
        timer.start();
        m_file1->setPath(native(folder));
        settle(m_file1);
        const qint64 elapsed = timer.nsecsElapsed();
        if (m_file1->ListCount() != count)
            qFatal("File1 shows %d files, not %d.", m_file1->ListCount(), count);
        return elapsed;
    };
    const auto baseline = [&] {
        QElapsedTimer timer;
        timer.start();
        QStringList names =
            QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
        sortByCollation(names, false);
        const qint64 elapsed = timer.nsecsElapsed();
        keep(names);
        return elapsed;
    };
    return compare(runs, subject, baseline);
}

Comparison Scenarios::selectAll(int count, int runs)
{
    const QStringList shown = shownFiles(count);

    const auto subject = [&] {
        m_command3->click();
        settle(m_list1);
        QElapsedTimer timer;
        timer.start();
        m_command2->click();
        settle(m_list1);
        const qint64 elapsed = timer.nsecsElapsed();
        if (m_list1->ListCount() != count)
            qFatal("List1 shows %d entries, not %d.", m_list1->ListCount(), count);
        return elapsed;
    };
    const auto baseline = [&] {
        QStringList names = shown;
        names.detach();
        QElapsedTimer timer;
        timer.start();
        sortByCollation(names, true);
        const qint64 elapsed = timer.nsecsElapsed();
        keep(names);
        return elapsed;
    };
    return compare(runs, subject, baseline);
}

Comparison Scenarios::removeEntries(int count, int runs)
{
    const QStringList shown = shownFiles(count);

    const auto subject = [&] {
        fillSelection(count);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            m_list1->setListIndex(m_list1->ListCount() / 2);
            emit m_list1->DblClick(); // as a double-click on the row raises it
        }
        settle(m_list1);
        const qint64 elapsed = timer.nsecsElapsed();
        if (m_list1->ListCount() != 0)
            qFatal("List1 still shows %d entries.", m_list1->ListCount());
        return elapsed;
    };
    // A run at the largest size takes seconds and needs no warm-up.
    return compare(
        runs, subject, [&] { return removeMiddleItems(shown, count); }, count <= 10000);
}

Comparison Scenarios::removeEntriesWithoutView(int count, int runs)
{
    const QStringList shown = shownFiles(count);
    const QString folder = m_file1->Path();
    const auto subject = [&] {
        PlaylistBuilder builder;
        if (!builder.addAllFiles(folder, shown).ok())
            qFatal("The entries were not added.");
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i)
            builder.removeEntry(builder.selection().count() / 2);
        const qint64 elapsed = timer.nsecsElapsed();
        if (builder.selection().count() != 0)
            qFatal("The builder still holds %d entries.", builder.selection().count());
        return elapsed;
    };
    return compare(runs, subject, [&] { return removeMiddleItems(shown, count); });
}

Comparison Scenarios::exportPlaylist(int count, int runs)
{
    return exportPlaylist(count, runs, false);
}

Comparison Scenarios::exportAgainstSyncedWrite(int count, int runs)
{
    return exportPlaylist(count, runs, true);
}

Comparison Scenarios::exportPlaylist(int count, int runs, bool syncBaseline)
{
    fillSelection(count);
    const QString target = m_fixture.scratchFile(QStringLiteral("playlist.m3u"));
    const QString plainTarget = m_fixture.scratchFile(QStringLiteral("plain.m3u"));
    QByteArray bytes;
    if (!PlaylistExport::encode(m_form->builder().lines(), &bytes, "UTF-8").ok())
        qFatal("The playlist cannot be encoded.");
    for (const QString &name : {target, plainTarget}) {
        if (!PlaylistExport::write(bytes, name).ok())
            qFatal("%s cannot be written.", qPrintable(name));
    }

    const auto subject = [&] {
        QElapsedTimer timer;
        timer.start();
        const Outcome outcome =
            PlaylistExport::exportPlaylist(m_form->builder().lines(), target, "UTF-8");
        const qint64 elapsed = timer.nsecsElapsed();
        if (!outcome.ok())
            qFatal("The playlist was not written: %s", qPrintable(outcome.message));
        return elapsed;
    };
    const auto baseline = [&] {
        QElapsedTimer timer;
        timer.start();
        QFile file(plainTarget);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("%s cannot be written.", qPrintable(plainTarget));
        if (syncBaseline && !syncToDisk(file))
            qFatal("%s cannot be synced.", qPrintable(plainTarget));
        file.close();
        return timer.nsecsElapsed();
    };
    const Comparison result = compare(runs, subject, baseline);
    QFile written(target);
    if (!written.open(QIODevice::ReadOnly) || written.readAll() != bytes)
        qFatal("The playlist on disk is not the bytes the baseline writes.");
    return result;
}
