#pragma once

// Reading a test browser's accessibility tree and its CPU, shared by the
// real-browser tests and benchmarks.
#include "hover/AXHelper.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>

#include <ctime>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace BrowserTree {

// The browser's first window.
inline AXElement window(qint64 browserPid)
{
    AXHelper &ax = AXHelper::shared();
    const auto windows = ax.elementList(ax.application(qint32(browserPid)), u"AXWindows"_s);
    return windows.isEmpty() ? AXElement() : windows.first();
}

// The page element with that id, breadth first below the element.
inline AXElement findByID(const AXElement &root, const QString &id)
{
    AXHelper &ax = AXHelper::shared();
    QList<AXElement> queue{root};
    for (int seen = 0; !queue.isEmpty() && seen < 1500; ++seen) {
        const AXElement e = queue.takeFirst();
        if (ax.node(e).domID == id)
            return e;
        queue.append(ax.childList(e));
    }
    return {};
}

// CPU seconds of this process, all its threads.
inline double ownCPUSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU seconds of a process and every process below it (renderers, GPU,
// utility), from /proc.
inline double cpuSecondsOfTree(qint64 root)
{
    QHash<qint64, qint64> parentOf;
    QHash<qint64, double> cpu;
    const double tick = double(sysconf(_SC_CLK_TCK));
    QDirIterator it(u"/proc"_s);
    while (it.hasNext()) {
        it.next();
        bool isPid = false;
        const qint64 pid = it.fileName().toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(it.filePath() + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        const QStringList fields = text.mid(text.lastIndexOf(u')') + 2).split(u' ');
        if (fields.size() < 13)
            continue;
        parentOf.insert(pid, fields[1].toLongLong());
        cpu.insert(pid, (fields[11].toDouble() + fields[12].toDouble()) / tick);
    }
    double total = 0;
    for (auto i = cpu.cbegin(); i != cpu.cend(); ++i) {
        for (qint64 p = i.key(); p > 1; p = parentOf.value(p, 0)) {
            if (p == root) {
                total += i.value();
                break;
            }
        }
    }
    return total;
}

} // namespace BrowserTree
