#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// The request head a client sends the yt-dlp proxy: read within one deadline,
// cut into lines, and checked before anything is done for it.
namespace YtDlpProxyHead {

struct Head
{
    QByteArray method;
    QByteArray target;
    QList<QByteArray> fields; // header lines, without their line ends
    QByteArray rest;          // what came after the blank line
};

enum class Reading
{
    complete,
    tooLarge,
    malformed, // a bare CR, a folded line or a request line that is not three words
    ended,     // the client closed, failed or missed the deadline
};

// Reads one head from `fd` until `deadline`, for the whole head however the
// bytes trickle in.
Reading read(int fd, std::chrono::steady_clock::time_point deadline, Head &head);

// The value of the first field called `name` (compared without case), trimmed.
std::optional<QByteArray> field(const Head &head, const QByteArray &name);

// True when `authorization` (a Proxy-Authorization value) is "Basic" with
// exactly `credentials` ("name:secret"); the comparison takes the same time
// wherever the two differ.
bool authorized(const std::optional<QByteArray> &authorization, const QByteArray &credentials);

// The host (ASCII form, lower case) and port of a CONNECT target
// ("name:443", "[v6]:443").
std::optional<std::pair<QString, quint16>> tunnelTarget(const QByteArray &target);

// An absolute http address of a plain request; none for any other form.
std::optional<QUrl> plainTarget(const QByteArray &target);

// The host as it is looked up and named to the site: the ASCII form of an
// international name, lower case.
QString asciiHost(const QUrl &url);

// How many body bytes follow the head of a plain request: none when the head
// announces a body this proxy does not pass on (chunked, or a length that is
// not one number).
std::optional<qint64> bodyLength(const Head &head);

// The head of a plain request as the site gets it: origin-form target, "Host"
// from the checked address, no proxy, login or connection fields, one
// request per connection.
QByteArray originHead(const Head &head, const QUrl &url);

} // namespace YtDlpProxyHead
