#include "engine/LineBuffer.h"
#include "engine/YtDlpOutput.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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
    return u"VDPROG|%1|%2|%3|%4|%5|3"_s.arg(status, done, total, estimate, speed);
}

TEST(YtDlpOutput, ProgressAcrossStreams)
{
    const struct
    {
        QStringList lines;
        YtEvent last;
    } cases[] = {
        {{prog(u"downloading"_s, u"500"_s, u"1000"_s, u"NA"_s, u"2048"_s)}, YtEvent::progress(0.5, 2048)},
        {{prog(u"downloading"_s, u"500"_s, u"NA"_s, u"2000"_s, u"NA"_s)}, YtEvent::progress(0.25, 0)},
        {{prog(u"downloading"_s, u"500"_s, u"NA"_s, u"NA"_s, u"1"_s)}, YtEvent::progress(0, 1)},
        // The audio stream starting after the video counts one finished stream.
        {{prog(u"downloading"_s, u"900"_s, u"1000"_s, u"NA"_s, u"1"_s),
          prog(u"downloading"_s, u"10"_s, u"1000"_s, u"NA"_s, u"1"_s)},
         YtEvent::progress(0.505, 1)},
        {{prog(u"finished"_s, u"1000"_s, u"1000"_s, u"NA"_s, u"NA"_s)}, YtEvent::progress(0.97, 0)},
        {{prog(u"downloading"_s, u"2000"_s, u"1000"_s, u"NA"_s, u"NA"_s)}, YtEvent::progress(0.97, 0)},
    };
    for (const auto &c : cases) {
        Recorder r;
        r.lines(c.lines);
        ASSERT_EQ(r.events.size(), c.lines.size()) << c.lines.join(u" / "_s).toStdString();
        EXPECT_EQ(r.events.last().kind, YtEvent::Kind::progress);
        EXPECT_DOUBLE_EQ(r.events.last().fraction, c.last.fraction) << c.lines.join(u" / "_s).toStdString();
        EXPECT_DOUBLE_EQ(r.events.last().speed, c.last.speed);
    }
    Recorder r;
    r.lines({u"VDPROG|downloading|1|2|3"_s});
    EXPECT_TRUE(r.events.isEmpty());
}

TEST(YtDlpOutput, PrintedValuesAndEvents)
{
    Recorder r;
    r.lines({u"VDTITLE|First"_s, u"VDTITLE|A | title"_s, u"VDTHUMB|NA"_s, u"VDTHUMB|https://i.example/t.jpg"_s,
             u"VDCODEC|AVC1.64001F|1080"_s, u"VDFILE|  /dl/.vrl-1/Clip [x].mp4\t"_s,
             u"[Merger] Merging formats into \"x.mp4\""_s, u"[VideoRemuxer] Remuxing"_s, u"[download] 5%"_s});
    EXPECT_EQ(
        r.events,
        (QList<YtEvent>{YtEvent::title(u"First"_s), YtEvent::title(u"A | title"_s),
                        YtEvent::thumbnail(u"https://i.example/t.jpg"_s), YtEvent::merging(), YtEvent::merging()}));
    const YtDlpOutput::Values v = r.output.values();
    EXPECT_EQ(v.title, u"A | title"_s);
    EXPECT_EQ(v.thumbnail, u"https://i.example/t.jpg"_s);
    EXPECT_EQ(v.codec, u"avc1.64001f"_s);
    EXPECT_EQ(v.height, 1080);
    EXPECT_EQ(v.file, u"/dl/.vrl-1/Clip [x].mp4"_s);

    r.lines({u"VDCODEC|vp9"_s});
    EXPECT_EQ(r.output.values().codec, u"vp9"_s);
    EXPECT_EQ(r.output.values().height, 0);
    r.lines({u"VDCODEC|vp9|NA"_s});
    EXPECT_EQ(r.output.values().height, 0);
}

TEST(YtDlpOutput, KeepsTheLastTwelveErrorLines)
{
    Recorder r;
    for (int i = 1; i <= 13; ++i)
        r.output.handle(u"ERROR: line %1"_s.arg(i));
    r.output.handle(u"an Error in mixed case"_s);
    const QStringList errors = r.output.values().errors;
    ASSERT_EQ(errors.size(), 12);
    EXPECT_EQ(errors.first(), u"ERROR: line 3"_s);
    EXPECT_EQ(errors.last(), u"an Error in mixed case"_s);
}

TEST(LineBuffer, CutsLinesAcrossChunks)
{
    LineBuffer buffer;
    EXPECT_TRUE(buffer.append("VDTI").isEmpty());
    EXPECT_EQ(buffer.append("TLE|x\r\nsecond\n\xff\xfe bad\nthi"), (QStringList{u"VDTITLE|x"_s, u"second"_s}));
    EXPECT_EQ(buffer.append("rd\r\r\n\n"), (QStringList{u"third\r"_s, u""_s}));
    EXPECT_TRUE(buffer.data.isEmpty());
    // A character split between two reads arrives whole.
    EXPECT_TRUE(buffer.append("\xe5\xad").isEmpty());
    EXPECT_EQ(buffer.append("\x97\n"), QStringList{u"字"_s});
}

TEST(YtDlpOutput, FeedsBytesAsTheyCome)
{
    Recorder r;
    r.output.feed("VDFILE|/a\nVDTITLE|T");
    EXPECT_TRUE(r.events.isEmpty());
    r.output.feed("\n");
    EXPECT_EQ(r.events, QList<YtEvent>{YtEvent::title(u"T"_s)});
    EXPECT_EQ(r.output.values().file, u"/a"_s);
}

TEST(YtDlpOutput, EachFinishedFileKeepsWhatWasPrintedBeforeIt)
{
    Recorder r;
    r.lines({u"VDTITLE|One"_s, u"VDCODEC|vp9|720"_s, u"VDFILE|/dl/.vrl-1/one.webm"_s, u"VDTITLE|Two"_s,
             u"VDCODEC|avc1|1080"_s, u"VDFILE|/dl/.vrl-1/two.mp4"_s, u"VDFILE|/dl/.vrl-1/one.webm"_s});
    const YtDlpOutput::Values v = r.output.values();
    // A file printed twice is one file.
    EXPECT_EQ(v.finished,
              (QList<YtDlpOutput::Finished>{{u"/dl/.vrl-1/one.webm"_s, u"One"_s, u"vp9"_s, 720},
                                            {u"/dl/.vrl-1/two.mp4"_s, u"Two"_s, u"avc1"_s, 1080}}));
    EXPECT_EQ(v.file, u"/dl/.vrl-1/one.webm"_s);
}

} // namespace
