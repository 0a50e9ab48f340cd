#pragma once

#include <QString>
#include <QStringList>

// The environment of the programs that fetch for the application (yt-dlp
// and the ffmpeg it or we start). Proxy settings the desktop set for itself
// ("no_proxy=localhost,…", "all_proxy", any "*_proxy" in any letter case)
// would send their connections around the address-checking proxy, so none
// is inherited.
namespace ToolEnvironment {

// This process's environment without any proxy setting, with `changes`
// ("NAME=value") put in.
QStringList withoutProxies(const QStringList &changes = {});

// The same, with every scheme yt-dlp and ffmpeg may fetch (http, https, ftp)
// sent to `proxy`, the address-checking proxy with its secret: the
// environment, unlike the command line, is readable by this account only.
QStringList throughProxy(const QString &proxy, const QStringList &changes = {});

// True for a variable name that some program reads as a proxy setting.
bool isProxySetting(const QString &name);

} // namespace ToolEnvironment
