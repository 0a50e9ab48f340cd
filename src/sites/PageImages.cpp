#include "sites/PageImages.h"

#include "sites/ChooseItems.h"
#include "sites/ImageRules.h"
#include "sites/ImageUpgrade.h"
#include "sites/JSONRead.h"
#include "sites/LinkRules.h"
#include "sites/PageHelpers.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr qsizetype maxStoredCandidates = 6;
constexpr qsizetype maxAltLength = 120;

QString leftGraphemes(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype i = 0; i < count; ++i) {
        if (finder.toNextBoundary() == -1)
            return text;
    }
    return text.left(finder.position());
}

// The attributes read from tags, each pattern compiled once per page.
enum class Attribute { srcset, dataSrc, dataOriginal, dataLazySrc, dataFull, dataLargeFile, dataOrigFile, src, width, alt };
constexpr int attributeCount = 10;
const QString attributeNames[attributeCount] = {
    u"srcset"_qs,          u"data-src"_qs,       u"data-original"_qs, u"data-lazy-src"_qs, u"data-full"_qs,
    u"data-large-file"_qs, u"data-orig-file"_qs, u"src"_qs,           u"width"_qs,         u"alt"_qs,
};

// Read in this order; "src" last, as it often holds only a placeholder.
const Attribute lazyAttributes[] = {
    Attribute::dataSrc,       Attribute::dataOriginal, Attribute::dataLazySrc, Attribute::dataFull,
    Attribute::dataLargeFile, Attribute::dataOrigFile, Attribute::src,
};

class AttributeReader
{
public:
    // A tag at a time: its case-folded text lets most names be ruled out
    // without running their pattern.
    void setTag(const QString &tag)
    {
        m_tag = tag;
        m_folded = tag.toCaseFolded();
    }

    std::optional<QString> value(Attribute a)
    {
        const QString &name = attributeNames[int(a)];
        const qsizetype at = m_folded.indexOf(name);
        if (at < 0)
            return std::nullopt;
        QRegularExpression &re = m_patterns[int(a)];
        if (re.pattern().isEmpty())
            re = QRegularExpression(u"(?:^|\\s)"_qs + name + u"\\s*=\\s*[\"']([^\"']*)[\"']"_qs,
                                    QRegularExpression::CaseInsensitiveOption
                                        | QRegularExpression::UseUnicodePropertiesOption);
        // No match can start before the blank in front of the name's first
        // occurrence, and "^" still means the start of the tag.
        const qsizetype from = m_folded.size() == m_tag.size() ? std::max<qsizetype>(at - 1, 0) : 0;
        const auto m = re.match(m_tag, from);
        if (!m.hasMatch())
            return std::nullopt;
        const QString v = m.captured(1);
        return v.isNull() ? u""_qs : v;
    }

private:
    QRegularExpression m_patterns[attributeCount];
    QString m_tag;
    QString m_folded;
};

// The images of one page while it is collected: one record per key (the last
// usable address), in the order first met.
class ImageTable
{
public:
    ImageTable(qint64 minSide, PageAddressBook &addresses, PatternScope &patterns)
        : m_minSide(minSide), m_addresses(addresses), m_patterns(patterns)
    {
    }

    void add(const QString &url, const QStringList &extras, qint64 width, const QString &alt)
    {
        if (!m_addresses.isPublic(url) || (width > 0 && width < m_minSide))
            return;
        QStringList usable;
        for (const QString &a : extras) {
            if (m_addresses.isPublic(a))
                usable.append(a);
        }
        usable = SiteLogic::unique(usable + upgraded(url));
        if (usable.isEmpty())
            usable = QStringList{url};

        const QString key = usable.last();
        const auto found = m_index.constFind(key);
        if (found == m_index.cend()) {
            m_index.insert(key, m_records.size());
            m_records.append(PageImage{usable.first(), usable.mid(0, maxStoredCandidates), width,
                                       leftGraphemes(alt, maxAltLength)});
            return;
        }
        PageImage &stored = m_records[*found];
        if (width > stored.width) {
            // A wider sighting brings its own addresses; the first alternative text stays.
            stored.url = usable.first();
            stored.candidates = usable;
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
        if (it == m_upgraded.cend())
            it = m_upgraded.insert(url, ImageRules::upgrade(url, m_patterns));
        return *it;
    }

    qint64 m_minSide;
    PageAddressBook &m_addresses;
    PatternScope &m_patterns;
    QList<PageImage> m_records;
    QHash<QString, qsizetype> m_index;
    QHash<QString, QStringList> m_upgraded;
};

// One page being collected. Every fixed pattern is compiled once for the
// page, not once per tag, and every address text is worked out once.
class Collection
{
public:
    Collection(const QString &html, const QString &pageURL, qint64 minSide)
        : m_html(html), m_addresses(pageURL), m_table(minSide, m_addresses, m_patterns)
    {
    }

    QList<PageImage> run()
    {
        addImageTags();
        addPictureSources();
        addSharingImage();
        addStyleImages();
        addImageLinks();
        return m_table.widestFirst();
    }

private:
    void addImageTags()
    {
        for (const QStringList &m : RE::all(u"<img\\b[^>]*>"_qs, m_html, RE::caseInsensitive)) {
            m_attributes.setTag(m[0]);
            QStringList candidates;
            qint64 width = 0;
            if (const auto srcset = m_attributes.value(Attribute::srcset)) {
                for (const SiteLogic::SrcsetEntry &e : m_addresses.parseSrcset(*srcset, m_patterns)) {
                    candidates.append(e.url);
                    width = std::max(width, e.width);
                }
            }
            for (const Attribute name : lazyAttributes) {
                if (const auto value = m_attributes.value(name)) {
                    if (const auto address = m_addresses.resolve(*value))
                        candidates.append(*address);
                }
            }
            if (const auto stated = m_attributes.value(Attribute::width))
                width = std::max(width, SiteParsers::intValue(QJsonValue(*stated)));
            if (!candidates.isEmpty())
                m_table.add(candidates.first(), candidates, width,
                            m_attributes.value(Attribute::alt).value_or(QString()));
        }
    }

    void addPictureSources()
    {
        for (const QStringList &m : RE::all(u"<source\\b[^>]*>"_qs, m_html, RE::caseInsensitive)) {
            m_attributes.setTag(m[0]);
            const auto srcset = m_attributes.value(Attribute::srcset);
            if (!srcset)
                continue;
            const QList<SiteLogic::SrcsetEntry> entries = m_addresses.parseSrcset(*srcset, m_patterns);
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
        if (const auto og = SiteParsers::metaContent(m_html, u"og:image"_qs)) {
            if (const auto address = m_addresses.resolve(*og))
                m_table.add(*address, {*address}, 0, u"og:image"_qs);
        }
    }

    // Only absolute style-sheet addresses: a relative one is relative to its style sheet.
    void addStyleImages()
    {
        for (const QStringList &m : RE::all(u"url\\(\\s*[\"']?(https?:[^)\"']+)[\"']?\\s*\\)"_qs, m_html))
            m_table.add(m[1], {m[1]}, 0, QString());
    }

    void addImageLinks()
    {
        // Navigation links repeat across a page; each is judged once.
        QHash<QString, std::optional<QString>> images;
        for (const QStringList &m : RE::all(u"<a\\b[^>]*href=[\"']([^\"']+)[\"']"_qs, m_html, RE::caseInsensitive)) {
            auto it = images.constFind(m[1]);
            if (it == images.cend()) {
                auto address = m_addresses.resolve(m[1]);
                if (address && !SiteLogic::looksLikeImageURL(*address))
                    address.reset();
                it = images.insert(m[1], address);
            }
            if (*it)
                m_table.add(**it, {**it}, 0, QString());
        }
    }

    const QString &m_html;
    PatternScope m_patterns;
    AttributeReader m_attributes;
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
