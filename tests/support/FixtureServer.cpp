/*
 * Runs a Python server as a child process and drives it over its standard streams, one JSON object
 * per line. The constructor waits for a start line with the two ports and the certificate path;
 * after that, routes, mounts and queries go through command(), which writes one line and blocks
 * until one answer line arrives. The route helpers fill a Response and hand it to route(), which
 * turns it into JSON. Mapping hosts sets CurlSession overrides that outlive the call, so the
 * destructor removes them before it stops the child.
 */
#include "FixtureServer.h"

#include "resolver/CurlSession.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QJsonObject headerObject(const QMap<QString, QString> &headers)
{
    QJsonObject object;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The body has one source, chosen in this order: file, generated size, literal bytes. Literal
// bytes travel as Base64 because a JSON string cannot hold arbitrary binary data. Settings that
// were not asked for are left out of the object.
QJsonObject responseObject(const FixtureServer::Response &r)
{
    QJsonObject o{{u"status"_s, r.status}, {u"headers"_s, headerObject(r.headers)}};
    if (!r.file.isEmpty())
        o.insert(u"file"_s, r.file);
    else if (r.size) {
        o.insert(u"size"_s, double(*r.size));
        o.insert(u"fill"_s, QString(QLatin1Char(r.fill)));
    } else
        o.insert(u"bodyBase64"_s, QString::fromLatin1(r.body.toBase64()));
    if (r.delaySeconds > 0)
        o.insert(u"delay"_s, r.delaySeconds);
    if (r.chunkSize > 0) {
        o.insert(u"chunkSize"_s, r.chunkSize);
        o.insert(u"chunkDelay"_s, r.chunkDelaySeconds);
    }
    if (r.stallAfter) {
        o.insert(u"stallAfter"_s, double(*r.stallAfter));
        o.insert(u"stallSeconds"_s, r.stallSeconds);
    }
    if (r.resetAfter)
        o.insert(u"resetAfter"_s, double(*r.resetAfter));
    if (r.noContentLength)
        o.insert(u"noContentLength"_s, true);
    // Tests whether a value is present, not whether it is true: an explicit false is sent, while
    // an unset one leaves the choice to the server.
    if (r.ranges)
        o.insert(u"ranges"_s, *r.ranges);
    return o;
}

} // namespace

std::optional<QString> FixtureServer::Request::header(const QString &name) const
{
    // When a name is repeated, the first one in the list wins.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

FixtureServer::FixtureServer(const QStringList &extraHosts)
{
    if (!m_dir.isValid())
        throw std::runtime_error("fixture server: no temporary folder");
    QStringList args{QStringLiteral(VANDREL_TEST_SUPPORT_DIR "/fixture_server.py"), u"--dir"_s, m_dir.path()};
    for (const QString &host : extraHosts)
        args << u"--host"_s << host;
    // Standard output carries the protocol, so the child's error output goes straight to the
    // test's own error stream.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(u"/usr/bin/python3"_s, args);
    if (!m_process.waitForStarted(10000))
        throw std::runtime_error("fixture server: python3 did not start");
    // Waits for a whole line, since readLine() would otherwise return a fragment. The 20 seconds
    // apply to each wait for new data, not to the loop as a whole.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(20000))
            throw std::runtime_error("fixture server: no start line");
    }
    const QJsonObject hello = QJsonDocument::fromJson(m_process.readLine()).object();
    m_httpPort = quint16(hello.value(u"http"_s).toInt());
    m_httpsPort = quint16(hello.value(u"https"_s).toInt());
    m_caFile = hello.value(u"ca"_s).toString();
    // Invalid JSON, a missing key and a non-number all turn into port 0, so this one check catches
    // them.
    if (!m_httpPort || !m_httpsPort)
        throw std::runtime_error("fixture server: bad start line");
}

FixtureServer::~FixtureServer()
{
    // A server that never mapped hosts leaves the overrides alone, as another instance may have
    // set them.
    if (m_mapped)
        CurlSession::setTestOverrides(std::nullopt);
    // Ends the child's standard input; if the child has not exited 3 seconds later, it is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

// Answers are matched to messages by order alone, so each answer must be read before the next
// message is written. An answer without a true "ok" throws, so callers can use the result
// unchecked.
QJsonObject FixtureServer::command(const QJsonObject &message)
{
    // Compact JSON contains no line breaks, so the newline marks the end of the message.
    m_process.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    m_process.waitForBytesWritten(10000);
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(20000))
            throw std::runtime_error("fixture server: no answer");
    }
    const QJsonObject answer = QJsonDocument::fromJson(m_process.readLine()).object();
    if (!answer.value(u"ok"_s).toBool())
        throw std::runtime_error("fixture server: " + answer.value(u"error"_s).toString().toStdString());
    return answer;
}

void FixtureServer::route(const QString &host, const QString &path, const Response &response,
                          const QMap<QString, QString> &whenHeaders, const QStringList &whenAbsent)
{
    QJsonObject message{
        {u"cmd"_s, u"route"_s}, {u"host"_s, host}, {u"path"_s, path}, {u"response"_s, responseObject(response)}};
    if (!whenHeaders.isEmpty())
        message.insert(u"when"_s, headerObject(whenHeaders));
    if (!whenAbsent.isEmpty())
        message.insert(u"whenAbsent"_s, QJsonArray::fromStringList(whenAbsent));
    command(message);
}

void FixtureServer::routeText(const QString &host, const QString &path, const QByteArray &body, int status,
                              const QMap<QString, QString> &headers)
{
    Response r;
    r.status = status;
    r.body = body;
    r.headers = headers;
    route(host, path, r);
}

void FixtureServer::routeFixture(const QString &host, const QString &path, const QString &fixture, int status)
{
    Response r;
    r.status = status;
    r.file = fixturePath(fixture);
    // Files answer Range requests by default; turning that off keeps the reply at the given
    // status, not 206.
    r.ranges = false;
    route(host, path, r);
}

void FixtureServer::redirect(const QString &host, const QString &path, const QString &location, int status)
{
    Response r;
    r.status = status;
    r.headers.insert(u"Location"_s, location);
    route(host, path, r);
}

void FixtureServer::mount(const QString &host, const QString &prefix, const QString &dir)
{
    command({{u"cmd"_s, u"mount"_s}, {u"host"_s, host}, {u"prefix"_s, prefix}, {u"dir"_s, dir}});
}

QList<FixtureServer::Request> FixtureServer::requests()
{
    QList<Request> out;
    const QJsonArray list = command({{u"cmd"_s, u"requests"_s}}).value(u"requests"_s).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject o = value.toObject();
        Request r{o.value(u"method"_s).toString(),
                  o.value(u"scheme"_s).toString(),
                  o.value(u"host"_s).toString(),
                  o.value(u"target"_s).toString(),
                  {}};
        // Headers arrive as name and value pairs, not as an object, so repeated names and their
        // order are kept.
        for (const QJsonValue &pair : o.value(u"headers"_s).toArray())
            r.headers.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
        out.append(r);
    }
    return out;
}

// Fetches the whole log and filters it here. The query is cut from the target before comparing:
// "/a?x=1" matches path "/a", but a path given with a query matches nothing.
QList<FixtureServer::Request> FixtureServer::requestsTo(const QString &host, const QString &path)
{
    QList<Request> out;
    for (const Request &r : requests())
        if (r.host == host.toLower() && (path.isEmpty() || r.target.section(u'?', 0, 0) == path))
            out.append(r);
    return out;
}

void FixtureServer::clearRequests() { command({{u"cmd"_s, u"clear"_s}}); }

void FixtureServer::reset() { command({{u"cmd"_s, u"reset"_s}}); }

void FixtureServer::mapHostsToLoopback(const QStringList &extraResolve)
{
    CurlSession::TestOverrides o;
    o.caFile = m_caFile;
    o.connectTo = {u":443:127.0.0.1:"_s + QString::number(m_httpsPort),
                   u":80:127.0.0.1:"_s + QString::number(m_httpPort)};
    o.resolve = extraResolve;
    o.loopbackPorts = {m_httpPort, m_httpsPort};
    o.curlArguments = curlArguments();
    CurlSession::setTestOverrides(o);
    m_mapped = true;
}

QStringList FixtureServer::curlArguments() const
{
    return {u"--cacert"_s,     m_caFile,
            u"--connect-to"_s, u":443:127.0.0.1:"_s + QString::number(m_httpsPort),
            u"--connect-to"_s, u":80:127.0.0.1:"_s + QString::number(m_httpPort)};
}

QString FixtureServer::proxyURL() const { return u"http://127.0.0.1:"_s + QString::number(m_httpPort); }

QString FixtureServer::fixturePath(const QString &relative)
{
    return QStringLiteral(VANDREL_FIXTURES_DIR) + u'/' + relative;
}

// Throws when the file cannot be opened, so a missing fixture is not mistaken for an empty one.
QByteArray FixtureServer::readFixture(const QString &relative)
{
    QFile f(fixturePath(relative));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + relative.toStdString());
    return f.readAll();
}
