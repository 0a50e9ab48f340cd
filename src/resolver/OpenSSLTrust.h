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
// from them, parsed at the transfer's first TLS connection. Keep the returned
// value alive while the handle runs. A file that cannot be read or holds no
// certificate fails that connection as libcurl would (CURLE_SSL_CACERT_BADFILE).
// Null, with the handle untouched, when libcurl's TLS library is not OpenSSL.
std::shared_ptr<void> apply(CURL *handle, const QByteArray &caFile, const QByteArray &caPath);

} // namespace OpenSSLTrust
