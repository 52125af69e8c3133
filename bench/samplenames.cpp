/*
 * Builds repeatable file names by drawing parts from fixed tables with a generator seeded from the
 * count. Each draw is checked against the case-folded names so far and dropped if it is already
 * there, and the finished list is shuffled with the same generator. Since every draw advances that
 * one generator, changing a table, a range or the order of the draws changes the names that
 * follow.
 */
#include "samplenames.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <array>

QStringList sampleNames(int count)
{
    static const std::array<QString, 16> artists = {
        QStringLiteral("فيروز"),           QStringLiteral("Fairuz"),
        QStringLiteral("أم كلثوم"),        QStringLiteral("Umm Kulthum"),
        QStringLiteral("عبد الحليم حافظ"), QStringLiteral("Abdel Halim Hafez"),
        QStringLiteral("مارسيل خليفة"),    QStringLiteral("Marcel Khalife"),
        QStringLiteral("وردة الجزائرية"),  QStringLiteral("Warda"),
        QStringLiteral("كاظم الساهر"),     QStringLiteral("KADIM AL SAHIR"),
        QStringLiteral("نانسي عجرم"),      QStringLiteral("nancy ajram"),
        QStringLiteral("محمد عبد الوهاب"), QStringLiteral("Mohammed Abdel Wahab"),
    };
    static const std::array<QString, 16> titles = {
        QStringLiteral("نسم علينا الهوى"),
        QStringLiteral("Live at Baalbek"),
        QStringLiteral("أنت عمري"),
        QStringLiteral("Enta Omri"),
        QStringLiteral("سهرة حب"),
        QStringLiteral("the best of"),
        QStringLiteral("على بابي واقف قمرين"),
        QStringLiteral("Remastered"),
        QStringLiteral("ألف ليلة وليلة"),
        QStringLiteral("Concert in Paris"),
        QStringLiteral("حفلة القاهرة"),
        QStringLiteral("GREATEST HITS"),
        QStringLiteral("رسالة من تحت الماء"),
        QStringLiteral("Unplugged"),
        QStringLiteral("قارئة الفنجان"),
        QStringLiteral("Studio Session"),
    };
    // Most names have no such note; the empty texts make them rarer.
    static const std::array<QString, 10> notes = {
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QStringLiteral(" - Live"),
        QStringLiteral(" - تسجيل حي"),
        QStringLiteral(" (Remastered)"),
        QStringLiteral(" - نسخة أصلية"),
    };
    // "mp3" and "MP3" are different names but fold to the same key, so two draws can clash on the
    // extension's case alone.
    static const std::array<QString, 4> extensions = {QStringLiteral("mp3"), QStringLiteral("MP3"),
                                                      QStringLiteral("ogg"),
                                                      QStringLiteral("flac")};

    // The count is part of the seed, so a shorter list is not simply the beginning of a longer
    // one.
    QRandomGenerator random(20240501u + quint32(count));
    const auto pick = [&random](const auto &list) {
        return list[random.bounded(int(list.size()))];
    };
    QStringList names;
    names.reserve(count);
    QSet<QString> folded;
    folded.reserve(count);
    // Counts names kept, not draws, so a repeated draw costs another pass. The count must stay
    // within the number of distinct names the tables can form, or the loop would not end.
    while (names.size() < count) {
        QString name = pick(artists) + QStringLiteral(" - ");
        // About three names in ten get a disc number, from 1 to 3, as the upper bound is
        // exclusive.
        if (random.bounded(10) < 3)
            name += QStringLiteral("CD%1 - ").arg(random.bounded(1, 4));
        // Tracks run from 1 to 120 and years from 1950 to 2023. A result may be "Warda - CD2 - 7
        // Enta Omri - Live (1987).ogg".
        name += QStringLiteral("%1 %2%3 (%4).%5")
                    .arg(random.bounded(1, 121))
                    .arg(pick(titles), pick(notes))
                    .arg(random.bounded(1950, 2024))
                    .arg(pick(extensions));
        // Names that differ only in letter case are drawn again: a folder on a file system
        // that ignores case could not hold both.
        QString key = name.toCaseFolded();
        if (folded.contains(key))
            continue;
        // The key is moved away here, so the check for duplicates has to come before.
        folded.insert(std::move(key));
        names.append(std::move(name));
    }
    std::shuffle(names.begin(), names.end(), random);
    return names;
}
