/*
 * Splits a pattern at semicolons, turns each piece into steps and runs these over the name, until
 * one piece matches the whole name. Pattern literals and name characters go through the same
 * folding, so letter case does not count. Nothing is kept between calls.
 */
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

// The extension box's patterns matched the plain way, for the tests and the fuzz target to hold
// FilePattern to: each pattern a list of one step per character, run as the set of steps that
// the name so far can have reached, all advanced together by each character. Its time is the
// name's length times the pattern's.
namespace PatternReference {

enum class Kind { Literal, Star, StarToDot, Question, EndDot };

struct Step
{
    Kind kind;
    // Compared only for Literal, where it is already folded.
    char16_t c;
};

inline char16_t fold(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

inline std::vector<Step> stepsOf(QStringView piece)
{
    std::vector<Step> steps;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        const char16_t following = i + 1 < piece.size() ? piece[i + 1].unicode() : u'\0';
        const bool last = i + 1 == piece.size();
        if (c == u'*')
            steps.push_back({following == u'.' ? Kind::StarToDot : Kind::Star, c});
        else if (c == u'?')
            steps.push_back({Kind::Question, c});
        else if (c == u'.' && (last || following == u'*' || following == u'?'))
            steps.push_back({Kind::EndDot, c});
        else
            steps.push_back({Kind::Literal, fold(c)});
    }
    return steps;
}

inline bool matchSteps(const std::vector<Step> &steps, QStringView name)
{
    const size_t count = steps.size();
    const qsizetype lastDot = name.lastIndexOf(u'.');
    // reached[i] means that the first i steps can account for the characters read so far;
    // reached[count] is the whole piece.
    std::vector<bool> reached(count + 1, false);
    reached[0] = true;
    for (qsizetype n = 0;; ++n) {
        const bool atEnd = n == name.size();
        const char16_t c = atEnd ? u'\0' : fold(name[n].unicode());
        for (size_t i = 0; i < count; ++i) {
            const Kind kind = steps[i].kind;
            const bool passes = kind == Kind::Star || kind == Kind::StarToDot ||
                                (kind == Kind::Question && (atEnd || c == u'.')) ||
                                (kind == Kind::EndDot && atEnd);
            if (reached[i] && passes)
                reached[i + 1] = true;
        }
        // Tested after the pass above, so that trailing steps needing no character are counted.
        if (atEnd)
            return reached[count];
        std::vector<bool> next(count + 1, false);
        for (size_t i = 0; i < count; ++i) {
            if (!reached[i])
                continue;
            const Step &step = steps[i];
            switch (step.kind) {
            case Kind::Literal:
                next[i + 1] = next[i + 1] || c == step.c;
                break;
            case Kind::Star:
                next[i] = true;
                break;
            case Kind::StarToDot:
                // Takes any character but the name's last dot: with "*.txt" and "a.b.txt" it takes
                // "a.b" and leaves the dot at 3 to the Literal. Without a dot, lastDot is -1 and
                // it can take the whole name.
                next[i] = next[i] || n != lastDot;
                break;
            case Kind::Question:
                next[i + 1] = next[i + 1] || c != u'.';
                break;
            case Kind::EndDot:
                next[i + 1] = next[i + 1] || c == u'.';
                break;
            }
        }
        if (std::none_of(next.begin(), next.end(), [](bool b) { return b; }))
            return false;
        reached = std::move(next);
    }
}

inline bool matches(const QString &pattern, QStringView name)
{
    for (QStringView piece : QStringView(pattern).split(u';', Qt::SkipEmptyParts)) {
        if (piece == u"*" || piece == u"*.*" || matchSteps(stepsOf(piece), name))
            return true;
    }
    // An empty pattern, or one of semicolons only, has no pieces and matches nothing.
    return false;
}

} // namespace PatternReference
