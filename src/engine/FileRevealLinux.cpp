// The freedesktop file-manager interface over the session bus; when no file
// manager answers it, the folder is handed to xdg-open.
#include "engine/FileReveal.h"

#include "resolver/ChildSpawnLinux.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString service = u"org.freedesktop.FileManager1"_s;
const QString objectPath = u"/org/freedesktop/FileManager1"_s;

// A file URL, so that no path can ever be read as an option of xdg-open.
QString fileURL(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// Detached: the file manager it starts is the user's and runs on after us.
void xdgOpen(const QString &folder)
{
    static const char program[] = "/usr/bin/xdg-open";
    QByteArray url = fileURL(folder).toUtf8();
    char *argv[] = {const_cast<char *>(program), url.data(), nullptr};
    ChildSpawn::Setup setup;
    setup.program = program;
    setup.argv = argv;
    setup.envp = environ;
    setup.detached = true;
    int error = 0;
    ChildSpawn::start(setup, error);
}

// Asks the file manager; `fallbackFolder` is opened when the call fails.
void callFileManager(const QString &method, const QString &path, const QString &fallbackFolder)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, service, method);
    call << QStringList{fileURL(path)} << QString(); // URIs, startup id
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallbackFolder](QDBusPendingCallWatcher *done) {
                         if (done->isError())
                             xdgOpen(fallbackFolder);
                         done->deleteLater();
                     });
}

} // namespace

void FileReveal::showFile(const QString &path)
{
    callFileManager(u"ShowItems"_s, path, QFileInfo(path).absolutePath());
}

void FileReveal::openFolder(const QString &folder) { callFileManager(u"ShowFolders"_s, folder, folder); }
