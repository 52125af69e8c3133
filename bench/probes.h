#pragma once

#include "harness.h"

#include <QByteArray>
#include <QStringList>

// The start and the memory of the program, measured on the small programs built next to
// korvela-bench: korvela-startprobe (the real main window, started as app/main.cpp starts it)
// and korvela-bareprobe (one window with one Arabic label). Each start is a new process,
// spawned in the folder it is to show, and the times are taken from just before the spawn to
// the moments the probe reports.
class Probes
{
public:
    // `scratchFolder` takes the probes' output.
    explicit Probes(const QString &scratchFolder) : m_scratch(scratchFolder) {}

    struct Start
    {
        Comparison mapped;    // to the window mapped, against the bare program's
        Comparison fullPaint; // to the first full paint, against the bare program's
        Comparison names;     // File1 painted with its names, against the bare program
                              // followed by the listing lower bound of the same folder (only
                              // with files)
    };
    // Korvela's start in `folder`, against the bare program's.
    Start start(int runs, const QString &folder);
    // The same in a folder of `count` files.
    Start startWithFiles(int runs, const QString &folder, int count);

    // The median peak resident memory (VmHWM, in kB) of korvela-startprobe run in `folder`
    // with `arguments` (and --memory).
    double peakMemoryKb(int runs, const QString &folder, const QStringList &arguments);

    // The processor time (user and system, every thread and process) that a playlist of a
    // folder of `count` files costs, in ms: Korvela from its start to the file written
    // (korvela-startprobe --save-as), by step, against the shell's find, sort, printf and
    // sync (shellreference.sh).
    struct MachineTime
    {
        // Korvela: to the first full paint, the folder listed, Select all, Execute until the
        // save dialog has listed its folder, the name given until written; and the whole.
        double start = 0, listing = 0, selectAll = 0, dialog = 0, written = 0, total = 0;
        // The shell: each step on its own, their sum, and the whole as one pipeline.
        double find = 0, sort = 0, printf = 0, sync = 0, steps = 0, pipeline = 0;
        int runs = 0;
    };
    MachineTime machineTime(int runs, const QString &folder, int count);

private:
    // Spawns the probe and returns the time from the spawn to each of `labels`, in ms, and
    // what follows each label's time on its line in `rest` when asked.
    Marks run(const char *probe, const QStringList &arguments, const QString &folder,
              const QList<QByteArray> &labels, QList<QByteArray> *rest = nullptr);

    QString m_scratch;
};
