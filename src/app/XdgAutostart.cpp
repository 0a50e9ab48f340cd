#include "app/XdgAutostart.h"

#include "settings/Copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Exec= quoting: reserved characters force double quotes, inside which
// '"', '`', '$' and '\' are escaped; '%' is doubled as field codes demand.
QString quotedExec(const QString &path)
{
    QString escaped;
    bool needsQuotes = false;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            escaped += u'\\';
            needsQuotes = true;
        } else if (QStringLiteral(" \t\n'><~|&;*?#()").contains(c)) {
            needsQuotes = true;
        }
        escaped += c;
        if (c == u'%')
            escaped += u'%';
    }
    return needsQuotes ? u'"' + escaped + u'"' : escaped;
}

[[noreturn]] void fail(const QString &what) { throw std::runtime_error(what.toStdString()); }

} // namespace

QString XdgAutostart::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/vandrel.desktop"_s;
}

XdgAutostart::Status XdgAutostart::status()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString &line : text.split(u'\n')) {
        const QString l = line.trimmed();
        if (l.compare(u"Hidden=true"_s, Qt::CaseInsensitive) == 0)
            return Status::notRegistered;
    }
    return Status::enabled;
}

QString XdgAutostart::entryText(const QString &executable)
{
    return u"[Desktop Entry]\n"
           "Type=Application\n"
           "Name="_s
        + Copy::appName + u"\nComment="_s + Copy::appComment + u"\nExec="_s + quotedExec(executable)
        + u"\n"
          "Icon=vandrel\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n"_s;
}

bool XdgAutostart::isCurrent(const QString &executable)
{
    QFile file(entryPath());
    return file.open(QIODevice::ReadOnly) && file.readAll() == entryText(executable).toUtf8();
}

bool XdgAutostart::inBuildTree(const QString &executable)
{
    const QString tree = QDir::cleanPath(QStringLiteral(VANDREL_BUILD_TREE));
    const QString path = QDir::cleanPath(QFileInfo(executable).absoluteFilePath());
    return !tree.isEmpty() && path.startsWith(tree + u'/');
}

void XdgAutostart::registerApp(const QString &executable)
{
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        fail(u"cannot create "_s + QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    file.write(entryText(executable).toUtf8());
    if (!file.commit())
        fail(file.errorString());
}

void XdgAutostart::unregisterApp()
{
    QFile file(entryPath());
    if (file.exists() && !file.remove())
        fail(file.errorString());
}
