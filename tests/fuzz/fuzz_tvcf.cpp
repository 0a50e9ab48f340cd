// TVCF play pages.
#include "sites/ExtractFailure.h"
#include "sites/SiteParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        SiteParsers::parseTvcf(page);
    } catch (const ExtractFailure &) {
    }
    SiteParsers::tvcfCoverCandidates(page);
    return 0;
}
