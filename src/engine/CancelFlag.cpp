#include "engine/CancelFlag.h"

void CancelFlag::cancel()
{
    QMutexLocker locker(&m_lock);
    m_flag = true;
}

bool CancelFlag::isCancelled() const
{
    QMutexLocker locker(&m_lock);
    return m_flag;
}
