#pragma once

#include <QString>

// The proxy every yt-dlp run of the application goes through, so that
// yt-dlp, which looks names up and follows redirects itself, never reaches
// this machine or its network: it listens on loopback, resolves each target
// itself, applies the public-address test to the name and to every address,
// and connects only to the checked address. It takes CONNECT tunnels (https)
// and absolute-address HTTP requests (plain http, one request per
// connection, without any login header). It serves only this process: a
// connection from another account, or without this process's secret, gets
// 407 and nothing else. Started on first use, it serves on threads of its own
// for the life of the process.
namespace YtDlpProxy {

// "http://vandrel:<secret>@127.0.0.1:<port>"; empty when the proxy could not
// start. It holds the secret: hand it to children only where no other account
// can read it (their environment, never their command line).
QString url();

// What the proxy answers when it refuses an address, and when a name does not
// resolve or the site cannot be reached (the reason phrases yt-dlp repeats).
inline constexpr const char *refusedReason = "Vandrel proxy refused the address";
inline constexpr const char *unreachableReason = "Vandrel proxy could not reach the site";

// At most this many connections are open at once; more are closed at once.
inline constexpr int maxConnections = 64;
// The whole request head must arrive within this time.
inline constexpr int headWaitMs = 10'000;
// A relay where nothing moves either way, or where one side has not taken
// waiting bytes, for this long is dropped.
inline constexpr int idleMs = 300'000;

} // namespace YtDlpProxy
