// The shared page and JSON helpers and the item choice, on any text.
#include "sites/ChooseItems.h"
#include "sites/JSONRead.h"
#include "sites/PageHelpers.h"
#include "sites/RE.h"
#include "sites/TextScan.h"

#include <cstddef>
#include <cstdint>
#include <tuple>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    SiteParsers::titleText(text);
    SiteParsers::metaContent(text, u"og:image"_s);
    if (const auto json = SiteParsers::readJSON(bytes)) {
        SiteParsers::walk(*json, 0, [](const QJsonObject &o) {
            for (auto it = o.begin(); it != o.end(); ++it) {
                SiteParsers::string(it.value());
                SiteParsers::intValue(it.value());
            }
        });
    }
    // The anchored scan must find what the engine's own search finds.
    const TextScan scan(text);
    for (const auto &[pattern, anchor, options] :
         {std::tuple{u"<meta\\s+[^>]*>"_s, u"<meta"_s, RE::Options(RE::caseInsensitive)},
          std::tuple{u"\"url\":\"([^\"]+)\""_s, u"\"url\":"_s, RE::Options()},
          std::tuple{u"aXa"_s, u"aXa"_s, RE::Options()}}) {
        if (scan.all(pattern, options, anchor) != RE::all(pattern, text, options))
            __builtin_trap();
    }
    const MediaItem item{MediaKind::video, {text}, {}, {}};
    SiteLogic::chooseItems({item}, text, DownloadIntent::video);
    return 0;
}
