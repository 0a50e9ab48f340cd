#include "engine/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>

// Work for the GUI thread waits in a queue of our own; the Qt event only
// wakes the GUI thread to drain it. So every hand-over of a run's data is
// ordered by a lock the engine owns (and that race checkers can see), and the
// queue keeps the order in which work was posted.
namespace {

class Dispatcher : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void drain();
};

struct Queue
{
    std::mutex lock; // guards work only
    std::deque<std::function<void()>> work;
};

// Never destroyed: a run may still post while the process exits.
Queue &queue()
{
    static Queue *const q = new Queue;
    return *q;
}

Dispatcher *dispatcher(QCoreApplication *app)
{
    static Dispatcher *const d = [app] {
        auto *made = new Dispatcher;
        made->moveToThread(app->thread());
        return made;
    }();
    return d;
}

void Dispatcher::drain()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard guard(queue().lock);
        batch.swap(queue().work);
    }
    for (const std::function<void()> &work : batch)
        work();
}

} // namespace

bool MainThread::isCurrent()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void MainThread::post(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    bool wake = false;
    {
        std::lock_guard guard(queue().lock);
        // A drain is already on its way while earlier work waits.
        wake = queue().work.empty();
        queue().work.push_back(std::move(work));
    }
    if (wake)
        QMetaObject::invokeMethod(dispatcher(app), "drain", Qt::QueuedConnection);
}

void MainThread::run(const std::function<void()> &work)
{
    if (isCurrent()) {
        work();
        return;
    }
    if (!QCoreApplication::instance())
        return;
    struct Done
    {
        std::mutex lock; // guards finished only
        std::condition_variable signal;
        bool finished = false;
    };
    const auto done = std::make_shared<Done>();
    post([&work, done] {
        work();
        std::lock_guard guard(done->lock);
        done->finished = true;
        done->signal.notify_all();
    });
    std::unique_lock wait(done->lock);
    done->signal.wait(wait, [&] { return done->finished; });
}

#include "MainThread.moc"
