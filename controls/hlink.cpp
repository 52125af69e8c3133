#include "hlink.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A plain address: a dot-separated local part, "@" and a domain of at least two labels. Nothing
// that a mail program would read as more than an address gets through: no scheme, no query
// ("?subject=", "&cc="), no second address, no blanks or line breaks.
bool isPlainMailAddress(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(
        "\\A[A-Za-z0-9_%+-]+(\\.[A-Za-z0-9_%+-]+)*"
        "@[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+\\z"));
    return address.match(text).hasMatch();
}

} // namespace

Hlink::Hlink(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void Hlink::setLinktext(const QString &text)
{
    m_linktext = text;
    updateGeometry();
    update();
}

void Hlink::setBackstyle(int style)
{
    m_backstyle = style;
    update();
}

QUrl Hlink::mailUrl() const
{
    if (!isPlainMailAddress(m_linktext))
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(m_linktext);
    return url;
}

QSize Hlink::sizeHint() const
{
    const QFontMetrics metrics(linkFont());
    return QSize(metrics.horizontalAdvance(m_linktext), metrics.height());
}

void Hlink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backstyle != 0)
        painter.fillRect(rect(), palette().window());

    painter.setLayoutDirection(layoutDirection());
    painter.setFont(linkFont());
    painter.setPen(palette().color(QPalette::Link));
    painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, m_linktext);
}

void Hlink::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the release come here too.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void Hlink::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a press and a release on the link; letting go elsewhere opens nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QUrl url = mailUrl();
    if (!url.isValid())
        return;
    QDesktopServices::openUrl(url);
    emit opened(url);
}

QFont Hlink::linkFont() const
{
    // A link is always underlined, whatever font it was given.
    QFont linkFont = font();
    linkFont.setUnderline(true);
    return linkFont;
}
