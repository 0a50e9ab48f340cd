#pragma once

#include <QString>

// The one append-only plain-text log, AppPaths::logFile(). Each call writes one
// line: the UTC time to the second ("2025-03-04T05:06:07Z"), a space, the
// message (any address in it without its user and password), a line feed. Once the file has grown past 300000 bytes it
// is deleted and starts again. Callable from any thread; calls are serialised
// so lines never interleave. Failures lose the line and are not reported.
namespace AppLog {
void write(const QString &message);
}
