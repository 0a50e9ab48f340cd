#include "engine/SpeedFormat.h"

// QString::asprintf formats numbers in the C locale whatever the process
// locale is, so the decimal separator is always ".".
QString SpeedFormat::text(double speed)
{
    if (speed >= 1'000'000)
        return QString::asprintf("%.1f MB/s", speed / 1'000'000);
    if (speed >= 1000)
        return QString::asprintf("%.0f KB/s", speed / 1000);
    if (speed > 1)
        return QString::asprintf("%.0f B/s", speed);
    return {};
}
