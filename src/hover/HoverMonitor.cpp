#include "hover/HoverMonitor.h"

#include "hover/AXHelper.h"
#include "hover/Coordinates.h"
#include "hover/HoverButtonPanel.h"
#include "hover/HoverClassifier.h"
#include "hover/HoverPanel.h"
#include "hover/PageURLReader.h"
#include "hover/SerialQueue.h"
#include "settings/AppLog.h"
#include "settings/AppSettings.h"
#include "settings/CookieBrowser.h"
#include "sites/LinkRules.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

// Queued shows as running, and a cancelled download goes back to idle, so the button offers it
// again.
HoverButtonPhase buttonPhase(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::queued:
    case DownloadStatus::running:
        return HoverButtonPhase::running;
    case DownloadStatus::completed:
        return HoverButtonPhase::done;
    case DownloadStatus::failed:
        return HoverButtonPhase::failed;
    case DownloadStatus::cancelled:
        return HoverButtonPhase::idle;
    }
    return HoverButtonPhase::idle;
}

HoverMonitor::HoverMonitor(std::shared_ptr<HoverPlatform> desktop, AXHelper &helper, QObject *parent)
    : QObject(parent),
      platform(std::move(desktop)),
      ax(helper),
      m_panel(std::make_unique<HoverButtonPanel>([p = platform] { return p->pointer(); })),
      pages(std::make_unique<PageURLReader>(helper, [p = platform] { return p->now(); })),
      paceTimer(new QTimer(this)),
      queue(std::make_unique<SerialQueue>(u"app.vandrel.ax"_s))
{
    connect(m_panel.get(), &HoverButtonPanel::clicked, this, &HoverMonitor::click);
    paceTimer->setSingleShot(true);
    paceTimer->setTimerType(Qt::PreciseTimer);
    connect(paceTimer, &QTimer::timeout, this, &HoverMonitor::paceFired);
}

HoverMonitor::~HoverMonitor()
{
    // A running hit test finishes first; what it posts back is dropped with us.
    queue.reset();
    // The platform is shared and may outlive the monitor, so the motion callback is taken back
    // here.
    platform->watchMotion({});
}

// Dropping the old object's connections first keeps a late change in it from overwriting
// automationSeen, which from here on mirrors the new settings.
void HoverMonitor::bind(AppSettings *s)
{
    if (settings)
        disconnect(settings, nullptr, this, nullptr);
    settings = s;
    automationSeen = s ? s->automation() : AutomationChoice::unknown;
    if (!s)
        return;
    connect(s, &AppSettings::automationChanged, this, [this] { automationSeen = automation(); });
    connect(s, &QObject::destroyed, this, [this] { automationSeen = AutomationChoice::unknown; });
}

AutomationChoice HoverMonitor::automation() const
{
    return settings ? settings->automation() : AutomationChoice::unknown;
}

void HoverMonitor::setEnabled(bool on)
{
    if (on)
        start();
    else
        stop();
}

void HoverMonitor::start()
{
    if (m_enabled)
        return;
    const bool trusted = platform->trusted();
    trustSeen = trusted;
    trustReadAt = platform->now();
    AppLog::write(u"AX trusted: "_s + (trusted ? u"true"_s : u"false"_s) + u" (hover start)"_s);
    if (!trusted)
        return;
    m_enabled = true;
    QPointer<HoverMonitor> self(this);
    platform->watchMotion([self] {
        if (self)
            self->motion();
    });
    globalMonitor = true;
    timer = new QTimer(this);
    timer->setInterval(tickMs);
    connect(timer, &QTimer::timeout, this, &HoverMonitor::tick);
    timer->start();
}

void HoverMonitor::stop()
{
    m_enabled = false;
    if (globalMonitor) {
        platform->watchMotion({});
        globalMonitor = false;
    }
    delete timer;
    timer = nullptr;
    paceTimer->stop();
    paced.reset();
    m_panel->hideImmediately();
    m_current.reset();
    lastAsked.reset();
    classifiedAt.reset();
}

// The leave test comes before the queue's state: once it drops the target, applyQueueState finds
// none and the fading button keeps its last look.
void HoverMonitor::tick()
{
    schedule(true);
    checkLeave();
    applyQueueState();
}

void HoverMonitor::applyQueueState()
{
    if (!m_current)
        return;
    const auto state = lookup ? lookup(m_current->sourceURL) : std::nullopt;
    if (state)
        m_panel->apply(HoverButtonModel{buttonPhase(state->phase), state->progress, state->message});
    else
        m_panel->apply(HoverButtonModel{});
}

// Asking the session bus blocks; an answer a second old is current enough.
bool HoverMonitor::trustedNow()
{
    const auto now = platform->now();
    if (!trustReadAt || now - *trustReadAt >= trustAge) {
        trustSeen = platform->trusted();
        trustReadAt = now;
    }
    return trustSeen;
}

void HoverMonitor::schedule() { schedule(false); }

void HoverMonitor::motion()
{
    if (m_enabled)
        pace(paced.moved(platform->now(), m_inFlight));
}

void HoverMonitor::pace(HoverPace::Step step)
{
    if (step.kind == HoverPace::Step::askNow)
        schedule(false);
    else if (step.kind == HoverPace::Step::askLater)
        paceTimer->start(std::chrono::ceil<std::chrono::milliseconds>(step.wait));
}

// The timer ran the gap out: the pointer is asked about where it is now, or
// after the hit test that something else started meanwhile.
void HoverMonitor::paceFired()
{
    paced.fired();
    if (m_inFlight)
        paced.moved(platform->now(), true);
    else
        schedule(false);
}

// Qt asks the X server which top-level window lies under the point, so a
// browser's window over ours counts, and ours over the browser's.
bool HoverMonitor::ownWindowAt(const QPointF &pointer) const
{
    if (!qGuiApp)
        return false;
    const QPointF at = Coordinates::axPoint(pointer, Coordinates::primaryTop());
    const QWindow *window = QGuiApplication::topLevelAt(at.toPoint());
    return window && window != m_panel->panel()->windowHandle();
}

void HoverMonitor::schedule(bool fromTick)
{
    // Motion waiting for its turn asks soon enough; the tick leaves it that.
    if (!m_enabled || m_inFlight || (fromTick && paced.due()))
        return;
    if (!trustedNow()) {
        note(u"untrusted"_s,
             u"AX trusted: false (permission was revoked or invalidated by a rebuild; remove and "
             u"re-add the app in Accessibility)"_s);
        return;
    }
    if (m_panel->isMouseInside())
        return;
    const QPointF pointer = platform->pointer();
    const auto front = platform->frontmost();
    const auto family = front ? Browsers::family(front->bundleID) : std::nullopt;
    if (!front || front->pid == qint32(QCoreApplication::applicationPid()) || !family) {
        m_panel->hideImmediately();
        m_current.reset();
        lastAsked.reset();
        return;
    }
    // Nothing moved since the last answer: a tick asks again only once that
    // answer is a second old, which is how a page scrolled under the resting
    // pointer is still followed.
    const auto now = platform->now();
    const bool resting = fromTick && lastAsked && lastAsked->pointer == pointer && lastAsked->front == *front;
    if (resting && now - lastAsked->at < restRetest)
        return;
    // The browser answers for its page even where one of our windows (the
    // dropdown a click on the button opened) covers it: no button there.
    if (ownWindowAt(pointer)) {
        m_panel->hideImmediately();
        m_current.reset();
        lastAsked.reset();
        return;
    }
    lastAsked = Asked{pointer, *front, now};
    m_inFlight = true;
    paced.started(now);
    CookieBrowsers::setLastUsed(CookieBrowsers::forBundle(front->bundleID));
    const QString bundleID = front->bundleID.value_or(u"?"_s);
    if (*family == BrowserFamily::chromium && !manualAXPIDs.contains(front->pid)) {
        manualAXPIDs.insert(front->pid);
        askForWebTree(front->pid, bundleID);
    }
    const bool recent = classifiedAt && now - *classifiedAt < restReclassify;
    const Request request{pointer, front->pid, front->name, *family, automation(), bundleID, resting && recent, now};
    queue->post([this, request] { hitTest(request); });
}

// AT-SPI browsers build their web tree by themselves once accessibility is on;
// what can be asked is whether the browser is on the accessibility bus.
void HoverMonitor::askForWebTree(qint32 pid, const QString &bundleID)
{
    const AXElement app = ax.application(pid);
    const qint32 manual = ax.setBoolAttribute(app, u"AXManualAccessibility"_s, true);
    const qint32 enhanced = ax.setBoolAttribute(app, u"AXEnhancedUserInterface"_s, true);
    AppLog::write(u"AX web tree request for "_s + bundleID + u": manual="_s + QString::number(manual) + u" enhanced="_s
                  + QString::number(enhanced));
}

// On the worker thread. The monitor outlives every hit test (its destructor
// waits for the running one), and what is posted back is dropped once it is gone.
void HoverMonitor::hitTest(const Request &request)
{
    const QPointF point = Coordinates::axPoint(request.pointer);
    const AXElement app = ax.application(request.pid);
    const AXElement element = ax.elementAt(point, app);
    // Under a resting pointer, the same element with the same record gives
    // the same answer as the last classification did.
    if (request.resting && element && restProbe && restProbe->key == element->key()
        && ax.node(element) == restProbe->record) {
        finish(restProbe->target, std::nullopt, request.bundleID, std::nullopt);
        return;
    }
    pages->refresh(request.pid, request.appName, request.family, request.automation,
                   request.automation == AutomationChoice::allowed);
    const auto pageURL = pages->cached(request.pid);

    std::optional<HoverTarget> target;
    std::optional<qint32> lookupError;
    // Cleared first, so that finding no element leaves no stale record to match later.
    restProbe.reset();
    if (element) {
        AXNode record;
        target = HoverClassifier::classify(ax, element, pageURL, point, Coordinates::primaryScreenSize(), &record);
        // An absent target is stored too, so "nothing here" is reused just like a hit.
        restProbe = RestProbe{element->key(), record, target};
    } else {
        const qint32 code = ax.lastElementError();
        if (code != AXError::success && code != AXError::noValue)
            lookupError = code;
    }
    finish(target, lookupError, request.bundleID, request.at);
}

void HoverMonitor::finish(const std::optional<HoverTarget> &target, std::optional<qint32> lookupError,
                          const QString &bundleID, std::optional<Clock::time_point> classified)
{
    // One block, so the steps run on the GUI thread in this order.
    QMetaObject::invokeMethod(
        this,
        [this, target, lookupError, bundleID, classified] {
            if (classified)
                classifiedAt = classified;
            if (target) {
                show(*target);
            } else {
                if (lookupError)
                    note(u"axerr-"_s + bundleID,
                         u"AX element lookup failed in "_s + bundleID + u": error "_s + QString::number(*lookupError)
                             + u" (-25211 = accessibility not allowed)"_s);
                checkLeave();
            }
            m_inFlight = false;
            pace(paced.finished(platform->now()));
        },
        Qt::QueuedConnection);
}

void HoverMonitor::show(const HoverTarget &target)
{
    if (!m_enabled)
        return;
    if (m_current && m_current->sourceURL == target.sourceURL && m_current->intent == target.intent
        && qAbs(m_current->frameAX.x() - target.frameAX.x()) < 3
        && qAbs(m_current->frameAX.y() - target.frameAX.y()) < 3
        && qAbs(m_current->frameAX.width() - target.frameAX.width()) < 3) {
        outsideSince.reset();
        // It stepped aside for a window of ours that is gone or lies
        // elsewhere: back, where it was.
        if (!m_panel->panel()->isVisible())
            m_panel->present(m_current->frameAX);
        return;
    }
    m_current = target;
    outsideSince.reset();
    // The new target's own state, before the button shows over it.
    applyQueueState();
    const QString key = rawValue(target.intent) + u"|"_s + target.sourceURL;
    if (!loggedHits.contains(key) && loggedHits.size() < maxLoggedHits) {
        loggedHits.insert(key);
        AppLog::write(u"hover target: "_s + rawValue(target.intent) + u" "_s + target.sourceURL + u" frame="_s
                      + QString::number(qint64(target.frameAX.width())) + u"x"_s
                      + QString::number(qint64(target.frameAX.height())) + u" title="_s
                      + target.title.value_or(u"-"_s));
    }
    m_panel->present(target.frameAX);
}

void HoverMonitor::checkLeave()
{
    // A time left in outsideSince by an earlier target does no harm, since show clears it for each
    // new one.
    if (!m_current)
        return;
    const QRectF zone =
        Coordinates::appKitRect(m_current->frameAX).adjusted(-leaveZone, -leaveZone, leaveZone, leaveZone);
    if (zone.contains(platform->pointer()) || m_panel->isMouseInside()) {
        outsideSince.reset();
        return;
    }
    const auto now = platform->now();
    // The first sighting outside only starts the clock; coming back into the zone or onto the
    // button clears it.
    if (!outsideSince) {
        outsideSince = now;
        return;
    }
    if (now - *outsideSince > leaveDelay) {
        m_panel->fadeOut();
        // The target is forgotten as the fade begins, so a click on the fading button does
        // nothing.
        m_current.reset();
        outsideSince.reset();
    }
}

// A suppressed line does not renew the stored time, so a lasting condition is still logged once
// per noteInterval.
void HoverMonitor::note(const QString &key, const QString &line)
{
    const auto now = platform->now();
    const auto it = lastLog.constFind(key);
    if (it != lastLog.constEnd() && now - *it < noteInterval)
        return;
    lastLog.insert(key, now);
    AppLog::write(line);
}

void HoverMonitor::click(bool option, bool shift)
{
    if (!m_current)
        return;
    // A copy, so the target stays whole even if a connected slot causes m_current to be reset.
    const HoverTarget target = *m_current;
    // Shift on a video page asks for its cover: the same address with the image intent. This goes
    // before the test for a finished download.
    if (shift && target.intent == DownloadIntent::video && SiteLogic::isVideoPageURL(target.sourceURL)) {
        HoverTarget cover = target;
        cover.intent = DownloadIntent::image;
        emit targetClicked(cover);
        return;
    }
    const auto state = lookup ? lookup(target.sourceURL) : std::nullopt;
    // A finished download with a known file is revealed instead of fetched again; holding Alt
    // skips this and downloads anew.
    if (state && !option && state->phase == DownloadStatus::completed && state->filePath) {
        emit revealRequested(*state->filePath);
        return;
    }
    emit targetClicked(target);
}

void HoverMonitor::stepAside() { m_panel->hideImmediately(); }

std::optional<QString> HoverMonitor::currentPageURL()
{
    // The picker asks from the dropdown, whose window has the focus by then.
    const auto front = platform->frontmostOutsideSelf();
    const auto family = front ? Browsers::family(front->bundleID) : std::nullopt;
    if (!front || !family)
        return std::nullopt;
    CookieBrowsers::setLastUsed(CookieBrowsers::forBundle(front->bundleID));
    // Reads the mirrored value instead of the settings object, which may be gone by now.
    const AutomationChoice answer = automationSeen.load();
    pages->refresh(front->pid, front->name, *family, answer, answer == AutomationChoice::allowed);
    return pages->cached(front->pid);
}
