#include "engine/LineBuffer.h"
#include "engine/YtDlpOutput.h"

#include <gtest/gtest.h>

namespace {

struct Recorder
{
    QList<YtEvent> events;
    YtDlpOutput output{[this](const YtEvent &event) { events << event; }};

    void lines(const QStringList &lines)
    {
        for (const QString &line : lines)
            output.handle(line);
    }
};

QString prog(const QString &status, const QString &done, const QString &total, const QString &estimate,
             const QString &speed)
{
    return u"VDPROG|%1|%2|%3|%4|%5|3"_qs.arg(status, done, total, estimate, speed);
}

TEST(YtDlpOutput, ProgressAcrossStreams)
{
    const struct
    {
        QStringList lines;
        YtEvent last;
    } cases[] = {
        {{prog(u"downloading"_qs, u"500"_qs, u"1000"_qs, u"NA"_qs, u"2048"_qs)}, YtEvent::progress(0.5, 2048)},
        {{prog(u"downloading"_qs, u"500"_qs, u"NA"_qs, u"2000"_qs, u"NA"_qs)}, YtEvent::progress(0.25, 0)},
        {{prog(u"downloading"_qs, u"500"_qs, u"NA"_qs, u"NA"_qs, u"1"_qs)}, YtEvent::progress(0, 1)},
        // The audio stream starting after the video counts one finished stream.
        {{prog(u"downloading"_qs, u"900"_qs, u"1000"_qs, u"NA"_qs, u"1"_qs),
          prog(u"downloading"_qs, u"10"_qs, u"1000"_qs, u"NA"_qs, u"1"_qs)},
         YtEvent::progress(0.505, 1)},
        {{prog(u"finished"_qs, u"1000"_qs, u"1000"_qs, u"NA"_qs, u"NA"_qs)}, YtEvent::progress(0.97, 0)},
        {{prog(u"downloading"_qs, u"2000"_qs, u"1000"_qs, u"NA"_qs, u"NA"_qs)}, YtEvent::progress(0.97, 0)},
    };
    for (const auto &c : cases) {
        Recorder r;
        r.lines(c.lines);
        ASSERT_EQ(r.events.size(), c.lines.size()) << c.lines.join(u" / "_qs).toStdString();
        EXPECT_EQ(r.events.last().kind, YtEvent::Kind::progress);
        EXPECT_DOUBLE_EQ(r.events.last().fraction, c.last.fraction) << c.lines.join(u" / "_qs).toStdString();
        EXPECT_DOUBLE_EQ(r.events.last().speed, c.last.speed);
    }
    Recorder r;
    r.lines({u"VDPROG|downloading|1|2|3"_qs});
    EXPECT_TRUE(r.events.isEmpty());
}

TEST(YtDlpOutput, PrintedValuesAndEvents)
{
    Recorder r;
    r.lines({u"VDTITLE|First"_qs, u"VDTITLE|A | title"_qs, u"VDTHUMB|NA"_qs, u"VDTHUMB|https://i.example/t.jpg"_qs,
             u"VDCODEC|AVC1.64001F|1080"_qs, u"VDFILE|  /dl/.vrl-1/Clip [x].mp4\t"_qs,
             u"[Merger] Merging formats into \"x.mp4\""_qs, u"[VideoRemuxer] Remuxing"_qs, u"[download] 5%"_qs});
    EXPECT_EQ(r.events, (QList<YtEvent>{YtEvent::title(u"First"_qs), YtEvent::title(u"A | title"_qs),
                                        YtEvent::thumbnail(u"https://i.example/t.jpg"_qs), YtEvent::merging(),
                                        YtEvent::merging()}));
    const YtDlpOutput::Values v = r.output.values();
    EXPECT_EQ(v.title, u"A | title"_qs);
    EXPECT_EQ(v.thumbnail, u"https://i.example/t.jpg"_qs);
    EXPECT_EQ(v.codec, u"avc1.64001f"_qs);
    EXPECT_EQ(v.height, 1080);
    EXPECT_EQ(v.file, u"/dl/.vrl-1/Clip [x].mp4"_qs);

    r.lines({u"VDCODEC|vp9"_qs});
    EXPECT_EQ(r.output.values().codec, u"vp9"_qs);
    EXPECT_EQ(r.output.values().height, 0);
    r.lines({u"VDCODEC|vp9|NA"_qs});
    EXPECT_EQ(r.output.values().height, 0);
}

TEST(YtDlpOutput, KeepsTheLastTwelveErrorLines)
{
    Recorder r;
    for (int i = 1; i <= 13; ++i)
        r.output.handle(u"ERROR: line %1"_qs.arg(i));
    r.output.handle(u"an Error in mixed case"_qs);
    const QStringList errors = r.output.values().errors;
    ASSERT_EQ(errors.size(), 12);
    EXPECT_EQ(errors.first(), u"ERROR: line 3"_qs);
    EXPECT_EQ(errors.last(), u"an Error in mixed case"_qs);
}

TEST(LineBuffer, CutsLinesAcrossChunks)
{
    LineBuffer buffer;
    EXPECT_TRUE(buffer.append("VDTI").isEmpty());
    EXPECT_EQ(buffer.append("TLE|x\r\nsecond\n\xff\xfe bad\nthi"), (QStringList{u"VDTITLE|x"_qs, u"second"_qs}));
    EXPECT_EQ(buffer.append("rd\r\r\n\n"), (QStringList{u"third\r"_qs, u""_qs}));
    EXPECT_TRUE(buffer.data.isEmpty());
    // A character split between two reads arrives whole.
    EXPECT_TRUE(buffer.append("\xe5\xad").isEmpty());
    EXPECT_EQ(buffer.append("\x97\n"), QStringList{u"字"_qs});
}

TEST(YtDlpOutput, FeedsBytesAsTheyCome)
{
    Recorder r;
    r.output.feed("VDFILE|/a\nVDTITLE|T");
    EXPECT_TRUE(r.events.isEmpty());
    r.output.feed("\n");
    EXPECT_EQ(r.events, QList<YtEvent>{YtEvent::title(u"T"_qs)});
    EXPECT_EQ(r.output.values().file, u"/a"_qs);
}

} // namespace
