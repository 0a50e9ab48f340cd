#pragma once

// A dropdown on a real window over the real queue, settings and tool
// installer. The queue's runs end at once as cancelled, so the items keep
// whatever fields a test gives them.

#include "app/DropdownPanel.h"
#include "engine/Cancelled.h"
#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "engine/EnginePool.h"
#include "engine/MainThread.h"
#include "engine/ToolInstaller.h"
#include "settings/AppSettings.h"

#include "support/PrintValues.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Xvfb on a display of its own, so that no other test running at the same
// time takes the focus from the panel (which closes it) or moves the pointer.
// Ended at exit, by its process id.
inline void privateDisplay()
{
    static pid_t xvfb = 0;
    if (xvfb)
        return;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    const std::string fd = std::to_string(pipeFds[1]);
    xvfb = fork();
    if (xvfb == 0) {
        // Also ends when the test is killed before its exit handlers run.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(pipeFds[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    ::close(pipeFds[1]);
    char number[32] = {};
    ssize_t got = 0;
    for (ssize_t n; got < ssize_t(sizeof number) - 1 && (n = ::read(pipeFds[0], number + got, 1)) > 0;) {
        if (number[got] == '\n')
            break;
        ++got;
    }
    ::close(pipeFds[0]);
    number[got] = 0;
    std::atexit([] {
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
    });
    if (got > 0)
        qputenv("DISPLAY", QByteArray(":") + number);
}

inline QApplication &viewsApp()
{
    static int argc = 1;
    static char name[] = "views-test";
    static char *argv[] = {name, nullptr};
    privateDisplay();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt Quick's own statics go first at exit.
    static QApplication *app = new QApplication(argc, argv);
    app->setQuitOnLastWindowClosed(false);
    return *app;
}

inline PipelineParts standStillParts()
{
    PipelineParts parts;
    parts.resolve = [](const ResolveCall &) -> QList<ResolvedDownload> { throw Cancelled(); };
    parts.cookieHeader = [](const QString &, CookieBrowser, const QString &, const CancelFlag &) {
        return std::optional<QString>();
    };
    parts.transfer = [](const TransferContext &) -> QString { throw Cancelled(); };
    return parts;
}

class ViewsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        viewsApp();
        ASSERT_TRUE(home.isValid());
        settings = std::make_unique<AppSettings>(home.filePath(u"store.conf"_s));
        settings->setDownloadDirectory(QDir::homePath() + u"/Downloads/飛梭"_s);
        tools = std::make_unique<ToolInstaller>(ToolInstaller::Sources{});
        manager = std::make_unique<DownloadManager>(settings.get(), tools.get(), standStillParts());
        panel = std::make_unique<DropdownPanel>(manager.get(), settings.get(), tools.get());
    }

    void TearDown() override
    {
        panel.reset();
        manager.reset();
        // What the views left to the event loop (their deferred deletions) goes before the next test.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the panel under an icon at the top right of the screen and waits until it is drawn.
    void showPanel(const QRect &icon = QRect(900, 0, 24, 24))
    {
        panel->show(icon);
        waitShown(*panel);
    }

    // Until a shown panel is mapped, has the keyboard, is laid out and has
    // faded in (its fade animates the root item's opacity).
    static void waitShown(DropdownPanel &shown)
    {
        QQuickView *view = shown.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        EXPECT_TRUE(QTest::qWaitFor(
            [view] {
                return view->isActive() && view->rootObject()->opacity() == 1.0
                    && !QQuickTest::qIsPolishScheduled(view);
            },
            10000))
            << "active " << view->isActive() << ", opacity " << view->rootObject()->opacity();
    }

    // Runs the event loop until the view has no layout left to do and the
    // condition holds: pages and lists follow the model through bindings at
    // once, but are laid out only at the window's next polish.
    bool settle(const std::function<bool()> &condition = {}, int ms = 10000) const
    {
        QQuickView *view = panel->window();
        return QTest::qWaitFor([&] { return !QQuickTest::qIsPolishScheduled(view) && (!condition || condition()); },
                               ms);
    }

    // Whether the named item exists and is shown.
    bool shows(const QString &name) const
    {
        QQuickItem *item = findIn(panel->window()->rootObject(), name);
        return item && item->isVisible();
    }

    // By the visual tree: list delegates have no QObject parent.
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &found)
    {
        for (QQuickItem *child : from->childItems()) {
            if (child->objectName() == name)
                found.append(child);
            collect(child, name, found);
        }
    }
    static QQuickItem *findIn(QQuickItem *from, const QString &name)
    {
        QList<QQuickItem *> found;
        collect(from, name, found);
        return found.isEmpty() ? nullptr : found.first();
    }
    QQuickItem *find(const QString &name) const
    {
        QQuickItem *item = findIn(panel->window()->rootObject(), name);
        EXPECT_NE(item, nullptr) << name.toStdString();
        return item;
    }
    QList<QQuickItem *> findAll(const QString &name) const
    {
        QList<QQuickItem *> found;
        collect(panel->window()->rootObject(), name, found);
        return found;
    }

    // A queue item made through the paste road, then given the fields to show.
    DownloadItem *addItem(const QString &link)
    {
        EXPECT_TRUE(manager->enqueuePaste(link));
        // Its stand-in run ends at once; once that end is handled nothing
        // changes the fields the test gives the item.
        EXPECT_TRUE(QTest::qWaitFor([] { return enginePool().activeThreadCount() == 0; }, 60000));
        auto handled = std::make_shared<std::atomic<bool>>(false);
        MainThread::post([handled] { *handled = true; });
        EXPECT_TRUE(QTest::qWaitFor([handled] { return handled->load(); }, 60000));
        return manager->items().first();
    }

    QImage grab(const QString &pngName)
    {
        QImage image = panel->window()->grabWindow();
        const QString dir = QDir::current().filePath(u"views-png"_s);
        QDir().mkpath(dir);
        image.save(dir + u"/"_s + pngName);
        return image;
    }

    // The item's rectangle in the grabbed image's pixels.
    QRect rectIn(const QImage &image, QQuickItem *item) const
    {
        const qreal scale = image.width() / qreal(panel->window()->width());
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale).toAlignedRect();
    }

    // How many pixels of the rectangle are near the colour.
    static int pixelsNear(const QImage &image, const QRect &rect, const QColor &colour, int tolerance = 40)
    {
        int count = 0;
        const QRect inside = rect.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                        + std::abs(c.blue() - colour.blue())
                    <= tolerance)
                    ++count;
            }
        return count;
    }

    // The colour a person reads in the rectangle: the mean of the dozen
    // pixels that stand out most from its most common (background) colour.
    static QColor inkColour(const QImage &image, const QRect &rect)
    {
        QHash<QRgb, int> counts;
        const QRect inside = rect.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ++counts[image.pixel(x, y) | 0xff000000];
        QRgb background = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        const QColor back(background);
        QList<std::pair<int, QColor>> inked;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                inked.append({std::abs(c.red() - back.red()) + std::abs(c.green() - back.green())
                                  + std::abs(c.blue() - back.blue()),
                              c});
            }
        std::sort(inked.begin(), inked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        const int n = int(std::min<qsizetype>(12, inked.size()));
        if (n == 0)
            return back;
        double r = 0, g = 0, b = 0;
        for (int i = 0; i < n; ++i) {
            r += inked[i].second.redF();
            g += inked[i].second.greenF();
            b += inked[i].second.blueF();
        }
        return QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
    }

    // Which of the named colours the ink is nearest to.
    static QString nearest(const QColor &ink, const QList<std::pair<QString, QColor>> &named)
    {
        QString best;
        int bestDistance = INT_MAX;
        for (const auto &[name, c] : named) {
            const int d = std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green())
                + std::abs(c.blue() - ink.blue());
            if (d < bestDistance) {
                bestDistance = d;
                best = name;
            }
        }
        return best;
    }

    QColor viewColour(const char *role) const
    {
        QObject *colours = qvariant_cast<QObject *>(panel->dropdownView()->property("colors"));
        return colours->property(role).value<QColor>();
    }

    QTemporaryDir home;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ToolInstaller> tools;
    std::unique_ptr<DownloadManager> manager;
    std::unique_ptr<DropdownPanel> panel;
};
