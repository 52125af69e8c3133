#include "filepattern.h"
#include "fuzzinput.h"

#include <cstdlib>

// Any pattern against any name: never a crash or a hang, and a few facts that always hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [pattern, name] = splitFuzzInput(data, size);
    const bool matched = FilePattern(pattern).matches(name);

    if (!FilePattern(QStringLiteral("*.*")).matches(name))
        std::abort();
    // A pattern without wildcards lets its own text through, whatever the letter case.
    const bool plain =
        !name.isEmpty() && !name.contains(u'*') && !name.contains(u'?') && !name.contains(u';');
    if (plain && !FilePattern(name.toUpper()).matches(name) && name.toUpper().size() == name.size())
        std::abort();
    // Adding an alternative never takes a match away.
    if (matched && !FilePattern(pattern + QStringLiteral(";x")).matches(name))
        std::abort();
    return 0;
}
