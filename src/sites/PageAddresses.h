#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Addresses as a page writes them: srcset attributes and references relative
// to the page. Pure functions, any thread.
namespace SiteLogic {

// One entry of a srcset attribute; width 0 without a "w" descriptor.
struct SrcsetEntry
{
    QString url;
    qint64 width = 0;

    friend bool operator==(const SrcsetEntry &, const SrcsetEntry &) = default;
};

// The entries of a srcset attribute in written order, resolved against the
// page; entries that resolve to nothing are skipped.
QList<SrcsetEntry> parseSrcset(const QString &srcset, const QString &base);

// An address as written in a page made absolute against the page's address.
// Absolute http(s) text is taken as it stands; a resolved one must be public.
std::optional<QString> resolve(const QString &address, const QString &base);

} // namespace SiteLogic

// The same answers for the many addresses of one page, each text worked out
// once: a page names the same pictures again and again. Lives for one call on
// one thread.
class PageAddressBook
{
public:
    explicit PageAddressBook(const QString &pageURL);

    std::optional<QString> resolve(const QString &address);
    QList<SiteLogic::SrcsetEntry> parseSrcset(QStringView srcset);
    bool isPublic(const QString &address);
    // The parsed address when it is public, so that a caller need not parse it again.
    std::optional<QUrl> publicURL(const QString &address);

private:
    // The resolved address of a network-path reference when the text alone gives it.
    std::optional<QString> networkPathAddress(const QString &text) const;

    std::optional<QUrl> m_page; // none when the page's address is not absolute
    QHash<QString, std::optional<QString>> m_resolved;
    QHash<QString, std::optional<QUrl>> m_public;
};

// One match of the srcset pattern "\s*(\S+)(?:\s+([\d.]+)([wx]))?", found by
// a plain scan (a page has thousands of these): the address as written, and
// the number and descriptor letter when a descriptor follows.
struct SrcsetMatch
{
    QString address;
    QString number;
    QChar descriptor;

    friend bool operator==(const SrcsetMatch &, const SrcsetMatch &) = default;
};

// Every match in text order, as a global search would find them.
QList<SrcsetMatch> srcsetMatches(QStringView srcset);
