#include "scenarios.h"

#include "filefixture.h"
#include "filelistbox.h"
#include "filepattern.h"
#include "form1.h"
#include "listbox.h"
#include "lowerbounds.h"
#include "messages.h"
#include "namecollator.h"
#include "plainrows.h"
#include "playlistbuilder.h"
#include "playlistexport.h"
#include "savedialog.h"
#include "savefiledialog.h"
#include "stallprobe.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr int boundThreads = 4;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What Qt offers ready-made: QDir::entryList and a sort by QCollator::compare, the first rows
// picked when there are more than the list takes.
QStringList entryListSorted(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QCollator collator = nameCollator(false);
    const auto before = nameOrder(collator);
    if (names.size() > ListBox::maxCount) {
        std::nth_element(names.begin(), names.begin() + ListBox::maxCount, names.end(), before);
        names.resize(ListBox::maxCount);
    }
    std::sort(names.begin(), names.end(), before);
    return names;
}

// Asks File1 for a folder; the listing comes in from the event loop. A folder of more files
// than the list takes makes the window tell so in a message box, which is answered at once when
// it comes, as a user would, without being shown.
void setFile1Path(FileListBox *file1, const QString &folder, int count)
{
    if (count > ListBox::maxCount)
        Messages::setNextAnswer(QMessageBox::Ok);
    file1->setPath(folder);
}

// The user's export, all of it: Command1 encodes the playlist before it asks for a name (the
// lines the encoding cannot write are told first) and writes the bytes once the file is named.
Outcome exportNow(Form1 &form, const QString &target)
{
    QByteArray bytes;
    const Outcome encoded = PlaylistExport::encode(form.builder().selection(), &bytes, "UTF-8");
    return encoded.ok() ? PlaylistExport::write(bytes, target) : encoded;
}

// Watches the paints of a view, its viewport and its scroll bars.
class PaintWatch : public QObject
{
public:
    // `report`: prints each paint on the error channel.
    PaintWatch(QAbstractItemView *view, int rows, bool report)
        : m_view(view), m_rows(rows), m_report(report)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool holdsRows() const
    {
        return m_view->model() && m_view->model()->rowCount(m_view->rootIndex()) == m_rows;
    }
    // Whether the viewport has painted while the view held the rows.
    bool paintedWithRows() const { return m_paintedWithRows; }
    // The paints since the last call.
    int takePaints() { return std::exchange(m_paints, 0); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget != m_view && !m_view->isAncestorOf(widget))
            return false;
        ++m_paints;
        if (widget == m_view->viewport() && holdsRows())
            m_paintedWithRows = true;
        if (m_report) {
            const QRect rect = static_cast<QPaintEvent *>(event)->rect();
            std::fprintf(stderr, "  paint %s %s %d,%d %dx%d\n", widget->metaObject()->className(),
                         qPrintable(widget->objectName()), rect.x(), rect.y(), rect.width(),
                         rect.height());
        }
        return false;
    }

private:
    QAbstractItemView *m_view;
    int m_rows;
    bool m_report;
    int m_paints = 0;
    bool m_paintedWithRows = false;
};

// Makes the window the active one, as the window a user double-clicks in is. Without a window
// manager an X server may refuse; the lists are then compared as they are.
void activate(QWidget *window)
{
    static bool refused = false;
    if (refused || QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, 2000)) {
        refused = true;
        std::fputs("Note: the windows cannot be made active here.\n", stderr);
    }
}

// Watches for a modal window that `ready` takes as shown to paint, notes when on the stall
// probe's clock and closes it (rejected) from the event loop, as the user who has read it does.
class ModalWatch : public QObject
{
public:
    explicit ModalWatch(std::function<bool(QDialog *, QWidget *painted)> ready)
        : m_ready(std::move(ready))
    {
        QCoreApplication::instance()->installEventFilter(this);
        // The window's own event loop runs while it is shown, where no other wait of the
        // benchmark sees its deadline.
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, [this] {
            if (!seen())
                qFatal("The benchmark waited a minute for a modal window to be shown.");
        });
        m_deadline.start(60000);
    }
    ~ModalWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool seen() const { return m_paintedAt != 0; }
    qint64 paintedAt() const { return m_paintedAt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_paintedAt || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        auto *dialog = qobject_cast<QDialog *>(widget->window());
        if (!dialog || !dialog->isModal() || !m_ready(dialog, widget))
            return false;
        m_paintedAt = StallProbe::now();
        QTimer::singleShot(0, dialog, &QDialog::reject);
        return false;
    }

private:
    std::function<bool(QDialog *, QWidget *)> m_ready;
    qint64 m_paintedAt = 0;
    QTimer m_deadline;
};

} // namespace

Scenarios::Scenarios(const FileFixture &fixture)
    : m_fixture(fixture), m_form(std::make_unique<Form1>()),
      m_plainList(std::make_unique<QListView>()),
      m_plainModel(new QStringListModel(m_plainList.get())),
      m_plainRows(std::make_unique<PlainRows>())
{
    m_form->setPlaylistEncoding("UTF-8");
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qFatal("The main window was not shown.");
    m_file1 = m_form->findChild<FileListBox *>(QStringLiteral("File1"));
    m_list1 = m_form->findChild<ListBox *>(QStringLiteral("List1"));
    m_command2 = m_form->findChild<QPushButton *>(QStringLiteral("Command2"));
    m_command3 = m_form->findChild<QPushButton *>(QStringLiteral("Command3"));
    m_command1 = m_form->findChild<QPushButton *>(QStringLiteral("Command1"));
    m_text1 = m_form->findChild<QLineEdit *>(QStringLiteral("Text1"));
    if (!m_file1 || !m_list1 || !m_command1 || !m_command2 || !m_command3 || !m_text1)
        qFatal("The main window lacks File1, List1, Text1, Command1, Command2 or Command3.");
    m_probe = std::make_unique<StallProbe>(m_form.get());

    // A plain list as an application would make one, of List1's size and font, beside the
    // main window where the screen has room for it.
    m_plainList->setWindowTitle(QStringLiteral("QListView"));
    m_plainList->setUniformItemSizes(true);
    m_plainList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_plainList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_plainList->setFont(m_list1->font());
    m_plainList->setModel(m_plainModel);
    QObject::connect(
        m_plainList.get(), &QAbstractItemView::doubleClicked, m_plainModel,
        [model = m_plainModel](const QModelIndex &index) { model->removeRow(index.row()); });
    m_plainList->resize(m_list1->size());
    const QRect screen = m_form->screen()->availableGeometry();
    const QRect form = m_form->frameGeometry();
    m_plainList->move(form.left() - screen.left() >= m_list1->width() ? screen.left()
                                                                      : form.right() + 1,
                      screen.top());
    m_plainList->show();
    m_plainRows->lookLike(m_file1, m_file1->rowHeight());
    m_plainRows->move(m_plainList->x(), m_plainList->frameGeometry().bottom() + 1);
    m_plainRows->show();
    if (!QTest::qWaitForWindowExposed(m_plainList.get()) ||
        !QTest::qWaitForWindowExposed(m_plainRows.get()))
        qFatal("The plain lists were not shown.");
}

Scenarios::~Scenarios() = default;

void Scenarios::drain()
{
    // Runs the posted events, then on X11 makes a round trip to the server and runs what it
    // had sent.
    QGuiApplication::sync();
}

qint64 Scenarios::waitPainted(QAbstractItemView *view, int rows, const QElapsedTimer &timer)
{
    const bool timed = timer.isValid();
    const bool report = showPaints && timed;
    PaintWatch watch(view, rows, report);
    const QDeadlineTimer deadline(60000);
    std::unique_ptr<QTimer> wake;
    qint64 end = timed ? timer.nsecsElapsed() : 0;
    if (report)
        std::fprintf(stderr, "%s, %d rows: %.3f ms before the event loop\n",
                     view->metaObject()->className(), rows, double(end) / 1e6);
    // Passes of the event loop until the view has painted holding the rows and three passes
    // in a row paint nothing more of it: a change may paint in steps (the rows, then the
    // scroll bar, or a scroll that a delayed layout makes), and the user waits for the last.
    int quiet = 0;
    int idle = 0;
    while (quiet < 3) {
        QCoreApplication::processEvents();
        if (report)
            std::fprintf(stderr, " pass of the event loop done at %.3f ms\n",
                         double(timer.nsecsElapsed()) / 1e6);
        if (watch.takePaints() > 0) {
            end = timed ? timer.nsecsElapsed() : 0;
            quiet = 0;
            continue;
        }
        if (watch.paintedWithRows()) {
            ++quiet;
            continue;
        }
        // Untimed, a list that is not changed (emptied when it is empty) is painted here;
        // a timed change always waits for the paint it asks for.
        if (!timed && watch.holdsRows() && ++idle >= 3) {
            view->viewport()->repaint();
            continue;
        }
        if (deadline.hasExpired())
            qFatal("%s never painted %d rows.", view->metaObject()->className(), rows);
        if (!wake) {
            // The rows or their paint may come from elsewhere (a listing on another thread, a
            // timer); the timer ends each wait for them, so the deadline is seen.
            wake = std::make_unique<QTimer>();
            wake->start(50);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return end;
}

void Scenarios::showFolder(int count)
{
    const QString folder = native(m_fixture.folder(count));
    if (m_file1->Path() != folder) {
        setFile1Path(m_file1, folder, count);
        // The listing comes from the event loop; the rows painted before may be as many.
        const QDeadlineTimer deadline(60000);
        while (m_file1->isReading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    waitPainted(m_file1, std::min(count, int(ListBox::maxCount)));
    drain();
    if (m_file1->Path() != folder)
        qFatal("File1 cannot show %s.", qPrintable(folder));
}

QStringList Scenarios::rows(const ListBox *list) const
{
    QStringList shown;
    for (int i = 0; i < list->ListCount(); ++i)
        shown.append(list->List(i));
    return shown;
}

void Scenarios::fillSelection(int count)
{
    showFolder(count);
    m_command3->click();
    waitPainted(m_list1, 0);
    m_command2->click();
    waitPainted(m_list1, count);
    drain();
    if (m_list1->ListCount() != count)
        qFatal("List1 shows %d entries, not %d.", m_list1->ListCount(), count);
}

Scenarios::FolderChange Scenarios::folderChange(int count, int runs)
{
    const QString folder = m_fixture.folder(count);
    const int shown = std::min(count, int(ListBox::maxCount));
    const FilePattern pattern(QStringLiteral("*.*"));
    // The lower bounds do the same work: they find the same rows in the same order.
    showFolder(count);
    QStringList names;
    if (!LowerBound::readFolder(folder, pattern, &names))
        qFatal("%s cannot be read.", qPrintable(folder));
    const QStringList expected = rows(m_file1);
    if (LowerBound::fileListRows(names, LowerBound::Sort::Keys) != expected ||
        LowerBound::fileListRows(names, LowerBound::Sort::Compare) != expected ||
        LowerBound::fileListRows(names, LowerBound::Sort::Keys, boundThreads) != expected)
        qFatal("The listing lower bounds do not give File1's rows for %d files.", count);

    const auto subject = [&] {
        m_file1->setPath(native(m_fixture.emptyFolder()));
        waitPainted(m_file1, 0);
        drain();
        probeBegin();
        QElapsedTimer timer;
        timer.start();
        setFile1Path(m_file1, native(folder), count);
        const double elapsed = double(waitPainted(m_file1, shown, timer)) / 1e6;
        probeEnd();
        if (m_file1->ListCount() != shown)
            qFatal("File1 shows %d files, not %d.", m_file1->ListCount(), shown);
        return Marks{elapsed};
    };
    m_plainRows->lookLike(m_file1, m_file1->rowHeight());
    const qsizetype firstRows = m_plainRows->visibleRows() + 1;
    const auto paintFirstRows = [&](const QStringList &rows) {
        m_plainRows->showRows(rows.first(std::min(firstRows, rows.size())), int(rows.size()));
    };
    const auto baselines = [&] {
        // The folder is read once; each way of sorting is timed on the names read, and the
        // paint of the first rows once.
        QElapsedTimer timer;
        timer.start();
        QStringList read;
        if (!LowerBound::readFolder(folder, pattern, &read))
            qFatal("%s cannot be read.", qPrintable(folder));
        const double readMs = double(timer.nsecsElapsed()) / 1e6;
        QStringList shownRows;
        const auto sortMs = [&](LowerBound::Sort sort, int threads) {
            timer.start();
            shownRows = LowerBound::fileListRows(read, sort, threads);
            return double(timer.nsecsElapsed()) / 1e6;
        };
        const double keysMs = sortMs(LowerBound::Sort::Keys, 1);
        const double compareMs = sortMs(LowerBound::Sort::Compare, 1);
        const double threadedMs = sortMs(LowerBound::Sort::Keys, boundThreads);
        if (shownRows.size() != shown)
            qFatal("The listing lower bound found %lld files.", qlonglong(shownRows.size()));
        timer.start();
        paintFirstRows(shownRows);
        const double paintMs = double(timer.nsecsElapsed()) / 1e6;

        timer.start();
        paintFirstRows(entryListSorted(folder));
        const double entryListMs = double(timer.nsecsElapsed()) / 1e6;
        return Marks{readMs + std::min(keysMs, compareMs) + paintMs, readMs + keysMs + paintMs,
                     readMs + threadedMs + paintMs, entryListMs};
    };
    const Samples samples = sample(runs, subject, baselines);
    FolderChange result{compare(samples, 0, 0), compare(samples, 0, 1), compare(samples, 0, 2),
                        compare(samples, 0, 3)};
    result.bound.stall = stalls([&] { subject(); });
    return result;
}

Comparison Scenarios::selectAll(int count, int runs)
{
    showFolder(count);
    const QStringList shown = rows(m_file1);
    const auto boundOrder = [&] {
        return LowerBound::sortedByKeys(shown, true, true, shown.size());
    };
    QStringList sorted;
    for (const qsizetype i : boundOrder())
        sorted.append(shown[i]);

    const auto subject = [&] {
        m_command3->click();
        waitPainted(m_list1, 0);
        drain();
        probeBegin();
        QElapsedTimer timer;
        timer.start();
        m_command2->click();
        const qint64 elapsed = waitPainted(m_list1, count, timer);
        probeEnd();
        if (m_list1->ListCount() != count)
            qFatal("List1 shows %d entries, not %d.", m_list1->ListCount(), count);
        return elapsed;
    };
    m_plainRows->lookLike(m_list1, m_list1->rowHeight());
    const qsizetype firstRows = std::min<qsizetype>(m_plainRows->visibleRows() + 1, count);
    const auto baseline = [&] {
        QElapsedTimer timer;
        timer.start();
        const std::vector<qsizetype> order = boundOrder();
        QStringList first;
        first.reserve(firstRows);
        for (qsizetype i = 0; i < firstRows; ++i)
            first.append(shown[order[size_t(i)]]);
        m_plainRows->showRows(first, count);
        return timer.nsecsElapsed();
    };
    Comparison result = compare(runs, subject, baseline);
    if (rows(m_list1) != sorted)
        qFatal("List1's order is not the order of the sort-key lower bound.");
    result.stall = stalls([&] { subject(); });
    return result;
}

qint64 Scenarios::doubleClickMiddleRow(QAbstractItemView *view)
{
    const int rows = view->model()->rowCount(view->rootIndex());
    const QModelIndex index = view->model()->index(rows / 2, 0, view->rootIndex());
    QWidget *viewport = view->viewport();
    activate(view->window());
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
    drain();
    // The pointer rests on the row, where the user double-clicks; the first click of the
    // double-click has made the row current and selected it.
    const QRect rect = view->visualRect(index);
    const QPoint at(rect.left() + std::min(rect.width(), viewport->width()) / 2, rect.center().y());
    QCursor::setPos(viewport->mapToGlobal(at));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    drain();
    if (view->currentIndex() != index || !view->selectionModel()->isSelected(index))
        qFatal("The first click did not make the middle row current.");

    // The second press, its double-click event and the release, then the repaint.
    probeBegin();
    QElapsedTimer timer;
    timer.start();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    const qint64 elapsed = waitPainted(view, rows - 1, timer);
    probeEnd();
    if (view->model()->rowCount(view->rootIndex()) != rows - 1)
        qFatal("The double-click removed no row.");
    return elapsed;
}

Comparison Scenarios::removeOne(int count, int runs)
{
    fillSelection(count);
    m_plainModel->setStringList(rows(m_list1));
    waitPainted(m_plainList.get(), count);
    Comparison result = compare(
        runs, [&] { return doubleClickMiddleRow(m_list1); },
        [&] { return doubleClickMiddleRow(m_plainList.get()); });
    // Each stall run takes one more row away; the list keeps nearly all of them.
    result.stall = stalls([&] { doubleClickMiddleRow(m_list1); });
    return result;
}

Comparison Scenarios::removeOneWithoutView(int count, int runs)
{
    showFolder(count);
    const QStringList shown = rows(m_file1);
    PlaylistBuilder builder;
    if (!builder.addAllFiles(m_file1->Path(), shown).ok())
        qFatal("The entries were not added.");
    QStringList display;
    for (int i = 0; i < builder.selection().count(); ++i)
        display.append(builder.selection().displayName(i));
    QStringListModel model(display);
    // Each run takes a batch out of the middle and gives the time of one removal.
    const int batch = std::clamp(count / 100, 1, 100);

    const auto subject = [&] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < batch; ++i)
            builder.removeEntry(builder.selection().count() / 2);
        return timer.nsecsElapsed() / batch;
    };
    const auto baseline = [&] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < batch; ++i)
            model.removeRow(model.rowCount() / 2);
        return timer.nsecsElapsed() / batch;
    };
    return compare(runs, subject, baseline);
}

Comparison Scenarios::exportPlaylist(int count, int runs)
{
    return compareExport(count, runs, [this](const QByteArray &, const QString &target) {
        return exportNow(*m_form, target);
    });
}

Comparison Scenarios::exportOnceNamed(int count, int runs)
{
    return compareExport(count, runs, [](const QByteArray &bytes, const QString &target) {
        return PlaylistExport::write(bytes, target);
    });
}

Comparison Scenarios::compareExport(
    int count, int runs,
    const std::function<Outcome(const QByteArray &, const QString &)> &exportTo)
{
    fillSelection(count);
    const QString target = m_fixture.scratchFile(QStringLiteral("playlist.m3u"));
    const QString boundTarget = m_fixture.scratchFile(QStringLiteral("bound.m3u"));
    QByteArray bytes;
    if (!PlaylistExport::encode(m_form->builder().selection(), &bytes, "UTF-8").ok())
        qFatal("The playlist cannot be encoded.");
    // Both replace a file that is there, as a second export does.
    if (!exportTo(bytes, target).ok() || !LowerBound::writeDurably(bytes, boundTarget))
        qFatal("The playlists cannot be written.");

    const auto timed = [](const auto &work) {
        QElapsedTimer timer;
        timer.start();
        work();
        return timer.nsecsElapsed();
    };
    const Comparison result = compare(
        runs,
        [&] {
            return timed([&] {
                const Outcome outcome = exportTo(bytes, target);
                if (!outcome.ok())
                    qFatal("The playlist was not written: %s", qPrintable(outcome.message));
            });
        },
        [&] {
            return timed([&] {
                if (!LowerBound::writeDurably(bytes, boundTarget))
                    qFatal("%s cannot be written.", qPrintable(boundTarget));
            });
        });
    QFile written(target);
    if (!written.open(QIODevice::ReadOnly) || written.readAll() != bytes)
        qFatal("The playlist on disk is not the bytes the lower bound writes.");
    return result;
}

const char *Scenarios::stallMethod() const
{
    return m_probe->method();
}

double Scenarios::stallProbeLateness() const
{
    return m_probe->longestGapMs();
}

double Scenarios::stallCheck(double busyMs)
{
    drain();
    m_probe->begin();
    // Lets the probe ask while the event loop is free, then keeps the UI thread busy.
    waitFor([start = StallProbe::now()] { return StallProbe::now() - start > 20000000; },
            "the probe's first answers");
    QElapsedTimer busy;
    busy.start();
    while (double(busy.nsecsElapsed()) / 1e6 < busyMs) {
    }
    return m_probe->end();
}

void Scenarios::probeBegin()
{
    if (m_probing)
        m_probe->begin();
}

void Scenarios::probeEnd(qint64 until)
{
    if (m_probing)
        m_lastStall = m_probe->end(until);
}

Stall Scenarios::stalls(const std::function<void()> &run)
{
    run(); // warms up, as the timed runs do
    std::vector<double> longest;
    m_probing = true;
    for (int i = 0; i < stallRuns; ++i) {
        run();
        longest.push_back(m_lastStall);
    }
    m_probing = false;
    return stallOf(longest);
}

void Scenarios::waitFor(const std::function<bool()> &done, const char *what)
{
    const QDeadlineTimer deadline(60000);
    QTimer wake; // so that the deadline is seen while nothing else happens
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            qFatal("The benchmark waited a minute for %s.", what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

Stall Scenarios::deleteAll(int count)
{
    return stalls([&] {
        fillSelection(count);
        probeBegin();
        m_command3->click();
        waitPainted(m_list1, 0, QElapsedTimer());
        probeEnd();
        if (m_list1->ListCount() != 0)
            qFatal("Delete all left %d entries.", m_list1->ListCount());
    });
}

Stall Scenarios::typeInExtensionBox(int count)
{
    showFolder(count);
    const QString folder = m_fixture.folder(count);
    QStringList names;
    if (!LowerBound::readFolder(folder, FilePattern(QStringLiteral("*.mp3")), &names))
        qFatal("%s cannot be read.", qPrintable(folder));
    const int matching = int(names.size());
    const int shown = std::min(matching, int(ListBox::maxCount));
    const auto typeInto = [&](const QString &text, int caret) {
        m_text1->setText(text);
        m_text1->setCursorPosition(caret);
        waitFor([&] { return !m_file1->isReading(); }, "File1's listing");
    };
    const Stall result = stalls([&] {
        typeInto(QStringLiteral("mp."), 2);
        waitPainted(m_file1, 0);
        drain();
        if (matching > ListBox::maxCount)
            Messages::setNextAnswer(QMessageBox::Ok);
        probeBegin();
        QTest::keyClick(m_text1, Qt::Key_3);
        waitFor([&] { return !m_file1->isReading(); }, "File1's listing");
        waitPainted(m_file1, shown, QElapsedTimer());
        probeEnd();
        if (m_file1->ListCount() != shown || m_text1->text() != QLatin1StringView("mp3."))
            qFatal("The extension box shows %s and File1 %d files, not %d.",
                   qPrintable(m_text1->text()), m_file1->ListCount(), shown);
    });
    typeInto(QStringLiteral("."), 0);
    Messages::clearAnswers();
    return result;
}

Stall Scenarios::execute(int chosen, int folderCount)
{
    fillSelection(chosen);
    showFolder(folderCount);
    return stalls([&] {
        bool finished = false;
        const QMetaObject::Connection done =
            QObject::connect(m_form.get(), &Form1::exportFinished, [&] { finished = true; });
        // Shown once the folder is read and the list has painted what it found.
        ModalWatch watch([](QDialog *dialog, QWidget *painted) {
            auto *fileDialog = qobject_cast<SaveFileDialog *>(dialog);
            auto *list = fileDialog ? fileDialog->findChild<QListView *>(QStringLiteral("listView"))
                                    : nullptr;
            return list && !fileDialog->isBusy() && painted == list->viewport();
        });
        drain();
        probeBegin();
        m_command1->click();
        waitFor([&] { return finished; }, "the save dialog");
        probeEnd(watch.paintedAt());
        QObject::disconnect(done);
        if (!watch.seen())
            qFatal("The save dialog was not seen.");
    });
}

Stall Scenarios::exportNamed(int count)
{
    fillSelection(count);
    const QString target = m_fixture.scratchFile(QStringLiteral("named.m3u"));
    const QByteArray expected = [&] {
        QByteArray bytes;
        if (!PlaylistExport::encode(m_form->builder().selection(), &bytes, "UTF-8").ok())
            qFatal("The playlist cannot be encoded.");
        return bytes;
    }();
    return stalls([&] {
        QFile::remove(target);
        bool finished = false;
        const QMetaObject::Connection done =
            QObject::connect(m_form.get(), &Form1::exportFinished, [&] { finished = true; });
        SaveDialog::setNextFileName(native(target));
        drain();
        probeBegin();
        m_command1->click();
        waitFor([&] { return finished; }, "the export");
        probeEnd();
        QObject::disconnect(done);
        QFile written(target);
        if (!written.open(QIODevice::ReadOnly) || written.readAll() != expected)
            qFatal("The playlist was not written.");
        // File1 reads its folder again after an export.
        waitFor([&] { return !m_file1->isReading(); }, "File1's listing");
    });
}

Stall Scenarios::capMessage(int count)
{
    return stalls([&] {
        m_file1->setPath(native(m_fixture.emptyFolder()));
        waitPainted(m_file1, 0);
        drain();
        ModalWatch watch([](QDialog *dialog, QWidget *painted) {
            return qobject_cast<QMessageBox *>(dialog) && painted == dialog;
        });
        probeBegin();
        m_file1->setPath(native(m_fixture.folder(count)));
        waitFor([&] { return watch.seen(); }, "the message of the files left out");
        probeEnd(watch.paintedAt());
        // The box closes; File1 shows what it takes.
        waitPainted(m_file1, int(ListBox::maxCount));
    });
}

Stall Scenarios::failureMessage(int count)
{
    fillSelection(count);
    const QString target = m_fixture.scratchFile(QStringLiteral("not there/list.m3u"));
    return stalls([&] {
        bool finished = false;
        const QMetaObject::Connection done =
            QObject::connect(m_form.get(), &Form1::exportFinished, [&] { finished = true; });
        ModalWatch watch([](QDialog *dialog, QWidget *painted) {
            return qobject_cast<QMessageBox *>(dialog) && painted == dialog;
        });
        SaveDialog::setNextFileName(native(target));
        drain();
        probeBegin();
        m_command1->click();
        waitFor([&] { return finished && watch.seen(); }, "the failure's message");
        probeEnd(watch.paintedAt());
        QObject::disconnect(done);
        waitFor([&] { return !m_file1->isReading(); }, "File1's listing");
    });
}
