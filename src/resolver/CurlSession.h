#pragma once

#include "resolver/ResolvedDownload.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>

#include <curl/curl.h>

#include <functional>
#include <optional>
#include <stdexcept>

// The rules every libcurl transfer of the system follows: http and https
// only, no proxy, no cookie engine, nothing written to disk, redirects
// followed one hop at a time so each target passes the public-address test,
// and no connection to an address that is private or local. Used by the page
// fetcher, the Vimeo reader, direct downloads and the tool installer.
namespace CurlSession {

// A transport failure with libcurl's own text.
class CurlError : public std::runtime_error
{
public:
    CurlError(CURLcode code, const std::string &text) : std::runtime_error(text), m_code(code) { }
    CURLcode code() const noexcept { return m_code; }

private:
    CURLcode m_code;
};

struct Request
{
    QString url;
    // Sent as given; libcurl adds only Host, Accept and Accept-Encoding. Cookie
    // and Authorization go only to https hops of the first host.
    HeaderMap headers;
    int noDataSeconds = 25; // fail after this long below 1 byte per second
    int totalSeconds = 40;  // for the whole fetch, redirects included
    int maxRedirects = 16;
    // False: a redirect ends the fetch, its target (public or not) in Result::location.
    bool followRedirects = true;
    // Called once before the first body bytes of the final answer, with its
    // announced length or -1.
    std::function<void(qint64 expected)> onBodyStart;
    // Receives the body of the final answer; false stops the transfer without failing it.
    std::function<bool(QByteArrayView chunk)> onData;
    // Called while data moves (bytes so far, expected total or -1); false aborts the transfer.
    std::function<bool(qint64 received, qint64 expected)> onProgress;
};

struct Result
{
    long status = 0;           // 0 when the answer was not HTTP
    QString finalURL;          // after redirects
    bool aborted = false;      // onProgress asked to stop
    HeaderMap responseHeaders; // of the final answer, names lowercased
    QString location;          // the redirect not followed, when followRedirects is false
};

// Runs one GET on the calling thread until it ends. Throws ExtractFailure with
// the blocked-address text when a target is not public or a connection would
// reach a private or local address, CurlError on a transport failure.
Result perform(const Request &request);

// Where a connection to host:port may go: the first address the name
// resolves to that is public, with the port (a test's loopback fixture when
// the test overrides map the port or name there). None when there is none.
// Blocks while the name is looked up. `refused`, when given, is set when the
// name resolved but only to addresses that are not public.
struct Endpoint
{
    QString address; // numeric, IPv6 without brackets
    quint16 port = 0;
};
std::optional<Endpoint> publicEndpoint(const QString &host, quint16 port, bool *refused = nullptr);

// The one process-wide libcurl set-up, made once.
void ensureGlobalInit();

// Overrides for tests only, never reachable from outside input: a CA file to
// trust, libcurl connect-to and resolve entries, and the loopback ports that a
// mapped connection may reach. curlArguments go to the curl program.
struct TestOverrides
{
    QString caFile;
    QStringList connectTo;
    QStringList resolve;
    QSet<quint16> loopbackPorts;
    QStringList curlArguments;
};
void setTestOverrides(const std::optional<TestOverrides> &overrides);
std::optional<TestOverrides> testOverrides();

} // namespace CurlSession
