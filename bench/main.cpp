// korvela-bench: times what the user waits for against the lower bound of the same work, taken
// in the same run, and prints the goals with the ratios measured, reference points that tell
// where the time goes, and how the times grow with the number of files, as markdown tables.
// The window scenarios end when the list that shows the result has painted it; run them on a
// real X server too (--x11), where a paint also goes through the server. Each window scenario
// also gives the longest time the window went without answering (StallProbe), in runs of its
// own; some are measured for that alone (Delete all, typing, Execute, the messages).
//
//   korvela-bench               every scenario, on the platform QT_QPA_PLATFORM names
//   korvela-bench --x11         the same on an X server of its own (Xvfb, on a free display)
//   korvela-bench --openbox     the same with openbox managing the windows
//   korvela-bench --quick       fewer runs, for a first look
//   korvela-bench --only=WORD   only the scenarios whose name holds WORD ("start", "folder",
//                               "select", "removal", "export", "memory", "delete", "typing",
//                               "execute", "message", "machine"), for a profiler run
//   korvela-bench --sizes=LIST  these numbers of files (comma-separated) instead of each
//                               scenario's own (the folder change: 1000,32767,100000; the
//                               others: 1000,10000,32767, as many as the lists take)
//   korvela-bench --paints      also prints, on the error channel, every paint that a timed
//                               window scenario waits for and when each event loop pass ended
#include "appsetup.h"
#include "filefixture.h"
#include "listbox.h"
#include "lowerbounds.h"
#include "probes.h"
#include "scenarios.h"
#include "table.h"
#include "xserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <cstdio>

#include <unistd.h>

namespace {

// This size and the next are also the two ends of the growth table; addGrowth() needs a result at
// both.
constexpr int smallest = 1000;
constexpr int largest = ListBox::maxCount;
// Past the list's limit, so a scenario at this size reads more names than the list can show. It is
// also the highest count that --sizes accepts.
constexpr int biggestFolder = 100000;

// --only is searched for in these names, and all but the start, memory and machine ones are also
// printed as labels. Rewording one therefore changes which words select its scenario.
const char *const startScenario = "Start";
const char *const folderScenario = "Folder change";
const char *const selectScenario = "Select all";
const char *const removalScenario = "One removal with repaint";
const char *const exportScenario = "Export";
const char *const memoryScenario = "Memory";
const char *const deleteScenario = "Delete all";
const char *const typingScenario = "Typing in the extension box";
// Not plain ASCII, so this name must go through QString::fromUtf8(), where the others can be
// viewed as Latin-1.
const char *const executeScenario = "«نفذ» (Execute): the save dialog opened and listed";
const char *const exportNamedScenario = "Export, the name given: encoded, written, told";
const char *const capScenario = "The message of files left out (the cap)";
const char *const failureScenario = "The message of a failed export";
const char *const machineScenario = "Machine time of a playlist, against the shell";
// A frame at 60 Hz lasts 1000 / 60 = 16.7 ms; the limit is the whole millisecond below it.
constexpr double frameMs = 16;

// The command line's choices, with the numbers of runs that follow from them. Every number of runs
// is odd, so there is one middle value to take as a median.
struct Options
{
    bool quick = false;
    bool x11 = false;
    bool windowManager = false;
    QString only;
    QList<int> sizes; // empty: each scenario's own

    bool chosen(const char *scenario) const
    {
        // Without --only the word is empty and every name contains it. Case is ignored and parts
        // of names count, so --only=export picks Export, the export with a given name and the
        // message of a failed export.
        return QString::fromUtf8(scenario).contains(only, Qt::CaseInsensitive);
    }
    // `own` comes back as it is when --sizes was not given; otherwise the sizes asked for are kept
    // up to `most`, in their order. Sizes 1000,50000 with a `most` of 32,767 give 1000 alone. The
    // result can be empty, and a loop over it then measures nothing.
    QList<int> sizesFor(const QList<int> &own, int most) const
    {
        if (sizes.isEmpty())
            return own;
        QList<int> taken;
        for (int count : sizes) {
            if (count <= most)
                taken.append(count);
        }
        return taken;
    }
    int runsFor(int count) const
    {
        if (quick)
            return 3;
        // Larger folders get fewer runs: 21 at 1,000 files, 11 at 10,000, 9 at 32,767 and 7 at
        // 100,000.
        return count <= smallest ? 21 : (count <= 10000 ? 11 : (count <= largest ? 9 : 7));
    }
    int removalRuns() const { return quick ? 9 : 61; }
    int startRuns() const { return quick ? 5 : 21; }
    int memoryRuns() const { return quick ? 1 : 3; }
    int stallRuns() const { return quick ? 3 : 11; }
};

// Runs before the application object exists, so Qt's own arguments, such as -platform, also end in
// the fatal branch. Repeated --sizes options add up, while the last --only wins.
Options parse(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1StringView("--quick")) {
            options.quick = true;
        } else if (argument == QLatin1StringView("--x11")) {
            options.x11 = true;
        } else if (argument == QLatin1StringView("--openbox")) {
            // A window manager needs a server to work on, so --openbox implies --x11.
            options.x11 = true;
            options.windowManager = true;
        } else if (argument == QLatin1StringView("--paints")) {
            // Goes straight to a static member of Scenarios rather than into Options, so it is in
            // force before a scenario runs.
            Scenarios::showPaints = true;
        } else if (argument.startsWith(QLatin1StringView("--only="))) {
            // 7 is the length of "--only=", as 8 is that of "--sizes=" below.
            options.only = argument.mid(7);
        } else if (argument.startsWith(QLatin1StringView("--sizes="))) {
            for (const QString &size : argument.mid(8).split(u',', Qt::SkipEmptyParts)) {
                const int count = size.toInt();
                // toInt() gives 0 for text that is not a number, so a mistyped size is refused
                // here as well.
                if (count < 1 || count > biggestFolder)
                    qFatal("Sizes go from 1 to %d files.", biggestFolder);
                options.sizes.append(count);
            }
        } else {
            qFatal("Unknown argument %s; see the top of bench/main.cpp.", qPrintable(argument));
        }
    }
    return options;
}

void print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    // Flushed at once, so the text is out even when stdout is a pipe or a file and qFatal() later
    // aborts the program.
    std::fflush(stdout);
}

QString met(bool ok)
{
    return ok ? QStringLiteral("yes") : QStringLiteral("**no**");
}

QString times(double ratio)
{
    return formatRatio(ratio) + QStringLiteral(" ×");
}

// Needs an n above 1 when used as a divisor, as the growth limit does: log2(1) is 0.
double nLogN(double n)
{
    return n * std::log2(n);
}

// The goals, each with the times measured, the lower bound and whether it is met.
class Goals
{
public:
    Goals()
        : m_table({QStringLiteral("Scenario"), QStringLiteral("Goal"), QStringLiteral("Files"),
                   QStringLiteral("Korvela"), QStringLiteral("Baseline"),
                   QStringLiteral("Measured"), QStringLiteral("Met"),
                   QStringLiteral("Longest UI stall, min / median / max"),
                   QStringLiteral("Stall ≤ 16 ms")})
    {}

    // `limit` is the highest ratio that still meets the goal. A negative `files` prints a dash,
    // while 0 stands for the empty folder and prints as 0.
    void add(const QString &scenario, const QString &goal, double limit, int files,
             const Comparison &result)
    {
        m_table.addRow({scenario, goal, files < 0 ? QStringLiteral("-") : QString::number(files),
                        formatDuration(result.subjectMs), formatDuration(result.baselineMs),
                        times(result.ratio), met(result.ratio <= limit), stallText(result.stall),
                        stallMet(result.stall)});
        m_empty = false;
    }
    // A scenario measured for its stall alone.
    void addStall(const QString &scenario, int files, const Stall &stall)
    {
        // There is no baseline or ratio here, so these columns get a dash and the verdict rests on
        // the stall alone.
        const QString none = QStringLiteral("–");
        m_table.addRow({scenario, QStringLiteral("longest UI stall ≤ one frame"),
                        QString::number(files), none, none, none, none, stallText(stall),
                        stallMet(stall)});
        m_empty = false;
    }
    // Judges a difference, not a ratio: the peaks come in KB and the limit is in MB. With 61,440
    // KB against 51,200 KB the row shows 60.0 MB, 50.0 MB and +10.0 MB, which meets a limit of 12.
    void addMemory(const QString &scenario, const QString &goal, double limitMb, int files,
                   double subjectKb, double baselineKb)
    {
        const double moreMb = (subjectKb - baselineKb) / 1024;
        m_table.addRow({scenario, goal, QString::number(files),
                        QStringLiteral("%1 MB").arg(subjectKb / 1024, 0, 'f', 1),
                        QStringLiteral("%1 MB").arg(baselineKb / 1024, 0, 'f', 1),
                        QStringLiteral("+%1 MB").arg(moreMb, 0, 'f', 1), met(moreMb <= limitMb),
                        QStringLiteral("–"), QStringLiteral("–")});
        m_empty = false;
    }
    // True until one of the add functions has put in a row. While it is true, main() prints
    // neither the table nor the notes that explain it.
    bool isEmpty() const { return m_empty; }
    QString text() const { return m_table.text(); }

private:
    static QString stallText(const Stall &stall)
    {
        // No runs means that the stall was not measured, and its times must not be printed as if
        // they were a result.
        if (stall.runs == 0)
            return QStringLiteral("–");
        return QStringLiteral("%1 / %2 / %3 ms")
            .arg(formatMs(stall.minMs), formatMs(stall.medianMs), formatMs(stall.maxMs));
    }
    // By the median run's longest stall, which one busy moment of the machine does not move.
    static QString stallMet(const Stall &stall)
    {
        // Runs whose longest stalls are 8, 12 and 40 ms have a median of 12 and meet the 16 ms,
        // though the column beside it still shows the 40.
        return stall.runs == 0 ? QStringLiteral("–") : met(stall.medianMs <= frameMs);
    }

    Table m_table;
    bool m_empty = true;
};

} // namespace

int main(int argc, char *argv[])
{
    const Options options = parse(argc, argv);
    // The server must be there before the application connects to the display.
    XServer xServer;
    // Nothing has been measured or printed yet, so a server that fails to start just ends the
    // program with exit code 1.
    if (options.x11 && !xServer.start(options.windowManager))
        return 1;

    // Declared after `xServer`, so it is destroyed first, while the server object still exists.
    QApplication app(argc, argv);
    AppSetup::apply(app);

    // Covers the making of the sample files as well as the measuring, but not the start of the X
    // server.
    QElapsedTimer total;
    total.start();
    const QString platform =
        QGuiApplication::platformName() +
        (options.x11 ? QStringLiteral(" (Xvfb %1%2)")
                           .arg(QString::fromLatin1(xServer.display()),
                                options.windowManager ? QStringLiteral(", openbox") : QString())
                     : QString());
    print(QStringLiteral("Korvela benchmark: Qt %1, platform %2, %3 cores, %4 build%5\n\n")
              .arg(QLatin1StringView(qVersion()), platform)
              .arg(QThread::idealThreadCount())
              .arg(QLatin1StringView(KORVELA_BUILD_TYPE),
                   options.quick ? QStringLiteral(", quick mode") : QString()));

    const QList<int> folderSizes =
        options.sizesFor({smallest, largest, biggestFolder}, biggestFolder);
    // Capped at the list's limit, because these scenarios put every file of the folder into a
    // list. The folder change above may go past it.
    const QList<int> listSizes = options.sizesFor({smallest, 10000, largest}, largest);
    // Gathers the sizes that the chosen scenarios need. One size may be added more than once, for
    // instance 1000 by the folder change and again by the list scenarios.
    QList<int> fixtureSizes;
    if (options.chosen(folderScenario))
        fixtureSizes += folderSizes;
    if (options.chosen(selectScenario) || options.chosen(removalScenario) ||
        options.chosen(exportScenario))
        fixtureSizes += listSizes;
    // These run at fixed sizes, so --sizes does not alter them. A scenario that uses both the
    // largest list and the biggest folder stands in this condition and in the next one.
    if (options.chosen(startScenario) || options.chosen(memoryScenario) ||
        options.chosen(machineScenario) || options.chosen(deleteScenario) ||
        options.chosen(typingScenario) || options.chosen(executeScenario) ||
        options.chosen(exportNamedScenario) || options.chosen(failureScenario))
        fixtureSizes.append(largest);
    if (options.chosen(memoryScenario) || options.chosen(typingScenario) ||
        options.chosen(executeScenario) || options.chosen(capScenario))
        fixtureSizes.append(biggestFolder);
    // Lives until main() ends, because the probes and scenarios below take their folders from it.
    const FileFixture fixture(fixtureSizes);
    if (!fixture.isValid())
        qFatal("The folders of sample files could not be made.");
    // What making the files left to write goes to the disk now, not during the exports.
    ::sync();

    // Results are gathered in these tables and printed together after all the measuring, so a
    // fatal error on the way loses the rows already taken.
    Goals goals;
    Table reference({QStringLiteral("Reference point (no goal)"), QStringLiteral("Files"),
                     QStringLiteral("Korvela"), QStringLiteral("Against"),
                     QStringLiteral("Its time"), QStringLiteral("Ratio")});
    bool anyReference = false;
    // For comparisons that help to explain a time: the ratio is shown without a limit or a
    // verdict.
    const auto addReference = [&](const QString &scenario, int files, const QString &against,
                                  const Comparison &result) {
        reference.addRow({scenario, QString::number(files), formatDuration(result.subjectMs),
                          against, formatDuration(result.baselineMs), formatRatio(result.ratio)});
        anyReference = true;
    };
    // From 1,000 to 32,767 files this is about 491,500 / 9,966 = 49.3, so a time may grow
    // 49.3-fold, not just 32.8-fold, and still count as n log n.
    const double nLogNGrowth = nLogN(largest) / nLogN(smallest);
    Table growth({QStringLiteral("Scenario"), QStringLiteral("t(1000) ms"),
                  QStringLiteral("t(32767) ms"), QStringLiteral("t(32767)/t(1000)"),
                  QStringLiteral("Exponent"), QStringLiteral("Baseline's t(32767)/t(1000)"),
                  QStringLiteral("Met (n log n: ≤ %1)").arg(nLogNGrowth, 0, 'f', 1)});
    bool anyGrowth = false;
    const auto addGrowth = [&](const char *scenario, const QMap<int, Comparison> &results) {
        // When --sizes leaves out either end there is nothing to compare and the row is dropped.
        // Without this check, operator[] on a const QMap would hand back a default value for the
        // missing size.
        if (!results.contains(smallest) || !results.contains(largest))
            return;
        // The const operator[] returns by value; binding the result to a const reference keeps it
        // alive to the end of the function.
        const Comparison &first = results[smallest];
        const Comparison &last = results[largest];
        const double grown = last.subjectMs / first.subjectMs;
        // The exponent is ln(grown) / ln(32.767): a 32.8-fold time gives 1.00 and a 49.3-fold one
        // 1.12. It is there to be read; the verdict compares the growth itself with the limit.
        growth.addRow(
            {QLatin1StringView(scenario), formatMs(first.subjectMs), formatMs(last.subjectMs),
             formatRatio(grown),
             QString::number(std::log(grown) / std::log(double(largest) / smallest), 'f', 2),
             formatRatio(last.baselineMs / first.baselineMs), met(grown <= nLogNGrowth)});
        anyGrowth = true;
    };

    // The starts first, while this process is small and the machine quiet.
    Probes probes(fixture.scratchFile(QString()));
    if (options.chosen(startScenario)) {
        const int runs = options.startRuns();
        // One series of starts gives both times below, each with its own comparison against the
        // minimal program.
        const Probes::Start empty = probes.start(runs, fixture.emptyFolder());
        goals.add(QStringLiteral("Start, empty folder, to the window mapped"),
                  QStringLiteral("≤ 1.25 × the minimal Arabic-label program"), 1.25, 0,
                  empty.mapped);
        goals.add(QStringLiteral("Start, empty folder, to first full paint"),
                  QStringLiteral("≤ 1.2 × the minimal Arabic-label program"), 1.2, 0,
                  empty.fullPaint);
        // Adds a third time, `names`, whose baseline also contains the listing of the folder; the
        // first two are held against the minimal program alone.
        const Probes::Start withFiles =
            probes.startWithFiles(runs, fixture.folder(largest), largest);
        goals.add(QStringLiteral("Start, 32,767-file current folder, to the window mapped"),
                  QStringLiteral("≤ 1.5 × the minimal program"), 1.5, largest, withFiles.mapped);
        goals.add(QStringLiteral("Start, 32,767-file current folder, to first full paint"),
                  QStringLiteral("≤ 1.5 × the minimal program"), 1.5, largest, withFiles.fullPaint);
        goals.add(
            QStringLiteral("Start, 32,767-file current folder, to File1 painted with its names"),
            QStringLiteral("≤ 1.5 × (minimal program + the listing lower bound)"), 1.5, largest,
            withFiles.names);
    }
    if (options.chosen(memoryScenario)) {
        const int runs = options.memoryRuns();
        // The empty window is the common base of both memory goals, so what the program takes
        // without any files is subtracted and only the growth is judged.
        const double emptyKb = probes.peakMemoryKb(runs, fixture.emptyFolder(), {});
        const double fullKb = probes.peakMemoryKb(
            runs, fixture.folder(largest),
            {QStringLiteral("--names=%1").arg(largest), QStringLiteral("--select-all")});
        goals.addMemory(QStringLiteral("Memory, 32,767 names in File1 and 32,767 entries "
                                       "(peak, after Select all)"),
                        QStringLiteral("≤ 12 MB over the empty window"), 12, largest, fullKb,
                        emptyKb);
        // Each letter starts a reading of the whole folder; those it replaces stop early.
        const QStringList shown{QStringLiteral("--names=%1").arg(largest)};
        // One reading of the big folder without typing, from which the limit for the typed run is
        // worked out.
        const double readKb = probes.peakMemoryKb(runs, fixture.folder(biggestFolder), shown);
        const double typedKb = probes.peakMemoryKb(runs, fixture.folder(biggestFolder),
                                                   shown + QStringList{"--typing=30"});
        // If one reading adds 20 MB over the empty window, the 30 letters may add up to 40 MB. The
        // limit moves with the measured reading, and the goal's text shows that reading.
        goals.addMemory(QStringLiteral("Memory, 30 letters typed over a 100,000-file folder "
                                       "(peak)"),
                        QStringLiteral("≤ 2 × one reading's (+%1 MB), over the empty window")
                            .arg((readKb - emptyKb) / 1024, 0, 'f', 1),
                        2 * (readKb - emptyKb) / 1024, biggestFolder, typedKb, emptyKb);
    }

    // A static member, set before the Scenarios object exists; the note on stalls prints the same
    // number.
    Scenarios::stallRuns = options.stallRuns();
    // Filled while the Scenarios object exists and printed after it is gone, so this text and the
    // lateness are kept outside its block.
    QString stallNote;
    double stallLateness = 0;
    QString machineText;
    if (options.chosen(machineScenario)) {
        // Uses the number of runs of the start scenario, since each run follows Korvela from its
        // start to the written playlist.
        const Probes::MachineTime time =
            probes.machineTime(options.startRuns(), fixture.folder(largest), largest);
        Table table({QStringLiteral("Korvela, from its start"), QStringLiteral("Processor time"),
                     QStringLiteral("The shell"), QStringLiteral("Processor time")});
        const auto ms = [](double value) { return formatDuration(value); };
        table.addRow({QStringLiteral("start, to the first full paint"), ms(time.start),
                      QStringLiteral("–"), QString()});
        table.addRow({QStringLiteral("the folder listed (File1 painted)"), ms(time.listing),
                      QStringLiteral("find -maxdepth 1 -type f"), ms(time.find)});
        table.addRow({QStringLiteral("Select all (List1 painted)"), ms(time.selectAll),
                      QStringLiteral("sort"), ms(time.sort)});
        table.addRow({QStringLiteral("Execute: encoded, the save dialog listed"), ms(time.dialog),
                      QStringLiteral("xargs printf '%s\\r\\n'"), ms(time.printf)});
        table.addRow({QStringLiteral("the name given: written, fdatasync, told"), ms(time.written),
                      QStringLiteral("sync -d"), ms(time.sync)});
        // The shell gets two totals: its commands as separate steps and as one pipeline. The ratio
        // in the text above the table uses the pipeline.
        table.addRow({QStringLiteral("**the whole**"), ms(time.total),
                      QStringLiteral("**the steps / as one pipeline**"),
                      QStringLiteral("%1 / %2").arg(ms(time.steps), ms(time.pipeline))});
        // The places are filled in stages: the files and the runs take %1 and %2, then the arg()
        // with two strings puts the ratio in %3 and the platform in %4, though %4 comes first in
        // the text. The floor of 1e-6 keeps a pipeline time of 0 from being a divisor.
        machineText = QStringLiteral("Processor time (user and system, every thread and process; "
                                     "not the display server's) of a playlist of a folder of %1 "
                                     "files, medians of %2 runs on %4: %3 × the shell's "
                                     "pipeline.\n\n")
                          .arg(largest)
                          .arg(time.runs)
                          .arg(formatRatio(time.total / std::max(time.pipeline, 1e-6)),
                               QGuiApplication::platformName()) +
                      table.text() + QLatin1Char('\n');
    }

    {
        // The block destroys this object before the tables are printed; what is needed afterwards
        // is stored in variables declared above it.
        Scenarios scenarios(fixture);
        // The three arg() calls fill %1 to %3 and leave %4 in place, since the longest time
        // between two questions is known only after the last scenario. stallCheck(50) is called
        // here, before any scenario, so its reading shows whether the probe sees a stall of known
        // length.
        stallNote = QStringLiteral("Longest UI stall: the longest round trip of a question asked "
                                   "every millisecond from another thread (%1), in %2 runs of "
                                   "its own after the timed ones; a check of the probe, a 50 ms "
                                   "busy loop on the UI thread, read %3 ms. Goal: the median "
                                   "run's longest stall ≤ 16 ms (one frame at 60 Hz). The "
                                   "longest time between two questions was %4 ms.\n\n")
                        .arg(QLatin1StringView(scenarios.stallMethod()))
                        .arg(Scenarios::stallRuns)
                        .arg(formatMs(scenarios.stallCheck(50)));
        if (options.chosen(folderScenario)) {
            QMap<int, Comparison> results;
            for (int count : folderSizes) {
                const Scenarios::FolderChange result =
                    scenarios.folderChange(count, options.runsFor(count));
                // The same comparison feeds the goal here and the growth table after the loop; the
                // three others taken with it are only reference points.
                results.insert(count, result.bound);
                goals.add(QLatin1StringView(folderScenario),
                          QStringLiteral("≤ 1.3 × the readdir + sort lower bound"), 1.3, count,
                          result.bound);
                addReference(QLatin1StringView(folderScenario), count,
                             QStringLiteral("readdir, sort keys on one thread"), result.keys);
                addReference(QLatin1StringView(folderScenario), count,
                             QStringLiteral("readdir, sort keys on 4 threads"), result.threaded);
                addReference(QLatin1StringView(folderScenario), count,
                             QStringLiteral("QDir::entryList, sorted by QCollator::compare"),
                             result.entryList);
            }
            addGrowth(folderScenario, results);
        }
        if (options.chosen(selectScenario)) {
            QMap<int, Comparison> results;
            for (int count : listSizes) {
                const Comparison result = scenarios.selectAll(count, options.runsFor(count));
                results.insert(count, result);
                goals.add(QLatin1StringView(selectScenario),
                          QStringLiteral("≤ 1.5 × the sort-key lower bound"), 1.5, count, result);
            }
            // The chosen files' order by a comparison that splits off the digit runs itself,
            // against QCollator::compare in numeric mode, both stable on one thread.
            QStringList shown;
            // Both sorts get this one list, so they start from the same order, and reading the
            // folder stays outside the timing.
            if (!LowerBound::listFolder(fixture.folder(largest), &shown))
                qFatal("The sample folder cannot be listed.");
            // Turns a sort into a function that runs it once and returns the nanoseconds it took,
            // which is what compare() is given. The inner lambda keeps its own copy of `sort`,
            // because the parameter is gone once timed() returns.
            const auto timed = [](const auto &sort) {
                return [sort] {
                    QElapsedTimer timer;
                    timer.start();
                    sort();
                    return timer.nsecsElapsed();
                };
            };
            const Comparison split = compare(
                options.runsFor(largest), timed([&] { LowerBound::sortedBySplitDigits(shown); }),
                timed([&] { LowerBound::sortedByCompare(shown, true, true, shown.size()); }));
            // The timed runs drop their results, so both orders are made once more, untimed, to be
            // compared.
            const std::vector<qsizetype> bySplit = LowerBound::sortedBySplitDigits(shown);
            const std::vector<qsizetype> byCollator =
                LowerBound::sortedByCompare(shown, true, true, shown.size());
            qsizetype differ = 0;
            // Counts places, not pairs: two names that have changed places with each other count
            // as 2. Both orders hold every position of `shown`, so one index serves for the two.
            for (size_t i = 0; i < bySplit.size(); ++i)
                differ += shown[bySplit[i]] != shown[byCollator[i]] ? 1 : 0;
            addReference(QStringLiteral("Select all's sort, digit runs split off (%1 of the "
                                        "places differ)")
                             .arg(differ),
                         largest, QStringLiteral("QCollator::compare, numeric mode"), split);
            addGrowth(selectScenario, results);
        }
        if (options.chosen(removalScenario)) {
            QMap<int, Comparison> results;
            for (int count : listSizes) {
                // The number of runs does not depend on the size here: 61, or 9 with --quick.
                const Comparison result = scenarios.removeOne(count, options.removalRuns());
                results.insert(count, result);
                goals.add(QLatin1StringView(removalScenario),
                          QStringLiteral("≤ 0.5 × the plain QListView removal"), 0.5, count,
                          result);
                // Neither side has a view here, so set beside the row above it tells how much of a
                // removal goes to the list and its painting.
                addReference(QStringLiteral("One removal, builder alone (no list box)"), count,
                             QStringLiteral("QStringListModel::removeRow (no view)"),
                             scenarios.removeOneWithoutView(count, options.runsFor(count)));
            }
            addGrowth(removalScenario, results);
        }
        if (options.chosen(exportScenario)) {
            QMap<int, Comparison> results;
            for (int count : listSizes) {
                const Comparison result = scenarios.exportPlaylist(count, options.runsFor(count));
                results.insert(count, result);
                // The limit is tighter at the largest size: a ratio of 1.28 meets the goal with
                // 10,000 files but not with 32,767.
                goals.add(
                    QLatin1StringView(exportScenario),
                    QStringLiteral("≤ %1 × the same-durability lower bound")
                        .arg(count == largest ? QStringLiteral("1.25") : QStringLiteral("1.3")),
                    count == largest ? 1.25 : 1.3, count, result);
                // With the bytes made beforehand, this leaves the encoding out and shows the cost
                // of the saving alone.
                addReference(QStringLiteral("Export once named (the bytes made before)"), count,
                             QStringLiteral("the same-durability lower bound"),
                             scenarios.exportOnceNamed(count, options.runsFor(count)));
            }
            addGrowth(exportScenario, results);
        }
        // From here on the scenarios are measured for their stall alone, at fixed sizes whatever
        // --sizes says, and give no growth row.
        if (options.chosen(deleteScenario))
            goals.addStall(QLatin1StringView(deleteScenario), largest,
                           scenarios.deleteAll(largest));
        if (options.chosen(typingScenario)) {
            for (int count : {largest, biggestFolder})
                goals.addStall(QLatin1StringView(typingScenario), count,
                               scenarios.typeInExtensionBox(count));
        }
        // The label ends in an open phrase that the Files column completes: in a folder of 100000.
        if (options.chosen(executeScenario))
            goals.addStall(QStringLiteral("%1, 32,767 chosen, in a folder of")
                               .arg(QString::fromUtf8(executeScenario)),
                           biggestFolder, scenarios.execute(largest, biggestFolder));
        if (options.chosen(exportNamedScenario))
            goals.addStall(QLatin1StringView(exportNamedScenario), largest,
                           scenarios.exportNamed(largest));
        if (options.chosen(capScenario))
            goals.addStall(QLatin1StringView(capScenario), biggestFolder,
                           scenarios.capMessage(biggestFolder));
        if (options.chosen(failureScenario))
            goals.addStall(QLatin1StringView(failureScenario), largest,
                           scenarios.failureMessage(largest));
        // Read last, so that it takes in the stall measurements of all the scenarios above.
        stallLateness = scenarios.stallProbeLateness();
    }

    print(QStringLiteral(
        "Times are medians; a ratio is the median of the ratios of runs taken side by side.\n\n"));
    // A run such as --only=machine adds no goal and skips this whole block, explanations included.
    if (!goals.isEmpty()) {
        print(goals.text() + QLatin1Char('\n'));
        // Fills the %4 that was left open when the note was made.
        print(stallNote.arg(formatMs(stallLateness)));
        print(QStringLiteral(
            "Baselines, timed in the same run:\n"
            "- Start: spawn to the window mapped (its first expose from the windowing system), and "
            "to the first full paint (every shown widget painted and handed to "
            "the windowing system) of a program showing one window with one Arabic label, in the "
            "same folder; with the listing, that program then lists the folder by the lower bound "
            "below. Korvela's names point: File1 has painted its names.\n"
            "- Memory: peak resident memory (VmHWM) after Select all with File1 showing the "
            "folder, against the window started in an empty folder.\n"
            "- Folder change: readdir, QFile::decodeName, the pattern, a sort on one thread, then "
            "a paint of the first rows (PlainRows); the sort is by a key per name or by "
            "QCollator::compare, whichever was faster in that run (with names this long, "
            "compare usually is).\n"
            "- Select all: a sort key per name of File1 and a stable sort, then a paint of the "
            "first rows.\n"
            "- One removal: the second press, double-click and release on the current middle row "
            "until the list has painted the change, against a QListView (uniform row sizes) on a "
            "QStringListModel of the same names removing that row.\n"
            "- Export: the ready bytes written to a new file in the same folder, fdatasync, "
            "rename over the target.\n\n"));
    }
    if (anyReference)
        print(reference.text() + QLatin1Char('\n'));
    if (!machineText.isEmpty())
        print(machineText);
    if (anyGrowth) {
        print(QStringLiteral("Growth from 1,000 to 32,767 files (exponent k of t ~ n^k):\n\n"));
        print(growth.text() + QLatin1Char('\n'));
    }
    print(QStringLiteral("Total time: %1 s\n").arg(double(total.elapsed()) / 1000, 0, 'f', 1));
    return 0;
}
