#pragma once

// A private desktop session with a real browser (Chromium or Firefox ESR) for
// the accessibility tests and the hover benchmark: its own X server (Xvfb),
// session bus, accessibility bus (switched on before the browser starts, as
// browsers require) and a local HTTP server for the fixture page, which the
// browser reaches under a public-looking name (Chromium through
// --host-resolver-rules; Firefox by forcing every name to the loopback
// address, so its page address keeps the server's port). Everything started
// here is stopped by its process id when the session ends.
//
// The environment of this process (DISPLAY, DBUS_SESSION_BUS_ADDRESS) is
// pointed at the private session before anything reads it, so make the
// session before the first D-Bus or GUI call of the program.

#include "hover/AXHelper.h"
#include "hover/AXTrust.h"
#include "hover/AtspiBus.h"
#include "hover/BrowserTree.h"
#include "hover/PrivateXvfb.h"
#include "hover/X11Connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

#ifndef VANDREL_FIXTURES_DIR
#error "VANDREL_FIXTURES_DIR must name tests/fixtures"
#endif

class BrowserSession
{
public:
    enum class Browser
    {
        chromium,
        firefox
    };

    // With a window manager (openbox) the browser's window is made active
    // and focus moves as on a desktop; without one nothing is ever active.
    explicit BrowserSession(Browser which = Browser::chromium, bool windowManager = false)
        : browser(which),
          withWindowManager(windowManager)
    {
        // A browser under the sanitizers on a busy machine may take seconds
        // to answer; the hover loop's quick give-up is not what these check.
        AtspiBus::setReplyLimitMs(10000);
        ok = start();
    }
    ~BrowserSession()
    {
        // The browser first, so that it does not see its buses vanish.
        for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
            QProcess &p = **it;
            if (p.state() == QProcess::NotRunning)
                continue;
            p.terminate();
            if (!p.waitForFinished(5000)) {
                p.kill();
                p.waitForFinished(2000);
            }
        }
    }

    static QString program(Browser which) { return which == Browser::chromium ? u"chromium"_s : u"firefox-esr"_s; }
    static bool installed(Browser which) { return !QStandardPaths::findExecutable(program(which)).isEmpty(); }

    // Where the fixture page is, as the browser shows it.
    QString pageURL() const { return origin + u"/hover/page.html"_s; }
    // The browser's first window in the accessibility tree.
    AXElement window() const { return BrowserTree::window(browserPid); }
    // The frame of the page element with that id, waiting for it to show.
    std::optional<QRectF> frameOf(const QString &id, int ms = 30000) const
    {
        std::optional<QRectF> frame;
        waitFor([&] { return (frame = AXHelper::shared().frame(BrowserTree::findByID(window(), id))).has_value(); },
                ms);
        return frame;
    }
    QString origin; // scheme, host and, for Firefox, port
    QString port;   // of the fixture server on 127.0.0.1

    const Browser browser;
    const bool withWindowManager;
    bool ok = false;
    QString error;
    qint32 browserPid = 0;
    bool trustedBeforePrompt = true;
    bool trustedAfterPrompt = false;

private:
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> processes;

    // Standard error goes to a file of its own, so that a chatty child never
    // blocks on a full pipe; so does standard output unless it is read.
    QProcess &spawn(const QString &program, const QStringList &args, bool readOutput = true)
    {
        processes.push_back(std::make_unique<QProcess>());
        QProcess &p = *processes.back();
        const QString log = dir.path() + u"/"_s + QString::number(processes.size());
        p.setProgram(program);
        p.setArguments(args);
        p.setStandardErrorFile(log + u".err"_s);
        if (!readOutput)
            p.setStandardOutputFile(log + u".out"_s);
        p.start();
        return p;
    }

    QString errorLog(const QProcess &p) const
    {
        for (size_t i = 0; i < processes.size(); ++i) {
            if (processes[i].get() == &p) {
                QFile f(dir.path() + u"/"_s + QString::number(i + 1) + u".err"_s);
                return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(2000)) : QString();
            }
        }
        return {};
    }

    // The first line a child prints that matches, within the time limit.
    static QString firstLine(QProcess &p, const QRegularExpression &pattern, int ms)
    {
        QElapsedTimer t;
        t.start();
        QByteArray seen;
        while (t.elapsed() < ms) {
            if (p.canReadLine() || p.waitForReadyRead(100)) {
                while (p.canReadLine()) {
                    const QString line = QString::fromUtf8(p.readLine()).trimmed();
                    const auto m = pattern.match(line);
                    if (m.hasMatch())
                        return m.captured(1);
                }
            }
            if (p.state() == QProcess::NotRunning)
                break;
        }
        return {};
    }

    bool fail(const QString &why)
    {
        error = why;
        return false;
    }

    bool writeFixtures(const QString &www)
    {
        QDir().mkpath(www + u"/hover"_s);
        const QString src = QStringLiteral(VANDREL_FIXTURES_DIR) + u"/hover/page.html"_s;
        if (!QFile::copy(src, www + u"/hover/page.html"_s))
            return false;
        QImage thumb(320, 180, QImage::Format_RGB32);
        thumb.fill(QColor(200, 60, 60));
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(QColor(60, 120, 200));
        return thumb.save(www + u"/hover/thumb.png"_s) && photo.save(www + u"/hover/photo.png"_s);
    }

    bool start()
    {
        if (!dir.isValid())
            return fail(u"no temporary folder"_s);

        // The accessibility switch is kept in GSettings; keep it in memory so
        // that the session leaves the user's settings alone.
        qputenv("GSETTINGS_BACKEND", "memory");
        QProcess &xvfb = spawn(u"Xvfb"_s, privateXvfbArguments());
        const QString display = firstLine(xvfb, QRegularExpression(u"^(\\d+)$"_s), 60000);
        if (display.isEmpty())
            return fail(u"Xvfb did not start"_s);
        qputenv("DISPLAY", (u":"_s + display).toUtf8());

        if (withWindowManager) {
            QProcess &wm = spawn(u"openbox"_s, {u"--sm-disable"_s}, false);
            if (!wm.waitForStarted(60000)
                || !waitFor([&] { return windowManagerRuns() || wm.waitForFinished(0); }, 60000)
                || !windowManagerRuns()) {
                const QString exit = wm.state() != QProcess::NotRunning ? QString()
                    : wm.exitStatus() == QProcess::CrashExit
                    ? u" (it was killed)"_s
                    : u" (it exited with "_s + QString::number(wm.exitCode()) + u")"_s;
                return fail(u"openbox did not start"_s + exit + u": "_s + errorLog(wm));
            }
        }

#ifdef VANDREL_TEST_BUS_CONFIG
        // The tests' bus starts only their stand-in desktop services.
        const QString busConfig = u"--config-file=" VANDREL_TEST_BUS_CONFIG ""_s;
#else
        const QString busConfig = u"--session"_s;
#endif
        QProcess &bus = spawn(u"dbus-daemon"_s, {busConfig, u"--nofork"_s, u"--print-address"_s});
        const QString address = firstLine(bus, QRegularExpression(u"^(unix:.*)$"_s), 60000);
        if (address.isEmpty())
            return fail(u"the session bus did not start"_s);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        qunsetenv("AT_SPI_BUS_ADDRESS");

        spawn(u"/usr/libexec/at-spi-bus-launcher"_s, {u"--launch-immediately"_s}, false);
        if (!waitFor([] { return busHasOwner(u"org.a11y.Bus"_s); }, 60000))
            return fail(u"the accessibility bus did not start"_s);
        trustedBeforePrompt = AXTrust::trusted();
        AXTrust::prompt();
        trustedAfterPrompt = AXTrust::trusted();

        const QString www = dir.path() + u"/www"_s;
        if (!writeFixtures(www))
            return fail(u"fixture files could not be written"_s);
        QProcess &server = spawn(
            u"python3"_s,
            {u"-u"_s, u"-m"_s, u"http.server"_s, u"0"_s, u"--bind"_s, u"127.0.0.1"_s, u"--directory"_s, www});
        port = firstLine(server, QRegularExpression(u"port (\\d+)"_s), 60000);
        if (port.isEmpty())
            return fail(u"the fixture server did not start"_s);

        // Both browsers also take these as a standing order to expose their tree.
        qputenv("ACCESSIBILITY_ENABLED", "1");
        qputenv("GNOME_ACCESSIBILITY", "1");
        QProcess *started = nullptr;
        if (browser == Browser::chromium) {
            // A www host over plain http: Chromium's address field hides both.
            origin = u"http://www.news.example.org"_s;
            QStringList args{u"--force-renderer-accessibility"_s,
                             u"--disable-gpu"_s,
                             u"--no-first-run"_s,
                             u"--disable-background-networking"_s,
                             u"--disable-component-update"_s,
                             u"--disable-sync"_s,
                             u"--no-default-browser-check"_s,
                             u"--password-store=basic"_s,
                             u"--force-device-scale-factor=1"_s,
                             u"--user-data-dir="_s + dir.path() + u"/profile"_s,
                             u"--window-position=0,0"_s,
                             u"--window-size=1200,780"_s,
                             u"--host-resolver-rules=MAP * 127.0.0.1:"_s + port,
                             pageURL()};
            // The sandbox cannot run as root; tests only ever switch it off there.
            if (geteuid() == 0)
                args.prepend(u"--no-sandbox"_s);
            started = &spawn(program(browser), args, false);
        } else {
            origin = u"http://news.example.org:"_s + port;
            const QString profile = dir.path() + u"/profile"_s;
            QDir().mkpath(profile);
            QFile prefs(profile + u"/user.js"_s);
            if (!prefs.open(QIODevice::WriteOnly))
                return fail(u"no Firefox profile"_s);
            prefs.write("user_pref(\"network.dns.forceResolve\", \"127.0.0.1\");\n"
                        "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                        "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                        "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                        "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n");
            prefs.close();
            started = &spawn(program(browser),
                             {u"--no-remote"_s, u"--new-instance"_s, u"--profile"_s, profile, u"-width"_s, u"1200"_s,
                              u"-height"_s, u"780"_s, pageURL()},
                             false);
        }
        QProcess &browserProcess = *started;
        if (!browserProcess.waitForStarted(60000))
            return fail(program(browser) + u" did not start"_s);
        browserPid = qint32(browserProcess.processId());
        // The wrapper scripts exec the browser, so the process id stays.
        if (!waitFor([this] { return AXHelper::shared().application(browserPid) != nullptr; }, 60000)) {
            return fail(program(browser) + u" did not appear on the accessibility bus: "_s + errorLog(browserProcess));
        }
        return true;
    }

    // A window manager says so on the root window (EWMH).
    static bool windowManagerRuns()
    {
        const auto x = X11Connection::open();
        if (!x)
            return false;
        xcb_connection_t *c = x->get();
        XcbReply<xcb_get_property_reply_t> check(xcb_get_property_reply(
            c, xcb_get_property(c, 0, x->root(), x->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr));
        return check && xcb_get_property_value_length(check.get()) >= 4;
    }

    static bool busHasOwner(const QString &name)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                        u"org.freedesktop.DBus"_s, u"NameHasOwner"_s);
        m << name;
        const QDBusMessage r = QDBusConnection::sessionBus().call(m, QDBus::Block, 1000);
        return r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty() && r.arguments().first().toBool();
    }

public:
    template <typename F>
    static bool waitFor(F done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (done())
                return true;
            QThread::msleep(100);
        }
        return done();
    }
};
