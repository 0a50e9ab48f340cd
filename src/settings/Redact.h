#pragma once

#include <QString>

namespace Redact {

// The text with the user and password part of every address in it removed
// ("https://user:secret@host/a" becomes "https://host/a"), for texts that
// are logged or shown. Also spelled without a scheme ("user:secret@host",
// "//user:secret@host"), JSON-escaped ("https:\/\/user:secret@host") and
// percent-encoded inside another address ("https%3A%2F%2Fuser%3Asecret%40host").
QString credentials(const QString &text);

} // namespace Redact
