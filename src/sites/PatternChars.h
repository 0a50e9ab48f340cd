#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Character classes as the pattern engine reads them with Unicode properties
// on, for the scanners that follow fixed page patterns by hand.
namespace PatternChars {

// "\s": the space separators, the horizontal blanks (U+180E among them) and
// the vertical ones, line breaks included.
inline bool isBlank(QChar c) { return c.isSpace() || c.unicode() == 0x180E; }

inline bool isQuote(QChar c) { return c == u'"' || c == u'\''; }

// Whether c matches the pattern character p under the caseless option: both
// fold to the same character (simple case folding, so "ſ" matches "s").
inline bool sameCaseless(QChar c, QChar p)
{
    if (c == p)
        return true;
    const char16_t a = c.unicode(), b = p.unicode();
    if (a < 0x80 && b < 0x80) {
        const char16_t la = a | 0x20;
        return la >= u'a' && la <= u'z' && la == (b | 0x20);
    }
    return c.toCaseFolded() == p.toCaseFolded();
}

// Whether c matches the lower-case ASCII `letter` without regard to case.
inline bool sameLetter(QChar c, QChar letter) { return sameCaseless(c, letter); }

// "\w" at i: a letter, a number or "_", a surrogate pair read as one character.
inline bool isWordAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, text[i + 1]));
    return c.isLetterOrNumber() || c == u'_';
}

// The length of the "\d" (a decimal digit of any script) at i: 0, 1 or 2 code units.
inline qsizetype digitLengthAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::isDigit(QChar::surrogateToUcs4(c, text[i + 1])) ? 2 : 0;
    return c.isDigit() ? 1 : 0;
}

} // namespace PatternChars
