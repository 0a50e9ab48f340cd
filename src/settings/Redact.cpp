#include "settings/Redact.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString Redact::credentials(const QString &text)
{
    if (!text.contains(u'@'))
        return text;
    // The user part runs to the last "@" before the host's end; a scheme is
    // letters, digits, "+", "." and "-" after a letter.
    static const QRegularExpression userPart(u"\\b([A-Za-z][A-Za-z0-9+.\\-]*://)[^\\s/?#\\\\]*@"_s);
    QString result = text;
    result.replace(userPart, u"\\1"_s);
    return result;
}
