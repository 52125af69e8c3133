#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QPaintEvent>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

// The application object of the programs that korvela-bench starts to time a start. It tells
// when a window has had its first full paint: every widget of it that is shown and not covered
// has painted, and the event in which the last of them painted has been handled, so the
// picture has been handed to the windowing system.
class ProbeApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // The clock that korvela-bench reads before it starts the program, in nanoseconds.
    static qint64 now()
    {
        timespec time;
        clock_gettime(CLOCK_MONOTONIC, &time);
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    }

    // Prints "<label> <nanoseconds>" on the standard output, the time being now(). Nothing
    // else is done first: running the event loop here would let later work in.
    static void mark(const char *label)
    {
        std::printf("%s %lld\n", label, static_cast<long long>(now()));
    }

    // Calls `done` once after the first full paint of `window`.
    void whenFullyPainted(QWidget *window, std::function<void()> done)
    {
        m_window = window;
        m_fullyPainted = std::move(done);
    }

    // Calls `done` once after `view` has painted while it held `rows` rows.
    void whenPaintedWith(QAbstractItemView *view, int rows, std::function<void()> done)
    {
        m_rowWatches.push_back({view, rows, false, std::move(done)});
    }

    // Gives up, naming what has not painted, when nothing of the above came in `ms`.
    void failAfter(int ms)
    {
        QTimer::singleShot(ms, this, [this] {
            std::fputs("Nothing painted in time. Not painted yet:", stderr);
            for (const QWidget *widget : unpainted())
                std::fprintf(stderr, " %s(%s)", widget->metaObject()->className(),
                             qPrintable(widget->objectName()));
            std::fputs("\n", stderr);
            std::exit(1);
        });
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(receiver);
            m_painted.insert(widget);
            m_paintSeen = true;
            for (RowWatch &watch : m_rowWatches) {
                if (widget == watch.view->viewport() && watch.view->model() &&
                    watch.view->model()->rowCount(watch.view->rootIndex()) == watch.rows)
                    watch.seen = true;
            }
        }
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        if (m_depth == 0 && m_paintSeen) {
            m_paintSeen = false;
            checkWatches();
        }
        return result;
    }

private:
    struct RowWatch
    {
        QAbstractItemView *view;
        int rows;
        bool seen;
        std::function<void()> done;
    };

    QList<QWidget *> unpainted() const
    {
        QList<QWidget *> missing;
        if (!m_window)
            return missing;
        QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
        widgets.prepend(m_window);
        for (QWidget *widget : std::as_const(widgets)) {
            // visibleRegion() leaves out what opaque children and siblings cover, where Qt
            // sends no paint event.
            if (widget->isVisible() && !widget->visibleRegion().isEmpty() &&
                !m_painted.contains(widget))
                missing.append(widget);
        }
        return missing;
    }

    void checkWatches()
    {
        if (m_fullyPainted && unpainted().isEmpty()) {
            const std::function<void()> done = std::move(m_fullyPainted);
            m_fullyPainted = nullptr;
            done();
        }
        for (size_t i = 0; i < m_rowWatches.size(); ++i) {
            if (m_rowWatches[i].seen && m_rowWatches[i].done) {
                const std::function<void()> done = std::move(m_rowWatches[i].done);
                m_rowWatches[i].done = nullptr;
                done();
            }
        }
    }

    QWidget *m_window = nullptr;
    std::function<void()> m_fullyPainted;
    std::vector<RowWatch> m_rowWatches;
    QSet<QWidget *> m_painted;
    bool m_paintSeen = false;
    int m_depth = 0;
};
