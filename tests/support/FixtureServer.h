#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A local HTTP and HTTPS server for tests (tests/support/fixture_server.py),
// with a self-signed certificate made at start. Routes are keyed by host name
// and path, so a client that maps public names to loopback (mapHostsToLoopback
// for the system's own libcurl transfers, curlArguments for the curl program,
// proxyURL for yt-dlp and browsers) fetches the sites' real addresses.
// Use it from one thread; it stops when destroyed.
class FixtureServer
{
public:
    struct Response
    {
        int status = 200;
        QMap<QString, QString> headers;
        QByteArray body;
        QString file;               // served instead of body when set
        std::optional<qint64> size; // generated body of this many bytes (with fill)
        char fill = 'a';
        double delaySeconds = 0; // before the answer starts
        int chunkSize = 0;       // slow body: this many bytes, then chunkDelaySeconds
        double chunkDelaySeconds = 0;
        std::optional<qint64> stallAfter; // send this many body bytes, then go silent
        double stallSeconds = 60;
        std::optional<qint64> resetAfter; // send this many body bytes, then reset the connection
        bool noContentLength = false;     // body ends when the connection closes
        std::optional<bool> ranges;       // answer Range requests with 206 (default: files and sized bodies)
    };

    struct Request
    {
        QString method;
        QString scheme;
        QString host;
        QString target; // path and query
        QList<QPair<QString, QString>> headers;

        // The value of a header (name compared without case), or none.
        std::optional<QString> header(const QString &name) const;
    };

    // extraHosts are added to the certificate's names, each also as "*." (one label deep).
    explicit FixtureServer(const QStringList &extraHosts = {});
    ~FixtureServer();
    FixtureServer(const FixtureServer &) = delete;
    FixtureServer &operator=(const FixtureServer &) = delete;

    quint16 httpPort() const { return m_httpPort; }
    quint16 httpsPort() const { return m_httpsPort; }
    QString caFile() const { return m_caFile; }

    // Routes registered later win. host "*" matches every host; a path with a
    // query matches only that query, one without matches any query. With
    // whenHeaders the route serves only requests with those header values,
    // with whenAbsent only requests without those headers.
    void route(const QString &host, const QString &path, const Response &response,
               const QMap<QString, QString> &whenHeaders = {}, const QStringList &whenAbsent = {});
    void routeText(const QString &host, const QString &path, const QByteArray &body, int status = 200,
                   const QMap<QString, QString> &headers = {});
    void routeFixture(const QString &host, const QString &path, const QString &fixturePath, int status = 200);
    void redirect(const QString &host, const QString &path, const QString &location, int status = 302);
    // Serves the files under dir at host + prefix.
    void mount(const QString &host, const QString &prefix, const QString &dir);

    QList<Request> requests();
    // Requests to host (and path without query, when given).
    QList<Request> requestsTo(const QString &host, const QString &path = {});
    void clearRequests();
    void reset(); // drops routes and requests

    // Every libcurl transfer of the process reaches this server for any host
    // on ports 80 and 443, trusting its certificate; undone on destruction.
    void mapHostsToLoopback(const QStringList &extraResolve = {});
    // Arguments that make the curl program do the same.
    QStringList curlArguments() const;
    // "http://127.0.0.1:<port>" for programs that take a proxy.
    QString proxyURL() const;

    // The absolute path of a file under tests/fixtures.
    static QString fixturePath(const QString &relative);
    static QByteArray readFixture(const QString &relative);

private:
    QJsonObject command(const QJsonObject &message);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_httpPort = 0;
    quint16 m_httpsPort = 0;
    QString m_caFile;
    bool m_mapped = false;
};
