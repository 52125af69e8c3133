#include "selection.h"

#include "namecollator.h"

#include <QStringBuilder>

#include <algorithm>

// The two views of the selection. They hold nothing of their own and only tell their list
// boxes about each change as the selection makes it.
class SelectionDisplayModel : public QAbstractListModel
{
public:
    explicit SelectionDisplayModel(Selection *selection)
        : QAbstractListModel(selection), m_selection(selection)
    {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_selection->m_display.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        return m_selection->m_display[index.row()].name;
    }

    using QAbstractListModel::beginInsertRows;
    using QAbstractListModel::beginRemoveRows;
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::endInsertRows;
    using QAbstractListModel::endRemoveRows;
    using QAbstractListModel::endResetModel;

private:
    Selection *m_selection;
};

class SelectionLineModel : public QAbstractListModel
{
public:
    explicit SelectionLineModel(Selection *selection)
        : QAbstractListModel(selection), m_selection(selection)
    {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_selection->m_lines.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        return m_selection->m_lines[index.row()].line();
    }

    using QAbstractListModel::beginInsertRows;
    using QAbstractListModel::beginRemoveRows;
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::endInsertRows;
    using QAbstractListModel::endRemoveRows;
    using QAbstractListModel::endResetModel;

private:
    Selection *m_selection;
};

Selection::Selection(const QLocale &locale, QObject *parent)
    : QObject(parent), m_collator(nameCollator(true, locale)),
      m_displayModel(new SelectionDisplayModel(this)), m_lineModel(new SelectionLineModel(this))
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

QString Selection::LineRow::line() const
{
    return prefix % name;
}

QString Selection::lineOfDisplayRow(int displayRow) const
{
    return m_lines[linePosition(m_display[displayRow].id)].line();
}

QStringList Selection::lines() const
{
    QStringList result;
    result.reserve(qsizetype(m_lines.size()));
    for (const LineRow &row : m_lines)
        result.append(row.line());
    return result;
}

void Selection::add(const NewEntry &entry)
{
    DisplayRow row{m_nextId++, entry.name, m_collator.sortKey(entry.name)};
    // After every equal name: equal names stay in the order they were added.
    const auto at = std::upper_bound(
        m_display.begin(), m_display.end(), row,
        [](const DisplayRow &a, const DisplayRow &b) { return a.key.compare(b.key) < 0; });
    const int displayRow = int(at - m_display.begin());
    const int linePos = count();

    m_displayModel->beginInsertRows({}, displayRow, displayRow);
    m_display.insert(at, std::move(row));
    m_displayModel->endInsertRows();

    m_lineModel->beginInsertRows({}, linePos, linePos);
    m_lines.push_back({m_nextId - 1, entry.linePrefix, entry.name});
    m_lineModel->endInsertRows();
}

void Selection::add(const std::vector<NewEntry> &entries)
{
    if (entries.empty())
        return;
    if (entries.size() == 1) {
        add(entries.front());
        return;
    }

    QList<DisplayRow> added;
    added.reserve(qsizetype(entries.size()));
    QList<LineRow> addedLines;
    addedLines.reserve(qsizetype(entries.size()));
    for (const NewEntry &entry : entries) {
        added.push_back({m_nextId, entry.name, m_collator.sortKey(entry.name)});
        addedLines.push_back({m_nextId, entry.linePrefix, entry.name});
        ++m_nextId;
    }
    const auto byName = [](const DisplayRow &a, const DisplayRow &b) {
        return a.key.compare(b.key) < 0;
    };
    std::stable_sort(added.begin(), added.end(), byName);

    const bool wasEmpty = m_display.isEmpty();
    if (wasEmpty)
        m_displayModel->beginInsertRows({}, 0, int(added.size()) - 1);
    else
        m_displayModel->beginResetModel();
    if (wasEmpty) {
        m_display = std::move(added);
    } else {
        // Existing names come first among equals, as they were added earlier.
        QList<DisplayRow> merged;
        merged.reserve(m_display.size() + added.size());
        std::merge(std::make_move_iterator(m_display.begin()),
                   std::make_move_iterator(m_display.end()), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()), std::back_inserter(merged), byName);
        m_display = std::move(merged);
    }
    if (wasEmpty)
        m_displayModel->endInsertRows();
    else
        m_displayModel->endResetModel();

    const int first = count();
    m_lineModel->beginInsertRows({}, first, first + int(addedLines.size()) - 1);
    m_lines.append(std::move(addedLines));
    m_lineModel->endInsertRows();
}

void Selection::removeDisplayRow(int displayRow)
{
    const int linePos = int(linePosition(m_display[displayRow].id));

    m_displayModel->beginRemoveRows({}, displayRow, displayRow);
    m_display.remove(displayRow);
    m_displayModel->endRemoveRows();

    m_lineModel->beginRemoveRows({}, linePos, linePos);
    m_lines.remove(linePos);
    m_lineModel->endRemoveRows();
}

void Selection::clear()
{
    m_displayModel->beginResetModel();
    m_lineModel->beginResetModel();
    m_display.clear();
    m_lines.clear();
    m_displayModel->endResetModel();
    m_lineModel->endResetModel();
}

qsizetype Selection::linePosition(quint64 id) const
{
    // Ids grow with every entry added, so the lines are sorted by id.
    const auto at =
        std::lower_bound(m_lines.begin(), m_lines.end(), id,
                         [](const LineRow &row, quint64 value) { return row.id < value; });
    return at - m_lines.begin();
}
