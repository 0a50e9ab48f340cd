#include "sites/PageHelpers.h"
#include "sites/SiteLogic.h"

#include "sites/MetaTags.h"
#include "sites/RE.h"
#include "sites/TextScan.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A page title's length in user-perceived characters.
constexpr qsizetype maxTitleCharacters = 80;

QString decodeBasicEntities(QString text)
{
    text.replace(u"&amp;"_s, u"&"_s);
    text.replace(u"&quot;"_s, u"\""_s);
    text.replace(u"&#39;"_s, u"'"_s);
    text.replace(u"&lt;"_s, u"<"_s);
    text.replace(u"&gt;"_s, u">"_s);
    return text;
}

// The scalar a hexadecimal reference names, unless it is outside 32 bits, a
// surrogate or beyond U+10FFFF.
std::optional<char32_t> scalarFromHex(const QString &digits)
{
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits[i] == u'0')
        ++i;
    if (digits.size() - i > 8)
        return std::nullopt;
    bool ok = false;
    const quint64 value = digits.mid(i).toULongLong(&ok, 16);
    if (!ok || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return std::nullopt;
    return char32_t(value);
}

QRegularExpression compiled(const QString &pattern, QRegularExpression::PatternOptions options)
{
    return QRegularExpression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

std::optional<QString> SiteParsers::cleanTitle(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString s = *text;
    for (const char16_t invisible :
         {u'\u200B', u'\u200C', u'\u200D', u'\u200E', u'\u200F', u'\u2028', u'\u2029', u'\uFEFF'})
        s.remove(QChar(invisible));
    s.replace(compiled(u"\\s+"_s, {}), u" "_s);
    s = s.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    return SiteLogic::leftGraphemes(s, maxTitleCharacters);
}

std::optional<QString> SiteParsers::titleText(const std::optional<QString> &html)
{
    if (!html)
        return std::nullopt;
    QString s = decodeBasicEntities(*html);
    // Matches are collected first, so a reference that a replacement forms is not decoded.
    for (const QStringList &m : RE::all(u"&#x([0-9a-fA-F]+);"_s, s)) {
        const auto scalar = scalarFromHex(m[1]);
        if (!scalar)
            continue;
        s.replace(m[0], QString::fromUcs4(&*scalar, 1));
    }
    s.replace(u"&#039;"_s, u"'"_s);
    return cleanTitle(s);
}

std::optional<QString> SiteParsers::metaContent(const QString &html, const QString &property)
{
    return metaContent(TextScan(html), property);
}

std::optional<QString> SiteParsers::metaContent(const TextScan &page, const QString &property)
{
    if (const auto value = MetaTags::firstContent(page, property))
        return decodeBasicEntities(value->toString());
    return std::nullopt;
}

std::optional<QString> SiteParsers::metaContent(const MetaTags &tags, const QString &property)
{
    if (const auto value = tags.content(property))
        return decodeBasicEntities(value->toString());
    return std::nullopt;
}
