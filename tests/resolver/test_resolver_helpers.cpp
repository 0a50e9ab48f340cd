// The resolver's pure building blocks and the Vimeo reader's parsing, without a server.
#include "resolver/CurlSession.h"
#include "resolver/ResolvedDownload.h"
#include "resolver/Resolver.h"
#include "resolver/VimeoPlayer.h"
#include "sites/BrowserHeaders.h"
#include "sites/FileNames.h"
#include "sites/ImageUpgrade.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString UA = QString::fromLatin1(SiteLogic::userAgent);

// Builds a media item with its last field unset, so the tables below need to spell out only kind,
// addresses and title.
MediaItem item(MediaKind kind, const QStringList &urls, std::optional<QString> title = std::nullopt)
{
    return MediaItem{kind, urls, std::move(title), std::nullopt};
}

TEST(ResolvedDownloadValue, EqualityIsFieldByField)
{
    // The values follow the order of the members: yt-dlp address unset, file name hint "f", yt-dlp
    // not preferred.
    const ResolvedDownload a(u"t"_s, Site::x, MediaKind::image, {u"https://a/1"_s, u"https://a/2"_s},
                             {{u"Referer"_s, u"r"_s}, {u"User-Agent"_s, u"u"_s}}, std::nullopt, u"f"_s, false);
    // The same two headers inserted in reverse order must compare equal, since a header map has no
    // insertion order.
    ResolvedDownload sameHeadersOtherOrder = a;
    sameHeadersOtherOrder.headers = HeaderMap();
    sameHeadersOtherOrder.headers.insert(u"User-Agent"_s, u"u"_s);
    sameHeadersOtherOrder.headers.insert(u"Referer"_s, u"r"_s);
    EXPECT_EQ(a, sameHeadersOtherOrder);

    ResolvedDownload swapped = a;
    // Unlike headers, candidates form an ordered list, so swapping two of them makes a different
    // job.
    swapped.fileCandidates = {u"https://a/2"_s, u"https://a/1"_s};
    ResolvedDownload emptyURL = a;
    // An optional holding an empty string is not the same as an unset one, and equality must keep
    // them apart.
    emptyURL.ytDlpURL = QString();
    ResolvedDownload noHint = a;
    noHint.filenameHint.reset();
    ResolvedDownload fallbacks = a;
    fallbacks.ytDlpFallbacks = {u"https://a/3"_s};
    for (const ResolvedDownload &other : {swapped, emptyURL, noHint, fallbacks})
        EXPECT_NE(a, other);
    // The last two initializer arguments default to false and empty.
    EXPECT_FALSE(a.preferYtDlp);
    // Left out of the initializer above, so this shows the member's default.
    EXPECT_TRUE(a.ytDlpFallbacks.isEmpty());
}

TEST(ResolverHelpers, RefererHeaders)
{
    const struct
    {
        std::optional<QString> referer;
        HeaderMap expected;
    } cases[] = {
        {std::nullopt, {{u"User-Agent"_s, UA}}},
        {u"//www.x.com/"_s, {{u"User-Agent"_s, UA}}},
        {u"HTTPS://www.x.com/"_s, {{u"User-Agent"_s, UA}}},
        {u""_s, {{u"User-Agent"_s, UA}}},
        {u"https://www.x.com/"_s, {{u"User-Agent"_s, UA}, {u"Referer"_s, u"https://www.x.com/"_s}}},
        {u"http"_s, {{u"User-Agent"_s, UA}, {u"Referer"_s, u"http"_s}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Resolver::refererHeaders(c.referer), c.expected) << c.referer.value_or(u"(none)"_s).toStdString();
}

TEST(ResolverHelpers, MaterializeVideoItems)
{
    // Capitals in the extension and a query behind it must not hide that this is a stream.
    const QString stream = u"https://v.example.com/a/MASTER.M3U8?x=1"_s;
    const QString dash = u"https://v.example.com/a/manifest.mpd"_s;
    // One more than the four files a video job keeps, so the last row of the table loses the
    // fifth.
    const QStringList mp4s{u"https://v.example.com/1.mp4"_s, u"https://v.example.com/2.mp4"_s,
                           u"https://v.example.com/3.mp4"_s, u"https://v.example.com/4.mp4"_s,
                           u"https://v.example.com/5.mp4"_s};
    const QString referer = u"https://www.instagram.com/"_s;
    const HeaderMap headers = Resolver::refererHeaders(referer);
    const std::optional<QString> fallback = u"https://www.instagram.com/p/abc/"_s;
    // A stream is taken out of the file list and becomes the yt-dlp address: the first row keeps
    // two mp4 files beside it. Of two streams the first wins and the other is dropped, as with the
    // dash address in row three. Only without a stream does the fallback page take that place, and
    // with neither the address stays unset.
    const struct
    {
        QStringList urls;
        std::optional<QString> fallback;
        QStringList files;
        std::optional<QString> ytDlp;
        // True in just those rows where no direct file is left to download.
        bool prefer;
    } cases[] = {
        {{stream, mp4s[0], mp4s[1]}, fallback, {mp4s[0], mp4s[1]}, stream, false},
        {{stream}, fallback, {}, stream, true},
        {{dash, stream}, std::nullopt, {}, dash, true},
        {{mp4s[0], mp4s[1]}, fallback, {mp4s[0], mp4s[1]}, fallback, false},
        {{mp4s[0]}, std::nullopt, {mp4s[0]}, std::nullopt, false},
        {mp4s, std::nullopt, mp4s.mid(0, 4), std::nullopt, false},
    };
    for (const auto &c : cases) {
        const auto jobs = Resolver::materialize({item(MediaKind::video, c.urls)}, Site::instagram, referer, u"Post"_s,
                                                c.fallback);
        ASSERT_EQ(jobs.size(), 1);
        // The file name hint is not named here and so must be unset for video jobs, even though a
        // title is given.
        EXPECT_EQ(jobs[0],
                  (ResolvedDownload{.title = u"Post"_s,
                                    .site = Site::instagram,
                                    .kind = MediaKind::video,
                                    .fileCandidates = c.files,
                                    .headers = headers,
                                    .ytDlpURL = c.ytDlp,
                                    .preferYtDlp = c.prefer}))
            << c.urls.join(u' ').toStdString();
    }
}

TEST(ResolverHelpers, MaterializeImageItemsAndTitles)
{
    // Two more than the six pictures an image job keeps; p7 and p8 are cut.
    QStringList eight;
    for (int i = 1; i <= 8; ++i)
        eight << u"https://img.example.com/p%1.jpg"_s.arg(i);
    // Within an image item a stream address gets no special treatment: it goes through the image
    // upgrade like any picture and is not handed to yt-dlp.
    const QString stream = u"https://img.example.com/live.m3u8"_s;
    const QList<MediaItem> items{
        item(MediaKind::image, eight, u"Own"_s),
        item(MediaKind::image, {stream}),
        item(MediaKind::image, {}),
    };
    // One job comes back per item, in order, even for the item without addresses. The fallback "u"
    // is given to show that image jobs ignore it.
    const auto jobs = Resolver::materialize(items, Site::threads, u"https://www.threads.com/"_s, u"Page"_s, u"u"_s);
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].fileCandidates, eight.mid(0, 6));
    // An item's own title wins over the page's; the second item has none and takes "Page".
    EXPECT_EQ(jobs[0].title, u"Own"_s);
    EXPECT_EQ(jobs[0].filenameHint, SiteLogic::filenameStem(eight[0]));
    EXPECT_EQ(jobs[0].ytDlpURL, std::nullopt);
    EXPECT_FALSE(jobs[0].preferYtDlp);
    EXPECT_EQ(jobs[1].fileCandidates, SiteLogic::upgradeImageURL(stream));
    EXPECT_EQ(jobs[1].title, u"Page"_s);
    EXPECT_TRUE(jobs[2].fileCandidates.isEmpty());
    // With no address there is nothing to derive a file name from.
    EXPECT_EQ(jobs[2].filenameHint, std::nullopt);

    // Neither the item nor the page has a title, which gives an empty one and not a failure. The
    // referer "r" does not begin with http, so only the User-Agent is sent.
    const auto untitled = Resolver::materialize({item(MediaKind::video, {eight[0]})}, Site::x, u"r"_s, std::nullopt,
                                                std::nullopt);
    EXPECT_EQ(untitled[0].title, QString());
    EXPECT_EQ(untitled[0].headers, HeaderMap({{u"User-Agent"_s, UA}}));
}

TEST(ResolverHelpers, UsefulKeepsPublicAddressesOnly)
{
    // The first item loses three of its four addresses: a static site resource, a private address
    // and an ftp link. It keeps its title. The second has only local addresses and disappears as a
    // whole, since an item with nothing to download is of no use.
    const QList<MediaItem> items{
        item(MediaKind::image,
             {u"https://static.example.com/rsrc.php/v3/a.png"_s, u"http://10.0.0.2/a.jpg"_s,
              u"https://cdn.example.com/a.jpg"_s, u"ftp://cdn.example.com/b.jpg"_s},
             u"T"_s),
        item(MediaKind::video, {u"https://localhost/v.mp4"_s, u"https://x.local/v.mp4"_s}),
        item(MediaKind::video, {u"https://cdn.example.com/v.mp4"_s}),
    };
    const auto kept = Resolver::useful(items);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0], item(MediaKind::image, {u"https://cdn.example.com/a.jpg"_s}, u"T"_s));
    // An item with only public addresses passes through unchanged.
    EXPECT_EQ(kept[1], items[2]);
}

TEST(ResolverHelpers, PickFallsBackByIntent)
{
    const MediaItem image = item(MediaKind::image, {u"https://cdn.example.com/aaaaaaaaaaaaaaaaaaaaaaaa1.jpg"_s});
    const MediaItem clip = item(MediaKind::video, {u"https://cdn.example.com/bbbbbbbbbbbbbbbbbbbbbbbbb2.mp4"_s});
    const QList<MediaItem> items{image, clip};
    // A hint that matches neither item, to show what each intent does without a match.
    const std::optional<QString> unrelated = u"https://cdn.example.com/zzzzzzzzzzzzzzzzzzzzzzzzz.jpg"_s;
    // For an image intent nothing is returned rather than a guess, so an empty list tells the
    // caller that the hinted picture was not found.
    EXPECT_TRUE(Resolver::pick(items, unrelated, DownloadIntent::image).isEmpty());
    EXPECT_TRUE(Resolver::pick(items, std::nullopt, DownloadIntent::image).isEmpty());
    // A post intent takes all items, and a video intent, below, takes the videos among them
    // whatever the hint says.
    EXPECT_EQ(Resolver::pick(items, unrelated, DownloadIntent::post), items);
    EXPECT_EQ(Resolver::pick(items, unrelated, DownloadIntent::video), QList{clip});
    EXPECT_EQ(Resolver::pick(items, image.urls[0], DownloadIntent::image), QList{image});
    // A video intent with no video among the items gives an empty list; the image is not offered
    // in its place.
    EXPECT_TRUE(Resolver::pick({image}, std::nullopt, DownloadIntent::video).isEmpty());
}

TEST(ResolverHelpers, VideoJobAndFallbacks)
{
    const auto vimeoJob = Resolver::video(u"https://vimeo.com/123456789"_s, Site::vimeo);
    // The number in the link is reused to form the player address as a second try for yt-dlp.
    EXPECT_EQ(vimeoJob,
              (ResolvedDownload{.site = Site::vimeo,
                                .kind = MediaKind::video,
                                .ytDlpURL = u"https://vimeo.com/123456789"_s,
                                .preferYtDlp = true,
                                .ytDlpFallbacks = {u"https://player.vimeo.com/video/123456789"_s}}));
    // A link that already is the player address gets no fallback, which would only repeat it.
    // YouTube links have none either.
    EXPECT_TRUE(Resolver::video(u"https://player.vimeo.com/video/123456789"_s, Site::vimeo).ytDlpFallbacks.isEmpty());
    EXPECT_TRUE(
        Resolver::video(u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s, Site::youtube).ytDlpFallbacks.isEmpty());

    const QString page = u"https://www.threads.com/@a/post/Cxyz"_s;
    const QString root = u"https://www.threads.com/"_s;
    const QString hint = u"https://cdn.example.com/hint.jpg"_s;
    const QString imageLink = u"https://www.threads.com/media/pic.png"_s;
    // For an image intent the hint comes first, and the page address is passed along with it.
    // Without a hint, a link that itself names a picture is used. When neither helps, the result
    // is a video job for the page.
    EXPECT_EQ(Resolver::imageOrVideoFallback(page, hint, DownloadIntent::image, Site::threads, root),
              Resolver::imageJob(hint, Site::threads, root, {}, page));
    EXPECT_EQ(Resolver::imageOrVideoFallback(imageLink, std::nullopt, DownloadIntent::image, Site::threads, root),
              Resolver::imageJob(imageLink, Site::threads, root));
    // These two intents ignore the hint, although one is given. The Referer is the site's root,
    // not the page.
    for (DownloadIntent intent : {DownloadIntent::video, DownloadIntent::post})
        EXPECT_EQ(Resolver::imageOrVideoFallback(page, hint, intent, Site::threads, root),
                  Resolver::video(page, Site::threads, std::nullopt, Resolver::refererHeaders(root)));
    EXPECT_EQ(Resolver::imageOrVideoFallback(page, std::nullopt, DownloadIntent::image, Site::threads, root).kind,
              MediaKind::video);

    const auto image = Resolver::imageJob(hint, Site::x, u"https://x.com/"_s, u"T"_s);
    EXPECT_EQ(image,
              (ResolvedDownload{.title = u"T"_s,
                                .site = Site::x,
                                .kind = MediaKind::image,
                                .fileCandidates = SiteLogic::upgradeImageURL(hint),
                                .headers = Resolver::refererHeaders(u"https://x.com/"_s),
                                .filenameHint = SiteLogic::filenameStem(hint)}));
}

// The page's markers are looked for in its bytes; the answer is the decoded text's.
TEST(ResolverHelpers, HoldsMarkerAnswersAsTheDecodedText)
{
    // Broken bytes next to the marker must not hide it, and a character inside it must break the
    // match. The letter ſ folds to s when case is ignored, so a comparison that ignores case would
    // wrongly match. Two literals are split before the 2, because that digit would otherwise be
    // read as part of the hex escape.
    const QByteArray pages[] = {
        "a \"image_versions2\": b",
        "\xE2image_versions2\xFF", // broken characters on both sides
        "image_versions\xC3\xA9"
        "2", // another character inside it
        "image_version\xC5\xBF"
        "2", // "ſ" is not an "s" here
        "caf\xC3\xA9 image_versions2",
        "caf\xC3 \xA9",
        "",
    };
    // U+FFFD is the hard one: it appears only once broken bytes are decoded, so a plain search for
    // its own three bytes in the page would miss it. The word café needs a match across a two-byte
    // character.
    const QString markers[] = {u"image_versions2"_s, u"café"_s, u"\uFFFD"_s, QString()};
    for (const QByteArray &page : pages)
        for (const QString &marker : markers)
            EXPECT_EQ(Resolver::holdsMarker(page, marker), QString::fromUtf8(page).contains(marker))
                << page.toStdString() << " / " << marker.toStdString();
}

TEST(VimeoPlayerParsing, Target)
{
    using Target = std::optional<std::pair<QString, std::optional<QString>>>;
    const struct
    {
        const char *address;
        Target expected;
    } cases[] = {
        {"https://vimeo.com/123456789", std::pair{u"123456789"_s, std::optional<QString>()}},
        {"https://vimeo.com/123456789/abcdef0123", std::pair{u"123456789"_s, std::optional(u"abcdef0123"_s)}},
        {"https://vimeo.com/channels/staff/123456?h=DEADBEEF00",
         std::pair{u"123456"_s, std::optional(u"DEADBEEF00"_s)}},
        {"https://player.vimeo.com/video/7654321?unlisted_hash=0123456789",
         std::pair{u"7654321"_s, std::optional(u"0123456789"_s)}},
        {"https://vimeo.com/123456789?h=abc", std::pair{u"123456789"_s, std::optional<QString>()}},
        {"https://vimeo.com/12345", std::nullopt},
        {"https://vimeo.com/1234567x", std::nullopt},
        {"https://example.com/123456789", std::nullopt},
        {"https://vimeo.com/showcase/3253534/video/119195465", std::pair{u"119195465"_s, std::optional<QString>()}},
        {"https://vimeo.com/event/4753126/videos/1046153257", std::pair{u"1046153257"_s, std::optional<QString>()}},
        {"https://vimeo.com/581039021/9603038895", std::pair{u"581039021"_s, std::optional(u"9603038895"_s)}},
        {"https://vimeo.com/album/2632481", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VimeoPlayer::target(QString::fromLatin1(c.address)), c.expected) << c.address;
}

// More script follows the object, so the parser has to find the closing brace itself and cannot
// take the rest of the text as JSON.
QString page(const QString &config)
{
    return u"<script>window.playerConfig = "_s + config + u"; var x = 1;</script>"_s;
}

TEST(VimeoPlayerParsing, ParseOrdersNetworksAndScansBraces)
{
    const QString player = u"https://player.vimeo.com/video/1"_s;
    // The default network is b, so its stream comes first and a follows.
    const QString two = uR"({"video":{"title":"Clip"},"request":{"files":{"hls":{"default_cdn":"b","cdns":{
        "b":{"url":"https://b.example.com/x.m3u8"},"a":{"url":"https://a.example.com/x.m3u8"}}}}}})"_s;
    EXPECT_EQ(
        VimeoPlayer::parse(page(two), player),
        VimeoPlayer::Info({u"Clip"_s, {u"https://b.example.com/x.m3u8"_s, u"https://a.example.com/x.m3u8"_s}, player}));
    // With no default named, the result is a before b although the text lists b first: the order
    // is that of the keys, not of the page.
    QString noDefault = two;
    noDefault.replace(u"\"default_cdn\":\"b\","_s, QString());
    EXPECT_EQ(VimeoPlayer::parse(page(noDefault), player)->streams,
              QStringList({u"https://a.example.com/x.m3u8"_s, u"https://b.example.com/x.m3u8"_s}));

    // Four entries leave one stream: a is plain http, b and c share one address, which is kept
    // once, and the value of d is no string. The default "z" names no entry and is passed over,
    // and a numeric title counts as empty.
    const QString mixed = uR"({"video":{"title":7},"request":{"files":{"hls":{"default_cdn":"z","cdns":{
        "a":{"url":"http://plain.example.com/x.m3u8"},"b":{"url":"https://same.example.com/x.m3u8"},
        "c":{"url":"https://same.example.com/x.m3u8"},"d":{"url":5}}}}}})"_s;
    // The assignment is also found without the window prefix and without spaces around the equals
    // sign.
    const auto info = VimeoPlayer::parse(u"playerConfig="_s + mixed, player);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, QString());
    EXPECT_EQ(info->streams, QStringList{u"https://same.example.com/x.m3u8"_s});

    // Braces and escaped quotes inside strings do not end the object.
    const QString tricky = uR"({"video":{"title":"a } \" { b"},"request":{"files":{"hls":{"cdns":{
        "a":{"url":"https://a.example.com/}.m3u8"}}}}}} trailing } text)"_s;
    // The text after the object holds one more brace, so cutting at the last brace of the page
    // would give broken JSON; the scan has to stop where the nesting returns to zero.
    const auto trickyInfo = VimeoPlayer::parse(page(tricky), player);
    ASSERT_TRUE(trickyInfo);
    EXPECT_EQ(trickyInfo->title, u"a } \" { b"_s);
    EXPECT_EQ(trickyInfo->streams, QStringList{u"https://a.example.com/}.m3u8"_s});

    // In turn: no assignment, no object, an object that is never closed, no stream section, an
    // empty set of networks and invalid JSON. None throws. A well-formed configuration without a
    // single stream counts as no result too.
    for (const QString &bad : {u"no config here"_s, u"playerConfig = nothing"_s, u"playerConfig = {\"a\":{\"b\":1}"_s,
                               page(u"{\"video\":{}}"_s), page(u"{\"request\":{\"files\":{\"hls\":{\"cdns\":{}}}}}"_s),
                               page(u"{bad json}"_s)})
        EXPECT_EQ(VimeoPlayer::parse(bad, player), std::nullopt) << bad.toStdString();
}

TEST(VimeoPlayerParsing, CurlArgumentList)
{
    // Starts without overrides, because the checks below depend on fixed positions in the list.
    CurlSession::setTestOverrides(std::nullopt);
    const QStringList args = VimeoPlayer::curlArguments(u"https://player.vimeo.com/video/1"_s, u"https://vimeo.com/"_s,
                                                        u"203.0.113.7"_s);
    // The 32 are 15 leading arguments, six headers of two arguments each at 15 to 26, and five at
    // the end. A wrong size stops the test here, before the indexing below could run past the end.
    ASSERT_EQ(args.size(), 32);
    // No ~/.curlrc ("-q" must come first), no proxy, https only, no redirect of curl's own.
    EXPECT_EQ(args.mid(0, 15),
              QStringList({u"-q"_s, u"-s"_s, u"--http1.1"_s, u"--noproxy"_s, u"*"_s, u"--proto"_s, u"=https"_s,
                           u"--proto-redir"_s, u"=https"_s, u"--max-time"_s, u"25"_s, u"-A"_s,
                           QString::fromLatin1(VimeoPlayer::safariUserAgent), u"-e"_s, u"https://vimeo.com/"_s}));
    // A redirect is reported through the -w text instead of followed, so the caller sees the
    // target before any request goes there.
    EXPECT_FALSE(args.contains(u"-L"_s));
    QStringList headers;
    for (int i = 15; i < 27; i += 2) {
        EXPECT_EQ(args[i], u"-H"_s);
        headers << args[i + 1];
    }
    // Sorted so that the test fixes which headers are sent but not their order.
    headers.sort();
    EXPECT_EQ(headers,
              QStringList({u"Accept-Language: en-US,en;q=0.9"_s,
                           u"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_s,
                           u"Sec-Fetch-Dest: iframe"_s, u"Sec-Fetch-Mode: navigate"_s, u"Sec-Fetch-Site: same-site"_s,
                           u"Upgrade-Insecure-Requests: 1"_s}));
    // After the body curl prints the redirect target and the status behind two markers, so both
    // can be split from the page text. The --resolve entry makes curl connect to the given address
    // without a lookup of its own; its port is 443 when the link names none. The link comes last.
    EXPECT_EQ(args.mid(27),
              QStringList({u"-w"_s, u"\n__LOCATION__%{redirect_url}\n__HTTP__%{http_code}"_s, u"--resolve"_s,
                           u"player.vimeo.com:443:203.0.113.7"_s, u"https://player.vimeo.com/video/1"_s}));
    // An IPv6 address is pinned in brackets.
    EXPECT_EQ(VimeoPlayer::curlArguments(u"https://vimeo.com:8443/1"_s, u"r"_s, u"2001:db8::1"_s).value(30),
              u"vimeo.com:8443:[2001:db8::1]"_s);
}

} // namespace
