#include "settings/AppPaths.h"

#include "TempHome.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

using AppPathsTest = TempHome;

TEST_F(AppPathsTest, LayoutUnderTheUsersFolders)
{
    const QString support = path(u"data/Vandrel"_s);
    EXPECT_EQ(AppPaths::support(), support);
    EXPECT_EQ(AppPaths::bin(), support + u"/bin"_s);
    EXPECT_EQ(AppPaths::ytDlp(), support + u"/bin/yt-dlp-dir/yt-dlp_linux"_s);
    EXPECT_EQ(AppPaths::ffmpeg(), support + u"/bin/ffmpeg"_s);
    EXPECT_EQ(AppPaths::logFile(), support + u"/log.txt"_s);
    EXPECT_EQ(AppPaths::temporaries(), support + u"/tmp"_s);
    EXPECT_EQ(AppPaths::runGroups(), support + u"/runs"_s);
    EXPECT_EQ(AppPaths::defaultDownloads(), path(u"Downloads/飛梭"_s));
}

TEST_F(AppPathsTest, FollowsChangesWithoutCaching)
{
    const QString before = AppPaths::support();
    const QString beforeDownloads = AppPaths::defaultDownloads();

    QDir(dir.path()).mkpath(u"other"_s);
    pointAt(path(u"other"_s));
    EXPECT_NE(AppPaths::support(), before);
    EXPECT_EQ(AppPaths::support(), path(u"other/data/Vandrel"_s));
    EXPECT_NE(AppPaths::defaultDownloads(), beforeDownloads);

    // The Downloads folder named by the user's XDG user-dirs file wins.
    QFile dirs(path(u"other/config/user-dirs.dirs"_s));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    dirs.close();
    EXPECT_EQ(AppPaths::defaultDownloads(), path(u"other/Fetched/飛梭"_s));
}

TEST_F(AppPathsTest, EnsureDirectoryMakesParentsAndNeverFails)
{
    const QString deep = path(u"a/b/c"_s);
    AppPaths::ensureDirectory(deep);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    AppPaths::ensureDirectory(deep); // existing: no error

    // A file in the way: nothing is made and nothing is thrown.
    QFile blocker(path(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppPaths::ensureDirectory(path(u"file/sub"_s));
    EXPECT_FALSE(QFileInfo::exists(path(u"file/sub"_s)));
}

// Only its user enters the support folder, whichever folder inside it is made
// first and whatever mode an earlier run left on it.
TEST_F(AppPathsTest, SupportFolderIsTheUsersOwn)
{
    const auto modeOf = [](const QString &folder) {
        return QFileInfo(folder).permissions()
            & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
               | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    };
    constexpr QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    AppPaths::ensureDirectory(AppPaths::bin());
    EXPECT_TRUE(QFileInfo(AppPaths::bin()).isDir());
    EXPECT_EQ(modeOf(AppPaths::support()), own);

    ASSERT_TRUE(QFile::setPermissions(AppPaths::support(),
                                      own | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    AppPaths::ensureDirectory(AppPaths::support());
    EXPECT_EQ(modeOf(AppPaths::support()), own);

    // The temporaries and the run records too, also when left open by an earlier run.
    for (const QString &folder : {AppPaths::temporaries(), AppPaths::runGroups()}) {
        AppPaths::ensureDirectory(folder);
        EXPECT_EQ(modeOf(folder), own) << folder.toStdString();
        ASSERT_TRUE(QFile::setPermissions(folder, own | QFile::ReadOther | QFile::ExeOther));
        AppPaths::ensureDirectory(folder + u"/inner"_s);
        EXPECT_EQ(modeOf(folder), own) << folder.toStdString();
    }

    // Other folders keep the usual mode.
    AppPaths::ensureDirectory(path(u"Downloads/飛梭"_s));
    EXPECT_TRUE(modeOf(path(u"Downloads/飛梭"_s)) & QFile::ReadOther);
}
