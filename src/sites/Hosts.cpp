#include "sites/Hosts.h"

#include <QRegularExpression>

QString Hosts::pattern(const char *host) { return QRegularExpression::escape(QString::fromLatin1(host)); }

bool Hosts::domainMatch(const QString &host, const char *name)
{
    const QLatin1String n(name);
    if (host == n)
        return true;
    return host.size() > n.size() && host.endsWith(n) && host.at(host.size() - n.size() - 1) == u'.';
}

bool Hosts::endsWith(const QString &host, const char *name) { return host.endsWith(QLatin1String(name)); }
