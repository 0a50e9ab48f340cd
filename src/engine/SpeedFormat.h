#pragma once

#include <QString>

// A transfer speed as the queue row shows it, in decimal units.
namespace SpeedFormat {
// Bytes per second → "1.5 MB/s", "512 KB/s", "80 B/s"; empty for 1 or less and for NaN.
QString text(double bytesPerSecond);
} // namespace SpeedFormat
