// The least a Qt Widgets program does to show one window with one Arabic label, the program
// the start of the real window is measured against. Prints when the window was mapped ("mapped
// <ns>") and when it had its first full paint ("fullpaint <ns>"), on the clock of
// ProbeApplication::now(), then exits.
//   --list     then lists the folder it was started in as the file list would, by the lower
//              bound of that work: readdir and the faster of the two sorts ("listed <ns>
//              <names>")
//   --memory   prints the peak memory before it exits ("VmHWM <kB>")
#include "filepattern.h"
#include "lowerbounds.h"
#include "probeapplication.h"
#include "probememory.h"

#include <QDir>
#include <QLabel>

#include <cstdio>

int main(int argc, char *argv[])
{
    ProbeApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const bool list = arguments.contains(QLatin1StringView("--list"));
    const bool memory = arguments.contains(QLatin1StringView("--memory"));

    QLabel label(QStringLiteral("الملفات المطلوبة"));
    app.whenFullyPainted(&label, [&](qint64 time) {
        ProbeApplication::mark("fullpaint", time);
        if (list) {
            // Read once, then sorted both ways: the faster one counts.
            QStringList names;
            if (!LowerBound::readFolder(QDir::currentPath(), FilePattern(QStringLiteral("*.*")),
                                        &names))
                qFatal("The folder cannot be read.");
            const qint64 read = ProbeApplication::now();
            const QStringList byKeys = LowerBound::fileListRows(names, LowerBound::Sort::Keys);
            const qint64 keys = ProbeApplication::now();
            const QStringList byCompare =
                LowerBound::fileListRows(names, LowerBound::Sort::Compare);
            const qint64 compare = ProbeApplication::now();
            std::printf("listed %lld %lld\n",
                        static_cast<long long>(read + std::min(keys - read, compare - keys)),
                        static_cast<long long>(byKeys.size()));
        }
        if (memory)
            std::printf("VmHWM %lld\n", ProbeMemory::peakKb());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    app.failAfter(30000);
    label.show();
    return app.exec();
}
