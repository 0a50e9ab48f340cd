#pragma once

#include <QString>
#include <QStringList>

// Image address upgrading: one image address becomes a ranked list of
// addresses for larger or full-size versions of the same picture. Nothing is
// fetched, so a candidate may not exist on the server; the downloader tries
// them in order. Pure functions, any thread.
namespace SiteLogic {

// Candidates best first, the address itself last; only public addresses.
// Empty when the address itself is not public.
QStringList upgradeImageURL(const QString &address);

// The Pinterest rule alone: the original in each known format, then the
// 736-wide copy. Empty for other addresses.
QStringList pinterestImageCandidates(const QString &address);

// Each per-server rule alone, as upgradeImageURL runs it: its candidates,
// empty when its host test fails or nothing matches.
QStringList xImageCandidates(const QString &address);
QStringList wikiCandidates(const QString &address);
QStringList googleUserCandidates(const QString &address);
QStringList metaCDNCandidates(const QString &address);
QStringList ytimgCandidates(const QString &address);
QStringList vimeoThumbCandidates(const QString &address);
QStringList ossCandidates(const QString &address);
QStringList stripWxHSuffix(const QString &address);

// The four cover images of a YouTube video, largest first.
QStringList youtubeCoverCandidates(const QString &id);

// The list without empty texts and repeats; the first occurrence keeps its place.
QStringList unique(const QStringList &list);

} // namespace SiteLogic
