// Starts like app/main.cpp and exits as soon as the main window is exposed.
//   korvela-startprobe          only that (the start is timed from outside)
//   korvela-startprobe empty    then prints the peak memory, "VmHWM <kB>"
//   korvela-startprobe full     the same, with 32,767 entries chosen through the builder first
#include "appsetup.h"
#include "exposurewatch.h"
#include "form1.h"
#include "samplenames.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace {

qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s*(\\d+)\\s*kB"),
                                 QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = hwm.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppSetup::apply(app);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!mode.isEmpty() && mode != QLatin1StringView("empty") && mode != QLatin1StringView("full"))
        qFatal("Unknown mode %s: give none, empty or full.", argv[1]);

    Form1 form1;
    if (mode == QLatin1StringView("full")) {
        const Outcome outcome =
            form1.builder().addAllFiles(sampleFolder(), sampleNames(PlaylistBuilder::maxEntries));
        if (!outcome.ok() || form1.builder().selection().count() != PlaylistBuilder::maxEntries)
            qFatal("The entries were not added.");
    }
    form1.show();
    ExposureWatch watch(&form1);
    const int code = app.exec();
    if (!mode.isEmpty())
        std::printf("VmHWM %lld\n", peakMemoryKb());
    return code;
}
