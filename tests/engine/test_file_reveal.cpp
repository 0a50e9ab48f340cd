#include "PrivateBus.h"
#include "QueueHarness.h"

#include "engine/FileReveal.h"

#include <QDBusConnection>
#include <QDir>
#include <QUrl>

namespace {

// A file manager that records what it is asked to show.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<std::pair<QString, QStringList>> calls;

public slots:
    void ShowItems(const QStringList &uris, const QString &) { calls.append({u"ShowItems"_s, uris}); }
    void ShowFolders(const QStringList &uris, const QString &) { calls.append({u"ShowFolders"_s, uris}); }
};

class RevealTest : public QueueTest
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        // The second bus connection's traffic runs inside the uninstrumented
        // QtDBus and libdbus, which the race checker misreads; nothing here is
        // about threads.
        GTEST_SKIP() << "D-Bus message test";
#endif
        QueueTest::SetUp();
        static PrivateBus bus; // one bus for the process: the session connection is made once
        static const bool started = bus.start();
        ASSERT_TRUE(started);
        side = std::make_unique<QDBusConnection>(bus.serviceConnection(u"files"_s));
        ASSERT_TRUE(side->registerService(u"org.freedesktop.FileManager1"_s));
        ASSERT_TRUE(side->registerObject(u"/org/freedesktop/FileManager1"_s, &files, QDBusConnection::ExportAllSlots));
    }

    void TearDown() override
    {
        if (!side)
            return;
        side->unregisterObject(u"/org/freedesktop/FileManager1"_s);
        side->unregisterService(u"org.freedesktop.FileManager1"_s);
        QueueTest::TearDown();
    }

    bool calledOnce()
    {
        return eventually([&] { return files.calls.size() == 1; });
    }

    FakeFileManager files;
    std::unique_ptr<QDBusConnection> side;
};

TEST_F(RevealTest, ASavedFileIsShownSelected)
{
    const QString path = store.filePath(u"飛梭/my clip #1.mp4"_s);
    // Any item will do; this one never runs.
    DownloadItem item(u"https://example.com/v"_s, std::nullopt, DownloadIntent::video, u"v"_s, Site::generic);
    item.setFilePath(path);
    manager->reveal(&item);
    ASSERT_TRUE(calledOnce());
    EXPECT_EQ(files.calls[0].first, u"ShowItems"_s);
    EXPECT_EQ(files.calls[0].second, QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(QUrl(files.calls[0].second[0]).toLocalFile(), path);
}

TEST_F(RevealTest, WithoutAFileTheDownloadFolderIsMadeAndOpened)
{
    const QString folder = store.filePath(u"new/下載"_s);
    settings->setDownloadDirectory(folder);
    DownloadItem item(u"https://example.com/v"_s, std::nullopt, DownloadIntent::video, u"v"_s, Site::generic);
    manager->reveal(&item);
    ASSERT_TRUE(calledOnce());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(files.calls[0],
              std::make_pair(u"ShowFolders"_s, QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)}));
    files.calls.clear();
    manager->openFolder();
    ASSERT_TRUE(calledOnce());
    EXPECT_EQ(files.calls[0].first, u"ShowFolders"_s);
}

} // namespace

#include "test_file_reveal.moc"

using namespace Qt::StringLiterals;
