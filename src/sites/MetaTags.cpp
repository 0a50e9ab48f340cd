#include "sites/MetaTags.h"

#include "sites/PatternChars.h"
#include "sites/TextScan.h"

using PatternChars::isQuote;

namespace {

// Whether word stands at `at`, letters compared as the caseless patterns compare them.
bool caselessAt(QStringView text, qsizetype at, QStringView word)
{
    if (at < 0 || at + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (!PatternChars::sameCaseless(text[at + i], word[i]))
            return false;
    }
    return true;
}

// The case-insensitive "(?:property|name)=["']PROPERTY["']" anywhere in the tag.
bool names(QStringView tag, QStringView property)
{
    for (qsizetype eq = tag.indexOf(u'='); eq >= 0; eq = tag.indexOf(u'=', eq + 1)) {
        if (!caselessAt(tag, eq - 8, u"property") && !caselessAt(tag, eq - 4, u"name"))
            continue;
        const qsizetype open = eq + 1;
        const qsizetype close = open + 1 + property.size();
        if (close < tag.size() && isQuote(tag[open]) && isQuote(tag[close]) && caselessAt(tag, open + 1, property))
            return true;
    }
    return false;
}

// The group of the first case-insensitive "content=["']([^"']*)["']" in the tag.
std::optional<QStringView> contentValue(QStringView tag)
{
    for (qsizetype eq = tag.indexOf(u'='); eq >= 0; eq = tag.indexOf(u'=', eq + 1)) {
        if (!caselessAt(tag, eq - 7, u"content") || eq + 1 >= tag.size() || !isQuote(tag[eq + 1]))
            continue;
        qsizetype close = eq + 2;
        while (close < tag.size() && !isQuote(tag[close]))
            ++close;
        // Without a closing quote here no later opening one has one either.
        if (close >= tag.size())
            return std::nullopt;
        return tag.sliced(eq + 2, close - eq - 2);
    }
    return std::nullopt;
}

} // namespace

namespace {

// "<meta\s+[^>]*>": "<meta", a blank, and everything up to the first ">";
// the search goes on after each tag's end, as the engine's does. Each tag
// goes to take in page order; the walk stops when it answers true.
template <typename Take>
void walkTags(const TextScan &page, Take take)
{
    const QStringView html = page.text();
    qsizetype gt = -1; // the first ">" at or after the last tag start looked at
    for (qsizetype at = page.find(u"<meta", 0, Qt::CaseInsensitive); at >= 0;) {
        const qsizetype after = at + 5;
        if (after >= html.size() || !PatternChars::isBlank(html[after])) {
            at = page.find(u"<meta", at + 1, Qt::CaseInsensitive);
            continue;
        }
        if (gt < after)
            gt = html.indexOf(u'>', after);
        // Without a ">" here there is none after any later start either.
        if (gt < 0)
            break;
        if (take(html.sliced(at, gt + 1 - at)))
            return;
        at = page.find(u"<meta", gt + 1, Qt::CaseInsensitive);
    }
}

} // namespace

MetaTags::MetaTags(QStringView html)
{
    const TextScan page(html);
    walkTags(page, [this](QStringView tag) {
        m_tags.append(tag);
        return false;
    });
    if (!m_tags.isEmpty() && !page.searchable())
        m_tags.clear();
}

std::optional<QStringView> MetaTags::firstContent(QStringView html, QStringView property)
{
    return firstContent(TextScan(html), property);
}

std::optional<QStringView> MetaTags::firstContent(const TextScan &page, QStringView property)
{
    std::optional<QStringView> found;
    walkTags(page, [&](QStringView tag) {
        if (names(tag, property))
            found = contentValue(tag);
        return found.has_value();
    });
    if (found && !page.searchable())
        found.reset();
    return found;
}

std::optional<QStringView> MetaTags::content(QStringView property) const
{
    for (const QStringView tag : m_tags) {
        if (!names(tag, property))
            continue;
        if (const auto value = contentValue(tag))
            return value;
    }
    return std::nullopt;
}
