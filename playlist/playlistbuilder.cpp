#include "playlistbuilder.h"

#include "biditext.h"
#include "playlistline.h"

namespace {

// Why a file cannot be an entry of a playlist, or an empty text when it can.
QString refusalReason(const QString &name)
{
    switch (PlaylistLine::fault(name)) {
    case PlaylistLine::Fault::LineBreak:
        return QStringLiteral("اسمه يحتوي على فاصل أسطر، فلا يصلح أن يكون سطراً في قائمة التشغيل.");
    case PlaylistLine::Fault::TrailingBlank:
        return QStringLiteral("اسمه ينتهي بفراغ، ومشغلات الصوت تحذف الفراغ من آخر السطر، ولا "
                              "تتيح قائمة التشغيل M3U البسيطة طريقة لحفظه، فيدلّ السطر على "
                              "ملف آخر.");
    case PlaylistLine::Fault::None:
        break;
    }
    return {};
}

} // namespace

PlaylistBuilder::PlaylistBuilder(const QLocale &locale) : m_selection(locale) {}

Outcome PlaylistBuilder::addChosenFile(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return Outcome::done();
    if (const QString reason = refusalReason(name); !reason.isEmpty())
        return Outcome::refused(
            QStringLiteral("لم يُضف الملف «%1»: %2").arg(BidiText::isolate(name), reason));
    if (m_selection.count() >= maxEntries)
        return refuseOverLimit(1);
    m_selection.add({name, PlaylistLine::prefix(m_fullPath, folder, name)});
    return Outcome::done();
}

Outcome PlaylistBuilder::addAllFiles(const QString &folder, const QStringList &names,
                                     const std::vector<qsizetype> *order)
{
    // Where the names are taken from: only their places, since a list of the new entries would
    // hold the folder's worth of entries a second time while the selection stores them.
    std::vector<int> taken;
    taken.reserve(size_t(names.size()));
    QStringList refused;
    QStringList reasons;
    for (int i = 0; i < int(names.size()); ++i) {
        if (const QString reason = refusalReason(names[i]); reason.isEmpty()) {
            taken.push_back(i);
        } else {
            refused.append(names[i]);
            reasons.append(reason);
        }
    }
    const auto takenCount = qsizetype(taken.size());
    if (m_selection.count() + takenCount > maxEntries)
        return refuseOverLimit(takenCount);

    // In full-path mode every line of the folder starts the same: one copy serves them all.
    const QString folderPrefix = PlaylistLine::prefix(true, folder, {});
    const auto entryAt = [&](qsizetype i) {
        const QString &name = names[taken[size_t(i)]];
        return Selection::NewEntry{name, m_fullPath ? folderPrefix
                                                    : PlaylistLine::prefix(false, folder, name)};
    };
    if (order && takenCount == names.size()) {
        // Every name is taken, each at its own place: their order is the names' order.
        m_selection.add(takenCount, entryAt, *order);
    } else if (order) {
        // The order of the names taken: each name's place among them, in the names' order.
        std::vector<qsizetype> takenOrder;
        takenOrder.reserve(taken.size());
        {
            // Gone before the entries are stored, which is when the most is held.
            std::vector<qsizetype> placeOf(size_t(names.size()), -1);
            for (size_t i = 0; i < taken.size(); ++i)
                placeOf[size_t(taken[i])] = qsizetype(i);
            for (const qsizetype position : *order) {
                if (const qsizetype place = placeOf[size_t(position)]; place >= 0)
                    takenOrder.push_back(place);
            }
        }
        m_selection.add(takenCount, entryAt, takenOrder);
    } else {
        m_selection.add(takenCount, entryAt);
    }
    if (refused.isEmpty())
        return Outcome::done();
    QString message = taken.empty() ? QStringLiteral("لم تُضف هذه الملفات")
                                    : QStringLiteral("أضيفت الملفات الأخرى، ولم تُضف هذه الملفات");
    message += QLatin1Char(':');
    for (qsizetype i = 0; i < refused.size(); ++i)
        message += QStringLiteral("\n«%1»: %2").arg(BidiText::isolate(refused[i]), reasons[i]);
    return taken.empty() ? Outcome::refused(message) : Outcome::partial(message);
}

void PlaylistBuilder::removeEntry(int displayRow)
{
    if (displayRow >= 0 && displayRow < m_selection.count())
        m_selection.removeDisplayRow(displayRow);
}

void PlaylistBuilder::clearAll()
{
    m_selection.clear();
}

Outcome PlaylistBuilder::refuseOverLimit(qsizetype adding) const
{
    return Outcome::refused(
        QStringLiteral("لم يُضف شيء: قائمة الملفات المطلوبة تتسع لـ %1 ملفاً على الأكثر، وفيها "
                       "الآن %2، والإضافة المطلوبة %3.")
            .arg(maxEntries)
            .arg(m_selection.count())
            .arg(adding));
}
