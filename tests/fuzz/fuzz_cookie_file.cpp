// The cookies.txt reader on any exported text; the domain asked for is the
// input's first line.
#include "sites/CookieFile.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = text.indexOf(u'\n');
    const QString domain = split > 0 ? text.left(split).trimmed() : u"instagram.com"_s;
    const SiteLogic::CookieRequest requests[] = {{true, u"/"_s, 0}, {false, domain, 1700000000}};
    for (const QString &asked : {domain, u"instagram.com"_s, u"x.com"_s}) {
        for (const auto &request : requests) {
            const auto header = SiteLogic::netscapeCookieHeader(text, asked, request);
            // The value goes out as one request header: it may never break the line.
            if (header && (header->contains(u'\n') || header->contains(u'\r') || header->contains(QChar(0))))
                __builtin_trap();
        }
    }
    return 0;
}
