#include "engine/H264Converter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only; the failure is recorded, but the calling test
    // runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, which calls() relies on when the script has not run yet.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The scripted ffmpeg of tests/fixtures/transfers, copied into a folder of its own.
class FakeFfmpeg
{
public:
    explicit FakeFfmpeg(int bytes, int status = 0)
    {
        QFile::copy(QStringLiteral(VANDREL_FIXTURES_DIR "/transfers/fake-ffmpeg.sh"), path());
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        write(m_dir.filePath(u"bytes"_s), QByteArray::number(bytes));
        write(m_dir.filePath(u"status"_s), QByteArray::number(status));
    }
    QString path() const { return m_dir.filePath(u"ffmpeg"_s); }
    QStringList calls() const
    {
        return QString::fromUtf8(read(m_dir.filePath(u"calls.log"_s))).split(u'\n', Qt::SkipEmptyParts);
    }
    QByteArray proxies() const { return read(m_dir.filePath(u"proxies.log"_s)); }

private:
    // The folder is deleted with this object, so the object must outlive the convert() calls that
    // use path().
    QTemporaryDir m_dir;
};

TEST(H264Converter, WhichFilesNeedConversion)
{
    QTemporaryDir dir;
    for (const QString &name : {u"a.webm"_s, u"a.mp4"_s, u"a.mkv"_s, u"a.m4a"_s, u"a.MOV"_s})
        write(dir.filePath(name), "x");
    // For a video file a known codec decides: h264 in an mkv stays, hevc in a MOV is converted. An
    // empty codec leaves the choice to the ending: mp4 stays, mkv is converted. An m4a is left
    // alone even when vp9 is named, and so is a file that does not exist.
    const struct
    {
        QString codec;
        QString file;
        bool expected;
    } cases[] = {
        {u"vp9"_s, u"a.webm"_s, true},  {u"avc1.640028"_s, u"a.mp4"_s, false},
        {u"h264"_s, u"a.mkv"_s, false}, {u""_s, u"a.mp4"_s, false},
        {u""_s, u"a.mkv"_s, true},      {u"na"_s, u"a.webm"_s, true},
        {u"none"_s, u"a.mp4"_s, false}, {u"vp9"_s, u"a.m4a"_s, false},
        {u"hevc"_s, u"a.MOV"_s, true},  {u"vp9"_s, u"missing.webm"_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(H264Converter::needsConversion(c.codec, dir.filePath(c.file)), c.expected)
            << c.codec.toStdString() << " " << c.file.toStdString();
    EXPECT_FALSE(H264Converter::needsConversion(u"vp9"_s, QString()));
}

TEST(H264Converter, BitRateByHeight)
{
    // Each step starts somewhat below the usual height: 1300 still gets the 24M of 1440, and 1299
    // drops to 12M. Zero falls into the lowest step.
    const std::pair<int, const char *> cases[] = {
        {2160, "45M"}, {2000, "45M"}, {1999, "24M"}, {1440, "24M"}, {1300, "24M"}, {1299, "12M"}, {1080, "12M"},
        {1000, "12M"}, {999, "7M"},   {720, "7M"},   {700, "7M"},   {699, "4M"},   {0, "4M"}};
    for (const auto &[height, rate] : cases)
        EXPECT_EQ(H264Converter::bitRate(height), QString::fromLatin1(rate)) << height;
    const QList<QStringList> encoders = H264Converter::encoderOptions(u"7M"_s);
    // Stops the test on a wrong count, since the indexing below would otherwise run past the end.
    ASSERT_EQ(encoders.size(), 2);
    // The rate is used twice, as the target and as the upper limit.
    EXPECT_EQ(encoders[0].mid(0, 6),
              (QStringList{u"-c:v"_s, u"h264_videotoolbox"_s, u"-b:v"_s, u"7M"_s, u"-maxrate"_s, u"7M"_s}));
    EXPECT_EQ(encoders[1].mid(0, 2), (QStringList{u"-c:v"_s, u"libx264"_s}));
}

TEST(H264Converter, RealFfmpegTurnsVp9IntoH264)
{
    QTemporaryDir dir;
    // The space and brackets must survive as part of one argument; QProcess passes each list entry
    // on without a shell.
    const QString source = dir.filePath(u"Clip [x].webm"_s);
    QProcess make;
    make.start(u"ffmpeg"_s,
               {u"-hide_banner"_s,
                u"-loglevel"_s,
                u"error"_s,
                u"-f"_s,
                u"lavfi"_s,
                u"-i"_s,
                u"testsrc=size=320x240:rate=15"_s,
                u"-f"_s,
                u"lavfi"_s,
                u"-i"_s,
                u"sine=frequency=440"_s,
                u"-t"_s,
                u"1"_s,
                u"-c:v"_s,
                u"libvpx-vp9"_s,
                u"-deadline"_s,
                u"realtime"_s,
                u"-c:a"_s,
                u"libopus"_s,
                source});
    // This is also false when ffmpeg could not be started at all.
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0);

    CancelFlag cancel;
    const auto result = H264Converter::convert(source, u"/usr/bin/ffmpeg"_s, 240, cancel);
    const QString target = dir.filePath(u"Clip [x].mp4"_s);
    ASSERT_EQ(result, target);
    EXPECT_FALSE(QFile::exists(source));
    // Hidden files are listed because the temporary file's name starts with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Clip [x].mp4"_s});

    QProcess probe;
    probe.start(u"ffprobe"_s,
                {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_name"_s, u"-of"_s, u"csv=p=0"_s, target});
    ASSERT_TRUE(probe.waitForFinished(30000));
    // One codec name a line in stream order: the picture first, then the Opus sound turned into
    // AAC.
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{u"h264"_s, u"aac"_s}));
}

TEST(H264Converter, OutputMustBeLargerThan1000Bytes)
{
    // The limit is exclusive: 1000 bytes fail and 1001 pass. In the last case the size would do,
    // but the status of 1 must still make the conversion fail.
    const struct
    {
        int bytes;
        int status;
        bool converted;
    } cases[] = {{1000, 0, false}, {1001, 0, true}, {5000, 1, false}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        FakeFfmpeg ffmpeg(c.bytes, c.status);
        const QString source = dir.filePath(u"clip.mkv"_s);
        write(source, "source");
        CancelFlag cancel;
        // Both encoders are logged even in the case that converts, so there the second attempt,
        // libx264, delivers the file.
        const auto result = H264Converter::convert(source, ffmpeg.path(), 0, cancel);
        // The hardware encoder is always asked first.
        EXPECT_EQ(ffmpeg.calls(), (QStringList{u"h264_videotoolbox"_s, u"libx264"_s})) << c.bytes;
        if (c.converted) {
            EXPECT_EQ(result, dir.filePath(u"clip.mp4"_s));
            EXPECT_EQ(read(dir.filePath(u"clip.mp4"_s)).size(), c.bytes);
            EXPECT_FALSE(QFile::exists(source));
        } else {
            EXPECT_FALSE(result) << c.bytes;
            // After a failure the download itself must still be there, unchanged.
            EXPECT_EQ(read(source), "source");
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(u".clip.h264-tmp.mp4"_s)));
    }
}

// ffmpeg inherits none of the desktop's proxy settings.
TEST(H264Converter, FfmpegGetsNoProxySettings)
{
    QTemporaryDir dir;
    FakeFfmpeg ffmpeg(5000);
    const QString source = dir.filePath(u"clip.mkv"_s);
    write(source, "source");
    qputenv("no_proxy", "*");
    qputenv("HTTP_PROXY", "http://127.0.0.1:3128");
    CancelFlag cancel;
    const auto result = H264Converter::convert(source, ffmpeg.path(), 0, cancel);
    qunsetenv("no_proxy");
    qunsetenv("HTTP_PROXY");
    EXPECT_TRUE(result);
    EXPECT_EQ(ffmpeg.calls().size(), 2);
    EXPECT_EQ(ffmpeg.proxies(), QByteArray());
}

TEST(H264Converter, AnMp4SourceIsReplacedByItsConversion)
{
    QTemporaryDir dir;
    FakeFfmpeg ffmpeg(2000);
    const QString source = dir.filePath(u"clip.mp4"_s);
    write(source, "source");
    CancelFlag cancel;
    // The target name equals the source name here, so the returned path alone proves little; the
    // size does, 2000 bytes against the 6 of "source".
    EXPECT_EQ(H264Converter::convert(source, ffmpeg.path(), 0, cancel), source);
    EXPECT_EQ(read(source).size(), 2000);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"clip.mp4"_s});
}

TEST(H264Converter, ConvertedFileStaysReachableWhenTheTargetNameIsBlocked)
{
    QTemporaryDir dir;
    FakeFfmpeg ffmpeg(2000);
    const QString source = dir.filePath(u"clip.webm"_s);
    write(source, "source");
    // A folder with something in it holds the target's name.
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"clip.mp4/inner"_s));
    CancelFlag cancel;
    const auto result = H264Converter::convert(source, ffmpeg.path(), 0, cancel);
    // The blocked name is passed over for a numbered one, and the source may go only because the
    // conversion is reachable there.
    EXPECT_EQ(result, dir.filePath(u"clip (2).mp4"_s));
    EXPECT_EQ(read(dir.filePath(u"clip (2).mp4"_s)).size(), 2000);
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_FALSE(QFile::exists(dir.filePath(u".clip.h264-tmp.mp4"_s)));
}

TEST(H264Converter, CancelBeforeTheCallTouchesNothing)
{
    QTemporaryDir dir;
    FakeFfmpeg ffmpeg(2000);
    const QString source = dir.filePath(u"clip.webm"_s);
    write(source, "source");
    // This is the name convert() uses for its own temporary file, so its survival shows that a
    // cancelled call stops before clearing or writing it.
    write(dir.filePath(u".clip.h264-tmp.mp4"_s), "old temporary");
    CancelFlag cancel;
    cancel.cancel();
    EXPECT_FALSE(H264Converter::convert(source, ffmpeg.path(), 0, cancel));
    EXPECT_TRUE(ffmpeg.calls().isEmpty());
    EXPECT_EQ(read(source), "source");
    EXPECT_EQ(read(dir.filePath(u".clip.h264-tmp.mp4"_s)), "old temporary");
}

TEST(H264Converter, MissingFfmpegKeepsTheSource)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(u"clip.webm"_s);
    write(source, "source");
    CancelFlag cancel;
    // Nothing exists at this path, so no process can start; that must end as an empty result.
    EXPECT_FALSE(H264Converter::convert(source, dir.filePath(u"no-ffmpeg"_s), 0, cancel));
    EXPECT_EQ(read(source), "source");
}

} // namespace
