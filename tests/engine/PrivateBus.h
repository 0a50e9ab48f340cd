#pragma once

// A session bus of the test's own, so that fake desktop services registered
// here never meet those of tests running beside it. Call start() before the
// first use of QDBusConnection::sessionBus().

#include <QDBusConnection>
#include <QProcess>
#include <QString>

using namespace Qt::StringLiterals;

class PrivateBus
{
public:
    ~PrivateBus()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(2000);
        }
    }

    bool start()
    {
        // The test bus config: only stand-in services can be started on it.
        m_daemon.start(u"dbus-daemon"_s,
                       {u"--config-file=" VANDREL_TEST_BUS_CONFIG ""_s, u"--nofork"_s, u"--print-address=1"_s});
        if (!m_daemon.waitForStarted(5000))
            return false;
        while (!m_daemon.canReadLine())
            if (!m_daemon.waitForReadyRead(5000))
                return false;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return !m_address.isEmpty();
    }

    // A second connection to the bus, for the fake service's side.
    QDBusConnection serviceConnection(const QString &name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
};
