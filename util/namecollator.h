#pragma once

#include <QCollator>
#include <QLocale>

// The order of file and folder names in the lists: the user's language, letter case ignored;
// numeric compares runs of digits by their value ("2" before "10"). Under the C locale Qt's
// collator compares code points and keeps letter case in its sort keys, so English collation,
// which is the plain Unicode order, stands in for it.
inline QCollator nameCollator(bool numeric, QLocale locale = QLocale())
{
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(numeric);
    return collator;
}

// "a before b" for sorting names with the collator. Names it holds equal (differing only in
// letter case) go by their code points, so the order is total and the same at every reading.
// The collator must outlive the comparison.
inline auto nameOrder(const QCollator &collator)
{
    return [&collator](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    };
}
