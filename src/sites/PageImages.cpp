#include "sites/PageImages.h"

#include "sites/ChooseItems.h"
#include "sites/ImageRules.h"
#include "sites/ImageUpgrade.h"
#include "sites/JSONRead.h"
#include "sites/LinkRules.h"
#include "sites/PageHelpers.h"
#include "sites/PlainAddress.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"
#include "sites/StyleImages.h"
#include "sites/TagAttributes.h"
#include "sites/TagScan.h"
#include "sites/TextScan.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxStoredCandidates = 6;
constexpr qsizetype maxAltLength = 120;

// Read in this order; "src" last, as it often holds only a placeholder.
const QString lazyAttributes[] = {
    u"data-src"_s,        u"data-original"_s,  u"data-lazy-src"_s, u"data-full"_s,
    u"data-large-file"_s, u"data-orig-file"_s, u"src"_s,
};

// The images of one page while it is collected: one record per key (the last
// usable address), in the order first met.
class ImageTable
{
public:
    ImageTable(qint64 minSide, PageAddressBook &addresses, PatternScope &patterns)
        : m_minSide(minSide),
          m_addresses(addresses),
          m_patterns(patterns)
    { }

    // The alternative text is copied only into a new record.
    void add(const QString &url, const QStringList &extras, qint64 width, QStringView alt)
    {
        if (width > 0 && width < m_minSide)
            return;
        // Empty exactly when the address is not public.
        const QStringList &upgrades = upgraded(url);
        if (upgrades.isEmpty())
            return;
        // SiteLogic::unique(usable extras + upgrades), built in place.
        QStringList usable;
        usable.reserve(extras.size() + upgrades.size());
        const auto keep = [&usable](const QString &a) {
            if (!a.isEmpty() && !usable.contains(a))
                usable.append(a);
        };
        for (const QString &a : extras) {
            // The upgrades hold the address itself, public already.
            if (a == url || m_addresses.isPublic(a))
                keep(a);
        }
        for (const QString &a : upgrades)
            keep(a);
        if (usable.isEmpty())
            usable = QStringList{url};

        // One look-up for the key: a stored index is its record's position plus one.
        qsizetype &slot = m_index[usable.last()];
        if (slot == 0) {
            slot = m_records.size() + 1;
            PageImage image{usable.first(), {}, width, SiteLogic::leftGraphemes(alt.toString(), maxAltLength)};
            image.candidates = usable.size() > maxStoredCandidates ? usable.first(maxStoredCandidates)
                                                                   : std::move(usable);
            m_records.append(std::move(image));
            return;
        }
        PageImage &stored = m_records[slot - 1];
        if (width > stored.width) {
            // A wider sighting brings its own addresses; the first alternative text stays.
            stored.url = usable.first();
            stored.candidates = std::move(usable);
            stored.width = width;
        }
    }

    QList<PageImage> widestFirst() const
    {
        QList<PageImage> out = m_records;
        std::stable_sort(out.begin(), out.end(),
                         [](const PageImage &a, const PageImage &b) { return a.width > b.width; });
        return out;
    }

private:
    // Upgraded addresses are public already.
    const QStringList &upgraded(const QString &url)
    {
        auto it = m_upgraded.constFind(url);
        if (it == m_upgraded.cend()) {
            if (const auto plain = SiteLogic::plainPublicAddress(url)) {
                // No parse at all when the text alone shows it public and its answer.
                // The host and path are read in place: the rules' tests only look at them.
                const QString host = QString::fromRawData(plain->host.data(), plain->host.size());
                const QString path = QString::fromRawData(plain->path.data(), plain->path.size());
                if (auto alone = ImageRules::upgradePlain(url, host, path))
                    return *m_upgraded.insert(url, std::move(*alone));
            }
            // The address book parses each address once for its public test; the rules read that parse.
            const auto parsed = m_addresses.publicURL(url);
            it = m_upgraded.insert(url, parsed ? ImageRules::upgradePublic(url, *parsed, m_patterns) : QStringList());
        }
        return *it;
    }

    qint64 m_minSide;
    PageAddressBook &m_addresses;
    PatternScope &m_patterns;
    QList<PageImage> m_records;
    QHash<QString, qsizetype> m_index;
    QHash<QString, QStringList> m_upgraded;
};

// One page being collected: its tags found in one walk, the image rules'
// patterns compiled once for the page rather than once per image, and every
// address text worked out once.
class Collection
{
public:
    Collection(const QString &html, const QString &pageURL, qint64 minSide)
        : m_html(html),
          m_page(html),
          m_addresses(pageURL),
          m_table(minSide, m_addresses, m_patterns)
    { }

    QList<PageImage> run()
    {
        TagScan scan;
        scan.addTag(u"img"_s);
        scan.addTag(u"source"_s);
        scan.addQuotedValue(u"a"_s, u"href"_s);
        const QList<QList<TagScan::Match>> tags = scan.views(m_html);
        addImageTags(tags[0]);
        addPictureSources(tags[1]);
        addSharingImage();
        addStyleImages();
        addImageLinks(tags[2]);
        return m_table.widestFirst();
    }

private:
    void addImageTags(const QList<TagScan::Match> &tags)
    {
        for (const TagScan::Match &m : tags) {
            const TagAttributes attributes(m.whole);
            QStringList candidates;
            qint64 width = 0;
            if (const auto srcset = attributes.view(u"srcset")) {
                QList<SiteLogic::SrcsetEntry> entries = m_addresses.parseSrcset(*srcset);
                candidates.reserve(entries.size() + 1);
                for (SiteLogic::SrcsetEntry &e : entries) {
                    candidates.append(std::move(e.url));
                    width = std::max(width, e.width);
                }
            }
            for (const QString &name : lazyAttributes) {
                if (const auto value = attributes.view(name)) {
                    if (const auto address = m_addresses.resolve(value->toString()))
                        candidates.append(*address);
                }
            }
            if (const auto stated = attributes.view(u"width"))
                width = std::max(width, SiteParsers::intFromText(*stated));
            if (!candidates.isEmpty())
                m_table.add(candidates.first(), candidates, width, attributes.view(u"alt").value_or(QStringView()));
        }
    }

    void addPictureSources(const QList<TagScan::Match> &tags)
    {
        for (const TagScan::Match &m : tags) {
            const auto srcset = TagAttributes(m.whole).view(u"srcset");
            if (!srcset)
                continue;
            const QList<SiteLogic::SrcsetEntry> entries = m_addresses.parseSrcset(*srcset);
            if (entries.isEmpty())
                continue;
            const SiteLogic::SrcsetEntry *chosen = &entries.first();
            QStringList addresses;
            for (const SiteLogic::SrcsetEntry &e : entries) {
                addresses.append(e.url);
                if (e.width > chosen->width)
                    chosen = &e;
            }
            m_table.add(chosen->url, addresses, chosen->width, QString());
        }
    }

    void addSharingImage()
    {
        if (const auto og = SiteParsers::metaContent(m_page, u"og:image"_s)) {
            if (const auto address = m_addresses.resolve(*og))
                m_table.add(*address, {*address}, 0, u"og:image"_s);
        }
    }

    // Only absolute style-sheet addresses: a relative one is relative to its style sheet.
    void addStyleImages()
    {
        for (const QString &address : styleImageAddresses(m_page))
            m_table.add(address, {address}, 0, QString());
    }

    void addImageLinks(const QList<TagScan::Match> &links)
    {
        // Navigation links repeat across a page; each is judged once.
        QHash<QString, std::optional<QString>> images;
        for (const TagScan::Match &m : links) {
            const QString written = m.value.toString();
            auto it = images.constFind(written);
            if (it == images.cend()) {
                auto address = m_addresses.resolve(written);
                if (address && !SiteLogic::looksLikeImageURL(*address))
                    address.reset();
                it = images.insert(written, address);
            }
            if (*it)
                m_table.add(**it, {**it}, 0, QString());
        }
    }

    const QString &m_html;
    // The scan the meta and style readers share, so the page's text is checked once.
    const TextScan m_page;
    PatternScope m_patterns;
    PageAddressBook m_addresses;
    ImageTable m_table;
};

} // namespace

QList<PageImage> SiteLogic::collectPageImages(const QString &html, const QString &pageURL, qint64 minSide)
{
    return Collection(html, pageURL, minSide).run();
}

QStringList SiteLogic::largestVariant(const QString &html, const QString &address, const QString &pageURL)
{
    const QList<PageImage> images = collectPageImages(html, pageURL, 0);
    const QStringList upgraded = upgradeImageURL(address);
    for (const PageImage &image : images) {
        if (image.url == address || image.candidates.contains(address))
            return unique(image.candidates + upgraded);
    }
    if (tokens(address).isEmpty())
        return upgraded;
    QList<MediaItem> items;
    for (const PageImage &image : images)
        items.append(MediaItem{MediaKind::image, image.candidates, std::nullopt, std::nullopt});
    // Images with equal candidates score alike, so the first of them is the one bestMatch chose.
    if (const auto best = bestMatch(items, address))
        return unique(best->urls + upgraded);
    return upgraded;
}
