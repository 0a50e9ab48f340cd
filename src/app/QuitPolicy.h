#pragma once

#include <QObject>

class QSocketNotifier;

// Which quit requests the application honours: its own quit command, and the
// end of the desktop session. Every other request is refused, so the tray
// application keeps running.
namespace QuitPolicy {

// Why the system asks the application to quit.
enum class Reason
{
    none,
    shutDown,
    restart,
    logOut,
    logOutWithoutAsking
};

bool shouldTerminate(bool quitRequested, Reason reason);

} // namespace QuitPolicy

// Holds every QEvent::Quit on the application object to the policy, and turns
// the signals by which a Linux session or service manager ends a process
// (SIGTERM, SIGHUP, and SIGINT from a terminal) and the session manager's
// "session ends" into an honoured quit. Lives on the GUI thread; one per process.
class QuitGate : public QObject
{
    Q_OBJECT

public:
    explicit QuitGate(QObject *parent = nullptr);
    ~QuitGate() override;

    // Set by the quit command just before it asks the application to quit.
    bool quitRequested = false;
    // Runs once, just before an honoured quit leaves the event loop.
    std::function<void()> beforeQuit;

    // Quits now for the session's end.
    void endOfSession(QuitPolicy::Reason reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void signalArrived();

    QuitPolicy::Reason m_reason = QuitPolicy::Reason::none;
    QSocketNotifier *m_notifier = nullptr;
    bool m_finishing = false;
};
