#pragma once

#include "engine/CancelFlag.h"
#include "engine/DownloadStatus.h"
#include "resolver/ResolvedDownload.h"
#include "sites/Site.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

// One queue entry. Lives on the GUI thread: every field is read and written
// there; only the cancel flag's contents are shared with the item's run.
// The published fields are properties the views bind to; every setter
// announces, also when the value is equal to the old one.
class DownloadItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString sourceURL READ sourceURL CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString filename READ filename WRITE setFilename NOTIFY filenameChanged)
    Q_PROPERTY(QString siteLabel READ siteLabel WRITE setSiteLabel NOTIFY siteLabelChanged)
    // The status as its case number (queued 0 … cancelled 4), which QML can compare.
    Q_PROPERTY(int status READ statusValue NOTIFY statusChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY statusChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QString speedText READ speedText WRITE setSpeedText NOTIFY speedTextChanged)
    Q_PROPERTY(QString detail READ detail WRITE setDetail NOTIFY detailChanged)
    // The optional texts read as empty when absent.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString filePath READ filePathText NOTIFY filePathChanged)
    Q_PROPERTY(QString thumbnailURL READ thumbnailURLText NOTIFY thumbnailURLChanged)

public:
    // The site only chooses the first site label; it is not kept.
    DownloadItem(const QString &sourceURL, const std::optional<QString> &hintImageURL, DownloadIntent intent,
                 const QString &title, Site site, QObject *parent = nullptr);

    QUuid id() const { return m_id; }
    QString idText() const { return m_id.toString(QUuid::WithoutBraces); }
    int generation() const { return m_generation; }
    // cancel and retry move the generation on, so late changes of an abandoned run are dropped.
    void bumpGeneration() { ++m_generation; }
    const std::shared_ptr<CancelFlag> &cancelFlag() const { return m_cancelFlag; }
    void renewCancelFlag() { m_cancelFlag = std::make_shared<CancelFlag>(); }
    QString sourceURL() const { return m_sourceURL; }
    std::optional<QString> hintImageURL() const { return m_hintImageURL; }
    DownloadIntent intent() const { return m_intent; }
    const std::optional<ResolvedDownload> &resolved() const { return m_resolved; }
    void setResolved(const std::optional<ResolvedDownload> &job) { m_resolved = job; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString filename() const { return m_filename; }
    void setFilename(const QString &filename);
    QString siteLabel() const { return m_siteLabel; }
    void setSiteLabel(const QString &label);
    DownloadStatus status() const { return m_status; }
    void setStatus(DownloadStatus status);
    int statusValue() const { return int(m_status); }
    QString statusLabel() const { return label(m_status); }
    double progress() const { return m_progress; }
    void setProgress(double progress);
    QString speedText() const { return m_speedText; }
    void setSpeedText(const QString &text);
    QString detail() const { return m_detail; }
    void setDetail(const QString &text);
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString> &message);
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    std::optional<QString> filePath() const { return m_filePath; }
    void setFilePath(const std::optional<QString> &path);
    QString filePathText() const { return m_filePath.value_or(QString()); }
    std::optional<QString> thumbnailURL() const { return m_thumbnailURL; }
    void setThumbnailURL(const std::optional<QString> &url);
    QString thumbnailURLText() const { return m_thumbnailURL.value_or(QString()); }

signals:
    void titleChanged();
    void filenameChanged();
    void siteLabelChanged();
    void statusChanged();
    void progressChanged();
    void speedTextChanged();
    void detailChanged();
    void errorMessageChanged();
    void filePathChanged();
    void thumbnailURLChanged();

private:
    const QUuid m_id;
    int m_generation = 0;
    std::shared_ptr<CancelFlag> m_cancelFlag;
    const QString m_sourceURL;
    const std::optional<QString> m_hintImageURL;
    const DownloadIntent m_intent;
    std::optional<ResolvedDownload> m_resolved;

    QString m_title;
    QString m_filename;
    QString m_siteLabel;
    DownloadStatus m_status = DownloadStatus::queued;
    double m_progress = 0;
    QString m_speedText;
    QString m_detail;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_filePath;
    std::optional<QString> m_thumbnailURL;
};
