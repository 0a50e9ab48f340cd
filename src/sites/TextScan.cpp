#include "sites/TextScan.h"

namespace {

QStringList groups(const QRegularExpressionMatch &m)
{
    const int count = m.regularExpression().captureCount();
    QStringList out;
    out.reserve(count + 1);
    for (int i = 0; i <= count; ++i) {
        const QString g = m.captured(i);
        out.append(g.isNull() ? QString(u""_qs) : g);
    }
    return out;
}

QRegularExpression compiled(const QString &pattern, RE::Options options)
{
    return QRegularExpression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

TextScan::TextScan(QString text)
    : m_text(std::move(text))
    // An invalid text keeps the engine's own check, and so its answer (no match).
    , m_matchOptions(m_text.isValidUtf16() ? QRegularExpression::DontCheckSubjectStringMatchOption
                                           : QRegularExpression::NoMatchOption)
{
}

std::optional<QStringList> TextScan::first(const QString &pattern, RE::Options options) const
{
    const QRegularExpression re = compiled(pattern, options);
    if (!re.isValid())
        return std::nullopt;
    const auto m = re.match(m_text, 0, QRegularExpression::NormalMatch, m_matchOptions);
    if (!m.hasMatch())
        return std::nullopt;
    return groups(m);
}

QList<QStringList> TextScan::all(const QString &pattern, RE::Options options) const
{
    QList<QStringList> out;
    const QRegularExpression re = compiled(pattern, options);
    if (!re.isValid())
        return out;
    auto it = re.globalMatch(m_text, 0, QRegularExpression::NormalMatch, m_matchOptions);
    while (it.hasNext())
        out.append(groups(it.next()));
    return out;
}
