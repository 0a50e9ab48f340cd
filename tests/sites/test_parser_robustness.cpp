/*
 * Runs the parsers for their failures only and drops their results. Each fixture's name picks the
 * parsers for its cut copies; an ExtractFailure with an unlisted text is reported, and any other
 * exception leaves guard and fails the test. The folder is listed at run time, so a new fixture
 * joins in without a change here.
 */
#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"

#include "parser_testing.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The parsers over every fixture of their kind cut short at many points: a cut page or
// answer gives fewer results or one of the parser's own failure texts.

namespace {

// Messages are matched in full, so a parser's new or reworded failure text has to be entered here
// too.
const QSet<QString> &knownFailures()
{
    static const QSet<QString> texts{
        u"X 嵌入 API 回傳格式錯誤"_s,
        u"Pinterest API 回傳格式錯誤"_s,
        u"TVCF 的 Cloudflare 驗證擋住了，請直接在瀏覽器的影片頁面上按下載鈕。"_s,
        u"新片場頁面被網站的瀏覽器驗證擋下。請在影片頁面上按下載鈕。"_s,
        u"在新片場頁面找不到影片資料"_s,
        u"新片場 API 回傳格式錯誤"_s,
    };
    return texts;
}

// Runs the parsers whose kind the fixture name starts with; "" runs them all.
void run(const QByteArray &bytes, const QString &kind)
{
    // A cut may fall inside a multi-byte character; decoding then puts a replacement character at
    // the end of the text.
    const QString text = QString::fromUtf8(bytes);
    const auto guard = [](const auto &call) {
        try {
            call();
        } catch (const ExtractFailure &failure) {
            // This message is followed by a variable part, so only its beginning is compared.
            if (!knownFailures().contains(failure.message()) && !failure.message().startsWith(u"新片場 API 錯誤："_s))
                ADD_FAILURE() << "unexpected failure " << failure.what();
        }
    };
    // The prefixes must not overlap by accident: "x_" with its underscore does not match names
    // that start with "xpc_".
    const auto is = [&](const char *prefix) { return kind.isEmpty() || kind.startsWith(QLatin1String(prefix)); };
    if (is("instagram") || is("threads")) {
        // Each page is searched for all three codes, which also covers a code that the page does
        // not hold.
        for (const QString &code : {u"C9xQ2mVrT4k"_s, u"DB7hJ8kL9mN"_s, u"DC3pQ4rS5tU"_s}) {
            guard([&] { SiteParsers::parseMetaHTML(text, code); });
            guard([&] { SiteParsers::igCoverCandidates(text, code); });
        }
    }
    if (is("x_"))
        guard([&] { SiteParsers::parseXSyndication(bytes); });
    if (is("pinterest"))
        guard([&] { SiteParsers::parsePinterest(bytes); });
    if (is("tvcf")) {
        guard([&] { SiteParsers::parseTvcf(text); });
        guard([&] { SiteParsers::tvcfCoverCandidates(text); });
    }
    if (is("xpc_page")) {
        guard([&] { SiteParsers::xpcMeta(text); });
        guard([&] { SiteParsers::xpcCoverCandidates(text); });
    }
    if (is("xpc_media"))
        guard([&] { SiteParsers::parseXpcMedia(bytes); });
}

} // namespace

TEST(ParserRobustness, EveryFixtureCutAnywhere)
{
    const QDir dir(QStringLiteral(VANDREL_FIXTURES_DIR "/parsers"));
    const QStringList names = dir.entryList(QDir::Files);
    // Without this check an empty folder would let the test pass having run nothing.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = parserFixture(name.toUtf8().constData());
        // A file of 30,000 bytes is cut every 200 bytes. Below 150 bytes the division gives 0, and
        // the lower bound of 1 keeps the loop from running forever.
        const qsizetype step = std::max<qsizetype>(1, bytes.size() / 150);
        for (qsizetype length = 0; length <= bytes.size(); length += step)
            run(bytes.left(length), name);
        // The steps can miss the full length: 1,000 bytes in steps of 6 end at 996.
        run(bytes, {}); // every parser on every whole fixture
    }
}
