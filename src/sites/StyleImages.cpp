#include "sites/StyleImages.h"

#include "sites/PatternChars.h"
#include "sites/TextScan.h"

using PatternChars::isBlank;
using PatternChars::isQuote;

namespace {

bool endsRun(QChar c) { return c == u')' || isQuote(c); }

} // namespace

QStringList styleImageAddresses(const QString &html) { return styleImageAddresses(TextScan(html)); }

QStringList styleImageAddresses(const TextScan &page)
{
    QStringList out;
    const QStringView html = page.text();
    const qsizetype size = html.size();
    // A run of address characters that ends here was found to lead to no ")":
    // every later start whose run ends here fails the same way.
    qsizetype failedEnd = -1;
    qsizetype from = 0;
    for (qsizetype at = page.find(u"url(", from, Qt::CaseSensitive); at >= 0;
         at = page.find(u"url(", from, Qt::CaseSensitive)) {
        from = at + 1;
        qsizetype i = at + 4;
        while (i < size && isBlank(html[i]))
            ++i;
        if (i < size && isQuote(html[i]))
            ++i;
        const qsizetype group = i;
        if (!QStringView(html).sliced(i).startsWith(u"http"))
            continue;
        i += 4;
        if (i < size && html[i] == u's' && i + 1 < size && html[i + 1] == u':')
            ++i;
        if (i >= size || html[i] != u':')
            continue;
        const qsizetype runStart = ++i;
        if (runStart <= failedEnd)
            continue;
        qsizetype end = runStart;
        while (end < size && !endsRun(html[end]))
            ++end;
        if (end == runStart)
            continue;
        // The greedy run gives back nothing useful: no ")" stands inside it.
        qsizetype k = end;
        if (k < size && isQuote(html[k])) {
            ++k;
            while (k < size && isBlank(html[k]))
                ++k;
        }
        if (k >= size || html[k] != u')') {
            failedEnd = end;
            continue;
        }
        out.append(html.sliced(group, end - group).toString());
        from = k + 1;
    }
    if (!out.isEmpty() && !page.searchable())
        out.clear();
    return out;
}
