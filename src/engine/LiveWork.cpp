#include "engine/LiveWork.h"

#include <utility>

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

void LiveWork::removeRunner(const QUuid &id, Token token) { remove(m_runners, id, token); }

void LiveWork::removeLoader(const QUuid &id, Token token) { remove(m_loaders, id, token); }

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

LiveWork::Registration::Registration(LiveWork *live, Remove remove, const QUuid &id, Token token)
    : m_live(live),
      m_remove(remove),
      m_id(id),
      m_token(token)
{ }

LiveWork::Registration::Registration(Registration &&other) noexcept
    : m_live(std::exchange(other.m_live, nullptr)),
      m_remove(other.m_remove),
      m_id(other.m_id),
      m_token(other.m_token)
{ }

LiveWork::Registration &LiveWork::Registration::operator=(Registration &&other) noexcept
{
    if (this != &other) {
        release();
        m_live = std::exchange(other.m_live, nullptr);
        m_remove = other.m_remove;
        m_id = other.m_id;
        m_token = other.m_token;
    }
    return *this;
}

LiveWork::Registration::~Registration() { release(); }

void LiveWork::Registration::release()
{
    if (LiveWork *live = std::exchange(m_live, nullptr))
        (live->*m_remove)(m_id, m_token);
}

LiveWork::Registration LiveWork::runner(const QUuid &id, std::function<void()> stop)
{
    return Registration(this, &LiveWork::removeRunner, id, putRunner(id, std::move(stop)));
}

LiveWork::Registration LiveWork::loader(const QUuid &id, std::function<void()> cancel)
{
    return Registration(this, &LiveWork::removeLoader, id, putLoader(id, std::move(cancel)));
}
