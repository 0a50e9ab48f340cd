#pragma once

#include <QHash>
#include <QUuid>

#include <functional>
#include <mutex>

// The running work of each queue item: its yt-dlp run and its direct file
// download, each registered by the run that made it as the call that stops it,
// so that cancel and retry (GUI thread) can stop them from outside the run.
// One per download manager, shared with the runs' threads.
class LiveWork
{
public:
    // Identifies one registration, so a run removes only what it put there: an
    // old run winding down after a retry never drops the new run's entry.
    using Token = quint64;

    // Puts `stop` under the item id, replacing whatever the id had.
    Token putRunner(const QUuid &id, std::function<void()> stop);
    Token putLoader(const QUuid &id, std::function<void()> cancel);
    // Removes the id's entry only when it is still the one `token` registered.
    void removeRunner(const QUuid &id, Token token);
    void removeLoader(const QUuid &id, Token token);

    // Stops the id's runner and cancels its loader, each when present. The
    // entries stay; the runs that own them remove them when they end.
    void stop(const QUuid &id);

    bool holds(const QUuid &id) const;

    // One entry a run put there, removed when the registration goes out of
    // scope however the run leaves it (return, failure or cancel).
    class Registration
    {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept;
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        ~Registration();

        // Removes the entry now (when it is still this registration's).
        void release();

    private:
        friend class LiveWork;
        using Remove = void (LiveWork::*)(const QUuid &, Token);
        Registration(LiveWork *live, Remove remove, const QUuid &id, Token token);

        LiveWork *m_live = nullptr;
        Remove m_remove = nullptr;
        QUuid m_id;
        Token m_token = 0;
    };

    // Like putRunner and putLoader, removed by the registration's end.
    [[nodiscard]] Registration runner(const QUuid &id, std::function<void()> stop);
    [[nodiscard]] Registration loader(const QUuid &id, std::function<void()> cancel);

private:
    struct Entry
    {
        Token token = 0;
        std::function<void()> call;
    };

    Token put(QHash<QUuid, Entry> &map, const QUuid &id, std::function<void()> call);
    void remove(QHash<QUuid, Entry> &map, const QUuid &id, Token token);

    mutable std::mutex m_lock; // guards the two maps and the token counter
    QHash<QUuid, Entry> m_runners;
    QHash<QUuid, Entry> m_loaders;
    Token m_nextToken = 1;
};
