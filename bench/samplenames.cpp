#include "samplenames.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>

QStringList sampleNames(int count)
{
    static const std::array<QString, 8> artists = {
        QStringLiteral("Fairuz"),         QStringLiteral("umm kulthum"),
        QStringLiteral("فيروز"),          QStringLiteral("أم كلثوم"),
        QStringLiteral("Marcel Khalife"), QStringLiteral("عبد الحليم حافظ"),
        QStringLiteral("NANCY AJRAM"),    QStringLiteral("Kadim Al Sahir"),
    };
    static const std::array<QString, 6> titles = {
        QStringLiteral("Live"),  QStringLiteral("track"),    QStringLiteral("أغنية"),
        QStringLiteral("Intro"), QStringLiteral("Remaster"), QStringLiteral("موسيقى"),
    };
    static const std::array<QString, 3> extensions = {QStringLiteral("mp3"), QStringLiteral("MP3"),
                                                      QStringLiteral("ogg")};

    QRandomGenerator random(20240501u + quint32(count));
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The running number keeps the names different; the other parts vary at random.
        names.append(QStringLiteral("%1 - %2 %3 (%4).%5")
                         .arg(artists[random.bounded(int(artists.size()))],
                              titles[random.bounded(int(titles.size()))])
                         .arg(random.bounded(1, 200))
                         .arg(i)
                         .arg(extensions[random.bounded(int(extensions.size()))]));
    }
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

QString sampleFolder()
{
    return QStringLiteral("/home/listener/Music/Collection/Arabic classics");
}
