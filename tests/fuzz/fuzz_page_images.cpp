// The page-image collector on any page text, with a page address taken from
// the input's first line.
#include "sites/PageImages.h"
#include "sites/SiteLogic.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = text.indexOf(u'\n');
    const QString first = split < 0 ? QString() : text.left(split);
    const QString page = first.startsWith(u"http"_s) ? first : u"https://example.com/a/b/page.html?x=1"_s;
    const QList<PageImage> images = SiteLogic::collectPageImages(text, page);
    for (const PageImage &image : images) {
        // Only addresses the system may fetch reach the checklist.
        if (!image.url.startsWith(u"http://"_s) && !image.url.startsWith(u"https://"_s))
            __builtin_trap();
        if (image.width < 0)
            __builtin_trap();
    }
    if (!images.isEmpty())
        SiteLogic::largestVariant(text, images.first().url, page);
    SiteLogic::largestVariant(text, page, page);
    return 0;
}
