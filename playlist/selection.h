#pragma once

#include <QAbstractListModel>
#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class SelectionModel;

// The files chosen for the next playlist. Every entry is a display name and a playlist line;
// the same file may be chosen more than once. The entries are offered in two orders, each as a
// list model for a list box:
// - displayModel(): the display names, sorted for the user (letter case ignored, numbers
//   compared by value, equal names next to each other in the order they were added);
// - lineModel(): the playlist lines in the order of adding, which is the playlist's order.
// Each display row stays linked to its own line, so removing a row removes exactly that
// entry's line.
class Selection : public QObject
{
    Q_OBJECT

public:
    struct NewEntry
    {
        QString name;
        // What the playlist line puts before the name (see PlaylistLine::prefix()). The line
        // is formed when it is asked for, so entries added together share one prefix and the
        // name is kept once, not a second time inside a line.
        QString linePrefix;
    };

    explicit Selection(const QLocale &locale = QLocale(), QObject *parent = nullptr);
    ~Selection() override;

    int count() const { return int(m_lines.size()); }

    QAbstractListModel *displayModel() const;
    QAbstractListModel *lineModel() const;

    QString displayName(int displayRow) const { return m_entries[m_display[displayRow]].name; }
    QString line(int position) const;
    // The line at that position in its two parts: what goes before the name, and the name.
    std::pair<QStringView, QStringView> lineParts(int position) const
    {
        const Entry &entry = m_entries[m_lines[position]];
        return {m_prefixes[entry.prefix], entry.name};
    }

    void add(const NewEntry &entry);
    // Adds all entries in one step, in their order; costs one sort of the new names and one
    // merge, not one sorted insertion each.
    void add(const std::vector<NewEntry> &entries);
    // The same for `newCount` entries that entryAt(0) to entryAt(newCount - 1) make one at a
    // time, so that a folder's worth of entries is not held twice, once in a list made to be
    // added.
    void add(qsizetype newCount, const std::function<NewEntry(qsizetype)> &entryAt);
    // The same with the new entries' order by name already known: `order` holds the positions
    // 0 to newCount - 1 as nameOrder() gives them for their names, so that only the merge with
    // the entries there are is left to do here.
    void add(qsizetype newCount, const std::function<NewEntry(qsizetype)> &entryAt,
             const std::vector<qsizetype> &order);
    void removeDisplayRow(int displayRow);

    QLocale locale() const { return m_collator.locale(); }
    // The positions 0 to names.size() - 1 in the order of the display names, as a selection of
    // that locale keeps them (equal names by position). It may take a while for many names, and
    // can be called on any thread.
    static std::vector<qsizetype> nameOrder(const QStringList &names, const QLocale &locale);
    void clear();

private:
    friend class SelectionModel;

    // An entry's place in m_entries. It stays the same while the entry is chosen.
    using Slot = quint32;
    // A place in m_prefixes.
    using Prefix = quint32;
    struct Entry
    {
        quint64 id = 0;
        QString name;
        Prefix prefix = 0;
    };

    Slot store(const NewEntry &entry);
    Prefix storedPrefix(const QString &prefix);
    void release(Slot slot);
    bool byName(Slot a, Slot b) const
    {
        return m_collator.compare(m_entries[a].name, m_entries[b].name) < 0;
    }
    // Sorts the slots by name, equal names in their order, in parts side by side.
    void sortByName(std::vector<Slot> &order) const;
    void addBatch(qsizetype newCount, const std::function<NewEntry(qsizetype)> &entryAt,
                  const std::vector<qsizetype> *order);
    qsizetype linePosition(quint64 id) const;

    QCollator m_collator;
    quint64 m_nextId = 0;
    // Every entry, each in its own slot; slots of removed entries are used again.
    std::vector<Entry> m_entries;
    std::vector<Slot> m_freeSlots;
    // What lines put before their names, each text once: a place here takes a quarter of the
    // room of a shared string in every entry. Texts stay until everything is taken out; they are
    // few, one for each folder files were chosen from and the two of names-only lines.
    std::vector<QString> m_prefixes{QString()};
    QHash<QString, Prefix> m_prefixPlaces{{QString(), 0}};
    Prefix m_lastPrefix = 0;
    // The two orders hold slots only, so taking an entry out moves 4 bytes for each entry
    // after it in each order.
    std::vector<Slot> m_display; // sorted by name, equal names by id
    std::vector<Slot> m_lines;   // by id, which is the order of adding
    SelectionModel *m_displayModel;
    SelectionModel *m_lineModel;
};
