#include "probes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

namespace Probes {

namespace {

QString probePath(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1StringView(name);
}

// Runs the program to its end and returns what it printed; `elapsed` gets the wall time.
QByteArray run(const QString &program, const QStringList &arguments, const QString &workDir,
               qint64 *elapsed = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // What it said on its error channel is shown only then: the platform's usual notes
        // (such as a missing XDG_RUNTIME_DIR) would repeat on every start.
        qFatal("%s did not run to its end:\n%s", qPrintable(program),
               process.readAllStandardError().constData());
    }
    if (elapsed)
        *elapsed = timer.nsecsElapsed();
    return process.readAllStandardOutput();
}

TimedRun timedStart(const QString &program, const QStringList &arguments, const QString &workDir)
{
    return [program, arguments, workDir] {
        qint64 elapsed = 0;
        run(program, arguments, workDir, &elapsed);
        return elapsed;
    };
}

} // namespace

Comparison start(int runs, const QString &workDir, const QStringList &bareArguments)
{
    return compare(runs, timedStart(probePath("korvela-startprobe"), {}, workDir),
                   timedStart(probePath("korvela-bareprobe"), bareArguments, workDir));
}

double peakMemoryKb(const QString &mode, int runs, const QString &workDir)
{
    std::vector<double> peaks;
    for (int i = 0; i < runs; ++i) {
        const QByteArray output = run(probePath("korvela-startprobe"), {mode}, workDir).trimmed();
        bool ok = false;
        const double kb = output.startsWith("VmHWM ") ? output.mid(6).toDouble(&ok) : 0;
        if (!ok || kb <= 0)
            qFatal("The probe reported no peak memory: %s", output.constData());
        peaks.push_back(kb);
    }
    return median(peaks);
}

} // namespace Probes
