// The file-name rules on any title or address.
#include "sites/FileNames.h"
#include "sites/SiteLogic.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

// One plain name inside the download folder, never a path out of it.
void checkName(const QString &name)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(QChar(0)) || name == u"."_s || name == u".."_s)
        __builtin_trap();
    // No control character of either range, no direction mark, and something a reader can see.
    bool visible = false;
    for (const char32_t c : name.toUcs4()) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x202A && c <= 0x202E)
            || (c >= 0x2066 && c <= 0x2069))
            __builtin_trap();
        const auto category = QChar::category(c);
        visible = visible
            || (category != QChar::Separator_Space && category != QChar::Other_Format
                && category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing && c != 0x3164 && c != 0x2800
                && c != 0x115F && c != 0x1160 && c != 0xFFA0);
    }
    if (!visible)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = SiteLogic::sanitizeFilename(text);
    checkName(name);
    if (SiteLogic::graphemeCount(name) > 80)
        __builtin_trap();
    if (SiteLogic::sanitizeFilename(name) != name || name.startsWith(u'.') || name.at(0).isSpace())
        __builtin_trap();
    if (SiteLogic::fitFilenameBytes(name, 40).toUtf8().size() > 40)
        __builtin_trap();
    SiteLogic::filenameStem(text);
    SiteLogic::carouselFilename(text, 2, 3);
    if (SiteLogic::shortHash(text).size() != 8)
        __builtin_trap();
    return 0;
}
