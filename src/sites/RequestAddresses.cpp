#include "sites/RequestAddresses.h"

#include "BuildConfig.h"
#include "sites/Hosts.h"
#include "sites/RE.h"
#include "sites/XToken.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

std::optional<QString> SiteLogic::xpcDefaultAppKey()
{
    static const std::optional<QString> key = []() -> std::optional<QString> {
        const QString configured = QString::fromUtf8(VANDREL_XPC_APP_KEY);
        if (!RE::matches(u"^[0-9a-f]{17}$"_s, configured))
            return std::nullopt;
        return configured;
    }();
    return key;
}

QString SiteLogic::urlEncodeAll(const QString &text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t cp = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return text;
            cp = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        } else if (c.isLowSurrogate()) {
            return text;
        }
        if (QChar::isLetterOrNumber(cp) || cp == U'-' || cp == U'.' || cp == U'_' || cp == U'~') {
            out += QString::fromUcs4(&cp, 1);
            continue;
        }
        const QByteArray utf8 = QString::fromUcs4(&cp, 1).toUtf8();
        for (const char byte : utf8) {
            const auto b = static_cast<unsigned char>(byte);
            out += u'%';
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

QString SiteLogic::igPostURL(const QString &code)
{
    return u"https://"_s + QLatin1String(Hosts::instagramWww) + u"/p/"_s + code + u'/';
}

QString SiteLogic::tvcfPlayURL(const QString &id)
{
    return u"https://"_s + QLatin1String(Hosts::tvcfMain) + u"/play/"_s + id;
}

QString SiteLogic::pinterestResourceURL(const QString &id)
{
    // The members must keep this order, so the object is written by hand;
    // only the id goes through the JSON writer, for its escaping.
    QString idJSON = QString::fromUtf8(QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact));
    idJSON = idJSON.mid(1, idJSON.size() - 2);
    const QString data = u"{\"options\":{\"id\":"_s + idJSON + u",\"field_set_key\":\"detailed\"}}"_s;
    const QString source = u"/pin/"_s + id + u'/';
    return u"https://"_s + QLatin1String(Hosts::pinterestWww) + u"/resource/PinResource/get/?source_url="_s
        + urlEncodeAll(source) + u"&data="_s + urlEncodeAll(data);
}

QString SiteLogic::xSyndicationURL(const QString &id)
{
    // The token is base-36 letters and digits, which query encoding leaves as they are.
    return u"https://"_s + QLatin1String(Hosts::xPostEmbed) + u"/tweet-result?id="_s + id + u"&token="_s
        + xSyndicationToken(id) + u"&lang=en"_s;
}

QStringList SiteLogic::threadsPageURLs(const QString &user, const QString &code, const std::optional<QString> &hostHint)
{
    QStringList hosts;
    const QString candidates[] = {
        hostHint.value_or(QString()),
        u"www."_s + QLatin1String(Hosts::threadsMain),
        u"www."_s + QLatin1String(Hosts::threadsAlternate),
    };
    for (const QString &h : candidates) {
        if (!h.isEmpty() && !hosts.contains(h))
            hosts.append(h);
    }
    const QString at = user.startsWith(u'@') ? user : u'@' + user;
    QStringList out;
    for (const QString &h : hosts)
        out.append(u"https://"_s + h + u'/' + at + u"/post/"_s + code);
    return out;
}

QString SiteLogic::xpcAPIURL(const QString &vid, const QString &appKey, const std::optional<QString> &token,
                             const std::optional<QString> &expiredAt)
{
    const QString key = appKey.isEmpty() ? xpcDefaultAppKey().value_or(QString()) : appKey;
    QString out = u"https://"_s + QLatin1String(Hosts::xpcMediaAPI) + u"/mod/api/v2/media/"_s + urlEncodeAll(vid)
        + u"?appKey="_s + urlEncodeAll(key);
    if (token && !token->isEmpty()) {
        out += u"&token="_s + urlEncodeAll(*token);
        if (expiredAt && !expiredAt->isEmpty())
            out += u"&expiredAt="_s + urlEncodeAll(*expiredAt);
        out += u"&extend=userInfo,userStatus"_s;
    }
    return out;
}
