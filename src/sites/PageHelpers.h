#pragma once

#include <QString>

#include <optional>

class MetaTags;
class TextScan;

// Small text helpers over fetched pages, shared by the parsers, the resolver
// and page-image collection. Pure functions, any thread.
namespace SiteParsers {

// A display title: invisible characters removed, white space collapsed and
// trimmed, at most 80 user-perceived characters; none when nothing is left.
std::optional<QString> cleanTitle(const std::optional<QString> &text);

// A title taken from HTML: the common entities and hexadecimal character
// references decoded, then cleanTitle.
std::optional<QString> titleText(const std::optional<QString> &html);

// The content of the first meta tag whose property or name is the given one.
std::optional<QString> metaContent(const QString &html, const QString &property);

// The same over tags found once, for several properties of one page.
std::optional<QString> metaContent(const MetaTags &tags, const QString &property);

// The same over a scan of the page that other readers share.
std::optional<QString> metaContent(const TextScan &page, const QString &property);

} // namespace SiteParsers
