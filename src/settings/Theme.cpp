#include "settings/Theme.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

QString Theme::hexText(const Rgba &colour)
{
    const auto byte = [](double c) { return std::lround(std::clamp(c, 0.0, 1.0) * 255.0); };
    return u"#%1%2%3"_s.arg(byte(colour.r), 2, 16, QLatin1Char('0'))
        .arg(byte(colour.g), 2, 16, QLatin1Char('0'))
        .arg(byte(colour.b), 2, 16, QLatin1Char('0'))
        .toUpper();
}
