#include "app/DropdownPageImages.h"

#include "engine/DownloadManager.h"
#include "engine/EnginePool.h"
#include "engine/MainThread.h"
#include "resolver/HTTP.h"
#include "sites/BrowserHeaders.h"
#include "sites/PageImages.h"
#include "sites/SiteLogic.h"

#include <QPointer>

#include <exception>

namespace {

QString fetchPage(const QString &address)
{
    try {
        return HTTP::text(address, SiteLogic::navHeaders());
    } catch (const std::exception &) {
        // Any failure reads as a page without images.
        return {};
    }
}

} // namespace

void DropdownPageImages::pick(DownloadManager *manager, PageAddressReader readAddress)
{
    QPointer<DownloadManager> weak(manager);
    startOnEnginePool([weak, readAddress = std::move(readAddress)] {
        const std::optional<QString> address = readAddress ? readAddress() : std::nullopt;
        if (!address || !SiteLogic::isPublicHTTPURL(*address)) {
            MainThread::post([weak] {
                if (weak)
                    weak->setPageImageNote(noAddressNote);
            });
            return;
        }
        const QList<PageImage> images = SiteLogic::collectPageImages(fetchPage(*address), *address);
        MainThread::post([weak, images] {
            if (!weak)
                return;
            weak->setPageImages(images);
            weak->setPageImageNote(images.isEmpty() ? std::optional<QString>(noImagesNote) : std::nullopt);
        });
    });
}
