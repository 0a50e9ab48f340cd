// Xinpianchang video pages and media API answers.
#include "sites/ExtractFailure.h"
#include "sites/SiteParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString page = QString::fromUtf8(bytes);
    try {
        SiteParsers::xpcMeta(page);
    } catch (const ExtractFailure &) {
    }
    SiteParsers::xpcCoverCandidates(page);
    try {
        SiteParsers::parseXpcMedia(bytes);
    } catch (const ExtractFailure &) {
    }
    return 0;
}
