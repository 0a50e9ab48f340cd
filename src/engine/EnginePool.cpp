#include "engine/EnginePool.h"

#include <QThreadPool>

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
