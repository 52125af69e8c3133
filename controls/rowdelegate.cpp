#include "rowdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace {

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

} // namespace

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const
{
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    // Anything beyond one line of text is left to the general delegate, and so are the selected
    // and the current row, which styles draw each in their own way (the Windows style keeps the
    // text's colour on its light selection and draws no focus frame).
    if ((row.features &
         (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
          QStyleOptionViewItem::WrapText)) ||
        (row.state & (QStyle::State_Selected | QStyle::State_HasFocus))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = row.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();

    painter->save();
    painter->setClipRect(row.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &row, painter, widget);

    // A row without an icon or a check box gives the text its whole width but for the margin
    // the style keeps for the focus frame. Asking the style for the text's rectangle would lay
    // the text out once more only to find that out.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = row.rect.adjusted(margin, 0, -margin, 0);

    const QPalette::ColorGroup group = !(row.state & QStyle::State_Enabled)  ? QPalette::Disabled
                                       : !(row.state & QStyle::State_Active) ? QPalette::Inactive
                                                                             : QPalette::Normal;
    QTextLayout layout;
    QTextLine line = layOut(layout, row.text, row, room.width());
    if (line.isValid() && line.naturalTextWidth() > room.width()) {
        line = layOut(layout, row.fontMetrics.elidedText(row.text, row.textElideMode, room.width()),
                      row, room.width());
    }
    if (line.isValid()) {
        painter->setPen(row.palette.color(group, QPalette::Text));
        // The line aligns itself across the room; only its height is placed here.
        const QRect placed =
            QStyle::alignedRect(row.direction, row.displayAlignment & Qt::AlignVertical_Mask,
                                layout.boundingRect().size().toSize(), room);
        layout.draw(painter, QPointF(room.left(), placed.top()));
    }
    painter->restore();
}
