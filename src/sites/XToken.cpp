#include "sites/XToken.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

constexpr char base36[] = "0123456789abcdefghijklmnopqrstuvwxyz";

double readId(const QString &id)
{
    // Surrounding white space does not make a number.
    if (id.isEmpty() || id.front().isSpace() || id.back().isSpace())
        return 0;
    bool ok = false;
    const double value = id.toDouble(&ok);
    return ok ? value : 0;
}

} // namespace

QString SiteLogic::xSyndicationToken(const QString &id)
{
    const double v = (readId(id) / 1e15) * 3.141592653589793;
    // Beyond a signed 64-bit integer part there is no defined token.
    if (!std::isfinite(v) || v < -9223372036854775808.0 || v >= 9223372036854775808.0)
        return u"a"_s;
    const auto n = static_cast<int64_t>(std::floor(v));

    uint64_t magnitude = n < 0 ? uint64_t(0) - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    QString text;
    do {
        text.prepend(QLatin1Char(base36[magnitude % 36]));
        magnitude /= 36;
    } while (magnitude > 0);

    double f = v - static_cast<double>(n);
    if (f > 0) {
        text += u'.';
        for (int digits = 0; digits < 12 && f > 0; ++digits) {
            double d = std::floor(f * 36);
            d = std::clamp(d, 0.0, 35.0);
            text += QLatin1Char(base36[static_cast<int>(d)]);
            f = f * 36 - d;
        }
    }

    text.remove(u'0');
    text.remove(u'.');
    return text.isEmpty() ? u"a"_s : text;
}
