// The failure wording on any raw failure text.
#include "engine/FriendlyError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = FriendlyError::message(raw);
    // The user always reads one non-empty line.
    if (text.isEmpty() || text.contains(u'\n'))
        __builtin_trap();
    return 0;
}
