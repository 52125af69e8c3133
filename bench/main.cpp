// korvela-bench: times what the user waits for against a plain baseline taken in the same run
// and prints the ratios, how the times grow with the number of files, the peak memory and a few
// reference points that tell where the time goes, as markdown tables.
//
//   korvela-bench               every scenario at 1,000, 10,000 and 32,767 files
//   korvela-bench --quick       the same with fewer runs, for a first look
//   korvela-bench --only=WORD   only the scenarios whose name holds WORD ("remove", "start",
//                               "memory"...), for a profiler run
//   korvela-bench --sizes=1000  only these numbers of files (comma-separated)
#include "appsetup.h"
#include "filefixture.h"
#include "probes.h"
#include "scenarios.h"
#include "table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

constexpr int smallest = 1000;
constexpr int largest = 32767;

using Measure = Comparison (Scenarios::*)(int count, int runs);

struct Goal
{
    const char *scenario;
    double ratio;
    Measure measure;
    bool slow = false; // a run at the largest size takes seconds: fewer runs there
};

const Goal goals[] = {
    {"Folder change (File1.Path)", 1.5, &Scenarios::folderChange},
    {"Select all (Command2)", 2, &Scenarios::selectAll},
    {"Remove entry, middle row (List1)", 3, &Scenarios::removeEntries, true},
    {"Export (encode, safe replace)", 1.5, &Scenarios::exportPlaylist},
};

struct Reference
{
    const char *scenario;
    const char *against;
    Measure measure;
    bool slow = false;
};

const Reference references[] = {
    {"Remove entry, middle row, builder alone (no list box)", "QStringList::removeAt",
     &Scenarios::removeEntriesWithoutView},
    {"Export (encode, safe replace)", "QFile::write + fdatasync",
     &Scenarios::exportAgainstSyncedWrite},
};

const char *const startScenario = "Start (spawn to window shown)";
const char *const memoryScenario = "Peak memory";

struct Options
{
    bool quick = false;
    QString only;
    QList<int> sizes = {smallest, 10000, largest};

    bool chosen(const char *scenario) const
    {
        return QLatin1StringView(scenario).contains(only, Qt::CaseInsensitive);
    }
    int runsFor(int count, bool slow) const
    {
        if (quick || (slow && count == largest))
            return 3;
        return count <= smallest ? 15 : (count <= 10000 ? 7 : 5);
    }
};

Options parse(const QStringList &arguments)
{
    Options options;
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1StringView("--quick")) {
            options.quick = true;
        } else if (argument.startsWith(QLatin1StringView("--only="))) {
            options.only = argument.mid(7);
        } else if (argument.startsWith(QLatin1StringView("--sizes="))) {
            options.sizes.clear();
            for (const QString &size : argument.mid(8).split(u',', Qt::SkipEmptyParts)) {
                const int count = size.toInt();
                if (count < 1 || count > largest)
                    qFatal("Sizes go from 1 to %d files.", largest);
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
    std::fflush(stdout);
}

QString met(bool ok)
{
    return ok ? QStringLiteral("yes") : QStringLiteral("**no**");
}

double nLogN(double n)
{
    return n * std::log(n);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppSetup::apply(app);
    const Options options = parse(app.arguments());

    QElapsedTimer total;
    total.start();
    print(QStringLiteral("Korvela benchmark: Qt %1, platform %2, %3 cores, %4 build%5\n\n")
              .arg(QLatin1StringView(qVersion()), QGuiApplication::platformName())
              .arg(QThread::idealThreadCount())
              .arg(QLatin1StringView(KORVELA_BUILD_TYPE),
                   options.quick ? QStringLiteral(", quick mode") : QString()));

    const FileFixture fixture(options.sizes);
    if (!fixture.isValid())
        qFatal("The folders of sample files could not be made.");

    const double nLogNGrowth = nLogN(largest) / nLogN(smallest);
    Table ratios({QStringLiteral("Scenario"), QStringLiteral("Files"),
                  QStringLiteral("Korvela (ms)"), QStringLiteral("Baseline (ms)"),
                  QStringLiteral("Ratio"), QStringLiteral("Goal"), QStringLiteral("Met")});
    Table growth({QStringLiteral("Scenario"), QStringLiteral("t(1000) ms"),
                  QStringLiteral("t(32767) ms"), QStringLiteral("t(32767)/t(1000)"),
                  QStringLiteral("Exponent"), QStringLiteral("Baseline's t(32767)/t(1000)"),
                  QStringLiteral("Met (n log n: ≤ %1)").arg(nLogNGrowth, 0, 'f', 1)});
    Table reference({QStringLiteral("Reference point (no goal)"), QStringLiteral("Files"),
                     QStringLiteral("Korvela (ms)"), QStringLiteral("Against"),
                     QStringLiteral("Against (ms)"), QStringLiteral("Ratio")});
    bool anyGrowth = false;
    bool anyReference = false;
    {
        Scenarios scenarios(fixture);
        for (const Goal &goal : goals) {
            if (!options.chosen(goal.scenario))
                continue;
            QMap<int, Comparison> results;
            for (int count : options.sizes) {
                const Comparison result =
                    (scenarios.*goal.measure)(count, options.runsFor(count, goal.slow));
                results.insert(count, result);
                ratios.addRow({QLatin1StringView(goal.scenario), QString::number(count),
                               formatMs(result.subjectMs), formatMs(result.baselineMs),
                               formatRatio(result.ratio), QStringLiteral("≤ %1").arg(goal.ratio),
                               met(result.ratio <= goal.ratio)});
            }
            if (!results.contains(smallest) || !results.contains(largest))
                continue;
            const Comparison &first = results[smallest];
            const Comparison &last = results[largest];
            const double grown = last.subjectMs / first.subjectMs;
            growth.addRow(
                {QLatin1StringView(goal.scenario), formatMs(first.subjectMs),
                 formatMs(last.subjectMs), formatRatio(grown),
                 QString::number(std::log(grown) / std::log(double(largest) / smallest), 'f', 2),
                 formatRatio(last.baselineMs / first.baselineMs), met(grown <= nLogNGrowth)});
            anyGrowth = true;
        }
        for (const Reference &point : references) {
            if (!options.chosen(point.scenario))
                continue;
            for (int count : options.sizes) {
                const Comparison result =
                    (scenarios.*point.measure)(count, options.runsFor(count, point.slow));
                reference.addRow({QLatin1StringView(point.scenario), QString::number(count),
                                  formatMs(result.subjectMs), QLatin1StringView(point.against),
                                  formatMs(result.baselineMs), formatRatio(result.ratio)});
                anyReference = true;
            }
        }
    }

    // The probes start in an empty folder, which File1 shows first.
    const QString workDir = fixture.emptyFolder();
    if (options.chosen(startScenario)) {
        const int runs = options.quick ? 5 : 15;
        const Comparison start = Probes::start(runs, workDir);
        ratios.addRow({QLatin1StringView(startScenario), QStringLiteral("-"),
                       formatMs(start.subjectMs), formatMs(start.baselineMs),
                       formatRatio(start.ratio), QStringLiteral("≤ 1.5"), met(start.ratio <= 1.5)});
        const Comparison text = Probes::start(runs, workDir, {QStringLiteral("text")});
        reference.addRow({QLatin1StringView(startScenario), QStringLiteral("-"),
                          formatMs(text.subjectMs),
                          QStringLiteral("bare program showing one Arabic label"),
                          formatMs(text.baselineMs), formatRatio(text.ratio)});
        anyReference = true;
    }

    print(
        QStringLiteral("Times are medians; a ratio is the median of the ratios of runs taken side "
                       "by side. Remove entry: each of the n removals makes List1's middle row "
                       "current and calls List1's double-click handler.\n\n"));
    print(ratios.text() + QLatin1Char('\n'));
    if (anyGrowth) {
        print(QStringLiteral("Growth from 1,000 to 32,767 files (exponent k of t ~ n^k):\n\n"));
        print(growth.text() + QLatin1Char('\n'));
    }

    if (options.chosen(memoryScenario)) {
        const int runs = options.quick ? 1 : 3;
        const double emptyKb = Probes::peakMemoryKb(QStringLiteral("empty"), runs, workDir);
        const double fullKb = Probes::peakMemoryKb(QStringLiteral("full"), runs, workDir);
        const double moreMb = (fullKb - emptyKb) / 1024;
        Table memory({QLatin1StringView(memoryScenario) + QStringLiteral(" (VmHWM)"),
                      QStringLiteral("Empty lists (MB)"), QStringLiteral("32,767 entries (MB)"),
                      QStringLiteral("More (MB)"), QStringLiteral("Goal"), QStringLiteral("Met")});
        memory.addRow({QStringLiteral("Main window shown, entries added through the builder"),
                       QString::number(emptyKb / 1024, 'f', 1),
                       QString::number(fullKb / 1024, 'f', 1), QString::number(moreMb, 'f', 1),
                       QStringLiteral("≤ 16 MB more"), met(moreMb <= 16)});
        print(memory.text() + QLatin1Char('\n'));
    }
    if (anyReference)
        print(reference.text() + QLatin1Char('\n'));
    print(QStringLiteral("Total time: %1 s\n").arg(double(total.elapsed()) / 1000, 0, 'f', 1));
    return 0;
}
