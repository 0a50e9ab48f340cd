#pragma once

#include "engine/DownloadListModel.h"
#include "engine/DownloadStatus.h"
#include "engine/LiveWork.h"
#include "engine/PipelineParts.h"
#include "resolver/ResolvedDownload.h"
#include "sites/PageImage.h"
#include "sites/Site.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>

#include <memory>
#include <optional>

class AppSettings;
class DownloadItem;
class ToolInstaller;

// The one download queue. Lives on the GUI thread, and every operation below
// is called there. Each started item runs a DownloadRun on the engine's pool;
// the run holds the manager weakly and reaches it only on the GUI thread.
class DownloadManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DownloadListModel *items READ model CONSTANT)
    Q_PROPERTY(QString pasteError READ pasteErrorText NOTIFY pasteErrorChanged)
    Q_PROPERTY(QVariantList pageImages READ pageImageMaps NOTIFY pageImagesChanged)
    Q_PROPERTY(QString pageImageNote READ pageImageNoteText NOTIFY pageImageNoteChanged)

public:
    // What the floating button shows for a link.
    struct LinkState
    {
        DownloadStatus phase = DownloadStatus::queued;
        double progress = 0;
        QString message;
        std::optional<QString> filePath;
    };

    // With the real resolver, cookie export and transfer strategies.
    DownloadManager(AppSettings *settings, ToolInstaller *tools, QObject *parent = nullptr);
    DownloadManager(AppSettings *settings, ToolInstaller *tools, PipelineParts parts, QObject *parent = nullptr);
    ~DownloadManager() override;

    // Newest first.
    const QList<DownloadItem *> &items() const { return m_model->items(); }
    DownloadListModel *model() const { return m_model; }
    AppSettings *settings() const { return m_settings; }
    ToolInstaller *tools() const { return m_tools; }
    const std::shared_ptr<LiveWork> &live() const { return m_live; }

    std::optional<QString> pasteError() const { return m_pasteError; }
    QString pasteErrorText() const { return m_pasteError.value_or(QString()); }

    QList<PageImage> pageImages() const { return m_pageImages; }
    void setPageImages(const QList<PageImage> &images);
    QVariantList pageImageMaps() const;
    std::optional<QString> pageImageNote() const { return m_pageImageNote; }
    void setPageImageNote(const std::optional<QString> &note);
    QString pageImageNoteText() const { return m_pageImageNote.value_or(QString()); }

    // True when an item was queued; otherwise pasteError says why not.
    Q_INVOKABLE bool enqueuePaste(const QString &text);
    // A click on the floating button: the hovered target's address (kept as it
    // is), hint image, intent and title.
    void enqueueHover(const QString &sourceURL, const std::optional<QString> &hintImageURL, DownloadIntent intent,
                      const std::optional<QString> &title);
    void enqueue(const QList<PageImage> &images);
    Q_INVOKABLE void cancel(DownloadItem *item);
    Q_INVOKABLE void retry(DownloadItem *item);
    Q_INVOKABLE void clearCompleted();
    Q_INVOKABLE void reveal(DownloadItem *item);
    Q_INVOKABLE void openFolder();
    // The newest item for the link, by raw or cleaned address.
    std::optional<LinkState> hoverState(const QString &link) const;
    bool hasActive() const;

    // Every job of a list titled with the list's numbering rule.
    static QList<ResolvedDownload> numbered(QList<ResolvedDownload> jobs);

signals:
    // After every enqueue.
    void activity();
    void pasteErrorChanged();
    void pageImagesChanged();
    void pageImageNoteChanged();

private:
    // A run reads and changes its item through the queue's private parts.
    friend class DownloadRun;

    void setPasteError(const std::optional<QString> &error);
    void insertTop(DownloadItem *item);
    DownloadItem *find(const QUuid &id) const;
    void kick();
    void begin(DownloadItem *item);
    void runEnded();
    bool installJobs(const QUuid &id, int generation, const QList<ResolvedDownload> &jobs);

    AppSettings *m_settings;
    ToolInstaller *m_tools;
    PipelineParts m_parts;
    std::shared_ptr<LiveWork> m_live = std::make_shared<LiveWork>();
    DownloadListModel *m_model;
    std::optional<QString> m_pasteError;
    QList<PageImage> m_pageImages;
    std::optional<QString> m_pageImageNote;
    // Runs begun and not yet ended, however they end: a cancelled or retried
    // run holds its slot until its work has really stopped.
    int m_runsGoing = 0;
};
