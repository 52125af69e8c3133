#include "filepattern.h"

namespace {

// Folds one UTF-16 unit, the way the Windows file system compares names: unit by unit.
inline char16_t fold(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// The greedy star with one backtrack point: on a mismatch only the last "*" takes one more
// character, so the work is bounded by the name's length times the pattern's, never
// exponential however many stars there are. The pattern is folded already.
bool wildcardMatch(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char16_t pc = pattern[p].unicode();
            if (pc == u'*') {
                starP = p++;
                starN = n;
                continue;
            }
            if (pc == u'?' || pc == fold(name[n].unicode())) {
                ++p;
                ++n;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP + 1;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

FilePattern::FilePattern(const QString &pattern) : m_text(pattern)
{
    for (QStringView piece : QStringView(pattern).split(u';', Qt::SkipEmptyParts)) {
        Part part;
        part.folded.reserve(piece.size());
        for (QChar c : piece) {
            if (c == u'*' && part.folded.endsWith(u'*'))
                continue;
            part.folded.append(QChar(fold(c.unicode())));
            if (c != u'*')
                ++part.minimum;
        }
        part.anyExtension = part.folded.endsWith(QLatin1String(".*"));
        if (part.folded == QLatin1String("*") || part.folded == QLatin1String("*.*"))
            m_matchesAll = true;
        m_parts.append(part);
    }
}

bool FilePattern::matches(QStringView name) const
{
    if (m_matchesAll)
        return true;
    for (const Part &part : m_parts) {
        if (name.size() < part.minimum - (part.anyExtension ? 1 : 0))
            continue;
        if (wildcardMatch(part.folded, name))
            return true;
        // "name.*" stands for the name with any extension, none included.
        if (part.anyExtension && !name.contains(u'.') &&
            wildcardMatch(QStringView(part.folded).chopped(2), name))
            return true;
    }
    return false;
}
