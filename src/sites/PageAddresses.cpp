#include "sites/PageAddresses.h"

#include "sites/PatternChars.h"
#include "sites/PlainAddress.h"
#include "sites/SiteLogic.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A number written with digits and dots, its fraction cut off; 0 when it is
// not one number (such as "1.2.3") or does not fit.
qint64 widthOf(QStringView number)
{
    const qsizetype dot = number.indexOf(u'.');
    const QStringView whole = dot < 0 ? number : number.left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : number.mid(dot + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return 0;
    const auto digitsOnly = [](QStringView v) {
        return std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!digitsOnly(whole) || !digitsOnly(fraction))
        return 0;
    if (whole.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = whole.toLongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

PageAddressBook::PageAddressBook(const QString &pageURL)
{
    if (const auto url = SiteLogic::parseURL(pageURL); url && !url->isRelative())
        m_page = url;
}

bool PageAddressBook::isPublic(const QString &address)
{
    // Most addresses of a page need no parse to be known public.
    return SiteLogic::plainPublicAddress(address) || publicURL(address).has_value();
}

std::optional<QUrl> PageAddressBook::publicURL(const QString &address)
{
    auto it = m_public.constFind(address);
    if (it == m_public.cend()) {
        // isPublicHTTPURL, keeping the parse it makes.
        std::optional<QUrl> url;
        if (!address.contains(u' '))
            url = SiteLogic::parseURL(address);
        if (url && !SiteLogic::isPublicParsedURL(address, *url))
            url.reset();
        it = m_public.insert(address, url);
    }
    return *it;
}

namespace {

// Whether a path has a "." or ".." segment, which resolving removes.
bool hasDotSegment(QStringView path)
{
    for (qsizetype at = path.indexOf(u'.'); at >= 0; at = path.indexOf(u'.', at + 1)) {
        if (at == 0 || path[at - 1] != u'/')
            continue;
        qsizetype end = at + 1;
        if (end < path.size() && path[end] == u'.')
            ++end;
        if (end == path.size() || path[end] == u'/')
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> PageAddressBook::networkPathAddress(const QString &text) const
{
    // A reference that names its host ("//host/path") takes only the page's
    // scheme. A plain public address whose path has nothing to encode, decode
    // or remove comes out of the parse and resolution as written.
    if (!m_page || !text.startsWith(u"//") || text.contains(u'?'))
        return std::nullopt;
    const QString scheme = m_page->scheme();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    QString candidate = scheme + u':' + text;
    const auto plain = SiteLogic::plainPublicAddress(candidate);
    if (!plain || hasDotSegment(plain->path))
        return std::nullopt;
    if (!std::all_of(plain->path.begin(), plain->path.end(), SiteLogic::isUnchangedPathChar))
        return std::nullopt;
    return candidate;
}

std::optional<QString> PageAddressBook::resolve(const QString &address)
{
    // Absolute text with nothing to trim is its own answer, cheaper to see than to look up.
    if (!address.isEmpty() && !address.front().isSpace() && !address.back().isSpace()
        && (address.startsWith(u"https://") || address.startsWith(u"http://")))
        return address;
    if (const auto it = m_resolved.constFind(address); it != m_resolved.cend())
        return *it;
    std::optional<QString> out;
    const QString text = address.trimmed();
    if (text.startsWith(u"http://"_s) || text.startsWith(u"https://"_s)) {
        out = text;
    } else if (const auto plain = networkPathAddress(text)) {
        out = *plain;
    } else if (!text.isEmpty() && m_page) {
        const QUrl reference(text, QUrl::TolerantMode);
        // A reference with a scheme of its own, such as an inline "data:" image,
        // keeps it when resolved, so only http and https can lead anywhere.
        const QString scheme = reference.scheme().toLower();
        const bool web = scheme.isEmpty() || scheme == u"http"_s || scheme == u"https"_s;
        if (reference.isValid() && web) {
            const QString resolved = m_page->resolved(reference).toString(QUrl::FullyEncoded);
            if (isPublic(resolved))
                out = resolved;
        }
    }
    m_resolved.insert(address, out);
    return out;
}

namespace {

// A match of the srcset pattern read in place.
struct SrcsetView
{
    QStringView address;
    QStringView number;
    QChar descriptor;
};

// Each match in text order, handed to visit as it is found.
template <typename Visit>
void forEachSrcsetView(QStringView srcset, Visit visit)
{
    using PatternChars::isBlank;
    const qsizetype size = srcset.size();
    qsizetype i = 0;
    while (true) {
        while (i < size && isBlank(srcset.at(i)))
            ++i;
        if (i >= size)
            return;
        const qsizetype start = i;
        while (i < size && !isBlank(srcset.at(i)))
            ++i;
        SrcsetView m{srcset.sliced(start, i - start), {}, {}};
        // The descriptor counts only when blanks, digits or dots and a "w" or "x" follow.
        qsizetype j = i;
        while (j < size && isBlank(srcset.at(j)))
            ++j;
        const qsizetype numberStart = j;
        if (j > i) {
            while (j < size) {
                const qsizetype digit = srcset.at(j) == u'.' ? 1 : PatternChars::digitLengthAt(srcset, j);
                if (digit == 0)
                    break;
                j += digit;
            }
        }
        if (j > numberStart && j < size && (srcset.at(j) == u'w' || srcset.at(j) == u'x')) {
            m.number = srcset.sliced(numberStart, j - numberStart);
            m.descriptor = srcset.at(j);
            i = j + 1;
        }
        visit(m);
    }
}

} // namespace

QList<SrcsetMatch> srcsetMatches(QStringView srcset)
{
    QList<SrcsetMatch> out;
    forEachSrcsetView(srcset, [&out](const SrcsetView &m) {
        out.append(SrcsetMatch{m.address.toString(), m.number.toString(), m.descriptor});
    });
    return out;
}

QList<SiteLogic::SrcsetEntry> PageAddressBook::parseSrcset(QStringView srcset)
{
    QList<SiteLogic::SrcsetEntry> out;
    // Most lists name a few sizes.
    out.reserve(4);
    forEachSrcsetView(srcset, [&](const SrcsetView &m) {
        // Without a blank after it, the comma between entries starts the next match.
        QStringView address = m.address;
        while (address.startsWith(u','))
            address = address.mid(1);
        while (address.endsWith(u','))
            address.chop(1);
        if (auto url = resolve(address.toString()))
            out.append(SiteLogic::SrcsetEntry{std::move(*url), m.descriptor == u'w' ? widthOf(m.number) : 0});
    });
    return out;
}

QList<SiteLogic::SrcsetEntry> SiteLogic::parseSrcset(const QString &srcset, const QString &base)
{
    return PageAddressBook(base).parseSrcset(srcset);
}

std::optional<QString> SiteLogic::resolve(const QString &address, const QString &base)
{
    return PageAddressBook(base).resolve(address);
}
