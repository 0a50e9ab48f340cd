// Instagram and Threads post pages.
#include "sites/SiteParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // The short codes of the seed pages, so the post search is reached.
    static const QString codes[] = {u"C9xQ2mVrT4k"_qs, u"DA1bC2dE3fG"_qs, u"DB7hJ8kL9mN"_qs, u"DC3pQ4rS5tU"_qs};
    const QString &code = codes[size % 4];
    SiteParsers::parseMetaHTML(page, code);
    SiteParsers::igCoverCandidates(page, code);
    return 0;
}
