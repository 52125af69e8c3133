#pragma once

#include <QByteArray>
#include <QStringList>

#include <vector>

class FilePattern;

// The least work that gives the same result as the program, written with the platform's own
// calls and the program's collation, against which its times are measured.
namespace LowerBound {

// The regular, not hidden files of `folder` that `pattern` lets through, in the order the
// directory gives them: one readdir loop, the names decoded with QFile::decodeName, a stat
// only for the entries whose type the directory does not give (and for links, which count
// when they lead to a file). Fails when the folder cannot be opened.
bool readFolder(const QString &folder, const FilePattern &pattern, QStringList *names);

// The positions of `names` in the order of the collation (nameCollator(numeric)): a sort key
// made once per name, then a sort of the keys. With `stable`, names whose keys are equal keep
// their order; without it they go by their code points, the file list's rule. Only the first
// `limit` positions of the order are returned. With `threads` above 1 the keys are made and
// sorted in that many parts at once, then merged.
std::vector<qsizetype> sortedByKeys(const QStringList &names, bool numeric, bool stable,
                                    qsizetype limit, int threads = 1);

// The same order by QCollator::compare at every step of the sort, on one thread. With names as
// long as a music collection's, which share long beginnings, this is faster than making their
// keys unless the keys are made on several threads.
std::vector<qsizetype> sortedByCompare(const QStringList &names, bool numeric, bool stable,
                                       qsizetype limit);

// The order of sortedByCompare(names, true, true, ...) as a comparison that splits the names
// into runs of digits, compared by their value, and runs of the rest, compared by a collator
// without ICU's numeric mode (stable, on one thread): a candidate for the chosen files' order.
std::vector<qsizetype> sortedBySplitDigits(const QStringList &names);

// How the file list's rows are sorted.
enum class Sort { Keys, Compare };

// The rows the file list shows of `names` (the folder's matching files): sorted without case,
// at most the list's row limit.
QStringList fileListRows(const QStringList &names, Sort sort, int threads = 1);

// What the file list shows for `folder` with the pattern "*.*": readFolder() then
// fileListRows(). Fails when the folder cannot be read.
bool listFolder(const QString &folder, QStringList *shown, Sort sort = Sort::Keys, int threads = 1);

// The bytes as the whole content of `target`, as durable as a safe save: a new file in the
// same folder, written, fdatasync'ed, then renamed over the target.
bool writeDurably(const QByteArray &bytes, const QString &target);

} // namespace LowerBound
