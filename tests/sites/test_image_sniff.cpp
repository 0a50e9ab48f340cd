/*
 * Tests how an image's file extension is found from its leading bytes, its address and its content
 * type. sniffImage() and imageExtension() each look at one source and may give nothing, while
 * extensionForImage() combines the sources and ends with jpg. looksLikeMP4() is the matching byte
 * test for video. The tables use a null pointer to mean that no extension is expected.
 */
#include "sites/ImageSniff.h"
#include "support/PrintValues.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Takes the size explicitly because several samples contain zero bytes, where a plain C string
// would end. It also lets a case cut a sample short.
QByteArray bytes(const char *data, qsizetype size) { return QByteArray(data, size); }

} // namespace

TEST(ImageSniff, Signatures)
{
    // The ftyp samples need 12 bytes: four of size, "ftyp", then a four-letter brand. The brand
    // decides, so avif and avis give avif, heic and mif1 give heic, and isom gives nothing; cut to
    // 11 bytes, heic is refused. Their literals are split after the size because a hex escape
    // would otherwise take in the "f" of "ftyp".
    const std::pair<QByteArray, const char *> cases[] = {
        {bytes("\xFF\xD8\xFF\xE0", 4), "jpg"},
        {bytes("\x89PNG\r\n\x1A\n", 8), "png"},
        {"GIF87a..", "gif"},
        {"GIF89a", "gif"},
        {"GIF88a", nullptr},
        {bytes("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp"},
        // Eleven bytes are too few for the WebP test.
        {bytes("RIFF\x10\0\0\0WEB", 11), nullptr},
        {bytes("RIFF\x10\0\0\0WAVEfmt ", 16), nullptr},
        {bytes("\0\0\0\x1C"
               "ftypavif",
               12),
         "avif"},
        {bytes("\0\0\0\x1C"
               "ftypavis",
               12),
         "avif"},
        {bytes("\0\0\0\x18"
               "ftypheic",
               12),
         "heic"},
        {bytes("\0\0\0\x18"
               "ftypmif1",
               12),
         "heic"},
        {bytes("\0\0\0\x18"
               "ftypheic",
               11),
         nullptr},
        {bytes("\0\0\0\x18"
               "ftypisom",
               12),
         nullptr},
        {"<!DOCTYPE html>", nullptr},
        {QByteArray(), nullptr},
    };
    for (const auto &[data, ext] : cases) {
        const auto want = ext ? std::optional(QString::fromLatin1(ext)) : std::nullopt;
        // Prints the sample as hex, since the raw bytes are mostly unreadable and may hold zeros.
        EXPECT_EQ(SiteLogic::sniffImage(data), want) << data.toHex().toStdString();
    }
}

TEST(ImageSniff, LooksLikeMP4)
{
    // The same isom header that sniffImage() refuses is accepted here. 11 bytes, or another word
    // in place of ftyp, is not enough.
    EXPECT_TRUE(SiteLogic::looksLikeMP4(bytes("\0\0\0\x18"
                                              "ftypisom",
                                              12)));
    EXPECT_FALSE(SiteLogic::looksLikeMP4(bytes("\0\0\0\x18"
                                               "ftypiso",
                                               11)));
    EXPECT_FALSE(SiteLogic::looksLikeMP4(bytes("\0\0\0\x18"
                                               "moovisom",
                                               12)));
    EXPECT_FALSE(SiteLogic::looksLikeMP4(QByteArray()));
}

TEST(ImageSniff, ImageExtensionOfAddress)
{
    // The format query item is tried before the path, with its name and value in any case.
    // Spellings are unified: JPEG and JFIF give jpg, tiff gives tif. In the path only the last
    // segment counts, so photo.jpg/view gives nothing, though a trailing slash is ignored.
    const std::pair<const char *, const char *> cases[] = {
        {"https://pbs.twimg.com/media/abc?format=JPEG&name=large", "jpg"},
        {"https://example.com/a.png?FORMAT=webp", "webp"},
        {"https://example.com/a.png?format=tiff", "tif"},
        // An unknown format falls through to the path; later format items are not read.
        {"https://example.com/a.PNG?format=svg&format=gif", "png"},
        {"https://example.com/a?format=", nullptr},
        {"https://example.com/photo.JFIF", "jpg"},
        {"https://example.com/photo.heic#frag", "heic"},
        {"https://example.com/photo.jpg/view", nullptr},
        {"https://example.com/photo.jpg/", "jpg"},
        {"https://example.com/video.mp4", nullptr},
        {"https://example.com/", nullptr},
        {"", nullptr},
    };
    for (const auto &[url, ext] : cases) {
        const auto want = ext ? std::optional(QString::fromLatin1(ext)) : std::nullopt;
        EXPECT_EQ(SiteLogic::imageExtension(QString::fromUtf8(url)), want) << url;
    }
}

TEST(ImageSniff, ExtensionForImage)
{
    const QByteArray png = bytes("\x89PNG\r\n\x1A\n", 8);
    struct Case
    {
        std::optional<QString> contentType;
        std::optional<QString> url;
        QByteArray header;
        const char *want;
    };
    // The rows fix the order of trust: an image content type first, then the bytes, then the
    // address, then jpg. With octet-stream, PNG bytes beat an address ending in .gif; with
    // text/html and bytes that are no image, format=jpeg in the address decides. Parameters,
    // blanks and case in the content type do not matter.
    const Case cases[] = {
        {u"IMAGE/JPEG; charset=binary"_s, std::nullopt, png, "jpg"},
        {u" image/tiff "_s, std::nullopt, {}, "tif"},
        {u";image/webp"_s, std::nullopt, {}, "webp"},
        {std::nullopt, std::nullopt, png, "png"},
        {u"application/octet-stream"_s, u"https://example.com/x.gif"_s, png, "png"},
        {u"text/html"_s, u"https://example.com/x?format=jpeg"_s, "<html>", "jpg"},
        {u"binary/octet-stream"_s, u"https://example.com/x.avif"_s, {}, "avif"},
        {std::nullopt, std::nullopt, {}, "jpg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteLogic::extensionForImage(c.contentType, c.url, c.header), QString::fromLatin1(c.want))
            << c.contentType.value_or(u"-"_s).toStdString();
}
