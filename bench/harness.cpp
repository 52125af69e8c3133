/*
 * Times two operations against each other and reduces the runs to medians. sample() collects both
 * sides in pairs, and compare() picks one mark from each side and divides pair by pair, so index i
 * must mean the same pair in both vectors. The format functions turn the results into text.
 */
#include "harness.h"

#include <algorithm>

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count gives the mean of the middle two: 1, 2, 4, 10 gives 3.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Stall stallOf(const std::vector<double> &longest)
{
    if (longest.empty())
        return {};
    const auto [least, most] = std::minmax_element(longest.begin(), longest.end());
    return {*least, median(longest), *most, int(longest.size())};
}

Samples sample(int runs, const Side &subject, const Side &baseline, bool warmUp)
{
    if (warmUp) {
        subject();
        baseline();
    }
    Samples samples;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            samples.subject.push_back(subject());
            samples.baseline.push_back(baseline());
        } else {
            samples.baseline.push_back(baseline());
            samples.subject.push_back(subject());
        }
    }
    return samples;
}

Comparison compare(const Samples &samples, size_t subjectMark, size_t baselineMark)
{
    std::vector<double> subjectMs;
    std::vector<double> baselineMs;
    std::vector<double> ratios;
    for (size_t i = 0; i < samples.subject.size(); ++i) {
        const double s = samples.subject[i].at(subjectMark);
        const double b = samples.baseline[i].at(baselineMark);
        subjectMs.push_back(s);
        baselineMs.push_back(b);
        // The floor, one nanosecond, prevents a division by a baseline of zero.
        ratios.push_back(s / std::max(b, 1e-6));
    }
    // Subjects 2, 9, 4 against baselines 1, 3, 4 give the ratio 2, not 4/3.
    return {median(subjectMs), median(baselineMs), median(ratios), int(samples.subject.size()), {}};
}

Comparison compare(int runs, const TimedRun &subject, const TimedRun &baseline, bool warmUp)
{
    const auto marks = [](const TimedRun &run) {
        // Nanoseconds become a single mark in milliseconds.
        return [run] { return Marks{double(run()) / 1e6}; };
    };
    return compare(sample(runs, marks(subject), marks(baseline), warmUp));
}

QString formatMs(double ms)
{
    // Three significant digits, and at least the whole milliseconds.
    int decimals = 0;
    // 12.34 is below 100 but not below 10, so it gets one decimal; six is the limit.
    for (double limit = 100; ms < limit && decimals < 6; limit /= 10)
        ++decimals;
    return QString::number(ms, 'f', decimals);
}

QString formatDuration(double ms)
{
    if (ms >= 1)
        return formatMs(ms) + QStringLiteral(" ms");
    if (ms >= 0.001)
        return formatMs(ms * 1000) + QStringLiteral(" µs");
    return formatMs(ms * 1e6) + QStringLiteral(" ns");
}

QString formatRatio(double ratio)
{
    return QString::number(ratio, 'f', ratio >= 10 ? 1 : 2);
}
