#pragma once

#include "engine/CancelFlag.h"
#include "engine/DownloadListModel.h"
#include "engine/DownloadStatus.h"
#include "engine/LiveWork.h"
#include "engine/PipelineParts.h"
#include "resolver/ResolvedDownload.h"
#include "settings/CookieBrowser.h"
#include "sites/PageImage.h"
#include "sites/Site.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class DownloadItem;
class ToolInstaller;

// The one download queue. Lives on the GUI thread, and every operation below
// is called there. Each started item runs its pipeline on the engine's pool;
// a run reaches the queue only through snapshot, install and update, and holds
// the manager weakly.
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

    // The GUI-thread copy of what a run needs.
    struct Snap
    {
        QString url;
        std::optional<QString> hint;
        DownloadIntent intent = DownloadIntent::video;
        std::optional<ResolvedDownload> resolved;
        CookieBrowser cookies = CookieBrowser::none;
        QString directory;
        std::shared_ptr<CancelFlag> cancel;
    };

    // One run of one item, as begin() hands it to the pool.
    struct Run
    {
        QPointer<DownloadManager> manager;
        PipelineParts parts;
        std::shared_ptr<LiveWork> live;
        ToolInstaller *tools = nullptr;
        QUuid id;
        int generation = 0;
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

    // Called after every enqueue.
    std::function<void()> onActivity;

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

    // The pipeline. perform runs on a pool thread; the other three may be
    // called from any thread and do nothing once the manager is gone or the
    // item's generation has moved.
    static void perform(const Run &run);
    static std::optional<Snap> snapshot(const QPointer<DownloadManager> &manager, const QUuid &id, int generation);
    static void update(const QPointer<DownloadManager> &manager, const QUuid &id, int generation,
                       std::function<void(DownloadItem &)> change);
    static bool install(const QPointer<DownloadManager> &manager, const QUuid &id, int generation,
                        const QList<ResolvedDownload> &jobs);
    // Every job of a list titled with the list's numbering rule.
    static QList<ResolvedDownload> numbered(QList<ResolvedDownload> jobs);

signals:
    void pasteErrorChanged();
    void pageImagesChanged();
    void pageImageNoteChanged();

private:
    void setPasteError(const std::optional<QString> &error);
    void insertTop(DownloadItem *item);
    void activity();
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
