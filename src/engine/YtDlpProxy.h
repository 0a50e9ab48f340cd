#pragma once

#include <QString>

// The proxy every yt-dlp run of the application goes through ("--proxy"),
// so that yt-dlp, which looks names up and follows redirects itself, never
// reaches this machine or its network: it listens on loopback, resolves each
// target itself, applies the public-address test to the name and to every
// address, and connects only to the checked address. It takes CONNECT
// tunnels (https) and absolute-address HTTP requests (plain http, one
// request per connection, without any login header). Started on first use,
// it serves on threads of its own for the life of the process.
namespace YtDlpProxy {

// "http://127.0.0.1:<port>"; empty when the proxy could not start.
QString url();

} // namespace YtDlpProxy
