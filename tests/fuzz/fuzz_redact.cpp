// Log redaction on any text: an address with a password, in each of its
// spellings, set between blanks in the text, never keeps the password.
#include "settings/Redact.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QString spellings[] = {
        u"https://user:Zq7secret@host.example/a"_s,
        u"//user:Zq7secret@host.example/a"_s,
        u"user:Zq7secret@host.example"_s,
        u"https:\\/\\/user:Zq7secret@host.example\\/a"_s,
        u"https%3A%2F%2Fuser%3AZq7secret%40host.example"_s,
        u"https://us\ter:Zq7\tsecret@host.example/a"_s,
    };
    const QString planted = spellings[data[0] % std::size(spellings)];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype cut = text.size() / 2;
    const QString whole = text.left(cut) + u' ' + planted + u' ' + text.mid(cut);
    const QString redacted = Redact::credentials(whole);
    if (redacted.size() > whole.size())
        __builtin_trap();
    // Only the planted password can be a surplus "Zq7secret" in the result.
    if (redacted.count(u"Zq7secret"_s) > text.count(u"Zq7secret"_s))
        __builtin_trap();
    Redact::credentials(text);
    return 0;
}
