#include "app/ShortPath.h"

#include <QDir>

QString ShortPath::shorten(const QString &path, const QString &home)
{
    if (home.isEmpty() || home == u"/"_qs || !path.startsWith(home))
        return path;
    const QString rest = path.mid(home.size());
    if (!rest.isEmpty() && !rest.startsWith(u'/'))
        return path;
    return u"~"_qs + rest;
}

QString ShortPath::shorten(const QString &path)
{
    return shorten(path, QDir::homePath());
}
