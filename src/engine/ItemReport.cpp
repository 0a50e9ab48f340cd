#include "engine/ItemReport.h"

#include "engine/DownloadItem.h"
#include "engine/DownloadRun.h"
#include "settings/Copy.h"

#include <algorithm>

ItemReport::ItemReport(QPointer<DownloadManager> manager, const QUuid &id, int generation)
    : m_manager(std::move(manager)),
      m_id(id),
      m_generation(generation)
{ }

void ItemReport::progress(double fraction)
{
    post([fraction](DownloadItem &item) {
        item.setProgress(fraction);
        if (item.detail() == Copy::resolving)
            item.setDetail(QString());
    });
}

void ItemReport::progressAtLeast(double floor)
{
    post([floor](DownloadItem &item) { item.setProgress(std::max(item.progress(), floor)); });
}

void ItemReport::speed(const QString &text)
{
    post([text](DownloadItem &item) { item.setSpeedText(text); });
}

void ItemReport::stage(const QString &text)
{
    post([text](DownloadItem &item) { item.setDetail(text); });
}

void ItemReport::title(const QString &title)
{
    post([title](DownloadItem &item) { item.setTitle(title); });
}

void ItemReport::thumbnail(const QString &url)
{
    post([url](DownloadItem &item) { item.setThumbnailURL(url); });
}

void ItemReport::post(std::function<void(DownloadItem &)> change) const
{
    DownloadRun::update(m_manager, m_id, m_generation, std::move(change));
}
