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

} // namespace SiteLogic
