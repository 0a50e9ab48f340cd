// Instagram and Threads post pages.
#include "sites/SiteParsers.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString page = QString::fromUtf8(bytes);
    // The short codes of the seed pages, so the post search is reached.
    static const QString codes[] = {u"C9xQ2mVrT4k"_s, u"DA1bC2dE3fG"_s, u"DB7hJ8kL9mN"_s, u"DC3pQ4rS5tU"_s};
    const QString &code = codes[size % 4];
    // The resolver's reader of the undecoded bytes answers as the decoded page does.
    if (SiteParsers::parseMetaHTML(page, code) != SiteParsers::parseMetaHTMLUtf8(bytes, code))
        __builtin_trap();
    SiteParsers::igCoverCandidates(page, code);
    return 0;
}
