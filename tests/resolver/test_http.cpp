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

namespace {

class HttpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<FixtureServer>();
        server->mapHostsToLoopback({u"intranet.example.com:8443:10.1.2.3"_qs, u"six.example.com:8443:[::1]"_qs,
                                    u"mapped.example.com:8443:[::ffff:127.0.0.1]"_qs});
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { server->reset(); }

    static std::unique_ptr<FixtureServer> server;
};

std::unique_ptr<FixtureServer> HttpTest::server;

QString failureOf(const std::function<void()> &fetch)
{
    try {
        fetch();
    } catch (const ExtractFailure &failure) {
        return failure.message();
    }
    return u"(no failure)"_qs;
}

TEST_F(HttpTest, RedirectsEndInTheFinalAddress)
{
    server->redirect(u"www.example.com"_qs, u"/start"_qs, u"https://cdn.example.com/moved?x=1"_qs, 301);
    server->redirect(u"cdn.example.com"_qs, u"/moved"_qs, u"/final"_qs, 307);
    server->routeText(u"cdn.example.com"_qs, u"/final"_qs, "done");
    const HTTP::Response r = HTTP::get(u"https://www.example.com/start"_qs, {});
    EXPECT_EQ(r.body, "done");
    EXPECT_EQ(r.finalURL, u"https://cdn.example.com/final"_qs);

    server->redirect(u"www.example.com"_qs, u"/gone"_qs, u"https://cdn.example.com/missing"_qs);
    server->routeText(u"cdn.example.com"_qs, u"/missing"_qs, "nope", 404);
    EXPECT_EQ(failureOf([] { HTTP::get(u"https://www.example.com/gone"_qs, {}); }), u"HTTP 404"_qs);
}

TEST_F(HttpTest, OnlyStatus200Counts)
{
    for (int status : {204, 206, 304, 403, 500}) {
        server->routeText(u"www.example.com"_qs, u"/s"_qs, status == 204 || status == 304 ? "" : "body", status);
        EXPECT_EQ(failureOf([] { HTTP::text(u"https://www.example.com/s"_qs, {}); }),
                  u"HTTP "_qs + QString::number(status));
    }
}

TEST_F(HttpTest, BodyIsCutAtFiveMillionBytes)
{
    for (qint64 size : {5'000'000LL, 5'000'001LL, 7'000'000LL}) {
        FixtureServer::Response big;
        big.size = size;
        big.ranges = false;
        server->route(u"media.example.com"_qs, u"/big"_qs, big);
        const HTTP::Response r = HTTP::get(u"https://media.example.com/big"_qs, {});
        EXPECT_EQ(r.body.size(), HTTP::maxBodyBytes) << size;
        EXPECT_EQ(r.body.count('a'), HTTP::maxBodyBytes);
    }
    FixtureServer::Response small;
    small.size = 4'999'999;
    server->route(u"media.example.com"_qs, u"/small"_qs, small);
    EXPECT_EQ(HTTP::get(u"https://media.example.com/small"_qs, {}).body.size(), 4'999'999);
}

TEST_F(HttpTest, UserAgentAddedOnlyWhenMissing)
{
    server->routeText(u"www.example.com"_qs, u"/ua"_qs, "ok");
    HTTP::get(u"https://www.example.com/ua"_qs, {{u"user-agent"_qs, u"Mine/1.0"_qs}});
    HTTP::get(u"http://www.example.com/ua"_qs, {{u"Accept"_qs, u"text/html"_qs}});
    const auto seen = server->requestsTo(u"www.example.com"_qs, u"/ua"_qs);
    ASSERT_EQ(seen.size(), 2);
    int agents = 0;
    for (const auto &[name, value] : seen[0].headers)
        agents += name.compare(u"User-Agent"_qs, Qt::CaseInsensitive) == 0;
    EXPECT_EQ(agents, 1);
    EXPECT_EQ(seen[0].header(u"User-Agent"_qs), u"Mine/1.0"_qs);
    EXPECT_EQ(seen[1].header(u"User-Agent"_qs), QString::fromLatin1(SiteLogic::userAgent));
    EXPECT_EQ(seen[1].header(u"Accept"_qs), u"text/html"_qs);
    EXPECT_EQ(seen[1].scheme, u"http"_qs);
}

TEST_F(HttpTest, NoCookieIsKeptBetweenFetches)
{
    server->routeText(u"www.example.com"_qs, u"/c"_qs, "ok", 200, {{u"Set-Cookie"_qs, u"sid=1; Path=/"_qs}});
    HTTP::get(u"https://www.example.com/c"_qs, {});
    HTTP::get(u"https://www.example.com/c"_qs, {});
    HTTP::get(u"https://www.example.com/c"_qs, {{u"Cookie"_qs, u"given=2"_qs}});
    const auto seen = server->requestsTo(u"www.example.com"_qs);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[1].header(u"Cookie"_qs), std::nullopt);
    EXPECT_EQ(seen[2].header(u"Cookie"_qs), u"given=2"_qs);
}

TEST_F(HttpTest, GivenCookieStaysWithItsHost)
{
    server->redirect(u"www.example.com"_qs, u"/a"_qs, u"/b"_qs);
    server->redirect(u"www.example.com"_qs, u"/b"_qs, u"https://other.example.net/c"_qs);
    server->routeText(u"other.example.net"_qs, u"/c"_qs, "ok");
    HTTP::get(u"https://www.example.com/a"_qs, {{u"Cookie"_qs, u"sid=secret"_qs}, {u"Referer"_qs, u"https://r/"_qs}});
    const auto seen = server->requests();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[1].header(u"Cookie"_qs), u"sid=secret"_qs);
    EXPECT_EQ(seen[2].host, u"other.example.net"_qs);
    EXPECT_EQ(seen[2].header(u"Cookie"_qs), std::nullopt);
    EXPECT_EQ(seen[2].header(u"Referer"_qs), u"https://r/"_qs);
}

TEST_F(HttpTest, CredentialsNeverTravelInClear)
{
    const HeaderMap credentials{{u"Cookie"_qs, u"sid=secret"_qs}, {u"Authorization"_qs, u"Bearer t"_qs}};
    // A redirect from https to http on the same host drops them, and they do not come back.
    server->redirect(u"www.example.com"_qs, u"/down"_qs, u"http://www.example.com/plain"_qs);
    server->redirect(u"www.example.com"_qs, u"/plain"_qs, u"https://www.example.com/up"_qs);
    server->routeText(u"www.example.com"_qs, u"/up"_qs, "ok");
    HTTP::get(u"https://www.example.com/down"_qs, credentials);
    // Nor does a plain-http first request carry them.
    HTTP::get(u"http://www.example.com/up"_qs, credentials);
    const auto seen = server->requests();
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].header(u"Cookie"_qs), u"sid=secret"_qs);
    EXPECT_EQ(seen[0].header(u"Authorization"_qs), u"Bearer t"_qs);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(seen[i].header(u"Cookie"_qs), std::nullopt) << i;
        EXPECT_EQ(seen[i].header(u"Authorization"_qs), std::nullopt) << i;
    }
}

TEST_F(HttpTest, ConcurrentFetches)
{
    server->routeText(u"www.example.com"_qs, u"/page"_qs, "same for everyone");
    std::atomic<int> good = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&good] {
            good += HTTP::text(u"https://www.example.com/page"_qs, {}) == u"same for everyone"_qs;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(good, 8);
}

TEST_F(HttpTest, TextRepairsInvalidUtf8)
{
    server->routeText(u"www.example.com"_qs, u"/latin1"_qs, "caf\xE9 cr\xE8me");
    EXPECT_EQ(HTTP::text(u"https://www.example.com/latin1"_qs, {}), u"caf\uFFFD cr\uFFFDme"_qs);
    server->routeText(u"www.example.com"_qs, u"/utf8"_qs, "\xE9\x9F\xB3 ok");
    EXPECT_EQ(HTTP::text(u"https://www.example.com/utf8"_qs, {}), u"音 ok"_qs);
}

TEST_F(HttpTest, BlockedAddressesMakeNoRequest)
{
    const QString self = u"http://127.0.0.1:"_qs + QString::number(server->httpPort()) + u"/x"_qs;
    for (const QString &url : {u"ftp://www.example.com/file"_qs, u"https://www.exa mple.com/"_qs, self,
                               u"http://192.168.1.10/"_qs, u"https://printer.local/"_qs, u"not a link"_qs}) {
        EXPECT_EQ(failureOf([&] { HTTP::get(url, {}); }), Copy::blockedURL) << url.toStdString();
    }
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(HttpTest, RedirectToPrivateAddressIsRefused)
{
    const QString inside = u"http://127.0.0.1:"_qs + QString::number(server->httpPort()) + u"/secret"_qs;
    server->redirect(u"www.example.com"_qs, u"/hop"_qs, inside);
    server->routeText(u"*"_qs, u"/secret"_qs, "secret");
    EXPECT_EQ(failureOf([] { HTTP::get(u"https://www.example.com/hop"_qs, {}); }), Copy::blockedURL);
    EXPECT_TRUE(server->requestsTo(u"127.0.0.1"_qs).isEmpty());
}

TEST_F(HttpTest, PublicNameResolvingToPrivateAddressIsRefused)
{
    for (const QString &host : {u"intranet.example.com"_qs, u"six.example.com"_qs, u"mapped.example.com"_qs}) {
        EXPECT_EQ(failureOf([&] { HTTP::get(u"https://"_qs + host + u":8443/"_qs, {}); }), Copy::blockedURL)
            << host.toStdString();
    }
}

TEST_F(HttpTest, EveryLiteralFormOfThisMachineIsRefusedAtConnectTime)
{
    // Names that pass the text test but resolve to this machine: nothing may connect.
    ConnectionCounter counter;
    const QString port = QString::number(counter.port());
    const QStringList forms = {u"[::]"_qs, u"[::ffff:127.0.0.1]"_qs, u"[::127.0.0.1]"_qs, u"127.0.0.1"_qs,
                               u"[::1]"_qs, u"[fe80::1]"_qs, u"[64:ff9b::7f00:1]"_qs, u"[2002:7f00:1::1]"_qs};
    QStringList resolve;
    for (int i = 0; i < forms.size(); ++i)
        resolve << u"form%1.example.com:%2:%3"_qs.arg(i).arg(port, forms[i]);
    server->mapHostsToLoopback(resolve);
    for (int i = 0; i < forms.size(); ++i) {
        const QString url = u"http://form%1.example.com:%2/"_qs.arg(i).arg(port);
        EXPECT_EQ(failureOf([&] { HTTP::get(url, {}); }), Copy::blockedURL) << forms[i].toStdString();
    }
    EXPECT_EQ(counter.connections(), 0);
    server->mapHostsToLoopback({u"intranet.example.com:8443:10.1.2.3"_qs, u"six.example.com:8443:[::1]"_qs,
                                u"mapped.example.com:8443:[::ffff:127.0.0.1]"_qs});
}

TEST_F(HttpTest, TransportFailuresPassThrough)
{
    FixtureServer::Response reset;
    reset.size = 100000;
    reset.resetAfter = 1000;
    server->route(u"www.example.com"_qs, u"/reset"_qs, reset);
    EXPECT_THROW(HTTP::get(u"http://www.example.com/reset"_qs, {}), CurlSession::CurlError);
}

TEST_F(HttpTest, StalledAnswerHitsTheNoDataLimit)
{
    FixtureServer::Response stall;
    stall.size = 10000;
    stall.stallAfter = 100;
    stall.stallSeconds = 60;
    server->route(u"www.example.com"_qs, u"/stall"_qs, stall);
    try {
        HTTP::get(u"https://www.example.com/stall"_qs, {});
        FAIL() << "a stalled answer was accepted";
    } catch (const CurlSession::CurlError &error) {
        EXPECT_EQ(error.code(), CURLE_OPERATION_TIMEDOUT) << error.what();
        EXPECT_NE(std::string(error.what()).find("25 seconds"), std::string::npos) << error.what();
    }
}

} // namespace
