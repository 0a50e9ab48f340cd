#include "engine/DownloadItem.h"

#include "settings/Redact.h"

DownloadItem::DownloadItem(const QString &sourceURL, const std::optional<QString> &hintImageURL, DownloadIntent intent,
                           const QString &title, Site site, QObject *parent)
    : QObject(parent),
      m_id(QUuid::createUuid()),
      m_cancelFlag(std::make_shared<CancelFlag>()),
      m_sourceURL(sourceURL),
      m_hintImageURL(hintImageURL),
      m_intent(intent),
      m_title(Redact::credentials(title)),
      m_siteLabel(SiteNames::of(site))
{
    // A case-sensitive prefix test on the raw hint: "https://" passes, "HTTP://" does not.
    if (hintImageURL && hintImageURL->startsWith(u"http"))
        m_thumbnailURL = hintImageURL;
}

void DownloadItem::setTitle(const QString &title)
{
    m_title = Redact::credentials(title);
    emit titleChanged();
}

void DownloadItem::setFilename(const QString &filename)
{
    m_filename = filename;
    emit filenameChanged();
}

void DownloadItem::setSiteLabel(const QString &label)
{
    m_siteLabel = label;
    emit siteLabelChanged();
}

void DownloadItem::setStatus(DownloadStatus status)
{
    m_status = status;
    emit statusChanged();
}

void DownloadItem::setProgress(double progress)
{
    m_progress = progress;
    emit progressChanged();
}

void DownloadItem::setSpeedText(const QString &text)
{
    m_speedText = text;
    emit speedTextChanged();
}

void DownloadItem::setDetail(const QString &text)
{
    m_detail = Redact::credentials(text);
    emit detailChanged();
}

void DownloadItem::setErrorMessage(const std::optional<QString> &message)
{
    m_errorMessage = message ? std::optional(Redact::credentials(*message)) : std::nullopt;
    emit errorMessageChanged();
}

void DownloadItem::setFilePath(const std::optional<QString> &path)
{
    m_filePath = path;
    emit filePathChanged();
}

void DownloadItem::setThumbnailURL(const std::optional<QString> &url)
{
    m_thumbnailURL = url;
    emit thumbnailURLChanged();
}
