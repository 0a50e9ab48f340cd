#pragma once

#include "engine/DownloadManager.h"
#include "engine/DownloadStatus.h"
#include "hover/AXNode.h"
#include "hover/Browsers.h"
#include "hover/HoverButtonModel.h"
#include "hover/HoverPace.h"
#include "hover/HoverPlatform.h"
#include "hover/HoverTarget.h"
#include "settings/AutomationChoice.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class AXHelper;
class HoverButtonPanel;
class PageURLReader;
class QTimer;
class SerialQueue;

// The button's phase for the state of a queue item.
HoverButtonPhase buttonPhase(DownloadStatus status);

// The hover loop: while on, pointer movement and a 0.2 s tick ask the frontmost
// browser (on the worker thread "app.vandrel.ax") what lies under the pointer,
// float the button over a downloadable target, keep its look in step with the
// queue, hide it when the pointer leaves, and turn a click into a download or
// a reveal of the finished file. While the pointer rests over the same window
// a tick asks the browser again only once its last answer is a second old,
// and then first only what lies under the pointer: the whole classification
// runs again when that element or its record changed, or when the last one
// is five seconds old. While the pointer moves, it asks at most once per
// motionGap, and once more where the pointer comes to rest.
//
// Lives on the GUI thread, made there after the QApplication: every member
// but currentPageURL is called there, and the signals are emitted there.
// Browsers on Linux are never asked for their address by automation, so the
// question behind automationNeeded never arises and it is never emitted.
class HoverMonitor : public QObject
{
    Q_OBJECT
public:
    using QueueState = DownloadManager::LinkState;
    using Clock = HoverPlatform::Clock;

    // The desktop and the accessibility layer come from the owner (the
    // application gives the X11 and AT-SPI ones, tests made-up ones).
    HoverMonitor(std::shared_ptr<HoverPlatform> platform, AXHelper &ax, QObject *parent = nullptr);
    ~HoverMonitor() override;

    // The newest queue item's state for a source address.
    std::function<std::optional<QueueState>(const QString &sourceURL)> lookup;

    // Keeps the settings weakly, for their automation answer.
    void bind(AppSettings *settings);
    void setEnabled(bool on);
    void start();
    void stop();

    // The frontmost browser's page address. Any thread; reads the
    // accessibility tree on the caller's thread.
    std::optional<QString> currentPageURL();

    bool enabled() const { return m_enabled; }
    bool inFlight() const { return m_inFlight; }
    // Pointer motion is waiting to be asked about (its gap, or the running
    // hit test, is not over yet).
    bool motionDue() const { return paced.due(); }
    const std::optional<HoverTarget> &current() const { return m_current; }
    HoverButtonPanel &panel() const { return *m_panel; }

    // The loop's steps, public so that tests can drive them in order.
    // schedule() asks at once, whatever the last answer's age; motion() is
    // what pointer motion calls: paced, see motionGap.
    void schedule();
    void motion();
    void checkLeave();
    void tick();
    void click(bool option, bool shift);

    // Hides the button and its tip at once, for a window of ours that opens
    // (the dropdown a click on the button opened, over where it stood). The
    // target stays: a hit test shows the button again over it unless one of
    // our windows covers the page under the pointer or has the focus.
    void stepAside();

    static constexpr int tickMs = 200;
    // The least time between the starts of two hit tests that pointer
    // motion asks for: short enough that the button lands on a target within
    // about a tenth of a second of the pointer stopping on it (the wait plus
    // one hit test), long enough that a moving pointer costs the browser
    // little.
    static constexpr auto motionGap = std::chrono::milliseconds(80);
    // While the pointer rests and the same window stays in front, the tick
    // asks the browser again only after this long (a scrolled page).
    static constexpr auto restRetest = std::chrono::seconds(1);
    // How old a classification under a resting pointer may grow while the
    // element under it stays as it was.
    static constexpr auto restReclassify = std::chrono::seconds(5);
    // How long an answer about trust is taken as current.
    static constexpr auto trustAge = std::chrono::seconds(1);
    static constexpr qreal leaveZone = 14;
    static constexpr auto leaveDelay = std::chrono::milliseconds(180);
    static constexpr auto noteInterval = std::chrono::seconds(30);
    static constexpr int maxLoggedHits = 200;

signals:
    // A click on the button that asks for a download of the target.
    void targetClicked(const HoverTarget &target);
    // A click on the button of a finished download: show its file.
    void revealRequested(const QString &filePath);
    void automationNeeded();

private:
    struct Request
    {
        QPointF pointer;
        qint32 pid = 0;
        QString appName;
        BrowserFamily family = BrowserFamily::axOnly;
        AutomationChoice automation = AutomationChoice::unknown;
        QString bundleID;
        // The pointer rests where the last classification was made: a
        // look at the element under it may do.
        bool resting = false;
        Clock::time_point at{};
    };

    // What the last classification saw under the pointer and gave; only
    // the worker touches it.
    struct RestProbe
    {
        QByteArray key;
        AXNode record;
        std::optional<HoverTarget> target;
    };

    // What the last hit test was asked for, and when.
    struct Asked
    {
        QPointF pointer;
        FrontApp front;
        Clock::time_point at;
    };

    void schedule(bool fromTick);
    void pace(HoverPace::Step step);
    void paceFired();
    bool ownWindowAt(const QPointF &pointer) const;
    bool trustedNow();
    void applyQueueState();
    void hitTest(const Request &request);
    void finish(const std::optional<HoverTarget> &target, std::optional<qint32> lookupError, const QString &bundleID,
                std::optional<Clock::time_point> classified);
    void show(const HoverTarget &target);
    void note(const QString &key, const QString &line);
    void askForWebTree(qint32 pid, const QString &bundleID);
    AutomationChoice automation() const;

    std::shared_ptr<HoverPlatform> platform;
    AXHelper &ax;
    std::unique_ptr<HoverButtonPanel> m_panel;
    std::unique_ptr<PageURLReader> pages;
    QTimer *timer = nullptr;
    QTimer *paceTimer;
    HoverPace paced{motionGap};
    bool globalMonitor = false;
    bool m_inFlight = false;
    bool m_enabled = false;
    std::optional<Clock::time_point> outsideSince;
    std::optional<HoverTarget> m_current;
    std::optional<Asked> lastAsked;
    std::optional<Clock::time_point> trustReadAt;
    std::optional<Clock::time_point> classifiedAt; // of the last full classification asked for
    std::optional<RestProbe> restProbe;
    bool trustSeen = false;
    QPointer<AppSettings> settings;
    // The settings' answer as last seen on the GUI thread, for currentPageURL.
    std::atomic<AutomationChoice> automationSeen{AutomationChoice::unknown};
    QHash<QString, Clock::time_point> lastLog;
    QSet<qint32> manualAXPIDs;
    QSet<QString> loggedHits;
    // Last, so that it is destroyed first: no hit test outlives the fields.
    std::unique_ptr<SerialQueue> queue;
};
