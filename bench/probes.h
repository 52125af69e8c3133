#pragma once

#include "harness.h"

#include <QStringList>

// The start and the memory of the program, measured on the small programs built next to
// korvela-bench: korvela-startprobe (the real main window, started as app/main.cpp starts it)
// and korvela-bareprobe (one empty QWidget). Each start is a new process, run in `workDir`.
namespace Probes {

// Wall time from spawning to exit, the real window against the bare one (started with
// `bareArguments`).
Comparison start(int runs, const QString &workDir, const QStringList &bareArguments = {});

// The median peak resident memory (VmHWM, in kB) of the real program in `mode`: "empty" with
// empty lists, "full" with the most entries the selection takes.
double peakMemoryKb(const QString &mode, int runs, const QString &workDir);

} // namespace Probes
