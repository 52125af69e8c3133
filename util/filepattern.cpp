#include "filepattern.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// Folds one UTF-16 unit, the way the Windows file system compares names: unit by unit.
inline char16_t fold(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

} // namespace

// The steps are taken one after the other, each on the set of places in the name that the
// steps before it can have reached. No step goes back, and every step but a star or question
// marks takes a character or ends at the end of the name, so a name of n characters is done
// after at most a few steps per character (its literals are at most n, or it was turned away by
// the count); once only the end of the name is reached, what is left of the pattern is settled
// by whether it lets the end through. A run of stars and question marks is one or two steps
// (see the constructor), so that its cost does not grow with its length.
bool FilePattern::matchPart(const Part &part, QStringView name)
{
    const qsizetype n = name.size();
    const qsizetype lastDot = name.lastIndexOf(u'.');
    QVarLengthArray<char16_t, 256> folded(n);
    // How many characters other than a full stop follow each place, up to a full stop or the
    // end: as many as question marks there may take.
    QVarLengthArray<qsizetype, 257> undotted(n + 1);
    undotted[n] = 0;
    for (qsizetype p = n - 1; p >= 0; --p) {
        folded[p] = fold(name[p].unicode());
        undotted[p] = folded[p] == u'.' ? 0 : undotted[p + 1] + 1;
    }
    QVarLengthArray<char, 257> buffer(2 * (n + 1), 0);
    char *reached = buffer.data();
    char *next = reached + n + 1;
    reached[0] = 1;
    qsizetype low = 0; // the first and last places reached
    qsizetype high = 0;

    for (qsizetype i = 0; i < part.steps.size(); ++i) {
        if (low == n)
            return part.endsFrom[i];
        const Step &step = part.steps[i];
        std::fill(next + low, next + n + 1, 0);
        switch (step.kind) {
        case Kind::Literal:
            for (qsizetype p = low; p <= std::min(high, n - 1); ++p)
                next[p + 1] = char(reached[p] && folded[p] == step.c);
            break;
        case Kind::Star:
            std::fill(next + low, next + n + 1, 1);
            break;
        case Kind::StarToDot:
            // A run from a place before the last full stop ends before it; one from after it
            // goes on to the end.
            if (lastDot >= low)
                std::fill(next + low, next + lastDot + 1, 1);
            for (qsizetype p = std::max(low, lastDot + 1); p <= high; ++p) {
                if (reached[p]) {
                    std::fill(next + p, next + n + 1, 1);
                    break;
                }
            }
            break;
        case Kind::Questions:
            // Each takes a character other than a full stop, or none once at a full stop or
            // the end: from each place there is one way.
            for (qsizetype p = low; p <= high; ++p) {
                if (reached[p])
                    next[p + std::min(step.count, undotted[p])] = 1;
            }
            break;
        case Kind::EndDot:
            for (qsizetype p = low; p <= high; ++p) {
                if (reached[p] && (p == n || folded[p] == u'.'))
                    next[p == n ? n : p + 1] = 1;
            }
            break;
        }
        const qsizetype from = low;
        low = std::find(next + from, next + n + 1, 1) - next;
        if (low > n)
            return false;
        high = n;
        while (!next[high])
            --high;
        std::swap(reached, next);
    }
    return reached[n];
}

FilePattern::FilePattern(const QString &pattern) : m_text(pattern)
{
    for (QStringView piece : QStringView(pattern).split(u';', Qt::SkipEmptyParts)) {
        Part part;
        part.steps.reserve(piece.size());
        // A run of stars and question marks lets through the same names as its question
        // marks before its last star, then one star, then the question marks after it: the
        // question marks each take a character other than a full stop (or none at a full stop
        // or the end), and a star can take whatever a star or question mark after it would.
        // The star is one that leaves the name's last full stop only when that is the run's
        // only star.
        qsizetype questionsBefore = 0;
        qsizetype questionsAfter = 0;
        int stars = 0;
        bool anyStar = false;
        const auto endRun = [&] {
            if (stars == 0) {
                if (questionsAfter > 0)
                    part.steps.append({Kind::Questions, 0, questionsAfter});
            } else {
                if (questionsBefore > 0)
                    part.steps.append({Kind::Questions, 0, questionsBefore});
                part.steps.append({anyStar ? Kind::Star : Kind::StarToDot});
                if (questionsAfter > 0)
                    part.steps.append({Kind::Questions, 0, questionsAfter});
            }
            questionsBefore = questionsAfter = 0;
            stars = 0;
            anyStar = false;
        };
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const char16_t c = piece[i].unicode();
            const char16_t following = i + 1 < piece.size() ? piece[i + 1].unicode() : u'\0';
            const bool last = i + 1 == piece.size();
            switch (c) {
            case u'*':
                ++stars;
                anyStar = anyStar || following != u'.';
                questionsBefore += questionsAfter;
                questionsAfter = 0;
                break;
            case u'?':
                ++questionsAfter;
                break;
            case u'.':
                endRun();
                if (last || following == u'*' || following == u'?') {
                    part.steps.append({Kind::EndDot});
                    break;
                }
                part.steps.append({Kind::Literal, fold(c)});
                ++part.minimum;
                break;
            default:
                endRun();
                part.steps.append({Kind::Literal, fold(c)});
                ++part.minimum;
                break;
            }
        }
        endRun();
        part.endsFrom.resize(part.steps.size() + 1);
        part.endsFrom.back() = true;
        for (qsizetype i = part.steps.size() - 1; i >= 0; --i)
            part.endsFrom[i] = part.endsFrom[i + 1] && part.steps[i].kind != Kind::Literal;
        if (piece == u"*" || piece == u"*.*")
            m_matchesAll = true;
        m_parts.append(part);
    }
}

bool FilePattern::matches(QStringView name) const
{
    if (m_matchesAll)
        return true;
    for (const Part &part : m_parts) {
        if (name.size() >= part.minimum && matchPart(part, name))
            return true;
    }
    return false;
}
