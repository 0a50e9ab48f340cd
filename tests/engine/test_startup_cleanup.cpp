#include "engine/StartupCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class StartupCleanupTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString path(const QString &relative) const { return root.filePath(relative); }

    void touch(const QString &relative)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
    }

    QStringList names(const QString &relative) const
    {
        return QDir(path(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir root;
};

// Only the staging folders of the download folder and the temporaries of the
// application's own folder go; what another program keeps under a like name
// in the shared temporary folder, and whatever a link points at, stays.
TEST_F(StartupCleanupTest, RemovesOnlyOurLeftoversAndFollowsNoLink)
{
    touch(u"downloads/.vrl-A/Clip.mp4.part"_s);
    touch(u"downloads/.vrl-B/deep/er/still.ytdl"_s);
    touch(u"downloads/Kept.mp4"_s);
    touch(u"downloads/.vrlnot-ours"_s);
    touch(u"own/vr-0F2E"_s);
    touch(u"own/vr-ck-x/vr-ck-1.txt"_s);
    touch(u"own/other-name"_s);
    touch(u"shared/vr-notes.txt"_s);
    touch(u"shared/vr-ck-live/vr-ck-2.txt"_s);
    touch(u"target/keep"_s);
    touch(u"target/.vrl-inside/keep"_s);
    // Links in place of a staging folder, of a temporary, and inside a staging folder.
    ASSERT_TRUE(QFile::link(path(u"target"_s), path(u"downloads/.vrl-link"_s)));
    ASSERT_TRUE(QFile::link(path(u"target"_s), path(u"own/vr-link"_s)));
    ASSERT_TRUE(QFile::link(path(u"target"_s), path(u"downloads/.vrl-A/into"_s)));

    StartupCleanup::removeLeftovers(path(u"downloads"_s), path(u"own"_s));

    EXPECT_EQ(names(u"downloads"_s), (QStringList{u".vrlnot-ours"_s, u"Kept.mp4"_s}));
    EXPECT_EQ(names(u"own"_s), QStringList{u"other-name"_s});
    EXPECT_EQ(names(u"shared"_s), (QStringList{u"vr-ck-live"_s, u"vr-notes.txt"_s}));
    EXPECT_EQ(names(u"shared/vr-ck-live"_s), QStringList{u"vr-ck-2.txt"_s});
    EXPECT_EQ(names(u"target"_s), (QStringList{u".vrl-inside"_s, u"keep"_s}));
    EXPECT_EQ(names(u"target/.vrl-inside"_s), QStringList{u"keep"_s});
}

// The temporaries folder is never reached through a link: one in its place
// (to the shared folder, say) is left alone with what it points at.
TEST_F(StartupCleanupTest, ATemporariesFolderThatIsALinkIsNotSwept)
{
    touch(u"shared/vr-notes.txt"_s);
    ASSERT_TRUE(QFile::link(path(u"shared"_s), path(u"own"_s)));
    StartupCleanup::removeLeftovers(QString(), path(u"own"_s));
    EXPECT_EQ(names(u"shared"_s), QStringList{u"vr-notes.txt"_s});
}

} // namespace
