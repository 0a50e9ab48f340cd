#pragma once

#include "sites/PatternScope.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

// The image rules behind SiteLogic::upgradeImageURL, over an address parsed
// once. Each gives nothing when its host test fails or its pattern does not match.
namespace ImageRules {

struct Subject
{
    QString address; // as given
    QUrl url;
    QString host; // lowercased
    QString path; // percent-decoded
};

// None when the address does not parse.
std::optional<Subject> subject(const QString &address);
// The subject of an address already parsed: url is SiteLogic::parseURL(address).
Subject subject(const QString &address, const QUrl &url);

// Candidates best first, the address last, public ones only; empty when the
// address is not public. The scope lets a caller that upgrades many addresses
// compile each pattern once.
QStringList upgrade(const QString &address, PatternScope &patterns);
// The same for an address already found public, url being its parse.
QStringList upgradePublic(const QString &address, const QUrl &url, PatternScope &patterns);
// The same for an address found public from its text alone, with its host
// (lowercased) and decoded path, when the answer needs no parse: no rule can
// give anything for it, or only the width-by-height rule can and the address
// is written in characters no parse changes; none otherwise (the caller then
// parses it).
std::optional<QStringList> upgradePlain(const QString &address, const QString &host, const QString &path);

QStringList x(const Subject &s, PatternScope &patterns);
QStringList pinterest(const Subject &s, PatternScope &patterns);
QStringList wiki(const Subject &s, PatternScope &patterns);
QStringList googleUser(const Subject &s, PatternScope &patterns);
QStringList metaCDN(const Subject &s, PatternScope &patterns);
QStringList ytimg(const Subject &s, PatternScope &patterns);
QStringList vimeoThumb(const Subject &s, PatternScope &patterns);
QStringList oss(const Subject &s, PatternScope &patterns);
QStringList wxhSuffix(const Subject &s, PatternScope &patterns);

// The match of "^(.*?)_\d{2,4}x\d{2,4}(\.[A-Za-z0-9]{3,5})$" in a path, read
// from its end without an engine: the two groups, or none.
struct WxHParts
{
    QStringView stem;
    QStringView extension;
};
std::optional<WxHParts> wxhParts(QStringView path);
// Whether the width-by-height rule serves a host (lowercased).
bool wxhSuffixApplies(const QString &host);

} // namespace ImageRules
