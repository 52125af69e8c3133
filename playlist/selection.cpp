/*
 * Keeps file entries in two orders at once, by name and by time of adding, and offers each order
 * as a list model. The entries lie in m_entries, while m_display and m_lines hold slot numbers
 * into it, so sorting and merging move numbers and not texts. Adding stores an entry first and
 * then puts its slot into each order, between the begin and end calls of that order's model.
 * Removing takes the slot out of both orders before it is freed for reuse. Prefix texts are kept
 * once in m_prefixes and referred to by position.
 */
#include "selection.h"

#include "namecollator.h"
#include "parallel.h"

#include <QStringBuilder>

#include <algorithm>

// A view of the selection in one of its two orders. It holds nothing of its own and only tells
// its list box about each change as the selection makes it.
class SelectionModel : public QAbstractListModel
{
public:
    using Order = std::vector<Selection::Slot> Selection::*;
    using Text = QString (Selection::*)(int row) const;

    // The order and the text are pointers to members, so one class serves both lists. The
    // selection is the parent and deletes the model, which therefore doesn't outlive the data it
    // points to.
    SelectionModel(Selection *selection, Order order, Text text)
        : QAbstractListModel(selection), m_selection(selection), m_order(order), m_text(text)
    {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int((m_selection->*m_order).size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        return (m_selection->*m_text)(index.row());
    }

    using QAbstractListModel::beginInsertRows;
    using QAbstractListModel::beginRemoveRows;
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::endInsertRows;
    using QAbstractListModel::endRemoveRows;
    using QAbstractListModel::endResetModel;

private:
    Selection *m_selection;
    Order m_order;
    Text m_text;
};

Selection::Selection(const QLocale &locale, QObject *parent)
    : QObject(parent), m_collator(nameCollator(true, locale)),
      m_displayModel(new SelectionModel(this, &Selection::m_display, &Selection::displayName)),
      m_lineModel(new SelectionModel(this, &Selection::m_lines, &Selection::line))
{}

Selection::~Selection() = default;

QAbstractListModel *Selection::displayModel() const
{
    return m_displayModel;
}

QAbstractListModel *Selection::lineModel() const
{
    return m_lineModel;
}

QString Selection::line(int position) const
{
    const Entry &entry = m_entries[m_lines[position]];
    return m_prefixes[entry.prefix] % entry.name;
}

Selection::Prefix Selection::storedPrefix(const QString &prefix)
{
    // Entries added together mostly share one text, so the last one is tried first, by its
    // place in memory before its letters.
    const QString &last = m_prefixes[m_lastPrefix];
    if ((prefix.constData() == last.constData() && prefix.size() == last.size()) || prefix == last)
        return m_lastPrefix;
    auto place = m_prefixPlaces.constFind(prefix);
    if (place == m_prefixPlaces.cend()) {
        // The position is the size before the text is appended, so this must come before
        // push_back(): with just the empty prefix stored, the first new one gets 1.
        place = m_prefixPlaces.insert(prefix, Prefix(m_prefixes.size()));
        m_prefixes.push_back(prefix);
    }
    // Appending may have moved the texts in memory, so `last` must not be read from here on.
    m_lastPrefix = place.value();
    return m_lastPrefix;
}

// Puts the entry into a freed slot if there is one, otherwise at the end, so the slot numbers of
// other entries never shift. The slot is in neither order yet; the caller has to insert it into
// both.
Selection::Slot Selection::store(const NewEntry &entry)
{
    Entry stored{m_nextId++, entry.name, storedPrefix(entry.linePrefix)};
    if (m_freeSlots.empty()) {
        m_entries.push_back(std::move(stored));
        return Slot(m_entries.size() - 1);
    }
    const Slot slot = m_freeSlots.back();
    m_freeSlots.pop_back();
    m_entries[slot] = std::move(stored);
    return slot;
}

// The slot must already be out of both orders, since the next store() may give it to another
// entry. The prefix text stays in m_prefixes until clear().
void Selection::release(Slot slot)
{
    m_entries[slot] = Entry();
    m_freeSlots.push_back(slot);
}

void Selection::add(const NewEntry &entry)
{
    const Slot slot = store(entry);
    // After every equal name: equal names stay in the order they were added.
    const auto at = std::upper_bound(m_display.begin(), m_display.end(), slot,
                                     [this](Slot a, Slot b) { return byName(a, b); });
    const int displayRow = int(at - m_display.begin());
    const int linePos = count();

    m_displayModel->beginInsertRows({}, displayRow, displayRow);
    m_display.insert(at, slot);
    m_displayModel->endInsertRows();

    m_lineModel->beginInsertRows({}, linePos, linePos);
    m_lines.push_back(slot);
    m_lineModel->endInsertRows();
}

void Selection::add(const std::vector<NewEntry> &entries)
{
    add(qsizetype(entries.size()), [&entries](qsizetype i) { return entries[size_t(i)]; });
}

void Selection::add(qsizetype newCount, const std::function<NewEntry(qsizetype)> &entryAt)
{
    addBatch(newCount, entryAt, nullptr);
}

void Selection::add(qsizetype newCount, const std::function<NewEntry(qsizetype)> &entryAt,
                    const std::vector<qsizetype> &order)
{
    // Only the length is checked, and only in builds with asserts. The content must be each
    // position from 0 to newCount - 1 once, sorted by name, because addBatch() merges it as a
    // sorted range.
    Q_ASSERT(order.size() == size_t(std::max<qsizetype>(newCount, 0)));
    addBatch(newCount, entryAt, &order);
}

// Returns positions, not names: "b", "a" gives {1, 0}. It reads nothing but its arguments, so the
// order can be worked out before the entries are added; the locale has to be the selection's own
// for the two sortings to agree.
std::vector<qsizetype> Selection::nameOrder(const QStringList &names, const QLocale &locale)
{
    return sortedInParts(
        names.size(), [](qsizetype i) { return i; },
        [&names, &locale] {
            return [&names, collator = nameCollator(true, locale)](qsizetype a, qsizetype b) {
                return collator.compare(names[a], names[b]) < 0;
            };
        });
}

void Selection::addBatch(qsizetype newCount, const std::function<NewEntry(qsizetype)> &entryAt,
                         const std::vector<qsizetype> *order)
{
    if (newCount <= 0)
        return;
    // A single entry needs no sorting, and add() announces one inserted row where a merge would
    // reset the whole display model.
    if (newCount == 1) {
        add(entryAt(0));
        return;
    }

    const auto newSize = size_t(newCount);
    std::vector<Slot> addedLines;
    addedLines.reserve(newSize);
    // Freed slots are filled first, so only the rest needs room: 100 new entries with 30 free
    // slots reserve space for 70 more.
    m_entries.reserve(m_entries.size() + newSize - std::min(newSize, m_freeSlots.size()));
    // Storing in the order of adding gives rising ids, which linePosition() relies on.
    for (qsizetype i = 0; i < newCount; ++i)
        addedLines.push_back(store(entryAt(i)));
    std::vector<Slot> added;
    if (order) {
        added.reserve(newSize);
        // Turns positions in the batch into slots, which differ once freed slots are reused: slots
        // {7, 3} with order {1, 0} give {3, 7}.
        for (const qsizetype position : *order)
            added.push_back(addedLines[size_t(position)]);
    } else {
        added = addedLines;
        sortByName(added);
    }
    const auto before = [this](Slot a, Slot b) { return byName(a, b); };

    if (m_display.empty()) {
        m_displayModel->beginInsertRows({}, 0, int(added.size()) - 1);
        m_display = std::move(added);
        m_displayModel->endInsertRows();
    } else {
        // Existing names come first among equals, as they were added earlier.
        std::vector<Slot> merged;
        merged.reserve(m_display.size() + added.size());
        std::merge(m_display.begin(), m_display.end(), added.begin(), added.end(),
                   std::back_inserter(merged), before);
        // The new names may be scattered among the old ones, which one inserted range can't
        // describe, so the model is reset. The merge is done beforehand, leaving just a move
        // inside the reset.
        m_displayModel->beginResetModel();
        m_display = std::move(merged);
        m_displayModel->endResetModel();
    }

    const int first = count();
    m_lineModel->beginInsertRows({}, first, first + int(addedLines.size()) - 1);
    m_lines.insert(m_lines.end(), addedLines.begin(), addedLines.end());
    m_lineModel->endInsertRows();
}

void Selection::sortByName(std::vector<Slot> &order) const
{
    const QLocale locale = m_collator.locale();
    order = sortedInParts(
        qsizetype(order.size()), [&order](qsizetype i) { return order[size_t(i)]; },
        [this, &locale] {
            // Each comparator carries its own collator, so no two of them share one.
            return [this, collator = nameCollator(true, locale)](Slot a, Slot b) {
                return collator.compare(m_entries[a].name, m_entries[b].name) < 0;
            };
        });
}

void Selection::removeDisplayRow(int displayRow)
{
    const Slot slot = m_display[displayRow];
    // Looked up while the slot is still in use: release() wipes the id, and a wiped entry still in
    // m_lines would break the sorted ids that the search needs.
    const int linePos = int(linePosition(m_entries[slot].id));

    m_displayModel->beginRemoveRows({}, displayRow, displayRow);
    m_display.erase(m_display.begin() + displayRow);
    m_displayModel->endRemoveRows();

    m_lineModel->beginRemoveRows({}, linePos, linePos);
    m_lines.erase(m_lines.begin() + linePos);
    m_lineModel->endRemoveRows();

    release(slot);
}

void Selection::clear()
{
    // Both resets begin before anything is dropped, since the two orders share the entries.
    m_displayModel->beginResetModel();
    m_lineModel->beginResetModel();
    m_display.clear();
    m_lines.clear();
    m_entries.clear();
    // Slots left here would point past the end of the emptied m_entries at the next store().
    m_freeSlots.clear();
    // The empty prefix goes back to position 0, in the list and the map alike, because
    // storedPrefix() reads m_prefixes[m_lastPrefix] without checking that there is one.
    m_prefixes = {QString()};
    m_prefixPlaces = {{QString(), 0}};
    m_lastPrefix = 0;
    m_displayModel->endResetModel();
    m_lineModel->endResetModel();
}

// Finds the line by binary search. An id that isn't there gives the place of the next greater one,
// or the number of lines: with ids 1, 4, 9, looking for 4 gives 1 and looking for 5 gives 2.
qsizetype Selection::linePosition(quint64 id) const
{
    // Ids grow with every entry added, so the lines are sorted by id.
    const auto at =
        std::lower_bound(m_lines.begin(), m_lines.end(), id,
                         [this](Slot slot, quint64 value) { return m_entries[slot].id < value; });
    return at - m_lines.begin();
}
