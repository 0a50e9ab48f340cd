#include "app/ShortPath.h"

#include <QDir>

using namespace Qt::StringLiterals;

QString ShortPath::shorten(const QString &path, const QString &home)
{
    if (home.isEmpty() || home == u"/"_s || !path.startsWith(home))
        return path;
    const QString rest = path.mid(home.size());
    if (!rest.isEmpty() && !rest.startsWith(u'/'))
        return path;
    return u"~"_s + rest;
}

QString ShortPath::shorten(const QString &path) { return shorten(path, QDir::homePath()); }
