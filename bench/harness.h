#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

// One run of one side of a comparison: it prepares what it needs untimed and returns the
// times, in milliseconds, of the moments that count (one or more, always as many).
using Marks = std::vector<double>;
using Side = std::function<Marks()>;

// A side with one moment, returning its nanoseconds.
using TimedRun = std::function<qint64()>;

// The times of the runs of a subject and its baseline, taken side by side.
struct Samples
{
    std::vector<Marks> subject;
    std::vector<Marks> baseline;
};

// The longest UI stall of each of a scenario's runs, in milliseconds: the least, the median and
// the most of them (StallProbe).
struct Stall
{
    double minMs = 0;
    double medianMs = 0;
    double maxMs = 0;
    int runs = 0; // none: not measured
};

Stall stallOf(const std::vector<double> &longest);

// A measurement against its baseline.
struct Comparison
{
    double subjectMs = 0;  // median time of the measured operation
    double baselineMs = 0; // median time of the baseline
    double ratio = 0;      // median of the ratios of runs taken side by side
    int runs = 0;
    Stall stall; // of the subject, in runs of its own
};

double median(std::vector<double> values);

// Runs the subject and the baseline `runs` times each, one right after the other, alternating
// which of the two goes first, after one warm-up run of each that is not counted (none when
// `warmUp` is false). A pair taken side by side sees the same load on a noisy machine, so the
// median of the pairs' ratios holds better than the ratio of two separately taken medians.
Samples sample(int runs, const Side &subject, const Side &baseline, bool warmUp = true);

// The subject's moment `subjectMark` against the baseline's moment `baselineMark`.
Comparison compare(const Samples &samples, size_t subjectMark = 0, size_t baselineMark = 0);

// sample() and compare() for sides of one moment each.
Comparison compare(int runs, const TimedRun &subject, const TimedRun &baseline, bool warmUp = true);

// Three significant digits.
QString formatMs(double ms);
// The same with its unit, ms, µs or ns, whichever gives at least one whole unit.
QString formatDuration(double ms);
QString formatRatio(double ratio);
