#include "engine/ExternalTools.h"
#include "engine/MainThread.h"
#include "engine/ToolArchive.h"
#include "engine/ToolInstaller.h"
#include "settings/AppPaths.h"
#include "settings/Copy.h"

#include "engine/test_transfer_tsan.h"
#include "support/FixtureServer.h"
#include "support/PrintValues.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

using Entries = QList<std::pair<QString, QByteArray>>;

// A file that is missing or cannot be opened reads as empty, so comparing the result with real
// content also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders first. With executable set, the mode becomes exactly 0700;
// without it the file keeps the default mode, which has no execute bit.
void writeFile(const QString &path, const QByteArray &bytes, bool executable = true)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closed before the file can be run: Linux refuses to execute a program that is still open for
    // writing.
    file.close();
    if (executable)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A zip whose entries keep their names exactly, "../" and "/" included.
QByteArray zipOf(const Entries &entries)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(u"a.zip"_s));
    archive *zip = archive_write_new();
    archive_write_set_format_zip(zip);
    archive_write_open_filename(zip, path.constData());
    for (const auto &[name, bytes] : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0755);
        archive_entry_set_size(entry, bytes.size());
        archive_write_header(zip, entry);
        archive_write_data(zip, bytes.constData(), size_t(bytes.size()));
        archive_entry_free(entry);
    }
    // Closing writes the zip's central directory, without which the file read back below would not
    // be a complete archive.
    archive_write_close(zip);
    archive_write_free(zip);
    return readFile(QFile::decodeName(path));
}

// The level is left at zlib's default here. The bytes go through a temporary file because gzopen
// writes to a path.
QByteArray gzipOf(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.gz"_s);
    gzFile out = gzopen(QFile::encodeName(path).constData(), "wb");
    gzwrite(out, bytes.constData(), unsigned(bytes.size()));
    gzclose(out);
    return readFile(path);
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Builds a checksum list in the usual "digest, two spaces, file name" form. The first line belongs
// to another archive and carries another digest, so a parser that simply took the first line would
// fail. Passing a different name gives a list that has the right digest but no line for the
// archive.
QByteArray sumsFor(const QByteArray &zip, const QString &name = u"yt-dlp_linux.zip"_s)
{
    return (sha256(QByteArrayLiteral("other")) + u"  yt-dlp_linux_aarch64.zip\n"_s + sha256(zip) + u"  "_s + name
            + u"\n"_s)
        .toUtf8();
}

// Programs that are real ELF executables and print a first line: GNU echo
// answers "--version" with its version, and "-version" with itself.
const QByteArray program = readFile(u"/bin/echo"_s);
// Only the first four bytes differ from a working program, so the ELF signature is the one thing
// that can get it refused.
const QByteArray notElf = QByteArray::fromHex("feedface") + program.mid(4);
// Three bytes cannot hold the four-byte ELF signature, which tests a read that comes up short.
const QByteArray tooShort = program.left(3);

const QString host = u"github.com"_s;
const QString ytDlpPath = u"/yt-dlp/yt-dlp/releases/latest/download/yt-dlp_linux.zip"_s;
// makeInstaller does not pass this address on. The installer has to arrive at it by itself, or the
// checksum request finds no route.
const QString sumsPath = u"/yt-dlp/yt-dlp/releases/latest/download/SHA2-256SUMS"_s;
const QString ffmpegPath = u"/ffmpeg-static/releases/download/b6.0/ffmpeg-linux-x64.gz"_s;

class ToolInstallerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv, so they have to outlive this
        // function; hence the statics.
        static int argc = 1;
        static char name[] = "test_tool_installer";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        server = std::make_unique<FixtureServer>();
        server->mapHostsToLoopback();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        // Routes and requests of the test before must not answer or be counted in this one.
        server->reset();
        ASSERT_TRUE(home.isValid() && temp.isValid() && noSystem.isValid());
        for (const char *name : saved)
            savedValues.append(qgetenv(name));
        // The environment changes before any installer is made, so the paths it works out already
        // lie in the throwaway folders. TMPDIR points to temp, which is where leftovers() looks.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"data"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
    }

    void TearDown() override
    {
        // The values were saved in the order of the names, so one index serves both lists. A
        // variable that was not set comes back as an empty one, because qgetenv does not tell the
        // two apart.
        for (int i = 0; i < int(std::size(saved)); ++i)
            qputenv(saved[i], savedValues[i]);
    }

    // A well-formed release: the one-folder zip, its checksums and the ffmpeg gzip.
    QByteArray goodZip() const
    {
        // The second entry sits in a subfolder, so an install has to unpack the whole archive and
        // not just the executable.
        return zipOf({{executableName, program}, {u"_internal/base_library.zip"_s, QByteArray("data")}});
    }
    QByteArray goodGzip() const { return gzipOf(program); }
    // The executable inside the release's zip, named after the archive.
    const QString executableName = u"yt-dlp_linux"_s;

    void serve(const QByteArray &zip, const QByteArray &sums, const QByteArray &gz)
    {
        server->routeText(host, ytDlpPath, zip);
        server->routeText(host, sumsPath, sums);
        server->routeText(host, ffmpegPath, gz);
    }

    std::unique_ptr<ToolInstaller> makeInstaller(const QString &ffmpegDigest, QStringList systemFolders = {})
    {
        // By default the only system folder is an empty one. A yt-dlp or ffmpeg installed on the
        // test machine can then not turn an expected failure into a success.
        if (systemFolders.isEmpty())
            systemFolders = {noSystem.path()};
        auto installer = std::make_unique<ToolInstaller>(ToolInstaller::Sources{
            u"https://"_s + host + ytDlpPath, u"https://"_s + host + ffmpegPath, ffmpegDigest, systemFolders});
        // Records the text at each change, which lets the tests compare the exact sequence. The
        // installer is also the context object, so the lambda and its raw pointer go when the
        // installer does.
        QObject::connect(installer.get(), &ToolInstaller::messageChanged, installer.get(),
                         [this, i = installer.get()] { messages.append(i->message()); });
        return installer;
    }

    // Runs blocking installer calls on other threads while the GUI thread
    // serves their published changes.
    static void offGuiThread(const QList<std::function<void()>> &calls)
    {
        // The list of calls must not be empty: the thread that brings left to zero is the one that
        // ends the loop, and without threads exec() would not return. The quit is posted rather
        // than called directly, because quit() has no effect on a loop that has not started yet.
        QEventLoop loop;
        std::atomic<int> left = int(calls.size());
        std::vector<std::thread> threads;
        for (const auto &call : calls)
            threads.emplace_back([&, call] {
                call();
                // Through the engine's own hand-over, which the race checker can see.
                if (--left == 0)
                    MainThread::post([&loop] { loop.quit(); });
            });
        loop.exec();
        // The threads use loop and left, both on this stack, so they are joined before the
        // function returns.
        for (auto &thread : threads)
            thread.join();
    }

    QStringList leftovers() const
    {
        return QDir(AppPaths::temporaries())
            .entryList({u"vr-*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QString lastLogLine() const
    {
        const auto lines = QString::fromUtf8(readFile(AppPaths::logFile())).split(u'\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last();
    }
    QString echoVersion() const
    {
        return ToolInstaller::versionLine(u"/bin/echo"_s, ExternalTools::ytDlpVersionArguments);
    }

    static std::unique_ptr<FixtureServer> server;
    // SetUp and TearDown both walk this list, so a variable that a test changes belongs here as
    // well as in SetUp.
    static constexpr const char *saved[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"};
    QList<QByteArray> savedValues;
    QTemporaryDir home;
    QTemporaryDir temp;
    QTemporaryDir noSystem;
    QStringList messages;
};

std::unique_ptr<FixtureServer> ToolInstallerTest::server;

} // namespace

TEST_F(ToolInstallerTest, InstallsBothThenKeepsThem)
{
    const QByteArray zip = goodZip();
    const QByteArray gz = goodGzip();
    serve(zip, sumsFor(zip), gz);
    // Release addresses answer with a redirect to the file's storage host.
    server->redirect(host, ytDlpPath, u"https://objects.githubusercontent.com/asset/1"_s);
    // The bytes are the ones the checksums describe, but they are served only at the end of the
    // redirect, so the install succeeds only if the redirect is followed.
    server->routeText(u"objects.githubusercontent.com"_s, u"/asset/1"_s, zip);
    // A plain file named yt-dlp left directly in the tool folder; the install has to clear it
    // away, which is checked below.
    writeFile(QDir(AppPaths::bin()).filePath(u"yt-dlp"_s), "stale single-file copy");
    auto installer = makeInstaller(sha256(gz));

    offGuiThread({[&] { installer->install(); }});

    EXPECT_EQ(installer->ytDlpPath(), AppPaths::ytDlp());
    EXPECT_EQ(installer->ffmpegPath(), AppPaths::ffmpeg());
    EXPECT_EQ(installer->ytDlpStatus(), echoVersion());
    EXPECT_EQ(installer->ffmpegStatus(), u"-version"_s);
    EXPECT_FALSE(installer->busy());
    EXPECT_EQ(messages, (QStringList{Copy::toolsDownloading, Copy::toolsReady}));
    EXPECT_EQ(readFile(AppPaths::ytDlp()), program);
    // The support file has to stand beside the executable, with the folder layout of the zip kept.
    EXPECT_EQ(readFile(QDir(QFileInfo(AppPaths::ytDlp()).path()).filePath(u"_internal/base_library.zip"_s)), "data");
    EXPECT_EQ(readFile(AppPaths::ffmpeg()), program);
    for (const QString &tool : {AppPaths::ytDlp(), AppPaths::ffmpeg()}) {
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(tool).constData(), &info), 0);
        // The mask covers the set-id and sticky bits too. The zip records 0755 for its entry, but
        // gzip stores no mode at all, so ffmpeg can only get its mode from the installer.
        EXPECT_EQ(info.st_mode & 07777, 0755u) << tool.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(AppPaths::bin()).filePath(u"yt-dlp"_s)));
    EXPECT_EQ(leftovers(), QStringList());

    // Valid copies in the tool folder: nothing is downloaded again.
    server->clearRequests();
    messages.clear();
    offGuiThread({[&] { installer->install(); }});
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_EQ(messages, (QStringList{Copy::toolsDownloading, Copy::toolsReady}));
    EXPECT_EQ(installer->ytDlpStatus(), echoVersion());

    // With both ready, neither starts an install; installIfNeeded still probes.
    messages.clear();
    QFile::remove(AppPaths::logFile());
    // The two calls overlap on separate threads, so this also covers a probe that runs beside a
    // readiness check.
    offGuiThread({[&] { installer->ensureReady(); }, [&] { installer->installIfNeeded(); }});
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(installer->ffmpegStatus(), u"-version"_s);
}

TEST_F(ToolInstallerTest, ConcurrentCallersShareOneInstall)
{
    const QByteArray zip = goodZip();
    const QByteArray gz = goodGzip();
    serve(zip, sumsFor(zip), gz);
    auto installer = makeInstaller(sha256(gz));

    // The install publishes through the GUI thread, which does not serve it
    // until every caller has arrived, so no caller can find it finished.
    QEventLoop loop;
    std::atomic<int> left = 3;
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i)
        callers.emplace_back([&] {
            // All three callers have to return from here for the loop below to end, so a caller
            // left waiting would hang the test.
            installer->ensureReady();
            if (--left == 0)
                MainThread::post([&loop] { loop.quit(); });
        });
    // Gives the three threads time to reach ensureReady while nothing published is being handled
    // yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    loop.exec();
    for (auto &caller : callers)
        caller.join();

    EXPECT_EQ(messages, (QStringList{Copy::toolsDownloading, Copy::toolsReady}));
    // One request for each archive shows that two of the three callers waited for the first one's
    // install instead of starting their own.
    EXPECT_EQ(server->requestsTo(host, ytDlpPath).size(), 1);
    EXPECT_EQ(server->requestsTo(host, ffmpegPath).size(), 1);
    EXPECT_EQ(installer->ytDlpPath(), AppPaths::ytDlp());
}

TEST_F(ToolInstallerTest, FailedInstallsLeaveNothingAndLog)
{
    const QByteArray zip = goodZip();
    const QByteArray gz = goodGzip();
    const QString name = executableName;
    const QByteArray notElfZip = zipOf({{name, notElf}});
    const QByteArray shortZip = zipOf({{name, tooShort}});
    // The good executable comes first here and in the next archive, so the refusal can only be due
    // to the second entry.
    const QByteArray escapingZip = zipOf({{name, program}, {u"../escaped"_s, program}});
    const QByteArray absoluteZip = zipOf({{name, program}, {temp.filePath(u"absolute"_s), program}});
    // In the cases below the digest is taken from the cut file itself. The checksum therefore
    // matches, and the failure has to come from the unpacking.
    const QByteArray truncatedGz = gz.left(gz.size() / 2);
    const QByteArray plainFfmpeg = program; // not gzip at all

    struct Case
    {
        const char *what;
        QByteArray zip;
        QByteArray sums; // empty: answered 404
        QByteArray gz;
        QString ffmpegDigest;
        // True where only the ffmpeg half fails. The two tools are installed independently, so a
        // good yt-dlp stays in place although the install as a whole reports failure.
        bool ytDlpInstalled;
    };
    // Each case breaks one step and keeps the others valid. The archive that is not ELF, for
    // example, has a correct checksum, so it passes that check and is stopped by the look at its
    // contents.
    const Case cases[] = {
        {"yt-dlp archive missing", {}, sumsFor(zip), gz, sha256(gz), false},
        {"checksums missing", zip, {}, gz, sha256(gz), false},
        {"checksums without the archive", zip, sumsFor(zip, u"yt-dlp_macos.zip"_s), gz, sha256(gz), false},
        {"yt-dlp checksum mismatch", zip, sumsFor(goodZip() + "x"), gz, sha256(gz), false},
        {"yt-dlp not ELF", notElfZip, sumsFor(notElfZip), gz, sha256(gz), false},
        {"yt-dlp shorter than 4 bytes", shortZip, sumsFor(shortZip), gz, sha256(gz), false},
        {"entry outside the folder", escapingZip, sumsFor(escapingZip), gz, sha256(gz), false},
        {"entry with an absolute path", absoluteZip, sumsFor(absoluteZip), gz, sha256(gz), false},
        {"ffmpeg archive missing", zip, sumsFor(zip), {}, sha256(gz), true},
        {"ffmpeg checksum mismatch", zip, sumsFor(zip), gz, sha256("something else"), true},
        {"ffmpeg gzip truncated", zip, sumsFor(zip), truncatedGz, sha256(truncatedGz), true},
        {"ffmpeg not gzip", zip, sumsFor(zip), plainFfmpeg, sha256(plainFfmpeg), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server->reset();
        // Removes the tools and the log of the previous case; otherwise an installed yt-dlp would
        // be found again and nothing would be downloaded.
        QDir(AppPaths::support()).removeRecursively();
        messages.clear();
        // An empty body means that no route is set up, which the server answers with a 404.
        if (!c.zip.isEmpty())
            server->routeText(host, ytDlpPath, c.zip);
        if (!c.sums.isEmpty())
            server->routeText(host, sumsPath, c.sums);
        if (!c.gz.isEmpty())
            server->routeText(host, ffmpegPath, c.gz);
        // A new installer for each case carries over no paths or status texts from the last one.
        auto installer = makeInstaller(c.ffmpegDigest);

        offGuiThread({[&] { installer->install(); }});

        EXPECT_EQ(messages, (QStringList{Copy::toolsDownloading, Copy::toolsFailed}));
        EXPECT_FALSE(installer->busy());
        EXPECT_TRUE(lastLogLine().endsWith(u" tool install: "_s + Copy::toolsFailed)) << lastLogLine().toStdString();
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_FALSE(QFileInfo::exists(AppPaths::ffmpeg()));
        // An archive unpacked in a folder directly below the temporary one would put "../escaped"
        // here.
        EXPECT_FALSE(QFileInfo::exists(QDir(temp.path()).filePath(u"escaped"_s)));
        EXPECT_FALSE(QFileInfo::exists(temp.filePath(u"absolute"_s)));
        EXPECT_EQ(installer->ffmpegPath(), QString());
        EXPECT_EQ(installer->ffmpegStatus(), Copy::notInstalled);
        if (c.ytDlpInstalled) {
            // The failure path finds the yt-dlp this install put in place.
            EXPECT_EQ(installer->ytDlpPath(), AppPaths::ytDlp());
            EXPECT_EQ(installer->ytDlpStatus(), echoVersion());
        } else {
            // Not only the executable but the folder around it must be absent, so no half-unpacked
            // release remains.
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(AppPaths::ytDlp()).path()));
            EXPECT_EQ(installer->ytDlpPath(), QString());
            EXPECT_EQ(installer->ytDlpStatus(), Copy::notInstalled);
        }
    }
}

TEST_F(ToolInstallerTest, TransportFailureIsLoggedWithItsText)
{
    const QByteArray zip = goodZip();
    FixtureServer::Response reset;
    reset.body = zip;
    // The download breaks off after it has begun, so the error comes from the transfer itself and
    // not from an HTTP status.
    reset.resetAfter = 10;
    server->route(host, ytDlpPath, reset);
    server->routeText(host, sumsPath, sumsFor(zip));
    auto installer = makeInstaller(sha256(goodGzip()));

    offGuiThread({[&] { installer->install(); }});

    EXPECT_EQ(installer->message(), Copy::toolsFailed);
    EXPECT_TRUE(lastLogLine().contains(u" tool install: "_s));
    // The user sees the general message, while the log has to carry the transfer's own error text.
    // A line that ended with the general message would have lost it.
    EXPECT_FALSE(lastLogLine().endsWith(Copy::toolsFailed)) << lastLogLine().toStdString();
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(ToolInstallerTest, FallsBackToSystemCopies)
{
    // No network answer at all; Debian's own yt-dlp and ffmpeg are in /usr/bin.
    auto installer = makeInstaller(u"00"_s, {noSystem.path(), u"/usr/bin"_s});

    // SetUp left the server without routes, so the downloads fail and the "00" digest is not
    // compared with a file. The search then passes the empty first folder and finds both programs
    // in the second.
    offGuiThread({[&] { installer->installIfNeeded(); }});

    // The message still reports the failed install, even though usable copies were found.
    EXPECT_EQ(installer->message(), Copy::toolsFailed);
    EXPECT_EQ(installer->ytDlpPath(), u"/usr/bin/yt-dlp"_s);
    EXPECT_EQ(installer->ffmpegPath(), u"/usr/bin/ffmpeg"_s);
    EXPECT_EQ(installer->ytDlpStatus(),
              ToolInstaller::versionLine(u"/usr/bin/yt-dlp"_s, ExternalTools::ytDlpVersionArguments));
    EXPECT_TRUE(installer->ffmpegStatus().startsWith(u"ffmpeg version"_s)) << installer->ffmpegStatus().toStdString();
}

TEST_F(ToolInstallerTest, VersionLine)
{
    // The rules behind the table: blank lines at the start are skipped, the first line with text
    // counts, and it is cut at 90 characters, so 120 become 90 and exactly 90 stay whole. Bytes
    // that are not valid UTF-8, output on the error stream only, no output or no program all give
    // the general text. The "%.0s" in printf consumes one argument without printing it, so seq 120
    // yields 120 times "x".
    const struct
    {
        const char *script; // body of a shell script; null: no program at all
        QString expected;
    } cases[] = {
        {"printf '\\n\\nv1.2\\nsecond\\n'", u"v1.2"_s},
        {"printf 'x%.0s' $(seq 120); echo", QString(90, u'x')},
        {"printf 'x%.0s' $(seq 90); echo", QString(90, u'x')},
        {"printf '\\377\\376 bad\\n'", Copy::usingSystem},
        {"echo only on error >&2", Copy::usingSystem},
        {"exit 3", Copy::usingSystem},
        {nullptr, Copy::usingSystem},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script ? c.script : "missing");
        const QString path = home.filePath(u"probe"_s);
        // Removes the script of the previous case, so that the null case really has no program at
        // this path.
        QFile::remove(path);
        if (c.script)
            writeFile(path, QByteArray("#!/bin/sh\n") + c.script + "\n");
        EXPECT_EQ(ToolInstaller::versionLine(path, {u"--version"_s}), c.expected);
    }
}

TEST_F(ToolInstallerTest, ExistingAndSystemBinary)
{
    const QString first = home.filePath(u"first"_s);
    const QString second = home.filePath(u"second"_s);
    writeFile(first + u"/script"_s, "#!/bin/sh\n");
    // A real ELF file without the execute bit. The folder "second" has an executable one of the
    // same name, which makes the search order visible.
    writeFile(first + u"/plain"_s, program, false);
    writeFile(first + u"/short"_s, tooShort);
    writeFile(first + u"/elf"_s, program);
    writeFile(second + u"/plain"_s, program);
    writeFile(second + u"/elf"_s, program);
    writeFile(second + u"/only"_s, "#!/bin/sh\n");

    // Only an executable ELF file counts as an installed copy.
    EXPECT_EQ(ToolInstaller::existing(first + u"/elf"_s), first + u"/elf"_s);
    for (const char *name : {"script", "plain", "short", "absent"})
        EXPECT_EQ(ToolInstaller::existing(first + u'/' + QString::fromUtf8(name)), std::nullopt) << name;

    // A system copy only has to be executable; the first folder wins.
    ToolInstaller installer({{}, {}, {}, {first, second}});
    // Both folders hold this name as an executable, so the answer shows that the earlier one is
    // taken.
    EXPECT_EQ(installer.systemBinary(u"elf"_s), first + u"/elf"_s);
    EXPECT_EQ(installer.systemBinary(u"script"_s), first + u"/script"_s);
    // The copy in the first folder is not executable, so it is passed over and the search goes on
    // to the second.
    EXPECT_EQ(installer.systemBinary(u"plain"_s), second + u"/plain"_s);
    EXPECT_EQ(installer.systemBinary(u"only"_s), second + u"/only"_s);
    EXPECT_EQ(installer.systemBinary(u"absent"_s), std::nullopt);
}

TEST(ToolArchive, PublishedDigest)
{
    const QString digest = QString(64, u'a');
    // Each line tests one rule: a plain entry, one with the "*" marker, upper-case digits and a
    // CRLF ending, a digest of 63 digits, and one of 64 characters that starts with "zz" and so is
    // not hexadecimal. The second is expected back in lower case.
    const QString sums = u"%1  yt-dlp_linux\n%2 *yt-dlp_linux.zip\r\n%3  short.zip\nzz%4  bad.zip\n"_s.arg(
        QString(64, u'b'), digest.toUpper(), QString(63, u'c'), QString(62, u'd'));
    EXPECT_EQ(ToolArchive::publishedDigest(sums, u"yt-dlp_linux.zip"_s), digest);
    EXPECT_EQ(ToolArchive::publishedDigest(sums, u"yt-dlp_linux"_s), QString(64, u'b'));
    // The last name is only the beginning of listed ones, so names have to match as a whole.
    for (const char *name : {"short.zip", "bad.zip", "yt-dlp_macos.zip", "yt-dlp"})
        EXPECT_EQ(ToolArchive::publishedDigest(sums, QString::fromUtf8(name)), std::nullopt) << name;
}
