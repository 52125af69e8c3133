#pragma once

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QPaintEvent>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

// The application object of the programs that korvela-bench starts to time a start. It tells
// - when a window has been mapped: the windowing system has shown it and said so (its first
//   expose), before anything in it need have painted;
// - when a window has had its first full paint: every widget of it that is shown and not
//   covered has painted, and the event in which the last of them painted has been handled, so
//   the picture has been handed to the windowing system;
// - when a list has painted new rows: it has painted while holding them, and the event loop
//   has run out of work with nothing more of the list to paint (a change may paint in steps,
//   the rows, then a scroll bar that comes with them); the time is that of the last step.
class ProbeApplication : public QApplication
{
public:
    ProbeApplication(int &argc, char **argv) : QApplication(argc, argv)
    {
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &ProbeApplication::idle);
    }

    // The clock that korvela-bench reads before it starts the program, in nanoseconds.
    static qint64 now()
    {
        timespec time;
        clock_gettime(CLOCK_MONOTONIC, &time);
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    }

    // Prints "<label> <nanoseconds>" on the standard output.
    static void mark(const char *label, qint64 time = now())
    {
        std::printf("%s %lld\n", label, static_cast<long long>(time));
    }

    // Calls `done` once right after the first full paint of `window`, with its time, and
    // prints "mapped <ns>" once the window has been mapped.
    void whenFullyPainted(QWidget *window, std::function<void(qint64)> done)
    {
        m_window = window;
        m_fullyPainted = std::move(done);
    }

    // Calls `done` with the time (of now()) when `view` had painted holding `rows` rows.
    void whenPaintedWith(QAbstractItemView *view, int rows, std::function<void(qint64)> done)
    {
        m_rowWatches.push_back({view, rows, false, false, 0, std::move(done)});
    }

    // Gives up, naming what has not painted, when not all of the above came in `ms`.
    void failAfter(int ms)
    {
        QTimer::singleShot(ms, this, [this] {
            std::fputs("Nothing painted in time. Not painted yet:", stderr);
            for (const QWidget *widget : unpainted())
                std::fprintf(stderr, " %s(%s)", widget->metaObject()->className(),
                             qPrintable(widget->objectName()));
            for (const RowWatch &watch : m_rowWatches) {
                if (watch.done)
                    std::fprintf(stderr, " %s(%s) holding %d rows",
                                 watch.view->metaObject()->className(),
                                 qPrintable(watch.view->objectName()), watch.rows);
            }
            std::fputs("\n", stderr);
            std::exit(1);
        });
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_mapped && event->type() == QEvent::Expose && m_window &&
            receiver == static_cast<QObject *>(m_window->windowHandle()) &&
            m_window->windowHandle()->isExposed()) {
            m_mapped = true;
            mark("mapped");
        }
        if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(receiver);
            m_painted.insert(widget);
            m_paintSeen = true;
            for (RowWatch &watch : m_rowWatches) {
                if (widget != watch.view && !watch.view->isAncestorOf(widget))
                    continue;
                watch.paintedNow = true;
                if (widget == watch.view->viewport() && holds(watch))
                    watch.seen = true;
            }
        }
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        if (m_depth == 0 && m_paintSeen) {
            m_paintSeen = false;
            const qint64 time = now();
            for (RowWatch &watch : m_rowWatches) {
                if (watch.seen && watch.paintedNow)
                    watch.lastPaint = time;
                watch.paintedNow = false;
            }
            if (m_fullyPainted && unpainted().isEmpty()) {
                const std::function<void(qint64)> done = std::move(m_fullyPainted);
                m_fullyPainted = nullptr;
                done(time);
            }
        }
        return result;
    }

private:
    struct RowWatch
    {
        QAbstractItemView *view;
        int rows;
        bool seen;       // the viewport has painted holding the rows
        bool paintedNow; // the view painted in the event being handled
        qint64 lastPaint;
        std::function<void(qint64)> done;
    };

    static bool holds(const RowWatch &watch)
    {
        const QAbstractItemModel *model = watch.view->model();
        return model && model->rowCount(watch.view->rootIndex()) == watch.rows;
    }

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

    // The event loop has nothing more to do: what a list painted holding its rows is done.
    void idle()
    {
        for (size_t i = 0; i < m_rowWatches.size(); ++i) {
            if (m_rowWatches[i].seen && m_rowWatches[i].done) {
                const std::function<void(qint64)> done = std::move(m_rowWatches[i].done);
                m_rowWatches[i].done = nullptr;
                done(m_rowWatches[i].lastPaint);
            }
        }
    }

    QWidget *m_window = nullptr;
    std::function<void(qint64)> m_fullyPainted;
    std::vector<RowWatch> m_rowWatches;
    QSet<QWidget *> m_painted;
    bool m_paintSeen = false;
    bool m_mapped = false;
    int m_depth = 0;
};
