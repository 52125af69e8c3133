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

// The steps run as a set of positions that the name so far can have reached, all advanced
// together by each character: the work is the name's length times the pattern's, never
// exponential however many stars there are.
bool FilePattern::matchSteps(const QList<Step> &steps, QStringView name)
{
    // Whether a step lets the name through without taking a character, at the end of the name
    // or before the character `c`.
    const auto passesEmpty = [](Kind kind, bool atEnd, char16_t c) {
        switch (kind) {
        case Kind::Star:
        case Kind::StarToDot:
            return true;
        case Kind::Question:
            return atEnd || c == u'.';
        case Kind::EndDot:
            return atEnd;
        case Kind::Literal:
            break;
        }
        return false;
    };

    const qsizetype count = steps.size();
    const qsizetype lastDot = name.lastIndexOf(u'.');
    QVarLengthArray<bool, 128> buffer(2 * (count + 1), false);
    bool *reached = buffer.data();
    bool *next = reached + count + 1;
    reached[0] = true;
    for (qsizetype n = 0;; ++n) {
        const bool atEnd = n == name.size();
        const char16_t c = atEnd ? u'\0' : fold(name[n].unicode());
        // A step passed without a character leads only forward, so one pass settles them.
        for (qsizetype i = 0; i < count; ++i) {
            if (reached[i] && passesEmpty(steps[i].kind, atEnd, c))
                reached[i + 1] = true;
        }
        if (atEnd)
            return reached[count];

        std::fill(next, next + count + 1, false);
        bool any = false;
        for (qsizetype i = 0; i < count; ++i) {
            if (!reached[i])
                continue;
            const Step &step = steps[i];
            bool stay = false;
            bool advance = false;
            switch (step.kind) {
            case Kind::Literal:
                advance = c == step.c;
                break;
            case Kind::Star:
                stay = true;
                break;
            case Kind::StarToDot:
                stay = n != lastDot;
                break;
            case Kind::Question:
                advance = c != u'.';
                break;
            case Kind::EndDot:
                advance = c == u'.';
                break;
            }
            next[i] = next[i] || stay;
            next[i + 1] = next[i + 1] || advance;
            any = any || stay || advance;
        }
        if (!any)
            return false;
        std::swap(reached, next);
    }
}

FilePattern::FilePattern(const QString &pattern) : m_text(pattern)
{
    for (QStringView piece : QStringView(pattern).split(u';', Qt::SkipEmptyParts)) {
        Part part;
        part.steps.reserve(piece.size());
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const char16_t c = piece[i].unicode();
            const char16_t following = i + 1 < piece.size() ? piece[i + 1].unicode() : u'\0';
            const bool last = i + 1 == piece.size();
            switch (c) {
            case u'*':
                if (following == u'.')
                    part.steps.append({Kind::StarToDot, c});
                else if (part.steps.isEmpty() || part.steps.back().kind != Kind::Star)
                    part.steps.append({Kind::Star, c});
                break;
            case u'?':
                part.steps.append({Kind::Question, c});
                break;
            case u'.':
                if (last || following == u'*' || following == u'?') {
                    part.steps.append({Kind::EndDot, c});
                    break;
                }
                Q_FALLTHROUGH();
            default:
                part.steps.append({Kind::Literal, fold(c)});
                ++part.minimum;
                break;
            }
        }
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
        if (name.size() >= part.minimum && matchSteps(part.steps, name))
            return true;
    }
    return false;
}
