#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class TextScan;

// The meta tags of a page, found once and read as SiteParsers::metaContent
// reads them, for a caller that looks up several properties of one page.
//
// Why by hand: the patterns cost the engine a run to the end of the page for
// every "<meta " left without its ">", which a hostile page can repeat
// a million times; the tag walk here only moves forward. The page is read in
// place and must outlive the tags. One thread.
class MetaTags
{
public:
    explicit MetaTags(QStringView html);

    // The content of the first tag whose property or name is the given one,
    // as written; none when no tag gives one.
    std::optional<QStringView> content(QStringView property) const;

    // MetaTags(html).content(property) for a caller that asks one property:
    // the walk stops at the first tag that answers.
    static std::optional<QStringView> firstContent(QStringView html, QStringView property);
    // The same over a scan of the page that other readers share.
    static std::optional<QStringView> firstContent(const TextScan &page, QStringView property);

private:
    QList<QStringView> m_tags; // each "<meta\s+[^>]*>" match, in page order
};
