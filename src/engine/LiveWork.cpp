#include "engine/LiveWork.h"

LiveWork::Token LiveWork::put(QHash<QUuid, Entry> &map, const QUuid &id, std::function<void()> call)
{
    std::lock_guard guard(m_lock);
    const Token token = m_nextToken++;
    map.insert(id, Entry{token, std::move(call)});
    return token;
}

void LiveWork::remove(QHash<QUuid, Entry> &map, const QUuid &id, Token token)
{
    std::function<void()> released;
    {
        std::lock_guard guard(m_lock);
        auto it = map.find(id);
        if (it == map.end() || it->token != token)
            return;
        // The call may hold the last reference to a runner or download; let it
        // go after the lock is released.
        released = std::move(it->call);
        map.erase(it);
    }
}

LiveWork::Token LiveWork::putRunner(const QUuid &id, std::function<void()> stop)
{
    return put(m_runners, id, std::move(stop));
}

LiveWork::Token LiveWork::putLoader(const QUuid &id, std::function<void()> cancel)
{
    return put(m_loaders, id, std::move(cancel));
}

void LiveWork::removeRunner(const QUuid &id, Token token)
{
    remove(m_runners, id, token);
}

void LiveWork::removeLoader(const QUuid &id, Token token)
{
    remove(m_loaders, id, token);
}

void LiveWork::stop(const QUuid &id)
{
    std::function<void()> runner;
    std::function<void()> loader;
    {
        std::lock_guard guard(m_lock);
        runner = m_runners.value(id).call;
        loader = m_loaders.value(id).call;
    }
    if (runner)
        runner();
    if (loader)
        loader();
}

bool LiveWork::holds(const QUuid &id) const
{
    std::lock_guard guard(m_lock);
    return m_runners.contains(id) || m_loaders.contains(id);
}
