#include "settings/Redact.h"

#include <QRegularExpression>

QString Redact::credentials(const QString &text)
{
    if (!text.contains(u'@'))
        return text;
    // The user part runs to the last "@" before the host's end; a scheme is
    // letters, digits, "+", "." and "-" after a letter.
    static const QRegularExpression userPart(u"\\b([A-Za-z][A-Za-z0-9+.\\-]*://)[^\\s/?#\\\\]*@"_qs);
    QString result = text;
    result.replace(userPart, u"\\1"_qs);
    return result;
}
