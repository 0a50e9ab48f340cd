#include "app/QuitPolicy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

bool QuitPolicy::shouldTerminate(bool quitRequested, Reason reason)
{
    if (quitRequested)
        return true;
    switch (reason) {
    case Reason::shutDown:
    case Reason::restart:
    case Reason::logOut:
    case Reason::logOutWithoutAsking:
        return true;
    case Reason::none:
        return false;
    }
    return false;
}

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop reads the pipe.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

QuitGate::QuitGate(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &QuitGate::signalArrived);
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(sig, &action, nullptr);
    }
    if (auto *gui = qobject_cast<QGuiApplication *>(qApp)) {
        // The session manager's last word before the session ends.
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { endOfSession(QuitPolicy::Reason::logOut); });
    }
}

QuitGate::~QuitGate()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void QuitGate::signalArrived()
{
    char buffer[16];
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    endOfSession(QuitPolicy::Reason::logOut);
}

void QuitGate::endOfSession(QuitPolicy::Reason reason)
{
    m_reason = reason;
    QCoreApplication::quit();
}

bool QuitGate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit) {
        if (!QuitPolicy::shouldTerminate(quitRequested, m_reason))
            return true;
        if (!m_finishing) {
            m_finishing = true;
            if (beforeQuit)
                beforeQuit();
        }
        // Leave the loop even if a window would refuse to close.
        QCoreApplication::exit(0);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
