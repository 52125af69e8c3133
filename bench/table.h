#pragma once

#include <QList>
#include <QStringList>

// A markdown table whose columns are padded to line up in a terminal.
class Table
{
public:
    explicit Table(QStringList header);
    void addRow(QStringList cells);
    QString text() const;

private:
    QList<QStringList> m_rows;
};
