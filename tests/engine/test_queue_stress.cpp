// Many runs against random cancels, retries and clears: whatever the timing,
// a run never changes an item after its generation moved, the queue never
// runs more than its slots, and every item ends in a state it may end in.

#include "QueueHarness.h"

#include "engine/MainThread.h"

#include <QThread>

#include <atomic>
#include <random>
#include <set>

using namespace Qt::StringLiterals;

namespace {

using S = DownloadStatus;

// What every run's transfer did, by item id and generation. Shared by the
// pool threads and the GUI thread.
class Ledger
{
public:
    enum class End
    {
        saved,
        failed
    };

    void ended(const QUuid &id, int generation, End end)
    {
        std::lock_guard lock(m_lock);
        m_ends[{id, generation}] = end;
    }

    std::optional<End> endOf(const QUuid &id, int generation)
    {
        std::lock_guard lock(m_lock);
        const auto it = m_ends.find({id, generation});
        return it == m_ends.end() ? std::nullopt : std::optional<End>(it->second);
    }

    void violation(const std::string &what)
    {
        std::lock_guard lock(m_lock);
        m_violations.push_back(what);
    }

    std::vector<std::string> violations()
    {
        std::lock_guard lock(m_lock);
        return m_violations;
    }

private:
    std::mutex m_lock;
    std::map<std::pair<QUuid, int>, End> m_ends;
    std::vector<std::string> m_violations;
};

int randomBelow(int n)
{
    thread_local std::mt19937 engine(std::random_device{}());
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
}

// Takes up to 15 ms, posting progress as it goes; one in ten runs ignores
// its cancel flag and stop, as work past its last check would.
QString randomTransfer(const TransferContext &context, const std::shared_ptr<Ledger> &ledger,
                       const QPointer<DownloadManager> &queue)
{
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    LiveWork::Registration registration = context.live->runner(context.id, [stopped] { *stopped = true; });
    const bool deaf = randomBelow(10) == 0;
    const int steps = randomBelow(16);
    for (int step = 0; step < steps; ++step) {
        if (!deaf && (*stopped || context.cancel->isCancelled()))
            throw Cancelled();
        const double fraction = double(step) / steps;
        DownloadRun::update(queue, context.id, context.generation,
                            [ledger, generation = context.generation, fraction](DownloadItem &item) {
                                if (item.generation() != generation)
                                    ledger->violation("progress of an abandoned run applied");
                                item.setProgress(fraction);
                            });
        QThread::msleep(1);
    }
    registration.release();
    if (randomBelow(4) == 0) {
        ledger->ended(context.id, context.generation, Ledger::End::failed);
        throw ExtractFailure(u"ERROR: random failure"_s);
    }
    ledger->ended(context.id, context.generation, Ledger::End::saved);
    return context.directory + u"/%1-%2.mp4"_s.arg(context.id.toString(QUuid::Id128)).arg(context.generation);
}

// Links whose number ends in 0 resolve to nothing, in 1 fail, in 2 give a
// post of three jobs; the rest give one job.
QList<ResolvedDownload> randomResolve(const ResolveCall &call)
{
    const int kind = call.url.back().digitValue();
    if (kind == 1)
        throw ExtractFailure(u"resolver says no"_s);
    const ResolvedDownload one(u"t"_s, Site::generic, MediaKind::video, {call.url}, {}, std::nullopt, std::nullopt,
                               false);
    if (kind == 0)
        return {};
    if (kind == 2)
        return {one, one, one};
    return {one};
}

TEST(QueueStress, RandomCancelsRetriesAndClearsKeepEveryRule)
{
    testApp();
    QTemporaryDir store;
    qputenv("XDG_DATA_HOME", QFile::encodeName(store.filePath(u"data"_s)));
    AppSettings settings(store.filePath(u"settings.conf"_s));
    settings.setDownloadDirectory(store.filePath(u"downloads"_s));
    settings.setMaxConcurrent(6);

    auto ledger = std::make_shared<Ledger>();
    PipelineParts parts;
    parts.resolve = randomResolve;
    // Set before the first run starts; the runs post their progress through it.
    auto queue = std::make_shared<QPointer<DownloadManager>>();
    parts.transfer = [ledger, queue](const TransferContext &context) {
        return randomTransfer(context, ledger, *queue);
    };
    DownloadManager manager(&settings, nullptr, parts);
    *queue = &manager;

    int mostRunning = 0;
    const auto watch = [&](DownloadItem *item) {
        QObject::connect(item, &DownloadItem::statusChanged, &manager, [&, item] {
            switch (item->status()) {
            case S::running: {
                int running = 0;
                for (const DownloadItem *other : manager.items())
                    running += other->status() == S::running;
                mostRunning = std::max(mostRunning, running);
                break;
            }
            case S::completed:
                if (ledger->endOf(item->id(), item->generation()) != Ledger::End::saved)
                    ledger->violation("completed without a saved file of its current run");
                break;
            case S::failed: {
                const bool resolverFailure = !item->resolved();
                if (!resolverFailure && ledger->endOf(item->id(), item->generation()) != Ledger::End::failed)
                    ledger->violation("failed without a failure of its current run");
                break;
            }
            default:
                break;
            }
        });
    };
    QObject::connect(manager.model(), &QAbstractItemModel::rowsInserted, &manager,
                     [&](const QModelIndex &, int first, int last) {
                         for (int row = first; row <= last; ++row)
                             watch(manager.items()[row]);
                     });

    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(manager.enqueuePaste(u"https://example.com/v/%1"_s.arg(i)));

    std::mt19937 pick(20261219);
    for (int op = 0; op < 1000; ++op) {
        QCoreApplication::processEvents();
        if (pick() % 4 == 0)
            QThread::msleep(1);
        const QList<DownloadItem *> &all = manager.items();
        if (all.isEmpty())
            break;
        DownloadItem *item = all[int(pick() % all.size())];
        const unsigned roll = pick() % 20;
        if (roll == 0)
            manager.clearCompleted();
        else if (roll < 10)
            manager.cancel(item);
        else
            manager.retry(item);
    }

    // Let every run end: the end of each run, cancelled ones too, starts the
    // next, so the queue drains with no further trigger.
    const auto settled = [&] {
        for (const DownloadItem *item : manager.items())
            if (item->status() == S::queued || item->status() == S::running)
                return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(settled, 120000));
    EXPECT_TRUE(QTest::qWaitFor([] { return enginePool().activeThreadCount() == 0; }, 60000));
    // The last posted changes.
    auto applied = std::make_shared<std::atomic<bool>>(false);
    MainThread::post([applied] { *applied = true; });
    EXPECT_TRUE(QTest::qWaitFor([applied] { return applied->load(); }, 60000));

    EXPECT_LE(mostRunning, 6);
    EXPECT_GT(mostRunning, 1);
    const std::vector<std::string> violations = ledger->violations();
    EXPECT_TRUE(violations.empty()) << violations.size() << " violations, the first: " << violations.front();
    for (const DownloadItem *item : manager.items()) {
        EXPECT_FALSE(manager.live()->holds(item->id()));
        EXPECT_TRUE(item->speedText().isEmpty());
        EXPECT_TRUE(item->detail().isEmpty());
        switch (item->status()) {
        case S::completed:
            EXPECT_EQ(item->progress(), 1.0);
            EXPECT_TRUE(item->filePath() && item->filePath()->endsWith(item->filename()));
            EXPECT_FALSE(item->errorMessage());
            break;
        case S::failed:
            EXPECT_TRUE(item->errorMessage());
            EXPECT_FALSE(item->filePath());
            break;
        case S::cancelled:
            break;
        default:
            ADD_FAILURE() << "left " << label(item->status()).toStdString();
        }
    }
}

} // namespace
