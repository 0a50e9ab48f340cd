#include "engine/ToolEnvironment.h"

#include "engine/ChildProcess.h"

using namespace Qt::StringLiterals;

bool ToolEnvironment::isProxySetting(const QString &name)
{
    // Python's urllib takes every "<scheme>_proxy" and "no_proxy" in any case;
    // curl-based tools read the same names.
    return name.endsWith(u"_proxy"_s, Qt::CaseInsensitive);
}

QStringList ToolEnvironment::withoutProxies(const QStringList &changes)
{
    QStringList result;
    for (const QString &entry : ChildProcess::environmentWith(changes)) {
        const QString name = entry.section(u'=', 0, 0);
        if (!isProxySetting(name) || changes.contains(entry))
            result << entry;
    }
    return result;
}

QStringList ToolEnvironment::throughProxy(const QString &proxy, const QStringList &changes)
{
    QStringList all = changes;
    for (const QString &name : {u"http_proxy"_s, u"https_proxy"_s, u"ftp_proxy"_s})
        all << name + u'=' + proxy;
    return withoutProxies(all);
}
