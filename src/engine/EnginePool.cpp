#include "engine/EnginePool.h"

#include <QThreadPool>

#include <deque>
#include <mutex>

namespace {

struct Pending
{
    std::mutex lock; // guards work only
    std::deque<std::function<void()>> work;
};

Pending &pending()
{
    static Pending *const p = new Pending;
    return *p;
}

// Each pool task takes one waiting piece of work; which one does not matter.
void runOne()
{
    std::function<void()> work;
    {
        std::lock_guard guard(pending().lock);
        work = std::move(pending().work.front());
        pending().work.pop_front();
    }
    work();
}

} // namespace

QThreadPool &enginePool()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("vandrel-engine"));
        p->setMaxThreadCount(128);
        return p;
    }();
    return *pool;
}

void startOnEnginePool(std::function<void()> work)
{
    {
        std::lock_guard guard(pending().lock);
        pending().work.push_back(std::move(work));
    }
    enginePool().start(&runOne);
}
