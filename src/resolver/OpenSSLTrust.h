#pragma once

#include <QByteArray>

#include <curl/curl.h>

#include <memory>

// The certificates a TLS transfer trusts, parsed once per file content and
// shared by every connection, where libcurl would parse the whole CA bundle
// again for each one (its own cache stays off while a CA folder is set).
namespace OpenSSLTrust {

// Makes `handle` verify its servers against the certificates in caFile plus
// the hashed folder caPath (when not empty), exactly what libcurl would load
// from them. Keep the returned value alive while the handle runs. Null, with
// the handle untouched, when libcurl's TLS library is not OpenSSL or the file
// cannot be read or holds no certificate: libcurl then loads the files itself
// and reports their faults as before.
std::shared_ptr<void> apply(CURL *handle, const QByteArray &caFile, const QByteArray &caPath);

} // namespace OpenSSLTrust
