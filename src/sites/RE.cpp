#include "sites/RE.h"

#include <QHash>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Patterns are compiled once per thread and kept: the link rules run the same
// few dozen on every link. Machine code would cost more than it saves on the
// short texts and the single runs over a page (about 15 µs a pattern), so it
// stays off; Qt reads this switch once, at the first pattern it optimises.
const bool jitOffAtLoad = [] {
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
    return true;
}();

// Enough for every fixed pattern of the rules; a caller that builds patterns
// from data cannot make the table grow without bound.
constexpr qsizetype maxKeptPatterns = 512;

std::optional<QRegularExpression> compile(const QString &pattern, RE::Options options)
{
    thread_local QHash<std::pair<QString, int>, QRegularExpression> kept;
    const std::pair<QString, int> key{pattern, options.toInt()};
    auto it = kept.constFind(key);
    if (it == kept.cend()) {
        if (kept.size() >= maxKeptPatterns)
            kept.clear();
        it = kept.insert(key, QRegularExpression(pattern, options | QRegularExpression::UseUnicodePropertiesOption));
    }
    // A copy shares the compiled pattern and stays valid when the table is cleared.
    if (!it->isValid())
        return std::nullopt;
    return *it;
}

} // namespace

QStringList RE::groups(const QRegularExpressionMatch &m)
{
    QStringList out;
    out.reserve(m.lastCapturedIndex() + 1);
    const int count = m.regularExpression().captureCount();
    for (int i = 0; i <= count; ++i) {
        const QString g = m.captured(i);
        out.append(g.isNull() ? QString(u""_s) : g);
    }
    return out;
}

bool RE::matches(const QString &pattern, const QString &text, Options options)
{
    const auto re = compile(pattern, options);
    return re && re->match(text).hasMatch();
}

std::optional<QStringList> RE::first(const QString &pattern, const QString &text, Options options)
{
    const auto re = compile(pattern, options);
    if (!re)
        return std::nullopt;
    const auto m = re->match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return groups(m);
}

QList<QStringList> RE::all(const QString &pattern, const QString &text, Options options)
{
    QList<QStringList> out;
    const auto re = compile(pattern, options);
    if (!re)
        return out;
    auto it = re->globalMatch(text);
    while (it.hasNext())
        out.append(groups(it.next()));
    return out;
}
