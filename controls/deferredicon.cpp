#include "deferredicon.h"

#include <QIconEngine>
#include <QPainter>

#include <memory>
#include <optional>

namespace {

// Hands every question to the icon it makes at the first of them. The sizes it is asked for
// are in device pixels, so the made icon is asked at a device pixel ratio of 1.
class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::function<QIcon()> build)
        : m_state(std::make_shared<State>(State{std::move(build), std::nullopt}))
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Not made to find out: the icons made here always hold a picture.
    bool isNull() override { return m_state->icon && m_state->icon->isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    struct State
    {
        std::function<QIcon()> build;
        std::optional<QIcon> icon;
    };

    const QIcon &icon() const
    {
        if (!m_state->icon)
            m_state->icon = m_state->build();
        return *m_state->icon;
    }

    std::shared_ptr<State> m_state;
};

} // namespace

namespace DeferredIcon {

QIcon make(std::function<QIcon()> build)
{
    return QIcon(new DeferredIconEngine(std::move(build)));
}

} // namespace DeferredIcon
