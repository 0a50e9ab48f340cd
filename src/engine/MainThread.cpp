#include "engine/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>

// Work for the GUI thread waits in a queue of our own; the Qt call (queued
// for a post, blocking for a run) only makes the GUI thread drain it. So every
// hand-over of a run's data is ordered by a lock the engine owns, which race
// checkers can see, and the queue keeps the order in which work was handed in.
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

// Made on the GUI thread as the application starts: made by a run's thread, it
// would reach the GUI thread only through Qt's own queue, unseen by race checkers.
void makeDispatcher() { dispatcher(QCoreApplication::instance()); }
Q_COREAPP_STARTUP_FUNCTION(makeDispatcher)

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
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    struct Done
    {
        std::mutex lock; // guards the three flags only
        std::condition_variable ended;
        bool started = false;
        bool finished = false;
        bool abandoned = false;
    };
    const auto done = std::make_shared<Done>();
    {
        std::lock_guard guard(queue().lock);
        // `work` is captured by reference: this frame stays until the work has
        // ended or is known never to start.
        queue().work.push_back([&work, done] {
            {
                std::lock_guard guard(done->lock);
                if (done->abandoned)
                    return;
                done->started = true;
            }
            work();
            std::lock_guard guard(done->lock);
            done->finished = true;
            done->ended.notify_all();
        });
    }
    // Returns once the GUI thread has drained the queue up to and including
    // this work, or once the application dropped the call unrun.
    QMetaObject::invokeMethod(dispatcher(app), "drain", Qt::BlockingQueuedConnection);
    std::unique_lock guard(done->lock);
    if (!done->started)
        done->abandoned = true;
    else
        done->ended.wait(guard, [&] { return done->finished; });
}

#include "MainThread.moc"
