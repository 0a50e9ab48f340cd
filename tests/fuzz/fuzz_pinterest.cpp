// Pinterest pin resource answers.
#include "sites/ExtractFailure.h"
#include "sites/SiteParsers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        SiteParsers::parsePinterest(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const ExtractFailure &) {
    }
    return 0;
}
