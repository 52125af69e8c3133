#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

// One timed run: it prepares what it needs untimed and returns the nanoseconds of the part
// that counts.
using TimedRun = std::function<qint64()>;

// A measurement and its baseline, taken in the same run.
struct Comparison
{
    double subjectMs = 0;  // median time of the measured operation
    double baselineMs = 0; // median time of the baseline
    double ratio = 0;      // median of the ratios of runs taken side by side
    int runs = 0;
};

double median(std::vector<double> values);

// Runs the subject and the baseline `runs` times each, one right after the other, alternating
// which of the two goes first, after one warm-up run of each that is not counted (none when
// `warmUp` is false, for runs long enough not to need one). A pair taken side by side sees the
// same load on a noisy machine, so the median of the pairs' ratios holds better than the ratio
// of two separately taken medians.
Comparison compare(int runs, const TimedRun &subject, const TimedRun &baseline, bool warmUp = true);

QString formatMs(double ms);
QString formatRatio(double ratio);
