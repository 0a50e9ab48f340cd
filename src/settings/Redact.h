#pragma once

#include <QString>

namespace Redact {

// The text with the user and password part of every address in it removed
// ("https://user:secret@host/a" becomes "https://host/a"), for texts that
// are logged or shown.
QString credentials(const QString &text);

} // namespace Redact
