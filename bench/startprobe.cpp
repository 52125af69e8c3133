// Starts like app/main.cpp, in the folder it is started in, and prints when the main window was
// mapped ("mapped <ns>") and when it had its first full paint ("fullpaint <ns>"), on the clock
// of ProbeApplication::now(), then exits.
//   --names=N     also waits until File1 has painted holding its N names ("names <ns>")
//   --select-all  then clicks Command2 and waits until List1 has painted holding the N
//                 entries ("selected <ns>")
//   --typing=K    then types K letters into the extension box, one every 30 ms (each a new
//                 pattern that lets every file through), and waits until the last listing is
//                 in ("typed <ns>")
//   --memory      prints the peak memory before it exits ("VmHWM <kB>")
#include "appsetup.h"
#include "filelistbox.h"
#include "form1.h"
#include "listbox.h"
#include "probeapplication.h"
#include "probememory.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    ProbeApplication app(argc, argv);
    AppSetup::apply(app);
    int names = -1;
    bool selectAll = false;
    int typing = 0;
    bool memory = false;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument.startsWith(QLatin1StringView("--names=")))
            names = argument.mid(8).toInt();
        else if (argument == QLatin1StringView("--select-all"))
            selectAll = true;
        else if (argument.startsWith(QLatin1StringView("--typing=")))
            typing = argument.mid(9).toInt();
        else if (argument == QLatin1StringView("--memory"))
            memory = true;
        else
            qFatal("Unknown argument %s.", qPrintable(argument));
    }
    if ((selectAll || typing > 0) && names < 0)
        qFatal("--select-all and --typing need --names.");

    Form1 form1;
    auto *file1 = form1.findChild<FileListBox *>(QStringLiteral("File1"));
    auto *text1 = form1.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *list1 = form1.findChild<ListBox *>(QStringLiteral("List1"));
    auto *command2 = form1.findChild<QPushButton *>(QStringLiteral("Command2"));
    if (!file1 || !list1 || !command2 || !text1)
        qFatal("The main window lacks File1, List1, Command2 or Text1.");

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
        finish();
    });
    if (names >= 0) {
        app.whenPaintedWith(file1, names, [&](qint64 time) {
            ProbeApplication::mark("names", time);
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
                finish();
            });
            command2->click();
        });
    }
    app.failAfter(30000);
    form1.show();
    return app.exec();
}
