#include "settings/Redact.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A scheme is letters, digits, "+", "." and "-" after a letter.
#define SCHEME "[A-Za-z][A-Za-z0-9+.\\-]*"
// What may stand before an address that has no scheme.
#define START "(^|[\\s\"'(<\\[=,;])"

struct Rule
{
    QRegularExpression pattern;
    QString replacement;
};

const std::vector<Rule> &rules()
{
    // The user part runs to the last "@" before the host's end. A tab may
    // stand inside it (a pasted field), a space or a line break may not.
    static const std::vector<Rule> all = {
        // "https://u:p@h", also JSON's "https:\/\/u:p@h".
        {QRegularExpression(u"\\b(" SCHEME ":(?:\\\\?/){2})[^ \\r\\n/?#\\\\]*@"_s), u"\\1"_s},
        // "//u:p@h" without a scheme.
        {QRegularExpression(u"" START "((?:\\\\?/){2})[^ \\r\\n/?#\\\\]*@"_s), u"\\1\\2"_s},
        // Percent-encoded inside another address: "https%3A%2F%2Fu%3Ap%40h".
        {QRegularExpression(u"(\\b" SCHEME "%3A%2F%2F|" START "%2F%2F)(?:(?!%2F|%3F|%23)[^\\s/?#\\\\&])*%40"_s,
                            QRegularExpression::CaseInsensitiveOption),
         u"\\1"_s},
        // "u:p@h" with neither scheme nor slashes: a colon in it tells it from a mail address.
        {QRegularExpression(u"" START "[^\\s/?#\\\\@:\"'<>()\\[\\]=,;]+:[^ \\r\\n/?#\\\\\"'<>]*@(?=[A-Za-z0-9\\[])"_s),
         u"\\1"_s},
    };
    return all;
}

#undef SCHEME
#undef START

} // namespace

QString Redact::credentials(const QString &text)
{
    if (!text.contains(u'@') && !text.contains(u"%40"_s, Qt::CaseInsensitive))
        return text;
    // A lone surrogate (from a JSON escape, say) would make every pattern
    // fail to match: such a text is matched in its repaired form.
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            result[i] = QChar::ReplacementCharacter;
    }
    for (const Rule &rule : rules())
        result.replace(rule.pattern, rule.replacement);
    return result;
}
