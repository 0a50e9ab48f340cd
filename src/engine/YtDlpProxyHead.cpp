#include "engine/YtDlpProxyHead.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace YtDlpProxyHead {

namespace {

constexpr qsizetype maxHeadBytes = 64 * 1024;

// Splits a complete head; false when a line holds a bare CR or continues the
// one before it (obsolete folding), which readers could each take differently.
bool parse(const QByteArray &text, Head &head)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains('\r'))
            return false;
    }
    const QList<QByteArray> request = lines.value(0).split(' ');
    if (request.size() != 3 || request[0].isEmpty() || request[1].isEmpty())
        return false;
    head.method = request[0];
    head.target = request[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.startsWith(' ') || line.startsWith('\t') || line.indexOf(':') <= 0)
            return false;
        head.fields << line;
    }
    return true;
}

QByteArray nameOf(const QByteArray &line) { return line.left(line.indexOf(':')).trimmed().toLower(); }

} // namespace

Reading read(int fd, std::chrono::steady_clock::time_point deadline, Head &head)
{
    QByteArray data;
    char buffer[8192];
    for (;;) {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            head.rest = data.mid(end + 4);
            return parse(data.left(end), head) ? Reading::complete : Reading::malformed;
        }
        if (data.size() > maxHeadBytes)
            return Reading::tooLarge;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                                - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Reading::ended;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Reading::ended;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return Reading::ended;
        data.append(buffer, got);
    }
}

std::optional<QByteArray> field(const Head &head, const QByteArray &name)
{
    const QByteArray wanted = name.toLower();
    for (const QByteArray &line : head.fields) {
        if (nameOf(line) == wanted)
            return line.mid(line.indexOf(':') + 1).trimmed();
    }
    return std::nullopt;
}

bool authorized(const std::optional<QByteArray> &authorization, const QByteArray &credentials)
{
    const QByteArray expected = "Basic " + credentials.toBase64();
    const QByteArray given = authorization.value_or(QByteArray());
    // Every byte of the expected value is looked at, whatever was given.
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char offered = i < given.size() ? given[i] : '\0';
        difference |= unsigned(quint8(offered) ^ quint8(expected[i]));
    }
    return difference == 0;
}

std::optional<std::pair<QString, quint16>> tunnelTarget(const QByteArray &target)
{
    const qsizetype colon = target.lastIndexOf(':');
    if (colon <= 0)
        return std::nullopt;
    QByteArray host = target.left(colon);
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const quint16 port = target.mid(colon + 1).toUShort(&ok);
    if (!ok || port == 0 || host.isEmpty())
        return std::nullopt;
    const QString ascii = host.contains(':') ? QString::fromLatin1(host)
                                             : QString::fromLatin1(QUrl::toAce(QString::fromUtf8(host)));
    if (ascii.isEmpty())
        return std::nullopt;
    return std::pair{ascii.toLower(), port};
}

std::optional<QUrl> plainTarget(const QByteArray &target)
{
    const QUrl url(QString::fromUtf8(target), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"http"_s || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString asciiHost(const QUrl &url) { return url.host(QUrl::EncodeUnicode).toLower(); }

std::optional<qint64> bodyLength(const Head &head)
{
    if (field(head, "Transfer-Encoding"))
        return std::nullopt;
    qint64 length = 0;
    bool seen = false;
    for (const QByteArray &line : head.fields) {
        if (nameOf(line) != "content-length")
            continue;
        bool ok = false;
        const qint64 value = line.mid(line.indexOf(':') + 1).trimmed().toLongLong(&ok);
        if (!ok || value < 0 || (seen && value != length))
            return std::nullopt;
        length = value;
        seen = true;
    }
    return length;
}

QByteArray originHead(const Head &head, const QUrl &url)
{
    QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!path.startsWith('/'))
        path.prepend('/');
    QByteArray host = asciiHost(url).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != 80)
        host += ':' + QByteArray::number(url.port());
    QByteArray out = head.method + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray &line : head.fields) {
        const QByteArray name = nameOf(line);
        if (name.startsWith("proxy-") || name == "authorization" || name == "connection" || name == "keep-alive"
            || name == "host" || name == "te" || name == "upgrade")
            continue;
        out += line + "\r\n";
    }
    return out + "Connection: close\r\n\r\n";
}

} // namespace YtDlpProxyHead
