// The freedesktop file-manager interface over the session bus; when no file
// manager answers it, the folder is handed to xdg-open.
#include "engine/FileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString service = u"org.freedesktop.FileManager1"_s;
const QString objectPath = u"/org/freedesktop/FileManager1"_s;

// A file URL, so that no path can ever be read as an option of xdg-open.
QString fileURL(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

void xdgOpen(const QString &folder) { QProcess::startDetached(u"/usr/bin/xdg-open"_s, {fileURL(folder)}); }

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
