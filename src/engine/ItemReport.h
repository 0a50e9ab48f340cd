#pragma once

#include "engine/TransferReport.h"

#include <QPointer>
#include <QUuid>

#include <functional>

class DownloadItem;
class DownloadManager;

// A transfer's reports for one queue item: each is posted to the GUI thread by
// value and applied only while the manager lives and the item is still at the
// generation of the run that made the report.
class ItemReport final : public TransferReport
{
public:
    ItemReport(QPointer<DownloadManager> manager, const QUuid &id, int generation);

    void progress(double fraction) override;
    void progressAtLeast(double floor) override;
    void speed(const QString &text) override;
    void stage(const QString &text) override;
    void title(const QString &title) override;
    void thumbnail(const QString &url) override;

private:
    void post(std::function<void(DownloadItem &)> change) const;

    QPointer<DownloadManager> m_manager;
    QUuid m_id;
    int m_generation;
};
