// Starts like app/main.cpp, in the folder it is started in, and prints when the main window was
// mapped ("mapped <ns>") and when it had its first full paint ("fullpaint <ns>"), on the clock
// of ProbeApplication::now(), then exits.
//   --names=N     also waits until File1 has painted holding its N names ("names <ns>")
//   --select-all  then clicks Command2 and waits until List1 has painted holding the N
//                 entries ("selected <ns>")
//   --typing=K    then types K letters into the extension box, one every 30 ms (each a new
//                 pattern that lets every file through), and waits until the last listing is
//                 in ("typed <ns>")
//   --save-as=NAME then clicks Command1 (Execute), types NAME into the save dialog once it has
//                 listed its folder, and saves (needs --select-all)
//   --memory      prints the peak memory before it exits ("VmHWM <kB>")
// With --save-as it also prints the processor time the process has taken until each moment
// ("cpu-fullpaint", "cpu-names", "cpu-selected", "cpu-dialog", "cpu-written", <ns>): user and
// system time of all its threads.
#include "appsetup.h"
#include "filelistbox.h"
#include "form1.h"
#include "listbox.h"
#include "probeapplication.h"
#include "probememory.h"
#include "savefiledialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

namespace {

// The processor time of every thread of the process until now.
void markProcessorTime(const char *label)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval &time) {
        return qint64(time.tv_sec) * 1000000000 + qint64(time.tv_usec) * 1000;
    };
    ProbeApplication::mark(label, ns(usage.ru_utime) + ns(usage.ru_stime));
}

} // namespace

int main(int argc, char *argv[])
{
    ProbeApplication app(argc, argv);
    AppSetup::apply(app);
    int names = -1;
    bool selectAll = false;
    int typing = 0;
    bool memory = false;
    QString saveAs;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument.startsWith(QLatin1StringView("--names=")))
            names = argument.mid(8).toInt();
        else if (argument == QLatin1StringView("--select-all"))
            selectAll = true;
        else if (argument.startsWith(QLatin1StringView("--typing=")))
            typing = argument.mid(9).toInt();
        else if (argument.startsWith(QLatin1StringView("--save-as=")))
            saveAs = argument.mid(10);
        else if (argument == QLatin1StringView("--memory"))
            memory = true;
        else
            qFatal("Unknown argument %s.", qPrintable(argument));
    }
    if ((selectAll || typing > 0) && names < 0)
        qFatal("--select-all and --typing need --names.");
    if (!saveAs.isEmpty() && !selectAll)
        qFatal("--save-as needs --select-all.");
    const bool timesProcessor = !saveAs.isEmpty();

    Form1 form1;
    auto *file1 = form1.findChild<FileListBox *>(QStringLiteral("File1"));
    auto *text1 = form1.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *list1 = form1.findChild<ListBox *>(QStringLiteral("List1"));
    auto *command2 = form1.findChild<QPushButton *>(QStringLiteral("Command2"));
    auto *command1 = form1.findChild<QPushButton *>(QStringLiteral("Command1"));
    if (!file1 || !list1 || !command1 || !command2 || !text1)
        qFatal("The main window lacks File1, List1, Command1, Command2 or Text1.");

    int pending = 1 + (names >= 0 ? 1 : 0);
    const auto finish = [&] {
        if (--pending > 0)
            return;
        if (memory)
            std::printf("VmHWM %lld\n", ProbeMemory::peakKb());
        std::fflush(stdout);
        QCoreApplication::quit();
    };
    app.whenFullyPainted(&form1, [&](qint64 time) {
        ProbeApplication::mark("fullpaint", time);
        if (timesProcessor)
            markProcessorTime("cpu-fullpaint");
        finish();
    });
    // The user's part in the save dialog: once it has listed its folder, the name, then Save.
    QTimer dialogWatch;
    dialogWatch.setInterval(1);
    QObject::connect(&dialogWatch, &QTimer::timeout, &form1, [&] {
        auto *dialog = qobject_cast<SaveFileDialog *>(QApplication::activeModalWidget());
        auto *name =
            dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name || dialog->isBusy())
            return;
        dialogWatch.stop();
        markProcessorTime("cpu-dialog");
        name->setText(saveAs);
        dialog->accept();
    });
    QObject::connect(&form1, &Form1::exportFinished, &form1, [&] {
        markProcessorTime("cpu-written");
        finish();
    });
    if (names >= 0) {
        app.whenPaintedWith(file1, names, [&](qint64 time) {
            ProbeApplication::mark("names", time);
            if (timesProcessor)
                markProcessorTime("cpu-names");
            if (typing > 0) {
                // "*", "**", ...: every pattern lets every file through, so that each reading
                // holds every name.
                auto *letters = new QTimer(&form1);
                QObject::connect(letters, &QTimer::timeout, &form1, [&, letters] {
                    if (text1->text().size() < typing) {
                        text1->setText(QString(text1->text().size() + 1, u'*'));
                        return;
                    }
                    letters->stop();
                    QObject::connect(file1, &FileListBox::Listed, &form1, [&] {
                        if (file1->isReading())
                            return;
                        ProbeApplication::mark("typed", ProbeApplication::now());
                        finish();
                    });
                });
                text1->setText(QString());
                letters->start(30);
                return;
            }
            if (!selectAll) {
                finish();
                return;
            }
            app.whenPaintedWith(list1, names, [&](qint64 time) {
                ProbeApplication::mark("selected", time);
                if (!timesProcessor) {
                    finish();
                    return;
                }
                markProcessorTime("cpu-selected");
                dialogWatch.start();
                command1->click();
            });
            command2->click();
        });
    }
    app.failAfter(30000);
    form1.show();
    return app.exec();
}
