#include "filepattern.h"
#include "fuzzinput.h"
#include "patternreference.h"

#include <cstdlib>

namespace {

// Whether two texts are one name to a file system that ignores case, folding each UTF-16 unit
// on its own: upper case is not always that ("I" is no capital of the dotless "ı" there, nor
// is a capital outside the basic plane).
bool sameWhenFolded(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (QChar::toCaseFolded(char32_t(a[i].unicode())) !=
            QChar::toCaseFolded(char32_t(b[i].unicode())))
            return false;
    }
    return true;
}

} // namespace

// Any pattern against any name: never a crash or a hang, and a few facts that always hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [pattern, name] = splitFuzzInput(data, size);
    const bool matched = FilePattern(pattern).matches(name);
    // The same answer as the plain step-by-step matcher, which makes no run of stars and
    // question marks shorter.
    if (matched != PatternReference::matches(pattern, name))
        std::abort();

    if (!FilePattern(QStringLiteral("*.*")).matches(name))
        std::abort();
    // A pattern without wildcards lets its own text through, whatever the letter case.
    const bool plain =
        !name.isEmpty() && !name.contains(u'*') && !name.contains(u'?') && !name.contains(u';');
    const QString upper = name.toUpper();
    if (plain && sameWhenFolded(upper, name) && !FilePattern(upper).matches(name))
        std::abort();
    // Adding an alternative never takes a match away.
    if (matched && !FilePattern(pattern + QStringLiteral(";x")).matches(name))
        std::abort();
    return 0;
}
