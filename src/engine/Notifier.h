#pragma once

#include <QString>

// Posts the system notice of a finished download. Any thread; nothing is
// reported back, and a desktop without a notification service shows nothing.
namespace Notifier {
// Called once at launch.
void prepare();
// Title "下載完成", body "下載完成：" followed by the file name.
void finished(const QString &name);
} // namespace Notifier
