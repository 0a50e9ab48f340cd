#include "engine/CancelFlag.h"

void CancelFlag::cancel()
{
    std::lock_guard guard(m_lock);
    m_flag = true;
}

bool CancelFlag::isCancelled() const
{
    std::lock_guard guard(m_lock);
    return m_flag;
}
