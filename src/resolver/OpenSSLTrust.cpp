#include "resolver/OpenSSLTrust.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <map>
#include <utility>

namespace OpenSSLTrust {

namespace {

using Store = std::shared_ptr<X509_STORE>;

Store adopt(X509_STORE *store) { return Store(store, X509_STORE_free); }

// The store libcurl itself builds from these files: every certificate and
// revocation list of the PEM file, the folder as a by-hash lookup, trusted
// certificates preferred and any of them accepted as an anchor.
Store build(const QByteArray &contents, const QByteArray &caPath)
{
    Store store = adopt(X509_STORE_new());
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(contents.constData(), int(contents.size())), BIO_free);
    if (!store || !in)
        return nullptr;
    STACK_OF(X509_INFO) *items = PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr);
    if (!items)
        return nullptr;
    int loaded = 0;
    for (int i = 0; i < sk_X509_INFO_num(items); ++i) {
        const X509_INFO *item = sk_X509_INFO_value(items, i);
        // OpenSSL fills a certificate's decoded extensions in at its first
        // use, which would then be a write by whichever connection verifies
        // first while others read them; filled here, before any connection
        // sees the store, every later use only reads.
        if (item->x509)
            X509_check_purpose(item->x509, -1, 0);
        if (item->x509 && X509_STORE_add_cert(store.get(), item->x509))
            ++loaded;
        if (item->crl && X509_STORE_add_crl(store.get(), item->crl))
            ++loaded;
    }
    sk_X509_INFO_pop_free(items, X509_INFO_free);
    if (loaded == 0)
        return nullptr;
    if (!caPath.isEmpty() && !X509_STORE_load_path(store.get(), caPath.constData()))
        return nullptr;
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

struct Cached
{
    QByteArray contents;
    Store store;
};

// The file is read on every use, so a changed bundle is trusted as it now
// reads; only an unchanged one is shared.
Store storeFor(const QByteArray &caFile, const QByteArray &caPath)
{
    static QMutex lock;
    static std::map<std::pair<QByteArray, QByteArray>, Cached> cache;

    QFile file(QString::fromLocal8Bit(caFile));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray contents = file.readAll();
    const auto key = std::make_pair(caFile, caPath);
    QMutexLocker locker(&lock);
    if (const auto it = cache.find(key); it != cache.end() && it->second.contents == contents)
        return it->second.store;
    Store store = build(contents, caPath);
    ERR_clear_error(); // what parsing left must not read as a later transfer's fault
    if (!store)
        return nullptr;
    if (cache.size() >= 8) // tests make many one-off CA files; the system bundle is one
        cache.clear();
    cache[key] = Cached{contents, store};
    return store;
}

// What one transfer trusts; the store is looked up at its first TLS
// connection, so a plain-HTTP transfer never parses a bundle.
struct Trust
{
    QByteArray caFile;
    QByteArray caPath;
    Store store;
};

CURLcode useStore(CURL *, void *sslContext, void *data)
{
    auto *trust = static_cast<Trust *>(data);
    if (!trust->store)
        trust->store = storeFor(trust->caFile, trust->caPath);
    // The fault libcurl gives for a CA file it cannot use.
    if (!trust->store)
        return CURLE_SSL_CACERT_BADFILE;
    // The context takes its own reference.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(sslContext), trust->store.get());
    return CURLE_OK;
}

} // namespace

std::shared_ptr<void> apply(CURL *handle, const QByteArray &caFile, const QByteArray &caPath)
{
    if (caFile.isEmpty())
        return nullptr;
    if (curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, useStore) != CURLE_OK)
        return nullptr;
    auto trust = std::make_shared<Trust>(Trust{caFile, caPath, nullptr});
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, trust.get());
    // libcurl loads nothing itself; the callback hands the connection the store.
    curl_easy_setopt(handle, CURLOPT_CAINFO, static_cast<const char *>(nullptr));
    curl_easy_setopt(handle, CURLOPT_CAPATH, static_cast<const char *>(nullptr));
    return trust;
}

} // namespace OpenSSLTrust
