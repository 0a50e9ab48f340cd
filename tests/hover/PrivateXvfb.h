#pragma once

// How the tests start an X server of their own: it writes its display number
// to standard output once it takes connections, and keeps its state when its
// last client leaves (without -noreset it would start afresh between the
// start-up probes' connections and could drop a client connecting meanwhile).

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

inline QStringList privateXvfbArguments()
{
    return {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s};
}

// Xvfb on a display of its own, named in DISPLAY once it takes connections:
// made before the application, which connects to it, so that what a test does
// to the pointer or the windows disturbs no other test.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        xvfb.start(u"Xvfb"_s, privateXvfbArguments());
        if (!xvfb.waitForReadyRead(10000))
            return;
        const QString number = QString::fromLatin1(xvfb.readLine()).trimmed();
        if (QRegularExpression(u"^\\d+$"_s).match(number).hasMatch()) {
            qputenv("DISPLAY", (u":"_s + number).toUtf8());
            ok = true;
        }
    }
    ~PrivateDisplay()
    {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
    bool ok = false;

private:
    QProcess xvfb;
};
