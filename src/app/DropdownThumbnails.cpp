#include "app/DropdownThumbnails.h"

#include "resolver/CurlSession.h"
#include "resolver/HTTP.h"
#include "settings/Copy.h"
#include "sites/BrowserHeaders.h"
#include "sites/ExtractFailure.h"
#include "sites/SiteLogic.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Fills itself on a pool thread; the view takes the image on its own thread
// after finished(). A failed fetch ends with an error text, so the view keeps
// its placeholder.
class ThumbResponse : public QQuickImageResponse, public QRunnable
{
public:
    ThumbResponse(DropdownThumbnails::Source source, QSize requested, std::shared_ptr<const std::atomic<bool>> stopping)
        : m_address(std::move(source.address)),
          m_file(std::move(source.file)),
          m_radius(source.cornerRadius),
          m_requested(requested),
          m_stopping(std::move(stopping))
    {
        setAutoDelete(false);
    }

    void run() override
    {
        try {
            QImage image = m_file.isEmpty() ? QImage::fromData(fetch()) : readSaved();
            if (image.isNull()) {
                m_error = u"not an image"_s;
            } else {
                m_image = shaped(image);
            }
        } catch (const std::exception &failure) {
            m_error = QString::fromUtf8(failure.what());
        }
        emit finished();
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override { return m_error; }

private:
    // The fetcher's own rules (public addresses only, no cookies, only status
    // 200, at most HTTP::maxBodyBytes), and given up at once when the provider goes.
    QByteArray fetch() const
    {
        if (!SiteLogic::parseURL(m_address) || !SiteLogic::isPublicHTTPURL(m_address))
            throw ExtractFailure(Copy::blockedURL);
        CurlSession::ensureGlobalInit();
        CurlSession::Request request;
        request.url = m_address;
        request.headers.insert(u"User-Agent"_s, QString::fromLatin1(SiteLogic::userAgent));
        QByteArray body;
        request.onData = [&](QByteArrayView chunk) {
            const qsizetype room = HTTP::maxBodyBytes - body.size();
            body.append(chunk.first(std::min(room, chunk.size())));
            return !*m_stopping && chunk.size() <= room;
        };
        // Also called about once a second while nothing arrives.
        request.onProgress = [this](qint64, qint64) { return !*m_stopping; };
        const CurlSession::Result result = CurlSession::perform(request);
        if (*m_stopping || result.aborted)
            throw std::runtime_error("stopped");
        if (result.status != 200)
            throw ExtractFailure(u"HTTP "_s + QString::number(result.status));
        return body;
    }

    QImage readSaved() const
    {
        QImageReader reader(m_file);
        reader.setAutoTransform(true);
        return reader.read();
    }

    // Scaled to fill the requested size, the overflow cut evenly, the corners rounded.
    QImage shaped(const QImage &image) const
    {
        if (!m_requested.isValid() || m_requested.isEmpty())
            return image;
        const QImage filled = image.scaled(m_requested, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRect middle((filled.width() - m_requested.width()) / 2, (filled.height() - m_requested.height()) / 2,
                           m_requested.width(), m_requested.height());
        QImage out(m_requested, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_requested)), m_radius, m_radius);
        p.setClipPath(clip);
        p.drawImage(QPoint(0, 0), filled, middle);
        return out;
    }

    const QString m_address;
    const QString m_file;
    const int m_radius;
    const QSize m_requested;
    const std::shared_ptr<const std::atomic<bool>> m_stopping;
    QImage m_image;
    QString m_error;
};

} // namespace

// Thumbnails fetched at the same time; the rest wait their turn.
constexpr int maxFetches = 4;

DropdownThumbnails::DropdownThumbnails() { m_pool.setMaxThreadCount(maxFetches); }

DropdownThumbnails::~DropdownThumbnails()
{
    // Fetches in flight give up instead of running to their time limits.
    *m_stopping = true;
    m_pool.waitForDone();
}

QQuickImageResponse *DropdownThumbnails::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new ThumbResponse(parse(id), requestedSize, m_stopping);
    m_pool.start(response);
    return response;
}

namespace {

// Marks a saved file's path after the radius; base64 never holds a slash.
const QString savedMark = u"file/"_s;

QString encoded(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString decoded(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding));
}

} // namespace

QString DropdownThumbnails::sourceFor(const QString &address, int cornerRadius)
{
    if (address.isEmpty() || !QUrl(address, QUrl::StrictMode).isValid())
        return {};
    // Base64 keeps the address whole through QML's URL handling.
    return u"image://thumb/%1/"_s.arg(std::max(cornerRadius, 0)) + encoded(address);
}

QString DropdownThumbnails::savedSourceFor(const QString &filePath, int cornerRadius)
{
    if (filePath.isEmpty())
        return {};
    return u"image://thumb/%1/"_s.arg(std::max(cornerRadius, 0)) + savedMark + encoded(filePath);
}

DropdownThumbnails::Source DropdownThumbnails::parse(const QString &id)
{
    const qsizetype slash = id.indexOf(u'/');
    if (slash < 0)
        return {};
    const int radius = id.left(slash).toInt();
    const QString rest = id.mid(slash + 1);
    if (rest.startsWith(savedMark))
        return {QString(), radius, decoded(rest.mid(savedMark.size()))};
    return {decoded(rest), radius, QString()};
}
