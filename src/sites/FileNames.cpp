#include "sites/FileNames.h"

#include "sites/PathComponent.h"
#include "sites/SiteLogic.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

// A file name's length in user-perceived characters, before the extension.
constexpr qsizetype maxFilenameCharacters = 80;
// The length of an image address's file-name stem.
constexpr qsizetype maxStemCharacters = 40;

bool isInvisible(char16_t c)
{
    // The isolate controls (U+2066 to U+2069) reorder what follows them, like the embeddings.
    // U+061C, the Arabic letter mark, is a direction mark like U+200E and U+200F.
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || c == 0x2060 || (c >= 0x2066 && c <= 0x2069)
        || c == 0xFEFF || c == 0x061C;
}

// True for a character that draws nothing a reader could see: blanks, format
// and control characters, marks with nothing to sit on, and the letters and
// symbols fonts leave empty (the Hangul fillers, the blank Braille pattern).
bool drawsNothing(char32_t c)
{
    switch (c) {
    case 0x115F:
    case 0x1160:
    case 0x3164:
    case 0xFFA0:
    case 0x2800:
        return true;
    default:
        break;
    }
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool hasVisible(const QString &s)
{
    for (const char32_t c : s.toUcs4())
        if (!drawsNothing(c))
            return true;
    return false;
}

// Without trailing dots and blanks.
QString chopTrailing(const QString &s)
{
    qsizetype end = s.size();
    while (end > 0 && (s.at(end - 1) == u'.' || s.at(end - 1).isSpace()))
        --end;
    return s.left(end);
}

bool isForbidden(char16_t c)
{
    // Control characters too: a NUL would cut the name short at the system
    // call, and the 8-bit ones (U+009B is a terminal's CSI) act in a terminal.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c) {
    case u'/':
    case u':':
    case u'\\':
    case u'?':
    case u'%':
    case u'*':
    case u'|':
    case u'"':
    case u'<':
    case u'>':
    case u'\n':
    case u'\r':
    case u'\t':
        return true;
    default:
        return false;
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes percent-encoding; none when an escape is malformed or the bytes are not UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        const int hi = i + 2 < in.size() ? hexValue(in[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(in[i + 2]) : -1;
        if (lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    QString decoded = QString::fromUtf8(out);
    if (decoded.toUtf8() != out)
        return std::nullopt;
    return decoded;
}

} // namespace

QString SiteLogic::sanitizeFilename(const QString &name, const QString &fallback)
{
    QString s;
    s.reserve(name.size());
    for (const QChar c : name) {
        if (isInvisible(c.unicode()))
            continue;
        s += isForbidden(c.unicode()) ? QChar(u' ') : c;
    }
    s.replace(QRegularExpression(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption), u" "_s);
    // A name that starts with a dot is hidden, one that starts with a blank is
    // easily mistaken: dots and blanks go from the start until neither is left.
    qsizetype begin = 0;
    while (begin < s.size() && (s.at(begin) == u'.' || s.at(begin).isSpace()))
        ++begin;
    s = chopTrailing(s.sliced(begin).trimmed());
    if (!hasVisible(s))
        return fallback;
    if (s.size() <= maxFilenameCharacters || graphemeCount(s) <= maxFilenameCharacters)
        return s;
    // Cut again the way a whole name is, so that a name passes through unchanged a second time.
    const QString cut = chopTrailing(SiteLogic::leftGraphemes(s, maxFilenameCharacters).trimmed());
    // What can be seen may all lie past the cut.
    return hasVisible(cut) ? cut : fallback;
}

QString SiteLogic::fitFilenameBytes(const QString &name, qsizetype maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype fits = 0;
    qsizetype bytes = 0;
    for (qsizetype from = 0, to; (to = finder.toNextBoundary()) != -1; from = to) {
        bytes += QStringView(name).sliced(from, to - from).toUtf8().size();
        if (bytes > maxBytes)
            break;
        fits = to;
    }
    return chopTrailing(name.left(fits));
}

QString SiteLogic::filenameStem(const QString &address)
{
    const auto url = parseURL(address);
    QString component = lastPathComponent(url ? url->path() : QString());
    if (const auto decoded = percentDecoded(component))
        component = *decoded;
    const qsizetype dot = component.lastIndexOf(u'.');
    if (dot >= 0 && graphemeCount(component.sliced(dot + 1)) <= 5)
        component.truncate(dot);
    const QString clean = sanitizeFilename(component, QString());
    if (clean.isEmpty() || clean == u"下載"_s)
        return u"image_"_s + shortHash(address);
    return SiteLogic::leftGraphemes(clean, maxStemCharacters);
}

QString SiteLogic::shortHash(const QString &text)
{
    uint32_t hash = 2166136261u;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return QString::asprintf("%08x", hash);
}

QString SiteLogic::carouselFilename(const QString &title, int index, int count)
{
    QString name = sanitizeFilename(title);
    if (count >= 2)
        name += u" ("_s + QString::number(index) + u')';
    return name;
}
