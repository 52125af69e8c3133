#include "rowdelegate.h"

#include "linebreaks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace {

// Rows with an icon, a check box or wrapped text are the general delegate's.
bool isPlainRow(const QStyleOptionViewItem &row)
{
    return !(row.features &
             (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
              QStyleOptionViewItem::WrapText));
}

// A row without an icon or a check box gives the text its whole width but for the margin the
// style keeps for the focus frame. Asking the style for the text's rectangle would lay the text
// out once more only to find that out.
QRect textRoom(const QStyleOptionViewItem &row, const QStyle *style)
{
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, row.widget) + 1;
    return row.rect.adjusted(margin, 0, -margin, 0);
}

QStyle *styleOf(const QStyleOptionViewItem &row)
{
    return row.widget ? row.widget->style() : QApplication::style();
}

// Lays the text out as one line as wide as the room, aligned in it as the row asks; the line
// is invalid when there is no text.
QTextLine layOut(QTextLayout &layout, const QString &text, const QStyleOptionViewItem &row,
                 int width)
{
    layout.setText(text);
    layout.setFont(row.font);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(row.direction);
    option.setAlignment(QStyle::visualAlignment(row.direction, row.displayAlignment));
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(width);
    layout.endLayout();
    return line;
}

// The tip's text in lines no wider than `width`, broken between words where it can and inside a
// word longer than a line: a plain tip is shown on one line however long it is, and a rich one
// is broken only between words, so a long name would run off both sides of the screen. Each
// line begins with the mark of the row's direction.
QString wrappedTip(const QString &text, QChar mark, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(mark == QChar(0x200F) ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    QString tip;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (!tip.isEmpty())
            tip.append(u'\n');
        tip.append(mark);
        tip.append(QStringView(text).mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return tip.isEmpty() ? QString(mark) : tip;
}

} // namespace

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const
{
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    // Anything beyond one line of text is left to the general delegate, and so are the selected
    // and the current row, which styles draw each in their own way (the Windows style keeps the
    // text's colour on its light selection and draws no focus frame).
    if (!isPlainRow(row) || (row.state & (QStyle::State_Selected | QStyle::State_HasFocus))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = row.widget;
    QStyle *style = styleOf(row);

    painter->save();
    painter->setClipRect(row.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &row, painter, widget);

    const QRect room = textRoom(row, style);

    const QPalette::ColorGroup group = !(row.state & QStyle::State_Enabled)  ? QPalette::Disabled
                                       : !(row.state & QStyle::State_Active) ? QPalette::Inactive
                                                                             : QPalette::Normal;
    const ShapedText text = shaped(row, room.width());
    if (!text.glyphs.isEmpty() || text.layout) {
        painter->setPen(row.palette.color(group, QPalette::Text));
        // The line aligns itself across the room; only its height is placed here.
        const QRect placed =
            QStyle::alignedRect(row.direction, row.displayAlignment & Qt::AlignVertical_Mask,
                                QSize(room.width(), text.height), room);
        const QPointF origin(room.left(), placed.top());
        if (text.layout)
            text.layout->draw(painter, origin);
        for (const QGlyphRun &glyphs : text.glyphs)
            painter->drawGlyphRun(origin, glyphs);
    }
    painter->restore();
}

RowDelegate::ShapedText RowDelegate::shaped(const QStyleOptionViewItem &row, int width) const
{
    const Setting setting{row.font, width, row.direction, row.displayAlignment, row.textElideMode};
    if (setting != m_setting) {
        if (setting.font != m_setting.font)
            m_advances.clear();
        m_shaped.clear();
        m_setting = setting;
    }
    if (const ShapedText *known = m_shaped.object(row.text))
        return *known;

    ShapedText text;
    auto shapedLayout = std::make_shared<QTextLayout>();
    QTextLayout &layout = *shapedLayout;
    QTextLine line;
    // A text that is surely too wide is cut first and shaped only cut; any other is shaped
    // whole, and cut only when it turns out not to fit.
    const bool cutFirst = row.textElideMode != Qt::ElideNone &&
                          looksTooWide(row.text, QFontMetricsF(row.font), width);
    if (!cutFirst) {
        line = layOut(layout, row.text, row, width);
        text.elided = line.isValid() && line.naturalTextWidth() > width;
    }
    if (cutFirst || text.elided) {
        const QString cut = row.fontMetrics.elidedText(row.text, row.textElideMode, width);
        if (cutFirst)
            text.elided = cut != row.text;
        line = layOut(layout, cut, row, width);
    }
    if (line.isValid()) {
#ifdef Q_OS_WIN
        text.layout = std::move(shapedLayout);
#else
        text.glyphs = layout.glyphRuns();
#endif
        text.height = layout.boundingRect().size().toSize().height();
    }
    m_shaped.insert(row.text, new ShapedText(text));
    return text;
}

bool RowDelegate::looksTooWide(const QString &text, const QFontMetricsF &metrics, int width) const
{
    // Letters that join are narrower than alone, by up to about a quarter; the sum is taken
    // to mean "too wide" when it passes the room by more than half of that.
    const qreal limit = width * 1.125;
    qreal sum = 0;
    for (const QChar c : text) {
        auto advance = m_advances.constFind(c.unicode());
        if (advance == m_advances.cend())
            advance = m_advances.insert(c.unicode(), metrics.horizontalAdvance(c));
        sum += *advance;
        if (sum > limit)
            return true;
    }
    return false;
}

QString RowDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Marked from the name itself: Qt's own text has turned its line feeds into line
    // separators already, which would split a carriage return and line feed into two breaks.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (std::any_of(text.cbegin(), text.cend(), LineBreaks::isLineBreak))
            return LineBreaks::marked(text);
    }
    return QStyledItemDelegate::displayText(value, locale);
}

bool RowDelegate::isElided(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    if (!isPlainRow(row))
        return false;
    return shaped(row, textRoom(row, styleOf(row)).width()).elided;
}

bool RowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                            const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip ||
        index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (!index.isValid() || !isElided(option, index)) {
        // The list's own tip shows instead. The general delegate would first ask for no tip,
        // which hides the list's tip a moment after every move of the pointer.
        if (!view->toolTip().isEmpty()) {
            event->ignore();
            return false;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // The tip reads in the row's direction, not in that of its first letter, and a name is
    // plain text, whatever it looks like.
    const QChar mark = option.direction == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E);
    // Inside the screen, but for the tip's own margins.
    const QScreen *screen = QGuiApplication::screenAt(event->globalPos());
    if (!screen)
        screen = view->screen();
    const int margin =
        view->style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, view) + 4;
    const qreal width = screen->availableGeometry().width() - 2 * margin;
    QString tip = wrappedTip(displayText(index.data(Qt::DisplayRole), option.locale), mark,
                             QToolTip::font(), width);
    if (Qt::mightBeRichText(tip))
        tip = Qt::convertFromPlainText(tip);
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}
