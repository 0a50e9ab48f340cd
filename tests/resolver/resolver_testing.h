/*
 * Lets fixtures derived from one base run whole resolutions against a loopback server instead of
 * the real sites. A test registers its routes, calls resolve or failure, then reads back which
 * requests arrived. The server is static and so shared by the tests of a suite, which is why SetUp
 * resets it before each one.
 */
#pragma once

// Shared set-up of the resolver tests: one local server per test program,
// reached under the sites' real host names, and routes cleared per test.
#include "resolver/Resolver.h"
#include "sites/ExtractFailure.h"

#include "support/FixtureServer.h"
#include "support/PrintValues.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

class ResolverServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<FixtureServer>();
        server->mapHostsToLoopback();
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { server->reset(); }

    static void page(const QString &host, const QString &path, const QString &fixture, int status = 200)
    {
        server->routeFixture(host, path, u"parsers/"_s + fixture, status);
    }
    static void text(const QString &host, const QString &path, const QByteArray &body, int status = 200)
    {
        server->routeText(host, path, body, status);
    }
    // With no path given, requests to the host on any path are counted.
    static qsizetype hits(const QString &host, const QString &path = {})
    {
        return server->requestsTo(host, path).size();
    }

    static QList<ResolvedDownload> resolve(const QString &url, DownloadIntent intent,
                                           const std::optional<QString> &hint = std::nullopt,
                                           const CookieHeaderProvider &cookies = {})
    {
        return Resolver(CookieBrowser::none, cookies).resolve(url, hint, intent);
    }

    // The failure text of a resolution that must fail.
    static QString failure(const QString &url, DownloadIntent intent, const CookieHeaderProvider &cookies = {})
    {
        try {
            resolve(url, intent, std::nullopt, cookies);
        } catch (const ExtractFailure &f) {
            return f.message();
        }
        // No failure gives this marker text, so a comparison with the expected message fails
        // visibly; exceptions of other types pass through to the test.
        return u"(no failure)"_s;
    }

    static inline std::unique_ptr<FixtureServer> server;
};
