#pragma once

#include <QString>

#include <optional>

// A JavaScript runtime yt-dlp may use for sites that need one.
namespace JSRuntime {

// The first of deno, node and bun found as an executable in /opt/homebrew/bin,
// /usr/local/bin, /usr/bin, ~/.deno/bin or ~/.local/bin (a runtime found in
// any folder beats the next name), as "name:path"; none when there is none.
std::optional<QString> argument();

// Whether the yt-dlp at this path takes "--js-runtimes" (releases before late
// 2025, such as Debian's, refuse the whole command line over it). Asked once
// per program file and remembered; any thread.
bool supported(const QString &ytDlpPath);

} // namespace JSRuntime
