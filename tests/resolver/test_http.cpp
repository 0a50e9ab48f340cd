/*
 * Runs the HTTP fetch functions against a loopback server and pins down what a caller may rely on:
 * which answers count as success, how redirects are followed, what is sent along and which
 * addresses are refused. A test registers routes, fetches through HTTP::get or HTTP::text, then
 * reads the recorded requests, since much of the contract shows only on the server's side. Refused
 * addresses and bad statuses arrive as ExtractFailure, whose text failureOf returns, while
 * transport trouble arrives as CurlError. The server is shared by the suite, so a test that
 * changes the host mapping must put it back.
 */
#include "resolver/CurlSession.h"
#include "resolver/HTTP.h"
#include "settings/Copy.h"
#include "sites/BrowserHeaders.h"
#include "sites/ExtractFailure.h"

#include "support/ConnectionCounter.h"
#include "support/FixtureServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class HttpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<FixtureServer>();
        // Entries have curl's host:port:address form. These three public-looking names lead to a
        // private IPv4 address, the IPv6 loopback and an IPv4 loopback written as IPv6, for the
        // test of names that resolve inward.
        server->mapHostsToLoopback({u"intranet.example.com:8443:10.1.2.3"_s, u"six.example.com:8443:[::1]"_s,
                                    u"mapped.example.com:8443:[::ffff:127.0.0.1]"_s});
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { server->reset(); }

    static std::unique_ptr<FixtureServer> server;
};

std::unique_ptr<FixtureServer> HttpTest::server;

// Turns the expected exception into its message, so that a test can compare text; a fetch that
// succeeds yields a marker matching no real message.
QString failureOf(const std::function<void()> &fetch)
{
    try {
        fetch();
    } catch (const ExtractFailure &failure) {
        return failure.message();
    }
    return u"(no failure)"_s;
}

TEST_F(HttpTest, RedirectsEndInTheFinalAddress)
{
    server->redirect(u"www.example.com"_s, u"/start"_s, u"https://cdn.example.com/moved?x=1"_s, 301);
    // The second hop gives a bare path, which must be resolved against cdn.example.com, the host
    // that sent it, and not against the host first asked.
    server->redirect(u"cdn.example.com"_s, u"/moved"_s, u"/final"_s, 307);
    server->routeText(u"cdn.example.com"_s, u"/final"_s, "done");
    const HTTP::Response r = HTTP::get(u"https://www.example.com/start"_s, {});
    EXPECT_EQ(r.body, "done");
    EXPECT_EQ(r.finalURL, u"https://cdn.example.com/final"_s);

    server->redirect(u"www.example.com"_s, u"/gone"_s, u"https://cdn.example.com/missing"_s);
    server->routeText(u"cdn.example.com"_s, u"/missing"_s, "nope", 404);
    // The status reported is that of the last hop, 404, not that of the redirect leading there.
    EXPECT_EQ(failureOf([] { HTTP::get(u"https://www.example.com/gone"_s, {}); }), u"HTTP 404"_s);
}

TEST_F(HttpTest, OnlyStatus200Counts)
{
    for (int status : {204, 206, 304, 403, 500}) {
        // HTTP allows no body with 204 and 304, so these two are served empty.
        server->routeText(u"www.example.com"_s, u"/s"_s, status == 204 || status == 304 ? "" : "body", status);
        EXPECT_EQ(failureOf([] { HTTP::text(u"https://www.example.com/s"_s, {}); }),
                  u"HTTP "_s + QString::number(status));
    }
}

TEST_F(HttpTest, BodyIsCutAtFiveMillionBytes)
{
    // One size exactly at the limit, one a single byte over and one far over: all give 5,000,000
    // bytes, and the longer bodies are shortened without a failure.
    for (qint64 size : {5'000'000LL, 5'000'001LL, 7'000'000LL}) {
        FixtureServer::Response big;
        big.size = size;
        big.ranges = false;
        server->route(u"media.example.com"_s, u"/big"_s, big);
        const HTTP::Response r = HTTP::get(u"https://media.example.com/big"_s, {});
        EXPECT_EQ(r.body.size(), HTTP::maxBodyBytes) << size;
        // The served body consists of this one letter, so the count shows that the kept part is
        // body data throughout.
        EXPECT_EQ(r.body.count('a'), HTTP::maxBodyBytes);
    }
    FixtureServer::Response small;
    small.size = 4'999'999;
    server->route(u"media.example.com"_s, u"/small"_s, small);
    EXPECT_EQ(HTTP::get(u"https://media.example.com/small"_s, {}).body.size(), 4'999'999);
}

TEST_F(HttpTest, UserAgentAddedOnlyWhenMissing)
{
    server->routeText(u"www.example.com"_s, u"/ua"_s, "ok");
    // The name is in lower case on purpose: the check for a given agent must ignore case, or a
    // second User-Agent line would be added.
    HTTP::get(u"https://www.example.com/ua"_s, {{u"user-agent"_s, u"Mine/1.0"_s}});
    HTTP::get(u"http://www.example.com/ua"_s, {{u"Accept"_s, u"text/html"_s}});
    const auto seen = server->requestsTo(u"www.example.com"_s, u"/ua"_s);
    ASSERT_EQ(seen.size(), 2);
    int agents = 0;
    // Counted line by line, because a lookup by name would not reveal a duplicate.
    for (const auto &[name, value] : seen[0].headers)
        agents += name.compare(u"User-Agent"_s, Qt::CaseInsensitive) == 0;
    EXPECT_EQ(agents, 1);
    EXPECT_EQ(seen[0].header(u"User-Agent"_s), u"Mine/1.0"_s);
    EXPECT_EQ(seen[1].header(u"User-Agent"_s), QString::fromLatin1(SiteLogic::userAgent));
    EXPECT_EQ(seen[1].header(u"Accept"_s), u"text/html"_s);
    EXPECT_EQ(seen[1].scheme, u"http"_s);
}

TEST_F(HttpTest, NoCookieIsKeptBetweenFetches)
{
    server->routeText(u"www.example.com"_s, u"/c"_s, "ok", 200, {{u"Set-Cookie"_s, u"sid=1; Path=/"_s}});
    HTTP::get(u"https://www.example.com/c"_s, {});
    HTTP::get(u"https://www.example.com/c"_s, {});
    HTTP::get(u"https://www.example.com/c"_s, {{u"Cookie"_s, u"given=2"_s}});
    const auto seen = server->requestsTo(u"www.example.com"_s);
    ASSERT_EQ(seen.size(), 3);
    // The first answer set sid=1, yet the second request carries no cookie: only what the caller
    // passes is sent.
    EXPECT_EQ(seen[1].header(u"Cookie"_s), std::nullopt);
    EXPECT_EQ(seen[2].header(u"Cookie"_s), u"given=2"_s);
}

TEST_F(HttpTest, GivenCookieStaysWithItsHost)
{
    server->redirect(u"www.example.com"_s, u"/a"_s, u"/b"_s);
    server->redirect(u"www.example.com"_s, u"/b"_s, u"https://other.example.net/c"_s);
    server->routeText(u"other.example.net"_s, u"/c"_s, "ok");
    HTTP::get(u"https://www.example.com/a"_s, {{u"Cookie"_s, u"sid=secret"_s}, {u"Referer"_s, u"https://r/"_s}});
    const auto seen = server->requests();
    ASSERT_EQ(seen.size(), 3);
    // The hop from /a to /b stays on the host and keeps the cookie. The hop to other.example.net
    // loses it, while Referer, which is no credential, goes along.
    EXPECT_EQ(seen[1].header(u"Cookie"_s), u"sid=secret"_s);
    EXPECT_EQ(seen[2].host, u"other.example.net"_s);
    EXPECT_EQ(seen[2].header(u"Cookie"_s), std::nullopt);
    EXPECT_EQ(seen[2].header(u"Referer"_s), u"https://r/"_s);
}

TEST_F(HttpTest, CredentialsNeverTravelInClear)
{
    const HeaderMap credentials{{u"Cookie"_s, u"sid=secret"_s}, {u"Authorization"_s, u"Bearer t"_s}};
    // A redirect from https to http on the same host drops them, and they do not come back.
    server->redirect(u"www.example.com"_s, u"/down"_s, u"http://www.example.com/plain"_s);
    server->redirect(u"www.example.com"_s, u"/plain"_s, u"https://www.example.com/up"_s);
    server->routeText(u"www.example.com"_s, u"/up"_s, "ok");
    HTTP::get(u"https://www.example.com/down"_s, credentials);
    // Nor does a plain-http first request carry them.
    HTTP::get(u"http://www.example.com/up"_s, credentials);
    const auto seen = server->requests();
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].header(u"Cookie"_s), u"sid=secret"_s);
    EXPECT_EQ(seen[0].header(u"Authorization"_s), u"Bearer t"_s);
    // Request 1 is the http hop, request 2 the https page after it and request 3 the separate http
    // fetch.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(seen[i].header(u"Cookie"_s), std::nullopt) << i;
        EXPECT_EQ(seen[i].header(u"Authorization"_s), std::nullopt) << i;
    }
}

TEST_F(HttpTest, ConcurrentFetches)
{
    server->routeText(u"www.example.com"_s, u"/page"_s, "same for everyone");
    // Eight threads add to this at once, hence the atomic; each correct text adds 1, and the sum
    // is read only after the joins.
    std::atomic<int> good = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(
            [&good] { good += HTTP::text(u"https://www.example.com/page"_s, {}) == u"same for everyone"_s; });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(good, 8);
}

TEST_F(HttpTest, TextRepairsInvalidUtf8)
{
    server->routeText(u"www.example.com"_s, u"/latin1"_s, "caf\xE9 cr\xE8me");
    // Each stray Latin-1 byte becomes one U+FFFD, and the ASCII after it survives. The valid
    // three-byte sequence further down decodes to a single character.
    EXPECT_EQ(HTTP::text(u"https://www.example.com/latin1"_s, {}), u"caf\uFFFD cr\uFFFDme"_s);
    server->routeText(u"www.example.com"_s, u"/utf8"_s, "\xE9\x9F\xB3 ok");
    EXPECT_EQ(HTTP::text(u"https://www.example.com/utf8"_s, {}), u"音 ok"_s);
}

TEST_F(HttpTest, BlockedAddressesMakeNoRequest)
{
    // Uses the server's real port, so that a fetch wrongly let through would be recorded and the
    // empty request list below proves something.
    const QString self = u"http://127.0.0.1:"_s + QString::number(server->httpPort()) + u"/x"_s;
    // Covers a scheme other than http and https, a space in the host, loopback, a private range, a
    // .local name and plain text.
    for (const QString &url : {u"ftp://www.example.com/file"_s, u"https://www.exa mple.com/"_s, self,
                               u"http://192.168.1.10/"_s, u"https://printer.local/"_s, u"not a link"_s}) {
        EXPECT_EQ(failureOf([&] { HTTP::get(url, {}); }), Copy::blockedURL) << url.toStdString();
    }
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(HttpTest, RedirectToPrivateAddressIsRefused)
{
    const QString inside = u"http://127.0.0.1:"_s + QString::number(server->httpPort()) + u"/secret"_s;
    server->redirect(u"www.example.com"_s, u"/hop"_s, inside);
    // Served for any host, so that following the redirect would succeed and be noticed rather than
    // end in an error.
    server->routeText(u"*"_s, u"/secret"_s, "secret");
    EXPECT_EQ(failureOf([] { HTTP::get(u"https://www.example.com/hop"_s, {}); }), Copy::blockedURL);
    EXPECT_TRUE(server->requestsTo(u"127.0.0.1"_s).isEmpty());
}

TEST_F(HttpTest, PublicNameResolvingToPrivateAddressIsRefused)
{
    // The names look public, so only the address they resolve to can give them away. The port must
    // be 8443, since the mapping holds per host and port.
    for (const QString &host : {u"intranet.example.com"_s, u"six.example.com"_s, u"mapped.example.com"_s}) {
        EXPECT_EQ(failureOf([&] { HTTP::get(u"https://"_s + host + u":8443/"_s, {}); }), Copy::blockedURL)
            << host.toStdString();
    }
}

TEST_F(HttpTest, EveryLiteralFormOfThisMachineIsRefusedAtConnectTime)
{
    // Names that pass the text test but resolve to this machine: nothing may connect.
    ConnectionCounter counter;
    const QString port = QString::number(counter.port());
    // Besides the plain loopback, unspecified and link-local forms, several wrap an IPv4 address
    // in IPv6: in 64:ff9b::7f00:1 and 2002:7f00:1::1 the groups 7f00:1 are the bytes 127, 0, 0, 1.
    const QStringList forms = {u"[::]"_s,  u"[::ffff:127.0.0.1]"_s, u"[::127.0.0.1]"_s,     u"127.0.0.1"_s,
                               u"[::1]"_s, u"[fe80::1]"_s,          u"[64:ff9b::7f00:1]"_s, u"[2002:7f00:1::1]"_s};
    QStringList resolve;
    for (int i = 0; i < forms.size(); ++i)
        resolve << u"form%1.example.com:%2:%3"_s.arg(i).arg(port, forms[i]);
    server->mapHostsToLoopback(resolve);
    for (int i = 0; i < forms.size(); ++i) {
        const QString url = u"http://form%1.example.com:%2/"_s.arg(i).arg(port);
        EXPECT_EQ(failureOf([&] { HTTP::get(url, {}); }), Copy::blockedURL) << forms[i].toStdString();
    }
    EXPECT_EQ(counter.connections(), 0);
    // Restores the suite's mapping, which tests running after this one need.
    server->mapHostsToLoopback({u"intranet.example.com:8443:10.1.2.3"_s, u"six.example.com:8443:[::1]"_s,
                                u"mapped.example.com:8443:[::ffff:127.0.0.1]"_s});
}

TEST_F(HttpTest, TransportFailuresPassThrough)
{
    FixtureServer::Response reset;
    reset.size = 100000;
    reset.resetAfter = 1000;
    server->route(u"www.example.com"_s, u"/reset"_s, reset);
    // A connection reset after 1,000 of 100,000 bytes must surface as an error, not as a shortened
    // body.
    EXPECT_THROW(HTTP::get(u"http://www.example.com/reset"_s, {}), CurlSession::CurlError);
}

TEST_F(HttpTest, StalledAnswerHitsTheNoDataLimit)
{
    FixtureServer::Response stall;
    stall.size = 10000;
    stall.stallAfter = 100;
    // Longer than the client's 25 seconds, so the client has to be the one that gives up.
    stall.stallSeconds = 60;
    server->route(u"www.example.com"_s, u"/stall"_s, stall);
    try {
        HTTP::get(u"https://www.example.com/stall"_s, {});
        FAIL() << "a stalled answer was accepted";
    } catch (const CurlSession::CurlError &error) {
        EXPECT_EQ(error.code(), CURLE_OPERATION_TIMEDOUT) << error.what();
        // curl uses the same code for several time limits, so the message is needed to tell which
        // one struck.
        EXPECT_NE(std::string(error.what()).find("25 seconds"), std::string::npos) << error.what();
    }
}

} // namespace
