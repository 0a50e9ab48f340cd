#include "engine/FileDownload.h"

#include "engine/Cancelled.h"
#include "resolver/CurlSession.h"
#include "settings/AppPaths.h"
#include "sites/ExtractFailure.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The temporary body file, removed unless it was handed over.
class BodyFile
{
public:
    BodyFile()
        : m_path(QDir(AppPaths::temporaries())
                     .filePath(u"vr-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()))
    {
        AppPaths::ensureDirectory(AppPaths::temporaries());
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // The reason alone: the random temporary name means nothing to the
        // user, and the failure wording must not read words into it.
        if (m_fd < 0)
            throw std::runtime_error(std::strerror(errno));
    }
    ~BodyFile()
    {
        close();
        if (!m_kept)
            QFile::remove(m_path);
    }

    bool write(QByteArrayView chunk)
    {
        const char *data = chunk.data();
        qsizetype left = chunk.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd, data, size_t(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                m_error = errno;
                return false;
            }
            data += written;
            left -= written;
        }
        return true;
    }

    // Closes the file; false with the error kept when the data did not all reach it.
    bool close()
    {
        if (m_fd < 0)
            return m_error == 0;
        if (::close(m_fd) != 0 && m_error == 0)
            m_error = errno;
        m_fd = -1;
        return m_error == 0;
    }

    QString handOver()
    {
        m_kept = true;
        return m_path;
    }
    int error() const { return m_error; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_kept = false;
};

} // namespace

QString FileDownload::start(const Request &request)
{
    if (m_cancelled)
        throw Cancelled();
    BodyFile body;
    qint64 lastReported = -1;

    CurlSession::Request fetch;
    fetch.url = request.url;
    fetch.headers = request.headers;
    fetch.noDataSeconds = request.noDataSeconds;
    fetch.totalSeconds = request.totalSeconds;
    fetch.onData = [&](QByteArrayView chunk) { return !m_cancelled && body.write(chunk); };
    fetch.onProgress = [&](qint64 received, qint64 expected) {
        if (m_cancelled)
            return false;
        // libcurl also calls while nothing moves; report only new data.
        if (received != lastReported && received > 0 && onProgress) {
            lastReported = received;
            onProgress(received, expected);
        }
        return true;
    };

    CurlSession::Result result;
    try {
        result = CurlSession::perform(fetch);
    } catch (const CurlSession::CurlError &) {
        if (m_cancelled)
            throw Cancelled();
        throw;
    }
    if (m_cancelled || result.aborted)
        throw Cancelled();
    if (!body.close() || body.error() != 0)
        throw std::runtime_error(std::strerror(body.error()));
    // Anything but HTTP counts as a plain success.
    const long status = result.status == 0 ? 200 : result.status;
    if (status >= 400)
        throw ExtractFailure(u"HTTP "_s + QString::number(status));
    return body.handOver();
}

void FileDownload::cancel() { m_cancelled = true; }
