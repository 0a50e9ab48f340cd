// Which servers a TLS fetch accepts: those whose certificate the trusted
// certificates cover, whether the trust is the system's own or a CA file, and
// as the file reads at the time of the fetch.

#include "resolver/CurlSession.h"
#include "resolver/HTTP.h"

#include "support/FixtureServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString page = u"https://www.example.com/page"_s;

// Every name goes to `server`, trusting caFile (empty: libcurl's own defaults).
void reach(const FixtureServer &server, const QString &caFile)
{
    CurlSession::TestOverrides o;
    o.caFile = caFile;
    o.connectTo = {u":443:127.0.0.1:"_s + QString::number(server.httpsPort())};
    o.loopbackPorts = {server.httpsPort()};
    CurlSession::setTestOverrides(o);
}

// 0 when the page came, else libcurl's code.
int fetchCode(const QString &url = page)
{
    try {
        return HTTP::text(url, {}) == u"hello"_s ? 0 : -1;
    } catch (const CurlSession::CurlError &error) {
        return error.code();
    }
}

// The system bundle with one more certificate, the size of the real trust.
void writeBundle(const QString &path, const QString &extraCA)
{
    QFile system(u"/etc/ssl/certs/ca-certificates.crt"_s), extra(extraCA), out(path);
    ASSERT_TRUE(system.open(QIODevice::ReadOnly) && extra.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
    out.write(system.readAll() + '\n' + extra.readAll());
}

class TlsTrustTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(u"/etc/ssl/certs/ca-certificates.crt"_s));
        served.routeText(u"*"_s, u"/page"_s, "hello");
    }
    void TearDown() override { CurlSession::setTestOverrides(std::nullopt); }

    FixtureServer served;
    FixtureServer other; // its own self-signed certificate
    QTemporaryDir dir;
};

TEST_F(TlsTrustTest, ServerOutsideTheTrustIsRefused)
{
    const QString bundle = dir.filePath(u"bundle.pem"_s);
    writeBundle(bundle, other.caFile());
    const struct
    {
        const char *trust;
        QString caFile;
        QString url;
    } cases[] = {{"the system's own certificates", QString(), page},
                 {"another server's certificate", other.caFile(), page},
                 {"the system bundle plus another server's certificate", bundle, page},
                 // two labels under a "*." name: the certificate does not name it
                 {"the server's own certificate, for a name it does not hold", served.caFile(),
                  u"https://a.b.example.com/page"_s}};
    for (const auto &c : cases) {
        reach(served, c.caFile);
        EXPECT_EQ(fetchCode(c.url), CURLE_PEER_FAILED_VERIFICATION) << c.trust;
        EXPECT_TRUE(served.requests().isEmpty()) << c.trust;
    }
}

TEST_F(TlsTrustTest, LargeTrustServesEveryConnection)
{
    const QString bundle = dir.filePath(u"bundle.pem"_s);
    writeBundle(bundle, served.caFile());
    reach(served, bundle);
    std::atomic<int> good = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&good] {
            for (int n = 0; n < 3; ++n)
                good += fetchCode() == 0;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(good, 12);
}

// Every round is a new file content, so a new store whose certificates no
// connection has used yet, and eight connections verify against it at once
// (what the download queue does): nothing of the store may be written then.
TEST_F(TlsTrustTest, FreshTrustServesConnectionsStartedAtOnce)
{
    constexpr int rounds = 12, connections = 8;
    for (int round = 0; round < rounds; ++round) {
        const QString bundle = dir.filePath(u"round-%1.pem"_s.arg(round));
        if (round % 2)
            writeBundle(bundle, served.caFile());
        else
            ASSERT_TRUE(QFile::copy(served.caFile(), bundle));
        reach(served, bundle);
        std::atomic<int> good = 0;
        std::latch start(connections);
        std::vector<std::thread> threads;
        for (int i = 0; i < connections; ++i)
            threads.emplace_back([&] {
                start.arrive_and_wait();
                good += fetchCode() == 0;
            });
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(good, connections) << "round " << round;
    }
}

TEST_F(TlsTrustTest, ChangedCAFileIsReadAsItNowIs)
{
    const QString bundle = dir.filePath(u"bundle.pem"_s);
    reach(served, bundle);
    for (const auto &[ca, expected] :
         {std::pair{served.caFile(), 0}, std::pair{other.caFile(), int(CURLE_PEER_FAILED_VERIFICATION)},
          std::pair{served.caFile(), 0}}) {
        writeBundle(bundle, ca);
        EXPECT_EQ(fetchCode(), expected) << ca.toStdString();
    }
}

} // namespace
