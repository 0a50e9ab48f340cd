#include "engine/StartupCleanup.h"

#include "engine/RunGroupsLinux.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Deeper than any tree of ours; a deeper one is left, not followed down.
constexpr int maxDepth = 64;

// The names in the open folder `fd`, without "." and "..".
std::vector<std::string> namesIn(int fd)
{
    std::vector<std::string> names;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Removes `name` in the open folder `parent`, a folder with everything in it,
// when it is the user's own. Each step goes by descriptor from the folder
// above, so a link put in place of a folder is removed itself, never entered.
void removeEntry(int parent, const std::string &name, int depth)
{
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Not a folder (a file or a link): the entry itself goes.
        struct stat info = {};
        if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_uid == ::getuid()
            && !S_ISDIR(info.st_mode))
            ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && depth < maxDepth) {
        for (const std::string &inner : namesIn(fd))
            removeEntry(fd, inner, depth + 1);
        ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
}

void removeMatching(const QString &folder, const char *pattern, bool privateFolder)
{
    if (folder.isEmpty())
        return;
    // The download folder is the user's choice and may be reached through a
    // link; the private folder never is.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (privateFolder ? O_NOFOLLOW : 0);
    const int fd = ::open(QFile::encodeName(folder).constData(), flags);
    if (fd < 0)
        return;
    struct stat info = {};
    const bool ours = ::fstat(fd, &info) == 0 && (!privateFolder || info.st_uid == ::getuid());
    for (const std::string &name : ours ? namesIn(fd) : std::vector<std::string>())
        if (::fnmatch(pattern, name.c_str(), FNM_PERIOD) == 0)
            removeEntry(fd, name, 0);
    ::close(fd);
}

} // namespace

void StartupCleanup::removeLeftovers(const QString &downloadFolder, const QString &temporaryFolder)
{
    removeMatching(downloadFolder, ".vrl-*", false);
    removeMatching(temporaryFolder, "vr-*", true);
}

void StartupCleanup::endLeftoverRuns(const QString &recordFolder)
{
    RunGroups::endRecorded(recordFolder);
    RunGroups::recordIn(recordFolder);
}
