#include "sites/PlainAddress.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace {

bool isLowerOrDigit(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

// Letters that are no digit in any base a number reader accepts (nor its "x").
bool isNonHexLetter(char16_t c) { return c >= u'g' && c <= u'z' && c != u'x'; }

// Characters of a path, query or their delimiters that the parse keeps as
// written, as a table: every address of a page is read through it.
constexpr auto plainRest = [] {
    std::array<bool, 128> table{};
    for (char c = 'a'; c <= 'z'; ++c)
        table[std::size_t(c)] = true;
    for (char c = 'A'; c <= 'Z'; ++c)
        table[std::size_t(c)] = true;
    for (char c = '0'; c <= '9'; ++c)
        table[std::size_t(c)] = true;
    for (const char c : std::string_view("-._~!$&'()*+,;=:@/?"))
        table[std::size_t(c)] = true;
    return table;
}();

bool isPlainRest(char16_t c) { return c < 128 && plainRest[c]; }

// Labels of 1 to 63 letters, digits and "-", none at either end, no "--" as
// the third and fourth (the encoded names' mark), and a letter somewhere that
// keeps the whole from reading as an IPv4 number.
bool isPlainHost(QStringView host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    bool nonHex = false;
    qsizetype labelStart = 0;
    for (qsizetype i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != u'.') {
            const char16_t c = host[i].unicode();
            if (!isLowerOrDigit(c) && c != u'-')
                return false;
            nonHex = nonHex || isNonHexLetter(c);
            continue;
        }
        const QStringView label = host.sliced(labelStart, i - labelStart);
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
            return false;
        if (label.size() >= 4 && label[2] == u'-' && label[3] == u'-')
            return false;
        labelStart = i + 1;
    }
    return nonHex;
}

} // namespace

std::optional<SiteLogic::PlainAddress> SiteLogic::plainPublicAddress(QStringView text)
{
    if (text.size() > 4000)
        return std::nullopt;
    const auto startsWith = [text](QStringView prefix) {
        return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
    };
    qsizetype hostStart = 0;
    if (startsWith(u"https://"))
        hostStart = 8;
    else if (startsWith(u"http://"))
        hostStart = 7;
    else
        return std::nullopt;
    qsizetype hostEnd = hostStart;
    while (hostEnd < text.size() && text[hostEnd] != u'/' && text[hostEnd] != u'?')
        ++hostEnd;
    const QStringView host = text.sliced(hostStart, hostEnd - hostStart);
    if (!isPlainHost(host))
        return std::nullopt;
    // The path runs from the host to the first "?".
    qsizetype query = -1;
    for (qsizetype i = hostEnd; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isPlainRest(c))
            return std::nullopt;
        if (c == u'?' && query < 0)
            query = i;
    }
    const QStringView path = text.sliced(hostEnd, (query < 0 ? text.size() : query) - hostEnd);
    // No address test is needed: with a letter in a label the host is no IPv4
    // address, and without a colon no IPv6 one. The names refused end in "t" or "l".
    const char16_t last = host.back().unicode();
    if ((last == u't' || last == u'l')
        && (host == u"localhost" || host.endsWith(u".localhost") || host.endsWith(u".local")
            || host.endsWith(u".internal")))
        return std::nullopt;
    return PlainAddress{host, path};
}
