#include "sites/JSONRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when the literal (sign, then digits without a leading zero) is beyond qint64.
bool overflows(const char *begin, const char *end)
{
    const bool negative = *begin == '-';
    const char *digits = negative ? begin + 1 : begin;
    const auto count = end - digits;
    if (count != 19)
        return count > 19;
    const char *limit = negative ? "9223372036854775808" : "9223372036854775807";
    return std::string_view(digits, 19) > std::string_view(limit, 19);
}

// Byte offsets of the integer literals that the JSON reader would turn into
// doubles and so round. Literals in key position are left alone: quoting
// them would make a broken document read.
std::vector<std::pair<qsizetype, qsizetype>> wideIntegers(const QByteArray &bytes)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    std::vector<bool> inObject;
    bool expectKey = false;
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        switch (c) {
        case '"':
            for (++i; i < n && data[i] != '"'; ++i) {
                if (data[i] == '\\')
                    ++i;
            }
            break;
        case '{':
            inObject.push_back(true);
            expectKey = true;
            break;
        case '[':
            inObject.push_back(false);
            expectKey = false;
            break;
        case '}':
        case ']':
            if (!inObject.empty())
                inObject.pop_back();
            expectKey = false;
            break;
        case ',':
            expectKey = !inObject.empty() && inObject.back();
            break;
        case ':':
            expectKey = false;
            break;
        default:
            if (c == '-' || isDigit(c)) {
                const qsizetype start = i;
                qsizetype j = c == '-' ? i + 1 : i;
                const qsizetype digitsStart = j;
                while (j < n && isDigit(data[j]))
                    ++j;
                qsizetype end = j;
                while (end < n
                       && (isDigit(data[end]) || data[end] == '.' || data[end] == 'e' || data[end] == 'E'
                           || data[end] == '+' || data[end] == '-'))
                    ++end;
                const bool plainInteger = end == j && j > digitsStart && data[digitsStart] != '0';
                if (plainInteger && !expectKey && overflows(data + start, data + j))
                    spans.emplace_back(start, j);
                i = end - 1;
            }
            break;
        }
    }
    return spans;
}

QByteArray quoteWideIntegers(const QByteArray &bytes)
{
    const auto spans = wideIntegers(bytes);
    if (spans.empty())
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 2 * qsizetype(spans.size()));
    qsizetype from = 0;
    for (const auto &[start, end] : spans) {
        out.append(bytes.constData() + from, start - from);
        out.append('"');
        out.append(bytes.constData() + start, end - start);
        out.append('"');
        from = end;
    }
    out.append(bytes.constData() + from, bytes.size() - from);
    return out;
}

// The exact integer a number holds, when it is whole and within 64 bits.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

} // namespace

std::optional<QJsonValue> SiteParsers::readJSON(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(quoteWideIntegers(bytes), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    return std::nullopt;
}

std::optional<QJsonValue> SiteParsers::readJSON(const QByteArray &bytes, const JSONPick::Shape &keep)
{
    if (const auto picked = JSONPick::pick(bytes, keep))
        return readJSON(*picked);
    return readJSON(bytes);
}

std::optional<QString> SiteParsers::string(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"1"_s : u"0"_s;
    case QJsonValue::Double:
        if (const auto whole = wholeNumber(value))
            return QString::number(*whole);
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return std::nullopt;
    }
}

qint64 SiteParsers::intValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        if (const auto whole = wholeNumber(value))
            return *whole;
        const double d = std::trunc(value.toDouble());
        constexpr double top = 9223372036854775807.0;
        if (!(d < top))
            return std::numeric_limits<qint64>::max();
        if (!(d > -top))
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    case QJsonValue::String:
        return intFromText(value.toString());
    default:
        return 0;
    }
}

void SiteParsers::walk(const QJsonValue &value, int depth, const std::function<void(const QJsonObject &)> &visit)
{
    if (depth > 80)
        return;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        visit(object);
        for (auto it = object.begin(); it != object.end(); ++it)
            walk(it.value(), depth + 1, visit);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            walk(element, depth + 1, visit);
    }
}

qint64 SiteParsers::intFromText(QStringView s)
{
    const qsizetype start = (s.startsWith(u'+') || s.startsWith(u'-')) ? 1 : 0;
    if (s.size() <= start)
        return 0;
    for (qsizetype i = start; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 v = s.toLongLong(&ok, 10);
    if (ok)
        return v;
    // All digits but wider than 64 bits: clamp as a number with an exponent
    // does. Integer literals this wide reach here as strings of their digits.
    return s.startsWith(u'-') ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}
