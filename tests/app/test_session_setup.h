#pragma once

// What the shell's session tests share: a home of their own for the
// application, the session's accessibility switch, the application's log and
// the picture a hover click hands over.

#include "hover/HoverTarget.h"
#include "settings/AppPaths.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// Home, settings, data and temporaries in `dir`: nothing the application
// removes at start may belong to another test.
inline void useSessionHome(const QTemporaryDir &dir)
{
    QDir(dir.path()).mkpath(u"tmp"_s);
    qputenv("TMPDIR", (dir.path() + u"/tmp"_s).toUtf8());
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + u"/config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + u"/data"_s).toUtf8());
}

// The names the application's settings and paths are made of.
inline void nameTheApplication()
{
    QApplication::setOrganizationName(u"Vandrel"_s);
    QApplication::setApplicationName(u"Vandrel"_s);
}

inline void setAccessibility(bool on)
{
    QDBusInterface bus(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.freedesktop.DBus.Properties"_s,
                       QDBusConnection::sessionBus());
    bus.call(u"Set"_s, u"org.a11y.Status"_s, u"IsEnabled"_s, QVariant::fromValue(QDBusVariant(on)));
}

inline QString logText()
{
    QFile file(AppPaths::logFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline HoverTarget imageTarget()
{
    HoverTarget t;
    t.intent = DownloadIntent::image;
    t.sourceURL = u"https://images.example.org/photo.jpg"_s;
    t.frameAX = QRectF(10, 10, 300, 200);
    return t;
}
