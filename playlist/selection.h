#pragma once

#include <QAbstractListModel>
#include <QCollator>
#include <QCollatorSortKey>
#include <QList>
#include <QLocale>
#include <QStringList>

#include <vector>

class SelectionDisplayModel;
class SelectionLineModel;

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

    QString displayName(int displayRow) const { return m_display[displayRow].name; }
    // The line of the entry shown in that display row.
    QString lineOfDisplayRow(int displayRow) const;
    QString line(int position) const { return m_lines[position].line(); }
    QStringList lines() const;

    void add(const NewEntry &entry);
    // Adds all entries in one step, in their order; costs one sort of the new names and one
    // merge, not one sorted insertion each.
    void add(const std::vector<NewEntry> &entries);
    void removeDisplayRow(int displayRow);
    void clear();

private:
    friend class SelectionDisplayModel;
    friend class SelectionLineModel;
    template <typename> friend class QTypeInfo; // for Q_DECLARE_TYPEINFO of the rows, below

    struct DisplayRow
    {
        quint64 id;
        QString name;
        QCollatorSortKey key;
    };
    struct LineRow
    {
        quint64 id;
        QString prefix;
        QString name;

        QString line() const;
    };

    qsizetype linePosition(quint64 id) const;

    QCollator m_collator;
    quint64 m_nextId = 0;
    // Lists of rows that move as bytes (see below): taking a row out moves the rows after it
    // with one memmove, not one by one.
    QList<DisplayRow> m_display; // sorted by name, then by id
    QList<LineRow> m_lines;      // by id, which is the order of adding
    SelectionDisplayModel *m_displayModel;
    SelectionLineModel *m_lineModel;
};

// Each row holds an integer and implicitly shared Qt values only, all of which may be moved in
// memory as bytes.
Q_DECLARE_TYPEINFO(Selection::DisplayRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Selection::LineRow, Q_RELOCATABLE_TYPE);
