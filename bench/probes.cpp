/*
 * Starts a probe program as a child process, reads the labelled numbers it prints and turns them
 * into comparisons and medians. Every measurement goes through run(), which spawns the probe,
 * waits for it to end and returns one value per requested label, in the order asked, so callers
 * pick values by position. The start measurements sample Korvela against the bare program; the
 * memory and processor-time ones repeat runs and take medians. All runs write to the same two
 * scratch files, so they must follow one another. A probe that fails or omits a label ends the
 * benchmark.
 */
#include "probes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Must read the same clock as ProbeApplication::now(), because run() subtracts this process's
// reading from the child's.
qint64 monotonicNs()
{
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

Marks Probes::run(const char *probe, const QStringList &arguments, const QString &folder,
                  const QList<QByteArray> &labels, QList<QByteArray> *rest)
{
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationDirPath() +
                                                 QLatin1Char('/') + QLatin1StringView(probe));
    QList<QByteArray> argumentBytes{program};
    for (const QString &argument : arguments)
        argumentBytes.append(argument.toLocal8Bit());
    // The pointers lead into argumentBytes, so that list must stay alive and unchanged until the
    // spawn. The closing null marks the end of the arguments.
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Output goes to files, read once the probe has ended: a pipe would have to be read while
    // it runs.
    const QByteArray out = QFile::encodeName(m_scratch + QStringLiteral("/probe.out"));
    const QByteArray err = QFile::encodeName(m_scratch + QStringLiteral("/probe.err"));
    const QByteArray cwd = QFile::encodeName(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncating on each run keeps the marks of an earlier probe from being read as this one's.
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The actions run in the order they were added: both output files are opened before the child
    // changes folder, so a relative scratch path still refers to the benchmark's own folder.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.constData());

    pid_t pid = 0;
    // Read right before the spawn, so the cost of creating the process counts as part of the
    // start.
    const qint64 spawned = monotonicNs();
    const int failed =
        posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from that and not from
    // errno.
    if (failed)
        qFatal("%s cannot be started: %s", program.constData(), std::strerror(failed));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }

    QFile output(QFile::decodeName(out));
    QFile errors(QFile::decodeName(err));
    if (!output.open(QIODevice::ReadOnly) || !errors.open(QIODevice::ReadOnly))
        qFatal("The output of %s cannot be read.", probe);
    const QList<QByteArray> lines = output.readAll().split('\n');
    // What the probe said on its error channel is shown only when it failed: the platform's
    // usual notes (such as a missing XDG_RUNTIME_DIR) would repeat on every start.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s did not run to its end:\n%s", probe, errors.readAll().constData());

    Marks marks;
    for (const QByteArray &label : labels) {
        bool found = false;
        // The first line bearing the label decides. If its second field is not a number the search
        // stops and the label counts as unreported.
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 2 || fields.first() != label)
                continue;
            bool ok = false;
            const qint64 value = fields[1].toLongLong(&ok);
            if (!ok)
                break;
            // These values are amounts, not moments, and pass through unscaled. Other marks become
            // ms since the spawn: 5120000000 with a spawn at 5000000000 gives 120.
            const bool absolute = label == "VmHWM" || label.startsWith("cpu-");
            marks.push_back(absolute ? double(value) : double(value - spawned) / 1e6);
            // Appended even when nothing follows the number, so positions in `rest` match those in
            // `labels`.
            if (rest)
                rest->append(fields.mid(2).join(' '));
            found = true;
            break;
        }
        if (!found)
            qFatal("%s did not report %s:\n%s", probe, label.constData(),
                   lines.join('\n').constData());
    }
    return marks;
}

Probes::Start Probes::start(int runs, const QString &folder)
{
    const Samples samples = sample(
        runs,
        [&] {
            return run("korvela-startprobe", {}, folder, {"mapped", "fullpaint"});
        },
        [&] {
            return run("korvela-bareprobe", {}, folder, {"mapped", "fullpaint"});
        });
    return {compare(samples, 0, 0), compare(samples, 1, 1), {}};
}

Probes::Start Probes::startWithFiles(int runs, const QString &folder, int count)
{
    const QStringList subject{QStringLiteral("--names=%1").arg(count)};
    const auto baseline = [&] {
        QList<QByteArray> listed;
        const Marks marks = run("korvela-bareprobe", {QStringLiteral("--list")}, folder,
                                {"mapped", "fullpaint", "listed"}, &listed);
        // Index 2 is the text after the time of "listed". A different count would mean the bound
        // did different work from Korvela's.
        if (listed.value(2).toInt() != count)
            qFatal("The listing lower bound found %s files, not %d.", listed.value(2).constData(),
                   count);
        return marks;
    };
    const Samples samples = sample(
        runs,
        [&] {
            return run("korvela-startprobe", subject, folder, {"mapped", "fullpaint", "names"});
        },
        baseline);
    return {compare(samples, 0, 0), compare(samples, 1, 1), compare(samples, 2, 2)};
}

double Probes::peakMemoryKb(int runs, const QString &folder, const QStringList &arguments)
{
    std::vector<double> peaks;
    for (int i = 0; i < runs; ++i) {
        const Marks marks =
            run("korvela-startprobe", arguments + QStringList{"--memory"}, folder, {"VmHWM"});
        if (marks.front() <= 0)
            qFatal("The probe reported no peak memory.");
        peaks.push_back(marks.front());
    }
    return median(peaks);
}

Probes::MachineTime Probes::machineTime(int runs, const QString &folder, int count)
{
    const QString playlist = QDir(folder).filePath(QStringLiteral("list.m3u"));
    std::vector<std::vector<double>> korvela(6);
    std::vector<std::vector<double>> shell(6);
    const QString script =
        QCoreApplication::applicationDirPath() + QStringLiteral("/shellreference.sh");
    for (int i = 0; i < runs; ++i) {
        // Removed first, so the size check below can only be met by a playlist from this run; a
        // file that does not exist has size 0.
        QFile::remove(playlist);
        const Marks cpu = run(
            "korvela-startprobe",
            {QStringLiteral("--names=%1").arg(count), QStringLiteral("--select-all"),
             QStringLiteral("--save-as=list.m3u")},
            folder, {"cpu-fullpaint", "cpu-names", "cpu-selected", "cpu-dialog", "cpu-written"});
        if (QFileInfo(playlist).size() == 0)
            qFatal("Korvela wrote no playlist into %s.", qPrintable(folder));
        QFile::remove(playlist);
        // The marks are running totals, so each step is the difference from the one before. Totals
        // of 200, 260, 270, 300 and 310 ms give steps of 200, 60, 10, 30 and 10, and 310 for the
        // whole.
        const std::vector<double> steps{cpu[0],          cpu[1] - cpu[0], cpu[2] - cpu[1],
                                        cpu[3] - cpu[2], cpu[4] - cpu[3], cpu[4]};
        for (size_t k = 0; k < steps.size(); ++k)
            korvela[k].push_back(steps[k] / 1e6);

        QProcess bash;
        bash.start(QStringLiteral("bash"), {script, folder, playlist, m_scratch});
        if (!bash.waitForFinished(60000) || bash.exitStatus() != QProcess::NormalExit ||
            bash.exitCode() != 0)
            qFatal("%s failed: %s", qPrintable(script), bash.readAllStandardError().constData());
        QMap<QByteArray, double> seconds;
        for (const QByteArray &line : bash.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // The two numbers are added and later turned from seconds into ms: "sort 0.03 0.01"
            // counts as 40 ms. Lines of another shape are passed over.
            if (fields.size() == 3)
                seconds.insert(fields[0], fields[1].toDouble() + fields[2].toDouble());
        }
        // This order fixes the places 0 to 3 in `shell`, which the medians below read by number.
        const std::vector<QByteArray> names{"find", "sort", "printf", "sync"};
        double sum = 0;
        for (size_t k = 0; k < names.size(); ++k) {
            if (!seconds.contains(names[k]))
                qFatal("%s did not time %s.", qPrintable(script), names[k].constData());
            shell[k].push_back(seconds[names[k]] * 1000);
            sum += seconds[names[k]] * 1000;
        }
        shell[4].push_back(sum);
        shell[5].push_back(seconds.value("pipeline") * 1000);
    }
    MachineTime result;
    result.start = median(korvela[0]);
    result.listing = median(korvela[1]);
    result.selectAll = median(korvela[2]);
    result.dialog = median(korvela[3]);
    result.written = median(korvela[4]);
    result.total = median(korvela[5]);
    result.find = median(shell[0]);
    result.sort = median(shell[1]);
    result.printf = median(shell[2]);
    result.sync = median(shell[3]);
    result.steps = median(shell[4]);
    result.pipeline = median(shell[5]);
    result.runs = runs;
    return result;
}
