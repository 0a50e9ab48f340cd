#include "sites/ChooseItems.h"

#include "sites/RE.h"
#include "sites/SiteLogic.h"

using namespace Qt::StringLiterals;

QSet<QString> SiteLogic::tokens(const QString &text)
{
    const auto url = parseURL(text);
    const QString subject = url ? url->path(QUrl::FullyDecoded) : text;
    QSet<QString> out;
    for (const auto &m : RE::all(u"[0-9]{8,}"_s, subject)) {
        if (m[0].size() <= 24)
            out.insert(m[0]);
    }
    for (const auto &m : RE::all(u"[A-Za-z0-9]{20,}"_s, subject))
        out.insert(m[0]);
    return out;
}

std::optional<MediaItem> SiteLogic::bestMatch(const QList<MediaItem> &items, const QString &hint)
{
    const QSet<QString> wanted = tokens(hint);
    if (wanted.isEmpty())
        return std::nullopt;
    const MediaItem *best = nullptr;
    qsizetype bestScore = 0;
    for (const MediaItem &item : items) {
        if (item.urls.isEmpty())
            continue;
        qsizetype score = 0;
        for (const QString &address : item.urls) {
            for (const QString &token : tokens(address)) {
                if (token.size() > score && wanted.contains(token))
                    score = token.size();
            }
        }
        if (score > 7 && (!best || score > bestScore)) {
            best = &item;
            bestScore = score;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

QList<MediaItem> SiteLogic::chooseItems(const QList<MediaItem> &items, const std::optional<QString> &hint,
                                        DownloadIntent intent)
{
    QList<MediaItem> kept;
    for (const MediaItem &item : items) {
        if (!item.urls.isEmpty())
            kept.append(item);
    }
    if (intent == DownloadIntent::post)
        return kept;
    if (hint) {
        if (auto match = bestMatch(kept, *hint))
            return {*match};
    }
    if (intent == DownloadIntent::image)
        return {};
    QList<MediaItem> videos;
    for (const MediaItem &item : kept) {
        if (item.kind == MediaKind::video)
            videos.append(item);
    }
    return videos;
}
