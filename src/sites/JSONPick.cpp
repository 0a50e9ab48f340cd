#include "sites/JSONPick.h"

#include <array>
#include <memory>

namespace {

using JSONPick::Shape;

// Deeper than this the platform reader stops; well short of it the pass gives up.
constexpr int maxDepth = 500;
// Numbers longer than this, or with an exponent of three digits, may lie
// beyond what a double holds, where the platform reader's answer is its own.
constexpr qsizetype maxNumberLength = 200;

// Bytes a string holds without a second look: printable ASCII other than the
// quote and the backslash.
constexpr std::array<bool, 256> plainTable = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c)
        t[c] = c != '"' && c != '\\';
    return t;
}();

struct Kept;

// What was kept of one object: per member of its shape, the last value met.
struct Picked
{
    std::vector<std::unique_ptr<Kept>> members;
};

struct Kept
{
    qsizetype begin = 0;
    qsizetype end = 0;
    std::unique_ptr<Picked> inner; // when the value is an object and its shape picks members
};

class Pass
{
public:
    explicit Pass(const QByteArray &json)
        : m_p(reinterpret_cast<const unsigned char *>(json.constData())),
          m_n(json.size())
    { }

    // The top level; false when the text is not one the pass vouches for.
    bool document(const Shape &shape, std::unique_ptr<Picked> &picked, bool &isObject)
    {
        space();
        if (m_i >= m_n || (m_p[m_i] != '{' && m_p[m_i] != '['))
            return false;
        isObject = m_p[m_i] == '{';
        if (!value(isObject ? &shape : nullptr, picked, 0))
            return false;
        space();
        return m_i == m_n;
    }

private:
    void space()
    {
        while (m_i < m_n && (m_p[m_i] == ' ' || m_p[m_i] == '\t' || m_p[m_i] == '\n' || m_p[m_i] == '\r'))
            ++m_i;
    }

    bool literal(std::string_view word)
    {
        if (m_n - m_i < qsizetype(word.size()))
            return false;
        for (const char c : word) {
            if (m_p[m_i++] != static_cast<unsigned char>(c))
                return false;
        }
        return true;
    }

    // One value at m_i. With a shape and an object here, the shape's members
    // are kept into picked.
    bool value(const Shape *shape, std::unique_ptr<Picked> &picked, int depth)
    {
        if (m_i >= m_n)
            return false;
        switch (m_p[m_i]) {
        case '{':
            return object(shape, picked, depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return string(nullptr);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    bool object(const Shape *shape, std::unique_ptr<Picked> &picked, int depth)
    {
        if (depth > maxDepth)
            return false;
        const bool picking = shape && !shape->members.empty();
        if (picking) {
            picked = std::make_unique<Picked>();
            picked->members.resize(shape->members.size());
        }
        ++m_i;
        space();
        if (m_i < m_n && m_p[m_i] == '}') {
            ++m_i;
            return true;
        }
        while (true) {
            if (m_i >= m_n || m_p[m_i] != '"')
                return false;
            bool escaped = false;
            const qsizetype keyStart = m_i + 1;
            if (!string(&escaped))
                return false;
            const std::string_view key(reinterpret_cast<const char *>(m_p) + keyStart, m_i - 1 - keyStart);
            space();
            if (m_i >= m_n || m_p[m_i] != ':')
                return false;
            ++m_i;
            space();
            qsizetype member = -1;
            if (picking) {
                // A key written with escapes may spell a kept one.
                if (escaped)
                    return false;
                for (size_t k = 0; k < shape->members.size(); ++k) {
                    if (shape->members[k].key == key)
                        member = qsizetype(k);
                }
            }
            const qsizetype begin = m_i;
            std::unique_ptr<Picked> inner;
            if (!value(member >= 0 ? &shape->members[member].keep : nullptr, inner, depth))
                return false;
            if (member >= 0) {
                auto kept = std::make_unique<Kept>();
                kept->begin = begin;
                kept->end = m_i;
                kept->inner = std::move(inner);
                picked->members[member] = std::move(kept);
            }
            space();
            if (m_i >= m_n)
                return false;
            if (m_p[m_i] == '}') {
                ++m_i;
                return true;
            }
            if (m_p[m_i] != ',')
                return false;
            ++m_i;
            space();
        }
    }

    bool array(int depth)
    {
        if (depth > maxDepth)
            return false;
        ++m_i;
        space();
        if (m_i < m_n && m_p[m_i] == ']') {
            ++m_i;
            return true;
        }
        std::unique_ptr<Picked> none;
        while (true) {
            if (!value(nullptr, none, depth))
                return false;
            space();
            if (m_i >= m_n)
                return false;
            if (m_p[m_i] == ']') {
                ++m_i;
                return true;
            }
            if (m_p[m_i] != ',')
                return false;
            ++m_i;
            space();
        }
    }

    // A string at its opening quote; m_i ends after the closing one.
    bool string(bool *escaped)
    {
        ++m_i;
        while (true) {
            while (m_i < m_n && plainTable[m_p[m_i]])
                ++m_i;
            if (m_i >= m_n)
                return false;
            const unsigned char c = m_p[m_i];
            if (c == '"') {
                ++m_i;
                return true;
            }
            if (c == '\\') {
                if (escaped)
                    *escaped = true;
                if (!escape())
                    return false;
                continue;
            }
            if (c < 0x20 || !utf8())
                return false;
        }
    }

    bool escape()
    {
        if (m_i + 1 >= m_n)
            return false;
        const unsigned char c = m_p[m_i + 1];
        m_i += 2;
        switch (c) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u':
            if (m_n - m_i < 4)
                return false;
            for (int k = 0; k < 4; ++k, ++m_i) {
                const unsigned char h = m_p[m_i];
                if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F')))
                    return false;
            }
            return true;
        default:
            return false;
        }
    }

    // One UTF-8 sequence of two to four bytes: no overlong form, no
    // surrogate, nothing beyond U+10FFFF.
    bool utf8()
    {
        const unsigned char c = m_p[m_i];
        int more = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (m_n - m_i <= more)
            return false;
        const unsigned char second = m_p[m_i + 1];
        if (second < low || second > high)
            return false;
        for (int k = 2; k <= more; ++k) {
            if ((m_p[m_i + k] & 0xC0) != 0x80)
                return false;
        }
        m_i += more + 1;
        return true;
    }

    bool digits()
    {
        const qsizetype start = m_i;
        while (m_i < m_n && m_p[m_i] >= '0' && m_p[m_i] <= '9')
            ++m_i;
        return m_i > start;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number()
    {
        const qsizetype start = m_i;
        if (m_p[m_i] == '-')
            ++m_i;
        if (m_i >= m_n)
            return false;
        if (m_p[m_i] == '0')
            ++m_i;
        else if (!digits())
            return false;
        if (m_i < m_n && m_p[m_i] == '.') {
            ++m_i;
            if (!digits())
                return false;
        }
        if (m_i < m_n && (m_p[m_i] == 'e' || m_p[m_i] == 'E')) {
            ++m_i;
            if (m_i < m_n && (m_p[m_i] == '+' || m_p[m_i] == '-'))
                ++m_i;
            const qsizetype exponent = m_i;
            if (!digits() || m_i - exponent > 2)
                return false;
        }
        return m_i - start <= maxNumberLength;
    }

    const unsigned char *m_p;
    qsizetype m_n;
    qsizetype m_i = 0;
};

void write(QByteArray &out, const QByteArray &json, const Shape &shape, const Picked &picked)
{
    out += '{';
    bool first = true;
    for (size_t k = 0; k < shape.members.size(); ++k) {
        const Kept *kept = picked.members[k].get();
        if (!kept)
            continue;
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out.append(shape.members[k].key.data(), qsizetype(shape.members[k].key.size()));
        out += "\":";
        if (kept->inner)
            write(out, json, shape.members[k].keep, *kept->inner);
        else
            out.append(json.constData() + kept->begin, kept->end - kept->begin);
    }
    out += '}';
}

} // namespace

std::optional<QByteArray> JSONPick::pick(const QByteArray &json, const Shape &shape)
{
    Pass pass(json);
    std::unique_ptr<Picked> picked;
    bool isObject = false;
    if (!pass.document(shape, picked, isObject))
        return std::nullopt;
    if (!isObject)
        return QByteArray("[]");
    QByteArray out;
    if (picked)
        write(out, json, shape, *picked);
    else
        out = json; // a shape without members keeps everything
    return out;
}
