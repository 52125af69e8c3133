/*
 * Keeps the header as row 0 and computes column widths only in text(), so rows may arrive in any
 * length.
 */
#include "table.h"

#include <algorithm>

Table::Table(QStringList header)
{
    m_rows.append(std::move(header));
}

void Table::addRow(QStringList cells)
{
    m_rows.append(std::move(cells));
}

QString Table::text() const
{
    QList<qsizetype> widths;
    for (const QStringList &row : m_rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            // A row longer than those before it opens new columns.
            if (i >= widths.size())
                widths.append(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    // value(i) yields an empty string past a short row's end, so every line has all columns.
    const auto line = [&](const QStringList &cells) {
        QString text = QStringLiteral("|");
        for (qsizetype i = 0; i < widths.size(); ++i)
            text +=
                QLatin1Char(' ') + cells.value(i).leftJustified(widths[i]) + QStringLiteral(" |");
        return text + QLatin1Char('\n');
    };
    QString text = line(m_rows.first());
    // Widths 3 and 5 give the cells "---" and "-----".
    QStringList rule;
    for (qsizetype width : widths)
        rule.append(QString(width, u'-'));
    text += line(rule);
    for (qsizetype i = 1; i < m_rows.size(); ++i)
        text += line(m_rows[i]);
    return text;
}
