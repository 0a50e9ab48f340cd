#include "sites/RE.h"

using namespace Qt::StringLiterals;

namespace {

// Every call compiles its own pattern and uses it once, so compiling it to
// machine code first costs far more than it saves (about 15 µs a pattern).
// Qt reads this switch once, at the first pattern it optimises.
const bool jitOffAtLoad = [] {
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
    return true;
}();

std::optional<QRegularExpression> compile(const QString &pattern, RE::Options options)
{
    QRegularExpression re(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    if (!re.isValid())
        return std::nullopt;
    return re;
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
