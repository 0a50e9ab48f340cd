#include "engine/EnginePool.h"

#include <QThreadPool>

#include <deque>
#include <mutex>

namespace {

// What the pool runs at most at once: the download runs (the queue never has
// more going than the concurrency limit, at most 6, a cancelled run included
// until it has stopped), the tool installer's two GUI entry points, and one
// page-image read. Anything more waits its turn; nothing on the pool waits for
// a later pool task (the install itself has its own thread).
constexpr int downloadRuns = 6;
constexpr int installerCalls = 2;
constexpr int pageImageReads = 1;
constexpr int engineThreads = downloadRuns + installerCalls + pageImageReads;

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
        p->setMaxThreadCount(engineThreads);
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
