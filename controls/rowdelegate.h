#pragma once

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <memory>

// Draws the rows of a list box: one line of text each, elided when it does not fit, over the
// style's row background. Shaping the text is most of the cost of showing a list of Arabic
// names, and the general delegate shapes each row three or four times to measure, elide and
// draw it. Here a row that fits is shaped once, a row cut short once whole and once cut, and
// the glyphs are kept for the rows painted lately: a repaint of rows already shown (a row
// taken out above them, a scroll back) only draws them.
//
// A line break inside a text shows as a mark ("↵"), so the row shows the whole text on its one
// line; the text itself is not changed. A row cut short has the whole text as its tool tip,
// in lines that fit the screen; the other rows leave the tool tip to the list.
class RowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    // A row's text, shaped and placed in its room.
    struct ShapedText
    {
        QList<QGlyphRun> glyphs; // relative to the top-left corner of the text's line
        // On Windows the line itself, drawn as laid out: Qt's Windows font engines draw the
        // glyphs of some fallback fonts (emoji) only that way.
        std::shared_ptr<const QTextLayout> layout;
        int height = 0;
        bool elided = false;
    };
    // What shaping depends on besides the text; the rows kept are for one such setting.
    struct Setting
    {
        QFont font;
        int width = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        Qt::Alignment alignment;
        Qt::TextElideMode elideMode = Qt::ElideNone;

        bool operator==(const Setting &) const = default;
    };

    // The row's text shaped for a room of that width.
    ShapedText shaped(const QStyleOptionViewItem &row, int width) const;
    // Whether the text is so much wider than the room that it is surely cut short, summing the
    // advances of its characters one by one, which costs no shaping.
    bool looksTooWide(const QString &text, const QFontMetricsF &metrics, int width) const;
    // Whether the row draws its text cut short.
    bool isElided(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    mutable Setting m_setting;
    mutable QCache<QString, ShapedText> m_shaped{256};
    mutable QHash<char16_t, qreal> m_advances;
};
