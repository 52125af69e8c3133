/*
 * Reads, orders and saves file names with direct POSIX calls and a collator, as a yardstick for
 * the program's own times. listFolder() chains the steps: readFolder() gathers the matching names,
 * then fileListRows() sorts them by one of two routes and cuts the result to the list's limit. The
 * sorts do not move the names; they permute positions that index the caller's list, so that list
 * must stay unchanged while the positions are in use. sortedBySplitDigits() and writeDurably()
 * stand apart from that chain.
 */
#include "lowerbounds.h"

#include "filepattern.h"
#include "listbox.h"
#include "namecollator.h"

#include <QCollatorSortKey>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LowerBound {

bool readFolder(const QString &folder, const FilePattern &pattern, QStringList *names)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    // Cleared only once the folder is open, so a failure leaves the caller's list as it was.
    names->clear();
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        // Hidden files, "." and ".." included, start with a full stop.
        if (entry->d_name[0] == '.')
            continue;
        bool file = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status;
            // Flags of 0 make fstatat() follow links, so a broken link or one to a folder is left
            // out. The name is resolved against the open folder, not the working directory.
            file = ::fstatat(fd, entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (!file)
            continue;
        QString name = QFile::decodeName(entry->d_name);
        if (pattern.matches(name))
            names->append(std::move(name));
    }
    ::closedir(dir);
    return true;
}

std::vector<qsizetype> sortedByKeys(const QStringList &names, bool numeric, bool stable,
                                    qsizetype limit, int threads)
{
    const qsizetype count = names.size();
    // QCollatorSortKey has no default constructor, hence the optional: the slots exist first and
    // are filled by index before a comparison reads them.
    std::vector<std::optional<QCollatorSortKey>> keys(static_cast<size_t>(count));
    std::vector<qsizetype> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    const auto before = [&](qsizetype a, qsizetype b) {
        const int byKey = keys[size_t(a)]->compare(*keys[size_t(b)]);
        // In a stable sort equal keys are a tie; otherwise plain string order decides between
        // names the collation holds equal.
        return byKey != 0 || stable ? byKey < 0 : names[a] < names[b];
    };
    const auto sortPart = [&](qsizetype first, qsizetype last) {
        // Each part has its own collator: one is not to be shared between threads.
        const QCollator collator = nameCollator(numeric);
        for (qsizetype i = first; i < last; ++i)
            keys[size_t(i)] = collator.sortKey(names[i]);
        const auto begin = order.begin() + first;
        const auto end = order.begin() + last;
        // One unstable part with a limit below the count only gets its first `limit` positions
        // moved to the front; they are sorted after the call. Several parts must each be in full
        // order, or the merges would get unsorted input.
        if (stable)
            std::stable_sort(begin, end, before);
        else if (threads <= 1 && limit < count)
            std::nth_element(begin, begin + limit, end, before);
        else
            std::sort(begin, end, before);
    };

    // Limits the parts to one per 1,024 names: 1,000 names stay on one thread whatever was asked,
    // and 32,767 allow up to 31. sortPart sees the new value, as it captures `threads` by
    // reference.
    threads = int(std::clamp<qsizetype>(threads, 1, std::max<qsizetype>(1, count / 1024)));
    if (threads == 1) {
        sortPart(0, count);
        if (!stable && limit < count)
            std::sort(order.begin(), order.begin() + limit, before);
    } else {
        std::vector<qsizetype> bounds;
        // With 32,767 names and 4 threads the bounds are 0, 8191, 16383, 24575 and 32767.
        for (int part = 0; part <= threads; ++part)
            bounds.push_back(count * part / threads);
        std::vector<std::thread> workers;
        for (int part = 1; part < threads; ++part)
            workers.emplace_back(sortPart, bounds[size_t(part)], bounds[size_t(part) + 1]);
        // This thread sorts the first part itself. The workers must be joined before the merges,
        // which compare keys made by different threads.
        sortPart(bounds[0], bounds[1]);
        for (std::thread &worker : workers)
            worker.join();
        // Merging the first part with each next one keeps equal keys in their parts' order.
        for (int part = 1; part < threads; ++part) {
            std::inplace_merge(order.begin(), order.begin() + bounds[size_t(part)],
                               order.begin() + bounds[size_t(part) + 1], before);
        }
    }
    order.resize(size_t(std::min(limit, count)));
    return order;
}

std::vector<qsizetype> sortedByCompare(const QStringList &names, bool numeric, bool stable,
                                       qsizetype limit)
{
    const QCollator collator = nameCollator(numeric);
    std::vector<qsizetype> order(static_cast<size_t>(names.size()));
    std::iota(order.begin(), order.end(), 0);
    const auto before = [&](qsizetype a, qsizetype b) {
        const int byCollator = collator.compare(names[a], names[b]);
        return byCollator != 0 || stable ? byCollator < 0 : names[a] < names[b];
    };
    if (stable) {
        std::stable_sort(order.begin(), order.end(), before);
    } else if (limit < names.size()) {
        // Puts the first `limit` positions in front without ordering them, so the full sort that
        // follows handles only these.
        std::nth_element(order.begin(), order.begin() + limit, order.end(), before);
        std::sort(order.begin(), order.begin() + limit, before);
    } else {
        std::sort(order.begin(), order.end(), before);
    }
    order.resize(size_t(std::min(limit, names.size())));
    return order;
}

namespace {

bool isDigit(QChar c)
{
    return c.category() == QChar::Number_DecimalDigit;
}

// The end of the run of digits or of other characters that begins at `from`.
qsizetype runEnd(QStringView text, qsizetype from)
{
    const bool digits = isDigit(text[from]);
    qsizetype end = from + 1;
    while (end < text.size() && isDigit(text[end]) == digits)
        ++end;
    return end;
}

// Two runs of digits by their value: leading zeros aside, the longer is the larger, and
// digits of the same length go one by one.
int compareNumbers(QStringView a, QStringView b)
{
    const auto significant = [](QStringView run) {
        qsizetype first = 0;
        // The last digit is kept even when it is zero, so 000 and 0 are equal, while 007 and 12
        // become 7 and 12 and the shorter is the smaller.
        while (first + 1 < run.size() && run[first].digitValue() == 0)
            ++first;
        return run.sliced(first);
    };
    a = significant(a);
    b = significant(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (const int d = a[i].digitValue() - b[i].digitValue(); d != 0)
            return d < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace

std::vector<qsizetype> sortedBySplitDigits(const QStringList &names)
{
    const QCollator collator = nameCollator(false);
    const auto compare = [&collator](QStringView a, QStringView b) {
        qsizetype i = 0;
        qsizetype j = 0;
        while (i < a.size() && j < b.size()) {
            const qsizetype endA = runEnd(a, i);
            const qsizetype endB = runEnd(b, j);
            const QStringView runA = a.sliced(i, endA - i);
            const QStringView runB = b.sliced(j, endB - j);
            // For a10 and a9 the text runs are equal, then 10 has more digits than 9 and comes
            // later. A digit run against a text run goes to the collator.
            const int byRun = isDigit(runA[0]) && isDigit(runB[0]) ? compareNumbers(runA, runB)
                                                                   : collator.compare(runA, runB);
            if (byRun != 0)
                return byRun;
            i = endA;
            j = endB;
        }
        // The shared runs were all equal, so the name with something left comes later. a1 and a01
        // tie here, and the stable sort keeps their order.
        return i < a.size() ? 1 : j < b.size() ? -1 : 0;
    };
    std::vector<qsizetype> order(static_cast<size_t>(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return compare(names[a], names[b]) < 0; });
    return order;
}

QStringList fileListRows(const QStringList &names, Sort sort, int threads)
{
    const std::vector<qsizetype> order =
        sort == Sort::Keys ? sortedByKeys(names, false, false, ListBox::maxCount, threads)
                           : sortedByCompare(names, false, false, ListBox::maxCount);
    QStringList rows;
    rows.reserve(qsizetype(order.size()));
    for (const qsizetype i : order)
        rows.append(names[i]);
    return rows;
}

bool listFolder(const QString &folder, QStringList *shown, Sort sort, int threads)
{
    QStringList names;
    if (!readFolder(folder, FilePattern(QStringLiteral("*.*")), &names))
        return false;
    *shown = fileListRows(names, sort, threads);
    return true;
}

bool writeDurably(const QByteArray &bytes, const QString &target)
{
    const QByteArray path = QFile::encodeName(target);
    // mkostemp() writes the chosen name over the six X's, so this buffer is what the rename and
    // the unlink use later. Its place beside the target lets the rename stay within one file
    // system.
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A short write only advances; a write of 0 bytes counts as a failure, which keeps the
        // loop from spinning.
        ok = written > 0;
        data += written;
        left -= written;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    ok = ok && ::fdatasync(fd) == 0;
    // close() stands first in the expression so that it runs even after an earlier failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), path.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

} // namespace LowerBound
