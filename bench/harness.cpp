#include "harness.h"

#include <algorithm>

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Comparison compare(int runs, const TimedRun &subject, const TimedRun &baseline, bool warmUp)
{
    if (warmUp) {
        subject();
        baseline();
    }

    std::vector<double> subjectMs;
    std::vector<double> baselineMs;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        qint64 s = 0;
        qint64 b = 0;
        if (i % 2 == 0) {
            s = subject();
            b = baseline();
        } else {
            b = baseline();
            s = subject();
        }
        subjectMs.push_back(double(s) / 1e6);
        baselineMs.push_back(double(b) / 1e6);
        ratios.push_back(double(s) / double(std::max<qint64>(b, 1)));
    }
    return {median(subjectMs), median(baselineMs), median(ratios), runs};
}

QString formatMs(double ms)
{
    return ms >= 100 ? QString::number(ms, 'f', 0)
                     : QString::number(ms, 'f', ms >= 10 ? 1 : (ms >= 1 ? 2 : 3));
}

QString formatRatio(double ratio)
{
    return QString::number(ratio, 'f', ratio >= 10 ? 1 : 2);
}
