#pragma once

// A download queue whose resolver and transfer are stand-ins the test drives:
// each transfer waits until the test finishes it, or until its item is
// cancelled or its work stopped.

#include "engine/Cancelled.h"
#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "engine/DownloadRun.h"
#include "engine/EnginePool.h"
#include "engine/MainThread.h"
#include "settings/AppSettings.h"
#include "sites/ExtractFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <variant>
#include <vector>

using namespace Qt::StringLiterals;

#if defined(__SANITIZE_THREAD__)
// Qt and libdbus come from the system without race-checker instrumentation:
// the checker cannot see their locks, so it is told to leave what happens
// inside them alone. The queue's own hand-overs use locks it can see.
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "deadlock:libdbus-1.so\n"
           "mutex:libdbus-1.so\n";
}
#endif

inline QCoreApplication &testApp()
{
    static int argc = 1;
    static char name[] = "engine-test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// How the test ends one transfer.
struct Saved
{
    QString path;
};
struct Failed
{
    QString message;
};
struct PlatformError
{
    std::string text;
};
using Outcome = std::variant<Saved, Failed, PlatformError>;

class TransferStandIn
{
public:
    struct Call
    {
        QUuid id;
        int generation = 0;
        ResolvedDownload job;
        QString directory;
        std::shared_ptr<CancelFlag> cancel;
    };

    // What the transfers did, in order: each one's start and end, by serial.
    struct Event
    {
        enum Kind
        {
            start,
            end
        } kind;
        quint64 serial;
    };

    QString transfer(const TransferContext &context)
    {
        std::unique_lock lock(m_lock);
        const quint64 serial = m_next++;
        m_calls[serial] = Call{context.id, context.generation, context.job, context.directory, context.cancel};
        m_events.push_back({Event::start, serial});
        m_mostAtOnce = std::max(m_mostAtOnce, m_calls.size());
        const bool deaf = m_deaf;
        lock.unlock();
        LiveWork::Registration registration = context.live->runner(context.id, [this, serial] { stop(serial); });
        lock.lock();
        // Wakes every 2 ms to look at the cancel flag, as a real transfer polls it.
        const auto heedsCancel = [&] { return !deaf && (m_stopped.count(serial) || context.cancel->isCancelled()); };
        while (!m_outcomes.count(serial) && !m_shutdown && !heedsCancel())
            m_wake.wait_for(lock, std::chrono::milliseconds(2));
        const bool cancelled = !m_outcomes.count(serial);
        const Outcome outcome = cancelled ? Outcome{} : m_outcomes[serial];
        m_calls.erase(serial);
        m_events.push_back({Event::end, serial});
        lock.unlock();
        registration.release();
        if (cancelled)
            throw Cancelled();
        if (const auto *saved = std::get_if<Saved>(&outcome))
            return saved->path;
        if (const auto *failed = std::get_if<Failed>(&outcome))
            throw ExtractFailure(failed->message);
        throw std::runtime_error(std::get<PlatformError>(outcome).text);
    }

    // The transfers now waiting, by the serial of their start.
    std::map<quint64, Call> waiting()
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }

    std::optional<quint64> waitingFor(const QUuid &id, int generation)
    {
        std::lock_guard lock(m_lock);
        for (const auto &[serial, call] : m_calls)
            if (call.id == id && call.generation == generation)
                return serial;
        return std::nullopt;
    }

    void finish(quint64 serial, Outcome outcome)
    {
        std::lock_guard lock(m_lock);
        m_outcomes[serial] = std::move(outcome);
        m_wake.notify_all();
    }

    void shutdown()
    {
        std::lock_guard lock(m_lock);
        m_shutdown = true;
        m_wake.notify_all();
    }

    // Transfers started from now on notice neither the cancel flag nor a
    // stop, like work that is past its last check.
    void setDeaf(bool deaf)
    {
        std::lock_guard lock(m_lock);
        m_deaf = deaf;
    }

    int started()
    {
        std::lock_guard lock(m_lock);
        return int(m_next - 1);
    }

    std::vector<Event> events()
    {
        std::lock_guard lock(m_lock);
        return m_events;
    }

    // The most transfers that were under way at the same time.
    size_t mostAtOnce()
    {
        std::lock_guard lock(m_lock);
        return m_mostAtOnce;
    }

private:
    void stop(quint64 serial)
    {
        std::lock_guard lock(m_lock);
        m_stopped[serial] = true;
        m_wake.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    quint64 m_next = 1;
    std::map<quint64, Call> m_calls;
    std::map<quint64, Outcome> m_outcomes;
    std::map<quint64, bool> m_stopped;
    bool m_shutdown = false;
    bool m_deaf = false;
    std::vector<Event> m_events;
    size_t m_mostAtOnce = 0;
};

// Resolves every link to the jobs the test gave for it, else to one video job
// of the link itself; records what it was asked.
class ResolveStandIn
{
public:
    QList<ResolvedDownload> resolve(const ResolveCall &call)
    {
        std::lock_guard lock(m_lock);
        m_calls.append(call);
        if (m_failures.contains(call.url))
            throw ExtractFailure(m_failures.value(call.url));
        if (m_answers.contains(call.url))
            return m_answers.value(call.url);
        return {ResolvedDownload{.site = Site::generic, .kind = MediaKind::video, .fileCandidates = {call.url}}};
    }

    void answer(const QString &url, const QList<ResolvedDownload> &jobs)
    {
        std::lock_guard lock(m_lock);
        m_answers.insert(url, jobs);
    }

    void fail(const QString &url, const QString &message)
    {
        std::lock_guard lock(m_lock);
        m_failures.insert(url, message);
    }

    QList<ResolveCall> calls()
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }

private:
    std::mutex m_lock;
    QMap<QString, QList<ResolvedDownload>> m_answers;
    QMap<QString, QString> m_failures;
    QList<ResolveCall> m_calls;
};

class QueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(store.isValid());
        // The log goes to the temporary folder, not the user's.
        qputenv("XDG_DATA_HOME", QFile::encodeName(store.filePath(u"data"_s)));
        settings = std::make_unique<AppSettings>(store.filePath(u"settings.conf"_s));
        settings->setDownloadDirectory(store.filePath(u"downloads"_s));
        parts.resolve = [r = resolver](const ResolveCall &call) { return r->resolve(call); };
        parts.transfer = [t = transfers](const TransferContext &context) { return t->transfer(context); };
        parts.cookieHeader = [](const QString &, CookieBrowser, const QString &, const CancelFlag &) {
            return std::optional<QString>();
        };
        manager = std::make_unique<DownloadManager>(settings.get(), nullptr, parts);
    }

    void TearDown() override
    {
        transfers->shutdown();
        // Runs may be waiting on the GUI thread, so keep its loop turning.
        EXPECT_TRUE(QTest::qWaitFor([] { return enginePool().activeThreadCount() == 0; }, 60000));
        manager.reset();
        QCoreApplication::processEvents();
    }

    QList<DownloadItem *> items() const { return manager->items(); }

    // The ceiling is generous: under the race checker on a busy machine a run
    // can take seconds to reach its transfer.
    static bool eventually(const std::function<bool()> &condition, int ms = 60000)
    {
        return QTest::qWaitFor(condition, ms);
    }

    // True once the GUI thread has applied everything posted to it before the
    // call (the hand-over keeps the order of posting).
    static bool applied()
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        MainThread::post([done] { *done = true; });
        return eventually([done] { return done->load(); });
    }

    // The transfer of the item's current run, once it has started.
    quint64 transferOf(const DownloadItem *item)
    {
        std::optional<quint64> serial;
        eventually([&] { return bool(serial = transfers->waitingFor(item->id(), item->generation())); });
        EXPECT_TRUE(serial) << "no transfer for " << item->title().toStdString();
        return serial.value_or(0);
    }

    int countStatus(DownloadStatus status) const
    {
        int n = 0;
        for (const DownloadItem *item : items())
            n += item->status() == status;
        return n;
    }

    QTemporaryDir store;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<ResolveStandIn> resolver = std::make_shared<ResolveStandIn>();
    std::shared_ptr<TransferStandIn> transfers = std::make_shared<TransferStandIn>();
    PipelineParts parts;
    std::unique_ptr<DownloadManager> manager;
};
