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
