// The least a Qt Widgets program does to show one window with one Arabic label, the program
// the start of the real window is measured against. Prints when the window had its first full
// paint ("fullpaint <ns>", on the clock of ProbeApplication::now()), then exits.
//   --list     then lists the folder it was started in as the file list would, by the lower
//              bound of that work ("listed <ns> <names>")
//   --memory   prints the peak memory before it exits ("VmHWM <kB>")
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
            QStringList shown;
            if (!LowerBound::listFolder(QDir::currentPath(), &shown))
                qFatal("The folder cannot be read.");
            std::printf("listed %lld %lld\n", static_cast<long long>(ProbeApplication::now()),
                        static_cast<long long>(shown.size()));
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
