#pragma once

#include <QStringView>

#include <optional>

namespace SiteLogic {

// The host and path of an address written in the plainest shape, read
// straight from its text, for pages that name thousands of addresses: the
// platform parse of such a text keeps the host and path exactly as written,
// and the public test passes it.
struct PlainAddress
{
    QStringView host; // lowercase already
    QStringView path; // nothing to decode
};

// The shape: "http://" or "https://"; a host of well-formed labels of
// lower-case letters, digits and "-" that no reading takes for a number; no
// port or user; then only characters that are never encoded or decoded (no
// "%", "#", blanks or non-ASCII). None for every other text, which then takes
// the ordinary road; none for a host the public test refuses.
std::optional<PlainAddress> plainPublicAddress(QStringView text);

// Letters, digits, "-", ".", "_", "~" and "/": characters an address's path
// keeps as written through every parse, decode and encode.
inline bool isUnchangedPathChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'
        || c == u'_' || c == u'~' || c == u'/';
}

} // namespace SiteLogic
