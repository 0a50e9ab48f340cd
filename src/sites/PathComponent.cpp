#include "sites/PathComponent.h"

QString SiteLogic::lastPathComponent(const QString &path)
{
    QStringView p(path);
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    if (p == u"/")
        return p.toString();
    return p.sliced(p.lastIndexOf(u'/') + 1).toString();
}
