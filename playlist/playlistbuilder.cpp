#include "playlistbuilder.h"

#include "playlistline.h"

namespace {

QString lineBreakReason()
{
    return QStringLiteral("اسمه يحتوي على فاصل أسطر، فلا يصلح أن يكون سطراً في قائمة التشغيل.");
}

} // namespace

PlaylistBuilder::PlaylistBuilder(const QLocale &locale, QObject *parent)
    : QObject(parent), m_selection(locale), m_separator(PlaylistLine::nativeSeparator())
{}

Outcome PlaylistBuilder::addChosenFile(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return Outcome::done();
    if (!PlaylistLine::canBeLine(name)) {
        return Outcome::refused(
            QStringLiteral("لم يُضف الملف «%1»: %2").arg(name, lineBreakReason()), {name});
    }
    if (m_selection.count() >= maxEntries)
        return refuseOverLimit(1);
    m_selection.add({name, PlaylistLine::form(m_fullPath, folder, name, m_separator)});
    return Outcome::done();
}

Outcome PlaylistBuilder::addAllFiles(const QString &folder, const QStringList &names)
{
    std::vector<Selection::NewEntry> entries;
    entries.reserve(size_t(names.size()));
    QStringList refused;
    for (const QString &name : names) {
        if (PlaylistLine::canBeLine(name))
            entries.push_back({name, PlaylistLine::form(m_fullPath, folder, name, m_separator)});
        else
            refused.append(name);
    }
    if (m_selection.count() + qsizetype(entries.size()) > maxEntries)
        return refuseOverLimit(qsizetype(entries.size()));

    m_selection.add(entries);
    if (refused.isEmpty())
        return Outcome::done();
    QString message = entries.empty() ? QStringLiteral("لم تُضف هذه الملفات")
                                      : QStringLiteral("أضيفت الملفات الأخرى، ولم تُضف هذه الملفات");
    message += QStringLiteral(" لأن اسم كل منها يحتوي على فاصل أسطر، فلا يصلح أن يكون سطراً في "
                              "قائمة التشغيل:");
    for (const QString &name : std::as_const(refused))
        message += QStringLiteral("\n«%1»").arg(name);
    return entries.empty() ? Outcome::refused(message, refused)
                           : Outcome::partial(message, refused);
}

Outcome PlaylistBuilder::removeEntry(int displayRow)
{
    if (displayRow < 0 || displayRow >= m_selection.count())
        return Outcome::done();
    m_selection.removeDisplayRow(displayRow);
    return Outcome::done();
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
